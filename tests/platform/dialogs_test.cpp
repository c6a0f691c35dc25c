/*
 * Exercises the dialogs in three settings: written out as text lines when nothing can be shown,
 * run as real windows under SDL's dummy driver, and laid over the main window; the last tests
 * start whole programs and read what they left on stderr and in the log. Dialog procedures and the
 * spy sink write what they receive into file-level vectors, which a test compares once the modal
 * call has returned. Key events are queued before the modal loop waits for input, so a dialog
 * finds its answer ready and ends without a user. The fixtures force dialog windows on and must
 * switch them off again, because the tests in words need HostDialogsCanShow() to be false.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_dialog.h"
#include "platform/dialogs_internal.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

// Lives at file level because the sink lambda captures nothing and so cannot reach a test's
// locals.
std::vector<std::string> log_lines;

// Collects spy lines for as long as it is in scope. The constructor empties the shared vector, so
// each capture starts from index 0, and the collected lines stay readable after the destructor has
// removed the sink. The destructor sets the sink to null instead of restoring an earlier one, so
// captures must not be nested.
struct LogCapture {
    LogCapture() {
        log_lines.clear();
        SetSpyLineSink([](const char* line) { log_lines.push_back(line); });
    }
    ~LogCapture() { SetSpyLineSink(nullptr); }
};

// Index of the first logged line that contains part, or -1.
int LoggedAt(const std::string& part) {
    // Scans from the front, so a text that turns up several times is reported at its earliest
    // line; the order checks below build on that.
    for (size_t i = 0; i < log_lines.size(); ++i)
        if (log_lines[i].find(part) != std::string::npos) return static_cast<int>(i);
    return -1;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(KilobyteText, GroupsOfThree) {
    // The expected values follow (bytes + 512) >> 10, which rounds to the nearest kilobyte: 511
    // gives 1023 >> 10 = 0, 512 gives 1024 >> 10 = 1, and -513 gives -1 >> 10 = -1. Dots then
    // separate groups of three digits, counted from the right, with no dot after a minus sign.
    struct Case {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0"},
        {511, "0"},
        {512, "1"},
        {1023, "1"},
        {999 * 1024, "999"},
        {1000 * 1024, "1.000"},
        {1000005 * 1024LL, "1.000.005"},
        {1234567 * 1024LL, "1.234.567"},
        {-5 * 1024, "-5"},
        {-512, "0"},
        {-513, "-1"},       // the shift rounds down
        {-1234567 * 1024LL, "-1.234.567"},
        {0xFFFFFFFFLL, "4.194.304"},              // 4 GB no longer wraps
        {24LL * 1024 * 1024 * 1024, "25.165.824"}, // nor do today's memory sizes
    };
    for (const Case& c : cases) {
        char text[32];
        EXPECT_STREQ(FormatKilobytes(c.bytes, text, sizeof text), c.text) << c.bytes;
    }
    // Four bytes hold three characters and the terminator, so "1.234.567" has to be cut to "1.2"
    // and still end properly.
    char small[4];
    EXPECT_STREQ(FormatKilobytes(1234567 * 1024LL, small, sizeof small), "1.2");
}

// --- With no display: every dialog in words ------------------------------------------

TEST(PlatformDialogs, ReportedInWordsWithoutADisplay) {
    // An assertion rather than an expectation: if dialogs could show, the modal calls below would
    // wait for input that nobody gives.
    ASSERT_FALSE(HostDialogsCanShow());
    struct Case {
        const char* what;
        void (*show)();
        std::vector<std::string> lines; // in this order
    } cases[] = {
        {"internal error", [] { ShowInternalErrorDialog("The disk is on fire."); },
         {"Application Error", "Fatal Application Error", "Pell Hobblefoot 2 signaled the following internal error:",
          "The disk is on fire."}},
        {"help", [] { ShowCommandLineHelp(); },
         {"Command-Line Options", "Pell Hobblefoot 2 Command-Line Options", "Usage: pell2w [options] [Levelname[.w7l]]",
          "Options:", "-Log [=<filename>]", "Start in safe mode (disables all extra support)",
          "All command-line options are case insensitive"}},
        {"registry", [] { ShowRegistryErrorDialog(); },
         {"Registry settings Error", "There was a problem with the registry settings.",
          "The default settings have been restored."}},
        {"message box", [] { ShowMessageBox("Information", "First line\nSecond & last", kBoxIconInformation); },
         {"Information", "First line", "Second & last"}},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so the indexes compared below belong to this dialog
        // alone.
        LogCapture capture;
        c.show();
        int previous = -1;
        for (const std::string& line : c.lines) {
            const int at = LoggedAt(line);
            EXPECT_GT(at, previous) << c.what << ": " << line;
            previous = at;
        }
        // Buttons are not texts.
        EXPECT_EQ(LoggedAt("OK"), -1) << c.what;
    }
}

TEST(PlatformDialogs, OutOfMemoryWithoutADisplayCancels) {
    LogCapture capture;
    // Static so that the captureless lambda can count in it; it is set to zero separately because
    // a static keeps its value if the test is repeated in the same process.
    static int attempts;
    attempts = 0;
    // 1 << 20 bytes is 1024 KB, which the dialog prints as "1.024 KB" in the lines checked below.
    OutOfMemoryRequest request = {1 << 20, [](uint32_t) -> void* {
                                      ++attempts;
                                      return nullptr;
                                  }};
    // The request travels as a pointer inside the dialog parameter. It may live on this stack
    // frame because the call does not return before the dialog is over. The result 0 stands for no
    // memory, and the allocator must not have been called on the way.
    EXPECT_EQ(RunModalDialogParam(143, f_DialogFunc, reinterpret_cast<intptr_t>(&request)), 0);
    EXPECT_EQ(attempts, 0);
    EXPECT_GE(LoggedAt("Pell Hobblefoot 2 has run out of memory!"), 0);
    EXPECT_GE(LoggedAt("Could not allocate 1.024 KB memory block"), 0);
    EXPECT_GE(LoggedAt("1.024 KB Required"), 0);
    // The figures of the first timer tick are there.
    HostMemoryStatus status;
    // The figures are compared only if the host can supply them. Total physical memory is chosen
    // because it stays the same between the dialog's reading and this one, which free memory would
    // not.
    if (HostGetMemoryStatus(&status)) {
        char total[32];
        FormatKilobytes(static_cast<int64_t>(status.total_physical), total, sizeof total);
        EXPECT_GE(LoggedAt(std::string(total) + " KB Physical memory"), 0);
        EXPECT_GE(LoggedAt("% Memory load"), 0);
    }
}

TEST(PlatformDialogs, SoundDeviceBusyWithoutADisplayIsClosed) {
    LogCapture capture;
    show_device_busy_dialog = 1;
    // The same result that Cancel gives in the window tests below, so a caller sees no difference
    // between a dialog that was cancelled and one that could not be shown.
    EXPECT_EQ(ShowSoundDeviceBusyDialog(), 12);
    // Closing leaves the check box's setting alone.
    EXPECT_EQ(show_device_busy_dialog, 1);
    EXPECT_GE(LoggedAt("The sound device is currently in use by another program."), 0);
    EXPECT_GE(LoggedAt("Do not show this message again"), 0);
}

// --- Dialogs in windows of their own (SDL's dummy driver) ----------------------------

namespace {

struct Seen {
    uint32_t message;
    uintptr_t wParam;
};
// Messages in order of arrival, shared by the captureless procedures and the tests. It is cleared
// in SetUp, and again for each case where one test runs several dialogs.
std::vector<Seen> seen;
std::vector<SDL_Keysym> keys_to_press;
// Copied out while the dialog still exists, because the control's state belongs to the dialog and
// the test looks at it after the dialog has ended.
bool check_at_end = false;

// The focus starts on the default button 7 and Tab follows the list order, so the stops run 7, 8,
// 11 and back to 7; the text is no stop. The letter after each & is the one that picks the
// control: C for the check box, O for the second button.
const HostDialogControl kControls[] = {
    {0, kControlText, 0, 0, 7, 7, 100, 8, "Press a key"},
    {11, kControlCheckBox, 0, 0, 7, 20, 80, 10, "&Check"},
    {7, kControlDefaultButton, 0, 0, 7, 40, 40, 14, "OK"},
    {8, kControlButton, 0, 0, 50, 40, 40, 14, "&Other"},
};
// The final 4 is the number of entries in kControls and has to change along with that array.
const HostDialogTemplate kTestDialog = {"Test", 100, 60, kControls, 4};

// Queues a full press, down and then up, because a dialog may act on either half. SDL_PushEvent
// copies the event, so the local variable can be reused at once.
void PushKey(const SDL_Keysym& key) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym = key;
        SDL_PushEvent(&e);
    }
}

// Presses the keys when it opens and ends with the first command other than the check box's.
intptr_t KeyProc(Dialog* d, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    seen.push_back({message, wParam});
    if (message == WM_INITDIALOG) {
        // Queued during initialisation, so the keys are waiting when the dialog begins to take
        // input.
        for (const SDL_Keysym& key : keys_to_press) PushKey(key);
        return 1;
    }
    // The check box's own command, 11, is passed on instead of ending the dialog; otherwise the
    // keys after a tick would never be handled.
    if (message == WM_COMMAND && wParam != 11) {
        // Read before EndDialog, while the controls can still be asked.
        check_at_end = IsDialogButtonChecked(d, 11);
        EndDialog(d, static_cast<intptr_t>(wParam));
        return 1;
    }
    // Closing does not go through the command branch, so the state is noted here as well. The
    // message still goes on to DialogCaptionMessage, and the dialog ends with 0.
    if (message == WM_CLOSE) check_at_end = IsDialogButtonChecked(d, 11);
    return DialogCaptionMessage(d, &dialog_caption, message, wParam, lParam);
}

// Gives each test forced dialog windows, an empty message queue and empty recordings, and takes
// back both the forcing and the keyboard state afterwards.
class DialogWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver that the environment has already chosen.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        StartMillisecondClock();
        HostForceDialogWindows(true);
        ASSERT_TRUE(HostDialogsCanShow());
        HostMessage m;
        // Empties the queue of messages left by earlier tests, which the first dialog would
        // otherwise take for its own.
        while (HostPeekMessage(0, &m)) {
        }
        seen.clear();
        keys_to_press.clear();
    }
    void TearDown() override {
        HostForceDialogWindows(false);
        // The keys went through the keyboard hook as well.
        while (GetKeyEvent()) {
        }
        while (GetTypedChar()) {
        }
        // Clears the table of held keys, so that no press is still seen as down by the next test.
        memset(key_down, 0, sizeof key_down);
    }
};

// Fills in the key code from the scancode through SDL's current layout, since a dialog needs the
// letter to match an & mark. The modifiers are given in the event itself and not by pressing Alt
// or Shift first.
SDL_Keysym Key(SDL_Scancode sc, Uint16 mod = 0) {
    SDL_Keysym k{};
    k.scancode = sc;
    k.sym = SDL_GetKeyFromScancode(sc);
    k.mod = mod;
    return k;
}

} // namespace

TEST_F(DialogWindowTest, TimersAndCommandsReachTheProcedure) {
    auto proc = [](Dialog* d, uint32_t message, uintptr_t wParam, intptr_t) -> intptr_t {
        seen.push_back({message, wParam});
        if (message == WM_INITDIALOG) SetDialogTimer(d, 5, 1);
        if (message == WM_TIMER) {
            // Stopped on its first tick; another tick before the posted command is handled would
            // add a fourth entry to seen.
            KillDialogTimer(d, 5);
            HostMessage m{};
            // The command takes the way through the host's queue, addressed to the dialog's
            // window, instead of calling EndDialog here. That shows posted messages are routed to
            // the procedure.
            m.window = DialogWindow(d);
            m.message = WM_COMMAND;
            m.wParam = 7;
            HostPostMessage(m);
        }
        // 42 is no control's id, so getting it back proves that the value given to EndDialog is
        // what the caller receives.
        if (message == WM_COMMAND) EndDialog(d, 42);
        return 1;
    };
    EXPECT_EQ(DialogBoxTemplate(kTestDialog, proc, 0), 42);
    // Exactly three: initialisation, one tick, one command. The indexes below rely on this count,
    // hence the assertion.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, WM_INITDIALOG);
    EXPECT_EQ(seen[1].message, WM_TIMER);
    EXPECT_EQ(seen[1].wParam, 5u);
    EXPECT_EQ(seen[2].message, WM_COMMAND);
    EXPECT_EQ(seen[2].wParam, 7u);
}

TEST_F(DialogWindowTest, KeysPressButtons) {
    // The result is the id of the button that ended the dialog, or 0 for the close box. In the
    // wrapping case, for instance, the focus goes from 7 to 8 to 11, Space ticks the box, and Esc
    // closes with result 0 and checked true.
    struct Case {
        const char* what;
        std::vector<SDL_Keysym> keys;
        intptr_t result;
        bool checked;
    } cases[] = {
        {"Return presses the default button", {Key(SDL_SCANCODE_RETURN)}, 7, false},
        {"so does the keypad's Enter", {Key(SDL_SCANCODE_KP_ENTER)}, 7, false},
        {"Esc without a Cancel button is the close box", {Key(SDL_SCANCODE_ESCAPE)}, 0, false},
        {"Return presses the focused button", {Key(SDL_SCANCODE_TAB), Key(SDL_SCANCODE_RETURN)}, 8, false},
        {"Space presses it too", {Key(SDL_SCANCODE_TAB), Key(SDL_SCANCODE_SPACE)}, 8, false},
        {"Tab wraps to the check box, Space ticks it",
         {Key(SDL_SCANCODE_TAB), Key(SDL_SCANCODE_TAB), Key(SDL_SCANCODE_SPACE), Key(SDL_SCANCODE_ESCAPE)}, 0, true},
        {"Shift+Tab goes back; Return on a check box is the default button's",
         {Key(SDL_SCANCODE_TAB, KMOD_LSHIFT), Key(SDL_SCANCODE_RETURN)}, 7, false},
        {"Alt with a button's letter presses it", {Key(SDL_SCANCODE_O, KMOD_LALT)}, 8, false},
        {"so does the letter alone while a button has the focus", {Key(SDL_SCANCODE_O)}, 8, false},
        {"Alt with the check box's letter ticks it and takes the focus",
         {Key(SDL_SCANCODE_C, KMOD_LALT), Key(SDL_SCANCODE_RETURN)}, 7, true},
        {"a letter no control has does nothing", {Key(SDL_SCANCODE_X, KMOD_LALT), Key(SDL_SCANCODE_RETURN)}, 7, false},
    };
    for (const Case& c : cases) {
        seen.clear();
        // Set before the dialog opens, because KeyProc reads the list in WM_INITDIALOG.
        keys_to_press = c.keys;
        // Reset so that a tick from the case before cannot pass for one of this case.
        check_at_end = false;
        EXPECT_EQ(DialogBoxTemplate(kTestDialog, KeyProc, 0), c.result) << c.what;
        EXPECT_EQ(check_at_end, c.checked) << c.what;
        // The check box reports each change of its own.
        const bool reported = std::any_of(seen.begin(), seen.end(),
                                          [](const Seen& s) { return s.message == WM_COMMAND && s.wParam == 11; });
        EXPECT_EQ(reported, c.checked) << c.what;
    }
}

TEST_F(DialogWindowTest, ClosingTheWindowEndsWithZero) {
    auto proc = [](Dialog* d, uint32_t message, uintptr_t wParam, intptr_t lParam) -> intptr_t {
        seen.push_back({message, wParam});
        if (message == WM_INITDIALOG) {
            // With no main window shown behind it, the dialog gets a window of its own, and that
            // window can receive the close event pushed below.
            EXPECT_FALSE(HostDialogIsOverlay(DialogHost(d)));
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            e.window.windowID = DialogWindow(d);
            SDL_PushEvent(&e);
        }
        return DialogCaptionMessage(d, &dialog_caption, message, wParam, lParam);
    };
    // The parameter 7 differs from the expected 0, so a parameter handed back as the result would
    // be noticed.
    EXPECT_EQ(DialogBoxTemplate(kTestDialog, proc, 7), 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().message, WM_CLOSE);
    // The shared set-up rendered the caption for the dialog's own width.
    EXPECT_EQ(dialog_caption.ready, 1);
    EXPECT_GT(dialog_caption.last_width, 6);
    EXPECT_EQ(dialog_caption.buttons, 1u);
}

TEST_F(DialogWindowTest, RealDialogsRunToTheirButtons) {
    // The sound dialog: Tab twice reaches the check box, Space ticks it, Esc is
    // its Cancel, which switches the dialog off for the run.
    show_device_busy_dialog = 1;
    keys_to_press = {Key(SDL_SCANCODE_TAB), Key(SDL_SCANCODE_TAB), Key(SDL_SCANCODE_SPACE), Key(SDL_SCANCODE_ESCAPE)};
    // ShowSoundDeviceBusyDialog uses its own procedure, which knows nothing of keys_to_press, so
    // the events have to be in the queue before the call.
    for (const SDL_Keysym& key : keys_to_press) PushKey(key);
    EXPECT_EQ(ShowSoundDeviceBusyDialog(), 12);
    EXPECT_EQ(show_device_busy_dialog, 0);

    // The help dialog's OK is its default button: 1.
    PushKey(Key(SDL_SCANCODE_RETURN));
    EXPECT_EQ(DialogBoxParam(135, CommandLineHelpDialogProc, 0), 1);
    // The internal-error dialog ends with 0 through its Quit button.
    PushKey(Key(SDL_SCANCODE_RETURN));
    EXPECT_EQ(DialogBoxParam(123, InternalErrorDialogProc, reinterpret_cast<intptr_t>("boom")), 0);
}

namespace {

// The real procedures, with what they are told noted: a command's id, or kHeardClose.
constexpr uint32_t kHeardClose = 0xFFFFFFFF;
// Has to be set before a dialog runs with Recording, which forwards every message to it without a
// null check.
DialogProc real_proc = nullptr;
std::vector<uint32_t> heard;
intptr_t Recording(Dialog* d, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Noted before forwarding, since the real procedure may end the dialog. The mask keeps ids
    // within 16 bits, so none can equal kHeardClose.
    if (message == WM_COMMAND) heard.push_back(static_cast<uint32_t>(wParam & 0xFFFF));
    if (message == WM_CLOSE) heard.push_back(kHeardClose);
    return real_proc(d, message, wParam, lParam);
}

// Its address plays the part of the memory found. The allocator below succeeds at once, so a
// single Retry ends the dialog with this address as its result.
char found_block[16];
OutOfMemoryRequest found_request = {16, [](uint32_t) -> void* { return found_block; }};

} // namespace

TEST_F(DialogWindowTest, EveryTemplateAnswersItsKeys) {
    const auto block = reinterpret_cast<intptr_t>(found_block);
    const auto request = reinterpret_cast<intptr_t>(&found_request);
    const auto boom = reinterpret_cast<intptr_t>("boom");
    const SDL_Keysym enter = Key(SDL_SCANCODE_RETURN), esc = Key(SDL_SCANCODE_ESCAPE), tab = Key(SDL_SCANCODE_TAB),
                     space = Key(SDL_SCANCODE_SPACE);
    // Each row pairs the keys with the exact commands the procedure must hear and the dialog's
    // result. The two can differ: Cancel in the sound dialog is command 2, yet the dialog ends
    // with 12.
    const struct {
        const char* what;
        uint32_t id;
        DialogProc proc;
        intptr_t param;
        std::vector<SDL_Keysym> keys;
        std::vector<uint32_t> heard;
        intptr_t result;
    } cases[] = {
        {"out of memory: Return retries", 143, f_DialogFunc, request, {enter}, {1042}, block},
        {"Alt+R retries", 143, f_DialogFunc, request, {Key(SDL_SCANCODE_R, KMOD_LALT)}, {1042}, block},
        {"R alone on the focused Retry retries", 143, f_DialogFunc, request, {Key(SDL_SCANCODE_R)}, {1042}, block},
        {"Esc is its Cancel", 143, f_DialogFunc, request, {esc}, {1010}, 0},
        {"Alt+C cancels", 143, f_DialogFunc, request, {Key(SDL_SCANCODE_C, KMOD_LALT)}, {1010}, 0},
        {"Tab reaches Cancel, Space presses it", 143, f_DialogFunc, request, {tab, space}, {1010}, 0},
        {"application error: Return quits", 123, InternalErrorDialogProc, boom, {enter}, {1003}, 0},
        {"Alt+Q quits", 123, InternalErrorDialogProc, boom, {Key(SDL_SCANCODE_Q, KMOD_LALT)}, {1003}, 0},
        {"Esc is the close box", 123, InternalErrorDialogProc, boom, {esc}, {kHeardClose}, 0},
        {"help: Return is OK", 135, CommandLineHelpDialogProc, 0, {enter}, {1}, 1},
        {"Space on the focused OK", 135, CommandLineHelpDialogProc, 0, {space}, {1}, 1},
        {"Esc is the close box", 135, CommandLineHelpDialogProc, 0, {esc}, {kHeardClose}, 0},
        {"registry error: Return is OK", 146, RegistryErrorDialogProc, 0, {enter}, {1}, 1},
        {"Esc is the close box", 146, RegistryErrorDialogProc, 0, {esc}, {kHeardClose}, 0},
        {"sound device busy: Esc is its Cancel", 149, SoundDeviceBusyDialogProc, 0, {esc}, {2}, 12},
        {"Tab reaches Cancel, Return presses it", 149, SoundDeviceBusyDialogProc, 0, {tab, enter}, {2}, 12},
    };
    // The sound dialog's real procedure can change this setting, so it is put back for the tests
    // that follow.
    const uint8_t saved_busy = show_device_busy_dialog;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        real_proc = c.proc;
        for (const SDL_Keysym& key : c.keys) PushKey(key);
        EXPECT_EQ(DialogBoxParam(c.id, Recording, c.param), c.result);
        // Compares the whole list, so a key that triggers a second command fails just as one that
        // triggers none.
        EXPECT_EQ(heard, c.heard);
    }
    show_device_busy_dialog = saved_busy;
}

TEST_F(DialogWindowTest, OutOfMemoryRetriesUntilMemoryIsFound) {
    static int attempts;
    static char block[16];
    attempts = 0;
    // The count goes up before the comparison: attempts 1 and 2 return null, and attempt 3 returns
    // block.
    OutOfMemoryRequest request = {16, [](uint32_t) -> void* { return ++attempts < 3 ? nullptr : block; }};
    // One Return for each attempt. With fewer, the dialog would stay open waiting for a key.
    for (int i = 0; i < 3; ++i) PushKey(Key(SDL_SCANCODE_RETURN));
    EXPECT_EQ(RunModalDialogParam(143, f_DialogFunc, reinterpret_cast<intptr_t>(&request)),
              reinterpret_cast<intptr_t>(block));
    EXPECT_EQ(attempts, 3);
}

// --- Over the main window ---------------------------------------------------------------

class DialogOverMainWindowTest : public MainWindowTest {
protected:
    // The main window has to be visible before a dialog opens, for the dialog to become an overlay
    // on it. The base class therefore sets up first and is torn down last.
    void SetUp() override {
        MainWindowTest::SetUp();
        HostForceDialogWindows(true);
        HostShowWindow(kShowShow);
        seen.clear();
    }
    void TearDown() override {
        HostShowWindow(kShowHide);
        HostForceDialogWindows(false);
        MainWindowTest::TearDown();
    }
};

TEST_F(DialogOverMainWindowTest, TakesTheMainWindowsKeys) {
    auto proc = [](Dialog* d, uint32_t message, uintptr_t wParam, intptr_t) -> intptr_t {
        seen.push_back({message, wParam});
        if (message == WM_INITDIALOG) {
            EXPECT_TRUE(HostDialogIsOverlay(DialogHost(d)));
            HostMessage m{};
            // Addressed to the main window, not to the dialog; the test is that the dialog's
            // procedure receives it all the same.
            m.window = HostMainWindowId();
            m.message = WM_KEYDOWN;
            m.wParam = 'A';
            HostPostMessage(m);
            // Posted after the key because this command ends the dialog, and the key must have
            // been delivered by then.
            m.message = WM_COMMAND;
            m.window = DialogWindow(d);
            m.wParam = 7;
            HostPostMessage(m);
        }
        if (message == WM_COMMAND) EndDialog(d, 1);
        return 1;
    };
    EXPECT_EQ(DialogBoxTemplate(kTestDialog, proc, 0), 1);
    // Entry 0 is the initialisation and entry 2 the command, which leaves entry 1 for the diverted
    // key.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].message, WM_KEYDOWN);
    EXPECT_EQ(seen[1].wParam, static_cast<uintptr_t>('A'));
}

// --- The programs, headless ----------------------------------------------------------------

TEST(DialogPrograms, HelpInWords) {
    fs::path dir = FreshFolder("dialog_help");
    std::ofstream(dir / "Data.w7d") << "x";
    ProgramRun run = RunPell2(dir, "/?");
    EXPECT_EQ(run.exit_code, 0);
    // Asking for help has to end the program without leaving a log file behind.
    EXPECT_FALSE(fs::exists(dir / "pell2.log"));
    // The newline at the end of each text ties the match to the end of a line, so trailing extra
    // words would fail.
    for (const char* line : {"Command-Line Options\n", "Pell Hobblefoot 2 Command-Line Options\n",
                             "Usage: pell2w [options] [Levelname[.w7l]]\n", "-NoReg\n"})
        EXPECT_TRUE(Contains(run.stderr_text, line)) << line << run.stderr_text;
}

TEST(DialogPrograms, FatalErrorInWordsThenTheOrderlyEnd) {
    fs::path dir = FreshFolder("dialog_fatal");
    WriteEmptyLibrary(dir);
    // Changing into the folder first makes stderr.txt and pell2.log land there, and the XDG
    // variables point settings and runtime files to the same place, away from the user's own. The
    // quotes keep paths with spaces in one piece.
    const std::string command = "cd '" + dir.string() +
                                "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy PELL2_DEMO_FRAMES=2 XDG_CONFIG_HOME='" +
                                (dir / "config").string() + "' XDG_RUNTIME_DIR='" + dir.string() + "' '" +
                                PLATFORM_DEMO_EXE + "' -windowed -nosound -nonetwork -nospy -demofatal 2> stderr.txt";
    const int status = std::system(command.c_str());
    // system() returns a wait status, which holds an exit code only if the process ended normally;
    // this has to be known before WEXITSTATUS is used.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kFatalExitCode);
    const std::string err = ReadWholeFile(dir / "stderr.txt");
    for (const char* line : {"Application Error\n", "Fatal Application Error\n",
                             "Pell Hobblefoot 2 signaled the following internal error:\n",
                             "The demo raised a fatal error on purpose.\n"})
        EXPECT_TRUE(Contains(err, line)) << line << err;
    const std::string log = ReadWholeFile(dir / "pell2.log");
    EXPECT_TRUE(Contains(log, "WIN: Application notified error: The demo raised a fatal error on purpose.")) << log;
    // The dialog's text must be in the log before the shutdown begins. The log ends its lines with
    // \r\n, while the stderr lines above end with \n alone.
    EXPECT_LT(log.find("Fatal Application Error\r\n"), log.find("---- Exiting program\r\n")) << log;
    const std::string end = "WIN: Closing window\r\n";
    // Compares the tail of the log, so nothing may be written after the window is closed.
    EXPECT_EQ(log.compare(log.size() - end.size(), end.size(), end), 0) << log;
}

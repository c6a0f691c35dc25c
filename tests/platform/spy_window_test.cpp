/*
 * Tests the log window from its parts upward: the queue that carries lines from logging threads to
 * the window, the colour picked from a line's prefix, then the whole window and the splash picture
 * on SDL's dummy driver. Logged lines reach the list when the main thread pumps its messages, so a
 * test pumps before it reads SpyListLines. StartSpyWindow works from the globals spy_setting and
 * window_placement, which must be set before it is called, and SaveSpyWindowPlacement writes the
 * window's place back into the latter.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/host_dialog.h"
#include "host/host_spy.h"
#include "platform/platform.h"
#include "platform/spy_window.h"
#include "platform/startup_hooks.h"

namespace {

constexpr uint32_t kDumpCore = 1044, kClearLog = 1000;

// Splits "t<thread> <n>" lines and checks each thread's lines came in order and whole.
void ExpectEveryLineInOrder(const std::vector<std::string>& lines, int threads, int per_thread) {
    std::vector<int> next(static_cast<size_t>(threads), 0);
    int seen = 0;
    for (const std::string& line : lines) {
        int t = -1, n = -1;
        // Lines of any other form are passed over, so the window's list may hold other messages
        // too.
        if (sscanf(line.c_str(), "t%d %d", &t, &n) != 2) continue;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, threads);
        // Threads may interleave freely, but each one's numbers must run on without a gap: t0 0,
        // t1 0, t0 1 passes, while t0 0, t0 2 stops at the second line. A repeated line fails the
        // same way.
        ASSERT_EQ(n, next[static_cast<size_t>(t)]) << "thread " << t;
        ++next[static_cast<size_t>(t)];
        ++seen;
    }
    // A thread's missing last lines leave no gap, so only the total shows them.
    EXPECT_EQ(seen, threads * per_thread);
}

} // namespace

TEST(SpyLineQueue, KeepsEveryLineOfConcurrentWritersInTheirOrder) {
    constexpr int kThreads = 8, kLines = 2000;
    // Room for all 16000 lines, so no Push can be refused even if the reader never gets a turn.
    SpyLineQueue queue(kThreads * kLines);
    std::atomic<int> running{kThreads};
    std::vector<std::string> taken;
    // The window side empties the queue while the writers fill it.
    std::thread reader([&] {
        while (running.load() > 0) queue.TakeAll(&taken);
        // A writer may push its last lines after the loop's final TakeAll and before running is
        // read as 0. This extra call fetches them.
        queue.TakeAll(&taken);
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            char line[32];
            for (int n = 0; n < kLines; ++n) {
                snprintf(line, sizeof line, "t%d %d", t, n);
                EXPECT_TRUE(queue.Push(line));
            }
            // Lowered after the writer's last Push, so 0 means that every line is already in the
            // queue.
            --running;
        });
    }
    for (std::thread& w : writers) w.join();
    // Until this join the reader owns taken; it may be read only afterwards.
    reader.join();
    ExpectEveryLineInOrder(taken, kThreads, kLines);
    // Count goes by lines accepted, not lines waiting: the queue is empty here and still reports
    // 16000.
    EXPECT_EQ(queue.Count(), kThreads * kLines);
}

TEST(SpyLineQueue, FullQueueDropsInsteadOfWaiting) {
    SpyLineQueue queue(3);
    int accepted = 0;
    for (int i = 0; i < 10; ++i) accepted += queue.Push("VID: line") ? 1 : 0;
    EXPECT_EQ(accepted, 3);
    std::vector<std::string> out;
    // TakeAll returns how many lines were dropped: 10 pushed into room for 3 makes 7.
    EXPECT_EQ(queue.TakeAll(&out), 7u);
    EXPECT_EQ(out.size(), 3u);
    // Emptied, it takes lines again.
    EXPECT_TRUE(queue.Push("SPY: again"));
    // Three lines accepted earlier plus this one; the 7 dropped ones are not counted.
    EXPECT_EQ(queue.Count(), 4);
    // The last line has not been taken yet, and the restarted count is 1, not 0.
    EXPECT_EQ(queue.RestartCount(), 1);
}

// The match needs all four characters, colon included, in capitals. "VID:" alone is enough, while
// "VID", the empty line and "vid:" get the plain text colour.
TEST(SpyLineColour, ChosenByTheFirstFourCharacters) {
    const struct {
        const char* line;
        uint32_t colour;
    } cases[] = {
        {"VID: Setting mode", 0xCC0000}, {"SPY: Closing spy", 0xBB00BB}, {"NET: Listening", 0x0000CC},
        {"WIN: Closing window", 0x008080}, {"MEM: Pools dump", 0xA00070}, {"SND: Opened", 0x70A000},
        {"LOG: BRACE", kSpyWindowText},   {"CPU: Family 5", kSpyWindowText}, {"no prefix", kSpyWindowText},
        {"", kSpyWindowText},             {"VID", kSpyWindowText},         {"vid: lower case", kSpyWindowText},
        {"VID:", 0xCC0000},
    };
    for (const auto& c : cases) EXPECT_EQ(SpyLineColour(c.line), c.colour) << c.line;
}

// The whole window on SDL's dummy driver, with windows forced to show.
class SpyWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        StartMillisecondClock();
        CreateLogMutex();
        HostForceDialogWindows(true);
        // A pool that already exists is used as it is; made_pool makes TearDown destroy only one
        // created here.
        if (!memPoolExists()) {
            CreateMemoryPoolSized(1 << 20);
            made_pool = true;
        }
        // Stands for a window never stored. As a signed 32-bit number it is -1879048192, far from
        // any real position, and the window then opens at its template's size.
        window_placement.spy_left = window_placement.spy_top = static_cast<int32_t>(0x90000000u);
        window_placement.spy_right = window_placement.spy_bottom = static_cast<int32_t>(0x90000000u);
        window_placement.spy_state = 0;
        spy_setting = 1;
    }
    void TearDown() override {
        // Closed while the pool still exists, and called even after tests that opened no window or
        // closed it themselves.
        CloseSpyWindow();
        if (made_pool) DestroyMemoryPool();
        HostForceDialogWindows(false);
        spy_setting = -1;
    }
    static void Pump() { DispatchQueuedMessages(); }
    // Posts the command as a button press would arrive, then pumps, so its effects can be checked
    // as soon as this returns. The window must be open, because the message is addressed to the
    // current spy_window.
    static void Command(uint32_t id) {
        HostMessage m{};
        m.window = spy_window.load();
        m.message = WM_COMMAND;
        m.wParam = id;
        HostPostMessage(m);
        Pump();
    }
    bool made_pool = false;
};

TEST_F(SpyWindowTest, OffWithoutTheSetting) {
    spy_setting = 0;
    StartSpyWindow();
    EXPECT_FALSE(SpyWindowExists());
    // 0 means the line was not taken; an open window returns the line's running number instead.
    EXPECT_EQ(AppendSpyLine("WIN: nobody listens"), 0);
}

TEST_F(SpyWindowTest, LogLinesFromSeveralThreadsReachTheList) {
    StartSpyWindow();
    ASSERT_TRUE(SpyWindowExists());
    ASSERT_NE(spy_window.load(), 0u);
    constexpr int kThreads = 4, kLines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            for (int n = 0; n < kLines; ++n) f_log_msg("t%d %d", t, n);
        });
    // The main thread keeps pumping while they log, as the game does.
    for (int i = 0; i < 20; ++i) Pump();
    for (std::thread& w : writers) w.join();
    // The pumps above may run before the writers have finished. After the joins nothing more is
    // logged, so this one brings over whatever is left.
    Pump();
    ExpectEveryLineInOrder(SpyListLines(), kThreads, kLines);
    EXPECT_EQ(SpyLineCount(), static_cast<int32_t>(SpyListLines().size()));
}

TEST_F(SpyWindowTest, ClearLogEmptiesTheListAndCountsAgainFromZero) {
    StartSpyWindow();
    ASSERT_TRUE(SpyWindowExists());
    f_log_msg("LOG: one");
    f_log_msg("LOG: two");
    Pump();
    EXPECT_EQ(SpyListLines().size(), 2u);
    Command(kClearLog);
    EXPECT_TRUE(SpyListLines().empty());
    EXPECT_EQ(SpyLineCount(), 0);
    // Had the numbering not restarted, this line would be number 3 after the two logged above.
    EXPECT_EQ(AppendSpyLine("SPY: first again"), 1);
}

TEST_F(SpyWindowTest, DumpCoreListsThePools) {
    StartSpyWindow();
    ASSERT_TRUE(SpyWindowExists());
    Command(kDumpCore);
    const std::vector<std::string> lines = SpyListLines();
    bool dump = false;
    // The heading is looked for anywhere in the list, since its position is not part of the check.
    for (const std::string& l : lines) dump = dump || l == "MEM: Pools dump";
    EXPECT_TRUE(dump);
}

TEST_F(SpyWindowTest, DumpCoreWhileOtherThreadsLogCompletes) {
    StartSpyWindow();
    ASSERT_TRUE(SpyWindowExists());
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t)
        writers.emplace_back([&] {
            // The limit ends each writer even if stop is set late.
            for (int n = 0; n < 5000 && !stop.load(); ++n) f_log_msg("SND: busy");
        });
    // Each dump runs on the main thread inside Pump while three threads are logging. If the dump
    // and the log waited for each other, the test would hang here.
    for (int i = 0; i < 5; ++i) Command(kDumpCore);
    stop = true;
    for (std::thread& w : writers) w.join();
    Pump();
    EXPECT_GT(SpyListLines().size(), 5u);
}

TEST_F(SpyWindowTest, OpensWhereItWasStored) {
    StartSpyWindow();
    ASSERT_TRUE(SpyWindowExists());
    SaveSpyWindowPlacement();
    // A window never stored gets the template's size.
    EXPECT_GT(window_placement.spy_right, 100);
    EXPECT_GT(window_placement.spy_bottom, 100);
    CloseSpyWindowMessage();
    CloseSpyWindow();
    EXPECT_FALSE(SpyWindowExists());

    window_placement.spy_left = 40;
    window_placement.spy_top = 50;
    window_placement.spy_right = 300;
    window_placement.spy_bottom = 200;
    StartSpyWindow();
    ASSERT_TRUE(SpyWindowExists());
    // Cleared so that the 40 and 50 checked below can only have come from the window.
    window_placement.spy_left = window_placement.spy_top = 0;
    SaveSpyWindowPlacement();
    EXPECT_EQ(window_placement.spy_left, 40);
    EXPECT_EQ(window_placement.spy_top, 50);
    EXPECT_EQ(window_placement.spy_right, 300);
    EXPECT_EQ(window_placement.spy_bottom, 200);
    EXPECT_EQ(window_placement.spy_state, 0);
}

TEST_F(SpyWindowTest, OpensInTheStateItWasLeftIn) {
    window_placement.spy_left = 40;
    window_placement.spy_top = 50;
    window_placement.spy_right = 300;
    window_placement.spy_bottom = 200;
    // Bits past the two states (a damaged store) are let go.
    const struct {
        // Only the lowest two bits count: 3 keeps both, while 0x7C is binary 1111100, whose lowest
        // two are 0, so the state is 0.
        int32_t stored, state;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {0, 0}, {0x7C, 0}};
    for (const auto& c : cases) {
        window_placement.spy_state = c.stored;
        StartSpyWindow();
        ASSERT_TRUE(SpyWindowExists());
        SaveSpyWindowPlacement();
        EXPECT_EQ(window_placement.spy_state, c.state) << c.stored;
        // The place it is restored to stays stored.
        EXPECT_EQ(window_placement.spy_left, 40) << c.stored;
        EXPECT_EQ(window_placement.spy_right, 300) << c.stored;
        // The stored state is applied on opening, so each case needs a window of its own.
        CloseSpyWindowMessage();
        CloseSpyWindow();
    }
}

TEST_F(SpyWindowTest, KeysTypedIntoItNeverReachTheGame) {
    // The hook is installed first; without it the checks for no keys would pass whatever the
    // window did.
    f_setup_kbd_hook();
    StartSpyWindow();
    ASSERT_TRUE(SpyWindowExists());
    auto push = [](uint32_t window, SDL_Scancode sc, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = window;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        SDL_PushEvent(&e);
    };
    const uint32_t spy = spy_window.load();
    for (SDL_Scancode sc : {SDL_SCANCODE_A, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE}) {
        push(spy, sc, true);
        push(spy, sc, false);
    }
    // Typed characters arrive as SDL text events apart from the key events, so they need a check
    // of their own.
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = spy;
    SDL_strlcpy(text.text.text, "a", sizeof text.text.text);
    SDL_PushEvent(&text);
    Pump();
    EXPECT_EQ(GetKeyEvent(), 0);
    EXPECT_EQ(GetTypedChar(), 0);
    for (uint32_t code = 0; code < kKeyCodes; ++code) EXPECT_EQ(key_down[code], 0) << code;
    // The same key for no window of its own is the game's.
    push(0, SDL_SCANCODE_A, true);
    Pump();
    // 0x41 is the key code of A. Its arrival shows that the hook was working all along, so the
    // empty results above come from the event's window id.
    EXPECT_EQ(GetKeyEvent(), 0x41);
    push(0, SDL_SCANCODE_A, false);
    Pump();
    while (GetKeyEvent()) {
    }
    memset(key_down, 0, sizeof key_down);
}

TEST_F(SpyWindowTest, ClosedByTheUserDropsLaterLines) {
    StartSpyWindow();
    ASSERT_TRUE(SpyWindowExists());
    HostMessage m{};
    m.window = spy_window.load();
    m.message = WM_CLOSE;
    HostPostMessage(m);
    Pump();
    EXPECT_FALSE(SpyWindowExists());
    // The handle is cleared along with the window, so code that tests it sees that there is none.
    EXPECT_EQ(spy_window.load(), 0u);
    EXPECT_EQ(AppendSpyLine("VID: nowhere"), 0);
}

TEST_F(SpyWindowTest, FiguresLineShowsThePool) {
    StartSpyWindow();
    ASSERT_TRUE(SpyWindowExists());
    // The figures are refreshed on the pump's 250 ms beat; wait for one.
    const uint32_t start = f_ms_since_start();
    // Gives up after 5000 ms, so figures that never appear fail the comparison below instead of
    // hanging the run.
    while (SpyFiguresText().empty() && f_ms_since_start() - start < 5000) {
        Pump();
        HostSleep(5);
    }
    char expected[64];
    // Shifting by 10 turns bytes into whole kilobytes, so 1048576 reads as 1024KB. The free figure
    // is read after the window made its text, so it matches only while the pool's use stays the
    // same.
    snprintf(expected, sizeof expected, "%uKB (%uKB free)", memTotalSize() >> 10, memTotalFree() >> 10);
    EXPECT_EQ(SpyFiguresText(), expected);
}

class SplashWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        HostForceDialogWindows(true);
    }
    void TearDown() override {
        // Runs even when an ASSERT ended the test early, so no splash window is left for the next
        // one.
        DestroySplash();
        HostForceDialogWindows(false);
    }
};

TEST_F(SplashWindowTest, CentredUntilDestroyedAndSafeToDestroyTwice) {
    f_create_splash();
    ASSERT_TRUE(SplashWindowExists());
    int32_t w = 0, h = 0;
    HostGetScreenSize(&w, &h);
    const HostRect r = HostSplashWindowRect();
    // Both halves are rounded down separately, and the order matters for odd sizes: a 301 wide
    // picture on a 1024 wide screen starts at 512 - 150 = 362, whereas (1024 - 301) / 2 would give
    // 361.
    EXPECT_EQ(r.left, w / 2 - (r.right - r.left) / 2);
    EXPECT_EQ(r.top, h / 2 - (r.bottom - r.top) / 2);
    DestroySplash();
    EXPECT_FALSE(SplashWindowExists());
    DestroySplash();
    EXPECT_FALSE(SplashWindowExists());
}

TEST_F(SplashWindowTest, OffWhenTheProgramHasNone) {
    app_info.splash_on = 0;
    f_create_splash();
    // EXPECT and not ASSERT, because a failure must still reach the next line, which puts the
    // global splash_on back for other tests.
    EXPECT_FALSE(SplashWindowExists());
    app_info.splash_on = 1;
}

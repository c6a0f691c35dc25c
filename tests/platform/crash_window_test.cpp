// The application-error window: the fault's values as the signal handler
// writes them onto the window's command line, read back by the window's own
// process and shown in dialog 147; and the whole round trip through a
// program that reads through a null pointer.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_dialog.h"
#include "platform/platform.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

// Checks the crash report at three depths: the formatter and parser called directly, the dialog
// procedure run inside the test process, and the demo program started through a shell. A set of
// fault values becomes a command line, the line is parsed back into a HostCrashInfo, and the
// dialog texts are built from that. The tests inside the process share the spy line sink, the key
// list and the forced-window switch, so a test that sets the sink or the switch puts it back
// before it ends.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The argument list ends at a null pointer. Blanks go between the words only, so the result starts
// with the command word itself and its length can be checked exactly.
std::string Joined(const CrashArguments& a) {
    std::string line;
    for (int i = 0; a.args[i]; ++i) line += (i ? " " : "") + std::string(a.args[i]);
    return line;
}

// Builds a fault whose registers nearly all differ, so that swapped fields show up in the texts.
// The values also cover the formatting edges: zero, one digit, the top bit set and a full 16-bit
// segment. EIP repeats the fault address, and the braces clear the whole struct first, which the
// byte comparison of the round trip relies on.
HostCrashInfo Registers(uint32_t code, uint32_t address, uint32_t access, uint32_t fault) {
    HostCrashInfo info{};
    info.code = code;
    info.address = address;
    info.access = access;
    info.fault_address = fault;
    info.eax = 0;
    info.ebx = 0x1F;
    info.ecx = 0xDEADBEEF;
    info.edx = 0x80000000;
    info.esi = 7;
    info.edi = 0x12345678;
    info.ebp = 0x0012FF80;
    info.esp = 0x0012FF00;
    info.eip = address;
    info.cs = 0x33;
    info.ds = 0x2B;
    info.es = 0;
    info.fs = 0x53;
    info.gs = 0xFFFF;
    info.ss = 0x2B;
    return info;
}

// Access kinds 0, 1 and 8 select the words read, write and execute. The other faults are reported
// by their code address alone, so their access and fault address stay zero.
TEST(CrashWindow, ValuesCrossToTheWindowAndShowInTheirFormats) {
    struct Case {
        HostCrashInfo info;
        const char* caption;
        const char* report;
    } cases[] = {
        {Registers(0xC0000005, 0x00401234, 0, 0), "Application Error - Access Violation",
         "Pell Hobblefoot 2 has caused an access violation at address 00401234h by attempting to \"read\" from "
         "address 00000000h."},
        {Registers(0xC0000005, 0xFFFFFFFF, 1, 0xCDCDCDCD), "Application Error - Access Violation",
         "Pell Hobblefoot 2 has caused an access violation at address FFFFFFFFh by attempting to \"write\" to "
         "address CDCDCDCDh."},
        {Registers(0xC0000005, 0x10, 8, 0x10), "Application Error - Access Violation",
         "Pell Hobblefoot 2 has caused an access violation at address 00000010h by attempting to \"execute\" at "
         "address 00000010h."},
        {Registers(0xC0000094, 0x5000, 0, 0), "Application Error - Divide by Zero",
         "Pell Hobblefoot 2 has performed a Divide by Zero at address 00005000h."},
        {Registers(0xC000008E, 0x5001, 0, 0), "Application Error - Divide by Zero",
         "Pell Hobblefoot 2 has performed a floating-point Divide by Zero at address 00005001h."},
        {Registers(0xC00000FD, 0x6000, 0, 0), "Application Error - Stack Overflow",
         "Pell Hobblefoot 2 has caused a Stack Overflow at address 00006000h."},
        {Registers(0xC0000006, 0x7000, 0, 0), "Application Error - Page Fault",
         "Pell Hobblefoot 2 has caused a Page Fault at address 00007000h."},
        {Registers(0xC000001D, 0x8000, 0, 0), "Application Error - Illegal Opcode",
         "Pell Hobblefoot 2 has attempted to execute an Illegal Instruction at address 00008000h."},
        // The handler never passes it, but the window knows it.
        {Registers(0x80000003, 0x9000, 0, 0), "Application Error - Breakpoint",
         "Pell Hobblefoot 2 has caused a Breakpoint Exception at address 00009000h."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        CrashArguments arguments;
        FormatCrashArguments(c.info, &arguments);
        const std::string line = Joined(arguments);
        EXPECT_EQ(line.rfind("-crashdialog ", 0), 0u) << line;
        // The command word has 12 characters, and each of the 19 values adds a blank and eight
        // digits: 12 + 19 * 9 = 183. Zero is padded as well, so the length does not depend on the
        // values.
        EXPECT_EQ(line.size(), 12u + 19 * 9) << line;
        HostCrashInfo read;
        // The fill pattern makes a field that the parser leaves unwritten differ from the original
        // in the memcmp below.
        memset(&read, 0xAA, sizeof read);
        ASSERT_TRUE(ParseCrashArguments(line.c_str(), &read)) << line;
        EXPECT_EQ(memcmp(&read, &c.info, sizeof read), 0) << line;
        CrashDialogTexts texts;
        ASSERT_TRUE(BuildCrashDialogTexts(read, &texts));
        EXPECT_STREQ(texts.caption, c.caption);
        EXPECT_STREQ(texts.report, c.report);
        // EAX, EBX, ECX, EDX, ESI, EDI and EBP, without leading zeros: 0x0012FF80 shows as
        // 12FF80h. The segments below are DS, ES, FS and GS, padded to four digits.
        EXPECT_STREQ(texts.general, "0h\n1Fh\nDEADBEEFh\n80000000h\n7h\n12345678h\n12FF80h");
        EXPECT_STREQ(texts.segments, "002Bh\n0000h\n0053h\nFFFFh");
        // CS:EIP, SS:ESP and SS:EBP, with offsets padded to eight digits. Value 12 on the command
        // line is EIP: four fault values come first, then eight registers from EAX to ESP.
        EXPECT_EQ(std::string(texts.pointers),
                  "0033h:" + std::string(arguments.values[12]) + "h\n002Bh:0012FF00h\n002Bh:0012FF80h");
    }
}

TEST(CrashWindow, OnlyAWellFormedLineIsAccepted) {
    const std::string good = [] {
        CrashArguments a;
        FormatCrashArguments(Registers(0xC0000005, 0x401000, 1, 0), &a);
        return Joined(a);
    }();
    HostCrashInfo info;
    // The rejected lines below prove something only if the line they vary is accepted.
    ASSERT_TRUE(ParseCrashArguments(good.c_str(), &info));
    // Lower case digits, short numbers and extra blanks are still numbers.
    EXPECT_TRUE(ParseCrashArguments(
        "  -crashdialog\tc0000005 1 0 0 a b c d e f 1 2 3 33 2b 0 0 0 2b  ", &info));
    // Fifteen zeros, which with the four fault values written out in front make the full 19.
    const std::string tail = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
    const char* bad[] = {
        "",
        "-crashdialog",
        "-crashdialogs C0000005 0 0 0",
        "pell2 -crashdialog C0000005",
        "-crashdialog C0000005 0 0",               // too few
        "-crashdialog 12345678 0 0 0",             // unknown code (and too few)
        "-crashdialog 0x10 0 0 0",                 // a prefix is no number
    };
    for (const char* line : bad) EXPECT_FALSE(ParseCrashArguments(line, &info)) << line;
    // Apart from the two lines with a word too many, these have the right count, so each is
    // refused for the one value that is wrong. The SS case swaps the last zero for 10000, one more
    // than the largest 16-bit value, FFFF.
    const std::string bad_lines[] = {
        good + " 0",                                     // too many
        "-crashdialog C0000004 0 0 0" + tail,            // a code the window does not know
        "-crashdialog C0000005 0 2 0" + tail,            // no such access kind
        "-crashdialog C0000005 0 0 0" + tail.substr(0, tail.size() - 2) + " 10000", // SS past 16 bits
        "-crashdialog C0000005 123456789 0 0" + tail,    // nine digits
        "-crashdialog C0000005 -1 0 0" + tail,
        "-crashdialog C0000005 12G 0 0" + tail,
        "-crashdialog C0000005 0 0 0" + tail + " junk",
    };
    for (const std::string& line : bad_lines) EXPECT_FALSE(ParseCrashArguments(line.c_str(), &info)) << line;
    // This test looks only at the first word, which has to match whole; leading blanks are skipped
    // and the values are not examined. A null command line is simply not a crash command.
    EXPECT_TRUE(IsCrashDialogCommand(" -crashdialog x"));
    EXPECT_FALSE(IsCrashDialogCommand("-crashdialogx"));
    EXPECT_FALSE(IsCrashDialogCommand("Demo1 -crashdialog"));
    EXPECT_FALSE(IsCrashDialogCommand(nullptr));
}

// Kept at namespace scope so that the sink lambda can reach it without a capture.
std::vector<std::string> log_lines;

TEST(CrashWindow, InWordsWithoutADisplay) {
    // The dialog is written out as text only while no window can be shown, so this has to hold
    // before the call.
    ASSERT_FALSE(HostDialogsCanShow());
    log_lines.clear();
    SetSpyLineSink([](const char* line) { log_lines.push_back(line); });
    HostCrashInfo info = Registers(0xC0000005, 0x00401234, 0, 0);
    // No signal handler takes part here, so the WIN: line expected below comes out of the dialog
    // call itself. The result 1 is the same as for a closed window.
    EXPECT_EQ(DialogBoxParam(147, CrashDialogProc, reinterpret_cast<intptr_t>(&info)), 1);
    SetSpyLineSink(nullptr);
    const std::string report = "Pell Hobblefoot 2 has caused an access violation at address 00401234h by attempting "
                               "to \"read\" from address 00000000h";
    const std::vector<std::string> expected = {
        "WIN: " + report, "Application Error - Access Violation", "Access Violation", report + ".", "EAX =",
        "0h", "DS =", "002Bh", "CS:EIP =", "0033h:00401234h", "002Bh:0012FF80h"};
    // The search only moves forward, so the expected lines must come in this order, though others
    // may stand between them. Neighbouring entries differ, so one log line cannot serve for two of
    // them. Once an entry is not found, the index stays at the end and the later ones fail too.
    size_t at = 0;
    for (const std::string& line : expected) {
        while (at < log_lines.size() && log_lines[at] != line) ++at;
        EXPECT_LT(at, log_lines.size()) << "missing or out of order: " << line;
    }
    // The button's label is not part of the written report.
    for (const std::string& line : log_lines) EXPECT_NE(line, "Quit");
}

// In a window of its own (SDL's dummy driver): Enter presses Quit, Esc
// answers as the close box does.
std::vector<SDL_Scancode> keys;

// Stands in for CrashDialogProc and passes every message on to it first, so the title and item
// 1054 are already filled in when they are checked. Its result goes back unchanged.
intptr_t PressingProc(Dialog* d, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    const intptr_t result = CrashDialogProc(d, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        EXPECT_STREQ(GetDialogTitle(d), "Application Error - Access Violation");
        EXPECT_STREQ(GetDialogItemText(d, 1054), "Access Violation");
        // The keys are queued while the dialog is still being set up, so they are waiting when it
        // starts to read events, and it closes without a user. Each press is followed by its
        // release.
        for (SDL_Scancode sc : keys)
            for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
                SDL_Event e{};
                e.type = type;
                e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
                e.key.keysym.scancode = sc;
                e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
                SDL_PushEvent(&e);
            }
    }
    return result;
}

TEST(CrashWindow, QuitAndCloseInAWindow) {
    // The last argument 0 keeps a video driver that the environment has already chosen.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    StartMillisecondClock();
    HostForceDialogWindows(true);
    ASSERT_TRUE(HostDialogsCanShow());
    HostCrashInfo info = Registers(0xC0000005, 0x00401234, 0, 0);
    const struct {
        SDL_Scancode key;
        intptr_t result;
    } cases[] = {{SDL_SCANCODE_RETURN, 0}, {SDL_SCANCODE_ESCAPE, 1}};
    for (const auto& c : cases) {
        keys = {c.key};
        EXPECT_EQ(DialogBoxParam(147, PressingProc, reinterpret_cast<intptr_t>(&info)), c.result)
            << SDL_GetScancodeName(c.key);
    }
    // The test without a display needs HostDialogsCanShow to be false again, whichever order the
    // tests run in.
    HostForceDialogWindows(false);
}

// --- The programs, headless ----------------------------------------------------------------

struct DemoRun {
    // The raw wait status from std::system, not an exit code; read it with the WIF macros.
    int status = 0;
    std::string err;
};

DemoRun RunDemo(const fs::path& dir, const std::string& args) {
    // The cd comes first so that stderr.txt and the program's own files land in the test's folder.
    // ulimit stops the deliberate crash from leaving a core file, and exec puts the program in the
    // shell's place. The arguments are left unquoted so that the shell splits them into words.
    const std::string command = "cd '" + dir.string() +
                                "' && ulimit -c 0 && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy PELL2_DEMO_FRAMES=1 "
                                "XDG_CONFIG_HOME='" + (dir / "config").string() + "' XDG_RUNTIME_DIR='" +
                                dir.string() + "' exec '" + PLATFORM_DEMO_EXE + "' " + args + " 2> stderr.txt";
    DemoRun run;
    run.status = std::system(command.c_str());
    run.err = ReadWholeFile(dir / "stderr.txt");
    return run;
}

TEST(CrashWindowProgram, ANullPointerShowsTheWindowThenTheProcessDiesOfItsFault) {
    const fs::path dir = FreshFolder("crash_window");
    WriteEmptyLibrary(dir);
    const DemoRun run = RunDemo(dir, "-windowed -nosound -nonetwork -nospy -democrash");
    // The shell reports a death by signal as 128 + the signal.
    const bool segv = (WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGSEGV) ||
                      (WIFEXITED(run.status) && WEXITSTATUS(run.status) == 128 + SIGSEGV);
    EXPECT_TRUE(segv) << run.status;
    const std::string read = "by attempting to \"read\" from address 00000000h.\n";
    const size_t handler = run.err.find("WIN: Pell Hobblefoot 2 has caused an access violation at address ");
    // The match begins at the caption, which the handler's WIN: line does not have, so the two
    // positions can be compared. The checks on the window's text search from here on, so earlier
    // output cannot satisfy them.
    const size_t window = run.err.find("Application Error - Access Violation\nAccess Violation\n"
                                       "Pell Hobblefoot 2 has caused an access violation at address ");
    ASSERT_NE(handler, std::string::npos) << run.err;
    ASSERT_NE(window, std::string::npos) << run.err;
    EXPECT_LT(handler, window);
    EXPECT_TRUE(Contains(run.err.substr(window), read)) << run.err;
    EXPECT_TRUE(Contains(run.err.substr(window), "CS:EIP =\n")) << run.err;
    const std::string log = ReadWholeFile(dir / "pell2.log");
    EXPECT_TRUE(Contains(log, "WIN: Pell Hobblefoot 2 has caused an access violation at address ")) << log;
    // The log ends its lines with CR LF and has no full stop after the address, unlike the
    // window's text on stderr.
    EXPECT_TRUE(Contains(log, "by attempting to \"read\" from address 00000000h\r\n")) << log;
}

TEST(CrashWindowProgram, TheWindowAloneAndNothingForABadLine) {
    const fs::path dir = FreshFolder("crash_window_alone");
    CrashArguments arguments;
    FormatCrashArguments(Registers(0xC0000094, 0x1000, 0, 0), &arguments);
    // The values come from the formatter, so the program gets the kind of line a real fault would
    // produce, without any fault taking place.
    DemoRun run = RunDemo(dir, Joined(arguments));
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.err; // closed, as a dialog without a display is
    EXPECT_TRUE(Contains(run.err, "Application Error - Divide by Zero\nDivide by Zero\n"
                                  "Pell Hobblefoot 2 has performed a Divide by Zero at address 00001000h.\n"))
        << run.err;
    // Nothing of the program's start-up ran: no missing-data box, no log.
    EXPECT_FALSE(Contains(run.err, "Data files are missing."));
    EXPECT_FALSE(fs::exists(dir / "pell2.log"));

    // Both lines begin with the command word, so the program still takes them as a crash window's
    // and does not start normally. Their values do not parse, and it leaves with 2 and prints
    // nothing, which tells this apart from the 1 of a closed window.
    for (const char* line : {"-crashdialog", "-crashdialog C0000005 zz"}) {
        run = RunDemo(dir, line);
        ASSERT_TRUE(WIFEXITED(run.status)) << line;
        EXPECT_EQ(WEXITSTATUS(run.status), 2) << line;
        EXPECT_EQ(run.err, "") << line;
        EXPECT_FALSE(fs::exists(dir / "pell2.log")) << line;
    }
}

} // namespace

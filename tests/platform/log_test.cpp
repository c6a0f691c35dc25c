/*
 * Checks the format and length limit of log lines, their copy to a sink function, the messages of
 * fatal errors and the wording of crash reports. LogTest opens a new log file in the global
 * fobj_logf and installs a sink that collects lines in spy_lines. Its tests then log or raise a
 * fatal error and compare what reached the file, the sink or the catcher. A test that reads the
 * file back must first flush it or have safe_log set, or the text may not be on disk yet. The
 * crash report test needs none of this, as the report is written into a buffer it passes in.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/fatal_catcher.h"

namespace {

// Kept outside the fixture because the sink lambda captures nothing and so cannot reach a member.
std::vector<std::string> spy_lines;

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        spy_lines.clear();
        SetSpyLineSink([](const char* line) { spy_lines.push_back(line); });
        path_ = ::testing::TempDir() + "log_test.log";
        fobj_logf = f_fobj_create_1(path_.c_str());
        ASSERT_NE(fobj_logf, nullptr);
    }
    void TearDown() override {
        // A test may have closed the log itself and left the pointer null. The file is closed here
        // before it is removed below.
        if (fobj_logf) f_fobj_destroy(fobj_logf);
        fobj_logf = nullptr;
        SetSpyLineSink(nullptr);
        safe_log = 0;
        std::remove(path_.c_str());
    }
    std::string FileText() {
        // Binary mode keeps the "\r\n" endings as they were written, on platforms that would
        // otherwise translate them.
        std::ifstream in(path_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string path_;
};

TEST_F(LogTest, LinesEndInCrLfAndReachTheSpy) {
    safe_log = 1; // every line is on disk when the call returns
    f_log_msg("WIN: %s %d", "hello", 7);
    // An empty message still produces a line, which is why the file ends in two "\r\n" pairs.
    f_log_msg("%s", "");
    EXPECT_EQ(FileText(), "WIN: hello 7\r\n\r\n");
    ASSERT_EQ(spy_lines.size(), 2u);
    // The sink receives the bare text; the line ending goes to the file only.
    EXPECT_EQ(spy_lines[0], "WIN: hello 7");
}

TEST_F(LogTest, LineLengthLimits) {
    struct Case {
        size_t length;
        size_t written; // characters before "\r\n"
    } cases[] = {{2045, 2045}, {2046, 2045}, {5000, 2045}, {10, 10}};
    // The longest text kept is 2045 characters. One of 2046 loses its last character, and one of
    // 5000 is cut to the same length, yet both still end in "\r\n".
    for (const Case& c : cases) {
        // Creating the file again empties it, so the text compared below holds this case's line
        // alone.
        f_fobj_destroy(fobj_logf);
        fobj_logf = f_fobj_create_1(path_.c_str());
        std::string line(c.length, 'a');
        f_log_msg("%s", line.c_str());
        f_fobj_flush(fobj_logf);
        std::string text = FileText();
        EXPECT_EQ(text, std::string(c.written, 'a') + "\r\n") << c.length;
    }
}

TEST_F(LogTest, NoLogFileStillFeedsTheSpy) {
    f_fobj_destroy(fobj_logf);
    fobj_logf = nullptr;
    f_log_msg("SPY: only here");
    ASSERT_EQ(spy_lines.size(), 1u);
    EXPECT_EQ(spy_lines[0], "SPY: only here");
}

TEST_F(LogTest, FatalErrorsLogOnceAndCarryTheirAdvice) {
    struct Case {
        // A plain function pointer is enough, since none of the lambdas captures anything.
        void (*raise)();
        const char* message;
    } cases[] = {
        {[] { f_log_msg_and_exit("plain %d", 1); }, "plain 1"},
        {[] { f_log_msg_and_fatal("boom"); }, "boom\n\nThis is an internal error and cannot be solved."},
        {[] { f_log_msg_and_fatal_p("disk"); }, "disk\n\nPlease solve this problem and restart Pell Hobblefoot 2."},
        {[] { f_log_msg_and_fatal_r("gone"); },
         "gone\n\nMake sure Pell Hobblefoot 2 has been installed correctly and retry. If the problem persists, "
         "please reinstall Pell Hobblefoot 2."},
    };
    for (const Case& c : cases) {
        spy_lines.clear();
        EXPECT_EQ(CatchFatal(c.raise), c.message);
        // One line per error: the advice and its line breaks travel inside that single line
        // instead of being logged separately.
        ASSERT_EQ(spy_lines.size(), 1u);
        EXPECT_EQ(spy_lines[0], std::string("WIN: Application notified error: ") + c.message);
    }
}

TEST_F(LogTest, FatalMessagesAreCutToTheirBuffer) {
    std::string long_text(2000, 'z');
    std::string message = CatchFatal([&] { f_log_msg_and_exit("%s", long_text.c_str()); });
    // 511 characters plus the terminating null fill 512 bytes.
    EXPECT_EQ(message, std::string(511, 'z'));
}

TEST_F(LogTest, NestedFatalReturnsAtOnce) {
    FatalCatcher catcher;
    // Set by hand to imitate an error raised while another is being handled. The call must then
    // come back without logging.
    fatal_in_progress = 1;
    f_log_msg_and_exit("second");
    EXPECT_TRUE(spy_lines.empty());
}

TEST(CrashReport, Texts) {
    struct Case {
        // For an access violation, access picks the wording, 1 for "write" to and 0 for "read"
        // from, and fault is the address that was touched. The other codes report only the code
        // address.
        uint32_t code, address, access, fault;
        const char* text;
        const char* short_name;
    } cases[] = {
        {0xC0000005, 0x00401234, 1, 0,
         "Pell Hobblefoot 2 has caused an access violation at address 00401234h by attempting to \"write\" to "
         "address 00000000h",
         "Access Violation"},
        {0xC0000005, 0xDEADBEEF, 0, 0x10, 
         "Pell Hobblefoot 2 has caused an access violation at address DEADBEEFh by attempting to \"read\" from "
         "address 00000010h",
         "Access Violation"},
        {0xC0000094, 0x1000, 0, 0, "Pell Hobblefoot 2 has performed a Divide by Zero at address 00001000h",
         "Divide by Zero"},
        {0xC00000FD, 0x2000, 0, 0, "Pell Hobblefoot 2 has caused a Stack Overflow at address 00002000h",
         "Stack Overflow"},
        {0xC0000096, 0x3000, 0, 0,
         "Pell Hobblefoot 2 has attempted to execute a Priviledged Instruction at address 00003000h",
         "Private Instruction"},
    };
    for (const Case& c : cases) {
        char buffer[512];
        const char* name = nullptr;
        ASSERT_TRUE(FormatCrashReport(c.code, c.address, c.access, c.fault, buffer, sizeof buffer, &name));
        EXPECT_STREQ(buffer, c.text);
        EXPECT_STREQ(name, c.short_name);
    }
    char buffer[512];
    // A breakpoint is left to the system.
    EXPECT_FALSE(FormatCrashReport(0x80000003, 0, 0, 0, buffer, sizeof buffer, nullptr));
    // A small buffer is filled, never overrun.
    char tiny[8];
    // Eight bytes hold seven characters and the null. A cut report still counts as success, and
    // the caller may pass null when it does not want the short name.
    ASSERT_TRUE(FormatCrashReport(0xC0000094, 0, 0, 0, tiny, sizeof tiny, nullptr));
    EXPECT_STREQ(tiny, "Pell Ho");
}

} // namespace

// The showcase's command-line options, and the whole program showing the demo
// level headless with the data set its build wrote beside it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "frontend/showcase.h"
#include "platform/platform.h"
#include "tests/support/pcx_reader.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void WriteScript(const fs::path& dir, const std::string& script) {
    std::string error;
    ASSERT_TRUE(WriteFileBytes((dir / "s.txt").string(), Bytes(script.begin(), script.end()), &error)) << error;
}

TEST(ShowcaseOptions, FrameCountIsCutAndTheFirstWordNamesALevel) {
    struct Case {
        const char* line;
        int32_t frames;
        const char* level;
        const char* left; // command_line afterwards
    } cases[] = {
        {"", -1, "", ""},
        {"-frames=25", 25, "", ""},
        {"-FRAMES=3 Demo2", 3, "Demo2", "Demo2"},
        {"Demo2.w7l -frames=0 -coop", 0, "Demo2.w7l", "Demo2.w7l -coop"},
        {"-coop \"My Level.w7l\" x", -1, "My Level.w7l", "-coop \"My Level.w7l\" x"},
        // Not a count: left for the game's own parser.
        {"-frames=x -frames= -frames=7z", -1, "", "-frames=x -frames= -frames=7z"},
        {"-frames=1234567890", -1, "", "-frames=1234567890"},
        {"/x -y", -1, "", "/x -y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CutPlatformSwitches(c.line);
        const ShowcaseOptions options = TakeShowcaseOptions();
        EXPECT_EQ(options.frame_limit, c.frames);
        EXPECT_STREQ(options.level, c.level);
        EXPECT_STREQ(command_line, c.left);
        FreeCommandLine();
        ResetPlatformSwitches();
    }
}

// The program finds the demo data in its own folder, whatever folder it is
// started in; the log is written where it started.
TEST(ShowcaseProgram, ShowsTheDemoLevelHeadless) {
    struct Case {
        const char* args;
        const char* level;
        const char* frames;
    } cases[] = {
        // The films first, then the first demo level.
        {"-frames=12", "(Demo1)", "12"},
        // A level named on the command line is shown at once (the game's
        // options reach it in upper case).
        {"Demo2 -frames=5 -nosound", "(DEMO2)", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const fs::path dir = FreshFolder("showcase");
        // Esc ends the logo show at its first frame; the rest plays as it comes.
        WriteScript(dir, "screen LOGO\nkey Esc\n");
        const ProgramRun run = RunPell2(dir, c.args, "PELL2_TEST_SCRIPT=s.txt");
        EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
        const std::string log = ReadWholeFile(dir / "pell2.log");
        EXPECT_FALSE(Contains(log, "Application notified error")) << log;
        const size_t loading = log.find("Loading level '");
        ASSERT_NE(loading, std::string::npos) << log;
        EXPECT_TRUE(Contains(log.substr(loading, log.find('\r', loading) - loading), c.level)) << log;
        const std::string frames = std::string("Showcase ended after ") + c.frames + " frames\r\n";
        EXPECT_TRUE(Contains(log, frames)) << log;
        EXPECT_TRUE(Contains(log, "Normally exiting program\r\n")) << log;
    }
}

// The start-up sequence on a stepped clock of one logo tick a step: the logo
// show follows the "Logo" film, Esc stops it and the program goes on to the
// level; the last frame shown is written at the end.
TEST(ShowcaseProgram, TheLogoShowFollowsTheLogoFilmAndEscStopsIt) {
    const fs::path dir = FreshFolder("showcase_logo");
    WriteScript(dir, "screen LOGO\nwait 40\nkey Esc\n");
    const ProgramRun run = RunPell2(dir, "-frames=2 -nosound",
                                    "PELL2_TEST_CLOCK=step:15 PELL2_TEST_SCRIPT=s.txt PELL2_TEST_LAST_FRAME=last.pcx");
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    const std::string log = ReadWholeFile(dir / "pell2.log");
    const size_t logo = log.find("TEST: screen LOGO\r\n");
    ASSERT_NE(logo, std::string::npos) << log;
    EXPECT_LT(logo, log.find("Loading level '")) << log;
    EXPECT_TRUE(Contains(log, "Showcase ended after 2 frames\r\n")) << log;
    Pcx last;
    ASSERT_TRUE(ReadPcx(ReadBytes(dir / "last.pcx"), true, &last));
    EXPECT_EQ(last.width, 640u);
    EXPECT_EQ(last.height, 480u);
}

} // namespace

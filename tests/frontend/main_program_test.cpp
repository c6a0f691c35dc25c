// The demo's command-line options, and the whole program playing the demo
// levels headless with the data set its build wrote beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "frontend/demo.h"
#include "platform/platform.h"
#include "tests/support/pcx_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/run_sim.h"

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
        int32_t ticks;
        const char* level;
        const char* left; // command_line afterwards
    } cases[] = {
        {"", -1, -1, "", ""},
        {"-frames=25", 25, -1, "", ""},
        {"-FRAMES=3 Demo2", 3, -1, "Demo2", "Demo2"},
        {"Demo2.w7l -frames=0 -coop", 0, -1, "Demo2.w7l", "Demo2.w7l -coop"},
        {"-coop \"My Level.w7l\" x", -1, -1, "My Level.w7l", "-coop \"My Level.w7l\" x"},
        // Not a count: left for the game's own parser.
        {"-frames=x -frames= -frames=7z", -1, -1, "", "-frames=x -frames= -frames=7z"},
        {"-frames=1234567890", -1, -1, "", "-frames=1234567890"},
        {"/x -y", -1, -1, "", "/x -y"},
        {"-ticks=600 -coop", -1, 600, "", "-coop"},
        {"Demo2 -TICKS=0 -frames=9", 9, 0, "Demo2", "Demo2 "},
        {"-ticks=-5 -ticks=", -1, -1, "", "-ticks=-5 -ticks="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CutPlatformSwitches(c.line);
        const ShowcaseOptions options = TakeShowcaseOptions();
        EXPECT_EQ(options.frame_limit, c.frames);
        EXPECT_EQ(options.tick_limit, c.ticks);
        EXPECT_STREQ(options.level, c.level);
        EXPECT_STREQ(command_line, c.left);
        FreeCommandLine();
        ResetPlatformSwitches();
    }
}

// The program finds the demo data in its own folder, whatever folder it is
// started in; the log is written where it started.
TEST(ShowcaseProgram, PlaysTheDemoLevelHeadless) {
    struct Case {
        const char* args;
        const char* env;
        const char* level;
    } cases[] = {
        // The films first, then the first demo level.
        {"-frames=12", "", "(DEMO1.W7L)"},
        // A level named on the command line is played at once, here by two.
        {"Demo2 -frames=5 -nosound", "PELL2_DEMO_PLAYERS=2", "(DEMO2.W7L)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const fs::path dir = FreshFolder("showcase");
        // Esc ends the logo show at its first frame; the rest plays as it comes.
        WriteScript(dir, "screen LOGO\nkey Esc\n");
        const ProgramRun run = RunPell2(dir, c.args, std::string("PELL2_TEST_SCRIPT=s.txt ") + c.env);
        EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
        const std::string log = ReadWholeFile(dir / "pell2.log");
        EXPECT_FALSE(Contains(log, "Application notified error")) << log;
        const size_t loading = log.find("Loading level '");
        ASSERT_NE(loading, std::string::npos) << log;
        EXPECT_TRUE(Contains(log.substr(loading, log.find('\r', loading) - loading), c.level)) << log;
        EXPECT_LT(loading, log.find("***gameloop started***\r\n")) << log;
        EXPECT_TRUE(Contains(log, "***gameloop ended after ")) << log;
        EXPECT_TRUE(Contains(log, "Normally exiting program\r\n")) << log;
    }
}

// Two players on the stepped clock until the tick count: the loop ends in
// the pass that reaches it, which runs at most 35 ticks.
TEST(ShowcaseProgram, TwoPlayersPlayUntilTheTickCount) {
    const fs::path dir = FreshFolder("showcase_ticks");
    const ProgramRun run =
        RunPell2(dir, "Demo1 -nosound -nonetwork -nospy -ticks=300", "PELL2_TEST_CLOCK=step:30 PELL2_DEMO_PLAYERS=2");
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    const std::string log = ReadWholeFile(dir / "pell2.log");
    EXPECT_TRUE(Contains(log, "Demo: 2 player(s), game mode 1, difficulty 1, first level DEMO1.W7L")) << log;
    const std::string ended = "***gameloop ended after ";
    const size_t at = log.find(ended);
    ASSERT_NE(at, std::string::npos) << log;
    const int ticks = atoi(log.c_str() + at + ended.size());
    EXPECT_GE(ticks, 300) << log;
    EXPECT_LE(ticks, 334) << log;
    EXPECT_TRUE(Contains(log, "Normally exiting program\r\n")) << log;
}

// The game's own copy with its data in a folder of the test: what the game
// writes lands in its own folder.
fs::path CopyOfTheGame(const std::string& name) {
    const fs::path dir = FreshFolder(name);
    const fs::path build = fs::path(PELL2_EXE).parent_path();
    for (const fs::directory_entry& e : fs::directory_iterator(build)) {
        const std::string file = e.path().filename().string();
        const bool data = file.find(".w7") != std::string::npos || file.find(".W7") != std::string::npos;
        if (!e.is_regular_file() || !(data || e.path() == fs::path(PELL2_EXE))) continue;
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".W7M") == 0) continue;
        std::error_code error;
        fs::create_hard_link(e.path(), dir / file, error);
        if (error) fs::copy_file(e.path(), dir / file);
    }
    return dir;
}

// Four players with -RECORD: F12 shows the four views with the dividers
// between them, and the level's macro plays back to its end.
TEST(ShowcaseProgram, FourPlayersRecordAMacroAndAScreenshot) {
    const fs::path dir = CopyOfTheGame("showcase_record");
    WriteScript(dir, "wait 20\nkey F12\n");
    const std::string command = "cd '" + dir.string() +
                                "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME='" +
                                (dir / "config").string() + "' XDG_RUNTIME_DIR='" + dir.string() +
                                "' PELL2_DEMO_PLAYERS=4 PELL2_TEST_CLOCK=step:15 PELL2_TEST_SCRIPT=s.txt"
                                " ./pell2 demo1 -RECORD -nosound -ticks=150 2> stderr.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadWholeFile(dir / "stderr.txt");
    const std::string log = ReadWholeFile(dir / "pell2.log");
    EXPECT_TRUE(Contains(log, "Macro Recording ON\r\n")) << log;
    EXPECT_TRUE(Contains(log, "Saving macro: name DEMO1.W7M\r\n")) << log;

    Pcx shot;
    ASSERT_TRUE(ReadPcx(ReadBytes(dir / "Pell0001.pcx"), true, &shot));
    ASSERT_EQ(shot.width, 640u);
    ASSERT_EQ(shot.height, 480u);
    // The dividers: four black columns in the middle, two black rows under the top views.
    for (uint32_t y = 0; y < 480; y += 7)
        for (uint32_t x = 318; x < 322; ++x) ASSERT_EQ(shot.pixels[y * 640 + x], 0) << x << "," << y;
    for (uint32_t y = 240; y < 242; ++y)
        for (uint32_t x = 0; x < 640; x += 5) ASSERT_EQ(shot.pixels[y * 640 + x], 0) << x << "," << y;
    // Each view draws something of the level.
    for (uint32_t view = 0; view < 4; ++view) {
        const uint32_t x0 = view % 2 * 320 + 20, y0 = view / 2 * 242 + 40;
        int lit = 0;
        for (uint32_t y = y0; y < y0 + 100; ++y)
            for (uint32_t x = x0; x < x0 + 200; ++x) lit += shot.pixels[y * 640 + x] != 0;
        EXPECT_GT(lit, 1000) << "view " << view;
    }

    const ToolRun play = RunSim({"run", "--play", (dir / "DEMO1.W7M").string()});
    EXPECT_EQ(play.code, 0) << play.err;
    EXPECT_TRUE(Contains(play.out, "***gameloop ended after ")) << play.out;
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
    EXPECT_TRUE(Contains(log, "***gameloop ended after ")) << log;
    Pcx last;
    ASSERT_TRUE(ReadPcx(ReadBytes(dir / "last.pcx"), true, &last));
    EXPECT_EQ(last.width, 640u);
    EXPECT_EQ(last.height, 480u);
}

} // namespace

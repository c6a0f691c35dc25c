// The game options the showcase reads, and the single-instance lock that
// ends the option parsing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "game/game.h"
#include "platform/platform.h"
#include "render/render.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

TEST(ParseCommandLine, DisplayLimitsAreCutFromTheLine) {
    const fs::path dir = FreshFolder("command_line");
    const char* saved_runtime = getenv("XDG_RUNTIME_DIR");
    const std::string runtime = saved_runtime ? saved_runtime : "";
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    struct Case {
        const char* line;
        uint32_t sections;
        uint8_t triple;
        int32_t recording; // -1: an empty line leaves it as it was
        const char* left;
    } cases[] = {
        {"", 512, 1, -1, ""},
        {"-maxcache32", 32, 1, 0, ""},
        {"-MAXCACHE128 -MAXCACHE8", 8, 1, 0, " "},
        {"-MAXCACHE2 -MAXCACHE32", 2, 1, 0, " "}, // the last in the fixed order wins
        {"Demo2 -NoTriple -coop", 512, 0, 0, "Demo2  -coop"},
        {"-record Demo2", 512, 1, 1, " Demo2"},
        {"Demo1 -RECORD -RECORD", 512, 1, 1, "Demo1  -RECORD"},
    };
    static std::vector<std::string> log_lines;
    SetSpyLineSink([](const char* line) { log_lines.push_back(line); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        max_cache_sections = 512;
        triple_buffering = 1;
        recording_macro = 7;
        log_lines.clear();
        CutPlatformSwitches(c.line);
        ParseCommandLine();
        EXPECT_EQ(max_cache_sections, c.sections);
        EXPECT_EQ(triple_buffering, c.triple);
        EXPECT_EQ(recording_macro, c.recording < 0 ? 7 : c.recording);
        EXPECT_EQ(std::count(log_lines.begin(), log_lines.end(), "Macro Recording ON"), c.recording == 1 ? 1 : 0);
        EXPECT_STREQ(command_line, c.left);
        FreeCommandLine();
        ResetPlatformSwitches();
        ReleaseSingleInstanceLock();
    }
    SetSpyLineSink(nullptr);
    max_cache_sections = 512;
    triple_buffering = 1;
    recording_macro = 0;
    if (saved_runtime) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
}

// A second copy of the game ends when the options have been read.
TEST(ParseCommandLine, ASecondCopyEndsWithCodeOne) {
    const fs::path dir = FreshFolder("second_copy");
    const fs::path lock = dir / "Lock_Pell Hobblefoot 2";
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    const ProgramRun run = RunPell2(dir, "-frames=1");
    EXPECT_EQ(run.exit_code, 1) << run.stderr_text;
    close(fd);
}

} // namespace

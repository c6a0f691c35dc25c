// The display detection as the whole program logs it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"

namespace {

TEST(DisplayProgram, DetectionLines) {
    struct Case {
        const char* args;
        const char* lines;
    } cases[] = {
        {"-noddraw -windowed -nosound",
         "VID: Checking for available video modes\r\nVID: DirectDraw check skipped on user request\r\n"},
        {"-nosound -noddrawmemcheck",
         "VID: Checking for available video modes\r\nVID:     DirectDraw v1.0 found\r\n"
         "VID:     Direct3D not found - Disabled\r\n"},
    };
    for (const Case& c : cases) {
        auto dir = FreshFolder("display");
        ProgramRun run = RunPell2(dir, c.args);
        EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
        std::string log = ReadWholeFile(dir / "pell2.log");
        EXPECT_NE(log.find(c.lines), std::string::npos) << c.args << "\n" << log;
    }
}

} // namespace

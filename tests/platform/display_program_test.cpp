// The display as whole programs use it: detection lines, and the demo program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// The demo program in a window on the dummy driver, which saves every shown
// frame: the last one is the palette grid over the whole client area.
TEST(DisplayProgram, DemoShowsThePaletteGrid) {
    auto dir = FreshFolder("platform_demo");
    WriteEmptyLibrary(dir);
    std::string command = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                          "SDL_VIDEO_DUMMY_SAVE_FRAMES=1 PELL2_DEMO_FRAMES=3 XDG_CONFIG_HOME='" +
                          (dir / "config").string() + "' XDG_RUNTIME_DIR='" + dir.string() + "' '" +
                          PLATFORM_DEMO_EXE + "' -windowed -nosound -nonetwork -nospy 2> stderr.txt";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadWholeFile(dir / "stderr.txt");

    std::string log = ReadWholeFile(dir / "pell2.log");
    const std::string ending =
        "---- Exiting program\r\nWIN: Writing registry\r\nVID: Closing display (DIBSection)\r\nWIN: Closing window\r\n";
    ASSERT_GE(log.size(), ending.size());
    EXPECT_EQ(log.substr(log.size() - ending.size()), ending) << log;

    std::filesystem::path last;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".bmp" && entry.path().filename() > last.filename()) last = entry.path();
    ASSERT_FALSE(last.empty());
    const std::string bmp = ReadWholeFile(last);
    ASSERT_GT(bmp.size(), 54u);
    auto word = [&](size_t at) {
        return uint32_t(uint8_t(bmp[at])) | uint32_t(uint8_t(bmp[at + 1])) << 8 | uint32_t(uint8_t(bmp[at + 2])) << 16 |
               uint32_t(uint8_t(bmp[at + 3])) << 24;
    };
    const uint32_t offset = word(10), width = word(18), height = word(22), bits = word(28) & 0xFFFF;
    ASSERT_EQ(width, 640u);
    // The game's mode selection shows the menu bar above the frame.
    ASSERT_GE(height, 480u);
    const uint32_t top = height - 480;
    ASSERT_TRUE(bits == 24 || bits == 32) << bits;
    const uint32_t bytes = bits / 8, row = (width * bytes + 3) & ~3u;
    ASSERT_GE(bmp.size(), offset + size_t(row) * height);
    // Rows are stored bottom-up, blue first. Block (column, row) shows colour
    // row * 16 + column: red from bits 5-7, green from 2-4, blue from 0-1.
    auto pixel = [&](uint32_t x, uint32_t y) {
        const size_t at = offset + size_t(height - 1 - top - y) * row + size_t(x) * bytes;
        return uint32_t(uint8_t(bmp[at + 2])) << 16 | uint32_t(uint8_t(bmp[at + 1])) << 8 | uint8_t(bmp[at]);
    };
    auto colour = [](uint32_t block) {
        return ((block >> 5) * 255 / 7) << 16 | (((block >> 2) & 7) * 255 / 7) << 8 | (block & 3) * 255 / 3;
    };
    for (uint32_t block = 0; block < 256; ++block) {
        const uint32_t x = block % 16 * 40 + 20, y = block / 16 * 30 + 15;
        ASSERT_EQ(pixel(x, y), colour(block)) << "block " << block;
    }
    // A window of the frame's size shows it 1:1, to its last column and row.
    EXPECT_EQ(pixel(639, 100), colour(3 * 16 + 15));
    EXPECT_EQ(pixel(100, 479), colour(15 * 16 + 2));
    EXPECT_EQ(pixel(639, 479), 0xFFFFFFu);
}

} // namespace

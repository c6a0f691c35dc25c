/*
 * Checks how CutPlatformSwitches takes the switches it knows out of a command line, leaves the
 * other text in command_line and stores each setting in a global. Those globals outlive a test, so
 * the switches are reset before each cut and the line is freed after it. A table of whole lines
 * covers the flags, a second one the scaling and window settings, and the last tests cover very
 * long input, plain searching and blank text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

// One row: the line given, the text that must be left, and the value of each global afterwards.
// The row with the empty line shows the defaults, so a flag that differs from it is the work of a
// switch.
struct SwitchCase {
    const char* line;
    const char* remaining;
    const char* log_name; // nullptr: the default stays
    uint8_t safe, video, log_on, safe_log;
    // Signed because -1 is the value when no switch decides it; 0 and 1 are the explicit answers.
    int16_t spy;
    uint8_t sound, network;
    int16_t ddraw, ddraw_win;
    uint8_t memcheck;
};

class SwitchCutting : public ::testing::TestWithParam<SwitchCase> {
protected:
    // The log name is put back by hand, so a row without a log switch can expect the default name
    // whatever ran before.
    void SetUp() override {
        ResetPlatformSwitches();
        strcpy(log_fname, "pell2.log");
    }
    // Runs even when the ASSERT below ends a row early, so the next row still starts from the
    // defaults.
    void TearDown() override {
        FreeCommandLine();
        ResetPlatformSwitches();
        strcpy(log_fname, "pell2.log");
    }
};

TEST_P(SwitchCutting, CutsSwitchesAndSetsFlags) {
    const SwitchCase& c = GetParam();
    CutPlatformSwitches(c.line);
    ASSERT_NE(command_line, nullptr);
    EXPECT_STREQ(command_line, c.remaining);
    EXPECT_STREQ(log_fname, c.log_name ? c.log_name : "pell2.log");
    EXPECT_EQ(safe_mode, c.safe);
    EXPECT_EQ(video_request, c.video);
    EXPECT_EQ(app_info.log_on, c.log_on);
    EXPECT_EQ(safe_log, c.safe_log);
    EXPECT_EQ(spy_setting, c.spy);
    EXPECT_EQ(sound_enabled, c.sound);
    EXPECT_EQ(network_enabled, c.network);
    EXPECT_EQ(ddraw_enabled, c.ddraw);
    EXPECT_EQ(ddraw_window_enabled, c.ddraw_win);
    EXPECT_EQ(ddraw_memcheck, c.memcheck);
}

// line, remaining, log name, safe, video, log, safelog, spy, sound, net, ddraw, ddrawwin, memcheck
INSTANTIATE_TEST_SUITE_P(
    Lines, SwitchCutting,
    ::testing::Values(
        SwitchCase{"", "", nullptr, 0, 0, 1, 0, -1, 1, 1, -1, -1, 1},
        SwitchCase{"Level1.w7l", "Level1.w7l", nullptr, 0, 0, 1, 0, -1, 1, 1, -1, -1, 1},
        SwitchCase{"-nosound Level1 -NONETWORK", "Level1 ", nullptr, 0, 0, 1, 0, -1, 0, 0, -1, -1, 1},
        // -safelog alone is not safe mode; -noddrawmemcheck alone keeps DirectDraw.
        SwitchCase{"-safelog", "", nullptr, 0, 0, 1, 1, -1, 1, 1, -1, -1, 1},
        SwitchCase{"-noddrawmemcheck", "", nullptr, 0, 0, 1, 0, -1, 1, 1, -1, -1, 0},
        SwitchCase{"-noddrawwin x", "x", nullptr, 0, 0, 1, 0, -1, 1, 1, -1, 0, 1},
        // Of a pair, the later one in the switch list wins.
        SwitchCase{"-fullscreen -windowed", "", nullptr, 0, 2, 1, 0, -1, 1, 1, -1, -1, 1},
        SwitchCase{"-nospy -spy", "", nullptr, 0, 0, 1, 0, 0, 1, 1, -1, -1, 1},
        SwitchCase{"-nolog -log", "", nullptr, 0, 0, 0, 0, -1, 1, 1, -1, -1, 1},
        // The log name keeps its case; the blank after it goes with it.
        SwitchCase{"-LOG=My.Log -nosound lev", "lev", "My.Log", 0, 0, 1, 0, -1, 0, 1, -1, -1, 1},
        SwitchCase{"lev -Log=Other.txt", "lev ", "Other.txt", 0, 0, 1, 0, -1, 1, 1, -1, -1, 1},
        // Only the character after a switch is examined.
        SwitchCase{"abc-nosound def", "abcdef", nullptr, 0, 0, 1, 0, -1, 0, 1, -1, -1, 1},
        SwitchCase{"-nosoundx", "-nosoundx", nullptr, 0, 0, 1, 0, -1, 1, 1, -1, -1, 1},
        // A rejected match does not hide a later one.
        SwitchCase{"-spyglass -spy", "-spyglass ", nullptr, 0, 0, 1, 0, 1, 1, 1, -1, -1, 1},
        SwitchCase{"-safe\tlev", "lev", nullptr, 1, 4, 1, 0, 0, 0, 0, 0, 0, 1}));

// The display switches set the scaling settings and the window's first size;
// a value not known leaves its setting unset. All are cut from the line.
TEST(SwitchCutting, DisplaySwitches) {
    // Unset needs its own value, since 0 is a real choice: -scale=fit and -filter=nearest both
    // store 0.
    constexpr uint8_t U = kSettingUnset;
    const struct {
        const char* line;
        const char* remaining;
        uint8_t scale, filter, aspect;
        int32_t width, height;
        // A size and a multiple exclude each other: 1280x960 fills width and height and leaves
        // this 0, while 3x sets only this. The row with two -window switches shows that just the
        // first is cut, and its 5x is not accepted.
        uint32_t multiple;
    } cases[] = {
        {"-scale=integer lev", "lev", 0x1, U, U, 0, 0, 0},
        {"-SCALE=Stretch -filter=linear", "", 0x2, 1, U, 0, 0, 0},
        {"-scale=fit -filter=nearest -aspect=4:3", "", 0, 0, 1, 0, 0, 0},
        {"lev -aspect=native", "lev ", U, U, 0, 0, 0, 0},
        {"-scale=huge -filter= -aspect=16:9", "", U, U, U, 0, 0, 0},
        {"-window=1280x960 -windowed", "", U, U, U, 1280, 960, 0},
        {"-window=3x", "", U, U, U, 0, 0, 3},
        {"-window=5x -window=10x10", "-window=10x10", U, U, U, 0, 0, 0},
        {"-window=99999x200", "", U, U, U, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Without this a setting from the row before could pass for the result of this one.
        ResetPlatformSwitches();
        CutPlatformSwitches(c.line);
        ASSERT_NE(command_line, nullptr);
        EXPECT_STREQ(command_line, c.remaining) << c.line;
        EXPECT_EQ(scale_mode_setting, c.scale) << c.line;
        EXPECT_EQ(scale_filter_setting, c.filter) << c.line;
        EXPECT_EQ(old_aspect_setting, c.aspect) << c.line;
        EXPECT_EQ(window_request_width, c.width) << c.line;
        EXPECT_EQ(window_request_height, c.height) << c.line;
        EXPECT_EQ(window_request_multiple, c.multiple) << c.line;
        FreeCommandLine();
    }
    ResetPlatformSwitches();
}

TEST(SwitchCuttingLimits, LongLogNameAndLongLine) {
    ResetPlatformSwitches();
    std::string name(400, 'N');
    std::string line = "-log=" + name + " " + std::string(100000, 'x') + " -nosound";
    CutPlatformSwitches(line.c_str());
    // The 400 letters are cut to 259, which with the terminator take 260 bytes.
    EXPECT_EQ(strlen(log_fname), 259u);
    // The whole name leaves the line, even the part that was not stored. The blank after it goes
    // too, but the one before -nosound stays.
    EXPECT_EQ(std::string(command_line), std::string(100000, 'x') + " ");
    // The switch is found behind 100,000 other characters, so the length of the line does not end
    // the search.
    EXPECT_EQ(sound_enabled, 0);
    FreeCommandLine();
    ResetPlatformSwitches();
    strcpy(log_fname, "pell2.log");
}

TEST(FindCmdlArg, SearchWithoutRemoving) {
    char line[] = "a -x -xy -x";
    EXPECT_TRUE(f_find_cmdl_arg(line, "-x", false));
    EXPECT_STREQ(line, "a -x -xy -x");
    // The shorter -x earlier in the line does not get in the way of the longer switch.
    EXPECT_TRUE(f_find_cmdl_arg(line, "-xy", false));
    EXPECT_FALSE(f_find_cmdl_arg(line, "-z", false));
}

TEST(IsBlankText, BlanksAndTabs) {
    // Text with no characters counts as blank.
    EXPECT_TRUE(IsBlankText(""));
    EXPECT_TRUE(IsBlankText(" \t "));
    EXPECT_FALSE(IsBlankText(" Service Pack 3"));
}

} // namespace

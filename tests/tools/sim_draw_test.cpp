/*
 * Runs the simulator on a flat level and checks what its drawing options give: the text lines of
 * --draw record, the pixels of a --shot picture, and the refusal of bad options. The fixture
 * writes the level into a work folder, and Run puts the shared arguments ahead of a test's own.
 * The tests then read the captured output or the picture left in that folder. The runs share one
 * process, so text_call_observer must be back at its earlier value once a run has ended in a fatal
 * error.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/render.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/level_files.h"
#include "tests/support/pcx_reader.h"
#include "tests/support/run_sim.h"
#include "tests/support/sim_level.h"
#include "tests/support/work_folder.h"

namespace {

class SimDrawTest : public ::testing::Test {
protected:
    SimDrawTest() : folder_("sim_draw") { WriteFlatLevel(folder_); }

    static ToolRun Run(std::vector<std::string> more) {
        std::vector<std::string> args = {"run", "flat.w7l", "--data", DemoData()};
        args.insert(args.end(), more.begin(), more.end());
        return RunSim(args);
    }
    // Only the end of the line is anchored: other text may stand before it on the same line, and a
    // last line without a newline does not match.
    static bool HasLine(const std::string& text, const std::string& line) {
        return text.find(line + "\n") != std::string::npos;
    }

    ScopedWorkFolder folder_;
};

TEST_F(SimDrawTest, RecordsTheHudsTexts) {
    ToolRun run = Run({"--size", "640x480", "--draw", "record", "--ticks", "1"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(HasLine(run.out, "text \"0000000\" x=4 y=12 font=FONT+0")) << run.out;
    // The lives count beside the face: a new game starts with three.
    EXPECT_TRUE(HasLine(run.out, "text \"x3\" x=32 y=466 font=FONT+0")) << run.out;
    // The small layout in a 320-wide frame.
    run = Run({"--size", "320x240", "--draw", "record", "--ticks", "1"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(HasLine(run.out, "text \"0000000\" x=4 y=12 font=FONT+1")) << run.out;
}

// A run a fatal error unwinds (the tests catch it in-process) leaves no
// drawing hook behind: the next run in the process draws its views again.
TEST_F(SimDrawTest, ARunAFatalErrorEndsLeavesTheNextRunDrawing) {
    // Warping on from inside a secret level is fatal.
    WriteFlatLevel(folder_, "secret.w7l", 7, "event 7 7 26\n");
    // Read before the runs, so the check is that a fatal error puts back whatever was there, null
    // or not.
    const TextCallObserver observer = text_call_observer;
    for (const std::string draw : {"", "record"}) {
        std::vector<std::string> args = {"run", "secret.w7l", "--data", DemoData(), "--ticks", "60",
                                         "--input", "1-60 0 R", "--set", "return_snapshot_active=1"};
        if (!draw.empty()) args.insert(args.end(), {"--draw", draw});
        EXPECT_EQ(CatchFatal([&] { RunSim(args); }), "Secret level cannot warp to another secret level") << draw;
        EXPECT_EQ(text_call_observer, observer) << draw;
        ToolRun run = Run({"--size", "320x240", "--draw", "record", "--ticks", "1"});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(HasLine(run.out, "text \"0000000\" x=4 y=12 font=FONT+1")) << draw << "\n" << run.out;
    }
}

TEST_F(SimDrawTest, ThreeBattleViewsShareTheScreen) {
    ToolRun run = Run({"--players", "3", "--mode", "battle", "--size", "640x480", "--shot", "2", "out.pcx", "--draw",
                       "record", "--ticks", "3"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("\" x=32928 y=464 font=FONT+1\n"), std::string::npos) << run.out;
    Pcx pcx;
    ASSERT_TRUE(ReadPcx(ReadBytes(folder_.path() / "out.pcx"), true, &pcx));
    ASSERT_EQ(pcx.width, 640u);
    ASSERT_EQ(pcx.height, 480u);
    auto at = [&](int x, int y) { return pcx.pixels[static_cast<size_t>(y) * 640 + x]; };
    // The upper two views leave columns 318 to 321 black between them. Below, only the left view
    // has a border, columns 318 and 319 and rows 240 and 241, as the empty quarter begins right at
    // 320, 240.
    for (int y = 0; y < 240; ++y)
        for (int x = 318; x <= 321; ++x) ASSERT_EQ(at(x, y), 0) << x << "," << y;
    for (int y = 0; y < 480; ++y)
        for (int x = 318; x <= 319; ++x) ASSERT_EQ(at(x, y), 0) << x << "," << y;
    for (int y = 240; y <= 241; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(at(x, y), 0) << x << "," << y;
    // The demo sign's plate (its rim rounded off) starts at the empty quarter's corner.
    int left = 640, top = 480;
    // The smallest column and row are found separately, so the rounded corner does no harm: pixels
    // at 330, 240 and 320, 250 still give 320 and 240. An all-black quarter leaves 640 and 480 and
    // fails.
    for (int y = 240; y < 480; ++y)
        for (int x = 320; x < 640; ++x)
            if (at(x, y) != 0) left = std::min(left, x), top = std::min(top, y);
    EXPECT_EQ(left, 320);
    EXPECT_EQ(top, 240);
}

TEST_F(SimDrawTest, RefusesBadDrawingOptions) {
    const std::vector<std::vector<std::string>> cases = {
        {"--size", "640"}, {"--size", "641x480"}, {"--size", "10x10"}, {"--draw", "paint"}, {"--shot", "0", "a.pcx"},
        {"--shot", "5"}};
    // Each case needs at least two arguments, as the message reads c[0] and c[1].
    for (const auto& c : cases) {
        ToolRun run = Run(c);
        EXPECT_EQ(run.code, 2) << c[0] << " " << c[1];
    }
}

} // namespace

// w7tool episode-pack and episode-info: pictures from BMP and PCX files, the
// header fields, and the refusals of sizes an episode cannot hold.
#include <gtest/gtest.h>

#include <string>

#include "frontend/episodes.h"
#include "platform/platform.h"
#include "tests/support/run_tool.h"
#include "tests/support/work_folder.h"
#include "tools/writer.h"

namespace {

// One flat colour index fills the whole picture, so a single pixel is enough to tell which input
// ended up in which slot. Palette entry i is the grey (i, i, i).
Image8 Picture(uint32_t w, uint32_t h, uint8_t colour) {
    Image8 image;
    image.width = w;
    image.height = h;
    image.pixels.assign(size_t(w) * h, colour);
    for (int i = 0; i < 256; ++i) image.palette[i][0] = image.palette[i][1] = image.palette[i][2] = uint8_t(i);
    return image;
}

class EpisodeToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (own_pool_) CreateMemoryPool();
    }
    void TearDown() override {
        if (own_pool_) DestroyMemoryPool();
    }
    // Initialised when the fixture is constructed, before SetUp can create anything, so it tells
    // whether a pool was already there. SetUp and TearDown act only when it is true; a pool that
    // existed before the test is neither created again nor destroyed.
    const bool own_pool_ = !memPoolExists();
    ScopedWorkFolder folder_{"episode_tool"};
};

TEST_F(EpisodeToolTest, PackThenInfoAndTheGameReadsIt) {
    folder_.Write("big.bmp", WriteBmp8(Picture(64, 48, 5)));
    folder_.Write("lit.pcx", WritePcx8(Picture(32, 8, 6)));
    folder_.Write("dark.bmp", WriteBmp8(Picture(32, 8, 7)));
    // The inputs mix BMP and PCX and hold colours 5, 6 and 7, so swapped pictures would show. The
    // position is negative to check that "-3" is taken as the option's value and not as another
    // option.
    const ToolRun pack = RunTool({"episode-pack", "big.bmp", "lit.pcx", "dark.bmp", "One.w7e", "--level", "EPMEAD.W7L",
                                  "--position", "-3", "--name", "Meadow"});
    ASSERT_EQ(pack.code, 0) << pack.err;
    const ToolRun info = RunTool({"episode-info", "One.w7e"});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_EQ(info.out,
              "header size 204, position -3, playable 1, first level \"EPMEAD.W7L\", name \"Meadow\"\n"
              "picture 1: 64 x 48, pictures 2 and 3: 32 x 8\n"
              "reads as an episode\n");
    // The list is emptied first because the checks below expect the file at episode_list[0].
    FreeEpisodeList();
    ASSERT_EQ(ReadEpisodeFile("One.w7e"), 0);
    // The last of the 64 * 48 pixels, index 3071: the picture must have arrived at full length.
    EXPECT_EQ(episode_list[0]->picture1[64 * 48 - 1], 5);
    EXPECT_EQ(episode_list[0]->picture2[0], 6);
    EXPECT_EQ(episode_list[0]->picture3[0], 7);
    FreeEpisodeList();

    // Without --locked the first episode printed "playable 1"; with it the same field must be 0.
    ASSERT_EQ(RunTool({"episode-pack", "big.bmp", "lit.pcx", "dark.bmp", "Two.w7e", "--level", "X", "--locked"}).code, 0);
    EXPECT_NE(RunTool({"episode-info", "Two.w7e"}).out.find("playable 0"), std::string::npos);
}

TEST_F(EpisodeToolTest, RefusesWhatAnEpisodeCannotHold) {
    folder_.Write("wide.bmp", WriteBmp8(Picture(641, 2, 1)));
    folder_.Write("a.bmp", WriteBmp8(Picture(8, 8, 1)));
    folder_.Write("b.bmp", WriteBmp8(Picture(8, 9, 1)));
    // Code 1 stands for input that is refused, code 2 for a command line that is wrong. The sizes
    // sit just past their limits: 641 pixels against 640, a height of 9 beside 8, a level name of
    // 32 characters against 31.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{"episode-pack", "wide.bmp", "a.bmp", "a.bmp", "o.w7e", "--level", "L"}, 1, "640 x 480"},
        {{"episode-pack", "a.bmp", "a.bmp", "b.bmp", "o.w7e", "--level", "L"}, 1, "one size"},
        {{"episode-pack", "a.bmp", "a.bmp", "a.bmp", "o.w7e", "--level", std::string(32, 'L')}, 1, "1 to 31"},
        {{"episode-pack", "a.bmp", "a.bmp", "a.bmp", "o.w7e"}, 2, "usage"},
        {{"episode-pack", "a.bmp", "a.bmp", "a.bmp", "o.w7e", "--level", "L", "--position", "x"}, 2, "whole number"},
        {{"episode-info", "a.bmp"}, 1, "not an episode file"},
        {{"episode-info", "none.w7e"}, 1, "none.w7e"},
    };
    for (const Case& c : cases) {
        const ToolRun r = RunTool(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.back();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

} // namespace

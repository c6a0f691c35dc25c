/*
 * Runs the level and tileset commands on descriptions and pictures written to a work folder, then
 * checks the results through the printouts and the game's own loaders. The fixture opens a memory
 * pool for each test, since LoadLevel and LoadTileset are also called directly here and leave
 * their results in globals such as level_info, event_map and tile_masks. Bad descriptions, a
 * damaged level and a file that is no picture must each fail with a message naming the cause. The
 * BMP reader and writer are also tested alone, in memory.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/level_files.h"
#include "tests/support/run_tool.h"
#include "tests/support/work_folder.h"
#include "tools/writer.h"

namespace {


class LevelToolsTest : public ::testing::Test {
protected:
    void SetUp() override { CreateMemoryPool(); }
    // What was loaded is released before the pool is destroyed; the other way round, memPoolFree
    // would be working on a pool that is gone.
    void TearDown() override {
        ClearCaptionImage();
        memPoolFree(0);
        DestroyMemoryPool();
    }
    void WriteText(const std::string& name, const std::string& text) {
        folder_.Write(name, Bytes(text.begin(), text.end()));
    }
    FatalCatcher catcher_;
    ScopedWorkFolder folder_{"level_tools"};
};

TEST_F(LevelToolsTest, LevelPackThenLevelInfo) {
    // Descriptions are UTF-8.
    WriteText("castle.txt", "title Burg Stra\xC3\x9F" "e\ntileset Castle\nnext Castle2\nmusic Castle.w7b\n"
                            "light 16 48\nfade 1 2 3\ntext 2 Welcome\nfirst-animated 500\n"
                            "animated 10 1 0 2 1 21 22 23\nlayer 3 5 2 speed 1 1\nrow 1 2 3 500 5m\nrow . 7\n"
                            "layer 5 3 1 flags 0x3 speed 0.5 0.25 auto 1 0\nrow 9 9 9\nevent 4 1 0x20\n");
    ToolRun pack = RunTool({"level-pack", "castle.txt", "Castle.w7l"});
    ASSERT_EQ(pack.code, 0) << pack.err;
    EXPECT_NE(pack.out.find("Castle.w7l: level \"Burg Stra\xC3\x9F" "e\", 1 animated tiles"), std::string::npos)
        << pack.out;

    // The nine steps are the frames forwards (21 22 23), two more of the last (23 23), the frames
    // backwards (23 22 21) and one more of the first (21). Tile groups hold four tiles: layer 3
    // needs three that are not blank, layer 5 one, and the blank group makes 5.
    ToolRun info = RunTool({"level-info", "Castle.w7l"});
    ASSERT_EQ(info.code, 0) << info.err;
    for (const char* line : {
             "header: \"Burg Stra\xC3\x9F" "e\", version 2.02,",
             "title: \"Burg Stra\xC3\x9F" "e\"",
             "tileset: \"Castle\", next: \"Castle2\", return: \"\", music: \"Castle.w7b\"",
             "light: minimum 16, start 48; split: one above the other; fade colour: 1 2 3",
             "text 2: \"Welcome\"",
             "layer 3: 5 x 2 tiles, flags none, speed 1 1, auto 0 0",
             "layer 5: 3 x 1 tiles, flags wrap-x wrap-y, speed 0.5 0.25, auto 1 0",
             "layer 6: 0 x 0 tiles (no tiles)",
             "events: 1, tile groups: 5",
             "animated tiles: 1 from tile 500",
             "  tile 500: speed 10, 9 steps: 21 22 23 23 23 23 22 21 21",
         })
        EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;

    // The game loads what the tool wrote.
    ASSERT_EQ(LoadLevel("Castle"), kReadOk);
    // The description's UTF-8 pair C3 9F has become the single byte DF. The literal is split
    // because a hex escape takes every hex digit after it, and the "e" would be read as one.
    EXPECT_STREQ(level_info.title, "Burg Stra\xDF" "e");
    // The event was given as x 4, y 1, but the map is indexed by row first.
    EXPECT_EQ(event_map.rows[1][4], 0x20u);
    // The "m" after tile 5 in the description marks it as mirrored, and loading must record that
    // use.
    EXPECT_TRUE(level_info.mirrored_use[5]);
}

TEST_F(LevelToolsTest, LevelToolsReportBadInput) {
    // Lines are counted from 1. The event outside layer 3 is reported by its position instead of
    // by a line. Tile 2048 is one past the highest number accepted.
    struct Case {
        const char* description;
        const char* message;
    } cases[] = {
        {"layer 3 2 2\nrow 1 2 3\n", "line 2: the row is wider than the layer"},
        {"row 1\n", "line 1: row before any layer"},
        {"layer 9 1 1\n", "line 1: '9' is not a number from 0 to 7"},
        {"layer 3 1 1\nevent 3 0 1\n", "event at 3,0 lies outside layer 3"},
        {"wobble 1\n", "line 1: unknown item 'wobble'"},
        {"layer 1 4 1\nrow 2048\n", "line 2: '2048' is not a number from 0 to 2047"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        WriteText("bad.txt", c.description);
        ToolRun run = RunTool({"level-pack", "bad.txt", "Bad.w7l"});
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }

    Bytes file = BuildLevel(ParsedLevel("title x\n"));
    // Flipping one bit leaves the file's length as it was, so the damage has to be found by the
    // checksum.
    file.back() ^= 1;
    folder_.Write("Broken.w7l", file);
    ToolRun info = RunTool({"level-info", "Broken.w7l"});
    EXPECT_EQ(info.code, 1);
    EXPECT_NE(info.err.find("Broken.w7l: CRC error, file corrupt (-6)"), std::string::npos) << info.err;
    // A missing file name is a usage error, hence code 2 instead of 1.
    EXPECT_EQ(RunTool({"level-info"}).code, 2);
}

TEST_F(LevelToolsTest, TilesetPackFromPictures) {
    // 96 x 64: six tiles; tile k is colour 20 + k with a hole at its top-left pixel.
    Image8 picture;
    picture.width = 96;
    picture.height = 64;
    // Red falls as the index rises, so entry 3 must come back as 252; a shifted or reversed
    // palette would not match.
    for (int i = 0; i < 256; ++i) picture.palette[i][0] = static_cast<uint8_t>(255 - i);
    picture.pixels.resize(96 * 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 96; ++x)
            picture.pixels[y * 96 + x] = x % 32 == 0 && y % 32 == 0 ? 0 : static_cast<uint8_t>(20 + x / 32 + 3 * (y / 32));
    // Copied for its size and palette; the pixels are cleared on the next line.
    Image8 mask = picture;
    for (uint8_t& p : mask.pixels) p = 0;
    for (uint32_t x = 0; x < 96; ++x) mask.pixels[31 * 96 + x] = 1; // the bottom row of the top tiles is solid
    folder_.Write("tiles.bmp", WriteBmp8(picture));
    folder_.Write("mask.bmp", WriteBmp8(mask));

    // The picture has room for six tiles, and --tiles 5 must leave the last one out.
    ToolRun pack = RunTool({"tileset-pack", "tiles.bmp", "Tiles.w7t", "--mask", "mask.bmp", "--tiles", "5"});
    ASSERT_EQ(pack.code, 0) << pack.err;
    EXPECT_NE(pack.out.find("Tiles.w7t: 5 tiles"), std::string::npos) << pack.out;

    folder_.Write("Level.w7l", BuildLevel(ParsedLevel("tileset Tiles\n")));
    ASSERT_EQ(LoadLevel("Level"), kReadOk);
    // A writable buffer of the full name size, used again for the second tileset below.
    char name[kLevelNameBufferSize] = "Tiles";
    ASSERT_EQ(LoadTileset(name), kReadOk);
    EXPECT_EQ(tileset.tile_count, 5u);
    EXPECT_EQ(tileset_palette[3].red, 252);
    EXPECT_EQ(tile_images[4][0], 0);
    // Tile 4 is the middle one of the lower row, so its colour is 20 + 1 + 3 * 1 = 24. Pixel 0 is
    // the hole, which is also why the tile is not opaque.
    EXPECT_EQ(tile_images[4][1], 24);
    EXPECT_EQ(tile_images[4][32 * 31 + 5], 24);
    EXPECT_EQ(tileset.opaque[4], 0);
    // The solid line was drawn at y = 31, the last row of the upper tiles: all 32 bits are set
    // there and none in row 0. Tile 4 lies in the lower row, where the mask is empty.
    EXPECT_EQ(tile_masks[1][31], 0xFFFFFFFFu);
    EXPECT_EQ(tile_masks[1][0], 0u);
    EXPECT_EQ(tile_masks[4][31], 0u);

    // Without a mask picture the solid pixels are the picture's.
    ASSERT_EQ(RunTool({"tileset-pack", "tiles.bmp", "Plain.w7t"}).code, 0);
    strcpy(name, "Plain");
    ASSERT_EQ(LoadTileset(name), kReadOk);
    EXPECT_EQ(tileset.tile_count, 6u);
    // Bit x stands for pixel x, so the hole at the left clears bit 0 and leaves 0xFFFFFFFE.
    EXPECT_EQ(tile_masks[2][0], 0xFFFFFFFEu);

    WriteText("not.bmp", "hello");
    ToolRun bad = RunTool({"tileset-pack", "not.bmp", "X.w7t"});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("not a BMP file"), std::string::npos) << bad.err;
}

TEST_F(LevelToolsTest, BmpPicturesRoundTrip) {
    Image8 image;
    image.width = 5; // rows are padded to 8 bytes in the file
    image.height = 3;
    image.palette[7][1] = 99;
    // Fifteen different values, 0 to 42, so that rows in the wrong order or padding left among the
    // pixels would break the comparison.
    for (uint32_t i = 0; i < 15; ++i) image.pixels.push_back(static_cast<uint8_t>(i * 3));
    Image8 back;
    std::string error;
    ASSERT_TRUE(ReadBmp8(WriteBmp8(image), &back, &error)) << error;
    EXPECT_EQ(back.width, 5u);
    EXPECT_EQ(back.height, 3u);
    EXPECT_EQ(back.pixels, image.pixels);
    EXPECT_EQ(back.palette[7][1], 99);
    Bytes cut = WriteBmp8(image);
    // Four bytes off the end reach into the pixel rows, and the reader must refuse the file
    // instead of returning a partial picture.
    cut.resize(cut.size() - 4);
    EXPECT_FALSE(ReadBmp8(cut, &back, &error));
    EXPECT_EQ(error, "the file is cut short");
}

} // namespace

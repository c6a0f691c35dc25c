/*
 * Builds a small level and an eight-tile tileset with the project's writers, loads both, and
 * compares the global tile tables, palettes, caption strip and background texture with values
 * worked out from the level text and the tile pictures. The level has to be loaded before the
 * tileset, because its layers and tile types decide which tiles get mirrored copies and which go
 * into the caption strip. Damaged files come from changing packed bytes directly, or from
 * unpacking, changing and repacking a good file, which reaches the checks behind the checksum. The
 * tile tables point into the memory pool, so they are good only while the pool lasts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/level_install.h"
#include "platform/platform.h"
#include "platform/startup_hooks.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/level_files.h"
#include "tests/support/work_folder.h"

namespace {

// The tests' expected values follow from this text. An m marks a mirrored use, so tiles 6 and 7
// are needed at 6 + 1024 and 7 + 1024 too, while tile 5 is used plain only. Tiles 2 and 5 have
// types above three and make up the caption strip. The second layer, the one with flags 8, feeds
// the background texture.
const char kLevelText[] = R"(
title Tiles level
tileset Tiles
tile-type 2 4
tile-type 5 9
layer 3 4 1
row 1 7m 6m 5
layer 7 4 2 flags 8
row 1 2 6 7m
)";

std::vector<std::string> log_lines;

// A record starts with 32 row masks of 4 bytes, 128 in all, then holds one run list a row: a
// count, then that many pairs of pixels to skip and pixels to draw. Lists vary in length, so a row
// is reached only by stepping over those before it. In tile 7, row 0 is 1, 0, 1, so row 1 starts
// at 128 + 3.
std::vector<uint8_t> RunList(const uint8_t* record, int row) {
    const uint8_t* p = record + 128;
    for (int r = 0; r < row; ++r) p += 1 + 2 * p[0];
    return std::vector<uint8_t>(p, p + 1 + 2 * p[0]);
}

// Bit x of the little-endian word stands for pixel x, counted from the left. The cast keeps the
// top byte from being shifted into the sign bit of an int.
uint32_t MaskRow(const uint8_t* record, int row) {
    const uint8_t* p = record + 4 * row;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Everything a tileset's install writes, as bytes: the readers' tables, the
// palettes and the game's record of the tileset.
Bytes InstalledTilesetBytes() {
    Bytes b;
    // Taken by reference, so that sizeof covers a whole array. The tile tables hold pointers, so
    // it is addresses that get compared, not the pixels behind them.
    auto add = [&b](const auto& v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + sizeof v);
    };
    add(tileset), add(tile_images), add(tile_transparency), add(tile_masks);
    add(game_palette), add(tileset_palette), add(level_state.tileset_crc), add(caption_image_width);
    return b;
}

class TilesetFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateMemoryPool();
        log_lines.clear();
        SetSpyLineSink([](const char* line) { log_lines.push_back(line); });
        folder_.Write("Level.w7l", BuildLevel(ParsedLevel(kLevelText)));
        tiles_ = SmallTileset();
        tileset_file_ = BuildTileset(tiles_);
        folder_.Write("Tiles.w7t", tileset_file_);
        // A failed ASSERT in SetUp keeps the test body from running without a level.
        ASSERT_EQ(LoadLevel("Level"), kReadOk);
    }
    void TearDown() override {
        ClearCaptionImage();
        SetSpyLineSink(nullptr);
        memPoolFree(0);
        DestroyMemoryPool();
    }
    // LoadTileset writes the name it opened back into its argument, so a literal is first copied
    // into a writable buffer of the full size.
    int Load(const char* file_name) {
        char name[kLevelNameBufferSize];
        strcpy(name, file_name);
        return LoadTileset(name);
    }

    FatalCatcher catcher_;
    ScopedWorkFolder folder_{"tileset_file"};
    TilesetDescription tiles_;
    // Kept as the source of the damaged copies, which are made from it and leave it unchanged.
    Bytes tileset_file_;
};

TEST_F(TilesetFileTest, WrittenTilesetLoadsBack) {
    // The wrong extension is replaced, and the caller's buffer shows the name really opened.
    char name[kLevelNameBufferSize] = "Tiles.old";
    ASSERT_EQ(LoadTileset(name), kReadOk);
    EXPECT_STREQ(name, "Tiles.w7t");
    EXPECT_TRUE(log_lines.empty());

    EXPECT_EQ(memcmp(tileset_palette, tiles_.palette, sizeof tileset_palette), 0);
    // The colour matching forces its three entries in the drawing palette only.
    EXPECT_EQ(game_palette[20].green, 40);
    // Entry 15 is one of the forced ones: the file gives it red 15. Entry 20 above is not, and
    // keeps its green of 2 x 20.
    EXPECT_EQ(game_palette[15].red, 255);
    EXPECT_EQ(tileset_palette[15].red, 15);

    ASSERT_EQ(tileset.tile_count, 8u);
    for (uint32_t t = 0; t < 8; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(memcmp(tile_images[t], tiles_.tiles[t].data(), kTileImageSize), 0);
        // Tile 0 is empty and tile 7 has holes; the six between fill every pixel.
        EXPECT_EQ(tileset.opaque[t], t >= 1 && t <= 6);
    }
    // Values the file has no picture for show nothing.
    for (uint32_t v : {8u, 1023u, 1025u}) {
        // 8 is the first value after the last tile, 1023 the last plain value, and 1025 is tile 1
        // mirrored, which the level does not use.
        SCOPED_TRACE(v);
        EXPECT_EQ(Bytes(tile_images[v], tile_images[v] + kTileImageSize), Bytes(kTileImageSize, 0));
        EXPECT_EQ(MaskRow(tile_transparency[v], 0), 0u);
        EXPECT_EQ(tileset.opaque[v], 0);
    }
    // A solid row sets all 32 bits. Row 0 of tile 7 has pixel 0 alone, which is bit 0 plain and
    // bit 31 mirrored; its row 2 is empty.
    EXPECT_EQ(tile_masks[1][5], 0xFFFFFFFFu);
    EXPECT_EQ(tile_masks[7][0], 1u);
    EXPECT_EQ(tile_masks[7][2], 0u);
    EXPECT_EQ(tile_masks[7 + 1024][0], 0x80000000u); // as the file gives it
    EXPECT_EQ(RunList(tile_transparency[7], 1), (std::vector<uint8_t>{2, 3, 5, 4, 10}));

    UnpackedFile u = Unpack(tileset_file_);
    EXPECT_EQ(level_state.tileset_crc, u.header.crc.get());
    strcpy(name, "Tiles");
    EXPECT_EQ(TilesetFileCrc(name), u.header.crc.get());
}

// The parse alone fills a record and nothing else; the readers' share of the
// install sets the tile tables, the game's the palettes and the CRC.
TEST_F(TilesetFileTest, ParsedRecordHoldsTheTilesetUntilInstalled) {
    // Nothing of a tileset installed before, so that the game's share shows.
    level_state.tileset_crc = 0;
    memset(tileset_palette, 0, sizeof tileset_palette);
    // Taken after the two resets, so any later difference was made by the parse.
    const Bytes untouched = InstalledTilesetBytes();
    const Bytes palette_before(reinterpret_cast<const uint8_t*>(tileset_palette),
                               reinterpret_cast<const uint8_t*>(tileset_palette) + sizeof tileset_palette);
    TilesetRecord record;
    FileObject* f = f_fobj_create("Tiles.w7t");
    ASSERT_NE(f, nullptr);
    const int code = ParseTilesetFile(f, f_fobj_get_size(f), &record);
    // Destroyed before the code is checked, so a failed ASSERT does not leak it; the record is
    // used from here on without the file.
    f_fobj_destroy(f);
    ASSERT_EQ(code, kReadOk);
    EXPECT_TRUE(InstalledTilesetBytes() == untouched);

    UnpackedFile u = Unpack(tileset_file_);
    EXPECT_EQ(record.crc, u.header.crc.get());
    // The first stream is the settings block itself, byte for byte.
    EXPECT_EQ(memcmp(&record.info, u.streams[0].data(), sizeof record.info), 0);
    for (uint32_t t = 0; t < 8; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(memcmp(record.images + record.info.image_offset[t], tiles_.tiles[t].data(), kTileImageSize), 0);
    }

    InstallTilesetTables(record);
    EXPECT_EQ(memcmp(tile_images[3], tiles_.tiles[3].data(), kTileImageSize), 0);
    // In row 0, pixel 31 of the mirrored copy is pixel 0 of the plain tile, the only one drawn
    // there.
    EXPECT_EQ(tile_images[7 + 1024][31], tile_images[7][0]); // the mirrored copies
    // Two tiles of 32 pixels side by side.
    EXPECT_EQ(caption_image_width, 64u);
    // The palette and the CRC belong to the second step, so both must still be as they were before
    // InstallTileset runs.
    EXPECT_EQ(memcmp(tileset_palette, palette_before.data(), sizeof tileset_palette), 0);
    EXPECT_NE(level_state.tileset_crc, record.crc);

    InstallTileset(record);
    EXPECT_EQ(memcmp(tileset_palette, tiles_.palette, sizeof tileset_palette), 0);
    EXPECT_EQ(level_state.tileset_crc, record.crc);
}

TEST_F(TilesetFileTest, TilesUsedMirroredGetMirroredCopies) {
    ASSERT_EQ(Load("Tiles"), kReadOk);
    const uint8_t* plain = tile_transparency[7];
    const uint8_t* mirrored = tile_transparency[7 + 1024];
    EXPECT_EQ(MaskRow(mirrored, 0), 0x80000000u);
    // Pixels 3 to 7 give 0xF8 and pixels 12 to 21 give 0x3FF000. Mirrored, pixel x moves to 31 -
    // x: they become 24 to 28, 0x1F000000, and 10 to 19, 0xFFC00.
    EXPECT_EQ(MaskRow(plain, 1), 0x3FF0F8u);
    EXPECT_EQ(MaskRow(mirrored, 1), 0x1F0FFC00u);
    // (3, 5) (4, 10) uses 22 pixels: the mirrored runs start 10 from the left.
    EXPECT_EQ(RunList(mirrored, 1), (std::vector<uint8_t>{2, 10, 10, 4, 5}));
    EXPECT_EQ(RunList(mirrored, 0), (std::vector<uint8_t>{1, 31, 1}));
    // An empty row is a count of 0 with no pairs after it.
    EXPECT_EQ(RunList(mirrored, 5), (std::vector<uint8_t>{0}));
    // Tile 6 is solid, but its left column is 100 higher than the rest, so a copy that was not
    // mirrored would show.
    for (uint32_t t : {6u, 7u}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(tileset.opaque[t + 1024], tileset.opaque[t]);
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x)
                ASSERT_EQ(tile_images[t + 1024][y * 32 + x], tile_images[t][y * 32 + 31 - x]);
    }
    // Tile 5 is not used mirrored.
    EXPECT_EQ(tile_images[5 + 1024][0], 0);
}

// The end of a level frees the pool the tile tables point into: they go with
// it, so that nothing draws a tile of the last level from freed memory.
TEST_F(TilesetFileTest, TheTileTablesGoWithTheLevelsPool) {
    ASSERT_EQ(Load("Tiles"), kReadOk);
    ResetGameResources();
    // A plain tile, one with holes, a value without a picture and a mirrored copy: even the value
    // that showed an empty picture must lose its pointer.
    for (uint32_t v : {0u, 7u, 8u, 7u + 1024u}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(tile_images[v], nullptr);
        EXPECT_EQ(tile_transparency[v], nullptr);
        EXPECT_EQ(tile_masks[v], nullptr);
    }
}

TEST_F(TilesetFileTest, CaptionStripHoldsTheTilesOfTypeAboveThree) {
    ASSERT_EQ(Load("Tiles"), kReadOk);
    ASSERT_EQ(caption_image_width, 64u);
    ASSERT_NE(caption_image, nullptr);
    // Tile 2 (colour 12) then tile 5 (colour 15), each pixel blue, green, red, 0
    // of the tileset's own palette.
    const uint8_t* p = caption_image + (5 * 64 + 3) * 4;
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{36, 24, 12, 0}));
    // The last pixel of the strip, in the right tile. Its red is the file's 15, not the 255 forced
    // in the drawing palette.
    p = caption_image + (31 * 64 + 63) * 4;
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{45, 30, 15, 0}));

    // A level without tile types has nothing for the strip, and the strip of the level before must
    // not stay behind.
    folder_.Write("Plain.w7l", BuildLevel(ParsedLevel("tileset Tiles\n")));
    ASSERT_EQ(LoadLevel("Plain"), kReadOk);
    ASSERT_EQ(Load("Tiles"), kReadOk);
    EXPECT_EQ(caption_image, nullptr);
    EXPECT_EQ(caption_image_width, 0u);
}

TEST_F(TilesetFileTest, BackgroundTextureComesFromTheTexturedLayer) {
    // Filled with a value the tiles do not give, so that the zeros expected below must have been
    // written by the load.
    memset(background_texture, 0xFF, sizeof background_texture);
    ASSERT_EQ(Load("Tiles"), kReadOk);
    auto at = [](uint32_t x, uint32_t y) { return background_texture[y * 256 + x]; };
    EXPECT_EQ(at(5, 5), 11);
    EXPECT_EQ(at(40, 31), 12);
    // Columns 64 to 95 show tile 6, whose row 20 has colour 16 + 20.
    EXPECT_EQ(at(64 + 7, 20), 36);
    EXPECT_EQ(at(64, 20), (116 + 20) & 0x7F); // 136 loses its top bit
    EXPECT_EQ(at(96 + 31, 0), 40);             // tile 7 mirrored: its pixel 0 at the right
    EXPECT_EQ(at(96, 0), 0);
    EXPECT_EQ(at(200, 200), 0); // beyond the layer: the empty tile
}

TEST_F(TilesetFileTest, DamagedFilesGetTheirCodesSilently) {
    // Works on the packed file and leaves the CRC as it was, so a changed body byte ends as a data
    // error.
    auto changed = [&](std::function<void(Bytes&)> change) {
        Bytes b = tileset_file_;
        change(b);
        return b;
    };
    auto repacked = [&](std::function<void(UnpackedFile&)> change) {
        UnpackedFile u = Unpack(tileset_file_);
        change(u);
        return Repack(u);
    };
    auto info = [](UnpackedFile& u) -> TilesetInfo& { return *reinterpret_cast<TilesetInfo*>(u.streams[0].data()); };
    // The numbers sit just past a limit where they can. 1025 tiles is one more than the 1024 plain
    // values. A picture at 7 x 1024 + 1 ends one byte after the eight pictures. A skip of 1 before
    // a run of 32 reaches pixel 33 of a 32-pixel row. The offset at 2000 belongs to a mirrored
    // value with no picture, so the mask offsets are checked beyond the tile count.
    struct Case {
        const char* what;
        Bytes file;
        int code;
    } cases[] = {
        {"version 0", repacked([](UnpackedFile& u) { u.header.version.set(0); }), kReadOk},
        {"notice", changed([](Bytes& b) { b[10] = 'x'; }), kReadBadSignature},
        {"signature tail", changed([](Bytes& b) { b[187] = 0; }), kReadBadSignature},
        {"short", Bytes(tileset_file_.begin(), tileset_file_.begin() + 100), kReadBadSignature},
        {"size", changed([](Bytes& b) { b.push_back(1); }), kReadSizeMismatch},
        {"body byte", changed([](Bytes& b) { b[300] ^= 4; }), kReadDataError},
        {"short settings block", repacked([](UnpackedFile& u) { u.streams[0].resize(27000); }), kReadSizeMismatch},
        {"too many tiles", repacked([&](UnpackedFile& u) { info(u).tile_count = 1025; }), kReadFailed},
        {"picture past its stream", repacked([&](UnpackedFile& u) { info(u).image_offset[7] = 7 * 1024 + 1; }),
         kReadFailed},
        {"record past its stream", repacked([&](UnpackedFile& u) { info(u).transparency_offset[3] = 1u << 20; }),
         kReadFailed},
        // Tile 1's record follows tile 0's 160 bytes; its first run list is (0, 32).
        {"run past the row", repacked([](UnpackedFile& u) { u.streams[2][160 + 128 + 1] = 1; }), kReadFailed},
        {"run of length 0", repacked([](UnpackedFile& u) { u.streams[2][160 + 128 + 2] = 0; }), kReadFailed},
        {"mask past its stream", repacked([&](UnpackedFile& u) { info(u).mask_offset[2000] = 1u << 24; }),
         kReadFailed},
        {"unaligned mask", repacked([&](UnpackedFile& u) { info(u).mask_offset[3] += 2; }), kReadFailed},
    };
    // A refused file leaves the loaded tileset as it was.
    ASSERT_EQ(Load("Tiles"), kReadOk);
    Bytes installed = InstalledTilesetBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder_.Write("Bad.w7t", c.file);
        EXPECT_EQ(Load("Bad"), c.code);
        EXPECT_TRUE(log_lines.empty());
        // Version 0 is accepted and so installs anew; the refusals after it are measured against
        // that tileset.
        if (c.code == kReadOk) installed = InstalledTilesetBytes();
        EXPECT_TRUE(InstalledTilesetBytes() == installed);
    }
    EXPECT_EQ(Load("Missing"), kReadFileNotFound);

    // The probe does not compare the notice.
    Bytes other_notice = changed([](Bytes& b) { b[10] = 'x'; });
    folder_.Write("Other.w7t", other_notice);
    char name[kLevelNameBufferSize] = "Other";
    // The changed notice lies in the header, which the CRC does not cover, so the original file's
    // value is expected, although LoadTileset refuses such a file.
    EXPECT_EQ(TilesetFileCrc(name), Unpack(tileset_file_).header.crc.get());
    folder_.Write("Broken.w7t", changed([](Bytes& b) { b[300] ^= 4; }));
    for (const char* bad : {"Broken", "Missing"}) {
        strcpy(name, bad);
        // The probe answers 0 both for a file whose body does not match its CRC and for one that
        // is not there.
        EXPECT_EQ(TilesetFileCrc(name), 0u) << bad;
    }
}

} // namespace

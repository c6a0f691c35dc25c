/*
 * Builds level files from text descriptions, loads them and compares the game's globals with the
 * description. Loading has two stages: ParseLevelFile checks the file and fills a LevelRecord, and
 * InstallLevel puts the record into the globals, so a refused file leaves the level in play alone.
 * Level data lives in the memory pool and animated tiles draw random numbers, so two loads give
 * equal bytes only from the same pool state and seed. One list of damaged files serves both the
 * test of the codes and the test that nothing was installed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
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

// A layer line gives index, width and height, and an m after a tile number mirrors the tile. Layer
// 3 is the main layer, whose size the event map shares. Other tests reuse this text, so changing a
// value here can break the numbers they expect.
const char kLevelText[] = R"(# a small level with everything a level holds
title Test Level
tileset Tiles
next Next
return Bonus
music Song.w7b
list-flag 2
light 20 40
split 1
fade 10 20 30
text 0 Hello
text 3 Third text
tile-type 5 4
tile-type 6 7
first-animated 1000
animated 10 1 0 2 1 1 2 3
animated 5 0 0 0 0 7m 6
layer 3 6 3 speed 1 1
row 1 2 3 4 5 6
row 7m . 1000 1001m 5 .
row
layer 4 3 2 speed 0.5 0.25 auto 1.5 0
row 6 6 6
layer 2 0 0 tiles
layer 7 8 8 flags 8 speed 0 0
row 1 2
event 0 0 0x1234
event 5 2 0xFFFFFFFF
)";

// Filled by the sink set in SetUp. It is a global because the sink lambda captures nothing and so
// cannot reach a fixture member.
std::vector<std::string> log_lines;

class LevelFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateMemoryPool();
        log_lines.clear();
        SetSpyLineSink([](const char* line) { log_lines.push_back(line); });
        // A fixed seed makes the random draws of a load repeatable.
        SeedRandom(7);
    }
    void TearDown() override {
        SetSpyLineSink(nullptr);
        memPoolFree(0);
        DestroyMemoryPool();
    }
    // The tile value shown at (x, y) of layer i.
    uint16_t TileAt(int i, uint32_t x, uint32_t y) {
        // A row holds one group number for every four tiles, and the group's tiles lie together in
        // tile_groups. For x = 5 that is the row's group 1 and, within it, tile 1.
        uint16_t group = layer_rows[i][y][x / 4];
        return tile_groups[group * 4 + x % 4];
    }

    FatalCatcher catcher_;
    ScopedWorkFolder folder_{"level_file"};
};

TEST_F(LevelFileTest, WrittenLevelLoadsBackWithEveryField) {
    LevelDescription d = ParsedLevel(kLevelText);
    Bytes file = BuildLevel(d);
    folder_.Write("Test.w7l", file);
    // Leftovers of an earlier level, which the load has to reset; they are checked further down.
    level_state.water_level = 5;
    trigger_states[4] = 1;
    level_state.level_end_counter = 9;

    ASSERT_EQ(LoadLevel("Test"), kReadOk);
    EXPECT_TRUE(log_lines.empty());

    // The settings record is the file's byte for byte.
    UnpackedFile u = Unpack(file);
    // Stream 0 holds the settings, 1 the events, 2 the tile groups and 3 the layers' group
    // numbers. The size is asserted first because memcmp would read past a shorter stream.
    ASSERT_EQ(u.streams[0].size(), sizeof level_info);
    EXPECT_EQ(memcmp(&level_info, u.streams[0].data(), sizeof level_info), 0);
    EXPECT_STREQ(level_info.title, "Test Level");
    EXPECT_STREQ(level_info.tileset, "Tiles");
    EXPECT_STREQ(level_info.next_level, "Next");
    EXPECT_STREQ(level_info.return_level, "Bonus");
    EXPECT_STREQ(level_info.music, "Song.w7b");
    EXPECT_STREQ(level_texts[0], "Hello");
    EXPECT_STREQ(level_texts[3], "Third text");
    EXPECT_EQ(tile_types[5], 4);
    // The mirror flag 0x400 is part of a tile's number, so mirrored tile 6 has its own entry at
    // 1024 + 6 and must get the same type.
    EXPECT_EQ(tile_types[1024 + 6], 7);
    EXPECT_STREQ(main_window_title, "Pell Hobblefoot 2 - Test Level");

    EXPECT_EQ(level_state.water_level, NO_WATER);
    EXPECT_EQ(level_state.water_target, NO_WATER);
    EXPECT_EQ(trigger_states[4], 0);
    EXPECT_EQ(level_state.level_end_counter, 0);
    // Of "light 20 40", the first number becomes the target and the second both the present level
    // and the start.
    EXPECT_EQ(level_state.level_light_target, 20);
    EXPECT_EQ(level_state.level_light_level, 40);
    EXPECT_EQ(level_state.level_light_start, 40);
    EXPECT_EQ(level_state.level_light_on, 1);
    EXPECT_EQ(level_state.split_vertical, 1);
    EXPECT_EQ(level_state.level_crc, u.header.crc.get());
    // The CRC read without loading the level must agree with the one the load kept.
    EXPECT_EQ(LevelFileCrc("Test"), u.header.crc.get());
    EXPECT_EQ(level_fade_colour[0], 10);
    EXPECT_EQ(level_fade_colour[2], 30);

    // Layers: settings and every tile.
    for (int i = 0; i < kLayerCount; ++i) {
        const LevelLayerDescription& l = d.layers[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(layer_width[i], l.width);
        EXPECT_EQ(layer_height[i], l.height);
        // Rounded up: a layer 6 tiles wide needs 2 groups a row, the second partly unused.
        EXPECT_EQ(layer_groups_per_row[i], (l.width + 3) / 4);
        EXPECT_EQ(layer_has_tiles[i], l.has_tiles);
        EXPECT_EQ(layer_x_speed[i], l.speed_x);
        EXPECT_EQ(layer_y_speed[i], l.speed_y);
        // A layer without tiles must have rows as well.
        ASSERT_NE(layer_rows[i], nullptr);
        if (!l.has_tiles) continue;
        for (uint32_t y = 0; y < l.height; ++y)
            for (uint32_t x = 0; x < l.width; ++x) EXPECT_EQ(TileAt(i, x, y), l.tiles[y * l.width + x]);
    }
    // Speeds are 16.16 fixed point: 0.5 is 32768, 0.25 is 16384 and the automatic 1.5 is 98304.
    EXPECT_EQ(layer_x_speed[4], 32768);
    EXPECT_EQ(layer_y_speed[4], 16384);
    EXPECT_EQ(level_info.layer_auto_x_speed[4].get(), 98304);
    EXPECT_EQ(layer_textured[7], 1);
    EXPECT_EQ(layer_textured[3], 0);

    ASSERT_EQ(event_map.width, 6);
    ASSERT_EQ(event_map.height, 3);
    // Four bytes an event over the 6 by 3 tiles of layer 3, 72 in all.
    EXPECT_EQ(event_map_size, 6u * 3 * 4);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(event_map.rows[y][x], d.events[y * 6 + x]);
    EXPECT_EQ(event_map.rows[2][5], 0xFFFFFFFFu);

    EXPECT_EQ(first_animated_tile, 1000u);
    ASSERT_EQ(animated_tile_count, 2u);
    // 7m is used mirrored directly, 1001m makes the frames of tile 1001 mirrored too.
    EXPECT_TRUE(level_info.mirrored_use[7]);
    // Tile 1001 is the second animated tile, with frames 7m and 6, so mirroring it needs tile 6
    // mirrored. Tile 1000 appears unmirrored, so its frame 1 is not marked.
    EXPECT_TRUE(level_info.mirrored_use[6]);
    EXPECT_FALSE(level_info.mirrored_use[1]);
}

TEST_F(LevelFileTest, NamesGetTheLevelExtension) {
    Bytes file = BuildLevel(ParsedLevel(kLevelText));
    folder_.Write("Level.w7l", file);
    std::filesystem::create_directories(folder_.path() / "dir.d");
    folder_.Write("dir.d/Level.w7l", file);
    // The extension is added or replaced, and a dot in a folder's name does not count as one:
    // dir.d\Level becomes Level.w7l inside dir.d. A bare "dir" looks for dir.w7l, which does not
    // exist.
    struct Case {
        const char* name;
        int code;
    } cases[] = {
        {"Level.w7l", kReadOk}, {"Level", kReadOk},     {"Level.xyz", kReadOk},
        {"dir.d\\Level", kReadOk}, {"dir.d\\Level.abc", kReadOk}, {"dir", kReadFileNotFound},
        {"Missing", kReadFileNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadLevel(c.name), c.code);
    }
    // A name too long for an ordinary path must give the plain not-found code, and the log must
    // still show it whole.
    std::string long_name(300, 'a');
    EXPECT_EQ(LoadLevel(long_name.c_str()), kReadFileNotFound);
    EXPECT_EQ(log_lines.back(), "Warning! LoadLevel(" + long_name + "): File not found");
    log_lines.clear();
    EXPECT_EQ(LoadLevel("Missing.xyz"), kReadFileNotFound);
    ASSERT_EQ(log_lines.size(), 1u);
    EXPECT_EQ(log_lines[0], "Warning! LoadLevel(Missing.xyz): File not found");
}

TEST_F(LevelFileTest, VersionsAndTheHeaderProbes) {
    LevelDescription d = ParsedLevel(kLevelText);
    // The high byte is the major version, so 0x203 is logged as 2.03. A refusal for the version
    // logs two lines, the detail and then the general warning.
    d.version = 0x203;
    folder_.Write("New.w7l", BuildLevel(d));
    EXPECT_EQ(LoadLevel("New"), kReadVersionTooNew);
    ASSERT_EQ(log_lines.size(), 2u);
    EXPECT_EQ(log_lines[0],
              "LEVEL: Level \"New.w7l\" has version 2.03, not compatible with newest version 2.02");
    EXPECT_EQ(log_lines[1], "Warning! LoadLevel(New): Incorrect version");

    d.version = 0x201;
    Bytes old_file = BuildLevel(d);
    folder_.Write("Old.w7l", old_file);
    EXPECT_EQ(LoadLevel("Old"), kReadOk);
    // A writable buffer, since ReadLevelTitle puts the extension into the caller's name. Version
    // 2.01 still loads, but both header probes answer 0 for it.
    char name[kLevelNameBufferSize] = "Old.txt";
    EXPECT_EQ(ReadLevelTitle(name), 0);
    EXPECT_STREQ(name, "Old.w7l");
    EXPECT_EQ(LevelFileCrc("Old"), 0u);

    d.version = 0x202;
    folder_.Write("Cur.w7l", BuildLevel(d));
    strcpy(name, "Cur");
    EXPECT_EQ(ReadLevelTitle(name), 3); // list flag 2, plus 1
    EXPECT_STREQ(level_info.title, "Test Level");
    // The title probe returns the flag plus 1, so -1 gives 0, the same answer as for a missing
    // file.
    d.list_flag = -1;
    folder_.Write("Hidden.w7l", BuildLevel(d));
    strcpy(name, "Hidden");
    EXPECT_EQ(ReadLevelTitle(name), 0);
    strcpy(name, "Nothing");
    EXPECT_EQ(ReadLevelTitle(name), 0);
    // After a missing file the title is empty and does not keep the one read before.
    EXPECT_EQ(level_info.title[0], 0);

    // A file of just a header has nothing to check a CRC over.
    Bytes header_only(old_file.begin(), old_file.begin() + sizeof(LevelFileHeader));
    // The version is raised because the CRC probe answers 0 for 2.01 anyway, which would hide what
    // the missing body does. Size and CRC are set after that change, so the header itself is in
    // order.
    reinterpret_cast<LevelFileHeader*>(header_only.data())->version.set(0x202);
    FixSizeAndCrc(&header_only);
    folder_.Write("Empty.w7l", header_only);
    EXPECT_EQ(LevelFileCrc("Empty"), 0u);
}

struct DamagedFile {
    const char* what;
    Bytes file;
    int code;
    const char* text; // the log text
};

// The test level damaged in each way the reader must notice.
std::vector<DamagedFile> DamagedFiles() {
    const Bytes good = BuildLevel(ParsedLevel(kLevelText));
    // Edits the packed bytes and leaves the header's size and CRC as they were, so the early
    // checks see the damage.
    auto changed = [&](std::function<void(Bytes&)> change) {
        Bytes b = good;
        change(b);
        return b;
    };
    // Edits the unpacked streams and packs them again, so the file passes the size and CRC checks
    // and the damage reaches the checks of the contents.
    auto repacked = [&](std::function<void(UnpackedFile&)> change) {
        UnpackedFile u = Unpack(good);
        change(u);
        return Repack(u);
    };
    // Several values sit just past a limit. Two animated tiles starting at 1023 would need slot
    // 1024; tile numbers end at 2047 with the mirror flag; 17 events do not fill 6 by 3. Byte 9 of
    // stream 2 is the high byte of the fifth tile, so 0x08 makes that tile at least 2048. Six
    // bytes of stream 3 are three group numbers, where layer 3 alone needs six.
    return {
        {"notice", changed([](Bytes& b) { b[60] = 'x'; }), kReadBadSignature, "Header corrupt"},
        {"signature", changed([](Bytes& b) { b[181] = 'X'; }), kReadBadSignature, "Header corrupt"},
        {"short header", Bytes(good.begin(), good.begin() + 200), kReadBadSignature, "Header corrupt"},
        {"one byte more", changed([](Bytes& b) { b.push_back(0); }), kReadSizeMismatch, "Premature end of file"},
        {"body byte", changed([](Bytes& b) { b[400] ^= 1; }), kReadDataError, "CRC error, file corrupt"},
        {"zlib data", changed([](Bytes& b) {
             // Spoils the first compressed byte, then makes size and CRC right again, so the
             // decompression has to find the damage. It shares its code with a failed CRC.
             b[sizeof(LevelFileHeader)] ^= 0xFF;
             FixSizeAndCrc(&b);
         }),
         kReadDataError, "CRC error, file corrupt"},
        {"settings larger than the record", repacked([](UnpackedFile& u) { u.streams[0].resize(40000); }),
         kReadZlibError, "Decompression error"},
        {"settings without their animated tiles",
         repacked([](UnpackedFile& u) { u.streams[0].resize(offsetof(LevelInfo, animated) + 137); }),
         kReadSizeMismatch, "Premature end of file"},
        {"too many animated tiles", repacked([](UnpackedFile& u) { InfoOf(u).animated_count.set(132); }),
         kReadFailed, "File corrupt"},
        {"animated slots past 1023", repacked([](UnpackedFile& u) { InfoOf(u).first_animated_tile.set(1023); }),
         kReadFailed, "File corrupt"},
        {"65 frames", repacked([](UnpackedFile& u) { InfoOf(u).animated[0].frame_count = 65; }), kReadFailed,
         "File corrupt"},
        {"frame beyond the tables", repacked([](UnpackedFile& u) { InfoOf(u).animated[1].frames[0].set(2048); }),
         kReadFailed, "File corrupt"},
        {"layer too wide", repacked([](UnpackedFile& u) { InfoOf(u).layer_width[5].set(1025); }), kReadFailed,
         "File corrupt"},
        {"event map of another size", repacked([](UnpackedFile& u) { u.streams[1].resize(4 * 17); }), kReadFailed,
         "File corrupt"},
        {"tile value beyond the tables", repacked([](UnpackedFile& u) { u.streams[2][9] = 0x08; }), kReadFailed,
         "File corrupt"},
        {"group beyond the dictionary", repacked([](UnpackedFile& u) { u.streams[3][0] = 0xEE; }), kReadFailed,
         "File corrupt"},
        {"maps shorter than the layers", repacked([](UnpackedFile& u) { u.streams[3].resize(6); }),
         kReadSizeMismatch, "Premature end of file"},
    };
}

// Everything a level load writes for the game, the renderer and the animated
// tiles, byte for byte. Only types without padding are taken whole: padding
// holds whatever the compiler left there (an optimised build copies
// AnimatedTileSteps' four tail bytes from the stack), so it is compared
// field by field instead.
Bytes InstalledLevelBytes() {
    Bytes b;
    auto add = [&b](const auto& v) {
        static_assert(std::has_unique_object_representations_v<std::remove_cvref_t<decltype(v)>>,
                      "a type with padding: add its fields");
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + sizeof v);
    };
    // layer_rows holds pointers, so equal snapshots also mean equal addresses. The data behind
    // those pointers is not part of the snapshot.
    add(level_info), add(level_state), add(trigger_states), add(level_fade_colour);
    add(event_map), add(event_map_size), add(tile_groups), add(tile_groups_size);
    add(layer_map_start), add(layer_rows), add(first_animated_tile), add(animated_tile_count);
    for (const AnimatedTileSteps& s : animated_tile_steps) add(s.steps), add(s.count);
    add(layer_grid), add(layer_x), add(layer_y);
    add(layer_wrap_x), add(layer_wrap_y), add(layer_anchor_bottom), add(layer_textured), add(layer_light_dots);
    add(layer_has_tiles), add(layer_width), add(layer_groups_per_row), add(layer_height);
    add(layer_x_speed), add(layer_y_speed);
    return b;
}

TEST_F(LevelFileTest, DamagedFilesGetTheirCodes) {
    for (const DamagedFile& c : DamagedFiles()) {
        SCOPED_TRACE(c.what);
        folder_.Write("Bad.w7l", c.file);
        log_lines.clear();
        EXPECT_EQ(LoadLevel("Bad"), c.code);
        ASSERT_FALSE(log_lines.empty());
        EXPECT_EQ(log_lines.back(), std::string("Warning! LoadLevel(Bad): ") + c.text);
        // Nothing loaded here is needed again, so the next case starts with an empty pool.
        memPoolFree(0);
    }
}

// A refused level is checked whole before any of it is installed: the level
// loaded before stays in play as it was, down to the random draws the
// animated tiles would have taken. (The window title may change: it shows
// once the header is known good.)
TEST_F(LevelFileTest, RefusedLevelLeavesTheLoadedOneInPlay) {
    LevelDescription d = ParsedLevel(kLevelText);
    folder_.Write("Test.w7l", BuildLevel(d));
    ASSERT_EQ(LoadLevel("Test"), kReadOk);
    level_state.water_level = 5;
    trigger_states[4] = 1;
    const Bytes before = InstalledLevelBytes();
    // Notes the first draw after seed 99 and seeds again. If no refused load draws a number, the
    // draw after the loop is that same one.
    SeedRandom(99);
    const uint32_t next_draw = RandomDraw();
    SeedRandom(99);

    // The pool is not emptied between these cases, because the level in play lives in it.
    for (const DamagedFile& c : DamagedFiles()) {
        SCOPED_TRACE(c.what);
        folder_.Write("Bad.w7l", c.file);
        EXPECT_EQ(LoadLevel("Bad"), c.code);
        EXPECT_TRUE(InstalledLevelBytes() == before);
    }
    EXPECT_EQ(RandomDraw(), next_draw);
    // Looks behind the pointers, at a tile and an event, which the snapshot does not cover.
    EXPECT_EQ(TileAt(3, 3, 1), d.layers[3].tiles[1 * 6 + 3]);
    EXPECT_EQ(event_map.rows[2][5], 0xFFFFFFFFu);
}

// The parse alone fills a record and nothing else; installing it gives what
// LoadLevel gives.
TEST_F(LevelFileTest, ParsedRecordHoldsTheLevelUntilInstalled) {
    LevelDescription d = ParsedLevel(kLevelText);
    Bytes file = BuildLevel(d);
    folder_.Write("Test.w7l", file);
    SetWindowTitle("before");
    const Bytes untouched = InstalledLevelBytes();

    LevelRecord record;
    FileObject* f = f_fobj_create("Test.w7l");
    ASSERT_NE(f, nullptr);
    int code = ParseLevelFile(f, f_fobj_get_size(f), &record);
    // The file is closed before the record is used, so the record must not depend on it.
    f_fobj_destroy(f);
    ASSERT_EQ(code, kReadOk);
    EXPECT_TRUE(InstalledLevelBytes() == untouched);
    EXPECT_STREQ(main_window_title, "before");

    UnpackedFile u = Unpack(file);
    EXPECT_TRUE(record.header_accepted);
    EXPECT_EQ(record.header.crc.get(), u.header.crc.get());
    EXPECT_EQ(memcmp(&record.info, u.streams[0].data(), sizeof record.info), 0);
    ASSERT_EQ(record.event_width, 6u);
    ASSERT_EQ(record.event_height, 3u);
    EXPECT_EQ(record.event_map_size, 6u * 3 * 4);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(record.event_rows[y][x], d.events[y * 6 + x]);
    const LevelLayerDescription& main_layer = d.layers[3];
    for (uint32_t y = 0; y < main_layer.height; ++y)
        for (uint32_t x = 0; x < main_layer.width; ++x) {
            uint16_t group = record.layer_rows[3][y][x / 4];
            EXPECT_EQ(record.tile_groups[group * 4 + x % 4], main_layer.tiles[y * main_layer.width + x]);
        }

    InstallLevel(record);
    const Bytes installed = InstalledLevelBytes();
    // Emptying the pool and going back to the seed from SetUp restore the state the parse began
    // in. Otherwise row addresses and random draws could differ although the level is the same.
    memPoolFree(0);
    SeedRandom(7);
    ASSERT_EQ(LoadLevel("Test"), kReadOk);
    // The same pool blocks and the same random draws: the same bytes.
    EXPECT_TRUE(InstalledLevelBytes() == installed);
}

TEST_F(LevelFileTest, WindowTitleChangesBeforeTheSizeCheck) {
    LevelDescription d = ParsedLevel(kLevelText);
    d.title = "Long";
    Bytes file = BuildLevel(d);
    // The header still states the old size, so the file is one byte too long while its header is
    // good.
    file.push_back(0);
    folder_.Write("Long.w7l", file);
    SetWindowTitle("before");
    EXPECT_EQ(LoadLevel("Long"), kReadSizeMismatch);
    EXPECT_STREQ(main_window_title, "Pell Hobblefoot 2 - Long");
}

TEST_F(LevelFileTest, LayersWithoutTilesTakeNoMapData) {
    LevelDescription d = ParsedLevel(R"(
layer 0 4 1
row 1 1 1 1
layer 1 8 2
layer 2 4 1
row 2 2 2 2
)");
    folder_.Write("Maps.w7l", BuildLevel(d));
    ASSERT_EQ(LoadLevel("Maps"), kReadOk);
    // Layer 0 is 4 by 1 and takes one group number. Layer 1 has no rows in the description, so
    // layer 2 starts where layer 1 does; 8 by 2 tiles would have moved it on by four.
    EXPECT_EQ(layer_map_start[1], layer_map_start[0] + 1);
    EXPECT_EQ(layer_map_start[2], layer_map_start[1]);
    EXPECT_EQ(TileAt(2, 3, 0), 2);
    // The rows of a layer without tiles read empty groups.
    EXPECT_EQ(layer_rows[1][0][0], 0);
    EXPECT_EQ(layer_rows[1][1][1], 0);
}

// The sequence the expansion must make for a tile without a random wait.
TEST_F(LevelFileTest, AnimatedTilesExpand) {
    // After the first number come the hold at the end, the random range, the hold at the turn, and
    // 1 for playing backwards as well. "1 0 2 1" with 21 22 23 gives the three frames, two more
    // 23s, the frames back from 23 to 21, and one more 21: nine steps. Without frames there is a
    // single step of tile 0, whatever the hold.
    struct Case {
        const char* line;
        std::vector<uint16_t> steps;
    } cases[] = {
        {"animated 10 1 0 2 1 21 22 23", {21, 22, 23, 23, 23, 23, 22, 21, 21}},
        {"animated 10 0 0 0 0 21 22m", {21, 22 | 0x400}},
        {"animated 10 3 0 0 0 5", {5, 5, 5, 5}},
        {"animated 10 0 0 9 1 5", {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}},
        {"animated 10 2 0 0 0", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        folder_.Write("Anim.w7l", BuildLevel(ParsedLevel(std::string(c.line) + "\n")));
        ASSERT_EQ(LoadLevel("Anim"), kReadOk);
        ASSERT_EQ(animated_tile_count, 1u);
        // Without a first-animated line, one animated tile takes the top slot, 1023.
        EXPECT_EQ(first_animated_tile, 1023u);
        const AnimatedTileSteps& s = animated_tile_steps[0];
        EXPECT_EQ(std::vector<uint16_t>(s.steps, s.steps + s.count), c.steps);
        memPoolFree(0);
    }

    // A sequence longer than the reserved room is cut at 2048 steps, which all play.
    folder_.Write("Long.w7l", BuildLevel(ParsedLevel("animated 10 60000 0 0 0 1 2\n")));
    ASSERT_EQ(LoadLevel("Long"), kReadOk);
    // Two frames and a hold of 60000 would make 60002 steps, so the last one kept lies in the hold
    // on frame 2.
    EXPECT_EQ(animated_tile_steps[0].count, 2048u);
    EXPECT_EQ(animated_tile_steps[0].steps[2047], 2);
}

TEST_F(LevelFileTest, RandomWaitsGiveFourPassesWithTheirOwnHolds) {
    folder_.Write("Rnd.w7l", BuildLevel(ParsedLevel("animated 10 20 16 0 0 3 4\n")));
    SeedRandom(1234);
    ASSERT_EQ(LoadLevel("Rnd"), kReadOk);

    // The same draws, in the same order, from the same seed.
    SeedRandom(1234);
    std::vector<uint16_t> expected;
    for (int pass = 0; pass < 4; ++pass) {
        int32_t r = static_cast<int32_t>(RandomDraw() & 0x7FFF);
        // The draw moves the hold of 20 by up to 16 either way. The division drops the fraction,
        // so r = 0 gives 20 - 15 = 5 and r = 32767 gives 20 + 16 = 36. Multiplying before dividing
        // matters, as the quotient alone would nearly always be 0.
        int32_t hold = 20 + 16 * (r - 16383) / 16384;
        ASSERT_GE(hold, 4);
        ASSERT_LE(hold, 36);
        expected.push_back(3);
        // One step for frame 4 itself and then the hold.
        expected.insert(expected.end(), hold + 1, 4);
    }
    const AnimatedTileSteps& s = animated_tile_steps[0];
    EXPECT_EQ(std::vector<uint16_t>(s.steps, s.steps + s.count), expected);
}

TEST_F(LevelFileTest, BuiltinLevelNames) {
    // The whole name is compared, extension included and case ignored: PIPE3.W7L is built in,
    // while Pipe3 without its extension counts as custom, as does an empty name.
    struct Case {
        const char* name;
        bool custom;
    } cases[] = {
        {"PIPE3.W7L", false}, {"Pipe3", true},        {"battle1.w7l", false}, {"Castle1n.w7l", false},
        {"Mine.w7l", true},   {"Pipe3.w7l.x", true}, {"", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsCustomLevelName(c.name), c.custom) << c.name;
}

} // namespace

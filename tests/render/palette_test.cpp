#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/effect_drawing.h"
#include "game/game_state.h"
#include "render/render.h"

namespace {

constexpr PaletteEntry kBlack = {0, 0, 0, 0};
constexpr PaletteEntry kWhite = {255, 255, 255, 0};
constexpr PaletteEntry kRed = {255, 0, 0, 0};
constexpr PaletteEntry kGreen = {0, 255, 0, 0};
constexpr PaletteEntry kCyan = {0, 255, 255, 0};

PaletteEntry Grey(int v) { return {uint8_t(v), uint8_t(v), uint8_t(v), 0}; }

void SetSystemColours(PaletteEntry c) {
    for (int i = 1; i <= 9; ++i) game_palette[i] = c;
    for (int i = 246; i <= 254; ++i) game_palette[i] = c;
}

// Entries 10..245 grey v = i - 10 (entry 15 becomes white), system colours red:
// grey v >= 8 sits at list position v, one key per four greys.
void LoadGreySpread() {
    for (int i = 0; i < 256; ++i) game_palette[i] = Grey(i >= 10 && i <= 245 ? i - 10 : 0);
    SetSystemColours(kRed);
}

// Black everywhere but red at 48, cyan at 49 and white at 15; system colours
// green. Every key but 0 searches the last 48 list records, which hold all of
// the colours, so the nearest of black, red, cyan and white is chosen; the
// black/red and black/white borders fall on cache cell borders. Black found
// there is the window's first black, entry 201; key 0 finds entry 0.
constexpr int kWindowBlack = 201;
void LoadSparse() {
    for (PaletteEntry& e : game_palette) e = kBlack;
    SetSystemColours(kGreen);
    game_palette[15] = kWhite;
    game_palette[48] = kRed;
    game_palette[49] = kCyan;
}

// Black everywhere but the two colours a and b (a nearer the start of the list).
void LoadPair(int ia, PaletteEntry a, int ib, PaletteEntry b) {
    for (PaletteEntry& e : game_palette) e = kBlack;
    game_palette[ia] = a;
    game_palette[ib] = b;
}

TEST(PaletteMatching, PrepareForcesFixedColoursAndEmptiesCache) {
    LoadSparse();
    game_palette[0] = {9, 9, 9, 9};
    game_palette[15] = {1, 2, 3, 4};
    game_palette[255] = {5, 5, 5, 5};
    memset(colour_lut, 77, sizeof colour_lut);
    PrepareColourMatching();

    EXPECT_EQ(0, memcmp(&game_palette[0], "\0\0\0\0", 4));
    EXPECT_EQ(0, memcmp(&game_palette[15], "\xFF\xFF\xFF\xFF", 4));
    EXPECT_EQ(0, memcmp(&game_palette[255], "\xFF\xFF\xFF\xFF", 4));
    for (int cell : {0, 1, 12345, 32767}) EXPECT_EQ(kColourLutEmpty, colour_lut[cell]);

    struct Case {
        int index, luminance;
    } cases[] = {{0, 0}, {15, 255}, {48, 76}, {49, 178}, {1, 149}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.luminance, luminance_table[c.index]);
        EXPECT_EQ(c.luminance >> 2, luminance64_table[c.index]);
        EXPECT_EQ(c.luminance >> 3, luminance32_table[c.index]);
    }
}

TEST(PaletteMatching, SearchWindowsFollowTheKeys) {
    LoadGreySpread();
    PrepareColourMatching();
    // Keys 0 and 1 hold 5 and 3 records at the list's start; key k >= 2 starts at
    // 4k with 4 records; nothing has keys 59..62; white alone has 63.
    struct Case {
        int key, start;
    } cases[] = {{0, 0}, {1, 0}, {10, 18}, {24, 74}, {58, 189}, {60, 189}, {63, 189}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.start, match_window_start[c.key]);
        EXPECT_EQ(48, match_window_count[c.key]);
    }

    // 48 or more records with one key are searched whole.
    LoadSparse();
    PrepareColourMatching();
    EXPECT_EQ(0, match_window_start[0]);
    EXPECT_EQ(234, match_window_count[0]);
    EXPECT_EQ(189, match_window_start[19]);
}

TEST(PaletteMatching, NearestSearchesOnlyTheKeysWindow) {
    LoadGreySpread();
    PrepareColourMatching();
    struct Case {
        uint8_t r, g, b;
        int expected;
    } cases[] = {
        // Key 14 searches greys 34..81; (200-v)^2 + 2v^2 is least at v = 67.
        {200, 0, 0, 77},
        // Key 26 searches greys 82..129; the nearest grey, 170, lies outside.
        {255, 0, 255, 139},
        // The system colours' own red is never chosen: grey 85.
        {255, 0, 0, 95},
        // Grey 95 is within squared distance 107, which ends the walk before grey 100.
        {100, 100, 100, 105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.expected, NearestPaletteColour(c.r, c.g, c.b));
        EXPECT_EQ(c.expected, colour_lut[ColourLutCell(c.r, c.g, c.b)]);
    }
}

TEST(PaletteMatching, TiesAndTheEarlyStop) {
    // Target (100, 100, 100), key 24; entry 60 always sorts before entry 50.
    struct Case {
        const char* what;
        PaletteEntry at60, at50;
        int expected;
    } cases[] = {
        {"equal distances: the earlier record", {80, 100, 100, 0}, {120, 100, 100, 0}, 60},
        {"distance 107 stops the search", {99, 95, 91, 0}, Grey(100), 60},
        {"distance 108 does not", Grey(94), Grey(100), 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadPair(60, c.at60, 50, c.at50);
        PrepareColourMatching();
        EXPECT_EQ(c.expected, NearestPaletteColour(100, 100, 100));
    }
}

TEST(PaletteMatching, FirstColourToReachACellDecidesIt) {
    LoadGreySpread();
    PrepareColourMatching();
    EXPECT_EQ(77, MatchColourCached(200, 0, 0));
    EXPECT_EQ(77, MatchColourCached(207, 7, 7));
    // Searched on its own, (207, 7, 7) is nearest grey 74.
    EXPECT_EQ(84, NearestPaletteColour(207, 7, 7));
    EXPECT_EQ(84, MatchColourCached(200, 0, 0));
    PrepareColourMatching();
    EXPECT_EQ(77, MatchColourCached(200, 0, 0));
}

TEST(PaletteMatching, SetPaletteFillsEveryCellAndTheDisplay) {
    LoadGreySpread();
    game_palette[0] = {1, 1, 1, 0};
    SetPaletteAndFillColourLut();
    for (int cell = 0; cell < 32768; ++cell)
        ASSERT_NE(kColourLutEmpty, colour_lut[cell]) << cell;
    EXPECT_EQ(77, colour_lut[ColourLutCell(200, 0, 0)]);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(game_palette[i].red, display_palette[i].red) << i;
        ASSERT_EQ(game_palette[i].green, display_palette[i].green) << i;
        ASSERT_EQ(game_palette[i].blue, display_palette[i].blue) << i;
    }
    EXPECT_EQ(0, display_palette[0].red);
}

struct TableCase {
    const char* table;
    const uint8_t* row;
    int column;
    int expected;
};

void ExpectEntries(const std::vector<TableCase>& cases) {
    for (const TableCase& c : cases)
        EXPECT_EQ(c.expected, c.row[c.column]) << c.table << " column " << c.column;
}

TEST(PaletteTables, ShadeAndBrightnessRows) {
    LoadSparse();
    PrepareColourMatching();
    BuildShadeTable();
    BuildBrightnessTable();
    ExpectEntries({
        // Shade row 0 halves: red 127 is nearer black, row 1 gives red 135.
        {"shade", shade_table[0], 48, kWindowBlack},
        {"shade", shade_table[1], 48, 48},
        {"shade", shade_table[0], 15, kWindowBlack},
        {"shade", shade_table[1], 15, 15},
        {"shade", shade_table[15], 49, 49},
        // Brightness r/64: red 127 at row 32, 131 at row 33.
        {"brightness", brightness_table[32], 48, kWindowBlack},
        {"brightness", brightness_table[33], 48, 48},
        {"brightness", brightness_table[32], 15, kWindowBlack},
        {"brightness", brightness_table[33], 15, 15},
        {"brightness", brightness_table[64], 49, 49},
        // The lift (r - 64)^2 / 16: 126 at row 109 keeps red, 132 at row 110 is nearer white.
        {"brightness", brightness_table[109], 48, 48},
        {"brightness", brightness_table[110], 48, 15},
        {"brightness", brightness_table[127], 48, 15},
    });
    for (int i = 0; i < 256; ++i) ASSERT_EQ(0, brightness_table[0][i]) << i;
    for (int row = 128; row < 182; ++row) ASSERT_EQ(0, memcmp(brightness_table[row], brightness_table[127], 256)) << row;
}

// A level start with the palette of the build before copies that build's
// tables back: they come out as a full build makes them, another palette in
// between changes nothing of it, and the rows a build leaves alone keep what
// they hold.
TEST(PaletteTables, RebuildWithTheSamePaletteGivesTheSameTables) {
    const auto tables = [] {
        std::vector<uint8_t> bytes;
        const auto add = [&bytes](const void* table, size_t size) {
            const auto* p = static_cast<const uint8_t*>(table);
            bytes.insert(bytes.end(), p, p + size);
        };
        add(shade_table, sizeof shade_table);
        add(cyan_tint_table, sizeof cyan_tint_table);
        add(brightness_table, sizeof brightness_table);
        add(blend_table, sizeof blend_table);
        add(texture_fade_table, sizeof texture_fade_table);
        add(grey_ramp_index, sizeof grey_ramp_index);
        add(grey_ramp_by_index, sizeof grey_ramp_by_index);
        add(luminance_table, sizeof luminance_table);
        // Field by field: the records' padding holds whatever the copy left there.
        for (const ColourMatchRecord& m : colour_match_list) {
            add(&m.red, sizeof m.red);
            add(&m.green, sizeof m.green);
            add(&m.blue, sizeof m.blue);
            add(&m.index, sizeof m.index);
            add(&m.key, sizeof m.key);
        }
        add(colour_lut, sizeof colour_lut);
        return bytes;
    };
    blend_table[5][7] = 0x5A;
    blend_table[250][3] = 0xA5;
    LoadSparse();
    BuildTilesetColourTables();
    const std::vector<uint8_t> first = tables();

    LoadGreySpread();
    BuildTilesetColourTables();
    EXPECT_NE(tables(), first) << "another palette builds other tables";

    blend_table[5][7] = 0x11;
    blend_table[250][3] = 0x22;
    LoadSparse();
    BuildTilesetColourTables();
    EXPECT_EQ(blend_table[5][7], 0x11);
    EXPECT_EQ(blend_table[250][3], 0x22);
    blend_table[5][7] = 0x5A;
    blend_table[250][3] = 0xA5;
    const std::vector<uint8_t> again = tables();
    const auto differ = std::mismatch(again.begin(), again.end(), first.begin(), first.end());
    EXPECT_TRUE(differ.first == again.end()) << "the tables differ from those the palette built before, at byte "
                                             << (differ.first - again.begin());
}

TEST(PaletteTables, TilesetBuildFillsEveryTable) {
    LoadSparse();
    blend_table[5][7] = 0xAB;
    blend_table[250][3] = 0xCD;
    BuildTilesetColourTables();

    ExpectEntries({
        {"shade", shade_table[1], 48, 48},
        {"brightness", brightness_table[110], 48, 15},
        // Cyan tint: white's red halves, green and blue stay full.
        {"cyan tint", cyan_tint_table[0], 15, 49},
        {"cyan tint", cyan_tint_table[0], 48, kWindowBlack},
        {"cyan tint", cyan_tint_table[15], 15, 15},
        // Two thirds of the row colour, one third of the column colour.
        {"blend", blend_table[48], 15, 48},  // (255, 85, 85)
        {"blend", blend_table[48], 0, 48},   // (170, 0, 0)
        {"blend", blend_table[49], 48, 49},  // (85, 170, 170)
        {"blend", blend_table[16], 48, kWindowBlack}, // (85, 0, 0)
        {"blend", blend_table[100], 0, 0},   // column 0 is blended too; black has key 0
        // Haze rows lighten the column colour; the row's own colour is not used.
        {"haze", blend_table[240], 48, 48},  // (255, 32, 32)
        {"haze", blend_table[247], 0, kWindowBlack}, // (60, 60, 60)
        {"haze", blend_table[247], 49, 49},  // (60, 255, 255)
        // Fixed parts.
        {"blend", blend_table[15], 0, 15},
        {"blend", blend_table[5], 0, 5},
        {"blend", blend_table[250], 0, 250},
        {"blend", blend_table[5], 7, 0xAB},
        {"blend", blend_table[250], 3, 0xCD},
        // Texture fade: colours 48..79 move towards 80, kept within 49..78.
        {"texture fade", texture_fade_table[0], 48, 78},
        {"texture fade", texture_fade_table[16], 48, 64},
        {"texture fade", texture_fade_table[16], 70, 75},
        {"texture fade", texture_fade_table[31], 48, 49},
        {"texture fade", texture_fade_table[31], 79, 78},
        {"texture fade", texture_fade_table[31], 64, 64},
        {"texture fade", texture_fade_table[0], 47, 47},
        {"texture fade", texture_fade_table[0], 80, 80},
        {"texture fade", texture_fade_table[31], 200, 72},  // 200 & 0x7F = 72
        {"texture fade", texture_fade_table[31], 175, 175},
        // Grey ramps: 42 - luminance / 16 and 40 - index / 16, within 32..39.
        {"grey by luminance", grey_ramp_index, 0, 39},
        {"grey by luminance", grey_ramp_index, 15, 32},
        {"grey by luminance", grey_ramp_index, 48, 38},
        {"grey by luminance", grey_ramp_index, 1, 33},
        {"grey by index", grey_ramp_by_index, 0, 39},
        {"grey by index", grey_ramp_by_index, 32, 38},
        {"grey by index", grey_ramp_by_index, 100, 34},
        {"grey by index", grey_ramp_by_index, 254, 32},
    });
    // Column 0 of every row is first set to the row number, so [1][0] is 1.
    for (int k = 0; k < 256; ++k) {
        ASSERT_EQ(k, blend_table[0][k]);
        ASSERT_EQ(k == 0 ? 1 : k, blend_table[1][k]);
        ASSERT_EQ(15, blend_table[15][k]);
    }
}

class PlayerRemap : public ::testing::Test {
protected:
    void SetUp() override {
        saved_mode_ = game_mode;
        saved_player_ = players[3];
    }
    void TearDown() override {
        game_mode = saved_mode_;
        players[3] = saved_player_;
    }
    int32_t saved_mode_;
    Player saved_player_;
};

TEST_F(PlayerRemap, FurColoursAndTeams) {
    struct Case {
        const char* what;
        int mode;
        int32_t character;
        int32_t team;
        uint8_t fur[4];
        uint8_t ramps[4];       // first remapped colour of 16, 24, 32, 40
        uint8_t written[4];     // the player's fur colours afterwards
    } cases[] = {
        {"default colours are the identity", 0, 54, 0, {0, 0, 0, 0}, {16, 24, 32, 40}, {0, 0, 0, 0}},
        {"own colours", 0, 85, 1, {0x40, 0x50, 0x60, 0x70}, {0x40, 0x50, 0x60, 0x70}, {0x40, 0x50, 0x60, 0x70}},
        {"capture, Rusk, team 1", 5, 85, 1, {0x40, 0x50, 0x60, 0x70}, {24, 0x50, 24, 0x70}, {24, 0x50, 24, 0x70}},
        {"capture, Pell, team 0", 5, 54, 2, {0x40, 0x50, 0x60, 0x70}, {0x40, 32, 32, 0x70}, {0x40, 32, 32, 0x70}},
        {"capture, default colours", 5, 54, 1, {0, 0, 0, 0}, {16, 24, 24, 40}, {16, 24, 24, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game_mode = c.mode;
        Player& p = players[3];
        p.character = c.character;
        p.team = c.team;
        memcpy(p.fur_colours, c.fur, 4);
        memset(player_remap[3], 0xEE, 256);
        BuildPlayerColourRemap(3);

        for (int i = 0; i < 16; ++i) ASSERT_EQ(i, player_remap[3][i]);
        for (int ramp = 0; ramp < 4; ++ramp)
            for (int i = 0; i < 8; ++i) ASSERT_EQ(c.ramps[ramp] + i, player_remap[3][16 + 8 * ramp + i]) << ramp;
        for (int i = 48; i < 96; ++i) ASSERT_EQ(i, player_remap[3][i]);
        for (int i = 96; i < 255; ++i) ASSERT_EQ(0xEE, player_remap[3][i]);
        EXPECT_EQ(255, player_remap[3][255]);
        EXPECT_EQ(0, memcmp(c.written, p.fur_colours, 4));
    }

    // A player number outside the records changes nothing.
    BuildPlayerColourRemap(32);
    BuildPlayerColourRemap(-1);
}

} // namespace

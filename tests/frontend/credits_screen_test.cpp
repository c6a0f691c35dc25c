// The credits screen: the tile decoder against a reference, the tile table's
// checks, the scrolling window with its edge fade, the palette formulas, the
// wipe and the ending's turns, and whole screens run in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "frontend/high_scores.h"
#include "frontend/screens.h"
#include "tests/frontend/screen_data_fixture.h"
#include "tools/writer.h"

namespace {

// --- Tiles ------------------------------------------------------------------------------------

// The tile format as a plain reading of its table: every command, pixel by
// pixel, nothing written outside the cell and nothing read past the bytes.
void ReferenceDecode(const Bytes& tile, uint8_t* cell, const uint8_t* shade) {
    // Starts behind the four mask bytes. The mask plays no part in how the pixels are read.
    size_t i = 4;
    // A tint of -1 means no tint; pos counts pixels through the 32 by 32 cell, row after row.
    int pos = 0, tint = -1;
    // Hands out the next byte, or false at the end of the data, so a command cut short stops where
    // its bytes run out.
    auto byte = [&](uint8_t* out) {
        if (i >= tile.size()) return false;
        *out = tile[i++];
        return true;
    };
    // The tints in use have their low four bits set, so the XOR turns the halved colour around
    // within one band of 16. With tint 31, colour 36 gives (36 >> 1) & 15 = 2 and then 31 ^ 2 =
    // 29.
    auto tinted = [&](uint8_t b) { return tint < 0 ? b : uint8_t(tint ^ ((b >> 1) & 15)); };
    uint8_t c;
    // Reading ends at a zero command, at the end of the data or once 1024 pixels are passed. A
    // tile shorter than its mask draws nothing.
    while (tile.size() >= 4 && pos < 1024 && byte(&c) && c != 0) {
        // The low six bits are the count for all kinds, so a fill command, which starts at 0x89,
        // covers 9 to 63 pixels.
        const int n = c & 63;
        uint8_t v;
        // Shading takes one byte per pixel and looks up the colour already in the cell. Just the
        // low four bits choose the row: 31 means shade 15 and 16 means shade 0.
        if (c <= 0x3F) {
            for (int k = 0; k < n && byte(&v); ++k, ++pos)
                if (pos < 1024) cell[pos] = tinted(shade[(v & 15) * 256 + cell[pos]]);
        } else if (c <= 0x7F) {
            // Literal pixels ignore the tint. A count of zero, command 0x40, takes no bytes and
            // draws nothing.
            for (int k = 0; k < n && byte(&v); ++k, ++pos)
                if (pos < 1024) cell[pos] = v;
        } else if (c <= 0x88) {
            // 0x81 to 0x88 set the tints 31, 47 and so on up to 143, and 0x80 switches tinting
            // off. No pixel is passed.
            tint = n == 0 ? -1 : n * 16 + 15;
        } else if (c <= 0xBF) {
            // One byte serves the whole run. Without it the tile ends here, with the cell left as
            // it was.
            if (!byte(&v)) break;
            for (int k = 0; k < n; ++k, ++pos)
                if (pos < 1024) cell[pos] = v;
        } else {
            // A skip leaves the pixels alone while no tint is set; under a tint it recolours the
            // pixels it passes. It takes no data bytes.
            for (int k = 0; k < n; ++k, ++pos)
                if (pos < 1024) cell[pos] = tinted(cell[pos]);
        }
    }
}

// A made-up shade table in which each row, row 0 too, changes the colour it is given. A shade
// command that was left out or used the wrong row therefore shows in the pixels.
struct ShadeTable {
    uint8_t bytes[kShadeLutSize];
    ShadeTable() {
        // Row s adds 3 * s + 1, wrapping at 256: shade 2 turns 20 into 27.
        for (int s = 0; s < 16; ++s)
            for (int p = 0; p < 256; ++p) bytes[s * 256 + p] = uint8_t(p + 3 * s + 1);
    }
};

// A cell with guard bytes on both sides; false when a guard was touched.
struct GuardedCell {
    uint8_t bytes[64 + 1024 + 64];
    // Points into this object's own bytes, so a copied GuardedCell would still draw into the first
    // one.
    uint8_t* cell = bytes + 64;
    // The step of 13 shares no factor with 256, so 256 pixels in a row all differ and a read or
    // write at the wrong position shows up.
    explicit GuardedCell(uint8_t fill) {
        memset(bytes, 0xEE, sizeof bytes);
        for (int i = 0; i < 1024; ++i) cell[i] = uint8_t(fill + i * 13);
    }
    // Checks the 64 bytes before the cell and the 64 after it in one pass.
    bool GuardsIntact() const {
        for (int i = 0; i < 64; ++i)
            if (bytes[i] != 0xEE || bytes[64 + 1024 + i] != 0xEE) return false;
        return true;
    }
};

// Builds a tile from its commands behind a four-byte mask. No end command is added, so a case that
// wants one must bring its own 0.
Bytes Tile(std::initializer_list<uint8_t> commands, uint32_t mask = 0xFFFFFFFF) {
    // Sized at once: growing a four-byte vector sets off a false bounds
    // warning of g++ 12 at -O2.
    Bytes t(4 + commands.size());
    // The mask is stored low byte first: 1 becomes 01 00 00 00.
    for (int i = 0; i < 4; ++i) t[i] = uint8_t(mask >> (8 * i));
    std::copy(commands.begin(), commands.end(), t.begin() + 4);
    return t;
}

// Draws each case with both decoders on equal cells and compares them together with their guards.
TEST(OrderTiles, EveryCommandKindDrawsAsTheReferenceReadsIt) {
    const ShadeTable shade;
    // The cases cover the edges between command kinds and tiles that end too soon. In "fills past
    // the cell" sixteen fills of 63 reach pixel 1008 and the seventeenth would reach 1071, so it
    // has to be cut at 1024 and the commands after it must not draw.
    const struct {
        const char* what;
        Bytes tile;
    } cases[] = {
        {"literal", Tile({0x43, 1, 2, 3, 0})},
        {"fill", Tile({0x8A, 7, 0x40, 0x41, 9, 0})},
        {"skip then literal", Tile({0xC5, 0x42, 5, 6, 0})},
        {"shade", Tile({0x03, 0, 15, 7, 0x02, 31, 16, 0})},
        {"tint over skips", Tile({0x81, 0xC4, 0x80, 0xC2, 0x41, 1, 0})},
        {"tint over shades", Tile({0x88, 0x02, 4, 5, 0})},
        {"end stops early", Tile({0x41, 8, 0, 0x41, 9})},
        {"fills past the cell", Tile({0xBF, 1, 0xBF, 2, 0xBF, 3, 0xBF, 4, 0xBF, 5, 0xBF, 6, 0xBF, 7, 0xBF, 8, 0xBF, 9,
                                      0xBF, 10, 0xBF, 11, 0xBF, 12, 0xBF, 13, 0xBF, 14, 0xBF, 15, 0xBF, 16, 0xBF, 17,
                                      0xC9, 0x7F, 1, 2, 3})},
        {"literal cut by the data's end", Tile({0x7F, 1, 2, 3})},
        {"fill without its byte", Tile({0x8A})},
        {"mask only", Tile({})},
        {"shorter than a mask", Bytes{1, 2}},
    };
    for (const auto& c : cases) {
        // Both cells need the same fill, since skips, shades and tints depend on what is already
        // there.
        GuardedCell got(40), want(40);
        DrawOrderTile({c.tile.data(), uint32_t(c.tile.size())}, got.cell, shade.bytes);
        ReferenceDecode(c.tile, want.cell, shade.bytes);
        EXPECT_EQ(memcmp(got.bytes, want.bytes, sizeof got.bytes), 0) << c.what;
        EXPECT_TRUE(got.GuardsIntact()) << c.what;
    }
    // Spot checks of the table's meaning.
    GuardedCell cell(0);
    // Two literals fill pixels 0 and 1, an untinted skip passes 2, and tint 31 is set. A tinted
    // skip changes 3, shade 2 changes 4, and 0x8A writes ten 9s into 5 to 14, untinted although
    // the tint still holds.
    const Bytes t = Tile({0x42, 50, 60, 0xC1, 0x81, 0xC1, 0x01, 2, 0x8A, 9, 0});
    cell.cell[2] = 100, cell.cell[3] = 36, cell.cell[4] = 20;
    DrawOrderTile({t.data(), uint32_t(t.size())}, cell.cell, shade.bytes);
    EXPECT_EQ(cell.cell[0], 50);
    EXPECT_EQ(cell.cell[1], 60);
    EXPECT_EQ(cell.cell[2], 100) << "skipped";
    EXPECT_EQ(cell.cell[3], 31 ^ 2) << "tint 31 over 36";
    // 27 >> 1 is 13, and 31 ^ 13 gives 18: the shade comes first and the tint works on its result.
    EXPECT_EQ(cell.cell[4], 31 ^ ((27 >> 1) & 15)) << "shade 2 of 20 is 27, then tinted";
    EXPECT_EQ(cell.cell[5], 9);
    EXPECT_EQ(cell.cell[14], 9);
}

TEST(OrderTiles, RandomBytesDrawAsTheReferenceAndStayInTheCell) {
    const ShadeTable shade;
    // A fixed seed gives the same tiles on each run, so the tile number in a failure message is
    // enough to find it again.
    std::mt19937 random(5);
    for (int n = 0; n < 3000; ++n) {
        // Lengths run from 0 to 299, which includes tiles too short for a mask.
        Bytes tile(random() % 300);
        for (uint8_t& b : tile) b = uint8_t(random());
        // Long tiles mostly without early ends.
        for (uint8_t& b : tile)
            if (b == 0 && random() % 4) b = 0xFF;
        // Braces are needed here: with round brackets this line would declare two functions
        // instead of two cells.
        GuardedCell got{uint8_t(n)}, want{uint8_t(n)};
        DrawOrderTile({tile.data(), uint32_t(tile.size())}, got.cell, shade.bytes);
        ReferenceDecode(tile, want.cell, shade.bytes);
        ASSERT_EQ(memcmp(got.bytes, want.bytes, sizeof got.bytes), 0) << "tile " << n;
    }
}

TEST(OrderTiles, OffsetsOutsideTheTileDataBecomeTheBlankTile) {
    const Bytes tiles = {0x01, 0x00, 0x00, 0x00, 0x41, 9, 0, 0x03};
    // With eight bytes of data, 0, 4 and 7 are inside. Offset 8 is just past the end, and the
    // negative ones and 0x7FFFFFFF are far outside.
    const int32_t offsets[] = {-1, 0, 4, int32_t(tiles.size()), -7, int32_t(tiles.size()) - 1, 0x7FFFFFFF};
    // Static storage starts zeroed, so a blank tile in an entry without an offset shows that the
    // call wrote it.
    static OrderTile table[kOrderTileCount];
    BuildOrderTileTable(offsets, 7, tiles.data(), uint32_t(tiles.size()), table);
    auto blank = [](const OrderTile& t) { return t.data == kBlankOrderTile; };
    EXPECT_TRUE(blank(table[0]));
    EXPECT_EQ(table[1].data, tiles.data());
    // A tile's size runs to the end of all the data, not to the next tile's start: the tile at 0
    // gets all 8 bytes although another one starts at 4.
    EXPECT_EQ(table[1].size, tiles.size());
    EXPECT_EQ(table[2].data, tiles.data() + 4);
    EXPECT_TRUE(blank(table[3]));
    EXPECT_TRUE(blank(table[4]));
    // Offset 7 leaves 8 - 7 = 1 byte. The entry is kept rather than blanked, and reading its mask
    // has to cope with the missing bytes.
    EXPECT_EQ(table[5].size, 1u);
    EXPECT_TRUE(blank(table[6]));
    EXPECT_TRUE(blank(table[7])) << "entries the offsets do not reach";
    EXPECT_TRUE(blank(table[kOrderTileCount - 1]));
    EXPECT_EQ(OrderTileMask(table[1]), 1u);
    EXPECT_EQ(OrderTileMask(table[0]), 0xFFFFFFFFu);
    EXPECT_EQ(OrderTileMask(table[5]), 0xFFFFFFFFu) << "too short for a mask";
    GuardedCell cell(3), untouched(3);
    // The shade table may be null here because neither tile gets as far as a shade command.
    DrawOrderTile(table[0], cell.cell, nullptr);
    DrawOrderTile(table[5], cell.cell, nullptr);
    EXPECT_EQ(memcmp(cell.bytes, untouched.bytes, sizeof cell.bytes), 0) << "the blank tile draws nothing";
}

// --- Tables and the window ----------------------------------------------------------------------

TEST(CreditsTables, PaletteFadeAndWipeFollowTheirFormulas) {
    uint8_t palette[256][4] = {};
    ComputeCreditsPaletteEntries(palette);
    const struct {
        int index;
        uint8_t r, g, b;
    } colours[] = {{144, 0, 199, 87}, {191, 0, 0, 0}, {207, 0, 189, 227}};
    for (const auto& c : colours) {
        EXPECT_EQ(palette[c.index][0], c.r) << c.index;
        EXPECT_EQ(palette[c.index][1], c.g) << c.index;
        EXPECT_EQ(palette[c.index][2], c.b) << c.index;
    }
    EXPECT_EQ(palette[143][1], 0) << "only 144 to 207";

    BuildCreditsTables();
    // 15 * 255 is 3825, so the entries must hold more than a byte.
    for (int i : {0, 1, 17, 255}) {
        EXPECT_EQ(credits_t15[i], 15 * i);
        EXPECT_EQ(credits_t3[i], 3 * i);
    }
    for (int r = 0; r < 32; ++r)
        for (int j = 0; j < 48; ++j) {
            // r is the fade strength and j the colour counted from 144. Strength 16 takes j = 40
            // to 640 >> 5 = 20, colour 164; a result of 0 becomes colour 99 instead of 144.
            const int q = (r * j) >> 5;
            ASSERT_EQ(credits_fade[r][j], q == 0 ? 99 : q + 144) << r << "," << j;
        }

    // The cases fit (e - x - y) / 50, held between 0 and 23, so the wipe runs from the top left to
    // the bottom right. For the cell at 320,160 a time of 1000 leaves 520, stage 10. 608,448 is
    // the last 32-pixel cell of a 640 by 480 screen.
    const struct {
        int32_t e, x, y, stage;
    } wipes[] = {{0, 0, 0, 0},     {49, 0, 0, 0},        {50, 0, 0, 1},        {1200, 0, 0, 23},
                 {1000, 320, 160, 10}, {100, 608, 448, 0}, {3072, 608, 448, 23}, {1156, 608, 448, 2}};
    for (const auto& w : wipes) EXPECT_EQ(CreditsWipeStage(w.e, w.x, w.y), w.stage) << w.e << " " << w.x << "," << w.y;
}

class CreditsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        BuildCreditsTables();
        // One byte per pixel, 320 to a row. The colours run diagonally through 144 to 191, so a
        // picture read one row or one column off gives a wrong colour.
        picture_.resize(320 * kCreditsPictureRows);
        for (int y = 0; y < kCreditsPictureRows; ++y)
            for (int x = 0; x < 320; ++x) picture_[y * 320 + x] = uint8_t(144 + (y + x) % 48);
        SetCreditsPicture(picture_.data(), 320, kCreditsPictureRows);
    }
    // Takes the picture away before picture_ is destroyed with the fixture.
    void TearDown() override { SetCreditsPicture(nullptr, 0, 0); }
    uint8_t Picture(int row, int x) const { return picture_[row * 320 + x]; }
    std::vector<uint8_t> picture_;
};

TEST_F(CreditsWindow, RowsScrollUpOneA50msStepAndRepeatEvery1200) {
    const int32_t scrolls[] = {-190, -189, 0, 500, 870, 1000, 2399};
    for (int32_t s : scrolls)
        for (int32_t top : {32, 64, 96}) {
            uint8_t cell[1024];
            // Draws the 32 by 32 cell whose first row is window row top and whose first column is
            // picture column 96.
            DrawCreditsScroll(cell, top, s, 96);
            for (int r = 0; r < 32; ++r) {
                const int w = top + r;
                if (w < 32 || w > 159) continue; // the unfaded middle
                // Adding 2400 keeps the sum positive for the negative scrolls. Scroll -190 at row
                // 32 gives 2242 % 1200 = 1042, which is past the picture and shows colour 99;
                // scroll 2399 at row 32 gives 31, a picture row.
                const int i = ((s + w + 2400) % 1200 + 1200) % 1200;
                for (int c = 0; c < 32; c += 7)
                    ASSERT_EQ(cell[r * 32 + c], i < kCreditsPictureRows ? Picture(i, 96 + c) : 99)
                        << "scroll " << s << " row " << w;
            }
        }
    // Right after the start the bottom row shows picture row 1.
    uint8_t cell[1024];
    // The cell's last row is window row 191, and -190 + 191 = 1. Being the outermost row it also
    // takes the edge fade of distance 0.
    DrawCreditsScroll(cell, 160, -190, 0);
    const int f = kCreditsEdgeFade[0];
    EXPECT_EQ(cell[31 * 32 + 5], credits_fade[f][Picture(1, 5) - 144]);
}

TEST_F(CreditsWindow, TheEdgesFadeThroughTheFadeTable) {
    for (int32_t top : {0, 32, 128, 160}) {
        uint8_t cell[1024];
        DrawCreditsScroll(cell, top, 0, 0);
        for (int r = 0; r < 32; ++r) {
            const int w = top + r;
            // Distance to the nearer edge of the 192 rows, capped at 32: row 10 gives 10, row 180
            // gives 11 and row 128 gives 63, capped to 32.
            const int b = std::min(w < 128 ? w : 191 - w, 32);
            const int f = kCreditsEdgeFade[b];
            const int i = (w + 2400) % 1200;
            for (int c = 0; c < 32; ++c) {
                const uint8_t p = Picture(i, c);
                // Strength 32 stands for the unchanged colour. The fade table has rows for 0 to 31
                // only, so it must not be looked up there.
                ASSERT_EQ(cell[r * 32 + c], f == 32 ? p : credits_fade[f][p - 144]) << w << "," << c;
            }
        }
    }
    // Colour 99 rows (935 to 1199 of the cycle) are not faded.
    uint8_t cell[1024];
    // The cell covers cycle rows 937 to 968 at the faded top edge. Colour 99 lies below 144, so it
    // has no column in the fade table.
    DrawCreditsScroll(cell, 0, 940 - 3, 0);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(cell[i], 99);
}

TEST(CreditsTurns, TheEndingRunsThreeTurnsOf1024ms) {
    // The state is global, so it is set back to rest before the first step.
    credits = CreditsState{};
    StepCreditsTurn(500);
    EXPECT_EQ(credits.progress, 0) << "resting";
    StartCreditsEnding();
    EXPECT_EQ(credits.target_page, 666);
    EXPECT_EQ(credits.to_page, 666);
    std::vector<int32_t> pages = {credits.to_page};
    std::vector<uint32_t> lengths;
    uint32_t ms = 0, turn_start = 0;
    while (credits.to_page <= 668) {
        // A turn of 1024 ms is 64 of these steps: after 63 the progress may not have passed 0xFFFF
        // yet.
        StepCreditsTurn(16);
        ms += 16;
        // A new to_page marks the end of a turn. The length is taken from the previous change, and
        // the progress must start over at 0.
        if (credits.to_page != pages.back()) {
            pages.push_back(credits.to_page);
            lengths.push_back(ms - turn_start);
            turn_start = ms;
            EXPECT_EQ(credits.progress, 0);
            EXPECT_EQ(credits.displayed_page, 0);
        }
    }
    // 669 is merely where the count stops after the third turn, so three lengths are compared
    // below.
    EXPECT_EQ(pages, (std::vector<int32_t>{666, 667, 668, 669}));
    for (uint32_t l : lengths) EXPECT_EQ(l, 1024u) << "the step that passes 0xFFFF ends a turn";
}

// --- Whole screens ----------------------------------------------------------------------------

class CreditsScreen : public ScreenDataTest {
protected:
    void SetUp() override {
        ScreenDataTest::SetUp();
        HostUseSteppedClock(16);
        // Starts in a small mode, so the 640 by 480 found afterwards must have been set by the
        // screen.
        ASSERT_TRUE(Set(kDisplayAnyWindowed, 320, 200, 8));
    }
    // The credits leave their mode and logo_screen_running set when they return, so both are put
    // back before the base fixture cleans up.
    void TearDown() override {
        logo_screen_running = 0;
        SelectVideoMode(-1);
        ScreenDataTest::TearDown();
    }
};

TEST_F(CreditsScreen, EnterStartsAnEndingOfThreeTurnsThatWipesTheScreenToBlack) {
    // Keeps an early frame, taken while the script still waits and before Enter starts the ending.
    shown_.keep_frame = 3;
    RunScript("screen CREDITS\nwait 20\nkey Enter\nkey Esc\nkey Enter\n");
    const uint32_t start = f_ms_since_start();
    ShowCreditsScreen(0, 1, 1, 0);
    const uint32_t took = f_ms_since_start() - start;
    // Three turns are the least. A second ending would add another 3072 ms and break the upper
    // limit.
    EXPECT_GE(took, 3 * 1024u);
    EXPECT_LT(took, 3 * 1024u + 1500u) << "later keys do not start it again";
    // The mode is left set, with the flag of screens that own the display.
    EXPECT_EQ(shown_.width, 640u);
    EXPECT_EQ(shown_.height, 480u);
    EXPECT_EQ(shown_.depth, 8u);
    EXPECT_EQ(render_target.wSrc, 640);
    EXPECT_EQ(logo_screen_running, 1);
    EXPECT_TRUE(std::all_of(shown_.pixels.begin(), shown_.pixels.end(), [](uint8_t p) { return p == 0; }))
        << "the last wipe stage covers every cell";
    // The 32 colours of the moving background end black in the palette too, not just in the
    // pixels.
    for (int i = 192; i < 224; ++i) EXPECT_EQ(shown_.palette[i].red + shown_.palette[i].green + shown_.palette[i].blue, 0);

    // A resting frame: the moving background in 192 to 224 where the page is
    // open, the credits in the window, the page's own colours elsewhere.
    ASSERT_EQ(shown_.kept.size(), 640u * 480u);
    int background = 0, window = 0, page = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint8_t p = shown_.kept[y * 640 + x];
            // The credits window is 320 by 192 pixels with its top left corner at 160,256.
            const bool in_window = x >= 160 && x < 480 && y >= 256 && y < 448;
            if (in_window) window += p == 99 || (p >= 144 && p < 192);
            else if (p >= 192 && p <= 224) ++background;
            else if (p >= 16 && p < 96) ++page;
        }
    // The window count is exact because all its pixels must be credits colours. The other two are
    // lower bounds within the 245760 pixels outside it, as the page's shapes decide their share.
    EXPECT_EQ(window, 320 * 192);
    EXPECT_GT(background, 100000);
    EXPECT_GT(page, 2000);
}

// The page's words in the language the game runs in: German gives another
// line under the title than English, and the same title.
TEST_F(CreditsScreen, ThePageSpeaksTheLanguageTheGameRunsIn) {
    std::vector<uint8_t> kept[2];
    const int32_t saved = language_index;
    for (int language : {0, 1}) {
        language_index = language;
        // The frame counter runs on from one language to the next, so the frame to keep is counted
        // from its present value.
        shown_.keep_frame = shown_.frames + 3;
        RunScript("screen CREDITS\nwait 5\nkey Enter\n");
        ShowCreditsScreen(0, 1, 1, 0);
        kept[language] = shown_.kept;
        ASSERT_EQ(kept[language].size(), 640u * 480u);
    }
    language_index = saved;
    // The page's own colours (16 to 95) in the title's rows and in the line's.
    auto page_pixels = [&](int language, int top, int bottom) {
        std::vector<uint8_t> page;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint8_t p = kept[language][size_t(y) * 640 + x];
                // Other colours become 0, so the moving background cannot make two equal titles
                // differ.
                page.push_back(p >= 16 && p < 96 ? p : 0);
            }
        return page;
    };
    EXPECT_EQ(page_pixels(0, 30, 100), page_pixels(1, 30, 100)) << "the title";
    EXPECT_NE(page_pixels(0, 110, 160), page_pixels(1, 110, 160)) << "the line under it";
}

TEST_F(CreditsScreen, ClosingTheWindowStartsTheEndingWhichStillRunsItsTurns) {
    RunScript("screen CREDITS\nwait 10\nquit\n");
    const uint32_t start = f_ms_since_start();
    ShowCreditsScreen(0, 1, 1, 0);
    EXPECT_GE(f_ms_since_start() - start, 3 * 1024u);
    // The request must still stand after the screen returns, so that the caller sees it as well.
    EXPECT_EQ(quit_requested, 1);
    EXPECT_TRUE(std::all_of(shown_.pixels.begin(), shown_.pixels.end(), [](uint8_t p) { return p == 0; }));
}

TEST_F(CreditsScreen, AQuitRequestBeforeTheStartShowsNothing) {
    quit_requested = 1;
    const uint32_t frames = shown_.frames;
    ShowCreditsScreen(0, 1, 1, 0);
    EXPECT_EQ(shown_.frames, frames);
    // The width is still that of SetUp's mode: the quit request is noticed before the mode is
    // changed.
    EXPECT_EQ(render_target.wSrc, 320);
    EXPECT_EQ(logo_screen_running, 0);
}

} // namespace

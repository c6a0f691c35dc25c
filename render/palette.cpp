// The game palette, the nearest-colour search with its cache, and the 8-bit
// colour tables built from the palette.
#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "render/colour_tables_internal.h"
#include "render/palette.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"

// Turns RGB colours into indices of the 256-colour game palette and precomputes tables that shade,
// tint, brighten and blend by plain index lookup. PrepareColourMatching sorts the usable entries
// by luminance and empties the cache; NearestPaletteColour then searches only a window of that
// list, and MatchColourCached tries the cache before it. The table builders send their target
// colours through that cached lookup, so the matching must first be prepared for the current
// palette. BuildTilesetColourTables runs the whole build and keeps a snapshot, which it copies
// back while the palette stays the same.
PaletteEntry game_palette[256];
PaletteEntry tileset_palette[256];
uint8_t level_fade_colour[3];

uint8_t luminance_table[256];
uint8_t luminance64_table[256];
uint8_t luminance32_table[256];
uint8_t luma_weight_r[256];
uint8_t luma_weight_g[256];
uint8_t luma_weight_b[256];

// Sorted by key, the luminance divided by 4, so neighbouring records are colours of similar
// brightness.
ColourMatchRecord colour_match_list[kColourMatchCount];
uint8_t match_window_start[64];
uint8_t match_window_count[64];
int32_t square_table[511];
// It has far fewer cells than there are 24-bit colours, so colours that share a cell get the
// answer of whichever was searched first.
uint8_t colour_lut[32768];

uint8_t brightness_table[182][256];
uint8_t shade_table[16][256];
uint8_t blend_table[256][256];
uint8_t cyan_tint_table[16][256];
uint8_t texture_fade_table[32][256];
uint8_t grey_ramp_index[255];
uint8_t grey_ramp_by_index[255];
uint8_t player_remap[kMaxPlayers][256];
uint8_t background_texture[256 * 256];

// Nine ramp colours, then the fill the brightness-ramp blitters expect.
const uint8_t ramp_colours[4][32] = {
    {55, 55, 54, 53, 52, 51, 50, 49, 48, 15, 48, 15, 15, 48, 15, 15,
     15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 0, 0, 0},
    {87, 87, 86, 85, 84, 83, 82, 81, 80, 15, 80, 15, 15, 80, 15, 15,
     15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 0, 0, 0},
    {39, 39, 38, 37, 36, 35, 34, 33, 32, 15, 32, 15, 15, 32, 15, 15,
     15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 0, 0, 0},
    {95, 95, 94, 93, 92, 91, 90, 89, 88, 15, 88, 15, 15, 88, 15, 15,
     15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 0, 0, 0},
};

namespace {

// The weights are built on the first preparation of the run only.
uint8_t luma_weights_pending = 1;

constexpr int kMatchWindow = 48;
// A squared distance below this is close enough to end the search.
constexpr int32_t kCloseEnough = 108;

// Caps the top only; the callers pass sums and products that cannot be negative.
uint8_t Clamp255(int v) { return static_cast<uint8_t>(v > 255 ? 255 : v); }

// Gives each of the 64 luminance keys the stretch of the sorted list to search. The list must
// already be sorted, since first[k] is the first position whose key is at least k.
void BuildMatchWindows() {
    int counts[64] = {};
    int first[64];
    for (const ColourMatchRecord& m : colour_match_list) ++counts[m.key];
    for (int k = 0; k < 64; ++k) {
        // Stays 255 when no record has a key this high; the end check below then pulls the window
        // back to the last 48 records.
        first[k] = 0xFF;
        for (int p = 0; p < kColourMatchCount; ++p)
            if (colour_match_list[p].key >= k) {
                first[k] = p;
                break;
            }
    }
    for (int k = 0; k < 64; ++k) {
        int start, count;
        if (counts[k] >= kMatchWindow) {
            start = first[k];
            count = counts[k];
        } else {
            // Centres 48 records on the key's own. With 10 records from position 100 the start is
            // 100 - 24 + 5 = 81, so the window is 81 to 128.
            start = std::max(0, first[k] - kMatchWindow / 2 + counts[k] / 2);
            count = kMatchWindow;
        }
        if (start + count > kColourMatchCount) start = kColourMatchCount - count;
        match_window_start[k] = static_cast<uint8_t>(start);
        match_window_count[k] = static_cast<uint8_t>(count);
    }
}

// The three weights add up to 65536, so white gives 76 + 149 + 29 = 254 and the key stays within 0
// to 63. None of this depends on the palette.
void BuildLumaWeights() {
    for (int i = 0; i < 256; ++i) {
        luma_weight_r[i] = static_cast<uint8_t>(i * 19591 >> 16);
        luma_weight_g[i] = static_cast<uint8_t>(i * 38446 >> 16);
        luma_weight_b[i] = static_cast<uint8_t>(i * 7499 >> 16);
    }
    for (int d = -255; d <= 255; ++d) square_table[d + 255] = d * d;
}

// Builds one 256-entry row: target(entry colour) through the cached lookup.
template <class Target>
void BuildRow(uint8_t* row, Target target) {
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = game_palette[i];
        int r, g, b;
        target(e.red, e.green, e.blue, &r, &g, &b);
        // As the cache is shared by all rows, the order in which tables are built can decide which
        // colour fills a cell, and so what later entries get.
        row[i] = MatchColourCached(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
    }
}

// Red is scaled by f / 32 and green and blue by f / 16. Row 0 halves red and leaves the others; in
// row 15 a green of 200 reaches 387 and is capped at 255.
void BuildCyanTintTable() {
    for (int k = 0; k < 16; ++k) {
        int f = 16 + k;
        BuildRow(cyan_tint_table[k], [f](int R, int G, int B, int* r, int* g, int* b) {
            *r = f * R >> 5;
            *g = Clamp255(f * G >> 4);
            *b = Clamp255(f * B >> 4);
        });
    }
}

// Index 0 on either side yields the other index. Column 0 keeps these values only in rows 0 to 15
// and 248 to 255, because the blend and haze rows overwrite it in between.
void BuildBlendFixedParts() {
    for (int i = 0; i < 256; ++i) {
        blend_table[i][0] = static_cast<uint8_t>(i);
        blend_table[0][i] = static_cast<uint8_t>(i);
        blend_table[1][i] = static_cast<uint8_t>(i);
    }
    memset(&blend_table[15][1], 15, 255);
}

// Moves indices 48 to 79 towards 78, fully at k = 0 and hardly at all at k = 31. For k = 16 and
// index 60, a is 16 and the result is 60 + (16 * 20 >> 5) = 70.
void BuildTextureFadeTable() {
    for (int k = 0; k < 32; ++k) {
        int a = 32 - k;
        for (int j = 0; j < 256; ++j) {
            int v = j & 0x7F;
            int out = j;
            if (v >= 48 && v <= 79) {
                int w = v + (a * (80 - v) >> 5);
                // Taken from v, which has lost bit 7, so indices 176 to 207 land in the same range
                // as 48 to 79.
                out = w <= 48 ? 49 : w > 78 ? 78 : w;
            }
            texture_fade_table[k][j] = static_cast<uint8_t>(out);
        }
    }
}

// Two parts row colour to one part column colour: 90 over 30 gives (180 + 30) / 3 = 70. The mean
// cannot pass 255, so nothing is clamped.
void BuildBlendRows() {
    for (int row = 16; row < 240; ++row) {
        const PaletteEntry& c = game_palette[row];
        int Rr = c.red, Gr = c.green, Br = c.blue;
        BuildRow(blend_table[row], [=](int R, int G, int B, int* r, int* g, int* b) {
            *r = (2 * Rr + R) / 3;
            *g = (2 * Gr + G) / 3;
            *b = (2 * Br + B) / 3;
        });
    }
}

// Mixes seven eighths of the colour with a growing lift: black becomes 32 in row 240 and 60 in row
// 247.
void BuildHazeRows() {
    for (int m = 0; m < 8; ++m) {
        int lift = 256 + 32 * m;
        BuildRow(blend_table[240 + m], [lift](int R, int G, int B, int* r, int* g, int* b) {
            *r = Clamp255((7 * R + lift) / 8);
            *g = Clamp255((7 * G + lift) / 8);
            *b = Clamp255((7 * B + lift) / 8);
        });
    }
}

// Brighter input gives a lower index within 32 to 39: luminance 80 gives 42 - 5 = 37, and 160 or
// more gives 32. Both tables have 255 entries, so index 255 must not be looked up.
void BuildGreyRamps() {
    for (int i = 0; i < 255; ++i) {
        grey_ramp_index[i] = static_cast<uint8_t>(std::clamp(42 - luminance_table[i] / 16, 32, 39));
        grey_ramp_by_index[i] = static_cast<uint8_t>(std::clamp(40 - i / 16, 32, 39));
    }
}

} // namespace

void ComputeLuminanceTables() {
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = game_palette[i];
        uint8_t l = static_cast<uint8_t>((19591 * e.red + 38446 * e.green + 7499 * e.blue) >> 16);
        luminance_table[i] = l;
        luminance64_table[i] = l >> 2;
        luminance32_table[i] = l >> 3;
    }
}

int CompareMatchKeys(const ColourMatchRecord* a, const ColourMatchRecord* b) { return a->key - b->key; }

// Must run after each palette change and before any search. It clears the cache because the cached
// indices belong to the previous palette.
void PrepareColourMatching() {
    game_palette[0] = {0, 0, 0, 0};
    game_palette[15] = {255, 255, 255, 255};
    game_palette[255] = {255, 255, 255, 255};

    ComputeLuminanceTables();

    memset(colour_lut, kColourLutEmpty, sizeof colour_lut);

    int n = 0;
    for (int i = 0; i < 246; ++i) {
        // Entries 1 to 9 and 246 to 255 are never offered as a match. The 237 left must equal
        // kColourMatchCount, which sizes the list.
        if (i >= 1 && i <= 9) continue;
        const PaletteEntry& e = game_palette[i];
        colour_match_list[n++] = {e.red, e.green, e.blue, static_cast<uint8_t>(i), luminance64_table[i]};
    }
    // Stable, so among equal keys the lower palette index comes first and wins ties.
    std::stable_sort(colour_match_list, colour_match_list + kColourMatchCount,
                     [](const ColourMatchRecord& a, const ColourMatchRecord& b) { return CompareMatchKeys(&a, &b) < 0; });
    BuildMatchWindows();

    if (luma_weights_pending) {
        BuildLumaWeights();
        luma_weights_pending = 0;
    }
}

// Searches only the window of the colour's own luminance key, so the answer is the best within
// that window, not necessarily in the whole palette. The result is also stored in the cache.
uint8_t NearestPaletteColour(uint8_t r, uint8_t g, uint8_t b) {
    int key = (luma_weight_r[r] + luma_weight_g[g] + luma_weight_b[b]) >> 2;
    const int32_t* square = square_table + 255;
    int start = match_window_start[key];
    int end = std::min(start + match_window_count[key], kColourMatchCount);
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first record is always
    // accepted.
    int32_t best = 0x70000000;
    uint8_t result = 0;
    for (int p = start; p < end; ++p) {
        const ColourMatchRecord& m = colour_match_list[p];
        int32_t d = square[g - m.green] + square[b - m.blue] + square[r - m.red];
        if (d < best) {
            result = m.index;
            // Takes the first record that is close enough, even if a nearer one follows. Being off
            // by 5 in each channel gives 75 and stops; off by 6 gives 108 and goes on.
            if (d < kCloseEnough) break;
            best = d;
        }
    }
    colour_lut[ColourLutCell(r, g, b)] = result;
    return result;
}

uint8_t MatchColourCached(uint8_t r, uint8_t g, uint8_t b) {
    uint8_t cell = colour_lut[ColourLutCell(r, g, b)];
    return cell != kColourLutEmpty ? cell : NearestPaletteColour(r, g, b);
}

// Fills the cache ahead of use, trying 32 levels per channel, 32768 colours in all, as many as the
// cache has cells. The display gets the palette after its fixed entries are set.
void SetPaletteAndFillColourLut() {
    PrepareColourMatching();
    SetDisplayPalette(game_palette, 1);
    for (int r = 0; r < 256; r += 8)
        for (int g = 0; g < 256; g += 8)
            for (int b = 0; b < 256; b += 8)
                if (colour_lut[ColourLutCell(r, g, b)] == kColourLutEmpty)
                    NearestPaletteColour(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
}

// Row k scales by (16 + k) / 32, from half brightness in row 0 to 31/32 in row 15; no row leaves
// colours at full strength.
void BuildShadeTable() {
    for (int k = 0; k < 16; ++k) {
        int a = 16 + k;
        BuildRow(shade_table[k], [a](int R, int G, int B, int* r, int* g, int* b) {
            *r = a * R >> 5;
            *g = a * G >> 5;
            *b = a * B >> 5;
        });
    }
}

// Row 64 leaves the colour as it is, lower rows darken it in proportion and higher rows also add a
// lift towards white.
void BuildBrightnessTable() {
    for (int row = 0; row < 128; ++row) {
        if (row < 64) {
            BuildRow(brightness_table[row], [row](int R, int G, int B, int* r, int* g, int* b) {
                *r = row * R / 64;
                *g = row * G / 64;
                *b = row * B / 64;
            });
        } else {
            // Grows with the square of the step: row 96 adds 64, so a channel of 100 becomes 64 +
            // 150 = 214.
            int lift = (row - 64) * (row - 64) / 16;
            BuildRow(brightness_table[row], [row, lift](int R, int G, int B, int* r, int* g, int* b) {
                *r = Clamp255(lift + row * R / 64);
                *g = Clamp255(lift + row * G / 64);
                *b = Clamp255(lift + row * B / 64);
            });
        }
    }
    // Rows past 127 repeat the brightest one, so a level up to 181 still finds a valid row.
    for (int row = 128; row < 182; ++row) memcpy(brightness_table[row], brightness_table[127], 256);
}

namespace {

// Every table BuildTilesetColourTables writes, with the palette it was built
// from: they depend on that palette alone, and each level of a tileset starts
// with the same one, so a start copies them back instead of matching some
// 80,000 colours again.
struct BuiltColourTables {
    bool valid = false;
    PaletteEntry palette[256];
    uint8_t luminance[3][256];
    ColourMatchRecord match_list[kColourMatchCount];
    uint8_t window_start[64], window_count[64];
    // Holds the cells filled during the build, so lookups after a restore give the same answers as
    // after a build.
    uint8_t lut[sizeof colour_lut];
    uint8_t shade[sizeof shade_table], cyan[sizeof cyan_tint_table], brightness[sizeof brightness_table];
    uint8_t blend[sizeof blend_table], texture_fade[sizeof texture_fade_table];
    uint8_t grey_index[sizeof grey_ramp_index], grey_by_index[sizeof grey_ramp_by_index];
};
BuiltColourTables built_tables;

// Both arrays come by reference, so sizeof sees whole arrays, and a table whose size differs from
// its copy fails to compile.
template <class T, class U>
void CopyTable(T& to, const U& from) {
    static_assert(sizeof to == sizeof from);
    memcpy(&to, &from, sizeof to);
}

void KeepBuiltTables(BuiltColourTables& k) {
    CopyTable(k.palette, game_palette);
    CopyTable(k.luminance[0], luminance_table);
    CopyTable(k.luminance[1], luminance64_table);
    CopyTable(k.luminance[2], luminance32_table);
    CopyTable(k.match_list, colour_match_list);
    CopyTable(k.window_start, match_window_start);
    CopyTable(k.window_count, match_window_count);
    CopyTable(k.lut, colour_lut);
    CopyTable(k.shade, shade_table);
    CopyTable(k.cyan, cyan_tint_table);
    CopyTable(k.brightness, brightness_table);
    CopyTable(k.blend, blend_table);
    CopyTable(k.texture_fade, texture_fade_table);
    CopyTable(k.grey_index, grey_ramp_index);
    CopyTable(k.grey_by_index, grey_ramp_by_index);
    k.valid = true;
}

// The palette is not copied, as the caller has just found it equal. The luma weights and squares
// are not in the snapshot either and must already be built.
void RestoreBuiltTables(const BuiltColourTables& k) {
    CopyTable(luminance_table, k.luminance[0]);
    CopyTable(luminance64_table, k.luminance[1]);
    CopyTable(luminance32_table, k.luminance[2]);
    CopyTable(colour_match_list, k.match_list);
    CopyTable(match_window_start, k.window_start);
    CopyTable(match_window_count, k.window_count);
    CopyTable(colour_lut, k.lut);
    CopyTable(shade_table, k.shade);
    CopyTable(cyan_tint_table, k.cyan);
    CopyTable(brightness_table, k.brightness);
    // Only the parts of the blend table the build writes: rows 2 to 14 and
    // 248 to 255 keep what they hold, as they do through a build.
    const auto& blend = reinterpret_cast<const uint8_t(&)[256][256]>(k.blend);
    for (int row = 0; row < 256; ++row) blend_table[row][0] = blend[row][0];
    // Rows 0 and 1 lie together, so one copy covers both.
    memcpy(blend_table[0], blend[0], 2 * 256);
    memcpy(&blend_table[15][1], &blend[15][1], 255);
    memcpy(blend_table[16], blend[16], (248 - 16) * 256);
    CopyTable(texture_fade_table, k.texture_fade);
    CopyTable(grey_ramp_index, k.grey_index);
    CopyTable(grey_ramp_by_index, k.grey_by_index);
}

} // namespace

// Expects the new palette in game_palette already. Only one snapshot is kept, so alternating
// between two palettes rebuilds each time.
void BuildTilesetColourTables() {
    // The matching's own fixed entries first, so the palette compares as it is built.
    game_palette[0] = {0, 0, 0, 0};
    game_palette[15] = {255, 255, 255, 255};
    game_palette[255] = {255, 255, 255, 255};
    if (built_tables.valid && !luma_weights_pending &&
        memcmp(built_tables.palette, game_palette, sizeof game_palette) == 0) {
        RestoreBuiltTables(built_tables);
        f_msg_cb_handler1();
        return;
    }
    // Comes before every builder: they need the emptied cache and the sorted list, and the grey
    // ramps need the luminance table.
    PrepareColourMatching();
    f_msg_cb_handler1();
    BuildShadeTable();
    BuildCyanTintTable();
    f_msg_cb_handler1();
    BuildBrightnessTable();
    // Has to precede the blend and haze rows, or its column 0 would overwrite their matched
    // colours.
    BuildBlendFixedParts();
    BuildTextureFadeTable();
    f_msg_cb_handler1();
    BuildBlendRows();
    f_msg_cb_handler1();
    BuildHazeRows();
    BuildGreyRamps();
    KeepBuiltTables(built_tables);
    f_msg_cb_handler1();
}


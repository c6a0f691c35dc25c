// The game palette and the 8-bit colour tables built from it.
#pragma once
#include <cstdint>

#include "platform/display/display_palette.h"
#include "platform/game_units.h"

// The colours being drawn with. Colour matching forces entry 0 to black and
// entries 15 and 255 to white.
extern PaletteEntry game_palette[256];
// The level's own colours, as the tileset brought them; effects that rewrite
// game_palette recompute it from these.
extern PaletteEntry tileset_palette[256];
// The colour the textured background fades into (red, green, blue), from the level.
extern uint8_t level_fade_colour[3];

// (19591 R + 38446 G + 7499 B) >> 16 of each game_palette entry, and that >> 2, >> 3.
extern uint8_t luminance_table[256];
extern uint8_t luminance64_table[256];
extern uint8_t luminance32_table[256];
// i x weight >> 16 per channel; built on the first colour-matching preparation.
extern uint8_t luma_weight_r[256];
extern uint8_t luma_weight_g[256];
extern uint8_t luma_weight_b[256];

// Candidates of the nearest-colour search: entry 0 and entries 10..245 (the
// others are the display's system colours), sorted by luminance key.
struct ColourMatchRecord {
    int32_t red;
    int32_t green;
    int32_t blue;
    uint8_t index;
    uint8_t key; // luminance64_table of index
};
constexpr int kColourMatchCount = 237;
extern ColourMatchRecord colour_match_list[kColourMatchCount];
// Per luminance key 0..63: the first list position and how many records to search.
extern uint8_t match_window_start[64];
extern uint8_t match_window_count[64];
// d x d for d = -255..255, at d + 255.
extern int32_t square_table[511];

// Nearest-colour cache, one cell per 8 x 8 x 8 block of colours. kColourLutEmpty
// marks a cell not searched yet; palette index 1 is never a search result.
extern uint8_t colour_lut[32768];
constexpr uint8_t kColourLutEmpty = 1;
inline int ColourLutCell(int r, int g, int b) { return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); }

// Row r: every entry scaled by r/64, lifted towards white above 64; rows
// 128..181 repeat row 127.
extern uint8_t brightness_table[182][256];
// Row k dims every entry to (16 + k)/32.
extern uint8_t shade_table[16][256];
// [row][column]: rows 16..239 mix two thirds of the row colour with one third
// of the column colour; rows 240..247 haze the column colour; rows 0 and 1
// are the identity, row 15 is all 15.
extern uint8_t blend_table[256][256];
// Row k: red scaled by (16 + k)/32, green and blue by (16 + k)/16.
extern uint8_t cyan_tint_table[16][256];
// Row k pulls colours 48..79 towards 80.
extern uint8_t texture_fade_table[32][256];
// One of the greys 32..39 for palette indices 0..254: by luminance, by index.
extern uint8_t grey_ramp_index[255];
extern uint8_t grey_ramp_by_index[255];
// The four fixed brightness ramps of palette indices.
extern const uint8_t ramp_colours[4][32];
// Per player, the remap of its character sprites' fur colours.
extern uint8_t player_remap[kMaxPlayers][256];
// The textured background's 256 x 256 texture, row-major; values 0..127.
extern uint8_t background_texture[256 * 256];

// Rebuilds the matching structures from game_palette and empties colour_lut.
void PrepareColourMatching();
// Searches the candidates for the colour and stores the result in its colour_lut cell.
uint8_t NearestPaletteColour(uint8_t r, uint8_t g, uint8_t b);
// The colour_lut cell's index, searching only when the cell is still empty,
// so the first colour to reach a cell decides it until the next preparation.
uint8_t MatchColourCached(uint8_t r, uint8_t g, uint8_t b);
// Prepares, hands game_palette to the display and fills every colour_lut cell.
void SetPaletteAndFillColourLut();
void BuildBrightnessTable();
void BuildShadeTable();
// Every 8-bit table of a freshly loaded tileset palette, in the order that
// decides the cache cells; pumps messages between stages.
void BuildTilesetColourTables();
// Sort order of colour_match_list: key of a minus key of b.
int CompareMatchKeys(const ColourMatchRecord* a, const ColourMatchRecord* b);

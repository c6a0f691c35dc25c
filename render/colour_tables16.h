// The 16-bit colour tables and the palette effect.
#pragma once
#include <cstdint>

// Masks for per-channel halving, quartering and clearing each channel's lowest bit.
extern uint32_t half_mask;
extern uint32_t quarter_mask;
extern uint32_t even_mask;

extern uint16_t palette16[256];
extern uint32_t palette16_word[256];
extern uint32_t palette16_high[256];          // palette16 << 16, the upper pixel of a pair
extern uint32_t palette16_half[256];          // (palette16 >> 1) & half_mask
// As palette16, but 1 in place of black for every index but 0, so 0 can mark
// a transparent pixel in 16-bit tile images.
extern uint16_t palette16_opaque[256];
extern uint32_t palette16_opaque_word[256];
extern uint32_t palette16_opaque_high[256];
extern uint32_t palette16_dim[256];           // three quarters brightness
extern uint32_t grey16_table[256];            // luminance / 2 as a grey pixel
extern uint16_t glow16_ramp[256];             // by level
// The wide format: each channel a 10-bit field, red at 20, green at 10, blue
// at 0, so sums of fields do not carry into the next one.
inline uint32_t WideFieldShift(uint32_t channel_shift) { return 10 * (channel_shift / 5); }
// Row h (0 the fade colour .. 63 the colour itself), slot k: tileset_palette
// entry 128 + k, wide format; slots 128..255 unused.
extern uint32_t fade_wide_table[64][256];
// Row: light level 0..63; column: 5-bit channel value (32..63 unused).
extern uint32_t light_wide_r[64][64];
extern uint32_t light_wide_g[64][64];
extern uint32_t light_wide_b[64][64];
// Four 128-colour gradients through the control colours of ramp_colours.
extern uint16_t ramp16_table[4][128];
// Row r: each palette colour scaled by r/32, whitened above row 32.
extern uint16_t brightness16_table[64][256];

// After every change of game_palette: the luminance tables, then either the
// display palette (8-bit drawing) or every 16-bit table (16-bit drawing).
void BuildPaletteTables();
// A drawn frame's step of player 0's palette effect (8-bit drawing only);
// StepPaletteEffect (game/effect_drawing.h) runs it in single-player games.
void StepPaletteColours();

// Shared between the colour-table files and the lighting overlay only.
#pragma once
#include <cstdint>

// luminance_table, luminance64_table and luminance32_table from game_palette.
void ComputeLuminanceTables();
// The palette effect's weights out of 128 for counter t and end e: a for the
// level's colours, b for the effect's.
void PaletteEffectWeights(int32_t t, int32_t e, int32_t* a, int32_t* b);

// Entry (level i, 5-bit channel value j) of the light tables before its field
// shift: the channel scaled by i / 32, whitened above level 32, capped so a
// field plus its dither stays below 512. The overlay computes it directly, so
// whole rows of pixels are lit at once.
constexpr int32_t kLightTableCap = 494;
constexpr int32_t LightTableValue(int32_t i, int32_t j) {
    const int32_t v = i * j / 2 + (i > 32 ? (i - 31) * (i - 31) / 2 : 0);
    return v < kLightTableCap ? v : kLightTableCap;
}

// Shared between the colour-table files only.
#pragma once
#include <cstdint>

// luminance_table, luminance64_table and luminance32_table from game_palette.
void ComputeLuminanceTables();
// The palette effect's weights out of 128 for counter t and end e: a for the
// level's colours, b for the effect's.
void PaletteEffectWeights(int32_t t, int32_t e, int32_t* a, int32_t* b);

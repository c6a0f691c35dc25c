// The lighting overlay that applies the light grid to a view.
#pragma once
#include <cstdint>

// Applies light_grid to render_target's clip rectangle.
void DrawLightingOverlay();
// The 8 x 8 ordered dither of the 16-bit lighting, in the wide format.
extern const uint8_t light_dither_matrix[8][8];
extern uint32_t light_dither_565[8][8];
extern uint32_t light_dither_555[8][8];
void BuildLightDitherTable();

// The textured background.
#pragma once
#include <cstdint>

// Draws the textured background in place of a layer (the callers pass 7).
void DrawTexturedBackground(int32_t layer, int32_t player);

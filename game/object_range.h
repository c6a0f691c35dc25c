// Whether a position is near a local player or inside the level.
#pragma once
#include <cstdint>

// 1 when an active local player is within 960 px across and 800 px up or down.
int IsNearLocalPlayer(int32_t x, int32_t y);
// 1 when (x, y) lies within the level extended by 320 px sideways and 200 px up and down.
int IsInsideLevelMargin(int32_t x, int32_t y);

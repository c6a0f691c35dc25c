// The player's trail.
#pragma once
#include <cstdint>

// The 16-bit trail's brightening of a pixel's low and high byte.
extern uint16_t trail_glow_low[256];
extern uint8_t trail_glow_high[256];
void BuildTrailGlowTables();
void DrawTrailCircle8(int32_t cx, int32_t cy, int32_t r, const uint8_t* tint_row);
void DrawTrailCircle16(int32_t cx, int32_t cy, int32_t r);

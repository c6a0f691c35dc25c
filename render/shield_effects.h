// The shields' lens, ring and ripple effects.
#pragma once
#include <cstdint>

// floor(sqrt(i)).
extern const uint8_t (&sqrt_table)[2048];
// 128 x 128 band values the ripple draws where they are 0..3; the front end fills it.
extern uint8_t plasma_table[128 * 128];
// Filled from "Shield.Plasma" when the library has it; zero otherwise.
constexpr uint32_t kShieldPlasmaSize = 16384;
extern uint8_t shield_plasma[kShieldPlasmaSize];
// Centre (cx, cy) in view pixels, shape factors xs, ys in 1/256, radius R
// (1..45); D is 32 for the lens and, by its sign, the half of the ring and ripple.
void DrawLensEffect(int32_t cx, int32_t cy, int32_t xs, int32_t ys, int32_t R, int32_t D);
void DrawRingEffect(int32_t cx, int32_t cy, int32_t xs, int32_t ys, int32_t R, int32_t D);
void DrawRippleEffect(int32_t cx, int32_t cy, int32_t xs, int32_t ys, int32_t R, int32_t D);

// One-time game initialisation after the first video mode is set.
#pragma once
#include <cstdint>

// Builds the game-wide tables once, after the first video mode is set.
void InitGame();
// Keeps "Use &MMX Capabilities", "Use &Hardware Acceleration" and "Ambient
// &Lighting" in step with the display; the menu calls it before each build.
void UpdateGameMenuItems();
// Filled from "Shield.Plasma" when the library has it; zero otherwise.
constexpr uint32_t kShieldPlasmaSize = 16384;
extern uint8_t shield_plasma[kShieldPlasmaSize];

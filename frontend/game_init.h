// The game-wide tables built once per run, after the first video mode.
#pragma once

// Builds the game-wide tables once, after the first video mode is set.
void InitGame();
// Keeps "Use &MMX Capabilities", "Use &Hardware Acceleration" and "Ambient
// &Lighting" in step with the display; the menu calls it before each build.
void UpdateGameMenuItems();

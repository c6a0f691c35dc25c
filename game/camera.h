// The camera step of a player's movement and the camera positions.
#pragma once
#include <cstdint>

// The camera step of the player's movement tick.
void f_ingame_upd_camera(int player);
// The same, smoothed for player 0 while config has kConfigSmoothCamera (PELL2_HACK_SCROLL).
void ext_ingame_upd_camera_w(int player);
// The player's camera position (16.16 world position of the view's top-left).
int32_t* PlayerCameraX(int player);
int32_t* PlayerCameraY(int player);

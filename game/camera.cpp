#include "game/game.h"

int32_t more_ticks_left = 0;

void f_ingame_upd_camera(int) {}
int32_t* PlayerCameraX(int player) { return &players[player & 31].camera_x; }
int32_t* PlayerCameraY(int player) { return &players[player & 31].camera_y; }

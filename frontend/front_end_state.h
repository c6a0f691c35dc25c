// State of the front end that the game loop and the platform read.
#pragma once
#include <cstdint>

extern int32_t game_player_count;
extern int32_t level_exit_code; // 0 while the level runs

// The pause state the game loop and the pause menu keep, until the loop
// itself lands here: never paused, no menu, no prompt.
#include "game/game.h"

int32_t game_paused = 0;
int32_t pause_menu_open = 0;
int32_t confirm_prompt = 0;

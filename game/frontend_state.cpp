// State the game shares with the front end's menus and screens.
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "platform/platform.h"

// Each flag starts at zero, so no pause, menu request or demo is on until code sets it;
// f_game_loop itself clears only level_exit_code when it starts a level.
int32_t game_paused = 0;
int32_t pause_menu_open = 0;
int32_t game_player_count = 0;
int32_t level_exit_code = 0;

int32_t pending_save_load = 0;
int32_t save_menu_request = 0;
int32_t setup_menu_request = 0;
int32_t help_screen_request = 0;
int32_t return_snapshot_active = 0;
char return_level_name[64] = {};
int32_t attract_mode = 0;
int32_t attract_step = 0;
int32_t demo_playing = 0;
int32_t recording_macro = 0;
int32_t cheat_mode = 0;
int32_t direct_level = 0;

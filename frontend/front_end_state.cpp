// State the play sequence and the menus share.
#include "frontend/screens.h"
#include "platform/platform.h"

int32_t session_active = 0;
int32_t episode_index = 0;
int32_t game_player_count = 0;
int32_t level_exit_code = 0;

// Stand-ins for what the one-time initialisation and the menu reach in other
// parts of the game, until those parts define them.
#include "platform/platform.h"

uint8_t shield_plasma[kShieldPlasmaSize];
int32_t game_player_count = 0;
int32_t level_exit_code = 0;

// Stand-ins for what the one-time initialisation and the menu reach in other
// parts of the game, until those parts define them.
#include "platform/platform.h"

uint8_t shield_plasma[kShieldPlasmaSize];
int32_t game_player_count = 0;
int32_t level_exit_code = 0;

// The front end's option bytes (loaded from and saved to its settings file).
uint8_t textured_background_option = 1;
uint8_t mmx_support_option = 0;
uint8_t ambient_lighting_option = 1;
uint8_t low_detail_option = 0;

void InitPlasmaTable() {}

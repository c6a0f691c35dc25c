// Stand-ins for what the one-time initialisation and the menu reach in other
// parts of the game, until those parts define them.
#include "platform/platform.h"

uint8_t shield_plasma[kShieldPlasmaSize];

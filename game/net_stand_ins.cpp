// What the object code needs of the network game until that subsystem exists:
// no connection.
#include "game/game.h"

int32_t MultiplayerConnection = 0;

// What the object code needs of the network game until that subsystem exists:
// no connection, and no ids.
#include "game/game.h"

int32_t MultiplayerConnection = 0;

uint16_t MakeNetObjectId(int32_t, int32_t, int32_t, int32_t) { return 0; }

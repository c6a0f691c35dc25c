// What the host settings screen keeps until it exists: the provider, the
// private flag and the server name of the network game being set up.
#include "frontend/new_game.h"

uint8_t net_private_game = 0;
char net_server_name[kServerNameSize] = {};

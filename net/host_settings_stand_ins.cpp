// What the host settings screen keeps until it exists: the private flag, the
// join password and the server name of the network game being set up.
#include "frontend/new_game.h"
#include "net/datagram_protocol.h"

uint8_t net_private_game = 0;
char net_password[kNetPasswordSize] = {};
char net_server_name[kServerNameSize] = {};

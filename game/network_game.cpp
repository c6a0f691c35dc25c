// This machine's role in a network game; net/net_start.cpp sets it as a
// network game starts and ends.
#include "game/network_game.h"

int32_t MultiplayerConnection = 0;
int32_t is_server = 0;
int32_t is_client = 0;

// Services of the network game that the platform layer and the renderer call.
#pragma once
#include <cstdint>

#include "net/net_socket.h"

// Counts the network ids of objects made by other objects (MakeNetObjectId).
extern int32_t net_object_id_counter;

extern int32_t net_game_running;

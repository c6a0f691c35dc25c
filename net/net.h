// Services of the network game that the platform layer and the renderer call.
#pragma once
#include <cstdint>

#include "net/net_socket.h"

// Counts the network ids of objects made by other objects (MakeNetObjectId).
extern int32_t net_object_id_counter;

extern int32_t net_game_running;

// --- What the command line sets up for a network game --------------------------------------
struct ServerListEntry;
// The player limit of a hosted game (2..32; read as a signed byte).
extern int8_t max_players;
// The server a client logs in to (-W7I, -CONNECT or the join screen).
extern NetAddress server_address;
// The server browser's choice: the kept entry and the highlighted index (-1 none).
extern ServerListEntry chosen_server;
extern int32_t server_selected;
// The game port servers listen on for streams; a server address without a port gets it.
constexpr uint16_t kGameStreamPort = 10052;

// Ban list ("BANLIST.LST") and chat filter ("FILTER.LST"), read once at start-up.
void LoadBanList();
void LoadChatFilter();

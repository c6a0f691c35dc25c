// The network game as the game and object code see it: this machine's role,
// the action records they write as they play, and what else they ask of the
// network game, which stands a tier above them.
#pragma once
#include <cstdint>

#include "game/action_ids.h"

// Kind of network game, 0 = none; a network game runs while it is above 0.
extern int32_t MultiplayerConnection;
inline bool NetworkGameRunning() { return MultiplayerConnection > 0; }
// This machine's role in a network game.
extern int32_t is_server;
extern int32_t is_client;

// The network game's services; program/game_calls.cpp points the entries at
// net/ (they are there from the start), tests point them at recorders.
struct NetworkGameCalls {
    // The game's outbox of action records (a record starts with its
    // NetActionId). Server: a record for every joined client but
    // skipped_client (0 skips none); client: a record for the server.
    void (*queue_action_for_clients)(const uint8_t* action, int32_t skipped_client);
    void (*queue_action_for_server)(const uint8_t* action);
    // Server: a record of id for client alone; the caller writes its payload
    // where the returned pointer points, before the next flush.
    uint8_t* (*reserve_action_for_client)(int32_t id, int32_t client);
    // The gems a treasure hunter drops, thrown as actPLAYERADDTREASUREDIAMONDS
    // throws them on the clients (the server runs it right after queueing the
    // record, so that every machine throws the same gems).
    void (*drop_treasure_gems)(int32_t player, uint32_t seed, uint32_t first_id, int32_t count, int32_t x_px,
                               int32_t y_px, int32_t x_factor, int32_t y_factor);
    // Server: its game saw the player die (his energy gone).
    void (*server_saw_death)(int32_t player);
    // Server: the player's score to the clients (32: the teams' flags and scores).
    void (*send_score)(int player);
    // The message console: a kill's line, and any line (the oldest scrolls out).
    void (*console_kill_message)(int killer, int victim);
    void (*console_line)(const char* text);
    // This machine's client number; 255 while it has none.
    uint8_t (*own_client)();
};
extern NetworkGameCalls network_game_calls;

// Tells the other machines what became of the copter in the slot: held, let
// go or gone (network games only).
void SendCopterState(int slot);

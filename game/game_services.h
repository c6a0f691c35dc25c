// What game and object code asks of the tiers above it: network object ids
// and the return snapshot.
#pragma once
#include <cstdint>

// What game and object code asks of the network game and the front end, the
// tiers above (weapon_calls and shot_service_calls have the shots' own, and
// network_game_calls of game/network_game.h the rest of the network game's);
// program/game_calls.cpp points the entries at them.
struct GameServiceCalls {
    // The network id of a new object.
    uint16_t (*make_net_object_id)(int32_t creator, int32_t type, int32_t x, int32_t y);
    // A player warps into the secret level: keeps the game in "SAVEGAME.666"
    // and names the secret level; 0, or -1 when the snapshot could not be written.
    int32_t (*save_return_snapshot)();
};
extern GameServiceCalls game_service_calls;

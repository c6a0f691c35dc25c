// The actions the game builds here rather than at the event: a player's shot
// and a seeking shot's new target.
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "net/net_actions.h"
#include "net/net_game.h"

namespace {

constexpr int32_t kPlayerIdStep = 0x400;
constexpr int32_t kFiringUp = 8;

void Queue(const uint8_t* action, int32_t skipped_client) {
    if (is_server) QueueActionForClients(action, skipped_client);
    else QueueActionForServer(action);
}

} // namespace

void QueueAddBulletAction(int32_t player, int32_t weapon, int32_t x, int32_t y) {
    if (!NetworkGameRunning() || player < 0 || player >= kMaxPlayers) return;
    const Player& p = players[player];
    uint32_t id_number;
    int32_t skipped = 0;
    if (is_server) {
        id_number = static_cast<uint32_t>(p.net_id);
        // The shooter's own client fired the shot itself.
        skipped = p.client;
    } else {
        // A client tells only of its own players' shots.
        if (p.local == 0) return;
        id_number = static_cast<uint32_t>(player);
    }
    const uint32_t word = (id_number & 0x3FF) | static_cast<uint32_t>(player) << 10;
    uint8_t bits = static_cast<uint8_t>(weapon & 31);
    if (p.direction >= 0) bits |= 0x20;
    if (p.fire_pose == kFiringUp) bits |= 0x40;
    if (weapon >= 0 && weapon < 9 && p.powered[weapon]) bits |= 0x80;
    uint8_t action[8] = {actADDBULLET, 0, 0, bits};
    PutU16(action + 1, word);
    PutU16(action + 4, static_cast<uint32_t>(x >> 16));
    PutU16(action + 6, static_cast<uint32_t>(y >> 16));
    Queue(action, skipped);
}

void QueueChangeTargetAction(int slot, int32_t target) {
    if (!NetworkGameRunning() || !objects || !object_net_ids || slot < 1 || slot >= object_capacity) return;
    uint32_t wire_target;
    if (target >= CREATOR_PLAYER) {
        const int32_t n = target - CREATOR_PLAYER;
        if (n >= kMaxPlayers) return;
        Player& p = players[n];
        wire_target = static_cast<uint32_t>(CREATOR_PLAYER + kPlayerIdStep * n) + (static_cast<uint32_t>(p.net_id) & 0x3FF);
        p.net_id = static_cast<int32_t>(static_cast<uint32_t>(p.net_id) + 1);
    } else {
        if (target < 1 || target >= object_capacity) return;
        wire_target = object_net_ids[target];
    }
    // Every machine's copy of a seeking shot picks targets; a client tells
    // only of its own players' shots, whose aim the others then take.
    if (!is_server) {
        const int32_t shooter = objects[slot].creator - CREATOR_PLAYER;
        if (shooter < 0 || shooter >= kMaxPlayers || players[shooter].local == 0) return;
    }
    uint8_t action[5] = {actCHANGETARGET};
    PutU16(action + 1, object_net_ids[slot]);
    PutU16(action + 3, wire_target);
    Queue(action, 0);
}

// This machine's role in a network game (net/net_start.cpp sets it as a
// network game starts and ends), and the copter's record for the others.
#include "game/network_game.h"

#include <cstddef>

#include "game/object_array.h"

int32_t MultiplayerConnection = 0;
int32_t is_server = 0;
int32_t is_client = 0;

namespace {

// actCOPTERSTATE as it goes over the wire.
struct CopterStateAction {
    uint8_t id;          // actCOPTERSTATE in bits 0-5
    uint8_t object[2];   // the copter's network id, little-endian
    uint8_t holder;      // bits 0-4 player, 5-6 state code, bit 7 held
};
static_assert(sizeof(CopterStateAction) == 4);
static_assert(offsetof(CopterStateAction, object) == 1);
static_assert(offsetof(CopterStateAction, holder) == 3);

uint8_t StateCode(uint8_t state) {
    switch (state) {
    case STATE_DONE: return 0;
    case STATE_KILL: return 1;
    case STATE_HELD: return 2;
    default: return 3;
    }
}

} // namespace

void SendCopterState(int slot) {
    if (!NetworkGameRunning()) return;
    const GameObject* o = ObjectFromSlot(slot);
    if (!o) return;
    const uint16_t id = object_net_ids ? object_net_ids[slot] : 0;
    CopterStateAction a{};
    a.id = actCOPTERSTATE;
    a.object[0] = static_cast<uint8_t>(id & 0xFF);
    a.object[1] = static_cast<uint8_t>(id >> 8);
    a.holder = static_cast<uint8_t>(StateCode(o->state) << 5);
    if (o->aux1 >= CREATOR_PLAYER) a.holder |= static_cast<uint8_t>(0x80 | (o->aux1 & 31));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&a);
    if (is_server)
        network_game_calls.queue_action_for_clients(bytes, 0);
    else
        network_game_calls.queue_action_for_server(bytes);
}

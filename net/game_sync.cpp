// The object-state sync a client asks for when its level starts: one bit per
// object slot, set while the server's object is still there (or its
// generator's object, its trigger, its crate).
#include <cstring>

#include "game/behaviours.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "net/net_game.h"
#include "net/net_wire.h"
#include "objects/objects.h"

namespace {

constexpr int32_t kSyncBatch = 256;
constexpr uint8_t kCarriedFlag = 8;
constexpr uint8_t kDestroyed = 17;
constexpr uint8_t kScenerySettled = 3;

// The object a generator made lives while its slot runs for this generator.
bool GeneratedObjectAlive(int32_t generator) {
    const int32_t made = objects[generator].aux1;
    if (made <= 0) return false;
    const GameObject* o = ObjectFromSlot(made);
    return o && o->proc != Behaviour::None && o->creator == CREATOR_EVENT_MAP + generator;
}

bool TriggerOn(const GameObject& o) { return o.aux4 >= 0 && o.aux4 < 32 && trigger_states[o.aux4] != 0; }

bool ObjectPresent(int32_t slot) {
    GameObject& o = objects[slot];
    switch (o.proc) {
    // Taken or killed, and on its way out: a client that starts its level
    // meanwhile heard nothing of it.
    case Behaviour::None:
    case Behaviour::KillAnimBehaviour: return false;
    case Behaviour::ObjectGeneratorBehaviour: return GeneratedObjectAlive(slot);
    case Behaviour::DestructSceneryBehaviour: return o.state != kDestroyed && o.state != kScenerySettled;
    case Behaviour::TriggerScenery: return TriggerOn(o);
    case Behaviour::GemCrateBehaviour: return o.state != kDestroyed;
    default: return true;
    }
}

} // namespace

void ServerSendGameSync(int32_t client) {
    if (!objects || client < 1 || client >= NET_CLIENT_RECORDS || !net_clients[client].stream) return;
    uint8_t packet[6 + kSyncBatch / 8];
    for (int32_t first = 0; first < object_capacity; first += kSyncBatch) {
        const int32_t count = object_capacity - first < kSyncBatch ? object_capacity - first : kSyncBatch;
        const int32_t n = count - 1;
        std::memset(packet, 0, sizeof packet);
        packet[1] = st_SC_GAMESYNC;
        packet[2] = static_cast<uint8_t>(n);
        PutU16(packet + 3, static_cast<uint32_t>(first));
        for (int32_t i = 0; i < count; ++i) {
            GameObject& o = objects[first + i];
            // The base remembers that its flag was carried when the state went out.
            if (o.proc == Behaviour::FlagBaseBehaviour && o.state == kCarriedFlag) o.aux8 = 1;
            if (ObjectPresent(first + i)) packet[5 + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
        }
        NetSendPrivateSecurePacket(net_clients[client].stream, packet, static_cast<uint32_t>(6 + n / 8));
    }
}

void ClientApplyGameSync(const uint8_t* packet) {
    if (!objects || !object_net_ids) return;
    StreamPacket sync;
    if (DecodeStreamPacket(packet, packet[0], &sync)) return;
    const int32_t first = sync.game_sync.first_slot;
    for (int32_t i = 0; i <= sync.game_sync.n; ++i) {
        const int32_t slot = first + i;
        if (slot >= object_capacity) break;
        GameObject& o = objects[slot];
        if (o.proc == Behaviour::None) continue;
        const bool present = (sync.game_sync.bitmap.data[i / 8] >> (i % 8)) & 1;
        switch (o.proc) {
        case Behaviour::ObjectGeneratorBehaviour:
            if (present) {
                if (!GeneratedObjectAlive(slot)) o.aux6 = 1;
            } else if (GeneratedObjectAlive(slot)) {
                RemoveObject(o.aux1);
            }
            break;
        case Behaviour::DestructSceneryBehaviour:
            if (!present) {
                if (o.state == STATE_START) RunBehaviour(o.proc, slot);
                objects[slot].state = kScenerySettled;
            }
            break;
        case Behaviour::TriggerScenery:
            if (o.aux4 >= 0 && o.aux4 < 32) trigger_states[o.aux4] = present ? 1 : 0;
            break;
        case Behaviour::GemCrateBehaviour:
            if (!present) o.state = kDestroyed;
            break;
        default:
            if (!present) RemoveObject(slot);
            break;
        }
    }
}

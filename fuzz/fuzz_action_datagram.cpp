// Action datagrams come from peers. Input: a selector byte (bit 0: the
// server's type 7, else a client's type 8; bit 7: the action header comes
// from the input too), then the actions; the header and checksum are made
// around them (the action header so that the receiver reads every record:
// level 0, first record 0, 255 records announced). Each record a reader takes
// must write back and read again as the same action, and a datagram that
// holds its header as the same datagram. Then the game's own handlers apply
// it to a small battle with live objects and players (the same game again for
// every input): every handler must get a whole record inside the datagram,
// the server must relay only what it applied (and only about the sender's own
// players), and its channels must keep what they hold within their bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "net/action_effects.h"
#include "net/console.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "net/net_wire.h"
#include "platform/platform.h"

namespace {

const uint8_t* datagram_start;
int32_t datagram_length;

void CheckInside(const uint8_t* record) {
    int32_t at = static_cast<int32_t>(record - datagram_start);
    if (at < ACTION_HEADER_SIZE || at + net_action_size[record[0] & NET_ACTION_ID_MASK] > datagram_length) abort();
}

constexpr int32_t kSlots = 96;
GameObject object_slots[kSlots], saved_objects[kSlots];
uint16_t id_slots[kSlots], saved_ids[kSlots];
Player saved_players[kMaxPlayers];
int32_t saved_high_water;

ServerActionHandler game_server_handlers[actLAST];
ClientActionHandler game_client_handlers[actLAST];
int32_t sender = -1;
bool last_applied = false;

// The record an action names as its player, for those a client may only send
// about its own players; -1 for the others.
int32_t NamedPlayer(const uint8_t* a) {
    switch (a[0] & NET_ACTION_ID_MASK) {
    case actOBJECTCOLLISION: return a[3] & 31;
    case actPLAYERSTOMP: return a[2];
    case actOBJECTPICKUP: case actOBJECTPICKUPGEM: case actOBJECTHITEXPLODE: return a[3];
    case actADDBULLET: return (a[1] | a[2] << 8) >> 10 & 31;
    default: return -1;
    }
}

bool Near(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t reach_x, int32_t reach_y) {
    return std::llabs(int64_t{ax} - bx) <= int64_t{reach_x} << 16 &&
           std::llabs(int64_t{ay} - by) <= int64_t{reach_y} << 16;
}

// Whether the sender's players could have done what a relayed record says,
// as the game stood when the datagram arrived.
bool WithinReach(const uint8_t* a) {
    switch (a[0] & NET_ACTION_ID_MASK) {
    case actPLAYERSTOMP: {
        const Player &victim = saved_players[a[1] & 31], &stomper = saved_players[a[2] & 31];
        return Near(victim.x, victim.y, stomper.x, stomper.y, kStompReach, kStompReach);
    }
    case actOBJECTCOLLISION: case actOBJECTKILL: case actOBJECTSTOMP: case actOBJECTUNFREEZE:
    case actOBJECTUNFREEZEKILL: case actOBJECTPICKUP: case actOBJECTEXPLODE: case actOBJECTHITEXPLODE: {
        const uint16_t id = static_cast<uint16_t>(a[1] | a[2] << 8);
        for (int slot = 1; slot < kSlots; ++slot) {
            if (saved_ids[slot] != id || saved_objects[slot].proc == Behaviour::None) continue;
            const GameObject& o = saved_objects[slot];
            for (const Player& p : saved_players)
                if (p.active && p.client == sender && Near(o.x, o.y, p.x, p.y, kObjectReachX, kObjectReachY))
                    return true;
            return false;
        }
        return true;  // an object made while reading (a shard): not the level's
    }
    default: return true;
    }
}

ActionOutcome ServerApplies(uint8_t* record, const ActionFrom& from) {
    CheckInside(record);
    ServerActionHandler h = game_server_handlers[record[0] & NET_ACTION_ID_MASK];
    const ActionOutcome outcome = h ? h(record, from) : ActionOutcome{ActionVerdict::applied, {}};
    last_applied = outcome.verdict == ActionVerdict::relayed;
    return outcome;
}

void ClientApplies(const uint8_t* record) {
    CheckInside(record);
    if (ClientActionHandler h = game_client_handlers[record[0] & NET_ACTION_ID_MASK]) h(record);
}

// Sees every queued record: a relay (a record of the datagram itself) must
// follow an applied action; anything queued while a client's datagram is
// read may only name that client's players.
void Watch(bool, int32_t, const uint8_t* action, uint32_t) {
    if (sender < 0) return;
    const bool relay = action >= datagram_start && action < datagram_start + datagram_length;
    if (relay && (!last_applied || !WithinReach(action))) abort();
    const int32_t n = NamedPlayer(action);
    if (n >= 0 && (n >= kMaxPlayers || players[n].client != sender)) abort();
}

// A battle on the server's side: the host plays player 0, client 1 player 1,
// client 2 players 2 and 3, client 7 player 4, all near each other, and
// client 1 player 5 far away; live objects of several kinds carry the ids
// the seeds use (060Ah up), the last two (0612h, a bat, and 0613h, a frozen
// one) far from everybody but player 5.
bool Setup() {
    InstallNetActionHandlers();
    for (int id = 0; id < actLAST; ++id) {
        game_server_handlers[id] = server_action_handlers[id];
        game_client_handlers[id] = client_action_handlers[id];
        server_action_handlers[id] = ServerApplies;
        client_action_handlers[id] = ClientApplies;
    }
    for (int c : {1, 2, 7, 15}) net_clients[c].state = kClientJoined;
    net_action_sends = {[](int32_t, uint8_t*, int32_t n) { return n <= ACTION_DATAGRAM_MAX || (abort(), false); },
                        [](uint8_t*, int32_t n) { return n <= ACTION_DATAGRAM_MAX || (abort(), false); }, nullptr};
    net_action_sink = Watch;
    sound_enabled = 0;
    MultiplayerConnection = 1;
    game_mode = kBattleMode;
    level_state.level_max_px_x = 2047;
    level_state.level_max_px_y = 1023;
    level_state.score_limit = 50;
    InitShotTypes();
    InitObjectTypes();
    objects = object_slots;
    object_net_ids = id_slots;
    object_capacity = kSlots;
    object_high_water = object_free_hint = 1;
    const int clients[6] = {0, 1, 2, 2, 7, 1};
    for (int n = 0; n < 6; ++n) {
        Player& p = players[n];
        p.active = 1;
        p.local = n == 0;
        p.client = clients[n];
        p.energy = 5;
        p.lives = 3;
        p.x = (n < 5 ? 100 + 50 * n : 1700) << 16;
        p.y = 100 << 16;
        p.pickup_counts[1] = 12;
        p.shield_ticks = n == 3 ? 400 : 0;
    }
    // A bat, a gem, an energy pickup, a copter held by player 2, a coin, a
    // frozen bat, two flags, and far away a bat and a frozen bat.
    const int types[] = {108, 63, 72, 226, 44, 108, 244, 244, 108, 108};
    for (int i = 0; i < 10; ++i) {
        const int x = i < 8 ? 200 + 20 * i : 1600 + 100 * (i - 8);
        const int slot = SpawnObject(x << 16, 100 << 16, types[i], CREATOR_EVENT_MAP);
        if (!slot) continue;
        object_net_ids[slot] = static_cast<uint16_t>(0x060A + i);
        if (objects[slot].proc == Behaviour::None) objects[slot].proc = Behaviour::KillAnimBehaviour;
    }
    objects[4].aux1 = CREATOR_PLAYER + 2;
    objects[4].state = STATE_HELD;
    players[2].carrier = 5;
    objects[6].freeze = 40;
    objects[10].freeze = 40;
    for (int f = 0; f < 2; ++f) {
        objects[7 + f].proc = Behaviour::FlagBaseBehaviour;
        flag_slot[f] = 7 + f;
    }
    // The harness itself: every object is there and found by its id.
    for (int i = 0; i < 10; ++i)
        if (objects[1 + i].proc == Behaviour::None || object_net_ids[1 + i] != 0x060A + i) abort();
    std::memcpy(saved_objects, object_slots, sizeof saved_objects);
    std::memcpy(saved_ids, id_slots, sizeof saved_ids);
    std::memcpy(saved_players, players, sizeof saved_players);
    saved_high_water = object_high_water;
    return true;
}

// Every input starts from the same game.
void Restore() {
    std::memcpy(object_slots, saved_objects, sizeof saved_objects);
    std::memcpy(id_slots, saved_ids, sizeof saved_ids);
    std::memcpy(players, saved_players, sizeof saved_players);
    object_high_water = saved_high_water;
    object_free_hint = 1;
    ClearTeamScores();
    ConsoleClear();
    InitNetActions();
    game_ticks = 0;
    SeedRandom(1);
}

} // namespace

// Made before the first input, so that the time limit of an input covers its
// own work only, also on a busy machine.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool own_header = (data[0] & 0x80) != 0;
    const int32_t made = own_header ? DATAGRAM_HEADER_SIZE : ACTION_HEADER_SIZE;
    if (size < 1 || static_cast<int32_t>(size) - 1 > DATAGRAM_MAX_SIZE - made) return 0;
    uint8_t datagram[DATAGRAM_MAX_SIZE] = {};
    const int32_t length = static_cast<int32_t>(made + size - 1);
    datagram[2] = (data[0] & 1) ? dg_SC_ACTIONS : dg_CS_ACTIONS;
    datagram[3] = (data[0] >> 1) & 0x3F;
    if (!own_header) datagram[ACTION_COUNT_AT] = 255;
    std::memcpy(datagram + made, data + 1, size - 1);
    StampDatagramChecksum(datagram, length);

    Datagram d;
    const char* fault = DecodeDatagram(datagram, length, &d);
    // Only a datagram cut inside its action header is no datagram of its type.
    if (fault && length >= ACTION_HEADER_SIZE) abort();
    if (fault) d.actions = {};
    for (int32_t i = 0; i < d.actions.count; ++i) {
        const uint8_t* record = datagram + d.actions.offsets[i];
        int32_t size_of = net_action_size[record[0] & NET_ACTION_ID_MASK];
        if (d.actions.offsets[i] + size_of > length) abort();
        NetActionValues first, second;
        if (DecodeNetAction(record, size_of, &first)) abort();
        uint8_t out[16];
        if (EncodeNetAction(first, out) != size_of) abort();
        if (DecodeNetAction(out, size_of, &second) || !SameNetAction(first, second)) abort();
    }

    if (!fault) {
        uint8_t once[DATAGRAM_MAX_SIZE];
        int32_t n = EncodeDatagram(d, once);
        Datagram again;
        if (n == 0 || DecodeDatagram(once, n, &again) || !SameDatagram(d, again)) abort();
    }

    Restore();
    datagram_start = datagram;
    datagram_length = length;
    if (datagram[2] == dg_CS_ACTIONS) {
        is_server = 1;
        sender = 2;
        ApplyClientActions(datagram, length, 2);
        sender = -1;
    } else {
        is_server = 0;
        ApplyServerActions(datagram, length);
    }
    for (const ActionChannel& c : server_action_channels) {
        const int32_t kept = RecordsFrom(c.oldest, c.next);
        if (kept < 0 || kept > ACTION_CHANNEL_RECORDS || RecordsFrom(c.oldest, c.unsent) < 0 ||
            RecordsFrom(c.unsent, c.next) < 0)
            abort();
    }
    return 0;
}

// State datagrams come from the clients (type 1) and the server (type 2).
// Input: a side byte (even: the server reads a type 1 from client 1; odd: a
// client reads a type 2), then the datagram, its checksum made right so the
// appliers are reached. Players of client 1, the host and one of our own
// stand in a small level with one loaded animation set.
#include <cstdint>
#include <cstring>

#include "game/game_state.h"
#include "net/datagram_protocol.h"
#include "net/frame_work.h"
#include "net/net_game.h"
#include "net/net_wire.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

uint16_t frames[4] = {1, 2, 3, 4};

void SetUpWorld() {
    std::memset(players, 0, sizeof players);
    for (NetClientRecord& r : net_clients) {
        std::memset(&r, 0, sizeof r);
        std::memset(r.players, NO_PLAYER, sizeof r.players);
    }
    anims_in_use = 4;
    anim_set_first[anim_set::PELL] = 1;
    for (uint32_t a = 1; a < 4; ++a) anim_records[a] = AnimRecord{static_cast<uint16_t>(a + 1), 0, frames};
    level_state.level_max_x = 0x1FF0000;
    level_state.level_max_y = 0xFF0000;
    for (int n = 0; n < kMaxPlayers; ++n) {
        players[n].client = n < 4 ? 0 : n < 8 ? 1 : 255;
        players[n].active = n < 9 ? 2 : 0;
        players[n].form = n == 5 ? 999 : 54;
        players[n].anim = static_cast<uint16_t>(n == 6 ? 700 : 1);
        players[n].energy = 5;
    }
    players[8].local = 9;
    net_clients[1].state = kClientJoined;
    net_clients[1].players[0] = 4;
    net_clients[1].players[1] = 5;
    net_clients[1].players[3] = 6;
    game_ticks = 100;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > DATAGRAM_MAX_SIZE + 1) return 0;
    SetUpWorld();
    NetDatagram record{};
    record.length = static_cast<int32_t>(size - 1);
    std::memcpy(record.data, data + 1, size - 1);
    if (record.length >= DATAGRAM_HEADER_SIZE) StampDatagramChecksum(record.data, record.length);
    if (data[0] & 1) ClientReadGameState(&record);
    else ServerReadPlayerState(&record, 1);
    for (const Player& p : players)
        if (p.x < 0 || p.x > level_state.level_max_x || p.y < 0 || p.y > level_state.level_max_y) __builtin_trap();
    return 0;
}

// Network ids of objects: the same object has the same id on every machine.
// Objects placed by the level get an id from their tile and type; objects
// made by players and by other objects count up, 1024 ids per maker.
#include "game/game_state.h"
#include "net/net.h"
#include "platform/wrap32.h"

int32_t net_object_id_counter = 0;

uint16_t MakeNetObjectId(int32_t creator, int32_t type, int32_t x, int32_t y) {
    if (creator < CREATOR_EVENT_MAP) {
        const int32_t n = net_object_id_counter;
        net_object_id_counter = WrapAdd(n, 1);
        return static_cast<uint16_t>(0x8000 | (n & 0x3FF));
    }
    if (creator < CREATOR_PLAYER) {
        const uint32_t width = static_cast<uint32_t>(level_state.level_max_tile_x + 1);
        return static_cast<uint16_t>((width * static_cast<uint32_t>(y >> 21) + static_cast<uint32_t>(type) * 1024 +
                                      static_cast<uint32_t>(x >> 21)) & 0x7FFF);
    }
    // Only players 0..31 exist; a larger number cannot name one.
    const int32_t n = (creator - CREATOR_PLAYER) & 31;
    Player& p = players[n];
    const int32_t counter = p.net_id;
    p.net_id = WrapAdd(counter, 1);
    return static_cast<uint16_t>(((32 + n) << 10) | (counter & 0x3FF));
}

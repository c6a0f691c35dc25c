// The ice shards a frozen object or player bursts into.
#include "game/ice_shards.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "resources/sound_ids.h"

namespace {

// Ends the freeze of an object or player, then spawns a random number of shards at its position
// and plays one crushing sound, which is heard even if the object array runs out of room.
constexpr int kIceShardAnim = 44; // PICKUPS +44..+47

} // namespace

void ShatterFrozenObject(int32_t target, int32_t size) {
    int32_t x, y;
    if (target >= 0 && target < CREATOR_PLAYER) {
        GameObject* o = ObjectFromSlot(target);
        if (!o) return;
        o->freeze = 0;
        x = o->x;
        y = o->y;
    } else {
        // Only the 32 player records lie behind 0x8000; any other id is refused.
        Player* p = PlayerFromId(target);
        if (!p) return;
        p->freeze = 0;
        x = p->x;
        y = p->y;
    }
    const uint32_t r = RandomDraw();
    // Size 0 gives 16 to 31 shards, size 1 gives 32 to 47 and any other size 6 to 13. A draw
    // ending in binary 0101 makes 21, 37 or 11.
    const uint32_t n = size == 0 ? 16 + (r & 15) : size == 1 ? 32 + (r & 15) : 6 + (r & 7);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t r1 = RandomDraw();
        const uint32_t r2 = RandomDraw();
        // Scatters by about a quarter pixel to either side, and below by up to half a pixel
        // upwards.
        const int32_t sx = WrapAdd(WrapSub(x, 0x3FFF), static_cast<int32_t>(r2 & 0x7FFF));
        const int32_t sy = WrapSub(y, static_cast<int32_t>(r1 & 0x7FFF));
        const int shard = SpawnObject(sx, sy, object_type::SHARD, 0);
        if (!shard) break;
        const uint32_t r3 = RandomDraw();
        objects[shard].anim = static_cast<uint16_t>(anim_set_first[anim_set::PICKUPS] + kIceShardAnim + (r3 & 3));
    }
    PlaySoundAt(x, y, sound_id::COMMON_ICECRUSH, 0, 0);
}

// The lowest slot running a behaviour (the swarm's leader), asked by every
// member of a swarm each tick: during the object pass the slot below which no
// object runs the behaviour is remembered, and a spawn lowers it.
#include <algorithm>

#include "game/object_array.h"
#include "game/object_grid.h"
#include "game/object_grid_internal.h"

namespace {

constexpr int kCacheSize = 4;

struct LowestCache {
    Behaviour proc;
    int32_t from; // no slot below runs proc
};

LowestCache lowest[kCacheSize];
int lowest_count = 0;

// The tests' proof of the cache: the answer a scan from slot 1 gives.
void CheckAnswer(Behaviour proc, int32_t end, int found) {
    int scanned = 0;
    for (int32_t s = 1; s < end && !scanned; ++s)
        if (objects[s].proc == proc) scanned = s;
    if (scanned != found) object_grid_check("lowest slot of a behaviour missed", scanned, ObjectGridCurrentSlot());
}

} // namespace

void ClearLowestSlots() { lowest_count = 0; }

void LowestSlotSpawned(int slot) {
    // A lower slot may now run any behaviour.
    for (int i = 0; i < lowest_count; ++i) lowest[i].from = std::min(lowest[i].from, slot);
}

int LowestSlotRunning(Behaviour proc) {
    const int32_t end = std::min(object_high_water, object_capacity);
    LowestCache* cache = nullptr;
    if (ObjectGridUsable()) {
        for (int i = 0; i < lowest_count; ++i)
            if (lowest[i].proc == proc) cache = &lowest[i];
        if (!cache && lowest_count < kCacheSize) {
            cache = &lowest[lowest_count++];
            *cache = {proc, 1};
        }
    }
    int found = 0;
    for (int32_t s = cache ? std::max(cache->from, 1) : 1; s < end; ++s)
        if (objects[s].proc == proc) {
            found = s;
            break;
        }
    if (cache) {
        cache->from = found ? found : std::max(end, 1);
        if (object_grid_check) CheckAnswer(proc, end, found);
    }
    return found;
}

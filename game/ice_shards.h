// The ice shards a frozen object or player bursts into.
#pragma once
#include <cstdint>

// Scatters ice shards around an object (target below 0x8000 is a slot) or a
// player (0x8000 + n) and ends its freeze. size 0 and 1 are the big showers.
void ShatterFrozenObject(int32_t target, int32_t size);

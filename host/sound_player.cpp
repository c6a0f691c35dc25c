// The module player's clock. A tick lasts 2.5 / tempo seconds, so tempo 125
// gives 50 ticks a second. Rows and notes are not played yet: a started module
// keeps its position and stays silent.
#include "host/sound_kit_internal.h"

void PlayerTick(KitState&) {}

uint32_t PlayerTickFrames(const KitState& k) {
    uint32_t tempo = k.module.tempo >= 32 ? k.module.tempo : 125;
    uint32_t frames = k.format.rate * 5 / (2 * tempo);
    return frames ? frames : 1;
}

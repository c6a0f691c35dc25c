// The invisible light objects the view lighting reads (light_type and
// light_intensity of every live object) and the crackling fire loop.
#include "game/event_map.h"
#include "game/object_array.h"
#include "game/sound_channels.h"
#include "objects/devices.h"
#include "objects/objects.h"
#include "platform/game_units.h"
#include "platform/wrap32.h"
#include "render/render.h"

namespace {

int32_t Param(const GameObject& o, int offset, int width) {
    // Positions have 16 fraction bits and tiles are 32 pixels, so >> 21 gives the tile: pixel 100
    // lies in tile 3. Using the origin keeps the lookup on the object's own event even if it has
    // moved.
    return GetEventParam(o.origin_x >> 21, o.origin_y >> 21, offset, width);
}

} // namespace

void StaticLightBehaviour(int slot) {
    if (objects[slot].state == STATE_DEACTIVATE) DeactivateObject(slot);
}

void PulsingLightBehaviour(int slot) {
    GameObject& o = objects[slot];
    if (o.state == STATE_DEACTIVATE) {
        DeactivateObject(slot);
        return;
    }
    if (o.state == STATE_START) {
        const int32_t speed = Param(o, 0, 8);
        // A speed of 0 would freeze the light at one brightness, so it becomes 16, a period of 64
        // ticks.
        o.aux1 = speed == 0 ? 16 : speed;
        // Each unit shifts the phase by 64 of 1024 steps, so neighbouring lights can pulse out of
        // step.
        o.aux2 = Param(o, 8, 4) * 64;
        o.state = STATE_REST;
    }
    // 1 to 21: one period every 1024 / speed ticks.
    const int32_t e = sine_table[WrapAdd(WrapMul(o.aux1, game_ticks), o.aux2) & 0x3FF];
    o.light_intensity = static_cast<uint8_t>(e / 6000 + 11);
}

void FireSoundBehaviour(int slot) {
    GameObject& o = objects[slot];
    if (o.state == STATE_DEACTIVATE) {
        DeactivateObject(slot);
        return;
    }
    if (o.state == STATE_START) {
        o.aux1 = Param(o, 0, 8);
        o.state = STATE_REST;
    }
    if (o.aux1 == 0) return;
    // Two waves of different speed make the crackle uneven; together they repeat after 512 ticks.
    const int32_t volume = 128 + sine_table[WrapMul(game_ticks, 4) & 0x3FF] / 8192 +
                           sine_table[WrapMul(game_ticks, 6) & 0x3FF] / 8192;
    const int32_t channel = PlayLoopingSoundAt(o.x, o.y, sound_id::COMMON_BURNIN, volume, 0, o.aux11 & 0xFF);
    // The low byte of aux11 carries the channel to the next tick's call, and the upper 24 bits are
    // kept.
    o.aux11 = static_cast<int32_t>((static_cast<uint32_t>(o.aux11) & ~0xFFu) | (static_cast<uint32_t>(channel) & 0xFFu));
}

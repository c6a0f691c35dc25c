// Short-lived objects that only look and sound: shards and debris, one-shot
// animations, smoke rings, air bubbles and the falling airboard.
#include "game/anim_frames.h"
#include "game/event_map.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "game/object_range.h"
#include "game/sound_channels.h"
#include "game/tile_events.h"
#include "game/tile_solidity.h"
#include "objects/objects.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

constexpr int kQueenDebrisAnim = 4; // QUEEN +4 thuds when it lands

bool UnderWater(int32_t y) { return y > level_state.water_level; }
int32_t Gravity(int32_t y) { return UnderWater(y) ? level_state.gravity / 4 : level_state.gravity; }
int64_t Size(int32_t v) { return v < 0 ? -static_cast<int64_t>(v) : v; }

// Five draws: a little sideways and up, a throw of up to 4 px per tick, a
// random first frame.
void ScatterStart(GameObject& o) {
    // All five numbers are drawn up front, in a fixed order, so a shard with no loaded frames or
    // one under water uses up as many draws as any other.
    const uint32_t r1 = RandomDraw(), r2 = RandomDraw(), r3 = RandomDraw(), r4 = RandomDraw(), r5 = RandomDraw();
    o.x = WrapAdd(o.x, static_cast<int32_t>(r1 & 0x7FFF) - 0x3FFF);
    o.y = WrapSub(o.y, static_cast<int32_t>(r2 & 0x7FFF) + 0x4000);
    // The mask gives 0 to 32767; less 16383 and times 16 that is -262128 to 262144, or 4 px per
    // tick either way in 16.16. The vertical throw can point down as well as up.
    o.speed_x = (static_cast<int32_t>(r3 & 0x7FFF) - 0x3FFF) * 16;
    o.speed_y = (static_cast<int32_t>(r4 & 0x7FFF) - 0x4000) * 16;
    if (UnderWater(o.y)) {
        o.speed_y >>= 2;
        o.speed_x >>= 2;
    }
    if (o.speed_x < 0) o.direction = -1;
    const int32_t count = AnimFrameCount(o.anim);
    o.frame_index = static_cast<uint8_t>(count ? static_cast<int32_t>(r5 & 0x3FFF) % count : 0);
    o.state = STATE_ACTIVATED;
}

void Move(GameObject& o) {
    o.x = WrapAdd(o.x, o.speed_x);
    o.y = WrapAdd(o.y, o.speed_y);
}

// Shards and bones: fly, bounce off the floor at half the speed until the
// bounce is too small, then vanish; also gone away from every local player.
void BouncingDebrisStep(int slot, bool bone) {
    GameObject& o = objects[slot];
    Move(o);
    bool gone = false;
    if (IsSolidAt(o.x, WrapAdd(o.y, 5 * kPx))) {
        if (o.aux6 != 0) {
            if (bone) {
                // A bone sounds louder the harder it hits: at 2 px per tick, 131072 / 8192 + 32
                // gives a volume of 48. The frequency is lowered from 22050 by a random amount of
                // up to 4095.
                const int32_t volume = static_cast<int32_t>(Size(o.speed_y / 8192)) + 32;
                PlaySoundAt(o.x, o.y, o.aux6, volume, 22050 - static_cast<int32_t>(RandomDraw() & 0xFFF));
            } else {
                PlaySoundAt(o.x, o.y, o.aux6, 0, 0);
            }
        }
        // Landing at 2 px per tick sends it back up at 1. A shard ends once the halved speed is
        // below 4096, so on landing at less than an eighth of a pixel per tick; a bone ends below
        // 0x4000, so at less than half a pixel. Bounce ticks add no gravity.
        const int32_t half = o.speed_y / 2;
        o.speed_y = WrapSub(0, half);
        if (Size(half) < (bone ? 0x4000 : 4096)) gone = true;
    } else {
        o.speed_y = WrapAdd(o.speed_y, Gravity(o.y));
    }
    AnimateObject(o, 4);
    if (!IsNearLocalPlayer(o.x, o.y)) gone = true;
    SubmitObjectSprite(slot);
    // Removal waits until here so that the last position is still drawn and nothing in this step
    // touches the slot afterwards.
    if (gone) RemoveObject(slot);
}

void EndOnOutsideStates(int slot) { RemoveObject(slot); }

} // namespace

void ShardBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: ScatterStart(o); break;
    case STATE_KILL:
    case STATE_DEACTIVATE: EndOnOutsideStates(slot); break;
    case STATE_ACTIVATED: BouncingDebrisStep(slot, false); break;
    default: break;
    }
}

void BoneDebrisBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: ScatterStart(o); break;
    case STATE_KILL:
    case STATE_DEACTIVATE: EndOnOutsideStates(slot); break;
    case STATE_FREEZE: FrozenStep(slot); break;
    case STATE_ACTIVATED: BouncingDebrisStep(slot, true); break;
    default: break;
    }
}

void FlyingDebrisBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: ScatterStart(o); return;
    case STATE_KILL:
    case STATE_DEACTIVATE: EndOnOutsideStates(slot); return;
    case STATE_FREEZE: FrozenStep(slot); return;
    case STATE_ACTIVATED:
    case STATE_STILL: break;
    default: return;
    }
    Move(o);
    // It lands once; after that it drops through the floor.
    if (o.counter == 0 && IsSolidAt(o.x, WrapAdd(o.y, 5 * kPx))) {
        // A nonzero counter marks the landing and turns off the floor test above, which leaves
        // gravity to pull the piece on down; speed_x is kept, so it goes on moving sideways.
        o.speed_y = 0;
        o.counter = 1;
        o.state = STATE_STILL;
        if (o.anim == anim_set_first[anim_set::QUEEN] + kQueenDebrisAnim)
            PlaySoundAt(o.x, o.y, sound_id::COMMON_BASE1, 50, 0);
    } else {
        o.speed_y = WrapAdd(o.speed_y, Gravity(o.y));
    }
    AnimateObject(o, 4);
    if (!IsNearLocalPlayer(o.x, o.y)) {
        RemoveObject(slot);
        return;
    }
    SubmitObjectSprite(slot);
}

void OneShotEffectBehaviour(int slot) {
    GameObject& o = objects[slot];
    o.counter = WrapAdd(o.counter, 1);
    // Steps on every fourth call, so from 0 an animation of 3 frames is drawn for 11 calls and
    // removed on the 12th. The state is not looked at, so a kill or deactivate state does not cut
    // it short.
    if ((o.counter & 3) == 0 && ++o.frame_index >= AnimFrameCount(o.anim)) {
        RemoveObject(slot);
        return;
    }
    SetObjectFrame(o);
    SubmitObjectSprite(slot);
}

void SmokeRingBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_KILL:
    case STATE_DEACTIVATE: EndOnOutsideStates(slot); return;
    case STATE_START: {
        const uint32_t r1 = RandomDraw(), r2 = RandomDraw();
        // aux1 is the wobble's phase and aux2 the frame clock. A ring facing left starts half a
        // turn on, at 512 to 639 of 1024, where the sine has the opposite sign; one draw serves
        // both the clock and the first frame. The ring moves and is drawn on this same tick.
        o.aux1 = (o.direction < 0 ? 512 : 0) + static_cast<int32_t>(r1 & 0x7F);
        o.aux2 = static_cast<int32_t>(r2 & 0x7F);
        const int32_t count = AnimFrameCount(o.anim);
        o.frame_index = static_cast<uint8_t>(count ? static_cast<int32_t>(r2 & 0x7F) % count : 0);
        o.state = STATE_STILL;
        break;
    }
    default: break;
    }
    const int32_t old_aux2 = o.aux2;
    o.aux1 = WrapAdd(o.aux1, 1);
    o.aux2 = WrapAdd(o.aux2, 1);
    o.speed_y = WrapAdd(o.speed_y, o.accel_y);
    o.y = WrapAdd(o.y, o.speed_y);
    // The wobble's phase is masked on its two's-complement value, so a ring
    // blown left (phase 512 on) and any saved phase stay in the table.
    o.speed_x = sine_table[o.aux1 & 1023];
    o.x = WrapAdd(o.x, o.speed_x);
    if ((old_aux2 & 7) == 7 && ++o.frame_index >= AnimFrameCount(o.anim)) o.frame_index = 0;
    SetObjectFrame(o);
    SubmitObjectSprite(slot);
}

void BubbleBehaviour(int slot) {
    GameObject& o = objects[slot];
    // The box reaches one full render size to each side of an active player, so a 640 wide picture
    // keeps bubbles alive up to 640 px away. The whole player table counts here, not just the
    // local players.
    const int32_t range_x = WrapMul(render_target.wSrc, kPx), range_y = WrapMul(render_target.hSrc, kPx);
    bool seen = false;
    for (const Player& p : players) {
        if (!p.active) continue;
        const int32_t dx = WrapSub(o.x, p.x), dy = WrapSub(o.y, p.y);
        if (dx >= -range_x && dx <= range_x && dy >= -range_y && dy <= range_y) {
            seen = true;
            break;
        }
    }
    if (!seen) {
        RemoveObject(slot);
        return;
    }
    // A bubble under a ceiling bursts, but only after its first 70 ticks.
    if (IsSolidAt(o.x, WrapSub(o.y, 4 * kPx)) && o.counter > 70) {
        RemoveObject(slot);
        return;
    }
    o.speed_y -= 4096;
    if (o.speed_y < -2 * kPx) o.speed_y = -2 * kPx;
    o.y = WrapAdd(o.y, o.speed_y);
    if (o.y < level_state.water_level) {
        RemoveObject(slot);
        return;
    }
    // Drops the 16 fraction bits and 5 more, giving the 32 px tile the bubble is in.
    const int column = o.x >> 21, row = o.y >> 21;
    if (GetEventType(column, row) == tile_event::WIND_LEFT) {
        // The parameter counts eighths of a pixel per tick, added on each tick in the wind; 0
        // stands for -4, half a pixel to the left. The 8 px limit is applied in wind but not to
        // the random drift outside it.
        const int32_t p = GetEventParam(column, row, 0, -8);
        o.speed_x = WrapAdd(o.speed_x, p != 0 ? p * 8192 : -0x8000);
        if (o.speed_x < -8 * kPx) o.speed_x = -8 * kPx;
        if (o.speed_x > 8 * kPx) o.speed_x = 8 * kPx;
    } else {
        o.speed_x = WrapAdd(o.speed_x, static_cast<int32_t>(RandomDraw() & 0x1FFF) - 4095);
    }
    o.x = WrapAdd(o.x, o.speed_x);
    o.counter = WrapAdd(o.counter, 1);
    SetObjectFrame(o);
    SubmitObjectSprite(slot);
}

void FallingPieceBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_KILL:
    case STATE_DEACTIVATE: EndOnOutsideStates(slot); return;
    case STATE_START:
        o.state = STATE_STILL;
        if (o.speed_x < 0) o.direction = -1;
        o.y = WrapAdd(o.y, 20 * kPx);
        break;
    default: break;
    }
    Move(o);
    const bool water = UnderWater(o.y);
    // Crossing into water cuts a fall of 4 px per tick to 1 at once. No floor is tested, so the
    // piece falls through tiles until it is away from the local players or its state ends it.
    const int32_t limit = water ? kPx : 4 * kPx;
    o.speed_y = WrapAdd(o.speed_y, water ? level_state.gravity / 8 : level_state.gravity / 2);
    if (o.speed_y > limit) o.speed_y = limit;
    AnimateObject(o, 4);
    if (!IsNearLocalPlayer(o.x, o.y)) {
        RemoveObject(slot);
        return;
    }
    SubmitObjectSprite(slot);
}

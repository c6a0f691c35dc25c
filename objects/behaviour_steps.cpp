// The steps behaviours share: the common answers to killing, deactivating and
// freezing, the kill animations, light flashes, the ground walker, falling and
// bobbing pickups.
#include "game/anim_frames.h"
#include "game/event_map.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "game/tile_events.h"
#include "game/tile_solidity.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

// Whole pixels into 16.16, wrapping as the game's shifts do.
int32_t Px(int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n) << 16); }

// n must be a power of two, since only then does the mask n - 1 test divisibility. With n = 8 the
// mask is 7 and ticks 0, 8 and 16 pass; n = 6 would give mask 5 and let tick 2 through.
bool IsTickMultiple(int32_t n) { return (game_ticks & (n - 1)) == 0; }
// y grows downward, so a larger y is deeper. A point exactly on the water level still counts as
// dry.
bool UnderWater(int32_t y) { return y > level_state.water_level; }
int32_t Clamp(int32_t v, int32_t limit) { return v < -limit ? -limit : v > limit ? limit : v; }

constexpr int kGemAnimA = 22, kGemAnimB = 35; // PICKUPS animations drawn in the gem's colour

bool IsGemAnim(uint32_t anim) {
    // With the set not loaded its first index is 0: no animation is a gem then.
    const uint32_t first = anim_set_first[anim_set::PICKUPS];
    return first != 0 && (anim == first + kGemAnimA || anim == first + kGemAnimB);
}

// 4 x sine of the phase: a bob of 4 px up and down.
int32_t Bob(uint32_t phase) { return WrapMul(4, sine_table[phase & 1023]); }

} // namespace

void SetObjectFrame(GameObject& o) { o.frame = AnimFrameAt(o.anim, o.frame_index); }

// Steps on the global tick, so objects animated with the same n change frame together. The range
// check runs on every call, not just on stepping ticks: an index left over from a longer animation
// returns to 0 before the frame is looked up.
void AnimateObject(GameObject& o, int32_t n) {
    if (IsTickMultiple(n)) ++o.frame_index;
    if (o.frame_index >= AnimFrameCount(o.anim)) o.frame_index = 0;
    SetObjectFrame(o);
}

// --- Common answers ----------------------------------------------------------------------------

void KillObject(int slot) {
    GameObject& o = objects[slot];
    if ((o.kind & KIND_CLASS_MASK) != CLASS_ENEMY || o.kill_anim == 0) {
        RemoveObject(slot);
        return;
    }
    // The kill animation counts its frames from here, so the index of the old animation must not
    // carry over. Nothing is drawn in this call; the new procedure does the rest.
    o.frame_index = 0;
    o.freeze = 0;
    o.proc = Behaviour::KillAnimBehaviour;
}

void DeactivateObject(int slot) {
    const GameObject& o = objects[slot];
    // Copied before RemoveObject because o refers to the slot being released, and these values are
    // still needed afterwards.
    const int32_t creator = o.creator, origin_x = o.origin_x, origin_y = o.origin_y;
    const uint32_t type = o.type;
    RemoveObject(slot);
    // Only an object that came from the event map puts its event back. The shift by 21 drops the
    // 16 fraction bits and divides by the 32 px tile size: an origin of 100 px gives tile 3.
    if (creator == CREATOR_EVENT_MAP) SetEventType(origin_x >> 21, origin_y >> 21, type);
}

void FrozenStep(int slot) {
    GameObject& o = objects[slot];
    // A freeze of 1 reaches 0 and restores the saved state in the same call. The frame is not
    // advanced, so the object is drawn standing still.
    if (o.freeze) --o.freeze;
    if (o.freeze == 0) o.state = o.saved_state;
    SubmitObjectSprite(slot);
}

// --- Kill animations and lights ----------------------------------------------------------------

void KillAnimBehaviour(int slot) {
    GameObject& o = objects[slot];
    // Kind and animation are written on each call, so no separate start step is needed after
    // KillObject.
    o.kind = 4;
    o.anim = o.kill_anim;
    if (o.anim == 0) {
        RemoveObject(slot);
        return;
    }
    const int32_t count = AnimFrameCount(o.anim);
    // Frames step on the global tick, so the first frame is drawn for 0 to 7 ticks, depending on
    // when the kill came.
    if (IsTickMultiple(8)) {
        if (++o.frame_index >= count) {
            RemoveObject(slot);
            return;
        }
    } else if (o.frame_index >= count) {
        o.frame_index = 0;
    }
    SetObjectFrame(o);
    SubmitObjectSprite(slot);
}

void PlayKillAnimWithFlash(int slot) {
    GameObject& o = objects[slot];
    // The kind doubles as the mark that the start is done: light and animation are set once. The
    // frame index and counter are not reset here and continue from the values the object already
    // has.
    if (o.kind != 4) {
        o.kind = 4;
        if (!low_detail_option) {
            o.light_intensity = 18;
            o.light_type = LIGHT_BLAST;
        }
        o.anim = o.kill_anim;
    }
    if (o.anim == 0) {
        RemoveObject(slot);
        return;
    }
    // The object's own counter times the frames here, one step whenever it reaches a multiple of
    // 8, independent of the global tick.
    o.counter = WrapAdd(o.counter, 1);
    if ((o.counter & 7) == 0 && ++o.frame_index >= AnimFrameCount(o.anim)) {
        RemoveObject(slot);
        return;
    }
    if (!low_detail_option) {
        // The light fades by 1 per call: 18 becomes 17 in the first call and 1 in the seventeenth,
        // which switches the light off. The signed cast keeps values that have gone below 0 under
        // the limit.
        --o.light_intensity;
        if (static_cast<int8_t>(o.light_intensity) <= 1) o.light_type = LIGHT_NONE;
    }
    SetObjectFrame(o);
    SubmitObjectSprite(slot);
}

void SpawnLightFlash(int32_t x, int32_t y) {
    if (low_detail_option) return;
    const int slot = SpawnObject(x, y, object_type::CODE_MADE, 0);
    if (!slot) return;
    GameObject& o = objects[slot];
    o.kind = 4;
    o.light_type = LIGHT_FLASH;
    o.light_intensity = 14;
    o.proc = Behaviour::LightFlashBehaviour;
}

void LightFlashBehaviour(int slot) {
    GameObject& o = objects[slot];
    // The light grows from 14 by 1 per call and the object goes when it reaches 33, on the
    // nineteenth call. No sprite is submitted, so only the light belongs to it.
    ++o.light_intensity;
    if (static_cast<int8_t>(o.light_intensity) > 32) RemoveObject(slot);
}

// --- The ground walker -------------------------------------------------------------------------

void WalkerStep(int slot) {
    GameObject& o = objects[slot];
    // A walker without sideways speed takes the starting speed of its type again.
    if (o.speed_x == 0) o.speed_x = ObjectTypeTable[o.type].speed_x;
    o.x = WrapAdd(o.x, o.speed_x);
    o.y = WrapAdd(o.y, o.speed_y);
    if (UnderWater(o.y)) {
        // Under water a quarter of the acceleration applies and the speed limits are halved, 3 and
        // 2 px per tick instead of 6 and 4. The position has already moved, so the new speeds
        // count from the next call.
        o.speed_x = Clamp(WrapAdd(o.speed_x, o.accel_x / 4), 3 * kPx);
        o.speed_y = Clamp(WrapAdd(o.speed_y, o.accel_y / 4), 2 * kPx);
    } else {
        o.speed_x = Clamp(WrapAdd(o.speed_x, o.accel_x), 6 * kPx);
        o.speed_y = Clamp(WrapAdd(o.speed_y, o.accel_y), 4 * kPx);
    }

    const AnimFrame& f = FrameRecord(o.frame);
    const int32_t foot = Px(f.hot_y - f.ref_a_y);
    int32_t half = Px(f.hot_x + f.width / 2);
    int32_t edge = Px(f.hot_x + f.width);
    // The probes must lead in the walking direction, so their offsets are mirrored for a walker
    // going left.
    if (o.speed_x < 0) {
        half = WrapSub(0, half);
        edge = WrapSub(0, edge);
    }
    const int32_t foot_y = WrapAdd(o.y, foot);
    // The wall probe sits 16 px above the feet, so that the floor being walked on is not taken for
    // a wall.
    const int32_t wall_y = WrapSub(foot_y, 16 * kPx);

    if (IsSolidAt(WrapAdd(o.x, half), foot_y)) {
        o.accel_y = 0;
        o.speed_y = 0;
    } else {
        o.accel_y = level_state.gravity;
    }

    // Outside the level the solid test gives -2, which counts as ground and
    // as wall here: the level's edges turn walkers round.
    const int32_t ground = IsSolidAt(WrapAdd(o.x, edge), foot_y);
    const int32_t wall = IsSolidAt(WrapAdd(o.x, edge), wall_y);
    if (wall != 0 || ground == 0 || last_touched_event == tile_event::TURN_AROUND) {
        // Before turning, the other side is probed at wall height. A walker blocked on both sides
        // becomes stuck instead of flipping back and forth.
        const int32_t behind = IsSolidAt(WrapSub(o.x, edge), wall_y);
        if (behind != 0) {
            o.state = STATE_STUCK;
        } else if (last_touched_event != tile_event::TURN_AROUND) {
            o.speed_x = WrapSub(0, o.speed_x);
            // One step with the reversed speed takes it back from the edge: at 1 px per tick, a
            // walker that moved from 100 to 101 px returns to 100.
            o.x = WrapAdd(o.x, o.speed_x);
        }
    }
    o.direction = o.speed_x < 0 ? -1 : 1;
    AnimateObject(o, 8);
    SubmitObjectSprite(slot);
}

// --- Pickups -------------------------------------------------------------------------------

void PickupFallStep(int slot) {
    GameObject& o = objects[slot];
    const AnimFrame& f = FrameRecord(o.frame);
    const int32_t bottom = Px(f.height + f.hot_y + 2);

    if (IsSolidAt(WrapAdd(o.x, o.speed_x), WrapAdd(o.y, bottom))) {
        o.speed_x = 0;
    } else if (o.speed_x <= 0x2000 && o.speed_x >= -0x2000) {
        // Friction is 0x2000, an eighth of a pixel per tick. Speeds within one step of 0 are
        // cleared, because subtracting would swing past 0 and back. From 1 px per tick the pickup
        // stops on the eighth call.
        o.speed_x = 0;
    } else {
        o.speed_x += o.speed_x > 0 ? -0x2000 : 0x2000;
    }
    o.x = WrapAdd(o.x, o.speed_x);
    o.y = WrapAdd(o.y, o.speed_y);
    o.speed_y = WrapAdd(o.speed_y, o.accel_y);

    if (IsSolidAt(WrapAdd(o.x, Px(f.hot_x)), WrapAdd(o.y, bottom))) {
        if (o.speed_y > 4 * kPx && (o.type == object_type::COIN || o.type == object_type::COIN_OF_FIVE))
            PlaySoundAt(o.x, o.y, sound_id::COMMON_COIN, 0, 0);
        // A bounce returns half the speed: falling at 6 px per tick becomes rising at 3, and the
        // pickup is lifted 3 px at once. A rebound slower than a quarter pixel is cut to 0, which
        // ends the bouncing.
        const int32_t h = o.speed_y / 2;
        o.speed_y = WrapSub(0, h);
        if (o.speed_y < 0x4000 && o.speed_y > -0x4000) o.speed_y = 0;
        else o.y = WrapSub(o.y, h);
    } else {
        o.accel_y = UnderWater(o.y) ? level_state.gravity / 4 : level_state.gravity;
    }

    AnimateObject(o, 4);
    // The phase runs through its 1024 steps in 64 ticks, and neighbouring slots are an eighth of a
    // cycle apart. The bob goes only into the drawn height; o.y stays untouched for the floor
    // test.
    const int32_t bob = Bob(static_cast<uint32_t>(game_ticks) * 16u + static_cast<uint32_t>(slot) * 128u);
    // Gems bob even while falling; other pickups bob only once their vertical speed is 0.
    if (IsGemAnim(o.anim))
        SubmitSprite(o.x, WrapAdd(o.y, bob), 3, o.direction, 5, WrapSub(o.aux1, 1), o.frame);
    else if (o.speed_y != 0)
        SubmitObjectSprite(slot);
    else
        SubmitSprite(o.x, WrapAdd(o.y, bob), 3, o.direction, 0, 0, o.frame);
}

void DrawBobbingPickup(int slot) {
    GameObject& o = objects[slot];
    AnimateObject(o, 4);
    int32_t command = 0, parameter = 0;
    // The hit flash takes precedence over the gem colour until it has counted down.
    if (o.hit_flash != 0) {
        --o.hit_flash;
        command = 11;
        parameter = 15;
    } else if (IsGemAnim(o.anim)) {
        command = 5;
        parameter = WrapSub(o.aux1, 1);
    }
    const uint32_t d = static_cast<uint32_t>(o.y >> 16) * 256u + static_cast<uint32_t>(o.x >> 16);
    const uint32_t t = static_cast<uint32_t>(game_ticks) + 8u * static_cast<uint32_t>(slot);
    // Dry pickups bob once in 64 ticks, submerged ones once in 512. In both cases 32 px sideways
    // shifts the phase by 512, half a cycle, so pickups one tile apart move in opposition. The row
    // adds a multiple of 1024 and drops out.
    const uint32_t phase = UnderWater(o.y) ? (t + 8u * d) * 2u : (t + d) * 16u;
    SubmitSprite(o.x, WrapAdd(o.y, Bob(phase)), 3, o.direction, command, parameter, o.frame);
}


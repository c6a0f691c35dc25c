// The plain player shots and the flight they share with the others: the start
// rule, the carried speed wearing off, ricochets, exploding at walls and of
// age, the wave shot and the invisible close-range hit.
#include "game/local_views.h"
#include "objects/shots.h"

#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_motion.h"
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

// Runs a player shot one tick per call, with its state kept in the object: the start state fixes
// direction and speed, the still state is flight, and the explode, kill and deactivate states end
// it. A flight tick moves the shot, then checks its age, applies acceleration and tests the tile
// at the new position. A solid tile leads to a ricochet or to the explode state, which the next
// call plays out. counter holds the age, aux8 a sideways speed that fades, aux10 the ricochets
// made, and aux11 the ticks counted since the last one.
constexpr int kElectricShardAnim = 75; // AMMO
constexpr int kElectricTrailAnim = 12; // AMMO
constexpr int kSmokePuffAnim = 71;     // AMMO
constexpr int kScatterDebrisAnim = 86; // PICKUPS

int32_t Clamp(int32_t v, int32_t limit) { return v < -limit ? -limit : v > limit ? limit : v; }
bool AboveWater(int32_t y) { return y < level_state.water_level; }
uint16_t Anim(int set, int offset) { return static_cast<uint16_t>(anim_set_first[set] + offset); }

void AdvanceFrame(GameObject& o) {
    // The >= also brings back an index left past the end, and holds an animation of no or one
    // frame at 0.
    if (++o.frame_index >= AnimFrameCount(o.anim)) o.frame_index = 0;
}

// Trails thin out when several players share the machine's work.
int32_t TrailMask(int32_t single) { return game_player_count != 1 ? 2 * single - 1 : single - 1; }

int32_t ExplosionSound(const GameObject& o) {
    return o.type == object_type::LIGHTNING_SHIELD_SHOT ? sound_id::COMMON_ELECTRICHIT : sound_id::COMMON_EXPSM1;
}

// Glowing shards or debris where a shot burst: 0 to 3, until a spawn fails.
void ScatterPieces(const GameObject& o, int type, uint16_t anim) {
    const uint32_t n = RandomDraw() & 3;
    for (uint32_t i = 0; i < n; ++i) {
        // Slot 0 means the spawn failed, so it must not be written to as a piece.
        const int made = SpawnObject(o.x, o.y, type, 0);
        if (!made) break;
        GameObject& p = objects[made];
        p.anim = anim;
        p.light_intensity = 1;
        p.light_type = LIGHT_GLOW;
    }
}

} // namespace


// --- Shared steps ------------------------------------------------------------------------------

void ShotStartRule(GameObject& o) {
    if (o.creator >= CREATOR_PLAYER) return;
    // A maker outside the array (a generator, none) leaves the shot flying right on its own speed.
    int32_t direction = 1, inherited = 0;
    if (const GameObject* maker = ObjectFromSlot(o.creator)) {
        direction = maker->direction;
        inherited = maker->speed_x;
    }
    o.direction = static_cast<int8_t>(direction);
    // Acceleration turns with the facing too, or a shot fired left would brake and come back. With
    // speed 100 and a maker facing left at -20, speed_x becomes -20 + 100 * -1 = -120.
    o.accel_x = WrapMul(o.accel_x, direction);
    o.speed_x = WrapAdd(inherited, WrapMul(o.speed_x, direction));
}

void WearOffCarriedSpeed(GameObject& o) {
    // Anything within one step of 0 snaps to 0, so the value cannot swing back and forth across
    // it: 0x5000 goes to 0x3000, 0x1000, then 0.
    if (o.aux8 > 0x2000) o.aux8 -= 0x2000;
    else if (o.aux8 < -0x2000) o.aux8 += 0x2000;
    else o.aux8 = 0;
}

void ExplodeShot(GameObject& o) {
    o.frame_index = 0;
    o.counter = 0;
    o.light_type = LIGHT_NONE;
    o.state = STATE_EXPLODE;
}

bool RicochetShot(int slot, int32_t x_move) {
    GameObject& o = objects[slot];
    // The callers ask right after their wall test. aux11 restarts at each ricochet, so a shot that
    // meets a wall again within the next four ticks explodes, as does one whose aux10 has reached
    // 8.
    if (last_touched_event != tile_event::RICOCHET || o.aux11 <= 4 || o.aux10 >= 8) return false;
    o.x = WrapSub(o.x, x_move);
    o.speed_x = WrapSub(0, o.speed_x);
    // Turned together with the speed, so the shot goes on accelerating in its new direction.
    o.accel_x = WrapSub(0, o.accel_x);
    o.direction = static_cast<int8_t>(-o.direction);
    const uint32_t r = RandomDraw();
    // The random part spans about -4 to +4 px and the old vertical speed is taken from it. A shot
    // falling at 2 px per tick leaves at between -6 and +2 px; the clamp matters for steeper ones.
    o.speed_y = Clamp(WrapSub((static_cast<int32_t>(r & 0x7FFF) - 0x3FFF) * 16, o.speed_y), 8 * kPx);
    RandomDraw(); // drawn and not used; the draws after it depend on it
    uint32_t sparks = 0;
    // The limit is drawn afresh on each pass, giving 8 to 15 sparks and using one draw per spark.
    // Drawing it once before the loop would shift the random results that follow.
    do {
        // direction is already flipped here, so its negative is the way the shot was flying when
        // it hit.
        SpawnSparkParticle(o.x, o.y, -o.direction);
        ++sparks;
    } while (sparks < 8 + (RandomDraw() & 7));
    PlaySoundAt(o.x, o.y, sound_id::AMMO_BUL1 + static_cast<int32_t>(RandomDraw() & 3), 0, 0);
    o.aux11 = 0;
    o.aux10 = WrapAdd(o.aux10, 1);
    return true;
}

// --- ShotBehaviour -----------------------------------------------------------------------------

void ShotBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        ShotStartRule(o);
        // Leaving the start state at once keeps the rule from being applied twice. The shot also
        // flies on this same tick.
        o.state = STATE_STILL;
        break;
    case STATE_EXPLODE:
        o.freeze = 0;
        KillAnimBehaviour(slot);
        return;
    case STATE_KILL:
    case STATE_DEACTIVATE: RemoveObject(slot); return;
    default: break;
    }

    o.x = WrapAdd(o.x, WrapAdd(o.speed_x, o.aux8));
    o.y = WrapAdd(o.y, o.speed_y);
    WearOffCarriedSpeed(o);

    // The age is tested before it is raised: with a lifetime of 35 and a counter starting at 0,
    // the shot bursts on its 37th tick.
    if (o.counter > o.shot_lifetime) {
        PlaySoundAt(o.x, o.y, ExplosionSound(o), 80, 0);
        ExplodeShot(o);
    }
    // Only speed_x is capped; the carried speed in aux8 is added on top when moving.
    o.speed_x = Clamp(WrapAdd(o.speed_x, o.accel_x), 10 * kPx);
    o.speed_y = WrapAdd(o.speed_y, o.accel_y);

    const int32_t wall = IsSolidAt(o.x, o.y);
    if (wall == 1) {
        if (!RicochetShot(slot, WrapAdd(o.speed_x, o.aux8))) {
            PlaySoundAt(o.x, o.y, ExplosionSound(o), 100, 0);
            ExplodeShot(o);
        }
    } else if (wall == -2) {
        // Left the level: freed next tick, no explosion.
        o.state = STATE_KILL;
    }
    o.aux11 = WrapAdd(o.aux11, 1);

    // The shield blasters' shots burst into glowing pieces, with a crackle
    // when they end in the air.
    if (o.state == STATE_EXPLODE &&
        (o.type == object_type::LIGHTNING_SHIELD_SHOT || o.type == object_type::FIRE_SHIELD_SHOT)) {
        // A burst without a wall comes from age. A shot that left the level is in the kill state
        // by now and scatters nothing.
        if (wall != 1) PlaySoundAt(o.x, o.y, sound_id::COMMON_ELECTRIC2, 0, 0);
        if (o.type == object_type::LIGHTNING_SHIELD_SHOT)
            ScatterPieces(o, object_type::SHARD, Anim(anim_set::AMMO, kElectricShardAnim));
        else ScatterPieces(o, object_type::FLYING_DEBRIS, Anim(anim_set::PICKUPS, kScatterDebrisAnim));
    }

    // ExplodeShot has just zeroed the counter of a bursting shot, so it becomes 1 here and the
    // shot is not drawn this tick.
    o.counter = WrapAdd(o.counter, 1);
    // Hidden on its first two ticks, in the gun.
    if (o.counter != 1 && o.counter != 2) {
        if ((o.counter & 3) == 0) AdvanceFrame(o);
        SetObjectFrame(o);
        SubmitObjectSprite(slot);
    }

    if (o.type == object_type::LIGHTNING_SHIELD_SHOT) {
        // The mask is 7 for one player and 15 for several, so a trail piece appears every 8 or 16
        // ticks. The argument must be a power of two.
        if ((o.counter & TrailMask(8)) == 0) SpawnEffect(o.x, o.y, Anim(anim_set::AMMO, kElectricTrailAnim));
    } else if (o.type == object_type::FREEZE_SHOT) {
        // The draw comes first, so it is used up under water as well; swapping the tests would
        // change later random results.
        if ((RandomDraw() & 3) == 0 && AboveWater(o.y)) AddParticle(o.x, o.y, kParticleDrip);
    }
}

// --- ShotFlightStep ----------------------------------------------------------------------------

void ShotFlightStep(int slot) {
    GameObject& o = objects[slot];
    o.x = WrapAdd(o.x, WrapAdd(o.speed_x, o.aux8));
    o.y = WrapAdd(o.y, o.speed_y);
    WearOffCarriedSpeed(o);

    if (o.counter > o.shot_lifetime) ExplodeShot(o);
    // No cap here, unlike ShotBehaviour: the speed grows for as long as the shot lives.
    o.speed_x = WrapAdd(o.speed_x, o.accel_x);
    o.speed_y = WrapAdd(o.speed_y, o.accel_y);

    const int32_t wall = IsSolidAt(o.x, o.y);
    if (wall == 1) {
        if (!RicochetShot(slot, WrapAdd(o.speed_x, o.aux8))) ExplodeShot(o);
    } else if (wall == -2) {
        o.state = STATE_KILL;
    }
    o.aux11 = WrapAdd(o.aux11, 1);

    o.counter = WrapAdd(o.counter, 1);
    if ((o.counter & 3) == 0) AdvanceFrame(o);
    SetObjectFrame(o);
    // This also skips the trail and the sprite on the tick of a burst, as the counter has just
    // restarted.
    if (o.counter <= 8) return;
    if ((o.counter & TrailMask(8)) == 0) {
        if (o.y > level_state.water_level) SpawnObject(o.x, o.y, object_type::BUBBLE, 0);
        else SpawnEffect(o.x, o.y, Anim(anim_set::AMMO, kSmokePuffAnim));
    }
    SubmitObjectSprite(slot);
}

// --- WaveShotBehaviour ----------------------------------------------------------------------------

void WaveShotBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        ShotStartRule(o);
        o.state = STATE_STILL;
        break;
    case STATE_EXPLODE:
        o.freeze = 0;
        KillAnimBehaviour(slot);
        return;
    case STATE_KILL:
    case STATE_DEACTIVATE: RemoveObject(slot); return;
    default: break;
    }

    // The wave runs across the flight: up and down, or sideways for a shot fired upward.
    const int32_t wave = sine_table[o.aux1 & 1023];
    // The wave shifts the position and never builds up in the speed. aux1 gains 64 of 1024 steps a
    // tick, so one full wave takes 16 ticks.
    if (o.speed_x != 0) {
        o.x = WrapAdd(o.x, WrapAdd(o.speed_x, o.aux8));
        // speed_y does not move the shot in this branch, though it is still updated below.
        o.y = WrapAdd(o.y, wave);
    } else {
        o.x = WrapAdd(o.x, WrapAdd(o.aux8, wave));
        o.y = WrapAdd(o.y, o.speed_y);
    }
    WearOffCarriedSpeed(o);
    o.aux1 = WrapAdd(o.aux1, 64);

    if (o.counter > o.shot_lifetime) {
        PlaySoundAt(o.x, o.y, sound_id::COMMON_EXPSM1, 58, 0);
        ExplodeShot(o);
    }
    o.speed_x = WrapAdd(o.speed_x, o.accel_x);
    o.speed_y = WrapAdd(o.speed_y, o.accel_y);

    const int32_t wall = IsSolidAt(o.x, o.y);
    if (wall == 1) {
        if (!RicochetShot(slot, o.speed_x)) {
            PlaySoundAt(o.x, o.y, sound_id::COMMON_EXPSM1, 58, 0);
            ExplodeShot(o);
        }
    } else if (wall == -2) {
        o.state = STATE_KILL;
    }
    o.aux11 = WrapAdd(o.aux11, 1);

    // Tested before the counter is raised, so a counter starting at 0 gets its frame set on the
    // first tick, ahead of the first drawing at 4.
    if ((o.counter & 3) == 0) {
        AdvanceFrame(o);
        SetObjectFrame(o);
    }
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter > 3) {
        SubmitObjectSprite(slot);
        if ((RandomDraw() & 1) == 0 && AboveWater(o.y)) AddParticle(o.x, o.y, kParticleDrip);
    }
}

// --- ShortRangeHitBehaviour ------------------------------------------------------------------

void ShortRangeHitBehaviour(int slot) {
    GameObject& o = objects[slot];
    // Written on every call, so a state set from elsewhere does not last; only the counter ends
    // this object, on the fourth call when it starts at 0.
    o.state = STATE_STILL;
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter > 3) RemoveObject(slot);
}

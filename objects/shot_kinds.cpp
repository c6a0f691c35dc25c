// The shots that do not fly straight: the bouncers, the drifting bubble shot,
// flames and the fire they leave, the ring and the spray.
#include "game/anim_frames.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "objects/objects.h"
#include "objects/shots.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

constexpr int kBubbleAnim = 2, kFlameBubbleAnim = 1; // COMMON
constexpr int kBurningFlameAnim = 0;                  // AMMO
constexpr int kRingAnim = 80, kSprayAnim = 9, kSplashAnim = 10; // AMMO

// The limit must not be negative, or the two tests would contradict each other.
int32_t Clamp(int32_t v, int32_t limit) { return v < -limit ? -limit : v > limit ? limit : v; }
bool UnderWater(int32_t y) { return y > level_state.water_level; }
int32_t Gravity(int32_t y) { return UnderWater(y) ? level_state.gravity / 4 : level_state.gravity; }
uint16_t Anim(int set, int offset) { return static_cast<uint16_t>(anim_set_first[set] + offset); }
int32_t Px(int32_t n) { return n * kPx; }

// Wraps to the first frame, so the index is in range when SetObjectFrame follows.
void AdvanceFrame(GameObject& o) {
    if (++o.frame_index >= AnimFrameCount(o.anim)) o.frame_index = 0;
}

// Toward 0 by step; a value within one step becomes 0.
int32_t TowardZero(int32_t v, int32_t step) {
    if (v > step) return v - step;
    if (v < -step) return v + step;
    return 0;
}

// --- Bouncers ------------------------------------------------------------------------------------

void BouncerStep(int slot, bool powered) {
    // Both bouncers share this routine. A plain one loses an eighth of its speed at each bounce
    // and a powered one gains speed, so the clamps and the bounce count are what hold the powered
    // one in check.
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        ShotStartRule(o);
        o.state = STATE_BOUNCE;
        break;
    case STATE_EXPLODE: KillAnimBehaviour(slot); return;
    case STATE_KILL:
    case STATE_DEACTIVATE: RemoveObject(slot); return;
    default: break;
    }

    // aux8 is sideways speed carried along from the launch. It is added to the position alone, so
    // the clamps and bounces below do not touch it, and it wears off separately.
    o.x = WrapAdd(o.x, WrapAdd(o.speed_x, o.aux8));
    o.y = WrapAdd(o.y, o.speed_y);
    WearOffCarriedSpeed(o);
    o.speed_x = WrapAdd(o.speed_x, o.accel_x);
    o.speed_y = WrapAdd(o.speed_y, WrapAdd(o.accel_y, Gravity(o.y)));

    if (o.counter > o.shot_lifetime) {
        // Worn out: it bursts without a sound.
        o.frame_index = 0;
        o.counter = 0;
        o.light_type = LIGHT_NONE;
        // The burst begins next tick. This tick still finishes its move, and the counter reset
        // below the drawing threshold keeps the shot from being drawn.
        o.state = STATE_EXPLODE;
    }
    if (powered) {
        // The clamp comes before the bounce, so a powered shot at 6 px may leave at 6.75 px and is
        // cut back a tick later.
        o.speed_x = Clamp(o.speed_x, Px(6));
        o.speed_y = Clamp(o.speed_y, Px(6));
    } else {
        o.speed_x = Clamp(o.speed_x, Px(8));
        o.speed_y = Clamp(o.speed_y, Px(4));
    }

    // Only an answer of exactly 1 makes a bouncer bounce, while the drifting shot, flames and
    // spray below react to any non-zero answer.
    const bool above = IsSolidAt(o.x, WrapSub(o.y, Px(4))) == 1;
    const bool below = IsSolidAt(o.x, WrapAdd(o.y, Px(4))) == 1;
    const bool left = IsSolidAt(WrapSub(o.x, Px(2)), o.y) == 1;
    const bool right = IsSolidAt(WrapAdd(o.x, Px(2)), o.y) == 1;

    int32_t bounces = 0;
    // The direction is tested along with the tile, so a shot already moving away from a surface is
    // not turned back into it.
    const bool ceiling = o.speed_y < 0 && above, floor = o.speed_y > 0 && below;
    if (ceiling || floor) {
        const int32_t old = o.speed_y;
        if (!powered) {
            // A fall at 4 px per tick comes back up at 3.5 px. On the floor the old step is also
            // taken back, which lifts the shot out of the tile.
            o.speed_y = WrapMul(o.speed_y, -7) / 8;
            if (floor) o.y = WrapSub(o.y, old);
        } else if (ceiling) {
            // The gain is 9 to 16 eighths, so a powered shot leaves a ceiling at 1.125 to 2 times
            // its speed.
            const int32_t gain = 9 + static_cast<int32_t>(RandomDraw() & 7);
            o.speed_y = WrapSub(0, WrapMul(o.speed_y, gain) / 8);
        } else {
            o.speed_y = WrapMul(o.speed_y, -9) / 8;
        }
        ++bounces;
    }
    if ((o.speed_x < 0 && left) || (o.speed_x > 0 && right)) {
        if (!powered) {
            o.speed_x = WrapMul(o.speed_x, -7) / 8;
            // The acceleration is turned too, or it would push the plain shot back to the wall.
            // The powered one turns it in one bounce out of four on average.
            o.accel_x = WrapSub(0, o.accel_x);
        } else {
            o.speed_x = WrapMul(o.speed_x, -9) / 8;
            if ((RandomDraw() & 3) == 0) o.accel_x = WrapSub(0, o.accel_x);
        }
        ++bounces;
    }
    o.aux1 = WrapAdd(o.aux1, bounces);
    // A corner counts twice but sounds once.
    if (bounces) PlaySoundAt(o.x, o.y, sound_id::COMMON_BLOKPLOP, powered ? 0 : 40, 0);

    // A plain shot bursts on passing 16 bounces and a powered one on passing 32.
    if (o.aux1 > (powered ? 32 : 16)) {
        o.state = STATE_EXPLODE;
        o.frame_index = 0;
        o.light_type = LIGHT_NONE;
        // The increment below makes this 0, so the burst starts from a fresh count.
        o.counter = -1;
    }

    o.counter = WrapAdd(o.counter, 1);
    if ((o.counter & 3) == 0) AdvanceFrame(o);
    SetObjectFrame(o);
    // The shot stays hidden for its first ticks, until the count reaches 7.
    if (o.counter >= 7) SubmitObjectSprite(slot);
}

// --- The burning flame's tick ---------------------------------------------------------------------

void BurningFlameTick(int slot) {
    // Here the counter holds the animation cycles left, not ticks. Water ends the fire at once.
    GameObject& o = objects[slot];
    if (UnderWater(o.y)) {
        RemoveObject(slot);
        return;
    }
    // Each fire flickers in its own phase.
    if (((static_cast<uint32_t>(slot) ^ static_cast<uint32_t>(game_ticks)) & 7) == 0) ++o.frame_index;
    // One tick in eight on average gives off a dot 4 px above the fire.
    if ((RandomDraw() & 7) == 0) AddParticle(o.x, WrapSub(o.y, Px(4)), kParticleTranslucentDot);
    if (o.frame_index >= AnimFrameCount(o.anim)) {
        o.frame_index = 0;
        o.counter = WrapSub(o.counter, 1);
        // With a counter of 2 the fire plays to the end of its animation twice. The index is
        // tested before SetObjectFrame, so a frame left over from a longer animation does no harm.
        if (o.counter < 1) {
            RemoveObject(slot);
            return;
        }
    }
    SetObjectFrame(o);
    SubmitObjectSprite(slot);
}

} // namespace

void BouncingShotBehaviour(int slot) { BouncerStep(slot, false); }
void PoweredBouncingShotBehaviour(int slot) { BouncerStep(slot, true); }

// --- DriftingShotBehaviour ---------------------------------------------------------------------------

void DriftingShotBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: {
        const uint32_t r = RandomDraw();
        // The game clock moves the phase a full turn every 32 ticks and the random part adds up to
        // 63 steps, so shots fired one after another start with different vertical speeds. The sum
        // is unsigned, so it wraps cleanly into the mask.
        const uint32_t phase = (r & 63) + static_cast<uint32_t>(game_ticks) * 32u - 31u;
        o.speed_y = sine_table[phase & 1023];
        o.state = STATE_STILL;
        break;
    }
    case STATE_STILL: {
        o.x = WrapAdd(o.x, WrapAdd(o.speed_x, o.aux8));
        o.y = WrapAdd(o.y, o.speed_y);
        WearOffCarriedSpeed(o);
        // The shot gains 1/32 px per tick upwards, a full pixel per tick after 32 ticks.
        o.speed_y = WrapSub(o.speed_y, 0x800);
        o.speed_x = WrapAdd(o.speed_x, o.accel_x);

        // Its own player can bat it back once it has drifted for a while.
        const Player* p = PlayerFromId(o.creator);
        if (o.counter > 20 && p) {
            // The distance is in whole pixels, and 1024 is 32 squared, so the player has to be
            // within 32 px.
            const int64_t dx = WrapSub(p->x, o.x) / kPx, dy = WrapSub(p->y, o.y) / kPx;
            if (dx * dx + dy * dy < 1024) {
                // Vertical speed and sideways acceleration are reversed in full, the sideways
                // speed at half, and the extra step below starts it on its way back.
                o.speed_y = WrapSub(0, o.speed_y);
                o.accel_x = WrapSub(0, o.accel_x);
                o.speed_x = WrapSub(0, o.speed_x / 2);
                o.x = WrapAdd(o.x, o.speed_x);
            }
        }

        const bool above = IsSolidAt(o.x, WrapSub(o.y, Px(4))) != 0;
        const bool below = IsSolidAt(o.x, WrapAdd(o.y, Px(4))) != 0;
        const bool left = IsSolidAt(WrapSub(o.x, Px(4)), o.y) != 0;
        const bool right = IsSolidAt(WrapAdd(o.x, Px(4)), o.y) != 0;
        if ((o.speed_y < 0 && above) || (o.speed_y > 0 && below)) o.speed_y = WrapSub(0, o.speed_y);
        if (o.speed_x < 0 && left) {
            // Adding 1 before the shift makes negative speeds round towards 0, so a speed of -3
            // comes back as 1 just as 3 comes back as -1 on the other side.
            o.speed_x = WrapSub(0, WrapAdd(o.speed_x, 1) >> 1);
            o.accel_x = WrapSub(0, o.accel_x);
        } else if (o.speed_x > 0 && right) {
            o.speed_x = WrapSub(0, o.speed_x >> 1);
            o.accel_x = WrapSub(0, o.accel_x);
        }
        break;
    }
    case STATE_EXPLODE:
        // This adds to the step below. In 8 ticks a bursting shot moves on by three frames instead
        // of one.
        if ((o.counter & 3) == 0) ++o.frame_index;
        break;
    case STATE_KILL:
    case STATE_DEACTIVATE: RemoveObject(slot); return;
    default: break;
    }

    // It lives as long as its animation: one frame per 8 ticks, faster once bursting.
    if ((o.counter & 7) == 0) ++o.frame_index;
    if (o.frame_index >= AnimFrameCount(o.anim)) {
        RemoveObject(slot);
        return;
    }
    SetObjectFrame(o);
    o.counter = WrapAdd(o.counter, 1);
    // The first eight ticks are not drawn.
    if (o.counter >= 9) SubmitObjectSprite(slot);
}

// --- Flames --------------------------------------------------------------------------------------

void FlameShotStep(int slot) {
    GameObject& o = objects[slot];
    if (UnderWater(o.y)) {
        o.anim = Anim(anim_set::COMMON, kFlameBubbleAnim);
        o.proc = Behaviour::BubbleBehaviour;
        o.hit_mode = 1;
        o.light_type = LIGHT_NONE;
        o.kind = CLASS_OWN_HANDLING;
        o.frame_index = static_cast<uint8_t>((RandomDraw() & 255) % 3);
        return;
    }
    if (o.direction != 0) {
        // A sideways flame loses 1/64 px per tick from its speed while the random acceleration
        // from the start bends it up or down. With direction 0 the axes change places.
        o.speed_x = Clamp(TowardZero(o.speed_x, 1024), Px(6));
        o.x = WrapAdd(o.x, WrapAdd(o.speed_x, o.aux8));
        o.speed_y = WrapAdd(o.speed_y, o.accel_y);
        o.y = WrapAdd(o.y, o.speed_y);
    } else {
        o.speed_y = TowardZero(o.speed_y, 1024);
        o.y = WrapAdd(o.y, o.speed_y);
        o.speed_x = WrapAdd(o.speed_x, o.accel_x);
        o.x = WrapAdd(o.x, o.speed_x);
    }

    const int32_t wall = IsSolidAt(o.x, o.y);
    if (wall != 0) {
        if (o.counter == 0) o.counter = 3;
        // A flame that meets a solid stops dead, so a powered one burns where it hit. The answer
        // -2 removes it instead of letting it burn.
        o.speed_x = o.speed_y = o.accel_x = o.accel_y = 0;
        if (wall == -2) {
            o.state = STATE_KILL;
        } else {
            o.counter = 4;
            o.state = STATE_EXPLODE;
        }
    } else if ((o.counter & 7) == 0 && ++o.frame_index >= AnimFrameCount(o.anim)) {
        // Burnt out at the end of its animation.
        RemoveObject(slot);
        return;
    }

    SetObjectFrame(o);
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter >= 9) {
        // The glow starts when the flame is first drawn, so the hidden ticks give no light away.
        o.light_type = LIGHT_SMALL_GLOW;
        SubmitObjectSprite(slot);
    } else if (const Player* p = PlayerFromId(o.creator)) {
        // Still in the nozzle: it rides up and down with its player, unseen.
        o.y = WrapSub(p->y, o.aux1);
    }
}

void FlameShotBehaviour(int slot) {
    GameObject& o = objects[slot];
    if (UnderWater(o.y)) {
        o.anim = Anim(anim_set::COMMON, kBubbleAnim);
        // Changing proc hands the object to the bubble behaviour. It is moved 4 px up and 8 px
        // forward and keeps half its sideways speed.
        o.proc = Behaviour::BubbleBehaviour;
        o.y = WrapSub(o.y, Px(4));
        o.speed_x /= 2;
        o.x = WrapAdd(o.x, WrapMul(o.direction, Px(8)));
        o.light_intensity = 0;
        o.light_type = LIGHT_NONE;
        o.hit_mode = 1;
        o.kind = CLASS_OWN_HANDLING;
        return;
    }
    switch (o.state) {
    case STATE_START: {
        if (o.creator < CREATOR_PLAYER) {
            // A flame without a player as creator gets a fixed offset. For a player's flame aux1
            // is the height between the two, which FlameShotStep uses to keep it level with him.
            o.aux1 = -Px(4);
            ShotStartRule(o);
        } else if (const Player* p = PlayerFromId(o.creator)) {
            o.aux1 = WrapSub(p->y, o.y);
        }
        // Gives -1024, 0, 1024 or 2048, applied across the line of flight, so a stream of flames
        // spreads out.
        const int32_t v = static_cast<int32_t>(RandomDraw() & 3) * 1024 - 1024;
        if (o.direction != 0) o.accel_y = v;
        else o.accel_x = v;
        o.state = STATE_STILL;
        break;
    }
    case STATE_STILL:
    // Freezing does not stop a flame.
    case STATE_FREEZE: FlameShotStep(slot); break;
    case STATE_EXPLODE:
        if (o.type != object_type::POWERED_FLAME_SHOT) {
            DeactivateObject(slot);
            break;
        }
        // The powered flame burns on where it stopped for two more cycles.
        if (o.counter > 2) o.counter = 2;
        // The animation is set again each tick, which changes nothing after the first. The count
        // is only cut when above 2, so BurningFlameTick can run it down.
        o.anim = Anim(anim_set::AMMO, kBurningFlameAnim);
        BurningFlameTick(slot);
        break;
    case STATE_KILL:
    case STATE_DEACTIVATE: DeactivateObject(slot); break;
    default: break;
    }
}

void BurningFlameBehaviour(int slot) { BurningFlameTick(slot); }

// --- RingShotBehaviour ---------------------------------------------------------------------------

void RingShotBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        o.aux1 = 0;
        o.state = STATE_STILL;
        o.frame_index = 0;
        o.anim = Anim(anim_set::AMMO, kRingAnim);
        o.frame = FirstFrameOfAnim(o.anim);
        o.light_intensity = 3;
        o.light_type = LIGHT_SMALL_GLOW;
        break;
    case STATE_STILL: break;
    case STATE_EXPLODE:
    case STATE_KILL:
    case STATE_DEACTIVATE: DeactivateObject(slot); return;
    default: return;
    }

    o.counter = WrapAdd(o.counter, 1);
    // The ring is still drawn in the tick that passes 54 and is removed in the next one.
    if (o.counter > 54) o.state = STATE_EXPLODE;
    // The radius is in 64ths of a pixel of table height and grows with age: 72 on the first tick
    // gives about 1.1 px, and 504 on the last gives just under 8 px.
    const int32_t radius = WrapMul(WrapAdd(o.counter, 8), 8);
    o.speed_x = WrapAdd(o.speed_x, o.accel_x);
    o.speed_y = WrapAdd(o.speed_y, o.accel_y);
    o.x = WrapAdd(o.x, WrapAdd(o.speed_x, o.aux8));
    o.y = WrapAdd(o.y, WrapAdd(o.speed_y, o.aux9));
    // A step of 32 turns the ring once around in 32 ticks. A direction of 0 turns it the same way
    // as a negative one.
    o.aux1 = WrapAdd(o.aux1, o.direction > 0 ? 32 : -32);

    // Eight sprites over three quarters of a turn; the ring itself is never
    // drawn and never meets a wall. The angle is masked on its two's-complement
    // value, so a ring turning left stays in the table.
    int32_t a = WrapAdd(o.aux1, WrapMul(128, slot));
    // The slot number shifts the starting angle by an eighth of a turn, so rings in neighbouring
    // slots do not line up.
    for (int k = 0; k < 8; ++k) {
        const int32_t dx = WrapMul(sine_table[WrapAdd(a, 256) & 1023], radius) / 64;
        const int32_t dy = WrapMul(sine_table[a & 1023], radius) / 64;
        const int32_t sx = WrapAdd(o.x, dx), sy = WrapAdd(o.y, dy);
        SubmitSprite(sx, sy, 3, o.direction, 0, 0, o.frame);
        // About one sprite in four throws a spark outwards, at a quarter of its offset from the
        // centre.
        if ((RandomDraw() & 3) == 0) SpawnSparkParticleWithVelocity(sx, sy, dx / 4, dy / 4);
        a = WrapAdd(a, 96);
    }
}

// --- SprayShotBehaviour -----------------------------------------------------------------------------

void SprayShotBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        o.aux1 = 0;
        o.frame_index = 0;
        o.state = STATE_STILL;
        o.anim = Anim(anim_set::AMMO, kSprayAnim);
        o.frame = FirstFrameOfAnim(o.anim);
        // The spray already moves in its first tick.
        [[fallthrough]];
    case STATE_STILL:
        o.speed_x = WrapAdd(o.speed_x, o.accel_x);
        o.x = WrapAdd(o.x, WrapAdd(o.speed_x, o.aux8));
        WearOffCarriedSpeed(o);
        o.counter = WrapAdd(o.counter, 1);
        o.speed_y = WrapAdd(o.speed_y, o.accel_y);
        o.y = WrapAdd(o.y, o.speed_y);
        // Age or any solid turns the spray into its splash on the spot. The counter restarts
        // because the splash uses it to choose frames.
        if (o.counter > 54 || IsSolidAt(o.x, o.y) != 0) {
            o.state = STATE_EXPLODE;
            o.anim = Anim(anim_set::AMMO, kSplashAnim);
            o.frame = FirstFrameOfAnim(o.anim);
            o.counter = 0;
            o.light_intensity = 2;
            o.light_type = LIGHT_SMALL_GLOW;
        }
        break;
    case STATE_EXPLODE:
        o.counter = WrapAdd(o.counter, 1);
        // Four ticks per frame: counts 1 to 3 show frame 0 and 12 to 15 show frame 3. At 16 the
        // object goes before it is drawn.
        o.frame = AnimFrameAt(o.anim, static_cast<uint32_t>(o.counter / 4));
        if (o.counter > 15) {
            DeactivateObject(slot);
            return;
        }
        break;
    case STATE_KILL:
    case STATE_DEACTIVATE: DeactivateObject(slot); return;
    default: return;
    }
    SubmitObjectSprite(slot);
}

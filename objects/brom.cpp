// Brom: a hopping boss. A player close in front at its height is sneezed at;
// otherwise it whirls into a tornado toward where the player stood (one time
// in four) or hops on, turning back 128 px from its start or past its target.
#include <cmath>

#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "objects/bosses.h"
#include "objects/creature_steps.h"
#include "objects/shots.h"
#include "resources/anim_sets.h"

using namespace creature;

namespace {

// These values share one switch with the common states, so they must differ from each of them.
constexpr uint8_t STATE_TORNADO = 34;
constexpr uint8_t STATE_HOP = 6;
constexpr int32_t kSightRange2 = 200000; // about 447 px
constexpr int32_t kSneezeHeight = Px(32), kSneezeReach = Px(192);
constexpr int32_t kTurnReach = Px(128), kTargetSlack = Px(32);
constexpr int32_t kTornadoRate = 5000;

// Animations of set BROM.
enum BromAnim { kSneeze = 0, kFall = 2, kTornadoFall = 3, kSneezeShot = 4, kHop = 5, kFlight = 6, kWindUp = 7, kBrake = 8 };

uint16_t BromAnimOf(int offset) { return AnimOf(anim_set::BROM, offset); }

// counter + 1; at n the frame steps. True on the ticks it stepped.
bool StepOf(GameObject& o, int32_t n) {
    // With n = 5, four calls only count and the fifth steps the frame and restarts the count. The
    // frame index is not limited here; callers check or wrap it themselves.
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter < n) return false;
    o.counter = 0;
    ++o.frame_index;
    return true;
}

uint8_t LastFrame(const GameObject& o) {
    const int32_t count = AnimFrameCount(o.anim);
    return static_cast<uint8_t>(count > 0 ? count - 1 : 0);
}

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// Chooses the next move in a fixed order: sneeze, tornado, hop. Each outcome sets a new state, so
// STATE_IDLE lasts a single call. With no player in sight it hops, and aux1 keeps the last player
// chosen.
void Decide(int slot, GameObject& o) {
    o.counter = 0;
    o.speed_y = 0;
    o.frame_index = 0;
    const int p = FindNearestPlayer(slot, kSightRange2);
    if (p >= 0) {
        const Player& q = players[p];
        const bool in_front = (o.direction == 1 && q.x > o.x) || (o.direction == -1 && q.x < o.x);
        if (Abs(WrapSub(q.y, o.y)) < kSneezeHeight && Abs(WrapSub(q.x, o.x)) < kSneezeReach && in_front) {
            o.state = STATE_ATTACK;
            o.aux1 = p;
            o.anim = BromAnimOf(kSneeze);
            return;
        }
        // Two random bits are both 0 in one draw out of four. The draw happens only when a player
        // is in sight and the sneeze was not chosen.
        if ((RandomDraw() & 3) == 0) {
            o.state = STATE_TORNADO;
            o.aux6 = 0;
            o.anim = BromAnimOf(kWindUp);
            // The target point is fixed now, before the wind-up, so a player who moves on
            // meanwhile is not followed.
            o.aux7 = q.x;
            o.aux8 = q.y;
            o.aux1 = p;
            o.aux9 = kTornadoRate;
            return;
        }
    }
    o.state = STATE_HOP;
    o.speed_x = o.direction * Px(1);
    o.anim = BromAnimOf(kHop);
}

void Hop(GameObject& o) {
    o.counter = WrapAdd(o.counter, 1);
    // Each frame lasts four ticks. The cap at 255 keeps the narrowing cast from wrapping back to
    // 0.
    o.frame_index = static_cast<uint8_t>(o.counter / 4 < 255 ? o.counter / 4 : 255);
    HoldLastFrame(o);
    // For eleven calls it only slides forward at ground level. The twelfth finds speed_y at 0 and
    // sets the jump of 5 px per tick; gravity then wears it down. Once it is no longer negative
    // the state changes to falling, so the jump cannot be given twice.
    if (o.counter >= 12) {
        if (o.speed_y >= 0) o.speed_y = -Px(5);
        o.speed_y = WrapAdd(o.speed_y, level_state.gravity);
        if (o.speed_y >= 0) {
            o.state = STATE_FALL;
            o.counter = 0;
            o.frame_index = 0;
            o.anim = BromAnimOf(kFall);
        }
    }
    o.y = WrapAdd(o.y, o.speed_y);
    o.x = WrapAdd(o.x, o.speed_x);
}

void Fall(int slot, GameObject& o) {
    o.counter = WrapAdd(o.counter, 1);
    const int32_t step = o.counter / 4;
    // After a tornado the four falling frames loop; after a hop they run once and hold at frame 3.
    o.frame_index = static_cast<uint8_t>(o.anim == BromAnimOf(kTornadoFall) ? step % 4 : (step < 3 ? step : 3));
    o.speed_y = WrapAdd(o.speed_y, level_state.gravity);
    if (o.speed_y > Px(6)) o.speed_y = Px(6);
    o.x = WrapAdd(o.x, o.speed_x);
    o.y = WrapAdd(o.y, o.speed_y);
    SetObjectFrame(o);
    if (IsSolidAt(o.x, WrapAdd(o.y, FootOffset(o))) != 0) {
        // 6 px is the most it can fall in one tick, so this lifts it to its previous height or
        // above before it is placed on the floor.
        o.y = WrapSub(o.y, Px(6));
        PlaceObjectOnFloor(slot);
        o.speed_x = o.speed_y = 0;
        o.state = STATE_HELD;
        // Frame and counter belong together: Land divides the counter by 4, and 17 / 4 gives frame
        // 4, so the landing continues from there.
        o.frame_index = 4;
        o.counter = 16;
        PlaySoundAt(o.x, o.y, sound_id::BROM_FROG2 + static_cast<int32_t>(RandomDraw() & 3), 0, 0);
    }
}

void Land(GameObject& o) {
    o.counter = WrapAdd(o.counter, 1);
    o.frame_index = static_cast<uint8_t>(o.counter / 4 < 255 ? o.counter / 4 : 255);
    // Facing is reconsidered only when the landing animation has ended, so a hop never turns
    // midway.
    if (!AtAnimEnd(o)) return;
    o.state = STATE_IDLE;
    o.frame_index = LastFrame(o);
    // Without a target only the distance from the start counts. Starting at 1000 px and facing
    // right, it turns once past 1128 px, or earlier if it is more than 32 px beyond the target.
    const Player* target = PlayerNumbered(o.aux1);
    if (o.direction < 0) {
        if (o.x < WrapSub(o.origin_x, kTurnReach) || (target && o.x < WrapSub(target->x, kTargetSlack)))
            o.direction = 1;
    } else {
        if (o.x > WrapAdd(o.origin_x, kTurnReach) || (target && o.x > WrapAdd(target->x, kTargetSlack)))
            o.direction = -1;
    }
}

void Sneeze(int slot, GameObject& o) {
    // Frame 11 lasts several ticks, so comparing with the frame before the step fires the shot
    // only in the call that enters it. If no slot is free, both shot and sound are skipped.
    const uint8_t before = o.frame_index;
    StepOf(o, 4);
    if (before == 10 && o.frame_index == 11) {
        const int s = SpawnAtGunSpot(slot, object_type::CODE_MADE);
        if (s) {
            GameObject& shot = objects[s];
            shot.proc = Behaviour::ShotBehaviour;
            shot.direction = o.direction;
            shot.speed_y = shot.accel_x = shot.accel_y = 0;
            shot.shot_lifetime = 70;
            shot.strength = 2;
            // The shot's start multiplies it by the boss's direction.
            shot.speed_x = Px(level_state.difficulty + 3);
            shot.kind = CLASS_ENEMY_SHOT;
            shot.anim = BromAnimOf(kSneezeShot);
            shot.light_type = LIGHT_GLOW;
            shot.frame_index = 0;
            shot.kill_anim = AnimOf(anim_set::AMMO, 3);
            shot.frame = FirstFrameOfAnim(shot.anim);
            PlaySoundAt(o.x, o.y, sound_id::BROM_SNEEZE2, 0, 0);
        }
    }
    if (AtAnimEnd(o)) {
        o.state = STATE_IDLE;
        o.frame_index = LastFrame(o);
    }
}

void Tornado(GameObject& o) {
    // aux6 holds the phase: 0 winds up, 1 flies, 2 brakes. It must be 0 on entry, which Decide
    // sees to.
    switch (o.aux6) {
    case 0:
        o.counter = WrapAdd(o.counter, 1);
        if (o.counter > 8) {
            o.counter = 0;
            ++o.frame_index;
        }
        if (AtAnimEnd(o)) {
            const int32_t dx = WrapSub(o.aux7, o.x) / 65536, dy = WrapSub(o.aux8, o.y) / 65536;
            o.aux6 = 1;
            o.anim = BromAnimOf(kFlight);
            const double distance = std::sqrt(static_cast<double>(int64_t{dx} * dx + int64_t{dy} * dy));
            // aux5 becomes the number of flight ticks. For 200 px at difficulty 1 that is 200 / 6
            // = 33; f is then 65536 / 33 = 1985, giving about 6.06 px per tick and nearly 200 px
            // in total. A distance too short for one tick gives 0, and the whole way is covered in
            // a single step.
            o.aux5 = static_cast<int32_t>(distance) / (level_state.difficulty * 2 + 4);
            const int32_t f = o.aux5 <= 0 ? 65536 : 65536 / o.aux5;
            o.speed_x = WrapMul(dx, f);
            o.speed_y = WrapMul(dy, f);
            // The index still comes from the wind-up and must be brought into the range of the
            // flight animation.
            WrapFrame(o);
        }
        break;
    case 1:
        StepOf(o, 5);
        WrapFrame(o);
        // The move below still runs in the call that ends the count, so 33 ticks give 33 steps.
        o.aux5 = WrapSub(o.aux5, 1);
        if (o.aux5 < 1) {
            o.aux6 = 2;
            o.frame_index = 0;
            o.anim = BromAnimOf(kBrake);
        }
        o.x = WrapAdd(o.x, o.speed_x);
        o.y = WrapAdd(o.y, o.speed_y);
        break;
    default:
        // Halving the speed each tick lets it glide on by at most about one more flight step.
        o.speed_x /= 2;
        o.speed_y /= 2;
        o.x = WrapAdd(o.x, o.speed_x);
        o.y = WrapAdd(o.y, o.speed_y);
        StepOf(o, 5);
        if (AtAnimEnd(o)) {
            o.state = STATE_FALL;
            o.frame_index = 0;
            o.aux6 = 0;
            o.anim = BromAnimOf(kTornadoFall);
        }
        break;
    }
    // The sound's rate climbs from 5000 during the wind-up, holds in flight and drops twice as
    // fast while braking.
    if (o.aux6 == 0) o.aux9 = WrapAdd(o.aux9, 50);
    else if (o.aux6 == 2) o.aux9 = WrapSub(o.aux9, 100);
    const int32_t channel = PlayLoopingSoundAt(o.x, o.y, sound_id::BROM_TORNADOATTACK2, 100, o.aux9, o.aux11 & 0xFF);
    // The channel is kept in the low byte of aux11 and handed back on the next call, so the loop
    // can carry on there; the upper 24 bits are preserved.
    o.aux11 = static_cast<int32_t>((static_cast<uint32_t>(o.aux11) & ~0xFFu) | (static_cast<uint32_t>(channel) & 0xFFu));
}

} // namespace

// Runs one step of the current state per call and draws after it, so the sprite shows the new
// position. The waiting start returns early and leaves the boss bars alone; the other states reach
// the bar update at the end.
void BromBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        BossStart(slot);
        return;
    case STATE_BOSS_WAIT:
        o.direction = 1;
        o.anim = BromAnimOf(kSneeze);
        PlaceObjectOnFloor(slot);
        o.state = STATE_IDLE;
        // Falling through lets it make its first decision in the same tick it is placed on the
        // floor.
        [[fallthrough]];
    case STATE_IDLE:
        Decide(slot, o);
        DrawEnemy(slot);
        break;
    case STATE_HOP:
        Hop(o);
        DrawEnemy(slot);
        break;
    case STATE_FALL:
        Fall(slot, o);
        DrawEnemy(slot);
        break;
    case STATE_HELD:
        Land(o);
        DrawEnemy(slot);
        break;
    case STATE_ATTACK:
        Sneeze(slot, o);
        DrawEnemy(slot);
        break;
    case STATE_TORNADO:
        Tornado(o);
        DrawEnemy(slot);
        break;
    case STATE_DONE: BossDefeatSequence(slot, 0); break;
    default: CommonStateTail(slot, FrozenTail::Step); break;
    }
    UpdateBossBar(slot);
}

// The dragon, which keeps watch, turns toward a player behind it and
// breathes five flames at one in front, and the fencer, which stands guard,
// leaps at a player who has just fired and hops back from one who comes close.
#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "objects/creature_steps.h"
#include "objects/creatures.h"
#include "objects/enemies.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"

using namespace creature;

namespace {

// --- Dragon ----------------------------------------------------------------------------------

constexpr uint8_t kDragonBound = 28;
constexpr uint8_t kStanding = 12, kTurning = 27;
constexpr int32_t kWatchTicks = 280;
constexpr int32_t kLookingTicks = 140;     // it looks for players in the last 140 of the watch
constexpr int32_t kWatchAfterAttack = 210;
constexpr int32_t kDragonRange2 = 0x10000; // 256 px

// The counter runs down from 280 after a start or a turn and from 210 after an attack, so the
// dragon ignores players for the first 140 or 70 ticks and looks for them while it reads 140 to 1.
// If none turns up it reaches 0, and the next call starts the turn.
void DragonStanding(int slot) {
    GameObject& o = objects[slot];
    if (o.counter < 1) {
        o.counter = 0;
        o.frame_index = 0;
        o.state = kTurning;
        o.anim = AnimOf(anim_set::DRAGON, 2);
        DrawEnemy(slot);
        return;
    }
    const int32_t before = o.counter;
    o.counter = WrapSub(o.counter, 1);
    StepFrameByTicks(o, 7);
    WrapFrame(o);
    // A player at exactly the same x counts as not in front, so the dragon turns for him too. The
    // counter is zeroed either way: DragonAttack times its flames from 0, while kStanding takes 0
    // as the cue to turn.
    if (before >= 1 && before <= kLookingTicks && FindNearestPlayer(slot, kDragonRange2) >= 0) {
        // A player behind it makes it turn on the next tick.
        if (PlayerInFront(slot, kDragonRange2) >= 0) o.state = STATE_ATTACK;
        o.counter = 0;
        o.anim = AnimOf(anim_set::DRAGON, 0);
        o.frame_index = 0;
    }
    DrawEnemy(slot);
}

// Five flames, on the 27th, 30th, 33rd, 36th and 39th tick of the attack.
bool FlameTick(int32_t counter) { return counter >= 25 && counter <= 39 && counter % 3 == 0; }

void BreatheFlame(int slot) {
    const int made = SpawnAtGunSpot(slot, object_type::CODE_MADE);
    if (!made) return;
    GameObject& f = objects[made];
    f.proc = Behaviour::FlameShotBehaviour;
    f.speed_x = Px(2);
    f.accel_x = 8192;
    f.strength = 1;
    f.kind = CLASS_ENEMY_SHOT;
    f.aux7 = SHOT_FIRE;
    f.light_type = LIGHT_SMALL_GLOW;
    f.anim = AnimOf(anim_set::AMMO, 55);
    f.shot_lifetime = 35;
}

void DragonAttack(int slot) {
    GameObject& o = objects[slot];
    // The frame steps on each fourth call, so an animation of n frames ends on call 4n and all
    // five flames need at least 10 frames: with 9 it would end on call 36, before the last two.
    if (StepFrameModular(o, 3, 3) && AtAnimEnd(o)) {
        o.frame_index = 0;
        o.state = kStanding;
        o.counter = kWatchAfterAttack;
        o.anim = AnimOf(anim_set::DRAGON, 1);
    }
    if (FlameTick(o.counter)) BreatheFlame(slot);
    DrawEnemy(slot);
}

void DragonTurning(int slot) {
    GameObject& o = objects[slot];
    if (StepFrameCounted(o, 3) && AtAnimEnd(o)) {
        // The last frame is held and drawn while anim and direction are still those of the turn,
        // so the flip shows from the next tick. frame_index keeps its value, and DragonStanding's
        // WrapFrame resets it if the standing animation is shorter.
        HoldLastFrame(o);
        DrawEnemy(slot);
        o.state = kStanding;
        o.direction = static_cast<int8_t>(-o.direction);
        o.counter = kWatchTicks;
        o.anim = AnimOf(anim_set::DRAGON, 1);
        return;
    }
    DrawEnemy(slot);
}

// --- Fencer ----------------------------------------------------------------------------------

constexpr uint8_t kFencerBound = 24;
constexpr uint8_t kOnGuard = 12, kLeaping = 6;
constexpr int32_t kFencerRange2 = 0x20000;  // 362 px
constexpr int32_t kCloseRange2 = 0x10000;   // 256 px
constexpr int32_t kHopBackRange2 = 25600;   // 160 px
constexpr int32_t kFiredWithin = 20;
constexpr int32_t kGuardTicksBeforeHop = 141;
constexpr int32_t kLeapSoundVolume = 52;
constexpr int32_t kFlourishFrame = 10;

// The lift is applied at once, before FencerLeaping moves the object and probes the floor. With 6
// px of lift and 5 px of speed it is 11 px up by the first probe, and 6 px up for the hop back,
// which keeps the floor it stood on from ending the leap.
void Leap(GameObject& o, int32_t speed_x, int32_t speed_y, int32_t lift) {
    o.frame_index = 0;
    o.counter = 0;
    o.state = kLeaping;
    o.speed_y = speed_y;
    o.y = WrapSub(o.y, lift);
    o.anim = AnimOf(anim_set::FENCER, 0);
    o.speed_x = speed_x;
    PlaySoundAt(o.x, o.y, sound_id::COMMON_UP, kLeapSoundVolume, 0);
}

void FencerOnGuard(int slot) {
    GameObject& o = objects[slot];
    const int p = FindNearestPlayer(slot, kFencerRange2);
    if (p >= 0) {
        const Player& pl = players[p];
        if (pl.x < o.x) o.direction = -1;
        else if (pl.x > o.x) o.direction = 1;
        const int32_t dy = WrapSub(pl.y, o.y) / kPx;
        const int32_t dist2 = nearest_player_dist2;
        if (dy > -64 && dy < 64 && dist2 < kCloseRange2) {
            // A shot takes precedence and needs no wait, while the hop back needs 141 on the
            // counter. Landing sets it to 1 and each guard tick adds 1, so after a leap the hop
            // can come on the 141st guard tick at the earliest.
            if (pl.fire_ticks < kFiredWithin)
                Leap(o, WrapMul(o.direction, Px(2)), -Px(5), Px(6)); // over the shot, toward him
            else if (dist2 < kHopBackRange2 && level_state.difficulty >= 1 && o.counter >= kGuardTicksBeforeHop)
                Leap(o, WrapMul(-o.direction, Px(1)), -Px(2), Px(4)); // a hop back
        }
    }
    // Runs even on the tick that called Leap: with the counter at 0 no frame steps, but the
    // counter goes to 1, so the first leap frame lasts 4 ticks and the next ones 5.
    if (StepFrameModular(o, 3, 2)) {
        WrapFrame(o);
        if (o.frame_index == kFlourishFrame)
            PlaySoundAt(o.x, o.y, sound_id::COMMON_FOEW1 + static_cast<int32_t>(RandomDraw() & 3), 0, 0);
    }
    DrawEnemy(slot);
}

void FencerLeaping(int slot) {
    GameObject& o = objects[slot];
    o.x = WrapAdd(o.x, o.speed_x);
    o.y = WrapAdd(o.y, o.speed_y);
    const AnimFrame& f = FrameRecord(o.frame);
    // Any nonzero answer lands it, including the -2 read outside the level. The frame is the one
    // last drawn, since DrawEnemy runs at the end, and y is left where the probe met the floor.
    if (IsSolidAt(o.x, WrapAdd(o.y, Px(f.height + f.hot_y))) != 0) {
        o.speed_x = o.speed_y = 0;
        o.frame_index = 0;
        o.state = kOnGuard;
        o.counter = 1;
        o.anim = AnimOf(anim_set::FENCER, 1);
    } else {
        const int32_t g = o.y <= level_state.water_level ? WrapMul(2, level_state.gravity) : level_state.gravity / 2;
        o.speed_y = WrapAdd(o.speed_y, g);
        if (o.speed_y > Px(6)) o.speed_y = Px(6);
        if (StepFrameCounted(o, 4)) HoldLastFrame(o);
    }
    DrawEnemy(slot);
}

} // namespace

void DragonBehaviour(int slot) {
    GameObject& o = objects[slot];
    if (o.state >= kDragonBound) return;
    switch (o.state) {
    case STATE_START:
        DropObjectToFloor(slot);
        o.state = kStanding;
        o.counter = kWatchTicks;
        o.direction = 1;
        o.anim = AnimOf(anim_set::DRAGON, 1);
        break;
    case kStanding: DragonStanding(slot); break;
    case STATE_ATTACK: DragonAttack(slot); break;
    case kTurning: DragonTurning(slot); break;
    case STATE_FREEZE:
        o.aux4 = 0;
        FrozenEnemyStep(slot, FrozenVariant::Shatter);
        break;
    default: CommonStateTail(slot); break;
    }
}

void FencerBehaviour(int slot) {
    GameObject& o = objects[slot];
    // STATE_FREEZE is 23, so the bound of 24 still lets a frozen fencer through to
    // CommonStateTail, which thaws it without shards; STATE_STUCK, 31, does nothing here.
    if (o.state >= kFencerBound) return;
    switch (o.state) {
    case STATE_START:
        DropObjectToFloor(slot);
        o.state = kOnGuard;
        break;
    case kOnGuard: FencerOnGuard(slot); break;
    case kLeaping: FencerLeaping(slot); break;
    default: CommonStateTail(slot, FrozenTail::Thaw); break;
    }
}

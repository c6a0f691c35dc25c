// The pouncing walkers: the helmo and the lab rat leap at a player in front,
// the FATCHK swipes at one, the demon waits for one, runs and skids.
#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_range.h"
#include "game/sound_channels.h"
#include "game/tile_events.h"
#include "game/tile_solidity.h"
#include "objects/enemies.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

// Shifts as unsigned so that negative pixel counts work too: Px(-4) is -262144.
int32_t Px(int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n) << 16); }

uint16_t AnimOf(int set, int offset) { return static_cast<uint16_t>(anim_set_first[set] + offset); }
void Play(const GameObject& o, int32_t sound, int32_t volume = 0) { PlaySoundAt(o.x, o.y, sound, volume, 0); }
// y grows downward, so a larger y is deeper.
bool UnderWater(const GameObject& o) { return o.y > level_state.water_level; }
int32_t AtMost(int32_t v, int32_t limit) { return v > limit ? limit : v; }

constexpr int32_t kIdleAfter = 560;  // walking ticks before the helmo or rat idles
constexpr int32_t kWatchFrom = 141;  // walking ticks before it watches for players
constexpr uint8_t kLeap = STATE_ACTIVATED, kLanding = 32, kSkid = STATE_RETURN;
constexpr int32_t kDifficultyHard = 2;

// The walk surges with the frame: half of (sine of the frame's phase + base).
void SetPulsingSpeed(GameObject& o, int32_t base) {
    const int32_t f = static_cast<int8_t>(o.frame_index);
    // Maps the frame to a phase of 0 to 15: frames 0 to 11 run down from 11 to 0, then frame 12
    // gives 1 and frame 13 gives 2. Frame 0 therefore reads sine_table[352]. Callers run this
    // before WalkerStep so the new speed counts in the same tick.
    const int32_t k = (f < 12 ? 11 - (f & 15) : (f & 15) + 5) & 15;
    o.speed_x = WrapMul(o.direction, WrapAdd(sine_table[k * 32], base) / 2);
}

// Stuck by the clock: the frame follows game_ticks / 8.
void ClockStuckStep(int slot) {
    GameObject& o = objects[slot];
    const int32_t count = AnimFrameCount(o.anim);
    // At tick 100 the step is 12, so an animation of 8 frames shows frame 4. The object's own
    // counter is left alone, and an empty animation shows frame 0 instead of dividing by zero.
    const uint32_t step = (static_cast<uint32_t>(game_ticks) >> 3) & 0xFF;
    o.frame_index = static_cast<uint8_t>(count > 0 ? step % static_cast<uint32_t>(count) : 0);
    DrawEnemy(slot);
}

// Idle loops are counted in aux4: 30 to 61 at start, 0 to 3 when idling begins.
void StartIdleCount(GameObject& o) { o.aux4 = 30 + static_cast<int32_t>(RandomDraw() & 31); }

// --- Helmo ---------------------------------------------------------------------------------------

uint16_t Helmo(int offset) { return AnimOf(anim_set::HELMO, offset); }

void HelmoWalk(int slot) {
    GameObject& o = objects[slot];
    o.anim = Helmo(1);
    SetPulsingSpeed(o, kPx);
    WalkerStep(slot);
    // The idle test uses the count before the increase, so a walk counted from 0 turns idle on its
    // 561st tick. Idling is tested first and wins over a leap on the same tick.
    const int32_t old = o.counter;
    o.counter = WrapAdd(old, 1);
    if (old >= kIdleAfter) {
        o.counter = 0;
        o.state = STATE_IDLE;
        o.frame_index = 0;
        // HelmoIdle lowers this before testing it, so 0 and 1 both play the idle animation once, 2
        // plays it twice and 3 three times.
        o.aux4 = static_cast<int32_t>(RandomDraw() & 3);
    } else if (o.counter >= kWatchFrom && level_state.difficulty == kDifficultyHard &&
               PlayerInFront(slot, 9216) >= 0) {
        // The leap starts at 4 px per tick upward. The extra 4 px lift takes the feet off the
        // ground, as HelmoLeap probes for a landing before it first moves vertically.
        o.speed_y = Px(-4);
        o.y = WrapSub(o.y, Px(4));
        o.speed_x = WrapMul(o.direction, Px(3));
        o.state = kLeap;
        o.counter = 0;
        o.frame_index = 0;
    }
}

void HelmoLeap(int slot) {
    GameObject& o = objects[slot];
    o.x = WrapAdd(o.x, o.speed_x);
    // A wall or a turn-around event undoes the sideways step and sends the helmo back at a quarter
    // of its speed: 3 px forward becomes 0.75 px the other way.
    if (IsSolidAt(WrapAdd(o.x, LeadingEdgeByDirection(o)), o.y) == 1 || last_touched_event == tile_event::TURN_AROUND) {
        o.x = WrapSub(o.x, o.speed_x);
        o.speed_x = WrapSub(0, o.speed_x / 4);
        o.direction = static_cast<int8_t>(-o.direction);
    }
    const AnimFrame& f = FrameRecord(o.frame);
    // Probes under the leading edge, after any turn above. Any nonzero answer is a landing, while
    // the side probe stops only for exactly 1. Landing restarts counter at 1, so 140 walking ticks
    // pass before the next watch for players.
    if (IsSolidAt(WrapAdd(o.x, LeadingEdgeByDirection(o)), WrapAdd(o.y, Px(f.height + f.hot_y))) != 0) {
        o.accel_y = o.speed_y = o.speed_x = 0;
        o.state = STATE_WALK;
        o.counter = 1;
    } else {
        // Gravity is doubled in the air and halved under water, so a leap there is longer and
        // slower; the fall is capped at 6 px per tick either way.
        const int32_t fall = UnderWater(o) ? level_state.gravity / 2 : WrapMul(level_state.gravity, 2);
        o.speed_y = AtMost(WrapAdd(o.speed_y, fall), Px(6));
        o.y = WrapAdd(o.y, o.speed_y);
        StepFrameCounted(o, 6);
        WrapFrame(o);
    }
    DrawEnemy(slot);
}

void HelmoIdle(int slot) {
    GameObject& o = objects[slot];
    o.anim = Helmo(0);
    StepFrameCounted(o, 6);
    if (AtAnimEnd(o)) {
        o.frame_index = 0;
        o.aux4 = WrapSub(o.aux4, 1);
        if (o.aux4 <= 0) {
            o.state = STATE_WALK;
            o.anim = Helmo(1);
        }
    }
    DrawEnemy(slot);
}

// --- Lab rat -------------------------------------------------------------------------------------

uint16_t Rat(int offset) { return AnimOf(anim_set::LABRAT, offset); }

// Walks, then idles, squeaks or leaps, in that order of precedence. Unlike HelmoWalk it sets no
// speed of its own and leaps at every difficulty.
void RatWalk(int slot) {
    GameObject& o = objects[slot];
    o.anim = Rat(2);
    WalkerStep(slot);
    const int32_t old = o.counter;
    o.counter = WrapAdd(old, 1);
    if (old >= kIdleAfter) {
        o.counter = 0;
        o.state = STATE_IDLE;
        o.frame_index = 0;
        o.aux4 = static_cast<int32_t>(RandomDraw() & 3);
        return;
    }
    // One tick in 32 gets this far, and three of the four values of squeak make a sound, so a
    // squeak comes about every 43 ticks.
    if ((RandomDraw() & 31) == 0) {
        // This draw still moves the random sequence on; without it, later draws would get other
        // values.
        RandomDraw(); // drawn but not used
        const uint32_t squeak = RandomDraw() & 3;
        if (squeak < 3) Play(o, sound_id::LABRAT_MOUSE1 + static_cast<int32_t>(squeak));
    }
    if (o.counter >= kWatchFrom && PlayerInFront(slot, 0x4000) >= 0) {
        o.counter = 0;
        o.state = kLeap;
        o.frame_index = 0;
        o.speed_x = WrapMul(o.direction, Px(3));
        o.speed_y = Px(-3);
        // Lifts the rat clear of the floor so that RatLeap's first probe does not take the
        // take-off spot for a landing.
        o.y = WrapSub(o.y, Px(4));
        o.anim = Rat(0);
    }
}

void RatLeap(int slot) {
    GameObject& o = objects[slot];
    o.x = WrapAdd(o.x, o.speed_x);
    // The side probe sits 8 px above the rat's position. A wall stops it dead without turning it,
    // so it drops straight down from there.
    if (IsSolidAt(WrapAdd(o.x, LeadingEdgeByDirection(o)), WrapSub(o.y, Px(8))) == 1) {
        o.x = WrapSub(o.x, o.speed_x);
        o.speed_x = 0;
    }
    // The rat looks for its landing 15 px to the right whichever way it leaps.
    const AnimFrame& f = FrameRecord(o.frame);
    // The probe starts at the frame's lower edge and reaches 4 px further once the rat is falling,
    // so the floor is noticed a little early.
    const int32_t below = Px(f.hot_y + f.height + (o.speed_y > 0 ? 4 : 0));
    const bool landed = IsSolidAt(WrapAdd(o.x, Px(15)), WrapAdd(o.y, below)) != 0;
    if (landed) {
        o.accel_y = 0;
        o.speed_y = 0;
    } else {
        const int32_t fall = UnderWater(o) ? level_state.gravity / 4 : level_state.gravity;
        o.speed_y = AtMost(WrapAdd(o.speed_y, fall), Px(6));
        o.y = WrapAdd(o.y, o.speed_y);
    }
    // The first four frames always play out, with the bite sounding on reaching frame 3. A rat
    // that touches ground sooner stops falling but keeps its sideways speed until frame 4. In the
    // air after that, frame 5 is held until there is floor to land on.
    if (o.frame_index < 4) {
        if (StepFrameCounted(o, 6) && o.frame_index == 3) Play(o, sound_id::LABRAT_BITE);
    } else if (landed) {
        o.state = kLanding;
    } else {
        o.frame_index = 5;
    }
    DrawEnemy(slot);
}

// Plays the rest of the leap animation on the spot, carrying on from the frame RatLeap stopped at,
// before walking again.
void RatLanding(int slot) {
    GameObject& o = objects[slot];
    PlaceObjectOnFloor(slot);
    o.speed_x = o.speed_y = 0;
    StepFrameCounted(o, 6);
    if (AtAnimEnd(o)) {
        o.frame_index = 0;
        o.state = STATE_WALK;
    }
    DrawEnemy(slot);
}

void RatIdle(int slot) {
    GameObject& o = objects[slot];
    o.anim = Rat(1);
    // StepFrameCounted must report a step here, or the sound would repeat on each tick that frame
    // 5 is shown.
    if (StepFrameCounted(o, 6) && o.frame_index == 5 && IsNearLocalPlayer(o.x, o.y))
        Play(o, (RandomDraw() & 1) ? sound_id::LABRAT_EYE3 : sound_id::LABRAT_EYE2);
    if (AtAnimEnd(o)) {
        // Tests the count before lowering it, which gives the same number of loops as HelmoIdle:
        // one for 0 or 1, otherwise the count itself.
        const int32_t loops = o.aux4;
        o.aux4 = WrapSub(loops, 1);
        o.frame_index = 0;
        if (loops <= 1) {
            o.state = STATE_WALK;
            // Zero speed makes the walk start afresh at the type's speed, as after a thaw in
            // labrat.
            o.speed_x = 0;
            o.anim = Rat(2);
        }
    }
    DrawEnemy(slot);
}

// --- FATCHK --------------------------------------------------------------------------------------

uint16_t FatChk(int offset) { return AnimOf(anim_set::FATCHK, offset); }

void FatChkWalk(int slot) {
    GameObject& o = objects[slot];
    SetPulsingSpeed(o, kPx);
    WalkerStep(slot);
    o.counter = WrapAdd(o.counter, 1);
    // Above the lowest difficulty it turns towards a player nearby. Within 16 px to either side it
    // keeps its direction, so it does not flip back and forth over a player. The speed was set
    // before this, so the turn shows in the walk on the next tick.
    if (level_state.difficulty >= 1) {
        const int p = FindNearestPlayer(slot, 6400);
        if (p >= 0) {
            const int32_t dx = WrapSub(players[p].x, o.x);
            if (dx > Px(16)) o.direction = 1;
            else if (dx < Px(-16)) o.direction = -1;
        }
    }
    if (o.counter >= kWatchFrom) {
        const int p = PlayerInFront(slot, 1600);
        if (p >= 0) {
            o.speed_x = 0;
            o.state = STATE_ACTIVATED;
            o.counter = 0;
            o.frame_index = 0;
            // Remembers the target for FatChkSwipe, which strikes this player and does not search
            // again.
            o.aux1 = p;
            o.anim = FatChk(0);
        }
    }
}

void FatChkSwipe(int slot) {
    GameObject& o = objects[slot];
    if (StepFrameCounted(o, 4) && o.frame_index == 5) {
        // Values 2 and 3 share the last sound, so it plays half of the time and the other two a
        // quarter each.
        const uint32_t r = RandomDraw() & 3;
        Play(o, r == 0 ? sound_id::FATCHK_HIT1 : r == 1 ? sound_id::FATCHK_HIT2 : sound_id::FATCHK_HIT3);
    }
    if (AtAnimEnd(o)) {
        o.frame_index = 0;
        o.counter = 0;
        o.state = STATE_WALK;
        o.anim = FatChk(1);
    }
    // Only a player already being hurt is knocked away.
    if ((o.frame_index == 5 || o.frame_index == 6) && o.aux1 >= 0 && o.aux1 < kMaxPlayers) {
        Player& p = players[o.aux1];
        // Only the horizontal distance counts, in whole pixels and less than 64 either way. The
        // push follows the facing, not the player's side, and is set again on each tick of frames
        // 5 and 6.
        const int32_t dx = WrapSub(p.x, o.x) / kPx;
        if (p.hurt >= 1 && dx < 64 && dx > -64) {
            p.speed_x = WrapMul(o.direction, Px(16));
            p.speed_y = Px(-8);
            p.input_lock = 30;
            p.idle_ticks = 0;
        }
    }
    DrawEnemy(slot);
}

// --- Demon ---------------------------------------------------------------------------------------

uint16_t Demon(int offset) { return AnimOf(anim_set::DEMON, offset); }

void DemonWait(int slot) {
    GameObject& o = objects[slot];
    o.anim = Demon(0);
    const int32_t count = AnimFrameCount(o.anim);
    const uint32_t step = static_cast<uint32_t>(game_ticks) >> 2;
    // The frame follows the game clock, so waiting demons move in step and counter stays free to
    // time the wait.
    o.frame_index = static_cast<uint8_t>(count > 0 ? step % static_cast<uint32_t>(count) : 0);
    // Each frame lasts four ticks; the clock test picks the first of them, so the bell rings once
    // per loop.
    if ((game_ticks & 3) == 0 && o.frame_index == 5) Play(o, sound_id::COMMON_HIBELL);
    DrawEnemy(slot);
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter <= 140) return;
    const int p = FindNearestPlayer(slot, 0x10000);
    if (p < 0) return;
    const Player& pl = players[p];
    // It turns to face the player before the height is checked, so it may follow someone more than
    // 64 px above or below without attacking.
    if (pl.x < o.x) o.direction = -1;
    else if (pl.x > o.x) o.direction = 1;
    const int32_t dy = WrapSub(pl.y, o.y) / kPx;
    if (dy < 64 && dy > -64) {
        o.frame_index = 0;
        o.state = STATE_ATTACK;
        o.counter = 0;
        o.anim = Demon(1);
        Play(o, sound_id::COMMON_FOEW2);
    }
}

void DemonWake(int slot) {
    GameObject& o = objects[slot];
    StepFrameCounted(o, 4);
    if (AtAnimEnd(o)) {
        o.state = STATE_WALK;
        o.frame_index = 0;
        o.anim = Demon(2);
        Play(o, sound_id::DEMON_RUN);
    }
    DrawEnemy(slot);
}

void DemonRun(int slot) {
    GameObject& o = objects[slot];
    // The base is twice that of the helmo and FATCHK walks, which makes this a run.
    SetPulsingSpeed(o, Px(2));
    WalkerStep(slot);
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter > 140 && PlayerInFront(slot, 9216) >= 0) {
        o.counter = 0;
        o.state = kSkid;
        o.frame_index = 0;
        o.anim = Demon(3);
    }
}

void DemonSkid(int slot) {
    GameObject& o = objects[slot];
    // Loses an eighth of the speed each tick: 2 px becomes 1.75, then about 1.53.
    o.speed_x = WrapMul(o.speed_x, 7) / 8;
    o.x = WrapAdd(o.x, o.speed_x);
    StepFrameCounted(o, 4); // the skid's counter increase
    if (AtAnimEnd(o)) {
        o.frame_index = 0;
        o.state = STATE_IDLE;
        o.anim = Demon(0);
    }
    DrawEnemy(slot);
}

} // namespace

void HelmoBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        PlaceObjectOnFloor(slot);
        o.state = STATE_WALK;
        StartIdleCount(o);
        break;
    case STATE_WALK: HelmoWalk(slot); break;
    case kLeap: HelmoLeap(slot); break;
    case STATE_IDLE: HelmoIdle(slot); break;
    // Answered here because CommonStateTail is called without its stuck flag and would do nothing
    // for this state.
    case STATE_STUCK: ClockStuckStep(slot); break;
    default: CommonStateTail(slot, FrozenTail::Shatter); break;
    }
}

// Answers kill, deactivate and freeze itself instead of using CommonStateTail, which leaves the
// default free to report unknown states.
void labrat(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        o.anim = Rat(2);
        PlaceObjectOnFloor(slot);
        o.state = STATE_WALK;
        StartIdleCount(o);
        break;
    case STATE_WALK: RatWalk(slot); break;
    case kLeap: RatLeap(slot); break;
    case kLanding: RatLanding(slot); break;
    case STATE_IDLE: RatIdle(slot); break;
    case STATE_STUCK: StuckEnemyStep(slot); break;
    case STATE_KILL: KillObject(slot); break;
    case STATE_DEACTIVATE: DeactivateObject(slot); break;
    case STATE_FREEZE:
        FrozenEnemyStep(slot, FrozenVariant::Shatter);
        // Thawed into its walk, it restarts at its type's speed.
        if (o.state == STATE_WALK) o.speed_x = 0;
        break;
    default:
        // Left in a state it does not know, the rat says so every tick.
        f_log_msg("labrat(): Illegal state: obj:%i, type:%i, state:%i", slot, o.type, o.state);
        break;
    }
}

void FatChkBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        PlaceObjectOnFloor(slot);
        o.state = STATE_WALK;
        break;
    case STATE_REST:
        if (PlayerDistance2(o, 0) <= 255) o.state = 2;
        break;
    // State 2, entered from rest when a player comes close, behaves exactly like STATE_WALK.
    case 2:
    case STATE_WALK: FatChkWalk(slot); break;
    case STATE_ACTIVATED: FatChkSwipe(slot); break;
    case STATE_STUCK: ClockStuckStep(slot); break;
    default: CommonStateTail(slot, FrozenTail::Thaw); break;
    }
}

// The states form a loop: wait in STATE_IDLE, wake in STATE_ATTACK, run in STATE_WALK, skid in
// kSkid, then wait again.
void DemonBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        PlaceObjectOnFloor(slot);
        o.state = STATE_IDLE;
        break;
    case STATE_IDLE: DemonWait(slot); break;
    case STATE_ATTACK: DemonWake(slot); break;
    case STATE_WALK: DemonRun(slot); break;
    case kSkid: DemonSkid(slot); break;
    case STATE_STUCK: ClockStuckStep(slot); break;
    default: CommonStateTail(slot, FrozenTail::Thaw); break;
    }
}

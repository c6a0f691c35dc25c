// Ground walkers that patrol and differ in how they react: the dog runs
// barking once hit or touched, the skeleton falls apart into bones, the
// hatter spits at a player and the sucker lurches with a voice of its own.
#include "game/contacts.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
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

// Steps four kinds of walking enemy, each by a switch on o.state that starts with putting it on
// the floor and setting it to walk. WalkerStep does the shared walking, and the functions here add
// what differs: the dog's run, the hatter's spit, the sucker's uneven speed and the way two of
// them come apart when killed. The aux fields have a different meaning for each kind. Remaining
// states go to the shared freeze, stuck and removal steps.
const int32_t sucker_plop_sounds[4] = {431, 432, 433, 434};

namespace {

// Shifts as unsigned so that a negative n is well defined too.
int32_t Px(int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n) << 16); }

uint16_t AnimOf(int set, int offset) { return static_cast<uint16_t>(anim_set_first[set] + offset); }
void Play(const GameObject& o, int32_t sound, int32_t volume = 0, int32_t frequency = 0) {
    PlaySoundAt(o.x, o.y, sound, volume, frequency);
}

// Both values run HatterSpit, but shots leave in kSpit alone.
constexpr uint8_t kSpit = 7, kSpitDry = STATE_HELD;

// State 1 waits for player 0 to come within 16 px, then state 2 walks.
void WaitForPlayerZero(GameObject& o) {
    // Squared pixels: 255 is the last value below 16 times 16.
    if (PlayerDistance2(o, 0) <= 255) o.state = 2;
}

// --- Dog -----------------------------------------------------------------------------------------

uint16_t Dog(int offset) { return AnimOf(anim_set::DOG, offset); }

// The animation is set on each tick, which also brings the walking look back after a run.
void DogPatrol(int slot) {
    GameObject& o = objects[slot];
    o.anim = Dog(1);
    WalkerStep(slot);
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter > o.aux4) {
        o.counter = 0;
        const uint32_t r = RandomDraw();
        // One draw serves twice: its low five bits set the next wait to 30 to 61, and its lowest
        // bit decides whether the dog sniffs now. A value of 5 sniffs and waits for the counter to
        // pass 35.
        o.aux4 = 30 + static_cast<int32_t>(r & 31);
        if (r & 1) Play(o, sound_id::DOG_SNIF1, 40);
    }
}

void DogRun(int slot) {
    GameObject& o = objects[slot];
    o.anim = Dog(0);
    o.speed_x = WrapMul(o.direction, Px(2));
    // Moves first and probes afterwards; if the way is blocked, the turn below takes this same
    // step back so the dog does not stay inside the wall or over the edge.
    o.x = WrapAdd(o.x, o.speed_x);
    // The probes are made at the leading edge: one at the dog's own height for a wall, one 20 px
    // lower for missing ground. The event is looked at last, after both probes have passed.
    const int32_t edge = WrapAdd(o.x, LeadingEdgeByDirection(o));
    if (IsSolidAt(edge, o.y) == 1 || IsSolidAt(edge, WrapAdd(o.y, Px(20))) == 0 ||
        last_touched_event == tile_event::TURN_AROUND) {
        // Turned at a wall, a ledge or the turn-around event: it walks on the other way.
        o.x = WrapSub(o.x, o.speed_x);
        o.accel_x = 0;
        o.state = STATE_WALK;
        o.direction = static_cast<int8_t>(-o.direction);
        o.speed_x = WrapMul(o.direction, kPx);
    }
    o.counter = WrapAdd(o.counter, 1);
    const int32_t speed = o.speed_x < 0 ? WrapSub(0, o.speed_x) : o.speed_x;
    // Legs go faster with speed. At 2 px a tick the limit is 12 - 8 = 4 and the frame steps every
    // fifth tick; at 1 px it is 8, so every ninth.
    if (o.counter > 12 - speed / 0x4000) {
        o.counter = 0;
        ++o.frame_index;
        WrapFrame(o);
    }
    if ((o.counter & 3) == 0 && (RandomDraw() & 15) == 0) {
        const uint32_t bark = RandomDraw() & 3;
        // Four draws share three barks, so the third is twice as likely as either of the others.
        Play(o, bark == 0 ? sound_id::DOG_WAF1 : bark == 1 ? sound_id::DOG_WAF2 : sound_id::DOG_WAF3);
    }
    DrawEnemy(slot);
    // aux2 holds the ticks left to run. A value of 1 or less ends the run after this tick; a turn
    // above ends it earlier.
    const int32_t left = o.aux2;
    o.aux2 = WrapSub(left, 1);
    if (left <= 1) {
        o.accel_x = 0;
        o.state = STATE_WALK;
        o.speed_x = WrapMul(o.direction, kPx);
    }
}

// --- Skeleton ------------------------------------------------------------------------------------

// Falls apart into 32 to 47 bones, the first the skull; a full array only
// means fewer bones.
void SkeletonFallsApart(int slot) {
    const GameObject& o = objects[slot];
    const uint32_t n = 32 + (RandomDraw() & 15);
    for (uint32_t i = 0; i < n; ++i) {
        // Bones start at a random height from the skeleton's position to just under 16 px above
        // it.
        const int32_t up = static_cast<int32_t>(RandomDraw() & 0x7FFF) * 32;
        const int bone = SpawnObject(o.x, WrapSub(o.y, up), object_type::SHARD, 0);
        // Moves on to the next bone, so if the first spawn fails, no later bone becomes the skull.
        if (!bone) continue;
        GameObject& b = objects[bone];
        b.anim = AnimOf(anim_set::SKELETON, i == 0 ? 1 : 0);
        b.proc = Behaviour::BoneDebrisBehaviour;
        b.aux6 = sound_id::SKELETON_BONE1 + static_cast<int32_t>(RandomDraw() & 3);
    }
    // Comes last because the loop still reads the skeleton's position through o.
    RemoveObject(slot);
}

// --- Hatter --------------------------------------------------------------------------------------

uint16_t Hatter(int offset) { return AnimOf(anim_set::HATTER, offset); }

void HatterWalk(int slot) {
    GameObject& o = objects[slot];
    WalkerStep(slot);
    const int32_t f = o.frame_index;
    // Folds the frames around frame 7: frame 0 gives 7, frame 7 gives 0 and frame 14 gives 7
    // again.
    const int32_t k = (f < 8 ? 7 - (f & 15) : (f & 15) - 7) & 15;
    // Speed runs from half a pixel at frame 7 to almost a full pixel at frames 0 and 14, which
    // gives the walk its sway. It is set after WalkerStep and so takes effect on the next tick.
    o.speed_x = WrapMul(o.direction, WrapAdd(sine_table[k * 32], kPx) / 2);
    const int32_t old = o.counter;
    o.counter = WrapAdd(old, 1);
    if (old < 70) return;
    // Looked for on each tick once 70 have passed; 0x4000 is 128 px squared.
    const int p = FindNearestPlayer(slot, 0x4000);
    if (p < 0) return;
    o.aux1 = p;
    o.state = kSpit;
    o.counter = 0;
    // Sets the length of the spit. 3 gives four passes with shots in the first three, 2 gives
    // three with two shots, 1 gives two with one shot, and 0 gives a single pass with a shot.
    o.aux2 = static_cast<int32_t>(RandomDraw() & 3);
    o.frame_index = 0;
    o.anim = Hatter(2);
    o.direction = static_cast<int8_t>(players[p].x < o.x ? -1 : 1);
}

void HatterSpitShot(int slot) {
    const int shot = SpawnAtGunSpot(slot, object_type::CODE_MADE);
    // A full object array loses this shot; the spit goes on and counts it as fired.
    if (!shot) return;
    GameObject& s = objects[shot];
    s.proc = Behaviour::ShotBehaviour;
    s.strength = 1;
    s.speed_x = Px(2);
    s.accel_x = 8192;
    s.kind = CLASS_ENEMY_SHOT;
    s.anim = Hatter(3);
    s.light_type = LIGHT_GLOW;
    s.shot_lifetime = 35;
    s.kill_anim = AnimOf(anim_set::AMMO, 80);
}

// aux2 + 1 passes of the spit; each fires at frame 12 until aux2 is 1 when it
// fires, after which the passes (state 29) only make the sounds.
void HatterSpit(int slot) {
    GameObject& o = objects[slot];
    const int32_t old = o.counter;
    o.counter = WrapAdd(old, 1);
    o.frame_index = static_cast<uint8_t>(o.counter / 4);
    // True on the tick when the counter reaches a multiple of 4 and a new frame begins, so each
    // sound and shot happens once per pass.
    if ((old & 3) == 3) {
        if (o.frame_index == 3) Play(o, sound_id::HATTER_SPLOUT, 128);
        if (o.frame_index == 19) Play(o, sound_id::HATTER_SPLIN, 128);
        if (o.frame_index == 12 && o.state == kSpit) {
            Play(o, sound_id::HATTER_PTOEI, 128);
            HatterSpitShot(slot);
            // Cuts the firing frame short: the counter goes from 48 to 51, so the next tick is
            // already frame 13.
            o.counter = WrapAdd(o.counter, 3);
            if (o.aux2 == 1) o.state = kSpitDry;
        }
    }
    if (AtAnimEnd(o)) {
        o.aux2 = WrapSub(o.aux2, 1);
        // The frame is worked out from the counter, so the counter has to go back to 0 for the
        // next pass to start from the beginning. It also restarts the 70-tick wait when he walks
        // off.
        o.counter = 0;
        o.frame_index = 0;
        if (o.aux2 < 0) {
            o.state = STATE_WALK;
            o.anim = Hatter(4);
        }
    }
    DrawEnemy(slot);
}

// The cup and the hat fly off; the hatter dies in the common way.
void HatterKilled(int slot) {
    const GameObject& o = objects[slot];
    const struct {
        int anim;
        int32_t sound;
    } pieces[] = {{0, sound_id::HATTER_CUP}, {1, sound_id::HATTER_HAT}};
    for (const auto& piece : pieces) {
        const int made = SpawnObject(o.x, o.y, object_type::SHARD, 0);
        // If one piece finds no free slot, the other is still tried.
        if (!made) continue;
        objects[made].anim = Hatter(piece.anim);
        objects[made].aux6 = piece.sound;
    }
    // Follows the pieces, which take their position from the hatter.
    KillObject(slot);
}

// --- Sucker --------------------------------------------------------------------------------------

void SuckerWalk(int slot) {
    GameObject& o = objects[slot];
    const bool beat = (game_ticks & 7) == 0;
    if (!beat) {
        // The smallest step there is: it creeps almost in place.
        o.speed_x = o.direction;
    } else {
        const uint8_t f = o.frame_index;
        // The lurch: 6 px in a single tick out of eight, and only in these frames. The next tick
        // puts the speed back to the creep.
        if (f == 6 || f == 7 || (f >= 10 && f <= 13)) o.speed_x = WrapMul(o.direction, Px(6));
    }
    WalkerStep(slot);
    // Sounds keep to the same beat; without this a frame held for several ticks would repeat its
    // sound on each of them.
    if (!beat) return;
    // Every sound at the voice chosen at its start.
    const int32_t pitch = o.aux1;
    switch (o.frame_index) {
    case 0: Play(o, sound_id::SUCKER_PINCH1, 0, pitch); break;
    case 7: Play(o, sound_id::SUCKER_PINCH3, 0, pitch); break;
    case 3:
    case 8: PlayRandomSoundOf(o, sucker_plop_sounds, 40, pitch); break;
    default: break;
    }
}

} // namespace

void DogBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        PlaceObjectOnFloor(slot);
        o.state = STATE_WALK;
        // The first wait before a sniff, drawn from the same range as the later ones so that dogs
        // do not sniff in step.
        o.aux4 = 30 + static_cast<int32_t>(RandomDraw() & 31);
        break;
    case STATE_WALK: DogPatrol(slot); break;
    case STATE_ACTIVATED: DogRun(slot); break;
    default: CommonStateTail(slot, FrozenTail::Shatter, true); break;
    }
}

void SkeletonBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        PlaceObjectOnFloor(slot);
        o.state = STATE_WALK;
        break;
    case STATE_WALK:
    // Being activated changes nothing for the skeleton: it walks on as before.
    case STATE_ACTIVATED: WalkerStep(slot); break;
    // Has its own ending, so the states are listed here one by one instead of being left to
    // CommonStateTail.
    case STATE_KILL: SkeletonFallsApart(slot); break;
    case STATE_DEACTIVATE: DeactivateObject(slot); break;
    case STATE_FREEZE: FrozenEnemyStep(slot, FrozenVariant::Shatter); break;
    case STATE_STUCK: StuckEnemyStep(slot); break;
    default: break;
    }
}

void HatterBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        PlaceObjectOnFloor(slot);
        o.state = STATE_WALK;
        break;
    case STATE_REST: WaitForPlayerZero(o); break;
    // Walks exactly like STATE_WALK; WaitForPlayerZero leads here.
    case 2:
    case STATE_WALK: HatterWalk(slot); break;
    case kSpit:
    case kSpitDry: HatterSpit(slot); break;
    case STATE_KILL: HatterKilled(slot); break;
    case STATE_DEACTIVATE: DeactivateObject(slot); break;
    case STATE_FREEZE: FrozenEnemyStep(slot, FrozenVariant::Shatter); break;
    case STATE_STUCK: StuckEnemyStep(slot); break;
    default: break;
    }
}

void SuckerBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        PlaceObjectOnFloor(slot);
        o.state = STATE_WALK;
        // A frequency from 20000 to 24095, drawn once, so each sucker keeps its own voice.
        o.aux1 = 20000 + static_cast<int32_t>(RandomDraw() & 0xFFF);
        break;
    case STATE_REST: WaitForPlayerZero(o); break;
    case 2:
    case STATE_WALK: SuckerWalk(slot); break;
    default: CommonStateTail(slot, FrozenTail::Thaw, true); break;
    }
}

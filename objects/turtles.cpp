// The turtle, the model patrolling enemy, and the shell it leaves when killed.
#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "objects/enemies.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

int32_t Px(int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n) << 16); }

// TURTLE animations.
constexpr int kBite = 0, kIdle = 1, kWithdraw = 2, kComeOut = 3, kShell = 4, kWalk = 7;
uint16_t TurtleAnim(int offset) { return static_cast<uint16_t>(anim_set_first[anim_set::TURTLE] + offset); }
uint16_t AmmoAnim(int offset) { return static_cast<uint16_t>(anim_set_first[anim_set::AMMO] + offset); }

constexpr uint8_t kStateHide = STATE_ACTIVATED, kStateTurn = 27;
constexpr int32_t kWalkLimit = 280;   // walking ticks before an idle
constexpr int32_t kLookAfter = 71;    // walking ticks before it watches for players

void Play(const GameObject& o, int32_t sound) { PlaySoundAt(o.x, o.y, sound, 0, 0); }

// Sets the animation; a new one starts from its first frame. True when it changed.
bool SetAnim(GameObject& o, int offset) {
    const uint16_t anim = TurtleAnim(offset);
    if (o.anim == anim) return false;
    o.anim = anim;
    o.frame_index = 0;
    return true;
}

void BackToWalking(GameObject& o) {
    o.frame_index = 0;
    o.counter = 0;
    o.state = STATE_WALK;
    o.anim = TurtleAnim(kWalk);
}

// A player found within 128 px counts in front: any height to the left of a
// turtle facing left, at most 63 px up or down to the right of one facing right.
bool SeenInFront(const GameObject& o, const Player& p) {
    if (o.direction < 0) return p.x < o.x;
    const int32_t dy = WrapSub(p.y, o.y) / kPx;
    return p.x > o.x && dy <= 63 && dy >= -63;
}

void Walk(int slot) {
    GameObject& o = objects[slot];
    o.hit_mode = 0;
    o.x = WrapAdd(o.x, WrapMul(o.direction, ObjectTypeTable[o.type].speed_x));
    if (PatrolBlocked(slot)) {
        // The trailing foot, 16 px up: open there, it turns; walled in, it is stuck.
        const int32_t behind = IsSolidAt(WrapSub(o.x, LeadingEdge(o)), WrapSub(WrapAdd(o.y, FootOffset(o)), Px(16)));
        if (behind != 1) {
            o.x = WrapSub(o.x, o.speed_x);
            o.state = kStateTurn;
            o.counter = 0;
            o.anim = TurtleAnim(kWithdraw);
            Play(o, sound_id::TURTLE_HIDE);
        } else {
            o.state = STATE_STUCK;
        }
    }
    StepFrameByTicks(o, 7);
    WrapFrame(o);
    DrawEnemy(slot);

    if (o.counter >= kLookAfter) {
        const int p = FindNearestPlayer(slot, 0x4000);
        if (p >= 0 && SeenInFront(o, players[p])) {
            if (nearest_player_dist2 < 6400) o.state = STATE_ATTACK;
            else if (nearest_player_dist2 >= 8101 && players[p].fire_ticks < 20) o.state = kStateHide;
        }
    }
    const int32_t old = o.counter;
    o.counter = WrapAdd(old, 1);
    if (old >= kWalkLimit) {
        o.state = STATE_IDLE;
        o.counter = 0;
        o.frame_index = 0;
        o.anim = TurtleAnim(kIdle);
    }
    if ((o.counter & 31) == 1) {
        const uint32_t r = RandomDraw();
        if ((r & 4) == 0) Play(o, sound_id::TURTLE_SPK1TURT + static_cast<int32_t>(r & 3));
    }
}

void Hide(int slot) {
    GameObject& o = objects[slot];
    if (FindNearestPlayer(slot, 10000) < 0) {
        o.hit_mode = 0;
        SetAnim(o, kComeOut);
        StepFrameModular(o, 3, 2);
        if (AtAnimEnd(o)) BackToWalking(o);
    } else {
        o.hit_mode = 4;
        if (SetAnim(o, kWithdraw)) Play(o, sound_id::TURTLE_HIDE);
        StepFrameModular(o, 3, 2);
        HoldLastFrame(o);
    }
    DrawEnemy(slot);
}

void Bite(int slot) {
    GameObject& o = objects[slot];
    o.hit_mode = 0;
    SetAnim(o, kBite);
    if (StepFrameModular(o, 3, 2)) {
        if (o.frame_index == 3) Play(o, sound_id::TURTLE_NECK);
        if (o.frame_index == 6) Play(o, sound_id::TURTLE_BITE3);
    }
    if (AtAnimEnd(o)) BackToWalking(o);
    DrawEnemy(slot);
}

void Turn(int slot) {
    GameObject& o = objects[slot];
    o.hit_mode = 4;
    if (o.counter == 0) Play(o, sound_id::TURTLE_TURN);
    if (StepFrameModular(o, 7, 6) && o.frame_index == 3 && o.anim == TurtleAnim(kComeOut))
        PlayRandomSoundOf(o, plop_sounds);
    if (AtAnimEnd(o)) {
        o.frame_index = 0;
        o.counter = 0;
        if (o.anim == TurtleAnim(kWithdraw)) {
            o.speed_x = WrapSub(0, o.speed_x);
            o.direction = static_cast<int8_t>(-o.direction);
            o.anim = TurtleAnim(kComeOut);
        } else if (o.anim == TurtleAnim(kComeOut)) {
            o.state = STATE_WALK;
            o.anim = TurtleAnim(kWalk);
        }
    }
    DrawEnemy(slot);
}

void Idle(int slot) {
    GameObject& o = objects[slot];
    o.hit_mode = 0;
    if (StepFrameModular(o, 7, 6) && o.frame_index == 2)
        Play(o, (RandomDraw() & 1) ? sound_id::TURTLE_IDLE1 : sound_id::TURTLE_IDLE2);
    if (AtAnimEnd(o)) BackToWalking(o);
    DrawEnemy(slot);
}

// The killed turtle turns into its shell in place, hopping up and sliding on
// in its walking direction.
void BecomeShell(int slot) {
    GameObject& o = objects[slot];
    for (const int anim : {71, 7}) {
        // Both draws first: the first moves it up or down, the second sideways.
        const uint32_t r0 = RandomDraw();
        const uint32_t r1 = RandomDraw();
        const int32_t dx = static_cast<int32_t>(r1 & 0x7FFF) * 16 - 0x3FFF0;
        const int32_t dy = static_cast<int32_t>(r0 & 0x7FFF) * 16 - 0x3FFF0;
        SpawnEffect(WrapAdd(o.x, dx), WrapAdd(o.y, dy), AmmoAnim(anim));
    }
    PlayRandomSoundOf(o, swish_sounds);
    o.proc = Behaviour::TurtleShellBehaviour;
    o.state = STATE_START;
    o.speed_y = Px(-4);
    o.anim = TurtleAnim(kShell);
    o.kind = CLASS_OWN_HANDLING;
    o.hit_mode = 3;
    o.energy = 2;
    o.points = 100;
    o.type = object_type::TURTLE_SHELL;
}

} // namespace

void TurtleBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        o.anim = TurtleAnim(kWalk);
        PlaceObjectOnFloor(slot);
        o.direction = 1;
        o.state = STATE_WALK;
        o.hit_mode = 0;
        break;
    case STATE_WALK: Walk(slot); break;
    case kStateHide: Hide(slot); break;
    case STATE_ATTACK: Bite(slot); break;
    case kStateTurn: Turn(slot); break;
    case STATE_IDLE: Idle(slot); break;
    case STATE_KILL: BecomeShell(slot); break;
    case STATE_DEACTIVATE: DeactivateObject(slot); break;
    case STATE_FREEZE:
        if (o.freeze > 0) o.hit_mode = 0;
        FrozenEnemyStep(slot, FrozenVariant::Shatter);
        break;
    case STATE_STUCK: StuckEnemyStep(slot); break;
    default: break;
    }
}

// --- The shell ---------------------------------------------------------------------------------

namespace {

// Every enemy and own-handling object the moving shell overlaps takes a point
// of damage from the shell's maker; true when it hit something. The shell
// skips its own slot rather than clearing its procedure for the scan, so an
// object the damage drops can never be spawned into the shell's slot.
bool Ram(int slot) {
    bool hit = false;
    for (int s = 1; s < object_high_water && s < object_capacity; ++s) {
        if (s == slot) continue;
        const GameObject& t = objects[s];
        if (t.proc == Behaviour::None || (t.kind & 7) != 0) continue;
        if (!SpritesOverlap(objects[slot], t)) continue;
        enemy_calls.damage_object(s, objects[slot].creator, -1);
        hit = true;
    }
    return hit;
}

// Against a wall ahead: a step lower than the speed in whole pixels is climbed,
// anything else bounces the shell back.
void MeetWall(GameObject& o, int side) {
    const int32_t n = (side > 0 ? o.speed_x : WrapSub(0, o.speed_x)) / kPx;
    const int32_t u = FreeVerticalRun(WrapAdd(o.x >> 16, 8 * side), WrapAdd(WrapSub(o.y >> 16, n), 15), WrapAdd(n, 1));
    if (u > 1 && u < WrapAdd(n, 1)) {
        o.y = WrapSub(o.y, Px(WrapAdd(n, 1)));
        o.speed_x = WrapMul(o.speed_x, 15) / 16;
    } else {
        o.speed_x = WrapSub(0, o.speed_x);
        o.x = WrapAdd(o.x, o.speed_x);
    }
}

} // namespace

void TurtleShellBehaviour(int slot) {
    GameObject& o = objects[slot];
    if (o.state == STATE_START) {
        o.counter = 0;
        o.state = STATE_STILL;
    } else if (o.state == STATE_KILL || o.state == STATE_DEACTIVATE) {
        // A shell never gives its event back.
        RemoveObject(slot);
        return;
    } else {
        o.hit_mode = 0;
    }
    o.frame_index = 0;
    o.frame = FirstFrameOfAnim(o.anim);
    if (o.state != STATE_STILL && o.state != STATE_ACTIVATED) {
        o.counter = WrapAdd(o.counter, 1);
        DrawEnemy(slot);
        return;
    }

    if (o.counter == 0) PlayRandomSoundOf(o, swish_sounds);
    const bool under_water = level_state.water_level < o.y;
    if (under_water) {
        o.speed_x = WrapMul(o.speed_x, 7) / 8;
        o.speed_y = WrapMul(o.speed_y, 7) / 8;
    } else {
        o.speed_x = WrapMul(o.speed_x, 63) / 64;
    }
    o.x = WrapAdd(o.x, o.speed_x);
    o.y = WrapAdd(o.y, o.speed_y);
    const int32_t ceiling = IsSolidAt(o.x, WrapSub(o.y, Px(4)));
    const int32_t floor = IsSolidAt(o.x, WrapAdd(o.y, Px(16)));
    int32_t left = IsSolidAt(WrapSub(o.x, Px(8)), o.y);
    int32_t right = IsSolidAt(WrapAdd(o.x, Px(8)), o.y);

    if (o.speed_x > 1024 || o.speed_x < -1024) {
        if (Ram(slot)) (o.speed_x > 0 ? right : left) = 1;
    }
    // The level's edge reads -2: a wall to the shell too.
    if (o.speed_x > 0 && right != 0) MeetWall(o, 1);
    else if (o.speed_x < 0 && left != 0) MeetWall(o, -1);

    if (ceiling != 0 && o.speed_y < 0) {
        o.y = WrapSub(o.y, o.speed_y);
        o.speed_y = WrapSub(0, WrapAdd(o.speed_y, 1) >> 1);
    } else if (floor != 0) {
        const int32_t v = FreeVerticalRun(o.x >> 16, o.y >> 16, 16);
        if (v != 0) o.y = WrapSub(WrapAdd(o.y, Px(v)), Px(16));
        else o.y = WrapSub(o.y, o.speed_y);
        if (o.speed_y > kPx) PlayRandomSoundOf(o, impact_sounds);
        o.speed_y = o.speed_y / -2;
    } else if (under_water) {
        const int32_t s = WrapAdd(o.speed_y, level_state.gravity / 4);
        o.speed_y = s > Px(4) ? Px(4) : s < Px(-4) ? Px(-4) : s;
    } else {
        const int32_t s = WrapAdd(o.speed_y, level_state.gravity);
        o.speed_y = s > Px(8) ? Px(8) : s;
    }
    o.counter = WrapAdd(o.counter, 1);
    DrawEnemy(slot);
}

// The queen: shots never wear her down. She screams and stamps to push the
// players back, drops bricks on them, and steps back after hits until she
// steps off her ledge, topples, is thrown up by a spring and flies away.
#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "objects/bosses.h"
#include "objects/creature_steps.h"
#include "resources/anim_sets.h"

using namespace creature;

namespace {

// Animations of set QUEEN.
enum QueenAnim { kStamp = 0, kTopple = 1, kFall = 2, kIdle = 3, kBrick = 4, kFlyUp = 5, kScream = 6, kStepBack = 7 };

uint16_t QueenAnimOf(int offset) { return AnimOf(anim_set::QUEEN, offset); }

// Her zone: players below 160 px above her start and right of 480 px left of it.
constexpr int32_t kZoneAbove = Px(160), kZoneLeft = Px(480);
constexpr int32_t kWallDistance = Px(40);
// Ranges for the nearest-object searches are squared pixels: 256 * 256 is 65536, and 48 * 48 is
// 2304 below.
constexpr int32_t kBrickRange2 = 65536;  // 256 px
constexpr int32_t kNearRange2 = 2304;    // 48 px

// counter + 1; at n the frame steps. True on the ticks it stepped.
bool StepOf(GameObject& o, int32_t n) {
    // With n = 6 and counter at 0, the sixth call steps the frame. The test is for equality, so
    // counter must be below n on entry; that is why states zero it when they hand over.
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter != n) return false;
    o.counter = 0;
    ++o.frame_index;
    return true;
}

uint8_t ClockFrame(const GameObject& o) {
    // Six ticks per frame: at tick 75 the step is 12, which is frame 2 of a 5-frame animation. An
    // empty animation gives 0.
    const int32_t count = AnimFrameCount(o.anim);
    return static_cast<uint8_t>(count > 0 ? (static_cast<uint32_t>(game_ticks) / 6) % static_cast<uint32_t>(count) : 0);
}

void Idle(int slot, GameObject& o) {
    o.anim = QueenAnimOf(kIdle);
    StepOf(o, 6);
    WrapFrame(o);
    DrawEnemy(slot);
    // Each path for a player in the zone returns, so aux1 drops by at most one per tick however
    // many players stand there, and holds while the zone is empty. The zone is measured from her
    // origin and does not move as she steps back.
    for (const Player& p : players) {
        if (!p.active) continue;
        if (!(p.y > WrapSub(o.origin_y, kZoneAbove) && p.x > WrapSub(o.origin_x, kZoneLeft))) continue;
        o.aux1 = WrapSub(o.aux1, 1);
        if (o.aux6 < 3) {
            // The wait ends below zero, so a value of 70 lasts 71 ticks. Then she stamps or drops
            // a brick with equal chance.
            if (o.aux1 < 0) {
                o.state = (RandomDraw() & 1) ? STATE_HELD : STATE_ATTACK;
                o.frame_index = 0;
                o.counter = 0;
            }
            return;
        }
        // Once aux6 reaches 3 the wait is skipped. Five draws in eight make her step back and
        // clear aux6, two make her stamp and one drops a brick. After those last two aux6 stands,
        // so she draws again as soon as she idles.
        const uint32_t r = RandomDraw() & 7;
        if (r < 5) {
            o.state = STATE_HIT;
            o.aux6 = 0;
            o.aux7 = 2;
        } else {
            o.state = r == 7 ? STATE_HELD : STATE_ATTACK;
        }
        o.frame_index = 0;
        o.counter = 0;
        return;
    }
}

void Stamp(int slot, GameObject& o) {
    o.anim = QueenAnimOf(kStamp);
    if (StepOf(o, 6) && o.frame_index == 1) PlaySoundAt(o.x, o.y, sound_id::QUEEN_SCREAM, 128, 0);
    if (AtAnimEnd(o)) {
        o.frame_index = 0;
        o.state = STATE_IDLE;
        o.aux1 = 70;
    }
    DrawEnemy(slot);
    // Worked out after the state may have changed above: on the stamp's last tick she is already
    // idle, so 0 is written and the players are released. Before that they are pushed left by 1 px
    // per tick, or 2 at difficulty 2.
    const int32_t push = o.state == STATE_ATTACK ? (level_state.difficulty == 2 ? -Px(2) : -Px(1)) : 0;
    for (Player& p : players)
        if (p.active) p.platform_speed_x = push;
}

void DropBrick(int slot, GameObject& o) {
    const int p = FindNearestPlayer(slot, kBrickRange2);
    // With no player in range there is neither a brick nor a shake. If only the spawn fails, the
    // shake still comes.
    if (p < 0) return;
    const int s = SpawnObject(players[p].x, WrapSub(o.origin_y, kZoneAbove), object_type::FLYING_DEBRIS, slot);
    if (s) {
        GameObject& b = objects[s];
        b.anim = QueenAnimOf(kBrick);
        b.kind = 0;
        b.speed_y = 0;
        b.state = STATE_ACTIVATED;
        PlaySoundAt(o.x, o.y, sound_id::COMMON_HOLYFLUT, 0, 33333);
    }
    for (Player& q : players)
        if (q.active) q.camera_shake = 35;
}

void Brick(int slot, GameObject& o) {
    // The animation doubles as the entry test: Idle leaves another one set, so the frame and
    // counter are reset only on the first tick of this state.
    if (o.anim != QueenAnimOf(kScream)) {
        o.anim = QueenAnimOf(kScream);
        o.frame_index = 0;
        o.counter = 0;
    }
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter % 8 == 0) {
        ++o.frame_index;
        if (o.frame_index == 6) PlaySoundAt(o.x, o.y, sound_id::COMMON_LAND1, 0, 0);
    }
    if (AtAnimEnd(o)) {
        o.frame_index = 0;
        DropBrick(slot, o);
        o.counter = 0;
        o.state = STATE_IDLE;
        // Three times the wait that follows a stamp.
        o.aux1 = 210;
    }
    DrawEnemy(slot);
}

void StepBack(int slot, GameObject& o) {
    o.anim = QueenAnimOf(kStepBack);
    StepOf(o, 5);
    if (AtAnimEnd(o)) {
        o.frame_index = 0;
        // Idle sets aux7 to 2. The first loop lowers it to 1 and moves her 8 px right; the second
        // lowers it to 0 and she idles. Each retreat is thus a single step, and only that step can
        // take her off the ledge.
        o.aux7 = WrapSub(o.aux7, 1);
        if (o.aux7 < 1) {
            o.state = STATE_IDLE;
            o.aux1 = 70;
        } else {
            o.x = WrapAdd(o.x, Px(8));
            if (IsSolidAt(WrapAdd(o.x, Px(10)), WrapAdd(o.y, Px(32))) == 0) {
                o.speed_x = o.speed_y = 0;
                o.state = STATE_PICKUP_FALL; // 20: she topples
            }
        }
    }
    DrawEnemy(slot);
}

void Topple(int slot, GameObject& o) {
    o.anim = QueenAnimOf(kTopple);
    StepOf(o, 6);
    if (AtAnimEnd(o)) {
        o.speed_y = 0;
        o.x = WrapAdd(o.x, Px(2));
        HoldLastFrame(o);
        o.state = STATE_FALL;
        o.speed_x = Px(4);
    }
    DrawEnemy(slot);
}

void Fall(int slot, GameObject& o) {
    // Sideways speed fades by a sixteenth per tick: 4 px, then 3.75, then about 3.52.
    o.speed_x = o.speed_x * 15 / 16;
    o.x = WrapAdd(o.x, o.speed_x);
    o.anim = QueenAnimOf(kFall);
    o.speed_y = WrapAdd(o.speed_y, level_state.gravity);
    o.y = WrapAdd(o.y, o.speed_y);
    const int spring = FindNearestObjectOfType(o.x, o.y, kNearRange2, object_type::SPRING_UP_16, -1);
    // The spring must be above her, so she drops past it before it throws her up.
    if (spring > 0 && objects[spring].y < o.y) {
        PlaySoundAt(o.x, o.y, sound_id::QUEEN_LADYUP, 127, 0);
        o.speed_x = 0;
        // FlyUp uses aux1 as its tick count, so the leftover idle wait has to be cleared.
        o.aux1 = 0;
        o.speed_y = -Px(8);
        o.state = STATE_LAUNCH;
    }
    o.frame_index = ClockFrame(o);
    DrawEnemy(slot);
}

void FlyUp(int slot, GameObject& o) {
    o.aux1 = WrapAdd(o.aux1, 1);
    o.speed_y = WrapAdd(o.speed_y, level_state.gravity);
    o.y = WrapAdd(o.y, o.speed_y);
    if (o.y < 0) o.y = 0;
    // Gravity slows the launch from 8 px per tick, but she keeps rising by at least 1 px and does
    // not fall back. The clamp before this holds her at the top of the level.
    if (o.speed_y > -Px(1)) o.speed_y = -Px(1);
    if (o.aux1 % 4 == 0) {
        const int scenery = FindNearestObjectOfType(o.x, o.y, kNearRange2, object_type::SHOT_SCENERY, 1);
        if (scenery > 0) objects[scenery].state = STATE_KILL;
        // Tested only on every fourth tick, so the flight ends at 144. Until then scenery within
        // 48 px is destroyed on the way.
        if (o.aux1 > 140) {
            o.state = STATE_DONE;
            o.counter = 0;
        }
    }
    o.anim = QueenAnimOf(kFlyUp);
    o.frame_index = ClockFrame(o);
    DrawEnemy(slot);
}

} // namespace

void QueenBehaviour(int slot) {
    GameObject& o = objects[slot];
    // Damage never lasts.
    o.energy = ObjectTypeTable[object_type::QUEEN].energy;
    switch (o.state) {
    case STATE_START:
        o.counter = 0;
        o.aux1 = 140;
        o.state = STATE_IDLE;
        [[fallthrough]];
    case STATE_IDLE: Idle(slot, o); break;
    case STATE_ATTACK: Stamp(slot, o); break;
    case STATE_HELD: Brick(slot, o); break;
    case STATE_HIT: StepBack(slot, o); break;
    case STATE_PICKUP_FALL: Topple(slot, o); break;
    case STATE_FALL: Fall(slot, o); break;
    case STATE_LAUNCH: FlyUp(slot, o); break;
    case STATE_DONE: BossDefeatSequence(slot, 0); break;
    default: CommonStateTail(slot); break;
    }
    // From the tick her flight ends the wall is gone and players may pass.
    if (o.state == STATE_DONE) return;
    // An invisible wall 40 px left of her keeps the players off her.
    const int32_t wall = WrapSub(o.x, kWallDistance);
    // The wall moves with her, so each step back opens 8 px more. It compares x alone and
    // therefore holds at any height, also while she topples, falls and flies.
    for (Player& p : players)
        if (p.active && p.x > wall) p.x = wall;
}

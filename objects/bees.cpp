// The bumble bee hovers in a small circle, chases a player for 140 ticks and
// flies home; the bee swarm is one such bee leading the others, which flock
// after it; the butterfly only shows while frozen.
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_grid.h"
#include "game/object_types.h"
#include "objects/flyer_steps.h"
#include "objects/flyers.h"

using namespace flyers;

namespace {

constexpr int kSwarmFollowers = 4;
constexpr int32_t kChaseTicks = 140;
constexpr int32_t kHomeTicks = 64;
constexpr int32_t kChaseStep = 0x1000;

// The hover circle's bob: 4 px up and down every 128 ticks.
int32_t Bob() { return WrapMul(4, sine_table[(game_ticks & 127) * 8]); }

void Hover(int slot, GameObject& o, bool swarm) {
    const int32_t t = o.counter;
    o.counter = WrapAdd(o.counter, 1);
    // The bumble bee takes its angle from the old count, the swarm leader from the new.
    const uint32_t phase = swarm ? static_cast<uint32_t>(o.counter) * 8u : static_cast<uint32_t>(t) * 8u + 8u;
    o.x = WrapAdd(o.origin_x, WrapMul(16, sine_table[phase & 1023]));
    const int32_t circle = WrapMul(16, sine_table[(phase + 256) & 1023]);
    o.y = CapAboveWater(WrapAdd(WrapAdd(o.origin_y, circle), Bob()));
    if (swarm)
        o.direction = (o.counter & 127) < 63 ? -1 : 1;
    else
        o.direction = ((t - 62) & 127) >= 65 ? -1 : 1;
    o.frame_index = CycledIndex(static_cast<uint32_t>(game_ticks) / 6, o.anim);
    DrawEnemy(slot);
    const int n = FindNearestPlayer(slot, 0x10000);
    if (n < 0) return;
    o.aux1 = n;
    o.state = STATE_ATTACK;
    o.counter = kChaseTicks;
    if (players[n].x > o.x) o.direction = 1;
    else if (players[n].x < o.x) o.direction = -1;
}

void Chase(int slot, GameObject& o) {
    if (const Player* p = PlayerNumber(o.aux1)) {
        const int32_t m = WrapMul(WrapAdd(2, level_state.difficulty), kPx);
        const int32_t wx = Clamp(WrapSub(p->x, o.x), -m, m);
        const int32_t wy = Clamp(WrapSub(p->y, o.y), -m, m);
        o.speed_x = Approach(o.speed_x, wx, kChaseStep);
        o.speed_y = Approach(o.speed_y, wy, kChaseStep);
    }
    o.y = CapAboveWater(WrapAdd(o.y, o.speed_y));
    o.x = WrapAdd(o.x, o.speed_x);
    if (o.speed_x < 0) o.direction = -1;
    else if (o.speed_x > 0) o.direction = 1;
    o.frame_index = CycledIndex(static_cast<uint32_t>(game_ticks) / 6, o.anim);
    DrawEnemy(slot);
    o.counter = WrapSub(o.counter, 1);
    if (o.counter < 0) {
        o.counter = 0;
        o.state = STATE_STILL;
        o.aux2 = kHomeTicks;
        o.aux3 = WrapSub(o.origin_x, o.x) / kHomeTicks;
        o.aux4 = WrapSub(o.origin_y, o.y) / kHomeTicks;
    }
}

void FlyHome(int slot, GameObject& o) {
    o.direction = o.aux3 < -0x8000 ? -1 : 1;
    o.x = WrapAdd(o.x, o.aux3);
    o.y = CapAboveWater(WrapAdd(o.y, o.aux4));
    const int32_t left = o.aux2;
    o.aux2 = WrapSub(o.aux2, 1);
    if (left <= 1) {
        o.counter = 0;
        o.state = STATE_IDLE;
    }
    o.frame_index = CycledIndex(static_cast<uint32_t>(game_ticks) / 6, o.anim);
    DrawEnemy(slot);
}

// The bee's common states; false for a state it does not know.
bool BeeStep(int slot, GameObject& o, bool swarm) {
    switch (o.state) {
    case STATE_IDLE: Hover(slot, o, swarm); return true;
    case STATE_ATTACK: Chase(slot, o); return true;
    case STATE_STILL: FlyHome(slot, o); return true;
    case STATE_FREEZE: FrozenEnemyStep(slot, FrozenVariant::Thaw); return true;
    case STATE_KILL: KillObject(slot); return true;
    case STATE_DEACTIVATE: DeactivateObject(slot); return true;
    default: return false;
    }
}

// The lowest slot that runs the swarm's procedure; 0 when there is none.
int SwarmLeader() { return LowestSlotRunning(Behaviour::BeeSwarmBehaviour); }

void SpawnFollowers(int slot, GameObject& o) {
    o.aux1 = kSwarmFollowers;
    for (int i = 0; i < kSwarmFollowers; ++i) {
        const int s = SpawnObject(o.x, o.y, object_type::BEE_SWARM, slot);
        if (!s) continue;
        GameObject& b = objects[s];
        const uint32_t r1 = RandomDraw();
        const uint32_t r2 = RandomDraw();
        b.x = WrapAdd(b.x, static_cast<int32_t>((r1 & 0x7FFF) * 64));
        b.y = WrapAdd(b.y, static_cast<int32_t>((r2 & 0x7FFF) * 64));
        const uint32_t r3 = RandomDraw();
        b.speed_x = (static_cast<int32_t>(r3 & 0x7FFF) - 0x3FFF) * 4;
        const uint32_t r4 = RandomDraw();
        b.speed_y = static_cast<int32_t>(r4 & 0x7FFF) * 2 - 0x7FFE;
        b.state = STATE_HELD;
    }
    // Not placed by the event map any more: the swarm is not made again when it goes.
    o.creator = slot;
    o.state = STATE_IDLE;
}

constexpr int32_t kFlockReach = 256; // px: bees this far apart or more do not count

// The square root of the whole-pixel distance, truncated, when it is below
// kFlockReach; kFlockReach for anything farther. (The root's squares are
// worked out in 64 bits: a bit of 2^32 squared would wrap to 0 and make every
// bee infinitely far away.)
int32_t WholeDistance(int32_t dx, int32_t dy) {
    const int64_t px = dx / kPx, py = dy / kPx;
    const int64_t d2 = px * px + py * py;
    if (d2 >= int64_t{kFlockReach} * kFlockReach) return kFlockReach;
    int32_t r = 0;
    for (int32_t bit = kFlockReach / 2; bit; bit >>= 1)
        if (int64_t{r + bit} * (r + bit) <= d2) r += bit;
    return r;
}

// One other swarm bee's pull or push on a follower's sums.
void Flock(const GameObject& o, const GameObject& other, int32_t* sx, int32_t* sy, int32_t* n) {
    const int32_t dx = WrapSub(other.x, o.x), dy = WrapSub(other.y, o.y);
    const int32_t d = WholeDistance(dx, dy);
    if (d < 48) {
        *sx = WrapAdd(*sx, WrapSub(o.x, WrapMul(dx, 49 - d) / 48));
        *sy = WrapAdd(*sy, WrapSub(o.y, WrapMul(dy, 49 - d) / 48));
    } else if (d >= 56 && d < kFlockReach) {
        *sx = WrapAdd(*sx, WrapAdd(o.x, WrapMul(dx, 312 - d) / 256));
        *sy = WrapAdd(*sy, WrapAdd(o.y, WrapMul(dy, 312 - d) / 256));
    } else {
        return;
    }
    ++*n;
}

void Follow(int slot, GameObject& o) {
    if (o.aux6 != slot) {
        if (const GameObject* leader = ObjectFromSlot(o.aux6)) {
            o.speed_x = WrapAdd(o.speed_x, leader->speed_x) / 2;
            o.speed_y = WrapAdd(o.speed_y, leader->speed_y) / 2;
        }
    }
    // The sums wrap as the game's positions do.
    int32_t sx = WrapAdd(o.x, o.speed_x), sy = WrapAdd(o.y, o.speed_y), n = 1;
    // Only bees less than kFlockReach px away in both directions can count.
    const int64_t reach = int64_t{kFlockReach} * kPx - 1;
    ForEachObjectNear(BoxAround(o.x, o.y, reach, reach), [&](int s) {
        if (s != slot && objects[s].proc == Behaviour::BeeSwarmBehaviour) Flock(o, objects[s], &sx, &sy, &n);
        return false;
    });
    const int32_t old_x = o.x;
    o.x = sx / n;
    o.y = sy / n;
    if (o.x < WrapSub(old_x, kPx)) o.direction = -1;
    else if (o.x > WrapAdd(old_x, kPx)) o.direction = 1;
    o.frame_index = CycledIndex(static_cast<uint32_t>(game_ticks) / 6, o.anim);
    DrawEnemy(slot);
}

} // namespace

void BumbleBeeBehaviour(int slot) {
    GameObject& o = objects[slot];
    if (o.state != STATE_FREEZE) LoopSoundInAux11(o, sound_id::BUMBEE_BEELOOP, 43, 22050);
    if (o.state == STATE_START) {
        o.state = STATE_IDLE;
        return;
    }
    BeeStep(slot, o, false);
}

void BeeSwarmBehaviour(int slot) {
    GameObject& o = objects[slot];
    if (o.state == STATE_START) {
        if (o.creator != CREATOR_EVENT_MAP)
            o.state = STATE_HELD;
        else
            SpawnFollowers(slot, o);
        return;
    }
    // One leader for every swarm of the level: the lowest swarm slot.
    o.aux6 = SwarmLeader();
    if (o.state == STATE_HELD && o.aux6 == slot) o.state = STATE_IDLE;
    if (o.state == STATE_HELD)
        Follow(slot, o);
    else
        BeeStep(slot, o, true);
}

void ButterflyBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: o.state = STATE_STILL; break;
    default: CommonStateTail(slot, FrozenTail::Step); break; // still and unseen
    }
}

// The steps the enemy behaviours share: drawing, frame stepping, the edges of
// a frame, the frozen and stuck states, the patrol and player tests and the
// swish, impact and plop tables.
#include <limits>

#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/game_state.h"
#include "game/ice_shards.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "game/tile_events.h"
#include "game/tile_solidity.h"
#include "objects/enemies.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/resources.h"

namespace {

// Whole pixels into 16.16, wrapping as the game's shifts do.
int32_t Px(int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n) << 16); }

constexpr int32_t kShiverFrom = 30; // freeze below this shivers
constexpr int32_t kShatterSize = 2; // the small shower of 6 to 13 shards

} // namespace

EnemyCalls enemy_calls = {DamageObject};

const int32_t swish_sounds[8] = {167, 168, 169, 170, 171, 172, 173, 174};
const int32_t impact_sounds[8] = {115, 116, 117, 118, 119, 120, 121, 122};
const int32_t plop_sounds[4] = {142, 143, 144, 145};

// --- Drawing and frames ----------------------------------------------------------------------

void DrawEnemy(int slot) {
    SetObjectFrame(objects[slot]);
    SubmitObjectSprite(slot);
}

bool StepFrameModular(GameObject& o, int32_t m, int32_t k) {
    const int32_t old = o.counter;
    o.counter = WrapAdd(old, 1);
    // m should be one less than a power of two. From a counter of 0, m 3 and k 2 step on the 3rd
    // call and then on every 4th; the mask goes on working when the counter wraps to negative.
    if ((old & m) != k) return false;
    ++o.frame_index;
    return true;
}

bool StepFrameCounted(GameObject& o, int32_t n) {
    const int32_t old = o.counter;
    o.counter = WrapAdd(old, 1);
    // A counter left at n or more by an earlier state steps on the very first call, so a behaviour
    // zeroes it when it wants the first frame to last in full.
    if (old < n) return false;
    o.counter = 0;
    ++o.frame_index;
    return true;
}

bool StepFrameByTicks(GameObject& o, int32_t m) {
    if ((game_ticks & m) != 0) return false;
    ++o.frame_index;
    return true;
}

bool AtAnimEnd(const GameObject& o) { return o.frame_index >= AnimFrameCount(o.anim); }

void WrapFrame(GameObject& o) {
    if (AtAnimEnd(o)) o.frame_index = 0;
}

void HoldLastFrame(GameObject& o) {
    const int32_t count = AnimFrameCount(o.anim);
    // With no frames loaded, count - 1 would be -1 and turn into 255 in the byte, hence the 0.
    if (o.frame_index >= count) o.frame_index = static_cast<uint8_t>(count > 0 ? count - 1 : 0);
}

// --- Edges ---------------------------------------------------------------------------------------

namespace {

// The left edge mirrors the right one: hot_x -16 and width 40 give 24 px facing right and -24 px
// facing left. It reads o.frame, so it follows the frame last set, not a frame_index changed
// since.
int32_t EdgeFacing(const GameObject& o, bool right) {
    const AnimFrame& f = FrameRecord(o.frame);
    const int32_t edge = Px(f.hot_x + f.width);
    return right ? edge : WrapSub(0, edge);
}

} // namespace

int32_t LeadingEdge(const GameObject& o) { return EdgeFacing(o, o.speed_x >= 0); }

int32_t LeadingEdgeByDirection(const GameObject& o) { return EdgeFacing(o, o.direction >= 0); }

int32_t FootOffset(const GameObject& o) {
    const AnimFrame& f = FrameRecord(o.frame);
    return Px(f.hot_y - f.ref_a_y);
}

// --- Shared states -------------------------------------------------------------------------------

void DrawShivering(int slot) {
    GameObject& o = objects[slot];
    const int32_t y = o.y;
    const uint8_t freeze = o.freeze;
    // (r & 0x3FFF) x 4 - 32764: less than half a pixel either way.
    const uint32_t r = RandomDraw();
    o.y = WrapAdd(y, static_cast<int32_t>(r & 0x3FFF) * 4 - 32764);
    o.freeze = static_cast<uint8_t>(RandomDraw() & 1);
    DrawEnemy(slot);
    // Both must go back: a kept y would let the object wander a little on each tick, and a kept
    // freeze of 0 or 1 would lose the countdown.
    o.y = y;
    o.freeze = freeze;
}

void FrozenEnemyStep(int slot, FrozenVariant variant) {
    GameObject& o = objects[slot];
    if (o.freeze > 0) --o.freeze;
    if (variant == FrozenVariant::Thaw) {
        // The state goes back as soon as freeze reaches 0, while this tick still shows the
        // shivering draw; the behaviour's own step resumes on the next tick.
        if (o.freeze == 0) o.state = o.saved_state;
        if (o.freeze >= kShiverFrom) DrawEnemy(slot);
        else DrawShivering(slot);
        return;
    }
    if (o.freeze >= kShiverFrom) {
        DrawEnemy(slot);
        return;
    }
    DrawShivering(slot);
    if (o.freeze == 0) {
        // The shards come out after the last frozen draw and before saved_state is put back, so
        // ShatterFrozenObject still finds the object in STATE_FREEZE.
        ShatterFrozenObject(slot, kShatterSize);
        o.state = o.saved_state;
    }
}

void StuckEnemyStep(int slot) {
    GameObject& o = objects[slot];
    StepFrameByTicks(o, 7);
    WrapFrame(o);
    DrawEnemy(slot);
}

void CommonStateTail(int slot, FrozenTail frozen, bool stuck) {
    // Behaviours call this from their default case, after their own states. A frozen choice other
    // than the three named, or a stuck object with stuck false, leaves the object undrawn for the
    // tick.
    switch (objects[slot].state) {
    case STATE_KILL: KillObject(slot); return;
    case STATE_DEACTIVATE: DeactivateObject(slot); return;
    case STATE_FREEZE:
        if (frozen == FrozenTail::Step) FrozenStep(slot);
        else if (frozen == FrozenTail::Shatter) FrozenEnemyStep(slot, FrozenVariant::Shatter);
        else if (frozen == FrozenTail::Thaw) FrozenEnemyStep(slot, FrozenVariant::Thaw);
        return;
    case STATE_STUCK:
        if (stuck) StuckEnemyStep(slot);
        return;
    default: return;
    }
}

// --- Tests ---------------------------------------------------------------------------------------

bool PatrolBlocked(int slot) {
    const GameObject& o = objects[slot];
    const int32_t px = WrapAdd(o.x, LeadingEdge(o));
    const int32_t py = WrapAdd(o.y, FootOffset(o));
    const int32_t floor = IsSolidAt(px, py);
    const int32_t wall = IsSolidAt(px, WrapSub(py, 16 * kPx));
    // Only a clear 0 is a ledge and only a clear 1 a wall: outside the level (-2)
    // the patrol walks on.
    return floor == 0 || wall == 1 || last_touched_event == tile_event::TURN_AROUND;
}

int PlayerInFront(int slot, int32_t range2) {
    // Just the nearest player is tested for side: one 50 px behind gives -1 even when another
    // stands 100 px in front.
    const int player = FindNearestPlayer(slot, range2);
    if (player < 0) return -1;
    const GameObject& o = objects[slot];
    const int32_t px = players[player].x;
    if (o.direction < 0 ? px < o.x : px > o.x) return player;
    return -1;
}

int64_t PlayerDistance2(const GameObject& o, int player) {
    if (player < 0 || player >= kMaxPlayers) return std::numeric_limits<int64_t>::max();
    // 64 bits are needed: two differences of 32768 px square to 2^31 together, one more than a
    // signed 32-bit integer holds.
    const int64_t dx = WrapSub(players[player].x, o.x) / kPx;
    const int64_t dy = WrapSub(players[player].y, o.y) / kPx;
    return dx * dx + dy * dy;
}

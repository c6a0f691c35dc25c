// The two simplest bosses: the rock turtle, which flies from waypoint to
// waypoint (event 242, each erased once seen), and the twill, which waits.
#include "game/anim_frames.h"
#include "game/event_map.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/tile_events.h"
#include "objects/bosses.h"
#include "objects/creature_steps.h"
#include "resources/anim_sets.h"

using namespace creature;

namespace {

constexpr int32_t kIdleTicks = 280;
// The scan window around the turtle's tile.
constexpr int kScanUp = 2, kScanDown = 3, kScanLeft = 4, kScanRight = 5;

// Anim +0 rises, +1 flies, +3 turns between the two.
enum RockTurtleAnim { kRise = 0, kFly = 1, kTurn = 3 };

uint16_t TurtleAnim(int offset) { return AnimOf(anim_set::ROCKTURT, offset); }

// Erases every waypoint of the window and aims at the farthest.
void ScanWaypoints(GameObject& o) {
    // A tile is 32 px and positions have 16 fraction bits, so 21 bits are shifted out: x = 100 px
    // is column 3.
    const int tx = o.x >> 21, ty = o.y >> 21;
    int32_t best = 0;
    for (int row = ty - kScanUp; row <= ty + kScanDown; ++row) {
        for (int column = tx - kScanLeft; column <= tx + kScanRight; ++column) {
            if (GetEventType(column, row) != tile_event::WAYPOINT) continue;
            SetEventWord(column, row, 0);
            const int32_t dx = column - tx, dy = row - ty;
            const int32_t d2 = dx * dx + dy * dy;
            // With waypoints at offsets (2, 0) and (-3, 1) the squared distances are 4 and 10, so
            // the second wins and the nearer one is skipped for good. A waypoint on the turtle's
            // own tile scores 0 and is erased without becoming the target. If none is found, aux5
            // and aux6 keep the old target.
            if (d2 > best) {
                best = d2;
                o.aux5 = WrapMul(column, 1 << 21);
                o.aux6 = WrapMul(row, 1 << 21);
            }
        }
    }
}

// Rounds down by counting up. Meant for small values: Steer passes less than 2048, so the result
// is at most 45.
int32_t IntegerSqrt(int32_t v) {
    int32_t r = 0;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// Steers toward the target; returns ey, which picks the animation.
int32_t Steer(GameObject& o) {
    const int32_t ex = WrapSub(o.aux5, o.x), ey = WrapSub(o.aux6, o.y);
    // Measured in units of 2 px, which keeps the sum of squares within 32 bits.
    const int32_t ux = ex / 131072, uy = ey / 131072;
    const int32_t d2 = ux * ux + uy * uy;
    const int32_t r = d2 < 2048 ? IntegerSqrt(d2) : 64;
    int32_t vx = ex, vy = ey;
    if (r > 1) {
        // Dividing by the distance evens out the speed. At difficulty 1 with the target 64 px to
        // the right, r is 32 and f is 4 * 256 / 32 = 32, so vx stays 64 px and the blend below
        // gives 4 px per tick from rest. With r at 0 or 1 the raw offset is used, so the turtle
        // slows down as it arrives.
        const int32_t f = (level_state.difficulty + 3) * 256 / r;
        // Far from the target ex * f passes 2^31 and wraps, as it always has.
        vx = WrapMul(ex, f) / 32;
        vy = WrapMul(ey, f) / 32;
    }
    // A sixteenth of the old speed carries over, which softens changes of course.
    o.speed_x = WrapAdd(vx, o.speed_x) / 16;
    o.speed_y = WrapAdd(vy, o.speed_y) / 16;
    return ey;
}

void StepForwardEvery4(GameObject& o) {
    if (o.counter % 4 == 0) ++o.frame_index;
}

// A target level with or above the turtle leads to kFly, one below it to kRise. The turn between
// them plays backwards toward kFly and forwards toward kRise, one frame every second tick. If ey
// changes sign during a turn, it runs back from the current frame.
void Animate(GameObject& o, int32_t ey) {
    const bool odd = (o.counter & 1) != 0;
    if (ey < 1) {
        if (o.anim == TurtleAnim(kRise)) {
            o.anim = TurtleAnim(kTurn);
            const int32_t count = AnimFrameCount(o.anim);
            o.frame_index = static_cast<uint8_t>(count > 0 ? count - 1 : 0);
        } else if (o.anim == TurtleAnim(kTurn)) {
            if (odd) {
                if (o.frame_index == 0) {
                    o.anim = TurtleAnim(kFly);
                } else {
                    --o.frame_index;
                }
            }
        } else {
            StepForwardEvery4(o);
        }
    } else {
        if (o.anim == TurtleAnim(kFly)) {
            o.anim = TurtleAnim(kTurn);
            o.frame_index = 0;
        } else if (o.anim == TurtleAnim(kTurn)) {
            if (odd) {
                ++o.frame_index;
                if (AtAnimEnd(o)) {
                    o.anim = TurtleAnim(kRise);
                    o.frame_index = 0;
                }
            }
        } else {
            StepForwardEvery4(o);
        }
    }
    WrapFrame(o);
}

void Fly(int slot, GameObject& o) {
    // Scans before steering, so a new target takes effect in the same tick.
    if (o.counter % 16 == 0) ScanWaypoints(o);
    const int32_t ey = Steer(o);
    if (o.speed_x > 0) o.direction = 1;
    if (o.speed_x < 0) o.direction = -1;
    o.x = WrapAdd(o.x, o.speed_x);
    o.y = WrapAdd(o.y, o.speed_y);
    o.counter = WrapAdd(o.counter, 1);
    Animate(o, ey);
    DrawEnemy(slot);
}

} // namespace

void RockTurtleBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        BossStart(slot);
        return;
    case STATE_BOSS_WAIT:
        o.direction = 1;
        // Falls through, so the idle count and drawing start in this same tick.
        o.state = STATE_IDLE;
        [[fallthrough]];
    case STATE_IDLE:
        o.counter = WrapAdd(o.counter, 1);
        if (o.counter > kIdleTicks) o.state = STATE_STILL;
        if (o.counter % 4 == 0) {
            ++o.frame_index;
            WrapFrame(o);
        }
        DrawEnemy(slot);
        break;
    case STATE_DEACTIVATE:
        // The turtle is never deactivated: it flies on.
        o.state = STATE_STILL;
        [[fallthrough]];
    case STATE_STILL: Fly(slot, o); break;
    case STATE_DONE: BossDefeatSequence(slot, 0); break;
    case STATE_KILL: KillObject(slot); break;
    case STATE_FREEZE: FrozenStep(slot); break;
    default: break;
    }
    UpdateBossBar(slot);
}

// Has no movement of its own; after the start, every state goes to the shared handler.
void TwillBehaviour(int slot) {
    switch (objects[slot].state) {
    case STATE_START: BossStart(slot); break;
    default: CommonStateTail(slot, FrozenTail::Step); break;
    }
}

// The raven, the tube turtle and UNA, the side character who kisses frogs
// back into heroes.
#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "objects/creature_steps.h"
#include "objects/creatures.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"

using namespace creature;

namespace {

// --- Raven -----------------------------------------------------------------------------------

constexpr int32_t kRavenWakeRange2 = 0x9000; // 192 px
// The circling phase moves 4 steps of a 1024-step turn per tick, so 176 ticks cover 704 steps, a
// little over two thirds of a turn.
constexpr int32_t kRavenCircleTicks = 176;
// Upper bound on the dive: at half a pixel per tick, 140 ticks drop the raven 70 px.
constexpr int32_t kRavenSwoopTicks = 140;

int32_t Difficulty() { return level_state.difficulty; }

// The raven bobs while perched and circling: a quarter turn of the sine each 64 ticks.
void RavenBob(GameObject& o) { o.y = WrapAdd(o.y, sine_table[(game_ticks & 255) * 4]); }

// Every flying state shows its animation at one frame per 6 game ticks.
void RavenFlyingFrame(GameObject& o) {
    // The frame comes from the shared game clock rather than a counter of its own. The unsigned
    // cast keeps the remainder from going negative, and an animation without frames gives 0
    // instead of a division by zero.
    const int32_t count = AnimFrameCount(o.anim);
    o.frame_index = static_cast<uint8_t>(count ? static_cast<uint32_t>(game_ticks) / 6u % static_cast<uint32_t>(count) : 0);
}

// Turns only for steps beyond a quarter pixel, so tiny corrections around the circling target
// don't flip the sprite back and forth.
void FaceStep(GameObject& o, int32_t step) {
    if (step < -0x4000) o.direction = -1;
    else if (step > 0x4000) o.direction = 1;
}

void FaceFlight(GameObject& o) {
    if (o.speed_x < 0) o.direction = -1;
    else if (o.speed_x > 0) o.direction = 1;
}

// Leaves speed_x and speed_y as they are, because RavenHome blends them into its first steps.
void RavenReturn(GameObject& o) {
    o.state = STATE_RETURN;
    o.counter = 0;
    o.anim = AnimOf(anim_set::RAVEN, 1);
}

// Once a player is in range, aux1 holds the player number, aux2 the sine phase and aux3 the phase
// step that RavenCircling uses.
void RavenPerched(int slot) {
    GameObject& o = objects[slot];
    o.anim = AnimOf(anim_set::RAVEN, 1);
    WrapFrame(o);
    RavenBob(o);
    DrawEnemy(slot);
    const int p = FindNearestPlayer(slot, kRavenWakeRange2);
    if (p < 0) return;
    o.state = STATE_FLOAT;
    o.counter = kRavenCircleTicks;
    o.aux1 = p;
    if (o.x < players[p].x) {
        // Phase 768 is three quarters of a turn, where the sine is lowest, so the circling target
        // starts on the raven's own side, left of the player. From the right it starts at 256, the
        // highest point, and runs backwards.
        o.aux2 = 768;
        o.aux3 = 4;
    } else {
        o.aux2 = 256;
        o.aux3 = -4;
    }
}

// Chases a point that swings sideways 64 px above the player until the counter runs out, then
// starts the dive.
void RavenCircling(int slot) {
    GameObject& o = objects[slot];
    const Player* p = PlayerNumbered(o.aux1);
    if (!p) {
        // A hunted player the word does not name: nobody to circle, so home.
        RavenReturn(o);
        return;
    }
    const int32_t before = o.counter;
    o.counter = WrapSub(o.counter, 1);
    o.aux2 = WrapAdd(o.aux2, o.aux3);
    if (before <= 1) {
        o.state = STATE_ATTACK;
        o.counter = kRavenSwoopTicks;
        o.anim = AnimOf(anim_set::RAVEN, 0);
        // The sideways distance is taken once, here. The dive keeps this course and doesn't follow
        // a player who moves away.
        o.aux5 = WrapSub(p->x, o.x);
        RavenFlyingFrame(o);
        DrawEnemy(slot);
        return;
    }
    // Limits each axis separately, so at difficulty 1 the raven gains at most 3 px per tick on the
    // moving target, both across and down.
    const int32_t limit = Px(2 + Difficulty());
    const int32_t tx = WrapAdd(p->x, WrapMul(96, sine_table[o.aux2 & 1023]));
    const int32_t ty = WrapSub(p->y, Px(64));
    const int32_t dx = Clamp(WrapSub(tx, o.x), limit);
    const int32_t dy = Clamp(WrapSub(ty, o.y), limit);
    o.x = WrapAdd(o.x, dx);
    o.y = WrapAdd(o.y, dy);
    FaceStep(o, dx);
    RavenBob(o);
    RavenFlyingFrame(o);
    DrawEnemy(slot);
}

// Dives at a steady half pixel per tick. The stored distance only sets the sideways speed: at
// difficulty 1 an offset of 50 px is limited to 4 px, then divided to 1 px per tick. It ends when
// the time is up or the raven is less than 28 px above the player, which also covers being below.
void RavenSwoop(int slot) {
    GameObject& o = objects[slot];
    const int32_t v = Clamp(o.aux5, Px(3 + Difficulty()));
    o.speed_x = v / 4;
    o.speed_y = 0x8000;
    o.x = WrapAdd(o.x, o.speed_x);
    o.y = WrapAdd(o.y, 0x8000);
    FaceFlight(o);
    RavenFlyingFrame(o);
    DrawEnemy(slot);
    o.counter = WrapSub(o.counter, 1);
    const Player* p = PlayerNumbered(o.aux1);
    // Without a player there is nothing to swoop at: home at once.
    if (o.counter < 0 || !p || static_cast<int64_t>(p->y) - o.y < Px(28)) RavenReturn(o);
}

// Averages the limited distance to the perch with the previous speed, so the raven curves out of
// its dive instead of snapping round. At difficulty 0, far away and from rest, the speed goes 2,
// 3, 3.5 px and on toward 4.
void RavenHome(int slot) {
    GameObject& o = objects[slot];
    const int32_t limit = Px(4 + Difficulty());
    const int32_t dx = Clamp(WrapSub(o.origin_x, o.x), limit);
    const int32_t dy = Clamp(WrapSub(o.origin_y, o.y), limit);
    o.speed_x = WrapAdd(dx, o.speed_x) / 2;
    o.speed_y = WrapAdd(dy, o.speed_y) / 2;
    o.x = WrapAdd(o.x, o.speed_x);
    o.y = WrapAdd(o.y, o.speed_y);
    FaceFlight(o);
    RavenFlyingFrame(o);
    DrawEnemy(slot);
    const int32_t ex = WrapSub(o.x, o.origin_x), ey = WrapSub(o.y, o.origin_y);
    // Home means within a sixteenth of a pixel on both axes. The position isn't set to the origin
    // exactly.
    if (ex > -0x1000 && ex < 0x1000 && ey > -0x1000 && ey < 0x1000) {
        o.counter = 0;
        o.state = STATE_IDLE;
    }
}

// --- Tube turtle ---------------------------------------------------------------------------

constexpr int32_t kFloatLineAboveWater = Px(8);
// The band reaches 4 px to either side of the line, 8 px in all. The fall is capped at 4 px per
// tick, so a dropping turtle can't skip past it.
constexpr int32_t kFloatBand = Px(4);

// Falls when above the float line, rises when below it and settles on it when close, then sways
// sideways while afloat.
void TubeTurtleFloat(int slot) {
    GameObject& o = objects[slot];
    // Compared in 64 bits: a level without water keeps NO_WATER there.
    const int64_t line = static_cast<int64_t>(level_state.water_level) - kFloatLineAboveWater;
    if (o.y < line - kFloatBand) {
        o.speed_y = WrapAdd(o.speed_y, level_state.gravity);
        if (o.speed_y > Px(4)) o.speed_y = Px(4);
        if (IsSolidAt(o.x, WrapAdd(o.y, Px(14))) == 0) o.y = WrapAdd(o.y, o.speed_y);
        else o.speed_y = 0;
    } else if (o.y > line + kFloatBand) {
        // Buoyancy is an eighth of gravity, so a submerged turtle comes up much more gently than
        // it falls.
        o.speed_y = WrapSub(o.speed_y, level_state.gravity / 8);
        if (IsSolidAt(o.x, WrapAdd(o.y, o.speed_y)) == 0) o.y = WrapAdd(o.y, o.speed_y);
        else o.speed_y = 0;
    } else {
        o.y = static_cast<int32_t>(line);
        o.speed_y = 0;
    }
    // Tests the height after the move above, so a turtle that has just reached the band begins to
    // sway in the same tick.
    if (o.y >= line - kFloatBand && o.y <= line + kFloatBand) {
        // One full sway takes 256 ticks, and its left and right halves cancel out.
        const int32_t d = sine_table[(o.counter & 255) * 4];
        o.x = WrapAdd(o.x, d);
        o.speed_x = d;
        if (d < 0) o.direction = -1;
        else if (d > 0) o.direction = 1;
    }
    o.counter = WrapAdd(o.counter, 1);
    const int32_t count = AnimFrameCount(o.anim);
    o.frame_index = static_cast<uint8_t>(count ? static_cast<uint32_t>(o.counter) / 8u % static_cast<uint32_t>(count) : 0);
    DrawEnemy(slot);
}

// --- UNA -----------------------------------------------------------------------------------

constexpr int32_t kUnaWaiting = 12;
constexpr int32_t kHoldOffsetX = Px(32), kHoldOffsetY = Px(10);
constexpr int32_t kKissFrame = 11;
constexpr int32_t kMorphBackTicks = 140;

// The nearest frog in the game within 16 px of the point 32 px to her left, or -1.
int NearestFrog(const GameObject& o) {
    // Only the sideways hold offset is applied; height is compared with her own y, not the hold
    // height.
    const int32_t hx = WrapSub(o.x, kHoldOffsetX);
    int found = -1;
    // Squared whole pixels, 16 * 16. The test is strict: offsets of 10 and 12 give 244 and pass,
    // exactly 16 px does not. On a tie the lower player number wins.
    int64_t best = 256;
    for (int n = 0; n < kMaxPlayers; ++n) {
        const Player& p = players[n];
        if (!p.active || p.form != kFormFrog) continue;
        // Squares are summed in 64 bits, since two offsets of 32768 px would already overflow 32.
        const int64_t dx = WrapSub(p.x, hx) / kPx, dy = WrapSub(p.y, o.y) / kPx;
        const int64_t d2 = dx * dx + dy * dy;
        if (d2 < best) {
            best = d2;
            found = n;
        }
    }
    return found;
}

// Looks for a frog before anything else, so a frog interrupts either waiting animation.
void UnaWaiting(int slot) {
    GameObject& o = objects[slot];
    const int frog = NearestFrog(o);
    if (frog >= 0) {
        o.aux1 = frog;
        o.counter = 0;
        o.state = STATE_ACTIVATED;
        o.frame_index = 0;
        o.anim = AnimOf(anim_set::UNA, 2);
        return;
    }
    o.counter = WrapAdd(o.counter, 1);
    const uint16_t idle = AnimOf(anim_set::UNA, 0);
    if (o.anim != idle) {
        // Between idle runs she rests on one frame, with a 1 in 64 chance per tick of starting
        // again, about 64 ticks on average.
        if ((RandomDraw() & 63) == 0) {
            o.anim = idle;
            o.frame_index = 0;
            // The counter kept rising during the rest; without this reset the first idle frame
            // would be cut short.
            o.counter = 0;
        }
        return;
    }
    // Passing 8 and restarting from 0 gives nine ticks per frame.
    if (o.counter > 8) {
        o.counter = 0;
        if (StepFrame(o)) {
            o.anim = AnimOf(anim_set::UNA, 1);
            o.frame_index = 0;
        }
    }
}

// Pins the player beside her through animation 2, the kiss, and animation 3, after the change
// back, then returns to waiting.
void UnaHolding(int slot) {
    GameObject& o = objects[slot];
    Player* p = PlayerNumbered(o.aux1);
    if (!p) {
        // Nobody held after all: back to waiting.
        o.aux1 = 0;
        o.state = kUnaWaiting;
        o.anim = AnimOf(anim_set::UNA, 1);
        o.frame_index = 0;
        return;
    }
    p->x = WrapSub(o.x, kHoldOffsetX);
    p->y = WrapAdd(o.y, kHoldOffsetY);
    p->speed_x = p->speed_y = p->accel_x = p->accel_y = 0;
    // Renewed on every held tick; nothing here clears it when the hold ends.
    p->input_lock = 2;
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter <= 8) return;
    o.counter = 0;
    const bool ended = StepFrame(o);
    if (o.anim == AnimOf(anim_set::UNA, 2)) {
        // Reached only on ticks that step the frame, so the sound plays once per kiss and not for
        // all nine ticks of the frame.
        if (o.frame_index == kKissFrame)
            PlaySoundAt(o.x, o.y, sound_id::UNA_KISS1 + static_cast<int32_t>(RandomDraw() & 3), 0, 0);
        if (ended) {
            o.anim = AnimOf(anim_set::UNA, 3);
            o.frame_index = 0;
            // Restoring the form also stops NearestFrog from matching this player, so she doesn't
            // seize him again when she goes back to waiting.
            p->form = p->character;
            p->morph_ticks = kMorphBackTicks;
        }
    } else if (ended) {
        o.state = kUnaWaiting;
        o.anim = AnimOf(anim_set::UNA, 1);
        o.frame_index = 0;
    }
}

} // namespace

// Normal cycle: perched, circling, diving, flying home, perched again.
void RavenBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: o.state = STATE_IDLE; break;
    case STATE_IDLE: RavenPerched(slot); break;
    case STATE_FLOAT: RavenCircling(slot); break;
    case STATE_ATTACK: RavenSwoop(slot); break;
    case STATE_RETURN: RavenHome(slot); break;
    // As the frozen walker: still, shivering in its last 29 frozen ticks, then thawed.
    default: CommonStateTail(slot, FrozenTail::Thaw); break;
    }
}

void TubeTurtleBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        o.state = STATE_FLOAT;
        // A random starting phase keeps turtles from swaying and animating in step.
        o.counter = static_cast<int32_t>(RandomDraw() & 255);
        break;
    case STATE_FLOAT: TubeTurtleFloat(slot); break;
    default: CommonStateTail(slot, FrozenTail::Step); break;
    }
}

void UnaBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        // Settles her height first, because both the frog search and the hold position are
        // measured from it.
        PlaceObjectOnFloor(slot);
        o.state = kUnaWaiting;
        return;
    case kUnaWaiting: UnaWaiting(slot); break;
    case STATE_ACTIVATED: UnaHolding(slot); break;
    case STATE_KILL: KillObject(slot); return;
    case STATE_DEACTIVATE: DeactivateObject(slot); return;
    default: return;
    }
    if (objects[slot].state == kUnaWaiting || objects[slot].state == STATE_ACTIVATED) DrawEnemy(slot);
}

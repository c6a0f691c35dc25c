// The fish and the rapier: a figure of eight around their spawn point, a
// lunge at the nearest player now and then, and the way back.
#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "objects/creature_steps.h"
#include "objects/creatures.h"
#include "objects/objects.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"

using namespace creature;

namespace {

constexpr int32_t kFishWaiting = 12;
constexpr int32_t kReturning = STATE_HELD; // 29: back to the figure's start point
constexpr int32_t kLookAfter = 281;        // ticks on the figure before looking for a player
constexpr int32_t kFishRange2 = 25600;     // 160 px
constexpr int32_t kRapierRange2 = 0x8000;  // 181 px
constexpr int32_t kFishDartTicks = 100;
constexpr int32_t kReturnTicks = 64;
constexpr int32_t kLungeTicks = 71;

// The surface holds the fish under it (y at least water_level).
void KeepUnderSurface(GameObject& o) {
    if (o.y < level_state.water_level) o.y = level_state.water_level;
}

// Position on the figure of eight at phase t with the given amplitude in pixels.
void FigureOfEight(GameObject& o, int32_t t, int32_t amplitude) {
    o.x = WrapAdd(o.origin_x, WrapMul(amplitude, sine_table[t & 1023]));
    o.y = WrapAdd(o.origin_y, WrapMul(amplitude, sine_table[WrapAdd(WrapMul(2, t), 256) & 1023]));
}

// A straight move of 64 steps from here to the point (tx, ty).
void AimStraight(GameObject& o, int32_t tx, int32_t ty) {
    o.aux2 = WrapSub(tx, o.x) / 64;
    o.aux3 = WrapSub(ty, o.y) / 64;
    o.direction = SignDirection(o.aux2);
}

void MoveStraight(GameObject& o) {
    o.x = WrapAdd(o.x, o.aux2);
    o.y = WrapAdd(o.y, o.aux3);
}

// --- Fish ----------------------------------------------------------------------------------

void FishWaiting(int slot) {
    GameObject& o = objects[slot];
    if (o.y > level_state.water_level) o.state = STATE_FLOAT;
    o.counter = WrapAdd(o.counter, 1);
    AnimateObject(o, 16);
    SubmitObjectSprite(slot);
}

void FishSwimming(int slot) {
    GameObject& o = objects[slot];
    const int32_t t = o.counter;
    FigureOfEight(o, t, 64);
    o.counter = WrapAdd(o.counter, 1);
    KeepUnderSurface(o);
    o.direction = (WrapAdd(t, 256) & 1023) < 512 ? 1 : -1;
    o.anim = AnimOf(anim_set::FISH, 1);
    AnimateObject(o, 8);
    SubmitObjectSprite(slot);
    if (o.counter < kLookAfter) return;
    const int p = FindNearestPlayer(slot, kFishRange2);
    if (p < 0) return;
    o.aux1 = p;
    AimStraight(o, players[p].x, players[p].y);
    o.frame_index = 0;
    o.counter = 0;
    o.state = STATE_ATTACK;
    o.anim = AnimOf(anim_set::FISH, 0);
}

void FishDart(int slot) {
    GameObject& o = objects[slot];
    MoveStraight(o);
    KeepUnderSurface(o);
    o.counter = WrapAdd(o.counter, 1);
    AnimateObject(o, 8);
    SubmitObjectSprite(slot);
    // At 64 it passed the player's old position; it darts on a little further.
    if (o.counter != kFishDartTicks) return;
    o.state = kReturning;
    o.counter = 0;
    o.frame_index = 0;
    o.anim = AnimOf(anim_set::FISH, 1);
    AimStraight(o, o.origin_x, WrapAdd(o.origin_y, Px(64)));
}

// The way back is straight and may cross the surface.
void FishReturning(int slot) {
    GameObject& o = objects[slot];
    MoveStraight(o);
    o.counter = WrapAdd(o.counter, 1);
    AnimateObject(o, 8);
    SubmitObjectSprite(slot);
    if (o.counter < kReturnTicks) return;
    o.state = STATE_FLOAT;
    o.counter = 0;
    o.frame_index = 0;
}

// --- Rapier ---------------------------------------------------------------------------------

enum RapierPhase : int32_t { kWindUp, kLunge, kBrake, kBack };

// The 8-pixel band of height a position lies in (rounding toward zero).
int32_t Band(int32_t y) { return WrapAdd(y, 0x3FFFF) / 0x80000; }

void RapierFloating(int slot) {
    GameObject& o = objects[slot];
    FigureOfEight(o, o.counter, 16);
    o.counter = WrapAdd(o.counter, 1);
    o.anim = AnimOf(anim_set::RAPIER, 2);
    const int32_t count = AnimFrameCount(o.anim);
    o.frame_index = static_cast<uint8_t>(count ? static_cast<uint32_t>(o.counter) / 8u % static_cast<uint32_t>(count) : 0);
    DrawEnemy(slot);
    if (o.counter < kLookAfter) return;
    const int p = FindNearestPlayer(slot, kRapierRange2);
    if (p < 0) return;
    const Player& pl = players[p];
    if (o.x < pl.x) o.direction = 1;
    else if (o.x > pl.x) o.direction = -1;
    if (Band(o.y) != Band(pl.y)) return;
    o.aux1 = p;
    o.frame_index = 0;
    o.counter = 0;
    o.state = STATE_STILL;
    o.aux6 = kWindUp;
    o.anim = AnimOf(anim_set::RAPIER, 3);
}

// One frame per 4 game ticks, played once; true at its end.
bool PlayOncePerFourTicks(GameObject& o) {
    if ((game_ticks & 3) == 0 && StepFrame(o)) return true;
    WrapFrame(o);
    return false;
}

void RapierAttack(int slot) {
    GameObject& o = objects[slot];
    switch (o.aux6) {
    case kWindUp:
        if (PlayOncePerFourTicks(o)) {
            o.aux6 = kLunge;
            o.accel_x = o.direction < 0 ? -4096 : 4096;
            o.speed_x = o.speed_y = 0;
            o.counter = 0;
            o.frame_index = 0;
            o.anim = AnimOf(anim_set::RAPIER, 0);
        }
        break;
    case kLunge: {
        o.speed_x = WrapAdd(o.speed_x, o.accel_x);
        o.x = WrapAdd(o.x, o.speed_x);
        o.speed_y = WrapAdd(o.speed_y, o.accel_y);
        const int32_t y_before = o.y;
        o.y = WrapAdd(o.y, o.speed_y);
        // Steers its height toward the player; a word naming nobody steers nowhere.
        const Player* p = PlayerNumbered(o.aux1);
        o.accel_y = p ? WrapSub(p->y, y_before) / 256 : 0;
        AnimateObject(o, 8);
        o.counter = WrapAdd(o.counter, 1);
        if (o.counter >= kLungeTicks) {
            o.aux6 = kBrake;
            o.counter = 0;
            o.frame_index = 0;
            o.anim = AnimOf(anim_set::RAPIER, 4);
        }
        break;
    }
    case kBrake:
        o.speed_x = static_cast<int32_t>(static_cast<int64_t>(o.speed_x) * 7 / 8);
        o.speed_y = static_cast<int32_t>(static_cast<int64_t>(o.speed_y) * 7 / 8);
        o.x = WrapAdd(o.x, o.speed_x);
        o.y = WrapAdd(o.y, o.speed_y);
        if (PlayOncePerFourTicks(o)) {
            o.aux6 = kBack;
            AimStraight(o, o.origin_x, WrapAdd(o.origin_y, Px(16)));
            o.anim = AnimOf(anim_set::RAPIER, 2);
            o.counter = 0;
            o.frame_index = 0;
        }
        break;
    case kBack:
        MoveStraight(o);
        AnimateObject(o, 8);
        o.counter = WrapAdd(o.counter, 1);
        if (o.counter >= kReturnTicks) {
            o.state = STATE_FLOAT;
            o.counter = 0;
            o.frame_index = 0;
        }
        break;
    default: o.aux6 = kWindUp; break;
    }
    DrawEnemy(slot);
}

} // namespace

void FishBehaviour(int slot) {
    switch (objects[slot].state) {
    case STATE_START:
    case kFishWaiting: FishWaiting(slot); break;
    case STATE_FLOAT: FishSwimming(slot); break;
    case STATE_ATTACK: FishDart(slot); break;
    case kReturning: FishReturning(slot); break;
    default: CommonStateTail(slot, FrozenTail::Step); break;
    }
}

void RapierBehaviour(int slot) {
    switch (objects[slot].state) {
    case STATE_START: objects[slot].state = STATE_FLOAT; break;
    case STATE_FLOAT: RapierFloating(slot); break;
    case STATE_STILL: RapierAttack(slot); break;
    default: CommonStateTail(slot, FrozenTail::Step); break;
    }
}

// The cat, which gets up and watches a player who comes near, and the
// carrier cat, which lifts a player who touches it once and then flies off.
#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/event_map.h"
#include "game/game_loop.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "objects/creature_steps.h"
#include "objects/creatures.h"
#include "objects/objects.h"
#include "platform/game_units.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"

using namespace creature;

namespace {

// Each call runs one step of a state machine for a slot: the state picks a step, which animates
// and draws the cat and may set the state for the next call. The cat passes from sitting to
// getting up, watching and sitting down by the distance to the nearest player. The carrier changes
// between idle and ready in the same way. Once held, it rises with the player named in aux1 until
// LetGo, then climbs on alone until it is killed. The steps share one counter as their timer, so a
// step that needs a fresh count relies on the step before it to zero it.
constexpr uint8_t kStateBound = 30;
constexpr int32_t kCatRange2 = 9216;     // 96 px
constexpr int32_t kCarrierRange2 = 8192; // 90 px
constexpr int32_t kSitsBeforeLooking = 140;

// Cat states.
constexpr uint8_t kGettingUp = 25, kWatching = 26, kSittingDown = 24;
// Carrier cat states.
constexpr uint8_t kNoticing = 24, kSettling = 25;

constexpr int32_t kDefaultCarryTicks = 280;
constexpr int32_t kBlinkTicks = 70;
constexpr int32_t kFlyOffTicks = 280;
constexpr int32_t kFlyOffBlinkFrom = 210;
// From rest, the cat climbs 1 px per tick after 64 ticks, since 64 * 1024 = 65536.
constexpr int32_t kRiseAccel = 1024; // 1/64 px per tick, each tick

// --- Cat -----------------------------------------------------------------------------------

void CatGettingUp(int slot) {
    GameObject& o = objects[slot];
    o.anim = AnimOf(anim_set::CAT, 1);
    // The global tick count paces the frames, so cats that get up at the same time step together.
    if ((game_ticks & 7) == 0 && StepFrame(o)) {
        o.frame_index = 0;
        o.state = kWatching;
        o.anim = AnimOf(anim_set::CAT, 3);
    }
    DrawEnemy(slot);
}

void CatSeated(int slot) {
    GameObject& o = objects[slot];
    o.anim = AnimOf(anim_set::CAT, 2);
    if ((o.counter & 7) == 0) StepFrameWrapping(o);
    WrapFrame(o);
    DrawEnemy(slot);
    // The count runs on past 140 while nobody is near, so from then on the range is tested on
    // every tick and a visitor is noticed at once.
    const int32_t before = o.counter;
    o.counter = WrapAdd(o.counter, 1);
    if (before >= kSitsBeforeLooking && FindNearestPlayer(slot, kCatRange2) >= 0) {
        o.counter = 0;
        o.state = kGettingUp;
    }
}

void CatSittingDown(int slot) {
    GameObject& o = objects[slot];
    o.anim = AnimOf(anim_set::CAT, 0);
    if ((game_ticks & 7) == 0 && StepFrame(o)) {
        // The last frame stays while it sits.
        o.frame_index = static_cast<uint8_t>(AnimFrameCount(o.anim) - 1);
        // The wait of 140 ticks starts again here, so a player who comes straight back is not
        // watched at once.
        o.counter = 0;
        o.state = STATE_REST;
    }
    DrawEnemy(slot);
}

// --- Carrier cat ----------------------------------------------------------------------------

int32_t CarryTicks(const GameObject& o) {
    // The shift by 21 drops 16 fraction bits and divides by the 32 px tile. Only a cat from the
    // event map has its own parameter at that tile. A parameter of 0 means the default, not a
    // carry of no length.
    if (o.creator != CREATOR_EVENT_MAP) return kDefaultCarryTicks;
    const int32_t seconds = GetEventParam(o.origin_x >> 21, o.origin_y >> 21, 0, 8);
    return seconds ? seconds * kGameTicksPerSecond : kDefaultCarryTicks;
}

void CarrierIdle(int slot) {
    GameObject& o = objects[slot];
    const int32_t before = o.counter;
    o.counter = WrapAdd(o.counter, 1);
    // The frame step and the player search share this test, true on every eighth tick, so a player
    // may wait up to 8 ticks to be noticed.
    if ((before & 7) == 7) {
        if (FindNearestPlayer(slot, kCarrierRange2) < 0) {
            StepFrame(o);
        } else {
            o.frame_index = 0;
            o.anim = AnimOf(anim_set::CAT2, 0);
            o.state = kNoticing;
        }
    }
    WrapFrame(o);
    DrawEnemy(slot);
}

void CarrierNoticing(int slot) {
    GameObject& o = objects[slot];
    if (StepFrameModular(o, 3, 3) && AtAnimEnd(o)) {
        o.state = STATE_STILL;
        o.frame_index = 0;
        // CarrierReady counts from here, so its first look for a player comes on its eighth tick.
        o.counter = 0;
        o.anim = AnimOf(anim_set::CAT2, 2);
    }
    DrawEnemy(slot);
}

void CarrierReady(int slot) {
    GameObject& o = objects[slot];
    const int32_t before = o.counter;
    o.counter = WrapAdd(o.counter, 1);
    if ((before & 7) == 7) {
        // The reverse of CarrierIdle: an empty range ends this state, while a player nearby keeps
        // the animation running.
        if (FindNearestPlayer(slot, kCarrierRange2) < 0) {
            o.state = kSettling;
            o.frame_index = 0;
            o.counter = 0;
            o.anim = AnimOf(anim_set::CAT2, 1);
        } else {
            StepFrameWrapping(o);
        }
    }
    WrapFrame(o);
    DrawEnemy(slot);
}

void CarrierSettling(int slot) {
    GameObject& o = objects[slot];
    if (StepFrameModular(o, 3, 3) && AtAnimEnd(o)) {
        o.frame_index = 0;
        o.state = STATE_REST;
        o.counter = 0;
        o.anim = AnimOf(anim_set::CAT2, 3);
    }
    DrawEnemy(slot);
}

// Speed and counter stay as they are, so the cat keeps its momentum and CarrierFlyingOff counts on
// from the carry.
void LetGo(GameObject& o, Player& p) {
    p.carrier = 0;
    o.aux1 = 0;
    o.state = STATE_DONE;
}

void CarrierCarrying(int slot) {
    GameObject& o = objects[slot];
    Player* p = PlayerFromId(o.aux1);
    if (!p) {
        o.state = STATE_DONE;
        DrawEnemy(slot);
        return;
    }
    o.speed_y = WrapSub(o.speed_y, kRiseAccel);
    o.y = WrapAdd(o.y, o.speed_y);
    o.counter = WrapAdd(o.counter, 1);
    // The jump held at the grab must be let go before a press lets go of the cat.
    if (o.aux6 == 1 && p->jump_release_ticks >= 1) o.aux6 = 0;
    // Jump counts as held while jump_release_ticks is 0. With aux4 at 280 the ride ends by itself
    // when the counter reaches 281.
    if (o.counter > o.aux4 || (o.aux6 == 0 && p->jump_release_ticks == 0)) {
        LetGo(o, *p);
        DrawEnemy(slot);
        return;
    }
    o.frame_index = 0;
    SetObjectFrame(o);
    // It blinks in its last 70 ticks.
    if (static_cast<int64_t>(o.counter) > static_cast<int64_t>(o.aux4) - kBlinkTicks && (frames_drawn & 1) == 0) return;
    SubmitObjectSprite(slot);
}

void CarrierFlyingOff(int slot) {
    GameObject& o = objects[slot];
    const int32_t before = o.counter;
    o.counter = WrapAdd(o.counter, 1);
    o.speed_y = WrapSub(o.speed_y, kRiseAccel);
    o.y = WrapAdd(o.y, o.speed_y);
    // The counter still holds the ticks of the carry: let go at 100, the cat is killed about 180
    // ticks later, while a carry that ran to 281 ends on the first tick here. The new state acts
    // on the next call, so the rest of this step still runs.
    if (before >= kFlyOffTicks) o.state = STATE_KILL;
    if ((before & 7) == 7) StepFrameWrapping(o);
    WrapFrame(o);
    SetObjectFrame(o);
    if (before < kFlyOffBlinkFrom || (frames_drawn & 1)) SubmitObjectSprite(slot);
}

} // namespace

void CatBehaviour(int slot) {
    GameObject& o = objects[slot];
    if (o.state >= kStateBound) return;
    switch (o.state) {
    case STATE_START: o.state = STATE_REST; break;
    case STATE_REST: CatSeated(slot); break;
    case kGettingUp: CatGettingUp(slot); break;
    case kWatching:
        if (FindNearestPlayer(slot, kCatRange2) < 0) {
            o.counter = 0;
            o.state = kSittingDown;
        }
        DrawEnemy(slot);
        break;
    case kSittingDown: CatSittingDown(slot); break;
    case STATE_FREEZE:
        // A frozen cat gets up at once, never seen in the frozen look.
        if (o.freeze == 0) break;
        o.freeze = 0;
        o.state = kGettingUp;
        CatGettingUp(slot);
        break;
    default: CommonStateTail(slot); break;
    }
}

void Cat2Behaviour(int slot) {
    GameObject& o = objects[slot];
    // A carried player is let go whenever the cat leaves the carrying state.
    if (o.aux1 >= CREATOR_PLAYER && o.state != STATE_HELD) {
        // This comes before the state bound and the switch, so a cat about to be killed,
        // deactivated or frozen frees its player first. Otherwise the player's carrier would still
        // be set with no cat carrying him.
        if (Player* p = PlayerFromId(o.aux1)) p->carrier = 0;
        o.aux1 = 0;
    }
    if (o.state >= kStateBound) return;
    switch (o.state) {
    case STATE_START:
        // The carry length is read once, here; CarrierCarrying compares the counter with aux4 from
        // then on.
        o.aux4 = CarryTicks(o);
        o.aux5 = 1;
        o.state = STATE_STILL;
        o.anim = AnimOf(anim_set::CAT2, 3);
        o.y = WrapSub(o.y, Px(32));
        break;
    case STATE_REST: CarrierIdle(slot); break;
    case kNoticing: CarrierNoticing(slot); break;
    case STATE_STILL: CarrierReady(slot); break;
    case kSettling: CarrierSettling(slot); break;
    case STATE_HELD: CarrierCarrying(slot); break;
    case STATE_DONE: CarrierFlyingOff(slot); break;
    default: CommonStateTail(slot, FrozenTail::Step); break;
    }
}

// The copter: a propeller a hero grabs and hangs from for a few seconds. It
// lives 280 ticks from when it appears, blinks before its time runs out, and
// tells the other machines of a network game when it is grabbed, let go or
// gone.
#include <cstddef>

#include "game/event_map.h"
#include "game/game_loop.h"
#include "game/local_views.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "objects/flyer_steps.h"
#include "objects/flyers.h"
#include "platform/game_units.h"

using namespace flyers;

namespace {

constexpr int32_t kLifeTicks = 280;        // from appearing to being killed
constexpr int32_t kDefaultHoldTicks = 280; // 4 seconds
constexpr int32_t kMaxHoldTicks = 630;     // 9 seconds
constexpr int32_t kBlinkTicks = 70;
constexpr int32_t kRiseSpeed = -0x4000;    // a quarter pixel up per tick once let go

// Drawn every frame until the last blink_ticks before the end, then on every other frame.
void DrawBlinking(int slot, bool blinking) {
    SetObjectFrame(objects[slot]);
    if (!blinking || (frames_drawn & 1)) SubmitObjectSprite(slot);
}

// The holder no longer hangs from this copter. A holder who has since been
// carried by something else keeps that.
void LetGoOfHolder(int slot, GameObject& o) {
    if (Player* p = PlayerFromId(o.aux1); p && p->carrier == slot + 1) p->carrier = 0;
    o.aux1 = 0;
}

void Hover(int slot, GameObject& o) {
    o.x = WrapAdd(o.x, o.speed_x);
    o.y = WrapAdd(o.y, o.speed_y);
    o.counter = WrapAdd(o.counter, 1);
    LoopSoundInAux11(o, sound_id::PICKUPS_HELI2, 40, 0);
    if (o.counter > kLifeTicks) {
        o.state = STATE_KILL;
        SendCopterState(slot);
    }
    o.frame_index = CycledIndex(static_cast<uint32_t>(game_ticks) / 3, o.anim);
    DrawBlinking(slot, o.counter > kLifeTicks - kBlinkTicks);
}

void Held(int slot, GameObject& o) {
    LoopSoundInAux11(o, sound_id::PICKUPS_HELI2, 40, 0);
    Player* p = o.aux1 >= CREATOR_PLAYER ? PlayerFromId(o.aux1) : nullptr;
    if (!p) {
        // No holder (or a word that names no player): hover on.
        o.aux1 = 0;
        DrawEnemy(slot);
        o.state = STATE_STILL;
        return;
    }
    o.counter = WrapAdd(o.counter, 1);
    if (o.aux6 == 1 && p->jump_release_ticks >= 1) o.aux6 = 0;
    o.x = p->x;
    o.y = p->y;
    o.frame_index = CycledIndex(static_cast<uint32_t>(o.counter) / 3, o.anim);
    if (o.counter > o.aux4 || (o.aux6 == 0 && p->jump_release_ticks == 0)) {
        LetGoOfHolder(slot, o);
        o.state = STATE_DONE;
        o.speed_y = kRiseSpeed;
        DrawEnemy(slot);
        SendCopterState(slot);
        return;
    }
    DrawBlinking(slot, o.counter > WrapSub(o.aux4, kBlinkTicks));
}

} // namespace

void CopterBehaviour(int slot) {
    GameObject& o = objects[slot];
    if (o.aux1 >= CREATOR_PLAYER && o.state != STATE_HELD) LetGoOfHolder(slot, o);
    switch (o.state) {
    case STATE_START: {
        int32_t t = kDefaultHoldTicks;
        if (o.creator == CREATOR_EVENT_MAP) {
            t = kGameTicksPerSecond * GetEventParam(o.origin_x >> 21, o.origin_y >> 21, 0, 8);
            if (t < 1) t = kDefaultHoldTicks;
            if (t > kMaxHoldTicks) t = kMaxHoldTicks;
        }
        o.aux4 = o.aux5 = t;
        o.state = STATE_STILL;
        break;
    }
    case STATE_STILL:
    case STATE_DONE: Hover(slot, o); break;
    case STATE_HELD: Held(slot, o); break;
    default: CommonStateTail(slot, FrozenTail::Step); break;
    }
}

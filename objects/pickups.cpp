// Pickups float, fall, bounce, become collectable and are drawn; what they
// give belongs to the touch rule, which ends them.
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "objects/objects.h"
#include "objects/pickups.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

constexpr int kGemAnim = 35;     // PICKUPS +35
constexpr int kGemKillAnim = 86; // PICKUPS +86
constexpr int32_t kEjectedSpeedLimit = 15 * kPx;
constexpr int32_t kEjectedWait = 17;
constexpr int32_t kTimedGemBlink = 209;

uint16_t PickupsAnim(int offset) {
    return static_cast<uint16_t>(anim_set_first[anim_set::PICKUPS] + offset);
}

// The plain and powered ammunition looks (AMMO offsets) by weapon; 0 keeps the animation.
struct AmmoLook {
    int plain, powered;
};
constexpr AmmoLook kAmmoLooks[9] = {{0, 0},   {25, 24}, {29, 28}, {34, 33}, {49, 48},
                                    {57, 56}, {0, 0},   {62, 61}, {68, 67}};

// Coins and gems start facing right; identical pickups in a row alternate
// tile by tile. A pickup that starts facing nowhere never mirrors.
void CheckerboardFacing(GameObject& o) {
    if (o.direction == 0) o.direction = 1;
    else if (((o.x >> 21) ^ (o.y >> 21)) & 1) o.direction = -1;
}

bool Moving(const GameObject& o) { return o.speed_x != 0 || o.speed_y != 0; }

// A kind 6 pickup becomes collectable (kind 5) once aux3 has run down.
void CountDownToCollectable(GameObject& o) {
    if (o.kind != CLASS_PICKUP_NOT_YET) return;
    if (o.aux3 >= 1) {
        --o.aux3;
        if (o.aux3 != 0) return;
    }
    o.kind = CLASS_PICKUP;
}

// Coins are worth gems once a coin warp was paid in a single-player level.
void CoinsBecomeGems(GameObject& o) {
    if (game_mode != kSinglePlayerMode || level_state.coin_warps_used == 0) return;
    if (o.type == object_type::COIN_OF_FIVE) {
        o.type = object_type::GREEN_GEM;
        o.aux1 = 2;
        o.points = 500;
    } else if (o.type == object_type::COIN) {
        o.type = object_type::RED_GEM;
        o.aux1 = 1;
        o.points = 100;
    } else {
        return;
    }
    o.anim = PickupsAnim(kGemAnim);
    o.kill_anim = PickupsAnim(kGemKillAnim);
}

void ChooseAmmoLook(GameObject& o) {
    if (o.aux4 < 1 || o.aux4 > 8) return;
    const AmmoLook& look = kAmmoLooks[o.aux4];
    if (look.plain == 0) return;
    const int offset = players[0].powered[o.aux4] ? look.powered : look.plain;
    o.anim = static_cast<uint16_t>(anim_set_first[anim_set::AMMO] + offset);
}

} // namespace

void PickupBehaviour(int slot) {
    GameObject& o = objects[slot];
    CoinsBecomeGems(o);
    switch (o.state) {
    case STATE_START:
        if (o.speed_x != 0) {
            o.state = STATE_PICKUP_FALL;
            if (o.direction == 0) o.direction = 1;
            else if (o.speed_x < 0) o.direction = -1;
        } else if (o.speed_y != 0) {
            o.state = STATE_PICKUP_FALL;
            if (o.direction == 0) o.direction = 1;
        } else {
            o.state = STATE_FLOAT;
            CheckerboardFacing(o);
        }
        break;
    case STATE_KILL:
    case STATE_EXPLODE: KillObject(slot); return;
    case STATE_DEACTIVATE: DeactivateObject(slot); return;
    case STATE_FLOAT:
        DrawBobbingPickup(slot);
        if (Moving(o)) o.state = STATE_PICKUP_FALL;
        break;
    case STATE_PICKUP_FALL: PickupFallStep(slot); break;
    case STATE_FREEZE: FrozenStep(slot); break;
    default: break;
    }
    // Chosen after drawing: a new power-up shows on the next tick.
    if (o.aux4 != 0) ChooseAmmoLook(o);
    CountDownToCollectable(o);
}

void TimedGemBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        if (Moving(o)) {
            o.state = STATE_PICKUP_FALL;
        } else {
            o.state = STATE_FLOAT;
            CheckerboardFacing(o);
        }
        break;
    case STATE_KILL: KillObject(slot); return;
    case STATE_DEACTIVATE: DeactivateObject(slot); return;
    case STATE_FREEZE: FrozenStep(slot); break;
    case STATE_FLOAT:
        // Only floating time counts: a gem that keeps falling never goes.
        o.counter = WrapSub(o.counter, 1);
        if (o.counter > kTimedGemBlink) {
            DrawBobbingPickup(slot);
        } else {
            if (o.counter <= 0) {
                RemoveObject(slot);
                return;
            }
            if (frames_drawn & 1) DrawBobbingPickup(slot);
        }
        if (Moving(o)) o.state = STATE_PICKUP_FALL;
        break;
    case STATE_PICKUP_FALL:
        PickupFallStep(slot);
        if (o.speed_y == 0) o.state = STATE_FLOAT;
        break;
    default: break;
    }
    CountDownToCollectable(o);
}

void EjectedPickupBehaviour(int slot) {
    GameObject& o = objects[slot];
    // It has no answer to being killed or deactivated: only collecting or
    // the level's end removes it.
    if (o.state == STATE_FREEZE) {
        o.freeze = 0;
        o.state = o.saved_state;
    }
    if (o.state == STATE_START) {
        o.state = STATE_PICKUP_FALL;
        if (o.direction == 0) o.direction = 1;
        else if (o.speed_x < 0) o.direction = -1;
        if (o.speed_x > kEjectedSpeedLimit) o.speed_x = kEjectedSpeedLimit;
        if (o.speed_x < -kEjectedSpeedLimit) o.speed_x = -kEjectedSpeedLimit;
        o.aux3 = kEjectedWait;
    } else if (o.state == STATE_FLOAT) {
        DrawBobbingPickup(slot);
        if (Moving(o)) o.state = STATE_PICKUP_FALL;
    } else {
        PickupFallStep(slot);
    }
    CountDownToCollectable(o);
}

void FloatingPickupBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        o.state = STATE_FLOAT;
        o.direction = 1;
        break;
    case STATE_KILL: KillObject(slot); break;
    case STATE_DEACTIVATE: DeactivateObject(slot); break;
    case STATE_FREEZE: FrozenStep(slot); break;
    case STATE_FLOAT:
    case STATE_PICKUP_FALL: DrawBobbingPickup(slot); break;
    default: break;
    }
}

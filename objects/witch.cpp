// The witch circles her spawn point, follows a player who comes near from
// above and casts slow homing spells at him that turn a hero into a frog;
// once he is a frog she laughs and flies off.
#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "objects/creature_steps.h"
#include "objects/creatures.h"
#include "objects/objects.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"

using namespace creature;

namespace {

// The limit is a squared distance, so a new range must be squared too: 362 x 362 = 131044 lies
// just inside 0x20000 = 131072.
constexpr int32_t kNoticeRange2 = 0x20000; // 362 px
constexpr int32_t kChaseTicksBeforeCast = 140;
constexpr int32_t kLowestBelowOrigin = Px(96);
// Shares o.state with the STATE_ values, so it must differ from them.
constexpr int32_t kFlyingOff = 25;
constexpr int32_t kCastFrame = 9;
constexpr int32_t kSpellLifetime = 140;

// One frame per limit + 1 ticks, wrapping.
void CountedStepWrapping(GameObject& o, int32_t limit) {
    StepFrameCounted(o, limit);
    // Runs even on ticks without a step, so a frame index carried over from a longer animation is
    // dealt with as soon as the animation changes.
    WrapFrame(o);
}

// aux4 holds the angle: 4 of 1024 steps a tick, so a full turn takes 256 ticks. The position is
// worked out afresh from the origin each time, so rounding never adds up to drift.
void Circle(int slot) {
    GameObject& o = objects[slot];
    o.aux4 = WrapAdd(o.aux4, 4);
    const int32_t a = o.aux4 & 1023;
    o.x = WrapAdd(o.origin_x, WrapMul(96, sine_table[a]));
    // A quarter turn ahead turns the sine into a cosine, giving an ellipse of 96 by 64 px; at
    // angle 0 she is 64 px below the origin.
    o.y = WrapAdd(o.origin_y, WrapMul(64, sine_table[(a + 256) & 1023]));
    o.direction = a < 512 ? 1 : -1;
    const int p = FindNearestPlayer(slot, kNoticeRange2);
    if (p >= 0) {
        o.state = STATE_STILL;
        o.aux1 = CREATOR_PLAYER + p;
        o.aux2 = 0;
        o.anim = AnimOf(anim_set::WITCH, 2);
    }
    CountedStepWrapping(o, 6);
    DrawEnemy(slot);
}

void Chase(int slot) {
    GameObject& o = objects[slot];
    const Player* p = PlayerFromId(o.aux1);
    if (!p) {
        // A witch without a player target takes player 0.
        o.aux1 = CREATOR_PLAYER;
        p = &players[0];
    }
    // The rest of the chase still runs this tick. Clearing aux2 keeps the cast test below from
    // replacing kFlyingOff with STATE_ATTACK.
    if (p->form == kFormFrog) {
        PlaySoundAt(o.x, o.y, sound_id::WITCH_LAUGH, 0, 0);
        o.aux2 = 0;
        o.state = kFlyingOff;
    }
    // She swings 64 px to either side 96 px above his head.
    const int32_t tx = Clamp(WrapSub(WrapAdd(p->x, WrapMul(64, sine_table[game_ticks & 1023])), o.x), Px(8));
    const int32_t ty = Clamp(WrapSub(WrapSub(p->y, Px(96)), o.y), Px(4));
    // Dividing by 4 damps the speed as well as the pull: under a steady 8 px pull it goes 2, 2.5,
    // 2.625 and levels off near 2.67 px a tick.
    o.speed_x = WrapAdd(o.speed_x, tx) / 4;
    o.speed_y = WrapAdd(o.speed_y, ty) / 4;
    if (o.speed_x < 0) o.direction = -1;
    else if (o.speed_x > 0) o.direction = 1;
    o.x = WrapAdd(o.x, o.speed_x);
    o.y = WrapAdd(o.y, o.speed_y);
    o.aux2 = WrapAdd(o.aux2, 1);
    // Added in 64 bits, so an origin near the top of the int32 range cannot wrap and make the
    // comparison false.
    const int64_t lowest = static_cast<int64_t>(o.origin_y) + kLowestBelowOrigin;
    if (o.y > lowest) {
        o.y = WrapAdd(o.origin_y, kLowestBelowOrigin);
    } else if (o.aux2 > kChaseTicksBeforeCast) {
        o.state = STATE_ATTACK;
        o.frame_index = 0;
        o.aux2 = 0;
        o.anim = AnimOf(anim_set::WITCH, 0);
    }
    CountedStepWrapping(o, 6);
    DrawEnemy(slot);
}

void Cast(int slot) {
    GameObject& o = objects[slot];
    const bool stepped = StepFrameCounted(o, 4);
    const bool ended = stepped && AtAnimEnd(o);
    // A frame lasts several ticks; testing stepped releases one spell as the frame is reached, not
    // one on each tick it is shown.
    if (stepped && !ended && o.frame_index == kCastFrame) {
        const int spell = SpawnAtGunSpot(slot, object_type::CODE_MADE);
        if (spell) {
            GameObject& s = objects[spell];
            s.proc = Behaviour::WitchSpellBehaviour;
            s.shot_lifetime = 35;
            // The spell inherits her target word, which is why Chase writes its fallback player
            // back into aux1.
            s.aux1 = o.aux1;
        }
        PlaySoundAt(o.x, o.y, sound_id::WITCH_MAGIC, 0, 0);
    }
    if (ended) {
        o.frame_index = 0;
        o.state = STATE_STILL;
        o.anim = AnimOf(anim_set::WITCH, 2);
    }
    DrawEnemy(slot);
}

void FlyOff(int slot) {
    GameObject& o = objects[slot];
    // Speed builds up from what the chase left, towards the side she faces; her height stays as it
    // was.
    o.speed_x = WrapAdd(o.speed_x, o.direction >= 0 ? 0x4000 : -0x4000);
    o.x = WrapAdd(o.x, o.speed_x);
    // The animation's count is the counter's tick.
    CountedStepWrapping(o, 6);
    DrawEnemy(slot);
}

// --- The spell -------------------------------------------------------------------------------

// floor(sqrt(n)).
uint32_t IntegerSqrt(uint32_t n) {
    // Finds the root one binary digit at a time, with bit stepping down through powers of 4. For n
    // = 10: bit 4 leaves n = 6 and root = 4, then bit 1 leaves n = 1 and root = 3. For n = 0 bit
    // shifts down to 0 and the root is 0.
    uint32_t root = 0, bit = 1u << 30;
    while (bit > n) bit >>= 2;
    while (bit) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

// Where the spell's target is: a live object in a slot below 0x8000 or a
// player 0x8000 + n; false for a word that names neither.
bool TargetPosition(int32_t target, int32_t* x, int32_t* y) {
    if (target < CREATOR_PLAYER) {
        const GameObject* t = ObjectFromSlot(target);
        // On false x and y stay unwritten, so the caller must test the result before using them.
        if (!t || t->proc == Behaviour::None) return false;
        *x = t->x;
        *y = t->y;
        return true;
    }
    const Player* p = PlayerFromId(target);
    if (!p) return false;
    *x = p->x;
    *y = p->y;
    return true;
}

void SpellStart(GameObject& o) {
    o.kind = CLASS_ENEMY_SHOT;
    o.strength = 1;
    o.anim = AnimOf(anim_set::WITCH, 3);
    o.light_type = LIGHT_GLOW;
    o.frame_index = 0;
    o.kill_anim = AnimOf(anim_set::AMMO, 4);
    o.state = STATE_STILL;
    o.frame = FirstFrameOfAnim(o.anim);
}

void SpellFlight(int slot) {
    GameObject& o = objects[slot];
    o.aux2 = WrapAdd(o.aux2, 1);
    // Returns at once, so the expired spell neither moves nor is drawn as a flying one this tick.
    if (o.aux2 > kSpellLifetime) {
        o.state = STATE_EXPLODE;
        KillAnimBehaviour(slot);
        return;
    }
    int32_t tx, ty;
    // Re-aimed only every fourth tick, so a quick player can dodge it.
    if ((o.aux2 & 3) == 3 && TargetPosition(o.aux1, &tx, &ty)) {
        const int32_t dx = WrapSub(tx, o.x) / kPx, dy = WrapSub(ty, o.y) / kPx;
        // Each square is made unsigned before the sum: two squares of 2^30 add up to 2^31, too
        // much for int32_t.
        const uint32_t d2 = static_cast<uint32_t>(dx * dx) + static_cast<uint32_t>(dy * dy);
        const int32_t d = static_cast<int32_t>(IntegerSqrt(d2));
        // A target within the same pixel gives 0, which must not reach the division; the spell
        // then keeps its old speed, as it does when the target is gone.
        if (d >= 1) {
            // Scales the offset to a nearly constant speed at any distance. For dx = 30, dy = 40:
            // d = 50, k = 5242, speeds 157260 and 209680, together 262100, just under 0x40000.
            const int32_t k = 0x40000 / d;
            o.speed_x = WrapMul(dx, k);
            o.speed_y = WrapMul(dy, k);
            if (o.speed_x < 0) o.direction = -1;
            else if (o.speed_x > 0) o.direction = 1;
        }
    }
    o.x = WrapAdd(o.x, o.speed_x);
    o.y = WrapAdd(o.y, o.speed_y);
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter >= 4) {
        StepFrameWrapping(o);
        o.counter = 0;
    }
    WrapFrame(o);
    DrawEnemy(slot);
}

} // namespace

// Circle hands over to Chase, which alternates with Cast until the target is a frog and FlyOff
// takes over; neither Chase nor Cast goes back to circling.
void WitchBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        o.state = STATE_IDLE;
        Circle(slot);
        break;
    case STATE_IDLE: Circle(slot); break;
    case STATE_STILL: Chase(slot); break;
    case STATE_ATTACK: Cast(slot); break;
    case kFlyingOff: FlyOff(slot); break;
    default: CommonStateTail(slot, FrozenTail::Step); break;
    }
}

void WitchSpellBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        // Must come before the flight step, which moves to and draws with the state, animation and
        // kill animation set here.
        SpellStart(o);
        SpellFlight(slot);
        break;
    case STATE_STILL: SpellFlight(slot); break;
    case STATE_EXPLODE:
        o.freeze = 0;
        KillAnimBehaviour(slot);
        break;
    case STATE_KILL:
    case STATE_DEACTIVATE: RemoveObject(slot); break;
    default: break;
    }
}

// The sonic ship: chases the nearest player hovering 64 px above them, and
// every 210 ticks locks onto the player's position and fires a volley of
// four missiles at it. It makes and drives its companions itself: the body
// (hull, cannon and engine loop) and a swinging chain of five parts, of which
// only the last can be shot to pieces.
#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "game/object_grid.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "objects/boss_pattern.h"
#include "objects/enemies.h"
#include "objects/late_bosses.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

using namespace late_bosses;

namespace {

constexpr int32_t Px(int32_t n) { return n * kPx; }

// Animations of SONCSHIP.
constexpr int kMissileAnim = 0, kLinkAnim = 1, kHullAnim = 2, kShipAnim = 3, kSmokeAnim = 4, kPartAnim = 5,
              kCannonAnim = 6, kLockAnim = 7;

constexpr int32_t kChaseRange2 = 262144; // 512 px
constexpr int32_t kChainParts = 5;
constexpr int32_t kFrozenCommand = 16;

uint32_t Anim(int offset) { return anim_set_first[anim_set::SONCSHIP] + static_cast<uint32_t>(offset); }

// The player a working word names; player 0 for anything else.
const Player& PlayerOrFirst(int32_t n) { return n >= 0 && n < kMaxPlayers ? players[n] : players[0]; }

int32_t Command(const GameObject& o) { return o.freeze ? kFrozenCommand : 0; }

// The frame of an animation by a clock, wrapping (0 for an empty animation).
int32_t FrameByClock(uint32_t anim, uint32_t clock) {
    const int32_t count = AnimFrameCount(anim);
    return count > 0 ? AnimFrameAt(anim, clock % static_cast<uint32_t>(count)) : 0;
}

uint32_t IntegerSqrt(uint64_t n) {
    uint64_t root = 0, bit = uint64_t{1} << 62;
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
    return static_cast<uint32_t>(root);
}

// The ship the companion's creator names, or null when it is out of range.
const GameObject* ShipOf(const GameObject& o) { return ObjectFromSlot(o.creator); }

void Chase(int slot, GameObject& o) {
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter % 32 == 0) {
        const int p = FindNearestPlayer(slot, kChaseRange2);
        o.aux2 = p < 0 ? 0 : p;
    }
    const Player& p = PlayerOrFirst(o.aux2);
    // Toward the point 64 px above the player at a pixel per tick.
    const int32_t ex = WrapSub(p.x, o.x);
    const int32_t ey = WrapSub(WrapSub(p.y, Px(64)), o.y);
    const int64_t wx = ex / kPx, wy = ey / kPx;
    const int32_t d = static_cast<int32_t>(IntegerSqrt(static_cast<uint64_t>(wx * wx + wy * wy)));
    if (d >= 1) {
        o.speed_x = ex / d;
        o.speed_y = ey / d;
    }
    o.x = WrapAdd(o.x, o.speed_x);
    // Never higher than 100 px above where it was placed.
    const int32_t ceiling = WrapSub(o.origin_y, Px(100));
    const int32_t y = WrapAdd(o.y, o.speed_y);
    o.y = y > ceiling ? y : ceiling;
    if (ex < Px(-4)) o.direction = -1;
    else if (ex > Px(4)) o.direction = 1;
    if (o.counter % 8 == 0)
        SpawnEffect(WrapSub(o.x, Px(40) * o.direction), WrapAdd(o.y, Px(8)), static_cast<int32_t>(Anim(kSmokeAnim)));
    if (o.counter > 210) {
        o.counter = 0;
        o.state = STATE_ATTACK;
    }
}

void FireMissile(int slot, GameObject& o) {
    // Aimed from the hull's gun, mirrored when facing left.
    const AnimFrame& f = FrameRecord(FirstFrameOfAnim(Anim(kHullAnim)));
    const int32_t gx = WrapAdd(o.x, Px(o.direction < 0 ? f.ref_b_x - f.hot_x : f.hot_x - f.ref_b_x));
    const int32_t gy = WrapAdd(o.y, Px(f.hot_y - f.ref_b_y));
    const int32_t h = HeadingOf(WrapSub(o.aux7, gx), WrapSub(o.aux8, gy));
    const int made = SpawnAtGunSpot(slot, object_type::CODE_MADE);
    if (made) {
        GameObject& m = objects[made];
        m.proc = Behaviour::SonicShipMissileBehaviour;
        m.speed_x = sine_table[(h + 256) & 1023];
        m.speed_y = sine_table[h];
        m.accel_x = m.speed_x / 8;
        m.accel_y = m.speed_y / 8;
        m.strength = 1;
        m.aux1 = h;
        m.kind = 2;
        m.anim = static_cast<uint16_t>(Anim(kMissileAnim));
        m.light_type = LIGHT_GLOW;
        m.state = STATE_STILL;
        m.kill_anim = static_cast<uint16_t>(anim_set_first[anim_set::AMMO] + 80);
        m.shot_lifetime = 35;
    }
    PlaySoundAt(o.x, o.y, sound_id::SONCSHIP_MISSILE2, 0, 0);
}

void Attack(int slot, GameObject& o) {
    o.counter = WrapAdd(o.counter, 1);
    bool lock_shown;
    if (o.counter < 140) {
        const Player& p = PlayerOrFirst(o.aux2);
        o.aux7 = p.x;
        o.aux8 = p.y;
        if (o.counter % 32 == 15) PlaySoundAt(o.x, o.y, sound_id::SONCSHIP_TARGETLOCK, 0, 0);
        lock_shown = o.counter % 32 >= 15;
    } else {
        // The lock stays where it stopped, blinking.
        lock_shown = o.counter % 16 > 6;
    }
    const int32_t dx = WrapSub(o.aux7, o.x);
    if (dx < Px(-4)) o.direction = -1;
    else if (dx > Px(4)) o.direction = 1;
    if (o.counter > 209 && o.counter % 16 == 0) FireMissile(slot, o);
    if (o.counter > 280) {
        o.counter = 0;
        o.state = STATE_STILL;
    }
    if (lock_shown) SubmitSprite(o.aux7, o.aux8, kMainLayer, 1, 0, 0, FirstFrameOfAnim(Anim(kLockAnim)));
}

int FindCompanion(Behaviour proc, int from) {
    for (int s = from; s < object_high_water && s < object_capacity; ++s)
        if (s > 0 && objects[s].proc == proc) return s;
    return 0;
}

void DriveBody(int slot, const GameObject& o) {
    int body = FindCompanion(Behaviour::SonicShipBodyBehaviour, 1);
    if (!body) {
        body = SpawnObject(o.x, o.y, object_type::CODE_MADE, slot);
        if (body) {
            objects[body].proc = Behaviour::SonicShipBodyBehaviour;
            objects[body].kind = 0;
            objects[body].type = object_type::SONIC_SHIP;
        }
    }
    if (!body) {
        // No room for a body: the hull is drawn straight from the ship.
        SubmitSprite(o.x, o.y, kMainLayer, o.direction, 0, 0,
                     FrameByClock(Anim(kHullAnim), static_cast<uint32_t>(game_ticks) / 5));
        return;
    }
    GameObject& b = objects[body];
    b.x = o.x;
    b.y = o.y;
    ObjectMoved(body);
    b.freeze = o.freeze;
    b.direction = o.direction;
}

void DriveChain(int slot, GameObject& o) {
    int32_t jx = o.x, jy = o.y;
    int from = 1;
    // The chain is five parts long; a saved game's count is held to that.
    const int32_t parts = o.aux1 < kChainParts ? o.aux1 : kChainParts;
    const uint32_t link = FirstFrameOfAnim(Anim(kLinkAnim));
    for (int32_t k = 1; k <= parts; ++k) {
        // The swing runs behind the ship's clock by 8 ticks a joint; for the
        // first ticks the clock is still below that, and the mask takes it.
        const int32_t a = sine_table[static_cast<uint32_t>(WrapMul(WrapSub(o.aux6, 8 * k), 8)) & 1023] / 300;
        const int32_t ca = sine_table[(a + 256) & 1023];
        const int32_t sa = sine_table[(a + 512) & 1023];
        const int32_t length = k == 1 ? 32 : 16;
        const int32_t nx = WrapAdd(jx, WrapMul(length, sa));
        const int32_t ny = WrapAdd(jy, WrapMul(length, ca));
        for (int i = 1; i <= 2; ++i) {
            const int32_t t = length * (2 * i - 1) / 4;
            SubmitSprite(WrapAdd(jx, WrapMul(t, sa)), WrapAdd(jy, WrapMul(t, ca)), kMainLayer, 1, Command(o), 0,
                         static_cast<int32_t>(link));
        }
        jx = nx;
        jy = ny;
        const int32_t px = WrapAdd(jx, WrapMul(24, sa));
        const int32_t py = WrapAdd(jy, WrapMul(24, ca));
        int part = FindCompanion(Behaviour::SonicShipPartBehaviour, from);
        if (!part) {
            part = SpawnObject(px, py, object_type::CODE_MADE, slot);
            if (!part) continue;
            GameObject& n = objects[part];
            n.proc = Behaviour::SonicShipPartBehaviour;
            n.kind = 32;
            n.anim = static_cast<uint16_t>(Anim(kPartAnim));
            n.direction = 1;
            n.energy = 3;
            n.hit_mode = 11;
            n.state = STATE_STILL;
        }
        from = part + 1;
        GameObject& n = objects[part];
        n.x = px;
        n.y = py;
        ObjectMoved(part);
        n.freeze = o.freeze;
        const int32_t count = AnimFrameCount(Anim(kPartAnim));
        n.frame_index = static_cast<uint8_t>(count > 0 ? static_cast<uint32_t>(o.aux6 / 5) % count : 0);
        n.frame = AnimFrameAt(Anim(kPartAnim), n.frame_index);
        // Only the last part can be shot to pieces.
        if (k < parts) {
            n.hit_mode = 11;
            n.energy = 3;
        } else {
            n.hit_mode = 0;
        }
    }
}

} // namespace

void SonicShipBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        o.frame = FirstFrameOfAnim(o.anim);
        BossStart(slot);
        return;
    case STATE_BOSS_WAIT: {
        o.state = STATE_STILL;
        o.aux1 = kChainParts;
        const int p = FindNearestPlayer(slot, kChaseRange2);
        o.aux2 = p < 0 ? 0 : p;
        o.aux9 = 0;
        break;
    }
    case STATE_STILL: Chase(slot, o); break;
    case STATE_ATTACK: Attack(slot, o); break;
    case STATE_DONE: BossDefeatSequence(slot, 0); break;
    case STATE_FREEZE:
        if (o.freeze > 0) --o.freeze;
        if (o.freeze == 0) o.state = o.saved_state;
        break;
    default: CommonStateTail(slot); break;
    }
    if (o.proc != Behaviour::SonicShipBehaviour) return;

    DriveBody(slot, o);
    if (!more_ticks_left && o.state != STATE_DONE) {
        if (o.freeze == 0) {
            o.aux6 = WrapAdd(o.aux6, 1);
            if (o.aux1 > 0 && o.aux6 % 64 == 0) PlaySoundAt(o.x, o.y, sound_id::SONCSHIP_SCRAPE, 0, 0);
        }
        DriveChain(slot, o);
        // The ship shows the first frame of its animation: nothing steps it.
        o.anim = static_cast<uint16_t>(Anim(kShipAnim));
        SetObjectFrame(o);
        SubmitObjectSprite(slot);
    }
    UpdateBossBar(slot);
}

void SonicShipBodyBehaviour(int slot) {
    GameObject& o = objects[slot];
    const GameObject* ship = ShipOf(o);
    if (!ship || ship->state == STATE_DONE) {
        RemoveObject(slot);
        return;
    }
    o.energy = 100;
    switch (o.state) {
    case STATE_START:
        o.hit_mode = 10;
        o.state = STATE_STILL;
        return;
    case STATE_STILL: {
        const int32_t volume = 40 + sine_table[(game_ticks & 255) * 4] / 4096;
        const int32_t channel = PlayLoopingSoundAt(o.x, o.y, sound_id::SONCSHIP_SHIPLOOP, volume, 0, o.aux11 & 0xFF);
        o.aux11 = static_cast<int32_t>((static_cast<uint32_t>(o.aux11) & ~0xFFu) | (static_cast<uint32_t>(channel) & 0xFFu));
        break;
    }
    case STATE_FREEZE: break;
    default: RemoveObject(slot); return;
    }
    o.anim = static_cast<uint16_t>(Anim(kHullAnim));
    const int32_t count = AnimFrameCount(o.anim);
    o.frame_index = static_cast<uint8_t>(count > 0 ? (static_cast<uint32_t>(game_ticks) / 5) % count : 0);
    SetObjectFrame(o);
    SubmitSprite(o.x, o.y, kMainLayer, o.direction, Command(o), 0, o.frame);

    // The cannon turns toward the player; facing left its frames are mirrored,
    // so the angle is taken mirrored too. Pointing upward it keeps its last frame.
    const Player& p = PlayerOrFirst(o.aux2);
    const int32_t cx = WrapSub(o.x, Px(8) * o.direction);
    const int32_t cy = WrapAdd(o.y, Px(10));
    int32_t dx = WrapSub(p.x, cx);
    if (o.direction < 0) dx = WrapSub(0, dx);
    const int32_t a = HeadingOf(dx, WrapSub(p.y, cy));
    if (a < 512) o.aux9 = a / 64;
    const int32_t cannons = AnimFrameCount(Anim(kCannonAnim));
    if (o.aux9 >= cannons) o.aux9 = cannons > 0 ? cannons - 1 : 0;
    if (o.aux9 < 0) o.aux9 = 0;
    SubmitSprite(cx, cy, kMainLayer, o.direction, Command(o), 0, AnimFrameAt(Anim(kCannonAnim), static_cast<uint32_t>(o.aux9)));
}

void SonicShipPartBehaviour(int slot) {
    GameObject& o = objects[slot];
    const GameObject* ship = ShipOf(o);
    if (!ship || ship->state == STATE_DONE) {
        RemoveObject(slot);
        return;
    }
    switch (o.state) {
    case STATE_START:
    case STATE_STILL:
    case STATE_FREEZE: SubmitSprite(o.x, o.y, kMainLayer, 1, Command(o), 0, o.frame); break;
    default:
        // Shot to pieces: the ship makes a new one next tick.
        RemoveObject(slot);
        break;
    }
}

void SonicShipMissileBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: o.state = STATE_STILL; return;
    case STATE_STILL:
        o.x = WrapAdd(o.x, o.speed_x);
        o.y = WrapAdd(o.y, o.speed_y);
        // It speeds up by an eighth of its start speed a tick.
        o.speed_x = WrapAdd(o.speed_x, o.accel_x);
        o.speed_y = WrapAdd(o.speed_y, o.accel_y);
        if (IsSolidAt(o.x, o.y) == 1) {
            PlaySoundAt(o.x, o.y, sound_id::COMMON_EXPSM1, 100, 0);
            o.frame_index = 0;
            o.counter = 0;
            o.light_type = LIGHT_NONE;
            o.state = STATE_EXPLODE;
        }
        o.counter = WrapAdd(o.counter, 1);
        if (o.counter % 8 == 0) SpawnEffect(o.x, o.y, static_cast<int32_t>(Anim(kSmokeAnim)));
        o.aux2 = ((1024 - o.aux1) & 1023) / 4;
        SetObjectFrame(o);
        SubmitObjectStateSprite(slot, o.x, o.y, kMainLayer, o.aux2, 64, o.frame, 0);
        return;
    case STATE_EXPLODE:
        o.anim = o.kill_anim;
        if (o.kill_anim == 0) {
            RemoveObject(slot);
            return;
        }
        if ((game_ticks & 7) == 0) ++o.frame_index;
        if (AtAnimEnd(o)) {
            RemoveObject(slot);
            return;
        }
        DrawEnemy(slot);
        return;
    default: RemoveObject(slot); return;
    }
}

// Shared motion helpers of the objects: springs set off by falling things,
// solid objects that players stand on and push, crates and blocks moving
// between walls and each other, and three spawners.
#include <algorithm>
#include <bit>
#include <cstdlib>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "game/anim_frames.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "game/object_grid.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/tile_solidity.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

constexpr int32_t kContainerStep = 0x6000; // 0.375 px per push
constexpr int32_t kPushReach = 16 * kPx;
constexpr int32_t kPushCatch = 0x10C000;   // 16.75 px
constexpr int32_t kPushStop = 0x106000;    // 16.375 px
constexpr int32_t kStandReach = 0xF4000;   // 15.25 px
constexpr int kDustPuffAnim = 72;          // AMMO +72
constexpr int kMuzzleFlashAnim = 15;       // AMMO +15

int64_t Distance(int32_t a, int32_t b) { return std::llabs(static_cast<int64_t>(WrapSub(a, b))); }

bool IsContainer(Behaviour b) {
    return b == Behaviour::CrateBehaviour || b == Behaviour::AmmoCrateBehaviour ||
           b == Behaviour::PushableBlockBehaviour || b == Behaviour::MonitorBehaviour;
}

// Half the width a container takes against walls and other containers.
int32_t ContainerHalf(const AnimFrame& f) { return WrapMul((f.width - 4) / 2, kPx); }

bool ContainerBlocks(int slot, int s, const AnimFrame& f, int64_t half, int32_t nx, int32_t ny) {
    const GameObject& other = objects[s];
    if (s == slot || !IsContainer(other.proc)) return false;
    const AnimFrame& of = FrameRecord(other.frame);
    return Distance(other.x, nx) < (half + (of.width - 4) / 2) * kPx &&
           Distance(other.y, ny) < int64_t{(f.height + of.height - 8) / 2} * kPx;
}

// True when another container would overlap the one in slot placed at (nx, ny).
bool ContainerInTheWay(int slot, int32_t nx, int32_t ny) {
    const AnimFrame& f = FrameRecord(objects[slot].frame);
    const int64_t half = (f.width - 4) / 2;
    // No container reaches farther than the widest and tallest frame let it;
    // before the frames are known, everywhere.
    ObjectBox box = kEverywhere;
    if (const FrameReach* reach = LoadedFrameReach()) {
        const int64_t reach_x = (half + (reach->max_width - 4) / 2) * kPx;
        const int64_t reach_y = int64_t{(f.height + reach->max_height - 8) / 2} * kPx;
        box = BoxAround(nx, ny, reach_x, reach_y);
    }
    return ForEachObjectNear(box, [&](int s) { return ContainerBlocks(slot, s, f, half, nx, ny); }) != 0;
}

// The 16.16 offset of a frame's gun spot from its position.
void GunSpot(const AnimFrame& f, int8_t direction, int32_t* dx, int32_t* dy) {
    *dx = WrapMul(direction < 0 ? f.ref_b_x - f.hot_x : f.hot_x - f.ref_b_x, kPx);
    *dy = WrapMul(f.hot_y - f.ref_b_y, kPx);
}

void ClearPlatform(Player& p) {
    p.platform = 0;
    p.platform_kind = 0;
    p.platform_speed_x = 0;
    p.platform_speed_y = 0;
}

// Steps 2 and 4 of the carrying: the object no longer holds the player up.
void LetGo(Player& p, int slot) {
    if (p.standing_on_object == slot) p.standing_on_object = 0;
    ClearPlatform(p);
}

// Sets off the spring in slot s when it lies under (x, y) and is ready.
bool SetOffSpring(int bouncer, int s, int32_t x, int32_t y) {
    GameObject& spring = objects[s];
    if (spring.proc != Behaviour::SpringBehaviour) return false;
    if (Distance(x, spring.x) > 0x7FFFF) return false;
    if (y < WrapSub(spring.y, 0xFFFFF) || y > WrapAdd(spring.y, 0x3FFFF)) return false;
    // Still cooling down, or sliding.
    if (spring.aux3 < spring.aux2 || spring.speed_x != 0) return false;
    spring.special = bouncer;
    spring.state = STATE_LAUNCH;
    spring.aux3 = 0;
    return true;
}

// The players a carrying object's steps may touch: those whose height lies
// in one of its bands, and its riders. Every step tests its own band again,
// so one range that holds both bands serves: a player it takes in for nothing
// is left as he was. Every object that can carry asks this of all 32 players
// every tick, so it is one subtraction and comparison a player (a signed
// range: the unsigned difference from its lower end tells inside from
// outside at once), four players at a time.
uint32_t NearPlayers(int slot, int32_t top, int32_t middle, int32_t bottom) {
    const int32_t side_top = WrapAdd(top, kPx);
    const int32_t low = std::min(top, side_top), high = std::max(bottom, middle);
    const uint32_t span = high > low ? static_cast<uint32_t>(high) - static_cast<uint32_t>(low) : 0;
    static_assert(kMaxPlayers == 32);
    uint32_t near = 0;
#if defined(__SSE2__)
    // SSE2 compares signed: both sides of the unsigned comparison are moved by the sign bit.
    const __m128i sign = _mm_set1_epi32(INT32_MIN);
    const __m128i low4 = _mm_set1_epi32(low);
    const __m128i span4 = _mm_xor_si128(_mm_set1_epi32(static_cast<int32_t>(span)), sign);
    const __m128i slot4 = _mm_set1_epi32(slot);
    for (int n = 0; n < kMaxPlayers; n += 4) {
        const Player* p = players + n;
        const __m128i y = _mm_setr_epi32(p[0].y, p[1].y, p[2].y, p[3].y);
        const __m128i platform = _mm_setr_epi32(p[0].platform, p[1].platform, p[2].platform, p[3].platform);
        const __m128i in_bands = _mm_cmplt_epi32(_mm_xor_si128(_mm_sub_epi32(y, low4), sign), span4);
        const __m128i hit = _mm_or_si128(in_bands, _mm_cmpeq_epi32(platform, slot4));
        near |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(hit))) << n;
    }
#else
    for (int n = kMaxPlayers - 1; n >= 0; --n) {
        const Player& p = players[n];
        const bool in_bands = static_cast<uint32_t>(p.y) - static_cast<uint32_t>(low) < span;
        near = near * 2 + static_cast<uint32_t>(in_bands | (p.platform == slot));
    }
#endif
    return near;
}

} // namespace

int TriggerSpringAt(int bouncer, int32_t x, int32_t y) {
    // A spring within 8 px across, from 4 px above to 16 px below.
    const ObjectBox box = {int64_t{x} - 0x7FFFF, int64_t{y} - 0x3FFFF, int64_t{x} + 0x7FFFF, int64_t{y} + 0xFFFFF};
    return ForEachObjectNear(box, [&](int s) { return SetOffSpring(bouncer, s, x, y); });
}

void ReleaseRiders(int slot) {
    for (Player& p : players)
        if (p.active && p.platform == slot) ClearPlatform(p);
}

void ReleaseRidersAndStop(int slot) {
    for (Player& p : players) {
        if (!p.active || (p.standing_on_object != slot && p.platform != slot)) continue;
        p.standing_on_object = 0;
        ClearPlatform(p);
    }
    objects[slot].speed_x = 0;
}

int CarryPlayersOnObject(int slot) {
    const GameObject& o = objects[slot];
    const AnimFrame& f = FrameRecord(AnimFrameAt(o.anim, o.frame_index));
    const int32_t half = WrapMul(f.width / 2, kPx);
    const int32_t left = WrapSub(o.x, half), right = WrapAdd(o.x, half);
    const int32_t top = WrapAdd(o.y, WrapMul(f.hot_y - 18, kPx));
    const int32_t bottom = WrapAdd(top, WrapMul(f.height, kPx));
    const int32_t middle = WrapAdd(top, bottom) / 2;
    int pushes = 0;

    // Most players are nowhere near: with the height outside both bands the
    // steps below only let a rider of this object go (one that merely stands
    // on it is kept), so nothing else of the record need be read. The steps
    // change no record but the player's own, so the near ones are all picked
    // out first, without a branch for each.
    uint32_t near = NearPlayers(slot, top, middle, bottom);
    for (; near; near &= near - 1) {
        Player& p = players[std::countr_zero(near)];
        if (!p.active) continue;

        // 1. Pushing against a side.
        if (p.y > WrapAdd(top, kPx) && p.y < bottom && Distance(p.x, o.x) < int64_t{f.width} * kPx + kPushReach) {
            auto stop_right = [&] {
                p.x = WrapAdd(right, kPushStop);
                p.speed_x = 0;
                if (p.accel_x < 0) p.accel_x = 0;
                --pushes;
            };
            auto right_side = [&] {
                if (p.x < WrapAdd(right, kPushReach) || WrapAdd(p.x, p.speed_x) >= WrapAdd(right, kPushCatch))
                    return false;
                stop_right();
                return true;
            };
            auto left_side = [&] {
                if (p.x > WrapSub(left, kPushReach) || WrapAdd(p.x, p.speed_x) <= WrapSub(left, kPushCatch))
                    return false;
                p.x = WrapSub(left, kPushStop);
                p.speed_x = 0;
                if (p.accel_x > 0) p.accel_x = 0;
                ++pushes;
                if (p.x >= WrapAdd(right, kPushReach) && p.x < WrapAdd(right, kPushCatch)) stop_right();
                return true;
            };
            bool stopped;
            if (p.speed_x < 0) stopped = right_side();
            else if (p.speed_x > 0) stopped = left_side();
            else stopped = left_side() || right_side();
            if (stopped) {
                p.standing_on_object = p.platform = slot;
                p.platform_kind = 0;
                p.push_ticks = std::max(p.push_ticks, 60);
                continue;
            }
        }

        // 2. Leaving the object.
        if (p.standing_on_object == slot && p.platform == slot) {
            LetGo(p, slot);
        } else if (p.standing_on_object == slot && p.x <= WrapSub(left, kStandReach)) {
            continue;
        }

        // 3. Standing on top; 4. a rider no longer on it is let go.
        if (p.x > WrapSub(left, kStandReach) && p.x < WrapAdd(right, kStandReach) && p.y >= top && p.y < middle &&
            p.speed_y > -kPx) {
            p.stomp_phase = std::max(p.stomp_phase, 50);
            p.y = WrapAdd(top, 0x7FFF);
            p.platform_kind = 1;
            p.platform = slot;
            p.platform_speed_x = o.speed_x;
            p.platform_speed_y = 0;
        } else if (p.platform == slot) {
            LetGo(p, slot);
        }
    }
    return pushes;
}

void ResolveContainerMove(int slot, int32_t* nx, int32_t* ny) {
    GameObject& o = objects[slot];
    const AnimFrame& f = FrameRecord(o.frame);
    const int32_t half = ContainerHalf(f);
    if (*nx < o.x) {
        if (IsSolidAt(WrapSub(*nx, half), *ny)) *nx = o.x;
    } else if (*nx > o.x) {
        if (IsSolidAt(WrapAdd(*nx, half), *ny)) *nx = o.x;
    }
    // Another container in the way keeps it where it is: one that stays where
    // it is need not look (most rest, and the look reads their neighbours).
    if ((*nx != o.x || *ny != o.y) && ContainerInTheWay(slot, *nx, *ny)) {
        *nx = o.x;
        *ny = o.y;
    }
    const int32_t floor_y = WrapAdd(*ny, WrapMul(f.height + f.hot_y, kPx));
    if (IsSolidAt(WrapSub(*nx, half), floor_y) || IsSolidAt(WrapAdd(*nx, half), floor_y))
        o.state = o.freeze ? STATE_FREEZE : STATE_REST;
    else
        o.state = STATE_FALL;
}

int32_t PushObjectSideways(int slot, int direction) {
    GameObject& o = objects[slot];
    const AnimFrame& f = FrameRecord(o.frame);
    const int32_t half = ContainerHalf(f);
    int32_t step = 0;
    if (direction == -1 || direction == 1) {
        if (!IsSolidAt(WrapAdd(o.x, direction * half), o.y)) {
            const int32_t nx = WrapAdd(o.x, direction * kContainerStep);
            if (!ContainerInTheWay(slot, nx, o.y)) {
                o.x = nx;
                step = direction * kContainerStep;
            }
        }
    }
    const int32_t floor_y = WrapAdd(o.y, WrapMul(f.height + f.hot_y, kPx));
    const bool left_solid = IsSolidAt(WrapSub(o.x, half), floor_y) != 0;
    const bool right_solid = IsSolidAt(WrapAdd(o.x, half), floor_y) != 0;
    if (!left_solid && !right_solid) {
        o.state = STATE_FALL;
        return step;
    }
    // Drawn whether or not a puff shows: every behaviour shares the sequence.
    if ((RandomDraw() & 15) == 0) {
        const int32_t dust = static_cast<int32_t>(anim_set_first[anim_set::AMMO]) + kDustPuffAnim;
        if (direction == -1 && right_solid) SpawnEffect(WrapAdd(o.x, half), floor_y, dust);
        else if (direction == 1 && left_solid) SpawnEffect(WrapSub(o.x, half), floor_y, dust);
    }
    o.state = o.freeze ? STATE_FREEZE : STATE_REST;
    return step;
}

int SpawnEffect(int32_t x, int32_t y, int32_t anim) {
    const int slot = SpawnObject(x, y, object_type::EFFECT, 0);
    if (slot) objects[slot].anim = static_cast<uint16_t>(anim);
    return slot;
}

int SpawnAtGunSpot(int slot, int type) {
    const GameObject& o = objects[slot];
    int32_t dx, dy;
    GunSpot(FrameRecord(o.frame), o.direction, &dx, &dy);
    const int made = SpawnObject(WrapAdd(o.x, dx), WrapAdd(o.y, dy), type, slot);
    if (made) {
        GameObject& n = objects[made];
        n.direction = o.direction;
        n.speed_x = WrapMul(n.speed_x, o.direction);
        n.accel_x = WrapMul(n.accel_x, o.direction);
    }
    return made;
}

void DrawMuzzleFlash(int player) {
    if (player < 0 || player >= kMaxPlayers) return;
    const Player& p = players[player];
    int32_t dx, dy;
    GunSpot(FrameRecord(p.frame), p.direction, &dx, &dy);
    const int32_t x = WrapAdd(p.x, dx);
    int32_t y = WrapAdd(p.y, dy);
    // On the airboard the flash bobs with the board.
    if (p.carrier < 0) y = WrapAdd(y, sine_table[WrapMul(game_ticks, 12) & 1023] * 8 - 8 * kPx);
    const uint32_t flash = anim_set_first[anim_set::AMMO] + kMuzzleFlashAnim;
    SubmitSprite(x, y, kMainLayer, p.direction, 0, 0, FirstFrameOfAnim(flash));
}

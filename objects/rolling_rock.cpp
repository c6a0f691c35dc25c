// The rolling rock, which waits for its trigger, shakes, rolls, bounces,
// carries and is pushed by players, and the steam vent's staggered puffs.
#include <cstdlib>

#include "game/anim_frames.h"
#include "game/event_map.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "objects/machinery.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

constexpr int32_t kMaxRollSpeed = 3 * kPx;
// Half a pixel per tick. Roll parks a rock slower than this, and MeetRocks wakes a neighbour only
// with a speed above it.
constexpr int32_t kStopSpeed = kPx / 2;
constexpr int32_t kShakeRange2 = 160000;  // 400 px, squared
constexpr int32_t kRockMeetRange2 = 5475; // about 74 px, squared
constexpr int32_t kRockRider = 1;

int32_t Abs(int32_t v) { return v < 0 ? WrapSub(0, v) : v; }
int32_t Px(int32_t n) { return WrapMul(n, kPx); }

bool Solid(const GameObject& o, int32_t dx, int32_t dy) {
    return IsSolidAt(WrapAdd(o.x, Px(dx)), WrapAdd(o.y, Px(dy))) != 0;
}

// The squared pixel distance from the rock, in 64 bits so far players cannot wrap.
int64_t Distance2(const GameObject& o, const Player& p) {
    // A wrapped difference can reach 32768 px, so one square can be 2^30 and the sum of two 2^31,
    // one more than int32_t holds.
    const int64_t dx = WrapSub(p.x, o.x) >> 16, dy = WrapSub(p.y, o.y) >> 16;
    return dx * dx + dy * dy;
}

// Every player in the game within 400 px gets a shake of the closeness / divisor, at most limit.
void ShakeCameras(const GameObject& o, int32_t divisor, int32_t limit) {
    for (Player& p : players) {
        if (!p.active) continue;
        const int64_t d2 = Distance2(o, p);
        if (d2 >= kShakeRange2) continue;
        // With divisor 2048 and limit 40, a player 300 px away gets (160000 - 90000) / 2048 = 34,
        // and one at the centre gets 78 cut to 40.
        const int64_t shake = (kShakeRange2 - d2) / divisor;
        // The value replaces whatever shake the player had, even when limit is 0.
        p.camera_shake = -static_cast<int32_t>(shake < limit ? shake : limit);
    }
}

// Reads the event at the tile where the rock was placed, not where it has rolled to. The shift by
// 21 drops 16 fraction bits and 5 more for a 32 px tile.
int32_t Param(const GameObject& o, int offset, int width) {
    return GetEventParam(o.origin_x >> 21, o.origin_y >> 21, offset, width);
}

// Runs once per tick while the rock is activated. The first call shakes the cameras, the next ones
// jitter the rock, and the fortieth launches it without a jitter and leaves the counter at 0 for
// another activation.
void Shaking(GameObject& o) {
    if (o.counter == 0) ShakeCameras(o, 2048, 40);
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter >= 40) {
        // The parameters count half pixels per tick, so 3 gives 1.5 px. The acceleration below
        // follows the sign of the speed, and a speed of 0 accelerates to the right.
        o.speed_x = WrapMul(Param(o, 8, -4), 0x8000);
        o.speed_y = WrapMul(Param(o, 12, -4), 0x8000);
        o.accel_x = o.speed_x < 0 ? -4096 : 4096;
        o.counter = 0;
        o.state = STATE_STILL;
        return;
    }
    // The table holds one turn in 1024 entries, so y swings once in 32 ticks and x once in 16.
    o.y = WrapAdd(o.y, sine_table[(game_ticks & 31) * 32]);
    o.x = WrapAdd(o.x, sine_table[(game_ticks & 15) * 64]);
    // The random turn lies between -3 and 4.
    o.aux1 = WrapAdd(o.aux1, static_cast<int32_t>(RandomDraw() & 7) - 3);
}

// The first other rock close enough swaps speeds with this one: they part.
void MeetRocks(int slot) {
    GameObject& o = objects[slot];
    // Both rocks of a pair are stamped with the tick, so the second one to roll in that tick does
    // not undo the bounce just made.
    if (o.aux7 == game_ticks) return;
    for (int s = 1; s < object_high_water; ++s) {
        GameObject& other = objects[s];
        // A rock that is still shaking is passed over. Resting and parked rocks do take part and
        // can be set rolling.
        if (s == slot || other.proc != Behaviour::RollingRockBehaviour || other.state == STATE_ACTIVATED) continue;
        const int64_t dx = WrapSub(other.x, o.x) >> 16, dy = WrapSub(other.y, o.y) >> 16;
        if (dx * dx + dy * dy >= kRockMeetRange2) continue;
        o.aux7 = other.aux7 = game_ticks;
        // Both rocks get the mean of the two magnitudes, not each other's speed: 3 px against 0
        // gives 1.5 px for each. The sum is made in 64 bits so it cannot overflow before the
        // halving.
        const int32_t e = static_cast<int32_t>((int64_t{Abs(o.speed_x)} + Abs(other.speed_x)) / 2);
        const bool starts = e > kStopSpeed;
        if (other.x < o.x) {
            if (starts) {
                other.speed_x = WrapSub(0, e);
                other.accel_x = WrapSub(0, Abs(other.accel_x));
                other.state = STATE_STILL;
            }
            o.speed_x = e;
            // The acceleration has to point the same way as the new speed, or it would drive the
            // rocks back into each other.
            o.accel_x = Abs(o.accel_x);
        } else {
            other.speed_x = e;
            other.accel_x = Abs(other.accel_x);
            if (starts) other.state = STATE_STILL;
            o.speed_x = WrapSub(0, e);
            o.accel_x = WrapSub(0, Abs(o.accel_x));
        }
        return;
    }
}

// Moves first with the speed from the last tick, then probes the tiles at the new place and
// answers with bounces. MeetRocks comes after the tile bounces and so has the last word on the
// horizontal speed.
void Roll(int slot) {
    GameObject& o = objects[slot];
    o.x = WrapAdd(o.x, o.speed_x);
    o.speed_x = WrapAdd(o.speed_x, o.accel_x);
    if (o.speed_x > kMaxRollSpeed) o.speed_x = kMaxRollSpeed;
    if (o.speed_x < -kMaxRollSpeed) o.speed_x = -kMaxRollSpeed;
    o.y = WrapAdd(o.y, o.speed_y);

    const bool up = Solid(o, 0, -33);
    // Ground is probed 36 px down but the lowest side probes reach only 33 px, so a flat floor
    // between the two depths carries the rock without counting as a wall.
    const bool ground = Solid(o, -4, 36) || Solid(o, 4, 36);
    const bool left = Solid(o, -36, 0) || Solid(o, -19, 19) || Solid(o, -4, 33);
    const bool right = Solid(o, 36, 0) || Solid(o, 19, 19) || Solid(o, 4, 33);

    bool vertical;
    if (!ground) {
        // Y grows downwards, so a larger y than the water level is under water, where gravity is a
        // quarter.
        const int32_t g = o.y > level_state.water_level ? level_state.gravity / 4 : level_state.gravity;
        o.speed_y = WrapAdd(o.speed_y, g);
        vertical = o.speed_y < 0 && up;
    } else {
        vertical = o.speed_y > 0 || (o.speed_y < 0 && up);
    }
    const bool wall = (o.speed_x < 0 && left) || (o.speed_x > 0 && right);
    if (wall) {
        // A wall hit at 2 px per tick sends the rock back at 1 px. The acceleration is halved too,
        // so a rock caught between walls is driven less after every hit and comes to a stop.
        o.speed_x = WrapSub(0, o.speed_x / 2);
        o.accel_x = WrapSub(0, o.accel_x / 2);
    }
    if (vertical) {
        // Taking the fall back first lifts the rock out of the floor before it leaves at half
        // speed.
        o.y = WrapSub(o.y, o.speed_y);
        o.speed_y = WrapSub(0, o.speed_y / 2);
    }
    if (wall || vertical) {
        // The speeds are already halved here. A fall at 4 px per tick has become 2 px, and 131072
        // / 8192 allows a shake of up to 16.
        int32_t h = vertical ? Abs(o.speed_y) / 8192 : 0;
        if (wall) h += Abs(o.speed_x) / 8192;
        ShakeCameras(o, 4096, h);
        // aux2 scales the spin below. A bounce leaving at more than 1.5 px per tick sets 16, a
        // weaker one 8, and it then wears down to 3 by one per tick.
        o.aux2 = Abs(o.speed_y) >= 98305 ? 16 : 8;
        if (Abs(o.speed_x) > 2 * kPx || Abs(o.speed_y) > 2 * kPx)
            PlaySoundAt(o.x, o.y, sound_id::ROCK_ROCK1, Abs(o.speed_y) / 8192 + Abs(o.speed_x) / 16384, 4000);
    }
    if (Abs(o.speed_x) < kStopSpeed) {
        o.speed_x = o.speed_y = 0;
        // Adding half a pixel and clearing the fraction rounds to the nearest whole pixel, so a
        // parked rock rests on pixel bounds.
        o.x = static_cast<int32_t>(static_cast<uint32_t>(WrapAdd(o.x, kPx / 2)) & 0xFFFF0000u);
        o.y = static_cast<int32_t>(static_cast<uint32_t>(WrapAdd(o.y, kPx / 2)) & 0xFFFF0000u);
        o.state = STATE_DONE;
    }
    MeetRocks(slot);
    o.aux1 = WrapSub(o.aux1, WrapMul(o.aux2, o.speed_x) / 0x20000);
    if (o.aux2 > 3) --o.aux2;
}

void LetGoOfRock(Player& p) {
    p.platform = 0;
    p.platform_kind = 0;
    p.standing_on_object = 0;
}

// Players ride the curved top and push the sides.
void TouchPlayers(int slot) {
    GameObject& o = objects[slot];
    for (Player& p : players) {
        if (!p.active) continue;
        // The bound on dx is tested before the squares are summed, which keeps the 32-bit sum
        // below in range even for a player far above or below.
        const int32_t dx = WrapSub(p.x, o.x) >> 16, dy = WrapSub(p.y, o.y) >> 16;
        bool touching = false;
        if (dx > -40 && dx < 40 && dx * dx + dy * dy < 3600) {
            if (dy < -19 && dy != -20) {
                // 60 px above the centre in the middle, 20 px at the sides.
                const int32_t t = WrapMul(40, sine_table[(dx * 256 / 40 + 256) & 1023] + 0x8000);
                const int32_t surface = WrapSub(o.y, t);
                // The window reaches 1 px above the surface and 7 px into it, so a rider stays
                // caught while the rock moves. Outside it the player is let go below.
                if (p.y >= WrapSub(surface, kPx) && p.y <= WrapAdd(surface, 7 * kPx)) {
                    p.y = surface;
                    p.standing_on_object = 0;
                    p.platform = slot;
                    p.platform_kind = kRockRider;
                    touching = true;
                }
            } else if (dx < 0) {
                if (p.speed_x < 0) {
                    p.standing_on_object = 0;
                } else {
                    // A player who is not walking away counts as pushing, even when standing
                    // still. His speed is halved each tick, and a rock that is not already rolling
                    // away from him gets a push of 1 px per tick.
                    p.standing_on_object = slot;
                    p.speed_x /= 2;
                    if (o.speed_x <= 0) {
                        o.state = STATE_STILL;
                        o.speed_x = WrapAdd(o.speed_x, kPx);
                    }
                }
                p.pull_x = WrapSub(o.x, 40 * kPx);
                touching = true;
            } else {
                if (p.speed_x > 0) {
                    p.standing_on_object = 0;
                } else {
                    p.standing_on_object = slot;
                    p.speed_x /= 2;
                    if (o.speed_x >= 0) {
                        o.state = STATE_STILL;
                        o.speed_x = -kPx;
                    }
                }
                p.pull_x = WrapAdd(o.x, 40 * kPx);
                touching = true;
            }
        }
        // The slot test keeps this rock from freeing a player who is held by some other object.
        if (!touching && (p.platform == slot || p.standing_on_object == slot)) LetGoOfRock(p);
    }
}

} // namespace

void RollingRockBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        o.anim = static_cast<uint16_t>(anim_set_first[anim_set::ROCK]);
        o.frame_index = 0;
        SetObjectFrame(o);
        o.y = WrapAdd(o.y, 12 * kPx);
        o.aux1 = static_cast<int32_t>(RandomDraw() & 0x3FF);
        o.aux2 = 4;
        o.counter = 0;
        o.aux4 = Param(o, 0, 8);
        o.state = STATE_REST;
        break;
    case STATE_KILL:
    case STATE_DEACTIVATE:
        ReleaseRidersAndStop(slot);
        if (o.state == STATE_KILL)
            KillObject(slot);
        else
            DeactivateObject(slot);
        return;
    default: break;
    }
    // A frozen rock neither shakes nor rolls but is still drawn and still carries players. When
    // the count runs out the saved state returns and acts in this same tick.
    if (o.state == STATE_FREEZE) {
        if (o.freeze) --o.freeze;
        if (o.freeze == 0) o.state = o.saved_state;
    } else {
        o.freeze = 0;
    }
    if (o.state == STATE_ACTIVATED)
        Shaking(o);
    else if (o.state == STATE_STILL)
        Roll(slot);

    SubmitObjectStateSprite(slot, o.x, o.y, 3, o.aux1 / 4, 64, o.frame, 0);
    // Players are placed after the rock has moved, so riders follow its new position.
    TouchPlayers(slot);
}

void SteamJetBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        o.state = STATE_STILL;
        o.x = WrapSub(o.x, 8 * kPx);
        DropObjectToFloor(slot);
        o.frame_index = 0;
        o.y = WrapAdd(o.y, 2 * kPx);
        // Vents on neighbouring tiles puff 32 ticks apart.
        o.counter = ((o.x >> 21) & 3) * 32;
        return;
    case STATE_DEACTIVATE: DeactivateObject(slot); return;
    default: break;
    }
    // Ticks below 96 are the pause. From then on the frame advances every fourth tick, and running
    // past the last frame starts the next pause.
    if (o.counter >= 96) {
        if (o.counter == 96) PlaySoundAt(o.x, o.y, sound_id::STEAM_STEAM, 0, 0);
        if ((o.counter & 3) == 3) ++o.frame_index;
        if (o.frame_index >= AnimFrameCount(o.anim)) {
            o.counter = 0;
            o.frame_index = 0;
        } else {
            SetObjectFrame(o);
            SubmitObjectSprite(slot);
        }
    }
    o.counter = WrapAdd(o.counter, 1);
}

// The player's physics step: speeds and gravity per form, water, belts and
// wind, vines and hooks, the 24-pixel body against the level's solid pixels
// with steps, slopes and sub-steps, the ground and wall flags, landing
// effects and hurting tiles.
#include "game/player_movement.h"

#include <algorithm>
#include <cstdlib>

#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/player.h"
#include "game/sound_channels.h"
#include "game/tile_events.h"
#include "game/tile_solidity.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

// Turns one tick of acceleration into a settled position. MovePlayer builds a proposed move from
// speed, gravity, belts and wind, lets scenery, other players, platforms and pulls change it, and
// hands it to Collide, which accepts it, steps it up or down, or cuts it short. Flags then probes
// around the final position, and the wall flags it leaves limit the speed at the start of the next
// tick. The solidity queries report what they hit through the shared last_touched_event, so it
// must be read before the next query overwrites it.
int32_t no_clip_mode = 0;

namespace {

// The feet rest 19.5 px below the position when the player is put on a row.
constexpr int32_t kFeetBelowRow = 0x138001;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); }
// Widened to 64 bits so that the lowest int32 value has an absolute value; the result is whole
// pixels, so -2.5 px gives 2.
int32_t AbsPx(int32_t v) { return static_cast<int32_t>(std::llabs(int64_t{v}) >> 16); }
// Vines and hooks do not stop the body; Collide looks for them separately, near the top of it.
bool PassEvent(uint32_t e) { return e == tile_event::VINE || e == tile_event::HOOK; }

int32_t Anim(int set, int offset) { return static_cast<int32_t>(anim_set_first[set]) + offset; }

// Step 3: caps and the vertical speed; returns dx and dy of this tick.
void CapsAndGravity(Player& p, int32_t* dx, int32_t* dy) {
    if (p.form == kFormBird) {
        // The bird has no gravity, and platform speed is not added to its move.
        p.speed_x = Clamp(p.speed_x, -4 * kPx, 4 * kPx);
        p.speed_y = Clamp(p.speed_y, -4 * kPx, 4 * kPx);
        *dx = p.speed_x;
        *dy = p.speed_y;
        return;
    }
    if (p.form == kFormFrog) {
        p.speed_x = Clamp(p.speed_x, -4 * kPx, 4 * kPx);
        *dx = p.speed_x;
        // Gravity is three times stronger on the way up: 0.375 px per tick while rising, 0.125
        // while falling. Without other acceleration, a rise at 4 px per tick is over after 11
        // ticks.
        if (p.in_air == 1 && p.no_gravity_ticks == 0)
            p.speed_y = WrapAdd(p.speed_y, WrapAdd(p.accel_y, p.speed_y < 0 ? 0x6000 : 0x2000));
        else if ((p.in_air == 1 && p.no_gravity_ticks > 0) || (p.in_air == 0 && p.accel_y < 0))
            p.speed_y = WrapAdd(p.speed_y, p.accel_y);
        p.speed_y = Clamp(p.speed_y, -32 * kPx, 12 * kPx);
        *dy = Clamp(p.speed_y, -8 * kPx, 12 * kPx);
        return;
    }
    // The two heroes.
    if (p.input_reverse_len != 0) {
        p.speed_x = Clamp(p.speed_x, -2 * kPx, 2 * kPx);
        *dx = WrapAdd(p.speed_x, p.platform_speed_x);
    } else if (p.input_lock == 0 && p.run == 0 && p.dash >= 0 && p.special_move == 0) {
        p.speed_x = Clamp(p.speed_x, -4 * kPx, 4 * kPx);
        *dx = WrapAdd(p.speed_x, p.platform_speed_x);
    } else if (p.input_lock == 0) {
        // Running, dashing or a special move may store up to 16 px per tick, but the move itself,
        // platform included, stays within 8.
        p.speed_x = Clamp(p.speed_x, -16 * kPx, 16 * kPx);
        *dx = Clamp(WrapAdd(p.speed_x, p.platform_speed_x), -8 * kPx, 8 * kPx);
    } else {
        *dx = WrapAdd(p.speed_x, p.platform_speed_x);
    }

    if (p.stomp_phase < 50) {
        p.speed_x = 0;
        // A stomp nearly hangs in place, at 1/16 px per tick, until phase 40, then drops at 10 px
        // per tick. Sideways speed is zeroed throughout.
        p.speed_y = p.stomp_phase >= 40 ? 0xA0000 : 0x1000;
        if (p.stomp_phase == 40 && p.form == kFormRusk) PlaySoundAt(p.x, p.y, movement_sound::kRuskSoundsYahoo, 0, 0);
        p.launched_by = 0;
    } else if (!(p.platform != 0 && p.platform_kind != 0)) {
        // Stays false while hovering or hanging, so those states do not end the memory of who
        // launched the player.
        bool falling_rules = false;
        if (p.hover > 0) {
            if (p.in_air == 1) p.speed_y = WrapAdd(p.speed_y, p.accel_y);
        } else if (p.hang != 0) {
        } else if (p.in_air == 0) {
            // On the ground just an upward acceleration counts; it is what starts a jump.
            if (p.accel_y < 0) p.speed_y = WrapAdd(p.speed_y, p.accel_y);
            falling_rules = true;
        } else if (p.no_gravity_ticks == 0) {
            int32_t g;
            // Below the water line gravity is 1/64 px per tick, the same rising and falling.
            if (LevelHasWater() && p.y > level_state.water_level) g = 0x400;
            else g = p.speed_y < 0 ? 0x6000 : 0x2000;
            p.speed_y = WrapAdd(p.speed_y, WrapAdd(p.accel_y, g));
            falling_rules = true;
        } else {
            p.speed_y = WrapAdd(p.speed_y, p.accel_y);
            falling_rules = true;
        }
        // The launcher is forgotten once more than 35 ticks have passed and the player falls
        // faster than half a pixel per tick.
        if (falling_rules && int64_t{p.launched_at} + 35 < game_ticks && p.speed_y > 0x8000) p.launched_by = 0;
    }
    // The stored speed may reach 32 px per tick upwards while the move is cut to 8, so a strong
    // launch keeps rising at full rate until gravity has used up the excess.
    p.speed_y = Clamp(p.speed_y, -32 * kPx, 12 * kPx);
    *dy = Clamp(WrapAdd(p.speed_y, p.platform_speed_y), -8 * kPx, 12 * kPx);
}

// Step 2: entering and leaving the water.
void Water(Player& p) {
    if (!LevelHasWater()) {
        p.swimming = 0;
        return;
    }
    const int64_t below = int64_t{p.y} - level_state.water_level;
    // Swimming starts 12 px below the surface and ends less than 4 px below it. In between the
    // state is kept, so bobbing at the surface does not repeat the splash.
    if (below > 12 * kPx) {
        if (p.swimming == 0) {
            SpawnEffect(p.x, level_state.water_level, Anim(anim_set::COMMON, 3));
            PlaySoundAt(p.x, level_state.water_level, movement_sound::kCommonWater, 0, 0);
            p.carrier = 0;
        }
        p.swimming = 1;
        // Bubbles come in bursts: in 31 of every 64 ticks there is a one in eight chance, about
        // four per cycle.
        if ((game_ticks & 63) < 31 && (RandomDraw() & 7) == 0)
            SpawnObject(WrapAdd(p.x, p.direction * 16 * kPx), WrapSub(p.y, 8 * kPx), object_type::BUBBLE, 0);
    } else if (below < 4 * kPx) {
        p.swimming = 0;
    }
}

// Step 4: belts under the feet, wind and updrafts around the body.
void BeltsAndWind(Player& p, int32_t* dx, int32_t* dy) {
    if (p.in_air == 0) {
        // The shift by 21 drops 16 fraction bits and divides by the 32 px tile size.
        const int column = WrapAdd(p.x, 15 * kPx) >> 21, row = WrapAdd(p.y, 20 * kPx) >> 21;
        const uint32_t e = GetEventType(column, row);
        if (e >= tile_event::BELT_RIGHT && e <= tile_event::CARRYING_BELT_LEFT) {
            int32_t v = GetEventParam(column, row, 0, -8);
            if (v == 0) v = 2;
            const int32_t push = v * kPx;
            if (e == tile_event::BELT_RIGHT || e == tile_event::CARRYING_BELT_RIGHT) *dx = WrapAdd(*dx, push);
            else *dx = WrapSub(*dx, push);
            // Carrying belts also feed the stored speed, so the push outlasts the belt; the caps
            // have already run and apply to it next tick.
            if (e == tile_event::CARRYING_BELT_RIGHT) p.speed_x = WrapAdd(p.speed_x, push);
            if (e == tile_event::CARRYING_BELT_LEFT) p.speed_x = WrapSub(p.speed_x, push);
        }
    }
    // Looks at a square of two by two tiles from the centre's tile to the right and down; each
    // wind tile in it adds its own push.
    const int c0 = p.x >> 21, r0 = p.y >> 21;
    for (int r = r0; r <= r0 + 1; ++r) {
        for (int c = c0; c <= c0 + 1; ++c) {
            const uint32_t e = GetEventType(c, r);
            if (e == tile_event::WIND_LEFT || e == tile_event::WIND_RIGHT) {
                const int32_t param = GetEventParam(c, r, 0, -8);
                // The parameter counts quarter pixels, so 6 pushes 1.5 px per tick; zero stands
                // for one whole pixel in the tile's direction.
                if (param == 0) *dx = WrapAdd(*dx, e == tile_event::WIND_LEFT ? -kPx : kPx);
                else *dx = WrapAdd(*dx, param * 0x4000);
                p.idle_ticks = 0;
            } else if (e == tile_event::UPDRAFT) {
                // A player who is rising or still gets exactly -8 px per tick, while one falling
                // at 3 gets 3 - 8 + 3 = -2. A second updraft tile in the square then brings that
                // to -8 as well.
                p.speed_y = WrapAdd(WrapSub(p.speed_y, 8 * kPx), static_cast<int32_t>(std::llabs(int64_t{p.speed_y})));
                p.accel_y = -0x8000;
                *dy = std::min(p.speed_y, 4 * kPx);
                p.idle_ticks = 0;
            }
        }
    }
}

// Body rows 0..23 below the base row of (x, y) hold a solid pixel that stops
// the sub-steps.
bool SubStepBlocked(int32_t x, int32_t y, int32_t dy_used) {
    // The body spans 24 columns from 12 px left of the centre and 24 rows from 4 px above it.
    const int32_t left = x / kPx - 12, base = y / kPx - 4;
    for (int r = 0; r <= 23; ++r) {
        if (!HorizontalRunSolidFiltered(left, 24, base + r)) continue;
        if (PassEvent(last_touched_event)) continue;
        // A one-way floor stops the body just when it is not rising and the floor lies in the
        // lowest four rows, at the feet.
        if (last_touched_event == tile_event::ONE_WAY_FLOOR && !(dy_used >= 0 && r > 19)) continue;
        return true;
    }
    return false;
}

// Item 4 of the collision: the move in sixteenths, stopping before the first
// blocked one.
void SubSteps(Player& p, int32_t ox, int32_t oy, int32_t nx, int32_t ny, int32_t dy_used) {
    const int32_t sx = WrapSub(nx, ox) / 16, sy = WrapSub(ny, oy) / 16;
    int32_t cx = ox, cy = oy;
    for (int s = 1; s <= 16; ++s) {
        // Tests the place reached so far before moving on. A block found there takes back one
        // step, returning to the last tested place; if the starting place itself is blocked, the
        // player ends one step behind it.
        if (SubStepBlocked(cx, cy, dy_used)) {
            cx = WrapSub(cx, sx);
            cy = WrapSub(cy, sy);
            break;
        }
        cx = WrapAdd(cx, sx);
        cy = WrapAdd(cy, sy);
        // The sixteenth step would land on an untested place, so it is undone: a free move of 8 px
        // ends after 7.5.
        if (s == 16) {
            cx = WrapSub(cx, sx);
            cy = WrapSub(cy, sy);
        }
    }
    p.x = cx;
    p.y = cy;
}

// Step 7; returns true when the sub-steps ran.
bool Collide(Player& p, int32_t nx, int32_t ny, int32_t dy) {
    p.slope = 0;
    p.prev_speed_y = p.speed_y;
    p.prev_speed_x = p.speed_x;
    p.hang = 0;
    nx = Clamp(nx, p.min_x, level_state.level_max_x);
    ny = Clamp(ny, 0, level_state.level_max_y);
    const int32_t ox = p.x, oy = p.y;
    int32_t X = nx / kPx, Y = ny / kPx;
    int32_t dy_used = dy;

    if (p.carrier == 0) {
        for (int32_t row = Y - 12; row <= Y - 5; ++row) {
            // A row that is solid in the plain test but not in the filtered one can be a vine or
            // hook to grab; a row solid in both is left to the body test.
            if (HorizontalRunSolidFiltered(X - 12, 24, row)) continue;
            if (!HorizontalRunSolid(X - 12, 24, row)) continue;
            const uint32_t e = last_touched_event;
            if (!PassEvent(e)) continue;
            if (e == tile_event::VINE) {
                p.hang = 1;
                // Must come before the speed is cleared, since the sound depends on how fast the
                // player fell onto the vine.
                if (p.speed_y > 4 * kPx) PlaySoundAt(p.x, p.y, movement_sound::kCommonFoew3, 0, 30000);
            } else {
                p.hang = 2;
                p.speed_x = p.speed_y = 0;
            }
            p.speed_y = 0;
            p.accel_y = 0;
            // Hangs the centre 9 px below the grabbed row. The vertical move is worked out again
            // because the one-way floor tests depend on its sign.
            ny = (row + 9) * kPx;
            Y = ny / kPx;
            dy_used = WrapSub(ny, oy);
            break;
        }
    }

    const int32_t L = X - 12, B = Y - 4;
    int blocked = 0;
    // Scans from the top, so blocked is the highest obstructing row: a small number is a tall
    // obstacle, a large one a low step.
    for (int i = 1; i <= 23; ++i) {
        if (!HorizontalRunSolidFiltered(L, 24, B + i)) continue;
        const uint32_t e = last_touched_event;
        if (PassEvent(e) || (e == tile_event::ONE_WAY_FLOOR && dy_used < 0)) continue;
        blocked = i;
        break;
    }

    if (blocked == 0) {
        p.x = nx;
        p.y = ny;
        // Going downhill, the feet would leave the ground on each tick. The search reaches |speed|
        // + 4 rows down, at least 8, so a speed of 6 px looks through 10 rows and sets the player
        // on the first solid one.
        if (p.carrier == 0 && std::llabs(int64_t{p.speed_x}) > 0xFFFF && p.speed_y > 0) {
            const int32_t rows = std::max(8, AbsPx(p.speed_x) + 4);
            for (int32_t r = Y + 20; r < Y + 20 + rows; ++r) {
                if (HorizontalRunSolidFiltered(L, 24, r)) {
                    p.slope = 1;
                    p.y = WrapSub(r * kPx, kFeetBelowRow);
                    break;
                }
            }
        }
        return false;
    }

    // Faster players may climb higher steps: at 4 px per tick rows 16 to 23 count as a step, up to
    // 8 px high, but standing still just rows 20 to 23 do.
    if (blocked < 20 - AbsPx(p.speed_x)) {
        SubSteps(p, ox, oy, nx, ny, dy_used);
        return true;
    }
    // A low obstacle: step up onto it unless something above the feet is in the way.
    for (int32_t r = B + 1; r >= B + blocked - 24; --r) {
        if (!HorizontalRunSolidFiltered(L, 24, r)) continue;
        const uint32_t e = last_touched_event;
        if (dy_used < 0 && (e == tile_event::ONE_WAY_FLOOR || PassEvent(e))) continue;
        if (r == B) break;
        SubSteps(p, ox, oy, nx, ny, dy_used);
        return true;
    }
    p.x = nx;
    // Puts the feet on the obstacle's top row: with blocked at 20 the centre rises 4 px.
    p.y = WrapSub((B + blocked) * kPx, kFeetBelowRow);
    // A nonzero slope tells Flags not to treat the step's side as a wall, which would kill the
    // speed on every climb.
    p.slope = -1;
    if (p.speed_y > 0) p.speed_y = 0;
    if (p.accel_y > 0) p.accel_y = 0;
    return false;
}

bool SideFree(int32_t column, int32_t Y) {
    // Results from 1 to 20 mean a wall; zero counts as free, like a run longer than 20.
    const int32_t run = FreeVerticalRun(column, Y - 4, 20);
    return run == 0 || run > 20;
}

// Step 8: the ground, wall and ceiling flags from the final position.
void Flags(Player& p, bool sub_steps_ran) {
    const int32_t X = p.x / kPx, Y = p.y / kPx, L = X - 12;
    p.free_left = SideFree(X - 13, Y) ? 1 : 0;
    p.free_right = SideFree(X + 13, Y) ? 1 : 0;
    if (p.slope == 0 && ((p.speed_x > 0 && !p.free_right) || (p.speed_x < 0 && !p.free_left))) {
        p.speed_x = 0;
        p.accel_x = 0;
    }
    const bool ceiling = HorizontalRunSolid(L, 24, Y - 12) != 0;
    // Reads last_touched_event from the ceiling test, so it has to stand before the floor test
    // below.
    p.free_above = (!ceiling || PassEvent(last_touched_event) ||
                    (last_touched_event == tile_event::ONE_WAY_FLOOR && p.speed_y < 0))
                       ? 1
                       : 0;
    if (p.slope == 0 && p.free_above == 0 && p.speed_y < 0) p.speed_y = 0;
    const bool floor = HorizontalRunSolid(L, 24, Y + 21) != 0;
    // A vine or hook under the feet is no ground unless the player is hanging.
    p.in_air = (!floor || (PassEvent(last_touched_event) && p.hang == 0)) ? 1 : 0;
    // A stomp stopped by the sub-steps bounces up at 4 px per tick and ends, with phase 50 marking
    // it as over.
    if (sub_steps_ran && p.stomp_phase < 50) {
        p.free_above = 1;
        p.speed_y = -4 * kPx;
        p.in_air = 0;
        p.stomp_phase = 50;
    }
    if (p.in_air == 0) {
        if (p.slope == 0 && p.speed_y > 0) p.speed_y = 0;
        p.high_above_floor = 0;
        if (p.stomp_phase > 49) {
            // At a ledge means standing still with at least 64 free pixels below a point 12 px
            // ahead.
            if (p.speed_x == 0) p.at_ledge = FreeVerticalRun(X + p.direction * 12, Y + 28, 64) >= 64 ? 1 : 0;
        } else {
            p.stomp_phase = 50;
        }
    } else if (FreeVerticalRun(X, Y + 28, 64) > 63) {
        // Set in the air over a deep drop and kept until the player is grounded again, even when
        // the floor comes near.
        p.high_above_floor = 1;
    }
}

// Step 9: shake, landing, platforms and hurting tiles.
void Effects(int player, int32_t start_speed_x, int32_t start_speed_y) {
    Player& p = players[player];
    const int32_t dsx = WrapSub(start_speed_x, p.speed_x);
    // The shake grows with the speed lost: a sudden stop from 8 px per tick gives 64.
    if (std::llabs(int64_t{dsx}) > 4 * kPx) p.camera_shake_x = dsx / 8192;
    if (p.in_air == 0 && p.carrier == 0) {
        // The speed from before the tick is needed here, because Collide and Flags have already
        // zeroed the present one on landing.
        const int64_t d = std::llabs(int64_t{start_speed_y} - p.speed_y);
        if (d > 3 * kPx) {
            PlaySoundAt(p.x, p.y, movement_sound::kCommonLandpop, 0, 0);
            if (p.stomp_phase == 50) p.camera_shake = -17;
            else if (d > 5 * kPx) SpawnEffect(p.x, WrapAdd(p.y, 16 * kPx), Anim(anim_set::AMMO, 72));
        }
    }
    if (p.platform != 0 && p.platform_kind > 0) {
        if (p.in_air && p.speed_y > 0) p.speed_y = 0;
        // A platform may have no solid pixels for Flags to find, so its rider is marked as
        // grounded here.
        p.in_air = 0;
        p.high_above_floor = 0;
    }
    const int32_t X = p.x / kPx, Y = p.y / kPx;
    bool hurting = false;
    for (int32_t c : {(X - 12) / 32, (X + 12) / 32})
        for (int32_t r : {(Y - 4) / 32, (Y - 4) / 32 + 1})
            if (GetEventType(c, r) == tile_event::HURTING) hurting = true;
    // The tile lookup is a cheap filter; the scan of 31 pixel rows runs when a hurting tile is
    // near.
    if (!hurting) return;
    // Reaches 8 rows below the body, so standing on a hurting tile counts as touching it.
    for (int32_t r = Y - 3; r <= Y + 27; ++r) {
        if (HorizontalRunSolidFiltered(X - 12, 24, r) && last_touched_event == tile_event::HURTING) {
            HurtPlayer(player, 0);
            return;
        }
    }
}

} // namespace

void MovePlayer(int player) {
    if (player < 0 || player >= kMaxPlayers) return;
    Player& p = players[player];
    const int32_t start_speed_x = p.speed_x, start_speed_y = p.speed_y;

    if (p.hpole_ticks > 0 || p.vpole_ticks > 0) p.speed_x = p.speed_y = p.accel_x = p.accel_y = 0;
    p.speed_x = WrapAdd(p.speed_x, p.accel_x);
    // These wall flags are the ones the previous tick left behind.
    if ((p.speed_x < 0 && p.free_left == 0) || (p.speed_x > 0 && p.free_right == 0)) p.speed_x = p.accel_x = 0;

    Water(p);

    int32_t dx = 0, dy = 0;
    CapsAndGravity(p, &dx, &dy);
    BeltsAndWind(p, &dx, &dy);

    int32_t nx = WrapAdd(p.x, dx), ny = WrapAdd(p.y, dy);
    // Runs before Collide so that a block smashed in this tick no longer stops the player.
    BreakScenery(player, nx, ny);
    if (game_player_count > 1 || NetworkGameRunning()) CollidePlayers(player, &nx, &ny);
    if (p.platform_kind == 2 && p.platform > 0 && p.platform < object_capacity && objects) {
        const GameObject& o = objects[p.platform];
        // On this kind of platform the player's place is an offset from the object. Walking
        // changes the offset, and the object's own position carries the player along.
        p.platform_dx = WrapAdd(p.platform_dx, p.speed_x);
        nx = WrapAdd(static_cast<int32_t>(static_cast<uint32_t>(p.platform_dx) & 0xFFFF0000u), o.x);
        // A player rising at 1 px per tick or more keeps the proposed height and can so jump off.
        if (p.speed_y > -kPx) ny = WrapAdd(static_cast<int32_t>(static_cast<uint32_t>(p.platform_dy) & 0xFFFF0000u), o.y);
    }
    if (p.pull_x != 0) {
        // Moves one eighth of the way to the target: from 100 px with a pull to 180 the result is
        // 110. Dividing first keeps the product in range, and the pull lasts one tick unless set
        // again.
        nx = WrapAdd(WrapMul(nx / 8, 7), p.pull_x / 8);
        p.pull_x = 0;
    }

    if (no_clip_mode == 1 && p.carrier != 0) {
        // No walls for a carried player: no collision and no flags to find.
        p.x = nx;
        p.y = ny;
        p.hang = 0;
        p.free_left = p.free_right = p.in_air = p.free_above = 1;
    } else {
        const bool sub_steps = Collide(p, nx, ny, dy);
        // Needs the final position, slope and hang that Collide has just set.
        Flags(p, sub_steps);
    }
    Effects(player, start_speed_x, start_speed_y);
    HandleCentreEvent(player);
}

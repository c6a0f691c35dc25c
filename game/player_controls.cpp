// The player's controls: the two input bytes of the tick become speeds,
// accelerations, facing and the counters of jumps, runs, the rev-up dash,
// the buttstomp, firing and weapon change, with the bird's, the frog's and
// the heroes' own schemes. Nothing moves here; the physics applies it.
#include <algorithm>
#include <cstdlib>

#include "game/behaviours.h"
#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/ice_shards.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "game/player.h"
#include "game/player_links.h"
#include "game/sound_channels.h"
#include "game/tile_events.h"
#include "platform/platform.h"
#include "platform/wrap32.h"

namespace {

namespace sound {
constexpr int32_t kAmmoBulfl2 = 11;
constexpr int32_t kAirboard = 63;
constexpr int32_t kAirboardTurn = 64;
constexpr int32_t kAirboardTurn2 = 65;
constexpr int32_t kBellFire = 67;
constexpr int32_t kBellFire2 = 68;
constexpr int32_t kHeli1 = 110;
constexpr int32_t kJump = 125;
constexpr int32_t kRevUp = 149;
constexpr int32_t kUp = 177;
constexpr int32_t kFrogFrog = 214;
constexpr int32_t kFrogTongue = 221;
} // namespace sound

int32_t Sign(int32_t v) { return (v > 0) - (v < 0); }
int32_t AbsPx(int32_t v) { return static_cast<int32_t>(std::llabs(int64_t{v}) >> 16); }
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); }
// The 64-bit product cannot overflow, and the division truncates toward 0, so repeated scaling by
// 31/32 does reach 0.
int32_t Scale(int32_t v, int32_t num, int32_t den) { return static_cast<int32_t>(int64_t{v} * num / den); }

// Moves v toward 0 by step, reaching 0 within it.
int32_t TowardZero(int32_t v, int32_t step) {
    // With step 8000, 20000 becomes 12000, 4000, then 0.
    if (v > step) return v - step;
    if (v < -step) return v + step;
    return 0;
}

// The direction nibbles as -1, 0 or +1; a peer's other values count by their sign.
int32_t Horizontal(const uint8_t* in) { return Sign(static_cast<int8_t>(in[0] << 4) >> 4); }
// The high nibble: 0x10 gives 1 (down), 0xF0 gives -1 (up).
int32_t Vertical(const uint8_t* in) { return Sign(static_cast<int8_t>(in[0]) >> 4); }

void Play(const Player& p, int32_t id, int32_t volume = 0, int32_t rate = 0) { PlaySoundAt(p.x, p.y, id, volume, rate); }

// A released jump cuts a rise short.
void CutJump(Player& p) {
    // A rise of 2 px per tick loses half a pixel each tick down to 1, then a quarter at a time,
    // and goes from a quarter straight to 0. A fall is left alone.
    if (p.speed_y < -kPx) p.speed_y += 0x8000;
    else if (p.speed_y < -0x4000) p.speed_y += 0x4000;
    else if (p.speed_y < 0) p.speed_y = 0;
}

void Bird(Player& p, uint8_t* in) {
    const int32_t h = Horizontal(in), v = Vertical(in);
    const bool fire = in[1] & kInputFire, jump = in[1] & kInputJump;
    if (h != 0) {
        if (std::abs(p.accel_x) <= 0x1FFF) p.accel_x += h * 0x800;
        p.direction = static_cast<int8_t>(h);
    } else {
        p.accel_x = 0;
        p.speed_x = TowardZero(p.speed_x, 0x1000);
    }
    // fire_ticks counts up while the button is released; a new press that finds it above 5 sets
    // the 0 that asks for a shot.
    if (!fire) p.fire_ticks = WrapAdd(p.fire_ticks, 1);
    else if (p.fire_held == 0 && p.fire_ticks > 5) p.fire_ticks = 0;
    p.fire_held = fire ? 1 : 0;
    p.stomp_phase = 50;
    if (!jump) {
        // Without jump the speed drifts downward: by 0x200, 0x400 or 0x600 for up, none or down,
        // and with run by 0, 0x400 or 0x800, so running with up held leaves the speed unchanged.
        p.accel_y = p.run != 0 ? (v + 1) * 0x400 : (v + 2) * 0x200;
        p.speed_y = WrapAdd(p.speed_y, p.accel_y);
        p.jump_release_ticks = WrapAdd(p.jump_release_ticks, 1);
    } else {
        p.jump_release_ticks = 0;
        p.speed_y = p.run != 0 ? -2 * kPx : -kPx;
    }
    p.input_horizontal = h;
    p.input_vertical = v;
}

void Frog(Player& p, uint8_t* in) {
    const int32_t h = Horizontal(in), v = Vertical(in);
    const bool fire = in[1] & kInputFire, jump = in[1] & kInputJump;
    if (p.morph_ticks > 0) --p.morph_ticks;
    if (p.input_lock > 0) --p.input_lock;
    p.stomp_phase = 100;

    // The tongue needs ground, a fresh press and the full interval. weapon is reused for its
    // direction: 0 up, 1 slanted up, 2 ahead.
    if (fire && p.fire_ticks >= p.fire_interval && p.in_air == 0 && p.fire_held == 0) {
        p.fire_held = 1;
        Play(p, sound::kFrogTongue);
        p.fire_ticks = 0;
        p.weapon = v < 0 ? (h == 0 ? 0 : 1) : 2;
    } else {
        p.fire_ticks = WrapAdd(p.fire_ticks, 1);
        if (!fire) p.fire_held = 0;
    }
    // The tongue roots the frog for 68 ticks.
    if (p.fire_ticks > 68 && p.hurt == 0 && h != 0) {
        p.accel_x = h * 12000;
    } else {
        p.accel_x = 0;
        p.speed_x = TowardZero(p.speed_x, 16000);
    }
    if (h != 0) p.direction = static_cast<int8_t>(h);

    if (jump && p.in_air == 0) {
        Play(p, sound::kJump, 40);
        Play(p, NextFrogCroakSound());
        if (RandomDraw() & 1) Play(p, sound::kFrogFrog);
        p.jump_release_ticks = 0;
        p.launched_by = 0;
        // Up is negative, so a quarter of the sideways speed makes the jump stronger: 8 px per
        // tick adds 2.
        p.speed_y = WrapSub(p.jump_speed, std::abs(p.speed_x / 4));
    } else if (!jump) {
        if (p.launched_by == 0 && p.no_gravity_ticks == 0) CutJump(p);
        p.jump_release_ticks = WrapAdd(p.jump_release_ticks, 1);
    }
    if (in[0] == 0 && !fire && !jump) p.idle_ticks = WrapAdd(p.idle_ticks, 1);
    else p.idle_ticks = 0;
}

// Step 3 of the heroes: the horizontal control by what carries the player.
void HeroHorizontal(Player& p, uint8_t* in) {
    const int32_t h = Horizontal(in);
    const bool running = p.run != 0;
    // carrier is -1 on the airboard, the object's link id plus 1 from 2 up, and 0 when nothing
    // carries the player.
    if (p.carrier == -1) {
        if (p.input_lock != 0 || p.hpole_ticks > 0 || p.vpole_ticks > 0) return;
        int32_t volume = std::min(48, AbsPx(p.speed_x) + 8);
        if (p.in_air != 0 && p.high_above_floor != 0) volume += 64;
        p.loop_channel = PlayLoopingSoundAt(p.x, p.y, sound::kAirboard, volume, 18000, p.loop_channel);
        if (p.airboard_turn == 2) Play(p, sound::kAirboardTurn2, 100, 16537);
        if (p.airboard_turn == 12) Play(p, sound::kAirboardTurn, std::min(48, AbsPx(p.speed_x) + 32), 16537);
        if (h == 0) {
            p.accel_x = 0;
            p.speed_x = Scale(p.speed_x, 31, 32);
            // The turn counter rests at 14, starts at 13 and runs down; at 1 the facing flips and
            // it returns to 14. With no direction held a turn under way still finishes.
            if (p.airboard_turn < 14 && --p.airboard_turn <= 1) {
                p.airboard_turn = 14;
                p.direction = static_cast<int8_t>(-p.direction);
            }
        } else {
            p.accel_x = h * 0x2000;
            if (p.airboard_turn < 14) {
                if (p.airboard_turn <= 1) {
                    p.airboard_turn = 14;
                    p.direction = static_cast<int8_t>(h);
                } else {
                    --p.airboard_turn;
                }
            }
            // Pushing against the board's facing starts a turn.
            if (p.direction == -h && p.airboard_turn == 14) p.airboard_turn = 13;
        }
    } else if (p.carrier >= 2) {
        GameObject* o = LivePlayerLinkObject(p.carrier - 1);
        if (!o) return;
        if (o->proc == Behaviour::CopterBehaviour) {
            if (h == 0) {
                p.accel_x = 0;
                p.speed_x = Scale(p.speed_x, 7, 8);
            } else {
                p.accel_x = h * 0x1000;
                p.speed_x = h < 0 ? std::max(p.speed_x, -4 * kPx) : std::min(p.speed_x, 4 * kPx);
            }
        } else if (o->type == object_type::CARRIER_CAT) {
            // Something overhead knocks the player off the cat, and the cat is marked done too.
            if (p.free_above == 0) {
                o->state = STATE_DONE;
                p.carrier = 0;
            } else {
                // Hanging 40 px below the cat.
                p.speed_x = WrapSub(o->x, p.x);
                // The distance to the hanging place is used as the speed, so the next move carries
                // the player there.
                p.speed_y = WrapAdd(40 * kPx, WrapSub(o->y, p.y));
                p.speed_y = WrapSub(p.speed_y, p.speed_y <= 0 ? 0x2000 : 0x6000);
                p.accel_x = p.accel_y = 0;
            }
        }
    } else if (p.swimming == 1) {
        p.dash = 0;
        p.stomp_phase = 50;
        p.run_release_ticks = 0;
        p.idle_ticks = 0;
        const int32_t top = running ? 4 * kPx : 2 * kPx;
        if (h == 0) {
            p.accel_x = 0;
            p.speed_x = Scale(p.speed_x, 31, 32);
        } else {
            p.accel_x = h * 0x1000;
            p.speed_x = h < 0 ? std::max(p.speed_x, -top) : std::min(p.speed_x, top);
        }
    } else if (p.input_lock == 0 && p.dash >= 0) {
        // Steering cancels a rev-up still charging. Below 0 a dash is under way, and this branch
        // is skipped so that its speeds stand.
        if (h != 0 && p.dash > 0) p.dash = 0;
        if (h == 0) {
            p.accel_x = 0;
            if (p.hang != 0) p.speed_x = 0;
            else p.speed_x = TowardZero(p.speed_x, running ? 28000 : 8000);
        } else if (p.hurt == 0) {
            p.accel_x = h * (running ? 24000 : 12000);
        }
    }
    if (h != 0 && p.airboard_turn == 0) p.direction = static_cast<int8_t>(h);
}

// Step 12 of the heroes: jump held.
void HeroJump(int player, Player& p) {
    if (p.swimming != 0) {
        // Near the surface the player jumps out; deeper down it swims (step 14).
        if (LevelHasWater() && int64_t{p.y} - level_state.water_level >= 32 * kPx) return;
        Play(p, sound::kJump, 40);
        p.swimming = 0;
        p.double_jumped = 0;
        p.launched_by = 0;
        p.speed_y = WrapSub(p.jump_speed, 4 * kPx);
        return;
    }
    if (p.carrier >= 2) {
        p.jump_release_ticks = 0;
        return;
    }
    // Counts as a second press only while falling and with 5 to 29 released ticks behind it.
    const bool second_press = p.speed_y >= 1 && p.jump_release_ticks >= 5 && p.jump_release_ticks <= 29;
    if (!second_press) {
        if (p.carrier != 0) return;
        if (p.in_air == 0) {
            p.double_jumped = 0;
            if (Player* rider = p.rider >= 0x8000 ? PlayerFromId(p.rider) : nullptr) {
                // The jumper first throws the rider instead of jumping. launched_by keeps
                // CollidePlayers from catching the rider again; 40 starts the countdown that
                // ApplyPlayerInput turns into the jumper's own hop.
                rider->speed_y = -16 * kPx;
                rider->y = WrapSub(rider->y, 4 * kPx);
                rider->launched_by = 0x8000 + player;
                rider->launched_at = game_ticks;
                rider->idle_ticks = 0;
                rider->anim_locked = 0;
                p.rider = 40;
            } else if (p.crouch_ticks >= 5 && p.speed_x == 0) {
                // A jump from a crouch of 5 ticks or more, standing still, starts the special move
                // in place of a jump.
                if (p.special_move == 0) p.special_move = 1;
            } else if (!(PlayerPlatform(p) != 0 && p.platform_kind == 4)) {
                Play(p, sound::kJump, 40);
                p.speed_y = WrapSub(p.jump_speed, std::abs(p.speed_x / 4));
            }
            p.launched_by = 0;
            p.jump_release_ticks = 0;
        } else {
            // hang 2 also wants more than 8 released ticks before the press; hang 1 jumps without
            // that wait.
            if ((p.hang == 2 && p.speed_y == 0 && p.jump_release_ticks > 8) || (p.hang == 1 && p.speed_y == 0)) {
                Play(p, sound::kJump);
                p.double_jumped = 0;
                p.launched_by = 0;
                p.y = WrapSub(p.y, 4 * kPx);
                p.speed_y = p.jump_speed;
            }
            // A press while still rising zeroes the count, so holding on cannot turn into a second
            // press when the fall begins.
            p.jump_release_ticks = 0;
        }
        return;
    }
    if (p.form != kFormRusk) {
        // Everyone but Rusk hovers for up to 70 ticks. 30 lies just outside the second-press
        // window, so the same press does not start it again on the next tick.
        p.hover = 70;
        p.jump_release_ticks = 30;
    } else if (p.double_jumped == 0) {
        p.y = WrapSub(p.y, 4 * kPx);
        p.speed_y = -8 * kPx;
        p.speed_x = 0;
        p.launched_by = 0;
        p.double_jumped = 1;
        Play(p, sound::kUp);
    }
}

// Step 14 of the heroes: the vertical control by state.
void HeroVertical(Player& p, int32_t v) {
    const bool running = p.run != 0;
    if (p.swimming != 0) {
        if (v == 0) {
            p.accel_y = 0;
            p.speed_y = std::min(p.speed_y, 2 * kPx);
        } else {
            const int32_t top = running ? 4 * kPx : 2 * kPx;
            p.accel_y = v * (running ? 0x4000 : 0x2000);
            p.speed_y = Clamp(p.speed_y, -top, top);
        }
    } else if (p.carrier == 0) {
        // A rise is pulled down hard, a fall gently and at most at 1 px per tick, so the hover
        // turns into a slow descent.
        if (p.hover > 0) {
            --p.hover;
            p.loop_channel = PlayLoopingSoundAt(p.x, p.y, sound::kHeli1, 25, 32000, p.loop_channel);
            p.accel_y = p.speed_y < 0 ? 0x6000 : 0x200;
            p.speed_y = std::min(p.speed_y, kPx);
        } else {
            p.accel_y = 0;
        }
    } else if (p.carrier == -1) {
        if (v == 0) {
            p.accel_y = -0x1C00;
            p.speed_y = std::min(p.speed_y, kPx);
        } else {
            const int32_t top = running ? 4 * kPx : 2 * kPx;
            p.accel_y = v * (running ? 0xC000 : 0x8000);
            if (p.speed_y < 0) p.accel_y -= 0x4000;
            p.speed_y = Clamp(p.speed_y, -top, top);
        }
        p.stomp_phase = 50;
    } else {
        if (v == 0) {
            p.accel_y = p.speed_y < 0 ? -0x2000 : -0x1000;
        } else {
            // On a carrying object up and down set the speed itself, 1 px per tick or 2 with run,
            // rather than a push.
            p.speed_y = v * (running ? 2 * kPx : kPx);
            if (p.speed_y < 0) p.accel_y = WrapSub(p.accel_y, 0x4000);
        }
        p.stomp_phase = 50;
    }
}

void Hero(int player, Player& p, uint8_t* in) {
    if (p.morph_ticks > 0) --p.morph_ticks;
    if (p.input_lock > 0) --p.input_lock;
    // The direction is read for facing first and only then cleared, so HeroHorizontal sees none
    // and the player cannot slide along the hold.
    if (p.hang == 2) {
        p.accel_x = p.speed_x = 0;
        if (const int32_t h = Horizontal(in)) p.direction = static_cast<int8_t>(h);
        in[0] &= 0xF0;
    }
    HeroHorizontal(p, in);
    p.since_stomp = WrapAdd(p.since_stomp, 1);

    // A hurt, warping or finishing player gets no further than this: the counters still run, a
    // carrying object is let go and marked done, and the stored directions are cleared. The
    // horizontal step above has already been taken.
    if (p.hurt != 0 || level_state.level_end_mode != 0 || p.warp_phase > 0) {
        p.stomp_phase = 50;
        p.run_release_ticks = WrapAdd(p.run_release_ticks, 1);
        p.fire_ticks = WrapAdd(p.fire_ticks, 1);
        p.fire_held = p.launched_by = p.dash = 0;
        if (p.carrier >= 2) {
            if (GameObject* o = LivePlayerLinkObject(p.carrier - 1)) o->state = STATE_DONE;
            p.carrier = 0;
        }
        p.idle_ticks = 0;
        p.input_horizontal = p.input_vertical = 0;
        p.run = std::max(p.run - 4, 0);
        return;
    }

    const int32_t v = Vertical(in);

    // The buttstomp counts 0..41 and holds there until the landing bounce sets 50.
    const bool down = v > 0;
    // In the air, down starts the stomp at 0 once the phase is above 119. Releasing down in the
    // air lifts the phase to 120, which arms the stomp at once; otherwise it counts up from 50 and
    // is ready after 70 ticks.
    if (p.hang == 0 && p.held_by == 0) {
        if (p.in_air != 0 && down && p.stomp_phase > 119) {
            p.stomp_phase = 0;
            p.hover = 0;
        } else if (p.in_air != 0 && !down && p.stomp_phase > 49) {
            p.stomp_phase = 120;
        }
    } else {
        p.stomp_phase = 50;
        if (!down && p.in_air != 0) p.stomp_phase = 120;
    }
    if (p.stomp_phase < 41 || p.stomp_phase > 49) p.stomp_phase = WrapAdd(p.stomp_phase, 1);
    if (p.stomp_phase < 50) p.since_stomp = p.crouch_ticks = 0;

    // Run; a double tap starts the rev-up.
    if (in[1] & kInputRun) {
        p.run = std::min(p.run + 1, 32);
        // A gap of 3 to 14 ticks between two presses makes the double tap.
        if (p.run_release_ticks >= 3 && p.run_release_ticks <= 14 && p.dash == 0) p.dash = 1;
        p.run_release_ticks = 0;
    } else {
        p.run = std::max(p.run - 2, 0);
        p.run_release_ticks = WrapAdd(p.run_release_ticks, 1);
    }

    // The rev-up charges while the run button is tapped; left alone it dashes.
    if (p.speed_x == 0 && p.accel_x == 0 && p.speed_y == 0 && p.hang == 0 && p.dash > 0) {
        // Each tick with the button up for 1 to 14 ticks adds one to the charge, so it grows
        // between taps, not during them. Three of every four steps sound.
        if (p.run_release_ticks >= 1 && p.run_release_ticks <= 14) {
            const int32_t old = p.dash;
            p.dash = std::min(p.dash + 1, 0x7FFFFFFF - 1);
            if (old & 3) Play(p, sound::kRevUp, 20);
        } else if (p.run_release_ticks > 15) {
            // A charge under 21 is thrown away. From 21 it gives a quarter pixel per tick for each
            // step, up to 80: 21 gives 5.25 px per tick, 80 gives 20. The negative dash, -1320 for
            // 80, makes HeroHorizontal leave these speeds alone.
            if (p.dash < 21) {
                p.dash = 0;
            } else {
                Play(p, sound::kAmmoBulfl2);
                const int32_t charge = std::min(p.dash, 80);
                p.dash = (-250 - charge) * 4;
                p.speed_x = charge * p.direction * (kPx / 4);
                p.accel_x = charge * p.direction * 128;
            }
        }
    }

    // A holder lets go when fire or jump is pressed.
    if (p.held_by != 0 && (in[1] & (kInputFire | kInputJump))) {
        if (GameObject* holder = LivePlayerLinkObject(p.held_by)) {
            holder->state = STATE_REST;
            holder->counter = 35;
        }
        // The button bits are cleared after use, so the press that breaks free does not also jump
        // or shoot.
        if (in[1] & kInputJump) {
            p.speed_y = WrapSub(p.speed_y, 8 * kPx);
            in[1] &= static_cast<uint8_t>(~kInputJump);
        }
        if (in[1] & kInputFire) {
            p.speed_y = WrapSub(p.speed_y, kPx);
            in[1] &= static_cast<uint8_t>(~kInputFire);
        }
        p.held_by = 0;
    }

    // Fire: a request is fire_ticks 0, which the driver turns into a shot.
    const bool fire_now = in[1] & kInputFire;
    if (!fire_now || p.stomp_phase < 50) {
        p.fire_latch = 0;
        // Between presses the counter is lifted to within 5 ticks of ready: with an interval of
        // 20, a count of 3 becomes 16 on the first released tick and reaches 20 on the fifth.
        // Tapping is then faster than holding.
        p.fire_ticks = WrapAdd(std::max(p.fire_ticks, WrapSub(p.fire_interval, 5)), 1);
    } else {
        const bool shield_active = p.shield_ticks > 0;
        p.fire_pose =
            p.speed_x == 0 && p.speed_y == 0 && p.input_vertical < 0 && !(p.weapon == 0 && shield_active) ? 8 : 0;
        bool shoot;
        if (p.weapon == 0) {
            // With a shield up, weapon 0 waits 8 ticks at most.
            shoot = p.fire_ticks >= p.fire_interval || (shield_active && p.fire_ticks >= 8);
        } else if (p.weapon == 3 || p.weapon == 4 || p.weapon == 6) {
            // One shot per press: the latch opens again only when fire is released or a stomp
            // runs.
            shoot = p.fire_latch == 0;
            p.fire_latch = 1;
        } else {
            shoot = p.fire_ticks >= p.fire_interval;
        }
        if (shoot) {
            p.fire_held = 1;
            p.fire_ticks = 0;
        } else {
            p.fire_ticks = WrapAdd(p.fire_ticks, 1);
        }
    }

    // Weapon change on the press: the next weapon with ammunition.
    const bool change = in[1] & kInputChange;
    if (change && p.weapon_change_held == 0) {
        // From weapon 8 with ammunition only for 0 and 2, the search tries 9 and stops at 0. With
        // no ammunition at all, ten steps lead back to the starting weapon.
        int32_t w = PlayerWeapon(p);
        for (int i = 0; i < 10; ++i) {
            w = (w + 1) % 10;
            if (p.ammo[w] > 0) break;
        }
        p.weapon = w;
    }
    p.weapon_change_held = change ? 1 : 0;

    if ((in[1] & kInputJump) && p.input_lock == 0) {
        HeroJump(player, p);
    } else {
        // Only the player's own jump is cut short; launches, ticks without gravity and swimming
        // keep their speed.
        if (p.launched_by == 0 && p.no_gravity_ticks == 0 && p.swimming == 0) CutJump(p);
        p.jump_release_ticks = WrapAdd(p.jump_release_ticks, 1);
    }

    HeroVertical(p, v);
    // Comes after HeroVertical so that its value stands: down lets a hanging player drop at 4 px
    // per tick.
    if (down && p.hang != 0) p.speed_y = 4 * kPx;

    if (in[0] == 0 && !(in[1] & (kInputFire | kInputChange | kInputJump | kInputRun))) {
        p.idle_ticks = WrapAdd(p.idle_ticks, 1);
    } else {
        p.idle_ticks = 0;
        p.anim_locked = 0;
    }
    p.input_horizontal = Horizontal(in);
    p.input_vertical = Vertical(in);
}

} // namespace

// Filters the player's input bytes in place, then hands them to the control scheme of the form.
// The caller's buffer is changed, and the schemes see only what the filters left. A null buffer or
// a bad index does nothing.
void ApplyPlayerInput(int player, uint8_t* input) {
    if (player < 0 || player >= kMaxPlayers || !input) return;
    Player& p = players[player];
    uint8_t* in = input;

    // Each new press of fire takes 8 off the ice, and a rest of 8 or less shatters it: from 20 the
    // presses leave 12, 4 and 0. The other input is ignored while the ice lasts.
    if (p.freeze > 0) {
        if (in[1] & kInputFire) {
            if (p.fire_held == 0) {
                p.fire_held = 1;
                if (p.freeze < 9) {
                    p.freeze = 0;
                    ShatterFrozenObject(0x8000 + player, 1);
                } else {
                    p.freeze = static_cast<uint8_t>(p.freeze - 8);
                }
            }
        } else {
            p.fire_held = 0;
        }
        p.accel_x = 0;
        p.speed_x = Scale(p.speed_x, 31, 32);
        return;
    }

    bool blocked = p.hurt != 0 || p.warp_phase > 0;
    p.hpole_ticks = WrapSub(p.hpole_ticks, 1);
    p.vpole_ticks = WrapSub(p.vpole_ticks, 1);
    // The pole counters run on below 0, and this block ends only when both have reached -10.
    if (p.hpole_ticks > -10 || p.vpole_ticks > -10) blocked = true;
    if (p.finished_ticks != 0 || level_state.level_end_mode != 0 || p.lives < 0) {
        blocked = true;
        p.invulnerable = -1;
    }

    // A pending level exit goes ahead on fire or jump; a network client's
    // goes with the server's level change, which comes once every action of
    // the round has reached it (actions still on the way when it left the
    // round early would never count in its result).
    const bool network_client = NetworkGameRunning() && !is_server;
    if ((level_exit_code & 0x8000) && (in[1] & (kInputFire | kInputJump)) && !network_client)
        level_exit_code &= ~0x8000;

    bool cleared = false;
    if (game_mode != kSinglePlayerMode) {
        // Positions have 16 fraction bits and tiles are 32 px wide, so a shift by 21 gives the
        // tile: x at 100 px is tile 3.
        if (GetEventType(p.x >> 21, p.y >> 21) == tile_event::NO_FIRE) in[1] &= static_cast<uint8_t>(~kInputFire);
        if (game_mode == kRaceMode) {
            // The race start: three bells, then the start bell on tick 350.
            if (game_ticks == 140 || game_ticks == 210 || game_ticks == 280) PlaySoundAt(0, 0, sound::kBellFire2, 0, 0);
            if (game_ticks < 350) cleared = true;
            if (game_ticks == 350) {
                p.finish_tick = 350;
                PlaySoundAt(0, 0, sound::kBellFire, 0, 0);
            }
        }
    }
    if (cleared || blocked || p.special_move > 10) {
        in[0] = 0;
        in[1] &= static_cast<uint8_t>(~(kInputFire | kInputJump | kInputRun));
        // A high count cannot be taken for a shot request, which is 0. The weapon change button
        // stays usable.
        p.fire_ticks = 800;
    }

    if (p.input_reverse_len > 0) {
        const int32_t h = -Horizontal(in), v = -Vertical(in);
        // Negated after the blocks above, so a blocked 0 stays 0. Right, 0x01, becomes 0x0F, which
        // reads back as -1.
        in[0] = static_cast<uint8_t>((h & 0x0F) | ((v & 0x0F) << 4));
        p.input_reverse_ticks = WrapAdd(p.input_reverse_ticks, 1);
        if (p.input_reverse_ticks >= p.input_reverse_len) p.input_reverse_ticks = p.input_reverse_len = 0;
        p.idle_ticks = 0;
        in[1] &= static_cast<uint8_t>(~kInputRun);
    }

    if (p.carrier >= 2) {
        const GameObject* o = LivePlayerLinkObject(p.carrier - 1);
        if (o && o->type == object_type::CARRIER_CAT) in[0] = 0;
    }

    if (p.rider >= 0x8000) {
        // Another player rides on this one, so it cannot steer; the jump button is left alone and
        // throws the rider.
        in[0] = 0;
    } else if (p.rider > 0 && p.rider < 70) {
        // Thrown off another player: a hop once the throw has run or jump is let go.
        --p.rider;
        const bool jump = in[1] & kInputJump;
        // From 40 the count reaches 32 after eight ticks, and a button still held then gives the
        // hop anyway. Removing the jump bit keeps the control scheme from acting on it in the same
        // tick.
        if (p.rider == 32 || !jump) {
            p.speed_y = -6 * kPx;
            p.launched_by = p.rider;
            p.y = WrapSub(p.y, kPx);
            p.launched_at = game_ticks;
            if (!jump) p.rider = 0;
            else in[1] &= static_cast<uint8_t>(~kInputJump);
        }
    }

    if (const GameObject* o = LivePlayerLinkObject(p.standing_on_object)) {
        if (o->proc == Behaviour::CrateBehaviour || o->proc == Behaviour::PushableBlockBehaviour)
            in[1] &= static_cast<uint8_t>(~kInputFire);
    }

    if (p.boss < 0) p.invulnerable = -70;

    // Every form without a scheme of its own, Pell and Rusk included, takes the heroes' path.
    if (p.form == kFormBird) Bird(p, in);
    else if (p.form == kFormFrog) Frog(p, in);
    else Hero(player, p, in);
}

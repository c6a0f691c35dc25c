// The per-tick step of a local player after the controls: the physics, the
// frozen hold, the dash and the special moves, the form's state routine,
// the airboard, the frame advance, the weapon, the timers, the position
// history and the shield's fade.
#include <algorithm>
#include <cstdlib>

#include "game/anim_frames.h"
#include "game/behaviours.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/object_motion.h"
#include "game/player.h"
#include "game/player_driver.h"
#include "game/player_links.h"
#include "game/player_movement.h"
#include "game/sound_channels.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

// This is a weapon number that indexes ammo and powered, unrelated to the sound number of the same
// name below.
constexpr int32_t kFlamer = 5;

namespace sound {
constexpr int32_t kBirdFly = 70;
constexpr int32_t kBirdFly2 = 71;
constexpr int32_t kBurnin = 76;
constexpr int32_t kFlamer = 98;
constexpr int32_t kPloop1 = 141;
constexpr int32_t kShield4 = 153;
constexpr int32_t kShieldElec = 154;
constexpr int32_t kKarate7 = 416;
} // namespace sound

// The form is clamped to the table first, so an out-of-range form picks the first or last set
// instead of reading past the array.
uint32_t FormAnim(const Player& p, uint32_t offset) {
    return anim_set_first[std::clamp(p.form, 0, static_cast<int32_t>(kAnimSetCount) - 1)] + offset;
}

// A direction of 0 counts as unblocked, even when there is no room on either side.
bool FacingBlocked(const Player& p) {
    return (p.direction < 0 && p.free_left == 0) || (p.direction > 0 && p.free_right == 0);
}

// Step 4: the uppercut and the side kick.
void SpecialMove(Player& p) {
    // special_move is the move's own clock: non-zero means running, and each tick adds one. The
    // speeds below use the value before the step, the phase limits the value after it.
    const int32_t previous = p.special_move;
    const int32_t count = WrapAdd(previous, 1);
    p.special_move = count;
    p.stomp_phase = 50;
    // A pole or a launch cancels the move before it can overwrite the speeds, though stomp_phase
    // has already been set.
    if (p.hpole_ticks > 0 || p.vpole_ticks > 0 || p.launch_ticks != 0) {
        p.special_move = 0;
        return;
    }
    if (p.form == kFormPell) {
        if (p.free_above == 0 || count > 45) {
            p.special_move = 0;
        } else if (count < 16) {
            p.speed_x = p.speed_y = 0;
        } else {
            // The rise starts fast and slows: at count 16 the speed is (15 - 255) * 0x800 =
            // -491520, at count 45 it is -432128.
            p.speed_y = (previous - 255) * 0x800;
        }
    } else if (p.form == kFormRusk) {
        if (FacingBlocked(p)) {
            p.special_move = 0;
            p.speed_x = p.speed_y = 0;
        } else if (count <= 15) {
            p.speed_x = p.speed_y = 0;
            if (count == 2) PlaySoundAt(p.x, p.y, sound::kKarate7 + static_cast<int32_t>(RandomDraw() & 1), 0, 0);
        } else if (count <= 31) {
            p.speed_x = p.direction * 16 * kPx;
            // The hop shrinks from -16 * 0x2000 at count 16 to -0x2000 at count 31, then the kick
            // runs level up to count 70.
            p.speed_y = (previous - 31) * 0x2000;
        } else if (count <= 70) {
            p.speed_x = p.direction * 16 * kPx;
            p.speed_y = 0;
        } else {
            p.special_move = 0;
        }
    }
}

// Step 6: the board's turn and ride animations and its exhaust puffs.
void Airboard(Player& p) {
    if (p.carrier == 0) {
        p.airboard_turn = 0;
        return;
    }
    // Only -1 means the airboard; any other non-zero carrier leaves airboard_turn as it is.
    if (p.carrier != -1) return;
    if (p.airboard_turn >= 1 && p.airboard_turn <= 13) {
        p.anim = static_cast<uint16_t>(FormAnim(p, 2));
        p.frame_index = static_cast<int8_t>(p.airboard_turn / 2);
        // The turn counter picks the frame, two ticks to each (turn 13 gives frame 6). The long
        // delay and the zeroed tick count keep AdvanceFrame from stepping it as well.
        p.anim_delay = 256;
        p.anim_locked = 0;
        p.anim_ticks = 0;
        p.fire_held = 0;
        // HeroWeapon fires the weapons other than the flamer only at fire_ticks 0, so this holds
        // them back during the turn.
        p.fire_ticks = 70;
    } else if (p.anim_locked == 0) {
        p.anim = static_cast<uint16_t>(FormAnim(p, 1));
        p.anim_delay = 6;
    }
    // One puff every eighth tick, behind the rider; the mask on the sine index keeps it inside
    // 0..1023 even after the product wraps.
    if ((game_ticks & 7) == 0) {
        const int32_t wobble = WrapMul(8, sine_table[WrapMul(game_ticks, 12) & 1023]);
        SpawnEffect(WrapSub(p.x, p.direction * 16 * kPx), WrapAdd(WrapAdd(p.y, 12 * kPx), wobble),
                    static_cast<int32_t>(anim_set_first[anim_set::PICKUPS] + 4));
    }
}

// Step 7; true when the frame index moved on this tick.
bool AdvanceFrame(Player& p) {
    const int32_t count = AnimFrameCount(p.anim);
    int32_t index = p.frame_index;
    bool advanced = false;
    p.anim_ticks = WrapAdd(p.anim_ticks, 1);
    // The test is strictly greater, so a delay of 6 shows each frame for 7 ticks.
    if (p.anim_ticks > p.anim_delay) {
        p.anim_ticks = 0;
        advanced = true;
        if (++index >= count) {
            if (p.anim_locked) {
                // A one-shot stops on its last frame.
                index = std::max(count - 1, 0);
                p.anim_locked = 0;
            } else {
                index = 0;
            }
        }
    } else if (index >= count) {
        // The animation may have been changed to a shorter one since the last tick, so an index
        // past its end restarts at 0.
        index = 0;
    }
    if (index < 0) index = 0;
    p.frame_index = static_cast<int8_t>(index);
    p.frame = AnimFrameAt(p.anim, static_cast<uint32_t>(index));
    return advanced;
}

// A dry weapon gives way to the next lower loaded weapon above 0, else to the
// highest loaded one.
void SwitchFromDryWeapon(Player& p, int32_t dry) {
    // The caller has found this slot empty, so the downward search passes over it. With ammo only
    // in 3 and 8, a dry 5 gives 3 and a dry 2 gives 8; with nothing loaded the result is 0.
    p.powered[dry] = 0;
    int32_t w = dry;
    while (w > 0 && p.ammo[w] < 1) --w;
    if (w == 0) {
        w = 9;
        while (w > 0 && p.ammo[w] <= 0) --w;
    }
    p.weapon = w;
}

// Step 8 for the heroes.
void HeroWeapon(int player, Player& p) {
    const int32_t w = PlayerWeapon(p);
    // The checked number is stored back, so a weapon outside 0..9 becomes 0 for later readers too.
    p.weapon = w;
    if (w == kFlamer) {
        if (p.fire_ticks > p.fire_interval) return;
        if (p.y < level_state.water_level)
            p.loop_channel = PlayLoopingSoundAt(p.x, p.y, sound::kFlamer, 0, 0, p.loop_channel);
        if (p.ammo[kFlamer] > 0) {
            // Flames come closer together the slower the player rises or falls.
            const int32_t k = 6 - static_cast<int32_t>(std::llabs(int64_t{p.speed_y}) / (4 * kPx));
            // k is the number of ticks between flames: 6 at rest, 4 at a vertical speed of 8 *
            // kPx, and below 2 a flame every tick. Testing k < 2 first also keeps zero out of the
            // modulo.
            if (k < 2 || (p.fire_ticks >= 0 && p.fire_ticks % k == 0)) player_driver_calls.fire_from_gun_spot(player, 0);
            // Fuel burns on every tick that gets here, including those on which k lets no flame
            // out.
            --p.ammo[kFlamer];
        }
        if (p.ammo[kFlamer] < 1) SwitchFromDryWeapon(p, kFlamer);
        return;
    }
    if (p.fire_ticks != 0) return;
    if (w == 0) {
        // While the shield's time runs, weapon 0 fires without using ammo.
        if (p.shield_ticks > 0) {
            player_driver_calls.fire_from_gun_spot(player, 0);
        } else if (p.ammo[0] > 0) {
            player_driver_calls.fire_from_gun_spot(player, 0);
            --p.ammo[0];
        }
        // The plain gun never runs dry.
        if (p.ammo[0] < 1) p.ammo[0] = 100;
        return;
    }
    if (p.ammo[w] > 0) {
        player_driver_calls.fire_from_gun_spot(player, 0);
        --p.ammo[w];
    }
    if (p.ammo[w] < 1) SwitchFromDryWeapon(p, w);
}

// Signed timers count down from above and up from below, and rest at 0.
int32_t TowardZero(int32_t v) { return v > 0 ? v - 1 : v < 0 ? v + 1 : 0; }

} // namespace

// The order must match the struct's members: the first four share one signature, so a swapped pair
// would still compile.
PlayerDriverCalls DefaultPlayerDriverCalls() {
    return {MovePlayer, UpdatePlayerState, UpdateBirdPlayerState, UpdateFrogPlayerState, FireFromGunSpot};
}

PlayerDriverCalls player_driver_calls = DefaultPlayerDriverCalls();

// Order matters here: the state routine runs before AdvanceFrame, so the frame shown belongs to
// the animation it leaves behind, and the weapon comes after both.
void UpdatePlayer(int player) {
    if (player < 0 || player >= kMaxPlayers) return;
    Player& p = players[player];
    // The physics runs even for a frozen player.
    player_driver_calls.move_player(player);
    if (p.freeze > 0) {
        // Returning here stops everything below, so timers, animation, weapon and position history
        // all stand still during the hold.
        --p.freeze;
        return;
    }

    // A dash is a negative count that climbs to 0; a wall in the facing direction ends it at once.
    if (p.dash < 0) {
        ++p.dash;
        if (FacingBlocked(p)) p.dash = 0;
    }
    // move_player has already run, so speeds set here come too late for this tick's physics.
    if (p.special_move != 0) SpecialMove(p);

    if (p.form == kFormBird) player_driver_calls.update_bird_player_state(player);
    else if (p.form == kFormFrog) player_driver_calls.update_frog_player_state(player);
    else player_driver_calls.update_player_state(player);

    Airboard(p);
    const bool advanced = AdvanceFrame(p);

    if (p.form == kFormBird) {
        // Frame 6 can stay up for several ticks; requiring advanced gives one wing sound per pass
        // instead of one per tick.
        if (advanced && p.frame_index == 6)
            PlaySoundAt(p.x, p.y, (RandomDraw() & 1) ? sound::kBirdFly : sound::kBirdFly2, 40, 0);
    } else if (p.form != kFormFrog) {
        HeroWeapon(player, p);
    }

    p.invulnerable = TowardZero(p.invulnerable);
    p.blink = TowardZero(p.blink);
    // The decrement runs only above 0, so the music restarts just once, on the tick the count goes
    // from 1 to 0.
    if (p.sugar_rush > 0 && --p.sugar_rush == 0 && sound_enabled) sound_layer_calls.start_music();
    // From 2 up, carrier is an object slot plus one. The link is dropped when that slot is free or
    // now holds something other than these two behaviours.
    if (p.carrier >= 2) {
        const GameObject* o = LivePlayerLinkObject(p.carrier - 1);
        if (!o || (o->proc != Behaviour::CopterBehaviour && o->proc != Behaviour::Cat2Behaviour)) p.carrier = 0;
    }
    if (p.no_gravity_ticks > 0) --p.no_gravity_ticks;

    // A ring of the last 64 ticks, with whole-pixel y in the high half and x in the low half: x
    // 300, y 200 is stored as 0x00C8012C. The mask on x stops a negative value's sign bits from
    // spilling into y.
    position_history[player][game_ticks & 63] =
        (static_cast<uint32_t>(p.y >> 16) << 16) | (static_cast<uint32_t>(p.x >> 16) & 0xFFFF);

    // The shield fades for 128 ticks after its time is up.
    if (p.shield_ticks < -127) {
        // The shield kind survives until the count has reached -128, so its sound can go on
        // through the fade; the count then rests there.
        p.shield = 0;
    } else {
        --p.shield_ticks;
        if (p.shield_ticks != -128) UpdateShieldSound(player);
    }
    if (p.morph_fx != 0 && p.form != kFormFrog) p.morph_fx = TowardZero(p.morph_fx);
}

// The sine index steps by 8, from 0 to 1016 over the 128 ticks, so the swell follows game_ticks
// and needs no state of its own.
void UpdateShieldSound(int player) {
    if (!sound_enabled || player < 0 || player >= kMaxPlayers) return;
    Player& p = players[player];
    // One swell of the volume per 128 ticks.
    const int32_t volume = 64 + sine_table[(game_ticks & 127) * 8] / 4096;
    switch (p.shield) {
    case 1:
        // The returned channel is kept and passed back in on the next call, so the loop is carried
        // from tick to tick.
        p.shield_channel = PlayLoopingSoundAt(p.x, p.y, sound::kBurnin, volume, 0, p.shield_channel);
        break;
    case 2:
        // This shield has no loop, but a one in 64 chance per call of a single sound, its last
        // argument varying from 8500 to 12595.
        if ((RandomDraw() & 63) == 13)
            PlaySoundAt(p.x, p.y, sound::kPloop1, 0, 8500 + static_cast<int32_t>(RandomDraw() & 4095));
        break;
    case 3:
        p.shield_channel = PlayLoopingSoundAt(p.x, p.y, sound::kShieldElec, volume, 0, p.shield_channel);
        break;
    case 4:
        p.shield_channel = PlayLoopingSoundAt(p.x, p.y, sound::kShield4, volume, 0, p.shield_channel);
        break;
    default:
        break;
    }
}

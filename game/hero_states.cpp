// The hero's state routine: which animation Pell or Rusk shows each tick, and
// the sequences that run as state machines of their own (transformation,
// exits, warps, death, the hurt reaction, poles, launchers and the carried
// and special states). Ordinary movement is in hero_moves.cpp.
#include "game/hero_states.h"

#include <algorithm>

#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/player.h"
#include "game/sound_channels.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "resources/resources.h"

namespace hero_states {

// Chooses what a player shows on a tick and steers the player while a sequence is in charge.
// UpdatePlayerState clears locks that input has overtaken, SelectState hands control to the first
// condition that holds, with ordinary movement last, and Tail winds down leftovers. The sequences
// keep their progress in counters and phases of the Player record, so they resume on the next
// tick. They hinge on anim_locked: Start sets it, Set and Start do nothing while it is set, and a
// one-shot counts as ended when it still shows with the lock gone.
uint16_t SetAnim(int32_t set, int32_t offset) {
    if (set < 0 || set >= static_cast<int32_t>(kAnimSetCount)) return 0;
    return static_cast<uint16_t>(anim_set_first[set] + static_cast<uint32_t>(offset));
}

// Both index limits must be tested before the record is read. A record without frames counts as
// not loaded and gives 0, which LastFrame turns into frame 0.
int32_t FrameCount(uint32_t anim) {
    if (anim >= anims_in_use || anim >= kAnimRecordSlots || !anim_records[anim].frames) return 0;
    return anim_records[anim].frame_count;
}

// Leaves frame_index and anim_ticks alone, so calling it again on later ticks with the same
// animation does not restart it.
void Set(Player& p, uint16_t anim, int32_t delay) {
    if (p.anim_locked) return;
    p.anim = anim;
    p.anim_delay = delay;
}

// Rewinds to frame 0 and takes the lock. A caller that must win over a running one-shot uses
// StartAtOnce, which drops the lock first.
void Start(Player& p, uint16_t anim, int32_t delay) {
    if (p.anim_locked) return;
    p.anim = anim;
    p.anim_delay = delay;
    p.frame_index = 0;
    p.anim_ticks = 0;
    p.anim_locked = 1;
}

// Ignores the lock and clears it, unlike Set and Start. The frame is stored in eight signed bits,
// so it must not exceed 127.
void Hold(Player& p, uint16_t anim, int32_t frame) {
    p.anim = anim;
    p.anim_delay = kHoldDelay;
    p.frame_index = static_cast<int8_t>(frame);
    p.anim_ticks = 0;
    p.anim_locked = 0;
}

} // namespace hero_states

namespace {

using namespace hero_states;

// Hero animation offsets (the same for both heroes).
enum HeroAnim : int32_t {
    kAirboardRide = 1,
    kStompLanding = 3,
    kDeath = 5,
    kLevelExit = 12,
    kLanding = 15,
    kTransformation = 19,
    kCarriedUpShotAfter = 21,
    kCarriedUpShot = 23,
    kCarriedStill1 = 24,
    kCarriedStill2 = 25,
    kCarriedShotAfter = 26,
    kCarriedShot = 27,
    kFlying = 28,
    kFlyingShotAfter = 29,
    kFlyingShot = 30,
    kHPoleSpin = 31,
    kHurt = 32,
    kSpinning = 67,
    kSlopeWalk = 68,
    kSlopeRun = 70,
    kSlopeFastRun = 71,
    kStanding = 76,
    kSpecialSecond = 77,
    kSpecialFirst = 79,
    kSwimSink = 81,
    kSwimLevel = 82,
    kSwimSinkStart = 83,
    kSwimRiseStart = 84,
    kSwimRise = 85,
    kHeldByObject = 86,
    kWarpStartFloor = 87,
    kWarpArriveAir = 88,
    kWarpEndAir = 89,
    kWarpStartAir = 90,
    kWarpArriveFloor = 91,
    kVPoleSpin = 92,
    kReversedWalk = 55,
    kStackThrown = 45,
    kStackCarrying = 44,
};

int32_t SignOf(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// The tile-centred position of a pole: 32 x tile + 15 px, with the tile
// taken as the position divided by 32 px and truncated toward zero.
int32_t PoleCentre(int32_t v) { return (v / (32 * kPx)) * (32 * kPx) + 15 * kPx; }

// A counter of exactly 0x8000 does not start the exit yet; 0x8001 does.
bool LevelEndExit(int32_t mode) {
    return level_state.level_end_mode == mode && level_state.level_end_counter > 0x8000;
}

// Steps 2 and 3: walk out of the level once on the floor. Returns true when
// the exit animation has ended this tick.
bool RunExit(Player& p, int32_t exit_anim, bool sounds) {
    p.direction = 1;
    p.carrier = 0;
    // A hanging player is pushed 4 px down and given downward speed, so that the fall to the floor
    // can begin.
    if (p.hang) {
        p.y = WrapAdd(p.y, 4 * kPx);
        p.speed_y = 4 * kPx;
    }
    // Sideways motion and upward speed are cancelled on each call, so an airborne player can only
    // drop; the animation waits until in_air clears.
    p.speed_x = p.accel_x = p.accel_y = 0;
    if (p.speed_y < 0) p.speed_y = 0;
    if (p.in_air) return false;
    // Without the Shows test the animation would return to frame 0 on each tick and not reach its
    // end.
    if (!Shows(p, exit_anim)) StartAtOnce(p, exit_anim, 6);
    if (sounds) {
        if (RunningFrameBegins(p, 1)) PlaySoundAt(WrapSub(p.x, 64 * kPx), p.y, sound::kCommonRevup, 128, 0);
        if (RunningFrameBegins(p, 10)) PlaySoundAt(WrapAdd(p.x, 64 * kPx), p.y, sound::kAmmoBulfl3, 127, 0);
    }
    if (!Ended(p, exit_anim)) return false;
    // The held animation still shows and is unlocked, so Ended stays true and later calls return
    // true as well. Callers must cope with that repetition.
    HoldOnLastFrame(p, exit_anim);
    return true;
}

// The phases run 0, 1, 2, -1 and back to 0: depart, wait and move, choose the arrival, finish.
// warp_request stays set until the last phase is done, which keeps SelectState coming back here.
void RunWarp(Player& p) {
    switch (p.warp_phase) {
    case 0:
        PlayAtPlayer(p, sound::kCommonTelport1, 128);
        StartAtOnce(p, p.warp_airborne ? kWarpStartAir : kWarpStartFloor, 5);
        p.warp_phase = 1;
        break;
    case 1:
        p.speed_x = p.speed_y = p.accel_x = p.accel_y = 0;
        if (!p.anim_locked) {
            // The departure's last frame is held before the jump, so the old animation stands
            // still until phase 2 starts the arrival on the next call.
            Hold(p, p.anim, LastFrame(p.anim));
            p.x = p.warp_target_x;
            p.y = p.warp_target_y;
            p.warp_phase = 2;
            p.camera_snap = 1;
        }
        break;
    case 2:
        // The air arrival needs both in_air and high_above_floor; a player just above the floor
        // gets the floor version.
        if (!p.in_air || !p.high_above_floor) {
            p.warp_airborne = 0;
            StartAtOnce(p, kWarpArriveFloor, 5);
        } else {
            p.warp_airborne = 1;
            StartAtOnce(p, kWarpArriveAir, 5);
        }
        PlayAtPlayer(p, sound::kCommonBubblgn1, 10);
        PlayAtPlayer(p, sound::kCommonTelport2, 128, 22050);
        p.warp_phase = -1;
        break;
    case -1:
        if (p.anim_locked) {
            // While the arrival animation runs, the fall is halved on each tick: 8 px becomes 4,
            // then 2, then 1.
            p.speed_x = 0;
            p.speed_y /= 2;
            p.accel_x = p.accel_y = 0;
        } else if (!p.warp_airborne) {
            HoldOnLastFrame(p, kWarpArriveFloor);
            p.warp_request = 0;
            p.warp_phase = 0;
        } else if (!p.in_air || p.hover > 0) {
            p.warp_airborne = 0;
            p.warp_request = 0;
            p.warp_phase = 0;
        } else {
            // The warp is not over yet: this animation shows until the player lands or hover rises
            // above 0, and the tests below the warp in SelectState stay out of reach.
            Set(p, kWarpEndAir, 5);
        }
        break;
    default:
        break;
    }
}

// The death sounds, on the first tick of a frame of the running death animation.
void PlayDeathSounds(const Player& p) {
    // The lock test silences an animation that has stopped on its last frame, and anim_ticks of 0
    // limits a sound to the first tick of its frame.
    if (!sound_enabled || !Shows(p, kDeath) || !p.anim_locked || p.anim_ticks != 0) return;
    const int32_t x = p.x, y = p.y;
    if (p.form == kFormPell) {
        switch (p.frame_index) {
        case 0: PlaySoundAt(x, y, sound::kCommonPreexpl1, 0, 0); break;
        case 2:
            PlaySoundAt(x, y, sound::kCommonPlopkork, 20, 0);
            PlaySoundAt(x, y, sound::kCommonBenzin1, 0, 0);
            break;
        case 5: PlaySoundAt(x, y, sound::kCommonBase1, 40, 0); break;
        case 9: PlaySoundAt(x, y, sound::kCommonDownfl2, 0, 0); break;
        case 11: PlaySoundAt(x, y, sound::kCommonHead, 50, 0); break;
        case 12: PlaySoundAt(WrapSub(x, 100 * kPx), y, sound::kCommonBase1, 128, 0); break;
        case 14: PlaySoundAt(WrapAdd(x, 100 * kPx), y, sound::kCommonBase1, 128, 14000); break;
        default: break;
        }
        return;
    }
    switch (p.frame_index) {
    case 1: PlaySoundAt(x, y, sound::kRuskSoundsBurp, 0, 0); break;
    case 4: PlaySoundAt(x, y, sound::kCommonStretch, 40, 10000); break;
    case 7: PlaySoundAt(x, y, sound::kCommonBenzin1, 0, 0); break;
    case 14:
        PlaySoundAt(WrapSub(x, 100 * kPx), y, sound::kCommonCup, 50, 9000);
        PlaySoundAt(x, y, sound::kCommonSteam, 50, 0);
        break;
    case 17: PlaySoundAt(WrapSub(x, 100 * kPx), y, sound::kCommonCup, 30, 8000); break;
    default: break;
    }
}

void RunHurt(Player& p) {
    p.idle_ticks = 0;
    // 70 marks the first tick, when the animation starts and the knockback is applied. Later ticks
    // count down, so the state lasts 70 ticks at most, or less if the animation ends first.
    if (p.hurt == 70) {
        StartAtOnce(p, kHurt, 4);
        const int32_t dir = p.direction;
        // Facing right at 6 px, the result is -2 - 3 = -5 px. The test is signed, so leftward
        // speeds take the first branch and get 4 px against the facing.
        p.speed_x = p.speed_x <= 2 * kPx ? -dir * 4 * kPx : WrapSub(-dir * 2 * kPx, p.speed_x / 2);
        // A player already moving up keeps that speed; one standing or falling is thrown up at 4
        // px.
        if (p.speed_y >= 0) p.speed_y = -4 * kPx;
        --p.hurt;
        return;
    }
    if (Ended(p, kHurt))
        p.hurt = 0;
    else
        --p.hurt;
    // Runs once, on the tick the counter reaches 0, since SelectState calls this only while hurt
    // is above 0.
    if (p.hurt <= 0) p.invulnerable = p.blink = -210;
}

// Rusk's pole whoops: one of three, or none for 3.
void PlayRuskWhoop(const Player& p) {
    static const int32_t kWhoops[3] = {sound::kRuskSoundsWoohoo, sound::kRuskSoundsOhoh, sound::kRuskSoundsHohoho1};
    const uint32_t r = RandomDraw() & 3;
    if (r < 3) PlayAtPlayer(p, kWhoops[r]);
}

void RunPole(Player& p, bool horizontal) {
    int32_t& ticks = horizontal ? p.hpole_ticks : p.vpole_ticks;
    // SelectState comes here for counters of 0 and above, so the else branch is the release and
    // runs at exactly 0. The counter itself is not changed here.
    if (ticks > 0) {
        p.speed_x = p.speed_y = p.accel_x = p.accel_y = 0;
        if (horizontal) {
            // Adding 15 px first moves the tile borders: x at 50 px gives 65, tile 2, centre 79
            // px, while the vertical pole gives tile 1 and 47 px. A centred 47 px becomes 62,
            // still tile 1, so repeating this does not drift.
            p.x = PoleCentre(WrapAdd(p.x, 15 * kPx));
            p.y = PoleCentre(WrapAdd(p.y, 15 * kPx));
        } else {
            p.x = PoleCentre(p.x);
            p.y = PoleCentre(p.y);
        }
    } else {
        if (horizontal) {
            p.speed_x = p.pole_exit_speed;
            p.x = WrapAdd(p.x, p.direction * 4 * kPx);
            p.input_lock = 70;
            p.speed_y = -kPx;
        } else {
            p.speed_y = p.pole_exit_speed;
            // The player is moved 8 px along the exit direction; an exit speed of 0 gives no
            // shift.
            p.y = WrapAdd(p.y, SignOf(p.pole_exit_speed) * 8 * kPx);
            p.speed_x = 0;
            p.input_lock = 35;
            p.accel_x = 0;
        }
        // Once the pole counters are negative, the spin_ticks test in SelectState carries the
        // spinning on for 35 ticks.
        p.spin_ticks = 35;
        if (sound_enabled) {
            if (p.form == kFormRusk) {
                // The draw adds 0 to 3, giving ids 167 to 170 here and 171 to 174 in the other
                // branch; both rely on the sound ids being consecutive.
                if (horizontal) PlayAtPlayer(p, sound::kCommonSwish1 + static_cast<int32_t>(RandomDraw() & 3));
                PlayRuskWhoop(p);
            } else if (horizontal) {
                PlayAtPlayer(p, sound::kCommonSwish5 + static_cast<int32_t>(RandomDraw() & 3));
            }
        }
    }
    // The spin quickens as the counter falls: 70 ticks give a delay of 7, 35 give 3, and below 20
    // it stays at 1. The sound's rate climbs likewise, from 26080 at 70 ticks to 44000 at 0.
    Set(p, horizontal ? kHPoleSpin : kVPoleSpin, std::max(1, ticks / 10));
    if (Shows(p, horizontal ? kHPoleSpin : kVPoleSpin) && FrameBegins(p, 0))
        PlayAtPlayer(p, sound::kCommonBirdfly, 0, WrapSub(44000, WrapMul(ticks, 256)));
}

void RunSwimming(Player& p) {
    // Each half pixel of speed takes one tick off the delay: 2 px gives 10 - 4 = 6, and from 3 px
    // on it stays at 4.
    const int32_t delay = std::max(4, 10 - Abs(p.speed_x) / 0x8000);
    if (p.speed_y < -2 * kPx) {
        // Rising and sinking each begin with a one-shot. While that runs, Set is refused by the
        // lock, so the repeating animation takes over only when the lead-in has ended.
        if (Shows(p, kSwimRise) || Shows(p, kSwimRiseStart))
            Set(p, kSwimRise, delay);
        else
            Start(p, kSwimRiseStart, 7);
    } else if (p.speed_y <= 2 * kPx) {
        Set(p, kSwimLevel, delay);
    } else if (Shows(p, kSwimSink) || Shows(p, kSwimSinkStart)) {
        Set(p, kSwimSink, delay);
    } else {
        Start(p, kSwimSinkStart, 7);
    }
}

// A holder slot from a restored record may name anything.
const GameObject* Holder(int32_t slot) {
    // Slot 0 counts as no holder, and a slot whose object has no behaviour is treated as empty.
    if (!objects || slot < 1 || slot >= object_capacity) return nullptr;
    const GameObject& o = objects[slot];
    return o.proc == Behaviour::None ? nullptr : &o;
}

void RunHeld(Player& p, const GameObject& holder) {
    p.idle_ticks = 0;
    p.x = holder.x;
    p.y = holder.y;
    p.speed_x = holder.speed_x;
    p.speed_y = holder.speed_y;
    p.direction = holder.aux4 < 0 ? -1 : 1;
    // Facing left mirrors the angle: aux1 of 100 gives frame 4 to the right and 156 / 25 = 6 to
    // the left. The clamp keeps odd aux1 values within frames 0 to 10.
    const int32_t f = p.direction > 0 ? holder.aux1 / 25 : WrapSub(256, holder.aux1) / 25;
    Hold(p, kHeldByObject, std::clamp(f, 0, 10));
}

void RunCarrier(Player& p) {
    if (!p.free_above || p.speed_y > 0) p.launched_by = 0;
    const int32_t interval = p.fire_interval;
    if (p.carrier >= 2) {
        // With an interval of 20, the shot shows up to tick 30, the pose after it from 31 to 45,
        // and the still pose from then on.
        if (p.fire_ticks <= WrapAdd(interval, 25)) {
            const bool up = p.fire_pose == 8;
            if (p.fire_ticks > WrapAdd(interval, 10)) {
                // The shot was begun with Start and may still hold the lock, which would make the
                // following Set do nothing.
                p.anim_locked = 0;
                Set(p, up ? kCarriedUpShotAfter : kCarriedShotAfter, 5);
            } else {
                Start(p, up ? kCarriedUpShot : kCarriedShot, interval / 2);
            }
        } else if (p.form == kFormRusk) {
            Set(p, kCarriedStill2, 7);
        } else {
            // Idle ticks 0 to 70 of each 140 show the first pose, 71 to 139 the second.
            Set(p, p.idle_ticks % 140 < 71 ? kCarriedStill1 : kCarriedStill2, 7);
        }
    } else if (p.carrier == 1) {
        if (p.fire_ticks <= WrapAdd(interval, 20))
            p.fire_ticks > WrapAdd(interval, 10) ? Set(p, kFlyingShotAfter, 5) : Set(p, kFlyingShot, interval / 2);
        else
            Set(p, kFlying, 4);
    } else if (p.carrier == -1) {
        // Other negative values leave the animation as it was.
        Set(p, kAirboardRide, 6);
    }
}

void RunSlopeWalk(Player& p) {
    const int32_t speed = Abs(p.speed_x);
    // Without run, even 8 px or more stays at the middle animation. The delay is 11 less the whole
    // pixels of speed, so 3 px gives 8 ticks.
    if (p.input_reverse_len > 0)
        Set(p, kReversedWalk, 6);
    else
        Set(p, speed >= 8 * kPx && p.run ? kSlopeFastRun : speed <= 4 * kPx ? kSlopeWalk : kSlopeRun, 11 - (speed >> 16));
}

// The tests 1 to 17 in order; the first that applies decides.
void SelectState(int player, Player& p) {
    if (p.morph_ticks) {
        p.idle_ticks = 0;
        if (Ended(p, kTransformation)) {
            p.morph_ticks = 0;
            Hold(p, kStanding, 0);
        } else if (!Shows(p, kTransformation)) {
            // Start, not StartAtOnce: a one-shot already running finishes before the
            // transformation begins.
            Start(p, kTransformation, 7);
        }
        return;
    }
    if (LevelEndExit(1)) {
        if (RunExit(p, kLevelExit, true)) {
            if (!NetworkGameRunning() && (game_player_count == 1 || game_mode < kBattleMode))
                level_exit_code = 6;
            else if (level_exit_code == 0)
                level_exit_code = 0x8000;
        }
        return;
    }
    if (LevelEndExit(2)) {
        if (RunExit(p, kWarpStartFloor, false)) {
            if (game_mode < kBattleMode)
                level_exit_code = 6;
            else if (level_exit_code == 0)
                level_exit_code = 0x8006;
            // Leaves the warp at its arrival phase, so RunWarp begins with the arrival animation
            // once this exit no longer applies.
            p.warp_phase = 2;
            p.warp_request = 1;
        }
        return;
    }
    if (p.warp_request) {
        RunWarp(p);
        return;
    }
    if (p.energy == 0) {
        RunDeathAndRespawn(player);
        // Comes after the death step because it reads the animation and frame that step leaves
        // behind.
        PlayDeathSounds(p);
        return;
    }
    if (p.hurt > 0) {
        RunHurt(p);
        return;
    }
    // A negative counter means no pole; 0 must still get in, as it is the tick of release.
    if (p.hpole_ticks >= 0) {
        RunPole(p, true);
        return;
    }
    if (p.vpole_ticks >= 0) {
        RunPole(p, false);
        return;
    }
    if (p.launch_ticks) {
        // The counter may have either sign and moves one step toward 0.
        p.launch_ticks -= SignOf(p.launch_ticks);
        p.idle_ticks = 0;
        Set(p, kSpinning, 4);
        p.fire_held = 0;
        p.fire_ticks = kNoRecentShot;
        return;
    }
    if (p.spin_ticks > 0) {
        --p.spin_ticks;
        p.idle_ticks = 0;
        if (!Shows(p, kSpinning)) Set(p, kSpinning, 4);
        p.fire_held = 0;
        p.fire_ticks = kNoRecentShot;
        return;
    }
    if (p.swimming == 1) {
        RunSwimming(p);
        return;
    }
    // If the slot names no usable holder, control falls through to the tests below instead of
    // stopping here.
    if (p.held_by) {
        if (const GameObject* holder = Holder(p.held_by)) {
            RunHeld(p, *holder);
            return;
        }
    }
    if (p.carrier) {
        RunCarrier(p);
        return;
    }
    if (p.special_move) {
        // Values 0 to 27 pick frames 0 to 6, four ticks each, and negative ones are raised to
        // frame 0. From 70 on the animation is left alone, but ordinary movement is still skipped.
        if (p.special_move < 28)
            Hold(p, kSpecialFirst, std::max(0, p.special_move / 4));
        else if (p.special_move < 70)
            Set(p, kSpecialSecond, 4);
        return;
    }
    if (p.rider) {
        if (p.rider < 0x8000)
            Set(p, kStackThrown, 4);
        else
            Set(p, kStackCarrying, 12);
        return;
    }
    if (p.slope && Abs(p.speed_x) > kPx) {
        RunSlopeWalk(p);
        return;
    }
    UpdateHeroMovement(player);
}

// Unlocks a landing the player runs out of, or an idle animation that input ended.
void Unlock(Player& p) {
    // 0x400 is 1/64 px, so nearly any sideways speed frees a landing.
    if (Abs(p.speed_x) > 0x400 && (Shows(p, kLanding) || Shows(p, kStompLanding)))
        p.anim_locked = 0;
    else if (p.idle_ticks == 0 && p.anim_locked && Shows(p, p.idle_anim))
        p.anim_locked = 0;
}

void Tail(Player& p) {
    // A stamp more than two ticks old means the action has stopped. The unsigned difference stays
    // right when game_ticks wraps.
    if (TicksSince(p.look_at) > 2) p.look_ticks = 0;
    if (TicksSince(p.push_at) > 2) p.push_ticks = 0;
    if (p.look_ticks == 0) {
        // Returns to 0 by 4 per tick without overshooting: 10, 6, 2, 0.
        if (p.look_offset > 0)
            p.look_offset = std::max(0, p.look_offset - 4);
        else if (p.look_offset < 0)
            p.look_offset = std::min(0, p.look_offset + 4);
    }
    // The bird of Rusk's idle leaves once he moves or has eaten it.
    if (p.form == kFormRusk && p.idle_prop_ticks > 0 && p.idle_ticks < 140) {
        if (p.idle_prop_offset == 0) p.idle_anim = 33;
        CountUp(p.idle_prop_offset);
        // Counting from 0, the offset passes 70 on the 71st tick; clearing idle_prop_ticks then
        // closes this branch.
        if (p.idle_prop_offset > 70) {
            p.idle_prop_ticks = 0;
            p.idle_prop_offset = 1;
        }
    }
}

} // namespace

void UpdatePlayerState(int player) {
    if (player < 0 || player >= kMaxPlayers) return;
    Player& p = players[player];
    // Must come before SelectState, whose Set and Start calls a stale lock would block. Tail comes
    // last because it reads the idle_ticks that the chosen state may just have reset.
    Unlock(p);
    SelectState(player, p);
    Tail(p);
}

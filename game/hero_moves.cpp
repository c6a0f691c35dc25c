// The hero's ordinary movement animations: standing, walking, skidding,
// pushing, crouching, looking up, balancing, revving up and dashing on the
// floor; jumping, falling, hovering, stomping and being thrown up in the
// air; hanging; and the idle animations of Pell and Rusk with Rusk's bird.
#include <algorithm>

#include "game/anim_frames.h"
#include "game/behaviours.h"
#include "game/game_state.h"
#include "game/hero_states.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

using namespace hero_states;

// Chooses the player's animation for each update from movement, input and shot timers, and plays
// the sounds tied to its frames. UpdateHeroMovement tests hanging, being launched, being airborne
// and standing on the floor in that order, and the first match handles the update. On the floor
// the choice is layered: FloorUnarmed or FloorArmed runs first, then one pose branch, then the
// dash release and walking steps. The counters in Player carry progress between updates, and some
// handlers also change speed, dash or look_offset, so they affect more than the picture.
enum HeroAnim : int32_t {
    kStompLanding = 3,
    kCrouch = 6,
    kCrouchShotAfter = 7,
    kCrouchShot = 8,
    kHandOverHand = 11,
    kFallStraight = 13,
    kStompFall = 14,
    kLanding = 15,
    kStandShot = 16,
    kStandUpShot = 17,
    kStandUpShotAfter = 18,
    kHangUpShotAfter = 21,
    kHangUpShot = 23,
    kHangStill1 = 24,
    kHangStill2 = 25,
    kHangShotAfter = 26,
    kHangShot = 27,
    kHover = 28,
    kHoverShotAfter = 29,
    kHoverShot = 30,
    kIdleFirst = 33,
    kAirShotAfter = 38,
    kAirShot = 39,
    kJumpStraight = 42,
    kBalance = 43,
    kLookUp = 47,
    kReversedWalk = 55,
    kPushing = 56,
    kStandShotAfter = 57,
    kRevUpStart = 58,
    kRevving = 59,
    kDashRelease = 60,
    kFallForward = 61,
    kJumpForward = 63,
    kSpinning = 67,
    kWalk = 68,
    kRun = 70,
    kFastRun = 71,
    kSkid = 72,
    kSkidStart = 73,
    kSkidEnd = 74,
    kSpinJump = 75,
    kStanding = 76,
    kReversedStand = 80,
};

// Rusk's idle offsets, and the bird visit's animations in set RUSK2.
constexpr int32_t kRuskBirdVisit = 35;
constexpr int32_t kRusk2Reach = 0, kRusk2Eat = 1, kRusk2Bird = 2;
// The object Rusk's offset-37 idle puts beside him.

bool Reversed(const Player& p) { return p.input_reverse_len > 0; }
// Standing on an object counts as blocked even without input, so both callers test
// input_horizontal first.
bool Blocked(const Player& p) {
    return (p.input_horizontal < 0 && !p.free_left) || (p.input_horizontal > 0 && !p.free_right) ||
           p.standing_on_object;
}
void MarkLooking(Player& p) {
    CountUp(p.look_ticks);
    p.look_at = static_cast<uint32_t>(game_ticks);
}
// A player standing against an obstacle is counted by FloorUnarmed and again here through
// Standing, so push_ticks passes its threshold of 16 sooner than one count per update would
// suggest.
void MarkPushing(Player& p) {
    CountUp(p.push_ticks);
    p.push_at = static_cast<uint32_t>(game_ticks);
}
int32_t WalkDelay(const Player& p) { return 11 - WholePx(p.speed_x); }

// +38 shortly after a shot, +39 while firing.
void AirShot(Player& p) {
    // A small fire_ticks means a recent shot. With fire_interval 20, values up to 30 show the
    // firing pose and larger ones the pose after it; InTheAir stops calling this above 40.
    if (p.fire_ticks > WrapAdd(p.fire_interval, 10))
        Set(p, kAirShotAfter, 5);
    else
        Set(p, kAirShot, p.fire_interval / 2);
}

// Landing, pushing and skidding while no shot is recent.
void FloorUnarmed(Player& p) {
    // The landing is judged by prev_speed_y because speed_y is already 0 whenever OnTheFloor runs.
    // A player still moving sideways at half a pixel or more gets no landing animation.
    if (p.prev_speed_y > 2 * kPx && Abs(p.speed_x) < kPx / 2) {
        p.idle_ticks = 0;
        if (p.since_stomp < 8)
            Start(p, kStompLanding, 4);
        else
            Start(p, kLanding, 2);
    }
    if (p.input_horizontal != 0 && Blocked(p)) {
        CountUp(p.push_ticks);
        if (p.push_ticks > 16) Set(p, kPushing, 8);
    } else {
        p.push_ticks = 0;
    }
    // Coasting at 1 px or more without acceleration starts a skid: the first update plays the
    // opening, later ones count skid_ticks. Once slower, the closing animation plays only if the
    // count reached 21 while kSkid still shows; a shorter skid just resets.
    if (p.accel_x == 0 && !Reversed(p)) {
        if (Abs(p.speed_x) >= kPx) {
            if (p.skid_ticks == 0) {
                Start(p, kSkidStart, 3);
                p.skid_ticks = 1;
            } else {
                Set(p, kSkid, 6);
                CountUp(p.skid_ticks);
            }
        } else if (p.skid_ticks >= 21 && Shows(p, kSkid)) {
            StartAtOnce(p, kSkidEnd, 3);
        } else {
            p.skid_ticks = 0;
        }
    } else {
        p.skid_ticks = 0;
        if (Shows(p, kSkidStart) || Shows(p, kSkidEnd)) p.anim_locked = 0;
    }
}

// A recent shot cuts landings and skids short by releasing their lock and clearing skid_ticks. The
// pose set here is provisional: when speed_x is 0, OnTheFloor goes on to a shot pose in the same
// update, unless the player is crouching.
void FloorArmed(Player& p) {
    p.skid_ticks = 0;
    if (Shows(p, kStompLanding) || Shows(p, kLanding) || Shows(p, kSkidStart) || Shows(p, kSkidEnd))
        p.anim_locked = 0;
    if (p.speed_x == 0)
        Set(p, Reversed(p) ? kReversedStand : kStanding, 6);
    else if (Reversed(p))
        Set(p, kReversedWalk, 6);
    else
        Set(p, Abs(p.speed_x) <= 4 * kPx ? kWalk : kRun, WalkDelay(p));
}

void Crouching(Player& p) {
    MarkLooking(p);
    // The view shifts only after 30 counts of looking. An offset left at -60 by looking up returns
    // at 3 per update, reaching 0 after 20 updates, then grows by 1 up to 60.
    if (p.look_ticks > 30) {
        if (p.look_offset < 0)
            p.look_offset += 3;
        else if (p.look_offset < 60)
            ++p.look_offset;
    }
    if (p.fire_ticks > WrapAdd(p.fire_interval, 15))
        Hold(p, kCrouch, 1);
    else if (p.fire_ticks > WrapAdd(p.fire_interval, 10))
        Set(p, kCrouchShotAfter, 5);
    else
        Set(p, kCrouchShot, p.fire_interval / 2);
}

// The dash counter is the charge. Between 2 and 15 nothing is set here, which leaves the opening
// animation to play on.
void RevUp(Player& p) {
    if (p.dash == 1) {
        Start(p, kRevUpStart, 4);
        return;
    }
    if (p.dash > 35)
        SpawnSparkParticle(WrapSub(p.x, p.direction * 6 * kPx), WrapAdd(p.y, 22 * kPx), -p.direction);
    // The delay shrinks as the charge grows: 16 gives 8, 40 gives 5, and from 72 on it is 1. The
    // lower bound keeps it from reaching zero at 80.
    if (p.dash > 15) Set(p, kRevving, std::max(1, 10 - p.dash / 8));
}

void Balance(Player& p) {
    CountUp(p.at_ledge);
    p.idle_ticks = 0;
    auto show_balance = [&p] {
        // The frame restarts only when balancing is not yet showing, and a locked animation is
        // left to finish first.
        if (!Shows(p, kBalance)) {
            if (p.anim_locked) return;
            p.frame_index = 0;
            p.anim_ticks = 0;
        }
        Set(p, kBalance, 5);
    };
    // The limit is one run of the animation now showing at 5 ticks a frame, so 8 frames allow 40
    // counts. After that Rusk's count starts again from 0 while the other forms just stand.
    if (p.at_ledge <= 5 * FrameCount(p.anim)) {
        show_balance();
    } else if (p.form == kFormRusk) {
        p.at_ledge = 0;
        show_balance();
    } else {
        Set(p, kStanding, 5);
    }
    if (Shows(p, kBalance) && FrameBegins(p, 1)) {
        if (p.form == kFormPell) PlayAtPlayer(p, sound::kPellSoundsBalance);
        if (p.form == kFormRusk) PlayAtPlayer(p, sound::kRuskSoundsWoohoo);
    }
}

void PellIdleSounds(const Player& p) {
    if (!p.anim_locked) return;
    const int32_t f = p.frame_index;
    // A frame can last several ticks; going on only when it begins keeps its sound from repeating
    // on each of them.
    if (!RunningFrameBegins(p, f)) return;
    if (Shows(p, 34)) {
        if (f == 7) PlayAtPlayer(p, sound::kCommonSwish6);
        if (f == 13 || f == 21) PlayAtPlayer(p, sound::kCommonEat1);
        if (f == 26) PlayAtPlayer(p, sound::kCommonEat3);
        if (f == 31) PlayAtPlayer(p, sound::kCommonDownfl2);
        if (f == 36) PlayAtPlayer(p, sound::kCommonImpact9);
    } else if (Shows(p, 35)) {
        if (f == 3) PlayAtPlayer(p, sound::kPellSoundsHey2);
        if (f == 11) PlayAtPlayer(p, sound::kPellSoundsIdle);
    } else if (Shows(p, 36)) {
        if (f == 3) PlayAtPlayer(p, sound::kPellSoundsPfoe);
    }
}

// While the chosen idle is showing, the lock tells whether it is still running. If another
// animation shows, a new idle is drawn at once, since OnTheFloor calls this only with idle_ticks
// above 210.
void PellIdle(Player& p) {
    if (Shows(p, p.idle_anim)) {
        if (p.anim_locked) {
            PellIdleSounds(p);
        } else {
            // The next idle animation comes 140 ticks after this one ended.
            p.idle_ticks = 70;
            Set(p, kStanding, 8);
        }
        return;
    }
    static const int32_t kChoices[5] = {36, 34, 35, 37, 33};
    const uint32_t pick = (RandomDraw() & 0x7FFF) % 5;
    // Only the last choice, offset 33, varies its delay, from 5 to 8; the others use 7.
    const int32_t delay = pick == 4 ? 8 - static_cast<int32_t>(RandomDraw() & 3) : 7;
    p.idle_anim = kChoices[pick];
    Start(p, p.idle_anim, delay);
}

void RuskIdleSounds(const Player& p) {
    if (Shows(p, 34) && RunningFrameBegins(p, 3)) {
        const int32_t s = (RandomDraw() & 1) ? sound::kRuskSoundsHohoho1 : sound::kRuskSoundsHappy;
        PlayAtPlayer(p, s, 0, 11025 + 256 * static_cast<int32_t>(RandomDraw() & 15));
    } else if (Shows(p, 36) && RunningFrameBegins(p, 5)) {
        PlayAtPlayer(p, sound::kRuskSoundsBurp, 0, 22050);
    }
}

void RuskIdle(int player, Player& p) {
    if (Shows(p, p.idle_anim)) {
        if (p.anim_locked) {
            RuskIdleSounds(p);
        } else {
            p.idle_ticks = 1;
            Set(p, kStanding, 8);
        }
        return;
    }
    // The bird visit keeps idle_ticks as its clock: its flight starts where
    // the choice was made, at the top of its arc 180 px to the right.
    const int32_t idle_at_choice = p.idle_ticks;
    // Clearing the counter here means another choice has to wait until it reaches 141 again. Only
    // the bird visit puts the old value back.
    p.idle_ticks = 0;
    p.anim_locked = 0;
    switch (RandomDraw() & 7) {
    case 1:
        p.idle_anim = 34;
        Start(p, 34, 8 - static_cast<int32_t>(RandomDraw() & 3));
        break;
    case 3:
        p.idle_anim = 36;
        Start(p, 36, 8);
        break;
    case 5: {
        p.idle_anim = 37;
        Start(p, 37, 8);
        // Slot 0 means nothing was spawned. Otherwise the object's behaviour is replaced, so it
        // does not act as ordinary debris.
        const int slot = SpawnObject(p.x, p.y, object_type::FLYING_DEBRIS, 0x8000 + player);
        if (slot) objects[slot].proc = Behaviour::RuskIdlePropBehaviour;
        break;
    }
    case 7:
        if (p.idle_prop_offset == 0) {
            p.idle_ticks = idle_at_choice;
            p.idle_anim = kRuskBirdVisit;
            Start(p, kRuskBirdVisit, 8);
        }
        break;
    default:
        // Half of the eight draws end here. If this idle was also the last one chosen, nothing
        // starts, so it does not play twice in a row and Rusk keeps standing.
        if (p.idle_anim != kIdleFirst) {
            p.idle_anim = kIdleFirst;
            Start(p, kIdleFirst, 8);
        }
        break;
    }
}

// The visit runs on idle_ticks: the bird flies in until 350, Rusk holds his reaching pose from
// 280, and the eating animation follows. OnTheFloor returns here as long as idle_anim stays
// kRuskBirdVisit.
void RuskBirdVisit(Player& p) {
    p.direction = 1;
    const int32_t t = p.idle_ticks;
    if (t < 350) {
        // At 141 the bird is 180 px ahead and at 349 it is 21 px ahead. The height below peaks
        // near the start, as a clock of 140 reads sine entry 256, a quarter of the 1024-entry
        // cycle.
        const int64_t ahead = 180 + (140 - int64_t{t}) * 16 / 21;
        const int32_t bx = WrapAdd(p.x, WrapMul(static_cast<int32_t>(ahead), kPx));
        const int32_t by = WrapSub(WrapAdd(p.y, 16 * kPx), WrapMul(100, sine_table[(t + 116) & 1023]));
        const int32_t frame = AnimFrameAt(SetAnim(anim_set::RUSK2, kRusk2Bird), (game_ticks & 63) / 8);
        SubmitSprite(bx, by, 3, 1, kSpritePlain, 0, frame);
        if ((game_ticks & 3) == 0 && (RandomDraw() & 15) == 0) PlaySoundAt(bx, by, sound::kRuskSoundsChirp, 0, 0);
        p.idle_prop_ticks = t;
        // The reaching pose moves on every 7 ticks, at 280, 287, 294 and 301, and then stays at 3
        // until the flight ends.
        if (t < 280)
            Set(p, kIdleFirst, 8);
        else
            Hold(p, SetAnim(anim_set::RUSK2, kRusk2Reach), std::min(3, (t - 280) / 7));
        return;
    }
    if (t > 558) p.idle_prop_ticks = 0;
    const uint16_t eat = SetAnim(anim_set::RUSK2, kRusk2Eat);
    if (p.anim != eat) {
        Start(p, eat, 8);
    } else if (!p.anim_locked) {
        // Changing idle_anim is what ends the visit; otherwise OnTheFloor would enter this method
        // again on the next update.
        p.idle_ticks = 0;
        p.idle_anim = kIdleFirst;
        return;
    }
    if (RunningFrameBegins(p, 10) || RunningFrameBegins(p, 15) || RunningFrameBegins(p, 20))
        PlayAtPlayer(p, sound::kRuskSoundsBirdsit);
    if (RunningFrameBegins(p, 26)) PlayAtPlayer(p, sound::kRuskSoundsEatbird);
}

// Standing with nothing else to do: pushing, looking up, standing up, standing.
void Standing(Player& p) {
    if (p.input_horizontal != 0 && Blocked(p)) {
        MarkPushing(p);
        Set(p, p.push_ticks > 16 ? kPushing : kStanding, 8);
    } else if (p.input_vertical < 0) {
        MarkLooking(p);
        Hold(p, kLookUp, p.look_ticks <= 7 ? 0 : 1);
        // Looking up mirrors Crouching: a positive offset falls by 4 per update, then by 1 down to
        // -60.
        if (p.look_ticks > 30) {
            if (p.look_offset > 0)
                p.look_offset = std::max(-60, p.look_offset - 4);
            else if (p.look_offset > -60)
                --p.look_offset;
        }
    } else if (p.crouch_at > static_cast<uint32_t>(game_ticks) - 4) {
        // This first crouch frame covers the counts 1 to 4 before Crouching takes over, and the 3
        // ticks after the crouch input ends. During ticks 0 to 3 the unsigned subtraction wraps,
        // so the test fails.
        Hold(p, kCrouch, 0);
    } else {
        Set(p, kStanding, 8);
    }
}

void OnTheFloor(int player, Player& p) {
    p.hover = 0;
    if (p.fire_ticks > WrapAdd(p.fire_interval, 10))
        FloorUnarmed(p);
    else
        FloorArmed(p);

    if (p.input_vertical > 0 && p.accel_x == 0) {
        CountUp(p.crouch_ticks);
        p.crouch_at = static_cast<uint32_t>(game_ticks);
    } else {
        p.crouch_ticks = 0;
    }

    // Crouching also waits for stomp_phase to pass 85, so a stomp that has just landed does not
    // turn straight into a crouch.
    if (p.crouch_ticks > 4 && p.stomp_phase > 85) {
        Crouching(p);
    } else if (p.speed_x != 0) {
        // Moving cancels a charge still building up, but negative values are kept because the
        // release check further down needs them.
        if (p.dash > 0) p.dash = 0;
    } else if (p.fire_ticks <= WrapAdd(p.fire_interval, 30)) {
        const bool after = p.fire_ticks > WrapAdd(p.fire_interval, 10);
        if (p.fire_pose == 8) {
            after ? Set(p, kStandUpShotAfter, 5) : Set(p, kStandUpShot, p.fire_interval / 2);
            MarkLooking(p);
        } else {
            after ? Set(p, kStandShotAfter, 5) : Set(p, kStandShot, p.fire_interval / 2);
        }
    } else if (Reversed(p)) {
        Set(p, kReversedStand, 7);
    } else if (p.dash >= 1) {
        RevUp(p);
    } else if (p.at_ledge > 0) {
        Balance(p);
    } else if (p.form == kFormRusk && p.idle_anim == kRuskBirdVisit) {
        // This must come before the idle_ticks test, because the visit keeps that counter above
        // 141 and RuskIdle would otherwise take over.
        RuskBirdVisit(p);
    } else if (p.form == kFormPell && p.idle_ticks > 210) {
        PellIdle(p);
    } else if (p.form == kFormRusk && p.idle_ticks >= 141) {
        RuskIdle(player, p);
    } else if (p.form == kFormRusk && Shows(p, p.idle_anim) && p.anim_locked) {
        // Starting an idle resets idle_ticks, so the branch above no longer applies while it
        // plays. This one keeps its sounds going and stops Standing from replacing it.
        RuskIdleSounds(p);
    } else {
        Standing(p);
    }

    // Adding 1000 makes the release start once: -1032 becomes -32, which no longer passes the
    // test.
    if (p.dash < -1000) {
        Start(p, kDashRelease, 2);
        p.dash += 1000;
    }
    // This runs last, so an accelerating player gets a walking or pushing animation after whatever
    // the branches above chose.
    if (Abs(p.speed_x) > kPx / 4 && p.accel_x != 0) {
        if (p.standing_on_object) MarkPushing(p);
        if (p.push_ticks >= 17)
            Set(p, kPushing, 8);
        else if (Reversed(p))
            Set(p, kReversedWalk, 6);
        else {
            const int32_t speed = Abs(p.speed_x);
            // Up to 4 px is a walk and anything faster a run; the fast run needs both 8 px and the
            // run input.
            Set(p, speed >= 8 * kPx && p.run ? kFastRun : speed <= 4 * kPx ? kWalk : kRun, WalkDelay(p));
        }
    }
}

void InTheAir(Player& p) {
    p.crouch_ticks = 0;
    const int32_t interval = p.fire_interval;
    const int32_t speed = Abs(p.speed_x);
    // Rising or at the top of the arc. The forward jump is held on frame 0 first, then runs
    // quickly, and is held on frame 7 once past frame 6.
    if (p.speed_y < 1) {
        if (p.fire_ticks <= WrapAdd(interval, 20)) {
            AirShot(p);
        } else if (speed < kPx / 2) {
            p.double_jumped ? Set(p, kSpinJump, 3) : Set(p, kJumpStraight, 8);
        } else if (speed <= 8 * kPx || p.run == 0) {
            if (p.double_jumped)
                Set(p, kSpinJump, 8);
            else if (!Shows(p, kJumpForward))
                Hold(p, kJumpForward, 0);
            else if (p.frame_index > 6)
                Hold(p, kJumpForward, 7);
            else
                Set(p, kJumpForward, 1);
        } else {
            if (!Shows(p, kSpinning) && p.form == kFormRusk) {
                const uint32_t r = RandomDraw() & 3;
                if (r == 0) PlayAtPlayer(p, sound::kRuskSoundsWoohoo);
                if (r == 1) PlayAtPlayer(p, sound::kRuskSoundsOhoh);
            }
            Set(p, kSpinning, 8);
        }
        return;
    }
    // Above 49 no stomp is under way and this is a plain fall or hover. Values 0 to 49 are the
    // stomp itself, and a negative value leaves the animation as it is.
    if (p.stomp_phase > 49) {
        if (p.hover > 0) {
            if (p.fire_ticks <= WrapAdd(interval, 20))
                p.fire_ticks > interval ? Set(p, kHoverShotAfter, 5) : Set(p, kHoverShot, interval / 2);
            else
                Set(p, kHover, 4);
        } else if (p.fire_ticks > WrapAdd(interval, 20)) {
            Set(p, speed < kPx ? kFallStraight : kFallForward, 8);
        } else {
            AirShot(p);
        }
        return;
    }
    if (p.stomp_phase < 0) return;
    const int32_t phase = p.stomp_phase;
    if (phase >= 5) {
        // The view drops in three stages: from -60 it takes 10 updates to reach 0, 5 more to reach
        // 20 and another 20 to reach 60.
        if (p.look_offset < 0)
            p.look_offset += 6;
        else if (p.look_offset < 20)
            p.look_offset += 4;
        else if (p.look_offset < 60)
            p.look_offset += 2;
        MarkLooking(p);
    }
    if (phase >= 40) {
        if (phase == 40) PlayAtPlayer(p, sound::kCommonDown, 32, 33075);
        Set(p, kStompFall, std::min(4, (phase - 40) / 8 + 1));
    } else {
        // The spin speeds up before the drop: the delay is 5 for phases 0 to 15, 4 up to 31 and 3
        // up to 39.
        Set(p, kSpinJump, 5 - phase / 16);
    }
}

void ThrownUp(Player& p) {
    p.idle_ticks = 0;
    // A ceiling or an upward speed below 1 px ends the launch, so a player still airborne is
    // handled by InTheAir from the next update.
    if (!p.free_above || p.speed_y > -kPx) p.launched_by = 0;
    if (p.fire_ticks <= WrapAdd(p.fire_interval, 20))
        AirShot(p);
    else
        Set(p, kSpinJump, std::max(1, p.speed_y / kPx + 10));
}

void Hanging(Player& p) {
    const int32_t interval = p.fire_interval;
    if (p.fire_ticks <= WrapAdd(interval, 25)) {
        const bool up = p.fire_pose == 8;
        if (p.fire_ticks > WrapAdd(interval, 10)) {
            p.anim_locked = 0;
            Set(p, up ? kHangUpShotAfter : kHangShotAfter, 5);
        } else {
            Start(p, up ? kHangUpShot : kHangShot, interval / 2);
        }
        // Firing stops the player on the spot, for as long as fire_ticks stays within 25 of the
        // interval.
        p.speed_x = p.accel_x = 0;
        return;
    }
    if (p.speed_x == 0) {
        if (p.form == kFormRusk)
            Set(p, kHangStill2, 7);
        else
            Set(p, p.idle_ticks % 140 < 71 ? kHangStill1 : kHangStill2, 7);
        return;
    }
    // Hand over hand: the speed swells and ebbs with the frames.
    const int32_t swing = sine_table[(p.frame_index & 15) * 64];
    // Sixteen frames span the whole sine cycle. Frame 4 reads entry 256, the peak, so 1 px becomes
    // 2, or 4 when running. Speeds below 1 px are left alone.
    const int32_t factor = p.run ? 2 : 1;
    if (p.speed_x >= kPx)
        p.speed_x = WrapMul(WrapAdd(kPx, swing), factor);
    else if (p.speed_x <= -kPx)
        p.speed_x = WrapMul(WrapSub(-kPx, swing), factor);
    Set(p, kHandOverHand, 4);
    if (Shows(p, kHandOverHand) && (FrameBegins(p, 2) || FrameBegins(p, 7))) PlayAtPlayer(p, sound::kCommonStep, 20, 8000);
}

} // namespace

namespace hero_states {

// If the player is neither hanging, launched nor airborne but speed_y is not 0, no handler runs
// and the animation stays unchanged for this update.
void UpdateHeroMovement(int player) {
    Player& p = players[player];
    if (p.hang)
        Hanging(p);
    else if (p.launched_by)
        ThrownUp(p);
    else if (p.in_air)
        InTheAir(p);
    else if (p.speed_y == 0)
        OnTheFloor(player, p);
}

} // namespace hero_states

// The state routines of the two morphed forms: the bird, which flies,
// charges and swoops and comes back as a bird when it dies, and the frog,
// which hops, shows its tongue and croaks, and dies back into its hero.
#include <algorithm>

#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/hero_states.h"
#include "game/object_array.h"
#include "game/player.h"
#include "platform/platform.h"
#include "platform/wrap32.h"

namespace {

using namespace hero_states;

// Chooses animation, speed and outcome for one tick of a morphed player. Both Update routines test
// the player's condition in a fixed order, and the first case that holds takes the tick: level
// end, no energy, hurt, then flight for the bird; transformation, no energy, hurt, air, then
// ground for the frog. Both forms share the hurt countdown, where 70 marks a fresh hit and lower
// positive values a reaction under way. The croak counter lies outside the Player record, so
// callers of NextFrogCroakSound step through one common sequence.
enum BirdAnim : int32_t { kBirdSwoop = 0, kBirdCharge = 1, kBirdDeath = 5, kBirdFlying = 9, kBirdHurt = 10 };

enum FrogAnim : int32_t {
    kFrogFalling = 0,
    kFrogHurt = 1,
    kFrogResting = 2,
    kFrogFromPell = 3,
    kFrogJumpTop = 4,
    kFrogJumping = 5,
    kFrogHardLanding = 6,
    kFrogTongueDiagonal = 7,
    kFrogTongueForward = 8,
    kFrogTongueUp = 9,
    kFrogFromRusk = 10,
    kFrogHopping = 11,
};

int32_t FullEnergy() { return game_mode == kCaptureTheFlagMode ? 3 : 5; }

// Ends the hurt reaction once its one-shot has played, then protects the player a while.
void CountHurtDown(Player& p, int32_t hurt_anim) {
    // Whichever comes first ends the reaction: the animation's end clears hurt at once, otherwise
    // it counts down from 69.
    if (Ended(p, hurt_anim))
        p.hurt = 0;
    else
        --p.hurt;
    if (p.hurt <= 0) p.invulnerable = p.blink = -210;
}

void BirdFlight(Player& p) {
    // Above 2 px per tick the sign of speed_x is certain, so it can give the charge its side: -3
    // px becomes -4 px.
    if (p.fire_held && Abs(p.speed_x) > 2 * kPx) {
        const int32_t side = p.speed_x > 0 ? 1 : -1;
        p.speed_x = side * 4 * kPx;
        if (p.input_vertical > 0) {
            Set(p, kBirdSwoop, 6);
            p.speed_y = 4 * kPx;
        } else {
            Set(p, kBirdCharge, 6);
            p.speed_y = 0;
        }
        return;
    }
    Set(p, kBirdFlying, 6);
}

void BirdHurt(Player& p) {
    if (p.hurt == 70) {
        StartAtOnce(p, kBirdHurt, 6);
        const int32_t dir = p.direction;
        // Facing right, a speed of 1 px becomes -4 px, while 6 px becomes -3 - 2 = -5 px. Leftward
        // speeds are negative and so take the first form.
        p.speed_x = p.speed_x <= 2 * kPx ? -dir * 4 * kPx : WrapSub(-(p.speed_x / 2), dir * 2 * kPx);
        p.frame_index = 0;
        p.hover = 0;
        p.accel_y = 0;
        p.speed_y = WrapSub(p.speed_y, 4 * kPx);
        // Leaving 70 keeps this setup from running again on the next tick.
        p.hurt = 69;
        return;
    }
    CountHurtDown(p, kBirdHurt);
    // Pulls back a quarter pixel per tick, so an upward kick of 4 px is spent after 16 ticks.
    if (p.speed_y < 0) p.speed_y = WrapAdd(p.speed_y, 0x4000);
}

// The bird's own death: back at once as a bird while lives remain.
void BirdDeath(int player, Player& p) {
    if (!Shows(p, kBirdDeath)) Start(p, kBirdDeath, 6);
    if (!Ended(p, kBirdDeath)) return;
    if (p.lives > 0) {
        p.hurt = 0;
        p.invulnerable = p.blink = -350;
        // Energy above 0 is what ends the death state, since UpdateBirdPlayerState comes here only
        // at 0.
        p.energy = static_cast<int8_t>(FullEnergy());
        DeactivateAllObjects();
        p.has_companion_bird = 0;
        p.boss = 0;
        if (game_mode == kBattleMode || game_mode == kCaptureTheFlagMode) {
            PlaceAtRandomStart(player);
        } else {
            p.x = p.restart_x;
            p.y = p.restart_y;
        }
        // NormalCamera then takes the new place outright for a tick instead of averaging it with
        // the old one.
        p.camera_snap = 1;
    } else if (game_mode == kSinglePlayerMode && level_exit_code == 0) {
        level_exit_code = 0x8005;
    }
    HoldOnLastFrame(p, kBirdDeath);
}

// A bird cannot finish a level: the level end ends its game.
void BirdLevelEnd(Player& p) {
    if (!Shows(p, kBirdDeath)) StartAtOnce(p, kBirdDeath, 6);
    if (!Ended(p, kBirdDeath)) return;
    // Modes below kBattleMode overwrite an exit code already set; the others fill it only while it
    // is 0.
    if (game_mode < kBattleMode)
        level_exit_code = 5;
    else if (level_exit_code == 0)
        level_exit_code = 0x8005;
    HoldOnLastFrame(p, kBirdDeath);
}

void PlayCroak(const Player& p) { PlayAtPlayer(p, NextFrogCroakSound()); }

void FrogHurt(Player& p) {
    p.idle_ticks = 0;
    if (p.hurt == 70) {
        StartAtOnce(p, kFrogHurt, 7);
        p.speed_x = -p.direction * 4 * kPx;
        p.speed_y = WrapSub(p.speed_y, 4 * kPx);
        p.hurt = 69;
        return;
    }
    CountHurtDown(p, kFrogHurt);
}

// Rising frames follow the speed: -7 px holds frame 0, -5 px frame 1 and -3 px frame 2. Slower
// rises and falls below 1 px show the top of the jump.
void FrogInTheAir(Player& p) {
    const int32_t vy = p.speed_y;
    if (vy < -6 * kPx)
        Hold(p, kFrogJumping, 0);
    else if (vy < -4 * kPx)
        Hold(p, kFrogJumping, 1);
    else if (vy <= -2 * kPx)
        Hold(p, kFrogJumping, 2);
    else if (vy < kPx)
        Set(p, kFrogJumpTop, 6);
    else
        Set(p, kFrogFalling, 6);
}

void FrogOnTheGround(Player& p) {
    if (p.fire_ticks <= 41) {
        const int32_t tongue = p.weapon == 0 ? kFrogTongueUp : p.weapon == 1 ? kFrogTongueDiagonal : kFrogTongueForward;
        Set(p, tongue, 3);
    } else if (p.idle_ticks < 141 && p.speed_x == 0) {
        Hold(p, kFrogResting, 0);
    } else if (p.speed_x != 0) {
        // The faster the hop, the smaller this value: 3 whole pixels give 3, and from 5 on it
        // stays at 1.
        Set(p, kFrogHopping, std::max(1, 6 - WholePx(p.speed_x)));
        if (Shows(p, kFrogHopping) && FrameBegins(p, 6)) PlayCroak(p);
    } else {
        Set(p, kFrogResting, 8);
        // A still frog holds its first frame up to 140 idle ticks, is animated from 141, and past
        // 280 starts the cycle over.
        if (p.idle_ticks > 280) p.idle_ticks = 0;
        if (Shows(p, kFrogResting) && FrameBegins(p, 5)) PlayAtPlayer(p, sound::kFrogFrog);
    }
}

int32_t frog_croak_counter = 0;

} // namespace

int32_t NextFrogCroakSound() {
    static const int32_t kCroaks[10] = {215, 216, 215, 217, 215, 218, 215, 219, sound::kAmmoBlub1, sound::kAmmoBlub1};
    // Advances before reading, so the first call gives entry 1, 216, and the tenth wraps to entry
    // 0, 215.
    frog_croak_counter = (frog_croak_counter + 1) % 10;
    return kCroaks[frog_croak_counter];
}

void UpdateBirdPlayerState(int player) {
    if (player < 0 || player >= kMaxPlayers) return;
    Player& p = players[player];
    p.carrier = 1;
    p.hang = 0;
    // Tested before energy, so a bird that dies as the level ends does not respawn.
    if (level_state.level_end_mode != 0) {
        BirdLevelEnd(p);
    } else if (p.energy == 0) {
        BirdDeath(player, p);
    } else if (p.hurt < 1) {
        BirdFlight(p);
    } else {
        BirdHurt(p);
    }
}

void UpdateFrogPlayerState(int player) {
    if (player < 0 || player >= kMaxPlayers) return;
    Player& p = players[player];
    p.dash = p.special_move = p.hang = p.run = 0;
    // Returns before the energy and hurt tests, so both wait until the transformation is over.
    if (p.morph_ticks) {
        // The transformation shows the chosen hero, whatever form came before.
        const int32_t anim = p.character == kFormPell ? kFrogFromPell : kFrogFromRusk;
        if (Ended(p, anim))
            HoldOnLastFrame(p, anim);
        else if (!Shows(p, anim))
            Start(p, anim, 7);
        return;
    }
    if (p.energy == 0) {
        p.speed_x = p.accel_x = p.accel_y = 0;
        if (p.speed_y < 0) p.speed_y = 0;
        RunDeathAndRespawn(player);
        return;
    }
    if (p.hurt > 0) {
        FrogHurt(p);
        return;
    }
    // With speed_y at 0 the frog counts as landed even while in_air is 1. The force of the landing
    // is therefore read from prev_speed_y, and more than 4 px makes it a hard one.
    if (p.in_air == 1 && p.speed_y != 0) {
        FrogInTheAir(p);
    } else if (p.prev_speed_y <= 4 * kPx) {
        FrogOnTheGround(p);
    } else {
        PlayCroak(p);
        Start(p, kFrogHardLanding, 4);
    }
}

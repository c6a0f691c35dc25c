// Level devices: generators, the gem ring, ambient sounds and the bubbler,
// the lights and the fire sound, the coin warp and the snow generator, the
// capture-the-flag flags, Rusk's idle prop and the companion bird with its cage.
#pragma once
#include <cstdint>
#include "resources/sound_ids.h"

// --- Generators, gem ring, ambient sound and bubbler ------------------------------------------

void ObjectGeneratorBehaviour(int slot);
void PickupGeneratorBehaviour(int slot);
void GemRingBehaviour(int slot);
void AmbientSoundBehaviour(int slot);
void BubblerBehaviour(int slot);

// --- Lights and the fire sound ------------------------------------------------------------------

void StaticLightBehaviour(int slot);
void PulsingLightBehaviour(int slot);
void FireSoundBehaviour(int slot);

// --- Coin warp and snow -------------------------------------------------------------------------

void CoinWarpBehaviour(int slot);
void SnowGeneratorBehaviour(int slot);
// The game_ticks value on which a snow generator last ran (a second one in a
// level sees its own tick taken and goes).
extern int32_t snow_last_tick;

// --- Capture the flag ---------------------------------------------------------------------------

void FlagBaseBehaviour(int slot);

// --- Rusk's idle prop ------------------------------------------------------------------------

void RuskIdlePropBehaviour(int slot);

// --- Companion bird and bird cage ------------------------------------------------------------

void BirdCageBehaviour(int slot);
void CompanionBirdBehaviour(int slot);
// The bird's steps, one per state.
void BirdFollowStep(int slot);
void BirdDiveStep(int slot);
void BirdPerchStep(int slot);
void BirdLeaveStep(int slot);
void BirdDeathStep(int slot);
void FeatherBehaviour(int slot);

// --- Sound ids the devices play ----------------------------------------------------------------


// The level machinery: pinball bumpers and paddles, the rolling rock and the
// steam vent, destructible and trigger scenery, falling poles, chained
// platforms and spike balls, the bridge and the vine.
#pragma once
#include <cstdint>

// --- Pinball ---------------------------------------------------------------------------------
void PinballBumperBehaviour(int slot);
void PinballPaddleBehaviour(int slot);

// --- Rolling rock and steam vent ------------------------------------------------------------
void RollingRockBehaviour(int slot);
void SteamJetBehaviour(int slot);

// --- Scenery and poles -------------------------------------------------------------------------
void DestructSceneryBehaviour(int slot);
void TriggerScenery(int slot);
void FallingPoleBehaviour(int slot);

// --- Chains ------------------------------------------------------------------------------------
void PlatformBehaviour(int slot);
void SpikeBall3DBehaviour(int slot);

// --- Bridge and vine -----------------------------------------------------------------------
void BridgeBehaviour(int slot);
void VineBehaviour(int slot);

// The sound ids the machinery plays.
namespace sound_id {
constexpr int32_t COMMON_COLLAPS = 78;
constexpr int32_t COMMON_DAMPED1 = 82;
constexpr int32_t COMMON_LANDPOP = 127;
constexpr int32_t PINBALL_BELL = 342;
constexpr int32_t ROCK_ROCK1 = 387;
constexpr int32_t SMALTREE_GROUND = 397;
constexpr int32_t STEAM_STEAM = 425;
} // namespace sound_id

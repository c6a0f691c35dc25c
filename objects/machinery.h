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

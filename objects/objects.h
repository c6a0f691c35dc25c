// Object behaviours: the shared steps every behaviour builds on, and the
// behaviours of the effects and debris.
#pragma once
#include <cstdint>

#include "game/records.h"
#include "resources/sound_ids.h"

// --- Frames of an object's animation ------------------------------------------------------

// "Animated every n ticks" (n a power of two): on ticks that are a multiple of
// n the frame index advances; an index at or past the frame count wraps to 0;
// then frame is set from the index.
void AnimateObject(GameObject& o, int32_t n);
// Sets frame from frame_index (0 when the index is outside the animation).
void SetObjectFrame(GameObject& o);

// --- The common answers to the states set from outside ------------------------------------

// Ends a killed object: an enemy with a kill animation plays it, anything else goes at once.
void KillObject(int slot);
// Frees the slot; an object the event map placed gets its event back so it spawns again.
void DeactivateObject(int slot);
// Frozen in the common way: counts freeze down, thaws into saved_state, drawn.
void FrozenStep(int slot);
// What the shared tail does with a frozen object.
enum class FrozenTail { Ignored, Step, Shatter, Thaw };
// The answers most behaviours give the states set from outside, run from the
// default of their state switch: STATE_KILL ends the object (KillObject),
// STATE_DEACTIVATE frees it (DeactivateObject), STATE_FREEZE takes the step
// `frozen` names (FrozenStep, or FrozenEnemyStep shattering or thawing) and,
// with `stuck`, STATE_STUCK steps in place (StuckEnemyStep). Other states do nothing.
void CommonStateTail(int slot, FrozenTail frozen = FrozenTail::Ignored, bool stuck = false);

// --- Shared behaviours and steps -----------------------------------------------------------

void KillAnimBehaviour(int slot);
// The kill animation timed by the object's own counter, with a fading light;
// called every tick by the behaviour that owns the object.
void PlayKillAnimWithFlash(int slot);
// A short growing light at a 16.16 position (nothing with the low-detail option).
void SpawnLightFlash(int32_t x, int32_t y);
void LightFlashBehaviour(int slot);
// One tick of walking, falling, turning, animating and drawing a ground walker.
void WalkerStep(int slot);
// One tick of a falling or sliding pickup, with its drawing.
void PickupFallStep(int slot);
// Animates and draws a floating pickup bobbing up and down.
void DrawBobbingPickup(int slot);

// --- Effects and debris --------------------------------------------------------------------

void ShardBehaviour(int slot);
void BoneDebrisBehaviour(int slot);
void FlyingDebrisBehaviour(int slot);
void OneShotEffectBehaviour(int slot);
void SmokeRingBehaviour(int slot);
void BubbleBehaviour(int slot);
void FallingPieceBehaviour(int slot);

// --- Sound ids the object code plays ---------------------------------------------------------


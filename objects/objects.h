// Object behaviours: the shared steps every behaviour builds on, and the
// behaviours of the effects and debris.
#pragma once
#include <cstdint>

#include "game/records.h"

// --- Ids read from object words ---------------------------------------------------------------
// Creator, special and aux words come from save games and level parameters, so
// every id is checked before it is followed.

// The player record of an id 0x8000 + n with n below 32; nullptr for anything else.
Player* PlayerFromId(int32_t id);
// The record in slot 1..object_capacity - 1 (a freed slot is read as it lies);
// nullptr for anything else.
GameObject* ObjectFromSlot(int32_t slot);

// --- Frames of an object's animation ------------------------------------------------------

// The frame count of a loaded animation; 0 for any other number.
int32_t AnimFrameCount(uint32_t anim);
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
// Scatters ice shards around an object (target below 0x8000 is a slot) or a
// player (0x8000 + n) and ends its freeze. size 0 and 1 are the big showers.
void ShatterFrozenObject(int32_t target, int32_t size);

// Tells the other machines what became of the copter (network games only).
void SendCopterState(int slot);

// --- Effects and debris --------------------------------------------------------------------

void ShardBehaviour(int slot);
void BoneDebrisBehaviour(int slot);
void FlyingDebrisBehaviour(int slot);
void OneShotEffectBehaviour(int slot);
void SmokeRingBehaviour(int slot);
void BubbleBehaviour(int slot);
void FallingPieceBehaviour(int slot);

// --- Sound ids the object code plays ---------------------------------------------------------

namespace sound_id {
constexpr int32_t COMMON_BASE1 = 66;
constexpr int32_t COMMON_COIN = 77;
constexpr int32_t COMMON_ICECRUSH = 114;
// The contact, damage and hurt rules.
constexpr int32_t AMMO_BUL1 = 9;           // ricochets 9..12
constexpr int32_t COMMON_BUBBLGN1 = 74;
constexpr int32_t COMMON_BURN = 75;
constexpr int32_t COMMON_DRINKRUSKZ1 = 85; // 85..88
constexpr int32_t COMMON_EAT1 = 89;        // 89..92
constexpr int32_t COMMON_ELECTRICHIT = 95;
constexpr int32_t COMMON_GLASS2 = 106;
constexpr int32_t COMMON_HARP1 = 108;
constexpr int32_t COMMON_HOLYFLUT = 112;
constexpr int32_t COMMON_PICKUP1 = 138;
constexpr int32_t COMMON_PICKUPW1 = 140;
constexpr int32_t COMMON_SHIELD1 = 152;
constexpr int32_t COMMON_SHLDOF3 = 155;
constexpr int32_t COMMON_SPLAT1 = 158;     // 158..161
constexpr int32_t DOG_AGRESSIV = 194;
constexpr int32_t FROG_PELL2FROG = 218;
constexpr int32_t PELLSOUNDS_HEY1 = 267;   // 267..270
constexpr int32_t PELLSOUNDS_PELLV1 = 272; // 272..275
constexpr int32_t PELLSOUNDS_JUMMY = 276;
constexpr int32_t RUSH_RUSH = 388;
constexpr int32_t SKELETON_BONE1 = 390;    // 390..393
constexpr int32_t SMALTREE_FALL = 396;
constexpr int32_t RUSKSOUNDS_AUTSCH1 = 404;
constexpr int32_t RUSKSOUNDS_AUTSCH2 = 405;
constexpr int32_t RUSKSOUNDS_HAPPY = 412;
constexpr int32_t RUSKSOUNDS_OOOH = 419;
constexpr int32_t TURTLE_HITSHELL = 441;
} // namespace sound_id

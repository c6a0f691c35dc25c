// The player topics' routines that call one another across files: resets and
// the morph, the driver, the per-form state routines, firing, messages and
// hurting.
#pragma once
#include <cstdint>

#include "game/records.h"
#include "resources/anim_sets.h" // the forms

// --- Resets, morph and respawn ---------------------------------------------------------
// Turns the player into the form (8 bird, 46 frog, 54 Pell, 85 Rusk; any other
// value: back to the chosen character).
void SetPlayerMorph(int player, int32_t form);
void ResetPlayer(int player);
void PreparePlayerForLevel(int player);
void PreparePlayerForRound(int player);
void RestorePlayerForRespawn(int player);
// The death-and-respawn sequence the hero and frog state routines run while
// the player's energy is 0.
void RunDeathAndRespawn(int player);

// --- The per-tick driver -----------------------------------------------------------------
void UpdateShieldSound(int player);

// --- State routines of the forms ------------------------------------------------------
void UpdatePlayerState(int player);
void UpdateBirdPlayerState(int player);
void UpdateFrogPlayerState(int player);
// The next sound of the frogs' croak table; one counter serves every player.
int32_t NextFrogCroakSound();

// --- Firing ----------------------------------------------------------------------------------
// net_id 0 when the local driver fires.
void FireFromGunSpot(int player, int32_t net_id);

// --- Messages --------------------------------------------------------------------------------
void ClearPlayerMessages(int player);
// The player's message slot for the kind.
MessageSlot* FindMessageSlot(int player, int32_t kind);

// --- Hurting and rewards ---------------------------------------------------------------
// Hurts the player; attacker 0 is the level, 1..0x7FFF an object's slot,
// 0x8000 + n player n. 1 when the hit was taken, 0 when the player was protected.
int32_t HurtPlayer(int player, int32_t attacker);
// Credits the object's points to the player id (0x8000 + n).
void AwardObjectPoints(int slot, int32_t player_id);

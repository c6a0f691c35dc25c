// Player shots and the explosives: their flight, ricochets, bounces, flames,
// rings and sprays, and the missiles, seekers, bombs, TNT and the banana.
#pragma once
#include <cstdint>

#include "game/records.h"
#include "resources/sound_ids.h"

// --- Behaviour procedures ------------------------------------------------------------------

void ShotBehaviour(int slot);
void WaveShotBehaviour(int slot);
void ShortRangeHitBehaviour(int slot);
void BouncingShotBehaviour(int slot);
void PoweredBouncingShotBehaviour(int slot);
void DriftingShotBehaviour(int slot);
void FlameShotBehaviour(int slot);
void BurningFlameBehaviour(int slot);
void RingShotBehaviour(int slot);
void SprayShotBehaviour(int slot);
void MissileShotBehaviour(int slot);
void SeekerShotBehaviour(int slot);
void BombBehaviour(int slot);
void TntBehaviour(int slot);
void BananaBehaviour(int slot);

// --- Steps the shot behaviours share -----------------------------------------------------------

// One tick of flight, ageing, wall test and drawing (drawn from the ninth
// tick, leaving smoke or bubbles); no explosion sound. The caller owns the states.
void ShotFlightStep(int slot);
// One tick of a flame's flight; it turns into a bubble under water.
void FlameShotStep(int slot);
// A shot made by an object takes the maker's facing and adds the maker's
// speed to its own; a player's shot keeps what the firing set.
void ShotStartRule(GameObject& o);
// The speed carried from the firer moves toward 0 by 1/8 px per tick.
void WearOffCarriedSpeed(GameObject& o);
// The shot's own explosion: STATE_EXPLODE from its first frame, light off.
void ExplodeShot(GameObject& o);
// The ricochet off a ricochet tile (event 9), with its deflection, sparks and
// sound; false when the shot may not ricochet now and must explode.
// x_move is what the shot's x moves back by.
bool RicochetShot(int slot, int32_t x_move);

// --- Services the explosives call in other subsystems --------------------------------------

// Each entry points at the procedure of its name; tools and tests may point
// them at recorders that pass the call on.
struct ShotServiceCalls {
    void (*blast_players)(int slot, int32_t x, int32_t y, int32_t attacker, int32_t radius2);
    void (*blast_players_and_objects)(int slot, int32_t x, int32_t y, int32_t attacker, int32_t radius2);
    void (*queue_change_target)(int slot, int32_t target);
};
extern ShotServiceCalls shot_service_calls;

// --- Sound ids the shots play -----------------------------------------------------------------


// The flying creatures: bat, dragonfly, spark and moth; the floating sucker
// and the flying lizard; bumble bee, bee swarm and butterfly; and the copter
// a player hangs from.
#pragma once
#include <cstdint>
#include "resources/sound_ids.h"

// Bat, dragonfly, spark and moth.
void BatBehaviour(int slot);
void DragonflyBehaviour(int slot);
void SparkBehaviour(int slot);
void MothBehaviour(int slot);

// The floating sucker and the flying lizard under its copter.
void FloatSuckerBehaviour(int slot);
void FloatLizardBehaviour(int slot);

// Bumble bee, bee swarm and butterfly.
void BumbleBeeBehaviour(int slot);
void BeeSwarmBehaviour(int slot);
void ButterflyBehaviour(int slot);

// The copter (type 226). SendCopterState is in game/network_game.h.
void CopterBehaviour(int slot);

// sCOMMON_FOEW1, the moth's flap, is named in objects/creatures.h.

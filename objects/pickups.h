// Pickups, containers, springs, the checkpoint, the level-end signs, pushable
// blocks and the plain walker: the level furniture players collect, break,
// bounce on, push and stomp.
#pragma once
#include <cstdint>
#include "resources/sound_ids.h"

// --- Pickups (objects/pickups.cpp) ----------------------------------------------------------

void PickupBehaviour(int slot);
// The gem that vanishes after floating for a while.
void TimedGemBehaviour(int slot);
// A pickup thrown out of a container or a hurt player; only collecting ends it.
void EjectedPickupBehaviour(int slot);
// The pickup a generator keeps in the air; it never falls.
void FloatingPickupBehaviour(int slot);

// --- Containers (objects/containers.cpp) ----------------------------------------------------

// One tick of a resting container: falling when the floor goes, riders,
// pushing, springs beneath it and its drawing.
void ContainerRestStep(int slot);
// One tick of a falling container: corner landings, breaking, riders, drawing.
void ContainerFallStep(int slot);
void CrateBehaviour(int slot);
void AmmoCrateBehaviour(int slot);
void MonitorBehaviour(int slot);
void GemCrateBehaviour(int slot);
void GemStashBehaviour(int slot);

// --- Springs and level furniture (objects/springs.cpp) --------------------------------------

void SpringBehaviour(int slot);
void CheckpointBehaviour(int slot);
void Event81Behaviour(int slot);
void BonusSignBehaviour(int slot);
void PushableBlockBehaviour(int slot);
void WalkingEnemyBehaviour(int slot);

// --- Sound ids these objects play ---------------------------------------------------------


// Pickups, containers, springs, the checkpoint, the level-end signs, pushable
// blocks and the plain walker: the level furniture players collect, break,
// bounce on, push and stomp.
#pragma once
#include <cstdint>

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

namespace sound_id {
constexpr int32_t COMMON_CANSPS = 78;
constexpr int32_t COMMON_GEMSMSH1 = 105;
constexpr int32_t COMMON_IMPACT6 = 120;
constexpr int32_t COMMON_SPRING1 = 163;
constexpr int32_t COMMON_WOOD1 = 178;
constexpr int32_t LIZARD_LIZ1 = 284; // LIZ1, LIZ2, LIZ4, LIZ6: 284..287
constexpr int32_t PICKUPS_BOING_CHECK = 339;
constexpr int32_t PICKUPS_STRETCH1A = 341;
constexpr int32_t RUSKSOUNDS_YAHOO2 = 422;
constexpr int32_t SPRING_BOING_DOWN = 423;
constexpr int32_t SPRING_SPRING1 = 424;
} // namespace sound_id

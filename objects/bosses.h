// The bosses: the rock turtle, the twill, the queen, the grel boss and its
// thrown weapon, the uterus with its orbiting parts and walkers, and Brom.
// Each waits, shows its bar and ends the level through the steps of
// objects/boss_pattern.h.
#pragma once
#include <cstdint>

#include "objects/boss_pattern.h"
#include "resources/sound_ids.h"

// The rock turtle (type 198) flies along the waypoint events (242) it finds
// near it, erasing each; the twill (241) only waits.
void RockTurtleBehaviour(int slot);
void TwillBehaviour(int slot);

// The queen (151): worn down by nothing, beaten by being driven off her ledge.
void QueenBehaviour(int slot);

// The grel boss (101) and the weapon it throws (made by code from type 20).
void GrelBossBehaviour(int slot);
void GrelBossWeaponBehaviour(int slot);

// The uterus (195), the ring of parts that protects it (27, made by code) and
// the walkers it drops (196).
void UterusBehaviour(int slot);
void UterusOrbitBehaviour(int slot);
void UterusWalkerBehaviour(int slot);

// Brom (199): sneezes, whirls and hops.
void BromBehaviour(int slot);

// Sound ids of the bosses' sets, in each set's range in name order.

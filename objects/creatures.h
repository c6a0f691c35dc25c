// The creatures: the dragon, fencer, monkeys and caterpillar; the cat and
// the carrier cat; the fish and the rapier; the witch and her spell; the
// raven, the tube turtle and UNA, who kisses frogs back into heroes.
#pragma once
#include <cstdint>
#include "resources/sound_ids.h"

void DragonBehaviour(int slot);
void FencerBehaviour(int slot);
void MonkeyBehaviour(int slot);
void CaterpillarBehaviour(int slot);

void CatBehaviour(int slot);
void Cat2Behaviour(int slot);

void FishBehaviour(int slot);
void RapierBehaviour(int slot);

void WitchBehaviour(int slot);
void WitchSpellBehaviour(int slot);

void RavenBehaviour(int slot);
void TubeTurtleBehaviour(int slot);
void UnaBehaviour(int slot);


// The creatures: the dragon, fencer, monkeys and caterpillar; the cat and
// the carrier cat; the fish and the rapier; the witch and her spell; the
// raven, the tube turtle and UNA, who kisses frogs back into heroes.
#pragma once
#include <cstdint>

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

namespace sound_id {
constexpr int32_t COMMON_FOEW1 = 100;  // 100..103, the fencer's flourish
constexpr int32_t COMMON_HIBELL = 111; // the caterpillar's hiccup
constexpr int32_t COMMON_UP = 177;     // the fencer's leap
constexpr int32_t UNA_KISS1 = 205;     // 205..208
constexpr int32_t WITCH_LAUGH = 464;
constexpr int32_t WITCH_MAGIC = 465;
} // namespace sound_id

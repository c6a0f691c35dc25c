/*
 * Turns the 32-bit behaviour code kept in an object into a procedure call, through one constant
 * table and a binary search over it. Lookups, runs and replacements go through the same search, so
 * they agree on which codes are known. Beside the table lies a second array with one replaceable
 * procedure for each row; it is the only state here that changes at run time, and running a code
 * looks there first. The order of the rows is checked while compiling, so no set-up call is needed
 * before the first lookup.
 */
#include "game/behaviours.h"

#include "objects/creatures.h"
#include "objects/flyers.h"
#include "objects/objects.h"

#include <cstddef>

// Stands outside the unnamed namespace because the header declares it for other files. Its code,
// 0xFFFFFFFF, is the highest a 32-bit code can be, so its row has to stay last in the table.
void f_nullsub_2(int) {}

namespace {

// Sorted by code for the binary search; a behaviour is added by naming its
// procedure in its row.
constexpr BehaviourEntry kBehaviourTable[] = {
    {Behaviour::LightFlashBehaviour, "LightFlashBehaviour", LightFlashBehaviour},
    {Behaviour::KillAnimBehaviour, "KillAnimBehaviour", KillAnimBehaviour},
    {Behaviour::PinballPaddleBehaviour, "PinballPaddleBehaviour", nullptr},
    {Behaviour::PinballBumperBehaviour, "PinballBumperBehaviour", nullptr},
    {Behaviour::BubbleBehaviour, "BubbleBehaviour", BubbleBehaviour},
    {Behaviour::RollingRockBehaviour, "RollingRockBehaviour", nullptr},
    {Behaviour::SteamJetBehaviour, "SteamJetBehaviour", nullptr},
    {Behaviour::OneShotEffectBehaviour, "OneShotEffectBehaviour", OneShotEffectBehaviour},
    {Behaviour::ShardBehaviour, "ShardBehaviour", ShardBehaviour},
    {Behaviour::BoneDebrisBehaviour, "BoneDebrisBehaviour", BoneDebrisBehaviour},
    {Behaviour::FlyingDebrisBehaviour, "FlyingDebrisBehaviour", FlyingDebrisBehaviour},
    {Behaviour::FallingPieceBehaviour, "FallingPieceBehaviour", FallingPieceBehaviour},
    {Behaviour::SmokeRingBehaviour, "SmokeRingBehaviour", SmokeRingBehaviour},
    {Behaviour::PickupBehaviour, "PickupBehaviour", nullptr},
    {Behaviour::FloatingPickupBehaviour, "FloatingPickupBehaviour", nullptr},
    {Behaviour::TimedGemBehaviour, "TimedGemBehaviour", nullptr},
    {Behaviour::EjectedPickupBehaviour, "EjectedPickupBehaviour", nullptr},
    {Behaviour::WalkingEnemyBehaviour, "WalkingEnemyBehaviour", nullptr},
    {Behaviour::SpringBehaviour, "SpringBehaviour", nullptr},
    {Behaviour::Event81Behaviour, "Event81Behaviour", nullptr},
    {Behaviour::CheckpointBehaviour, "CheckpointBehaviour", nullptr},
    {Behaviour::BonusSignBehaviour, "BonusSignBehaviour", nullptr},
    {Behaviour::MonitorBehaviour, "MonitorBehaviour", nullptr},
    {Behaviour::CrateBehaviour, "CrateBehaviour", nullptr},
    {Behaviour::GemCrateBehaviour, "GemCrateBehaviour", nullptr},
    {Behaviour::AmmoCrateBehaviour, "AmmoCrateBehaviour", nullptr},
    {Behaviour::PushableBlockBehaviour, "PushableBlockBehaviour", nullptr},
    {Behaviour::CatBehaviour, "CatBehaviour", CatBehaviour},
    {Behaviour::Cat2Behaviour, "Cat2Behaviour", Cat2Behaviour},
    {Behaviour::HatterBehaviour, "HatterBehaviour", nullptr},
    {Behaviour::CaterpillarBehaviour, "CaterpillarBehaviour", CaterpillarBehaviour},
    {Behaviour::DogBehaviour, "DogBehaviour", nullptr},
    {Behaviour::SkeletonBehaviour, "SkeletonBehaviour", nullptr},
    {Behaviour::TurtleShellBehaviour, "TurtleShellBehaviour", nullptr},
    {Behaviour::TurtleBehaviour, "TurtleBehaviour", nullptr},
    {Behaviour::DragonBehaviour, "DragonBehaviour", DragonBehaviour},
    {Behaviour::BatBehaviour, "BatBehaviour", BatBehaviour},
    {Behaviour::VineBehaviour, "VineBehaviour", nullptr},
    {Behaviour::StaticLightBehaviour, "StaticLightBehaviour", nullptr},
    {Behaviour::PulsingLightBehaviour, "PulsingLightBehaviour", nullptr},
    {Behaviour::FireSoundBehaviour, "FireSoundBehaviour", nullptr},
    {Behaviour::labrat, "labrat", nullptr},
    {Behaviour::SuckerBehaviour, "SuckerBehaviour", nullptr},
    {Behaviour::FloatSuckerBehaviour, "FloatSuckerBehaviour", FloatSuckerBehaviour},
    {Behaviour::SparkBehaviour, "SparkBehaviour", SparkBehaviour},
    {Behaviour::HelmoBehaviour, "HelmoBehaviour", nullptr},
    {Behaviour::FatChkBehaviour, "FatChkBehaviour", nullptr},
    {Behaviour::FencerBehaviour, "FencerBehaviour", FencerBehaviour},
    {Behaviour::DemonBehaviour, "DemonBehaviour", nullptr},
    {Behaviour::MothBehaviour, "MothBehaviour", MothBehaviour},
    {Behaviour::DragonflyBehaviour, "DragonflyBehaviour", DragonflyBehaviour},
    {Behaviour::BridgeBehaviour, "BridgeBehaviour", nullptr},
    {Behaviour::FloatLizardBehaviour, "FloatLizardBehaviour", FloatLizardBehaviour},
    {Behaviour::CopterBehaviour, "CopterBehaviour", CopterBehaviour},
    {Behaviour::MonkeyBehaviour, "MonkeyBehaviour", MonkeyBehaviour},
    {Behaviour::DestructSceneryBehaviour, "DestructSceneryBehaviour", nullptr},
    {Behaviour::TriggerScenery, "TriggerScenery", nullptr},
    {Behaviour::GemStashBehaviour, "GemStashBehaviour", nullptr},
    {Behaviour::RavenBehaviour, "RavenBehaviour", RavenBehaviour},
    {Behaviour::GemRingBehaviour, "GemRingBehaviour", nullptr},
    {Behaviour::FallingPoleBehaviour, "FallingPoleBehaviour", nullptr},
    {Behaviour::AmbientSoundBehaviour, "AmbientSoundBehaviour", nullptr},
    {Behaviour::PlatformBehaviour, "PlatformBehaviour", nullptr},
    {Behaviour::ObjectGeneratorBehaviour, "ObjectGeneratorBehaviour", nullptr},
    {Behaviour::PickupGeneratorBehaviour, "PickupGeneratorBehaviour", nullptr},
    {Behaviour::TubeTurtleBehaviour, "TubeTurtleBehaviour", TubeTurtleBehaviour},
    {Behaviour::UnaBehaviour, "UnaBehaviour", UnaBehaviour},
    {Behaviour::BubblerBehaviour, "BubblerBehaviour", nullptr},
    {Behaviour::SpikeBall3DBehaviour, "SpikeBall3DBehaviour", nullptr},
    {Behaviour::FishBehaviour, "FishBehaviour", FishBehaviour},
    {Behaviour::RapierBehaviour, "RapierBehaviour", RapierBehaviour},
    {Behaviour::ShortRangeHitBehaviour, "ShortRangeHitBehaviour", nullptr},
    {Behaviour::RuskIdlePropBehaviour, "RuskIdlePropBehaviour", nullptr},
    {Behaviour::CoinWarpBehaviour, "CoinWarpBehaviour", nullptr},
    {Behaviour::BumbleBeeBehaviour, "BumbleBeeBehaviour", BumbleBeeBehaviour},
    {Behaviour::WitchSpellBehaviour, "WitchSpellBehaviour", WitchSpellBehaviour},
    {Behaviour::WitchBehaviour, "WitchBehaviour", WitchBehaviour},
    {Behaviour::ButterflyBehaviour, "ButterflyBehaviour", ButterflyBehaviour},
    {Behaviour::BeeSwarmBehaviour, "BeeSwarmBehaviour", BeeSwarmBehaviour},
    {Behaviour::SnowGeneratorBehaviour, "SnowGeneratorBehaviour", nullptr},
    {Behaviour::FlagBaseBehaviour, "FlagBaseBehaviour", nullptr},
    {Behaviour::FeatherBehaviour, "FeatherBehaviour", nullptr},
    {Behaviour::CompanionBirdBehaviour, "CompanionBirdBehaviour", nullptr},
    {Behaviour::BirdCageBehaviour, "BirdCageBehaviour", nullptr},
    {Behaviour::ShotBehaviour, "ShotBehaviour", nullptr},
    {Behaviour::WaveShotBehaviour, "WaveShotBehaviour", nullptr},
    {Behaviour::BouncingShotBehaviour, "BouncingShotBehaviour", nullptr},
    {Behaviour::PoweredBouncingShotBehaviour, "PoweredBouncingShotBehaviour", nullptr},
    {Behaviour::DriftingShotBehaviour, "DriftingShotBehaviour", nullptr},
    {Behaviour::MissileShotBehaviour, "MissileShotBehaviour", nullptr},
    {Behaviour::BurningFlameBehaviour, "BurningFlameBehaviour", nullptr},
    {Behaviour::FlameShotBehaviour, "FlameShotBehaviour", nullptr},
    {Behaviour::BombBehaviour, "BombBehaviour", nullptr},
    {Behaviour::BananaBehaviour, "BananaBehaviour", nullptr},
    {Behaviour::TntBehaviour, "TntBehaviour", nullptr},
    {Behaviour::SeekerShotBehaviour, "SeekerShotBehaviour", nullptr},
    {Behaviour::SprayShotBehaviour, "SprayShotBehaviour", nullptr},
    {Behaviour::RingShotBehaviour, "RingShotBehaviour", nullptr},
    {Behaviour::UterusWalkerBehaviour, "UterusWalkerBehaviour", nullptr},
    {Behaviour::UterusOrbitBehaviour, "UterusOrbitBehaviour", nullptr},
    {Behaviour::UterusBehaviour, "UterusBehaviour", nullptr},
    {Behaviour::RobotScrapBehaviour, "RobotScrapBehaviour", nullptr},
    {Behaviour::RobotBehaviour, "RobotBehaviour", nullptr},
    {Behaviour::MorovBehaviour, "MorovBehaviour", nullptr},
    {Behaviour::RockTurtleBehaviour, "RockTurtleBehaviour", nullptr},
    {Behaviour::GrelBossWeaponBehaviour, "GrelBossWeaponBehaviour", nullptr},
    {Behaviour::GrelBossBehaviour, "GrelBossBehaviour", nullptr},
    {Behaviour::TwillBehaviour, "TwillBehaviour", nullptr},
    {Behaviour::QueenBehaviour, "QueenBehaviour", nullptr},
    {Behaviour::BromBehaviour, "BromBehaviour", nullptr},
    {Behaviour::DevilMorovBehaviour, "DevilMorovBehaviour", nullptr},
    {Behaviour::SonicShipMissileBehaviour, "SonicShipMissileBehaviour", nullptr},
    {Behaviour::SonicShipPartBehaviour, "SonicShipPartBehaviour", nullptr},
    {Behaviour::SonicShipBodyBehaviour, "SonicShipBodyBehaviour", nullptr},
    {Behaviour::SonicShipBehaviour, "SonicShipBehaviour", nullptr},
    {Behaviour::GortBossFireballBehaviour, "GortBossFireballBehaviour", nullptr},
    {Behaviour::GortBossBehaviour, "GortBossBehaviour", nullptr},
    {Behaviour::f_nullsub_2, "f_nullsub_2", f_nullsub_2},
};

constexpr size_t kBehaviourCount = sizeof kBehaviourTable / sizeof kBehaviourTable[0];

// Compares each row with the one before it. Equal neighbours fail as well as falling ones, and in
// an ascending table duplicates could only be neighbours, so this proves that every code is
// unique.
constexpr bool SortedAndUnique() {
    // Starts at 1 because each step reads row i - 1.
    for (size_t i = 1; i < kBehaviourCount; ++i)
        if (static_cast<uint32_t>(kBehaviourTable[i - 1].code) >= static_cast<uint32_t>(kBehaviourTable[i].code))
            return false;
    // Checking the first row is enough: the codes rise from there, so if it is not 0, no later one
    // is. This keeps 0, the code of a free object slot, from ever finding a row.
    return static_cast<uint32_t>(kBehaviourTable[0].code) != 0;
}
// A row put in the wrong place stops the build here. Without this the search could miss codes that
// are in the table, and their objects would silently do nothing.
static_assert(SortedAndUnique(), "behaviour codes must be ascending, unique and non-zero");

// Runs parallel to the table: entry i replaces the procedure of row i. Static storage starts out
// as null pointers, and null means that the row's own procedure is used.
BehaviourProc stand_ins[kBehaviourCount];

// Index of the code's row, or -1.
int IndexOf(uint32_t code) {
    // The range still to be searched is half open: lo is included, hi is not. With 118 rows it
    // starts as 0 to 118.
    size_t lo = 0, hi = kBehaviourCount;
    while (lo < hi) {
        // Rounds down, so mid is always below hi and a valid row. For 0xFFFFFFFF the probes are
        // 59, 89, 104, 111, 115 and then 117, the last row.
        size_t mid = (lo + hi) / 2;
        uint32_t c = static_cast<uint32_t>(kBehaviourTable[mid].code);
        if (c == code) return static_cast<int>(mid);
        // The probed row is left out on both sides, by mid + 1 below and by the open end above, so
        // the range shrinks each time. With lo = mid, a range of one row would never end.
        if (c < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The range became empty without a match. Code 0 gets here after probing rows 59, 29, 14, 7,
    // 3, 1 and 0.
    return -1;
}

} // namespace

const BehaviourEntry* FindBehaviour(uint32_t code) {
    int i = IndexOf(code);
    return i < 0 ? nullptr : &kBehaviourTable[i];
}

// Free slots and unknown codes end at the index check, before either array is read. The slot
// number is passed on unchecked, so its range is up to the caller and the procedure.
void RunBehaviour(Behaviour code, int slot) {
    int i = IndexOf(static_cast<uint32_t>(code));
    if (i < 0) return;
    BehaviourProc proc = stand_ins[i] ? stand_ins[i] : kBehaviourTable[i].proc;
    // Both sources can be null; the code is then known but has nothing to call.
    if (proc) proc(slot);
}

BehaviourProc SetBehaviourProc(Behaviour code, BehaviourProc proc) {
    int i = IndexOf(static_cast<uint32_t>(code));
    if (i < 0) return nullptr;
    BehaviourProc previous = stand_ins[i];
    stand_ins[i] = proc;
    return previous;
}

// The upper limit for a loop over BehaviourAt, which gives no sign of its own that the rows have
// ended.
size_t BehaviourCount() { return kBehaviourCount; }

// An index past the end gives row 0, so the reference is always valid. With 118 rows, index 118
// returns the LightFlashBehaviour row again.
const BehaviourEntry& BehaviourAt(size_t index) { return kBehaviourTable[index < kBehaviourCount ? index : 0]; }

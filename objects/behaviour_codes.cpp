/*
 * Maps behaviour codes to the procedures that run objects, and lets a procedure be replaced while
 * the program runs. A constant table holds code, name and procedure; a packed copy of the codes
 * and an array of replacements run parallel to it, so one row index serves all three. Lookups go
 * through IndexOf, which tries the last hit and then a binary search, and RunBehaviour prefers a
 * replacement to the table's own procedure. The search relies on the rows being in ascending code
 * order, which is checked at compile time.
 */
#include "game/behaviours.h"

#include "objects/bosses.h"
#include "objects/creatures.h"
#include "objects/devices.h"
#include "objects/enemies.h"
#include "objects/flyers.h"
#include "objects/late_bosses.h"
#include "objects/machinery.h"
#include "objects/objects.h"
#include "objects/pickups.h"
#include "objects/shots.h"

#include <atomic>
#include <cstddef>

// Does nothing, but having a row of its own makes its code a known one: FindBehaviour returns an
// entry for it, and RunBehaviour calls this empty procedure instead of giving up on the lookup.
void f_nullsub_2(int) {}

namespace {

// Sorted by code for the binary search; a behaviour is added by naming its
// procedure in its row.
constexpr BehaviourEntry kBehaviourTable[] = {
    {Behaviour::LightFlashBehaviour, "LightFlashBehaviour", LightFlashBehaviour},
    {Behaviour::KillAnimBehaviour, "KillAnimBehaviour", KillAnimBehaviour},
    {Behaviour::PinballPaddleBehaviour, "PinballPaddleBehaviour", PinballPaddleBehaviour},
    {Behaviour::PinballBumperBehaviour, "PinballBumperBehaviour", PinballBumperBehaviour},
    {Behaviour::BubbleBehaviour, "BubbleBehaviour", BubbleBehaviour},
    {Behaviour::RollingRockBehaviour, "RollingRockBehaviour", RollingRockBehaviour},
    {Behaviour::SteamJetBehaviour, "SteamJetBehaviour", SteamJetBehaviour},
    {Behaviour::OneShotEffectBehaviour, "OneShotEffectBehaviour", OneShotEffectBehaviour},
    {Behaviour::ShardBehaviour, "ShardBehaviour", ShardBehaviour},
    {Behaviour::BoneDebrisBehaviour, "BoneDebrisBehaviour", BoneDebrisBehaviour},
    {Behaviour::FlyingDebrisBehaviour, "FlyingDebrisBehaviour", FlyingDebrisBehaviour},
    {Behaviour::FallingPieceBehaviour, "FallingPieceBehaviour", FallingPieceBehaviour},
    {Behaviour::SmokeRingBehaviour, "SmokeRingBehaviour", SmokeRingBehaviour},
    {Behaviour::PickupBehaviour, "PickupBehaviour", PickupBehaviour},
    {Behaviour::FloatingPickupBehaviour, "FloatingPickupBehaviour", FloatingPickupBehaviour},
    {Behaviour::TimedGemBehaviour, "TimedGemBehaviour", TimedGemBehaviour},
    {Behaviour::EjectedPickupBehaviour, "EjectedPickupBehaviour", EjectedPickupBehaviour},
    {Behaviour::WalkingEnemyBehaviour, "WalkingEnemyBehaviour", WalkingEnemyBehaviour},
    {Behaviour::SpringBehaviour, "SpringBehaviour", SpringBehaviour},
    {Behaviour::Event81Behaviour, "Event81Behaviour", Event81Behaviour},
    {Behaviour::CheckpointBehaviour, "CheckpointBehaviour", CheckpointBehaviour},
    {Behaviour::BonusSignBehaviour, "BonusSignBehaviour", BonusSignBehaviour},
    {Behaviour::MonitorBehaviour, "MonitorBehaviour", MonitorBehaviour},
    {Behaviour::CrateBehaviour, "CrateBehaviour", CrateBehaviour},
    {Behaviour::GemCrateBehaviour, "GemCrateBehaviour", GemCrateBehaviour},
    {Behaviour::AmmoCrateBehaviour, "AmmoCrateBehaviour", AmmoCrateBehaviour},
    {Behaviour::PushableBlockBehaviour, "PushableBlockBehaviour", PushableBlockBehaviour},
    {Behaviour::CatBehaviour, "CatBehaviour", CatBehaviour},
    {Behaviour::Cat2Behaviour, "Cat2Behaviour", Cat2Behaviour},
    {Behaviour::HatterBehaviour, "HatterBehaviour", HatterBehaviour},
    {Behaviour::CaterpillarBehaviour, "CaterpillarBehaviour", CaterpillarBehaviour},
    {Behaviour::DogBehaviour, "DogBehaviour", DogBehaviour},
    {Behaviour::SkeletonBehaviour, "SkeletonBehaviour", SkeletonBehaviour},
    {Behaviour::TurtleShellBehaviour, "TurtleShellBehaviour", TurtleShellBehaviour},
    {Behaviour::TurtleBehaviour, "TurtleBehaviour", TurtleBehaviour},
    {Behaviour::DragonBehaviour, "DragonBehaviour", DragonBehaviour},
    {Behaviour::BatBehaviour, "BatBehaviour", BatBehaviour},
    {Behaviour::VineBehaviour, "VineBehaviour", VineBehaviour},
    {Behaviour::StaticLightBehaviour, "StaticLightBehaviour", StaticLightBehaviour},
    {Behaviour::PulsingLightBehaviour, "PulsingLightBehaviour", PulsingLightBehaviour},
    {Behaviour::FireSoundBehaviour, "FireSoundBehaviour", FireSoundBehaviour},
    {Behaviour::labrat, "labrat", labrat},
    {Behaviour::SuckerBehaviour, "SuckerBehaviour", SuckerBehaviour},
    {Behaviour::FloatSuckerBehaviour, "FloatSuckerBehaviour", FloatSuckerBehaviour},
    {Behaviour::SparkBehaviour, "SparkBehaviour", SparkBehaviour},
    {Behaviour::HelmoBehaviour, "HelmoBehaviour", HelmoBehaviour},
    {Behaviour::FatChkBehaviour, "FatChkBehaviour", FatChkBehaviour},
    {Behaviour::FencerBehaviour, "FencerBehaviour", FencerBehaviour},
    {Behaviour::DemonBehaviour, "DemonBehaviour", DemonBehaviour},
    {Behaviour::MothBehaviour, "MothBehaviour", MothBehaviour},
    {Behaviour::DragonflyBehaviour, "DragonflyBehaviour", DragonflyBehaviour},
    {Behaviour::BridgeBehaviour, "BridgeBehaviour", BridgeBehaviour},
    {Behaviour::FloatLizardBehaviour, "FloatLizardBehaviour", FloatLizardBehaviour},
    {Behaviour::CopterBehaviour, "CopterBehaviour", CopterBehaviour},
    {Behaviour::MonkeyBehaviour, "MonkeyBehaviour", MonkeyBehaviour},
    {Behaviour::DestructSceneryBehaviour, "DestructSceneryBehaviour", DestructSceneryBehaviour},
    {Behaviour::TriggerScenery, "TriggerScenery", TriggerScenery},
    {Behaviour::GemStashBehaviour, "GemStashBehaviour", GemStashBehaviour},
    {Behaviour::RavenBehaviour, "RavenBehaviour", RavenBehaviour},
    {Behaviour::GemRingBehaviour, "GemRingBehaviour", GemRingBehaviour},
    {Behaviour::FallingPoleBehaviour, "FallingPoleBehaviour", FallingPoleBehaviour},
    {Behaviour::AmbientSoundBehaviour, "AmbientSoundBehaviour", AmbientSoundBehaviour},
    {Behaviour::PlatformBehaviour, "PlatformBehaviour", PlatformBehaviour},
    {Behaviour::ObjectGeneratorBehaviour, "ObjectGeneratorBehaviour", ObjectGeneratorBehaviour},
    {Behaviour::PickupGeneratorBehaviour, "PickupGeneratorBehaviour", PickupGeneratorBehaviour},
    {Behaviour::TubeTurtleBehaviour, "TubeTurtleBehaviour", TubeTurtleBehaviour},
    {Behaviour::UnaBehaviour, "UnaBehaviour", UnaBehaviour},
    {Behaviour::BubblerBehaviour, "BubblerBehaviour", BubblerBehaviour},
    {Behaviour::SpikeBall3DBehaviour, "SpikeBall3DBehaviour", SpikeBall3DBehaviour},
    {Behaviour::FishBehaviour, "FishBehaviour", FishBehaviour},
    {Behaviour::RapierBehaviour, "RapierBehaviour", RapierBehaviour},
    {Behaviour::ShortRangeHitBehaviour, "ShortRangeHitBehaviour", ShortRangeHitBehaviour},
    {Behaviour::RuskIdlePropBehaviour, "RuskIdlePropBehaviour", RuskIdlePropBehaviour},
    {Behaviour::CoinWarpBehaviour, "CoinWarpBehaviour", CoinWarpBehaviour},
    {Behaviour::BumbleBeeBehaviour, "BumbleBeeBehaviour", BumbleBeeBehaviour},
    {Behaviour::WitchSpellBehaviour, "WitchSpellBehaviour", WitchSpellBehaviour},
    {Behaviour::WitchBehaviour, "WitchBehaviour", WitchBehaviour},
    {Behaviour::ButterflyBehaviour, "ButterflyBehaviour", ButterflyBehaviour},
    {Behaviour::BeeSwarmBehaviour, "BeeSwarmBehaviour", BeeSwarmBehaviour},
    {Behaviour::SnowGeneratorBehaviour, "SnowGeneratorBehaviour", SnowGeneratorBehaviour},
    {Behaviour::FlagBaseBehaviour, "FlagBaseBehaviour", FlagBaseBehaviour},
    {Behaviour::FeatherBehaviour, "FeatherBehaviour", FeatherBehaviour},
    {Behaviour::CompanionBirdBehaviour, "CompanionBirdBehaviour", CompanionBirdBehaviour},
    {Behaviour::BirdCageBehaviour, "BirdCageBehaviour", BirdCageBehaviour},
    {Behaviour::ShotBehaviour, "ShotBehaviour", ShotBehaviour},
    {Behaviour::WaveShotBehaviour, "WaveShotBehaviour", WaveShotBehaviour},
    {Behaviour::BouncingShotBehaviour, "BouncingShotBehaviour", BouncingShotBehaviour},
    {Behaviour::PoweredBouncingShotBehaviour, "PoweredBouncingShotBehaviour", PoweredBouncingShotBehaviour},
    {Behaviour::DriftingShotBehaviour, "DriftingShotBehaviour", DriftingShotBehaviour},
    {Behaviour::MissileShotBehaviour, "MissileShotBehaviour", MissileShotBehaviour},
    {Behaviour::BurningFlameBehaviour, "BurningFlameBehaviour", BurningFlameBehaviour},
    {Behaviour::FlameShotBehaviour, "FlameShotBehaviour", FlameShotBehaviour},
    {Behaviour::BombBehaviour, "BombBehaviour", BombBehaviour},
    {Behaviour::BananaBehaviour, "BananaBehaviour", BananaBehaviour},
    {Behaviour::TntBehaviour, "TntBehaviour", TntBehaviour},
    {Behaviour::SeekerShotBehaviour, "SeekerShotBehaviour", SeekerShotBehaviour},
    {Behaviour::SprayShotBehaviour, "SprayShotBehaviour", SprayShotBehaviour},
    {Behaviour::RingShotBehaviour, "RingShotBehaviour", RingShotBehaviour},
    {Behaviour::UterusWalkerBehaviour, "UterusWalkerBehaviour", UterusWalkerBehaviour},
    {Behaviour::UterusOrbitBehaviour, "UterusOrbitBehaviour", UterusOrbitBehaviour},
    {Behaviour::UterusBehaviour, "UterusBehaviour", UterusBehaviour},
    {Behaviour::RobotScrapBehaviour, "RobotScrapBehaviour", RobotScrapBehaviour},
    {Behaviour::RobotBehaviour, "RobotBehaviour", RobotBehaviour},
    {Behaviour::MorovBehaviour, "MorovBehaviour", MorovBehaviour},
    {Behaviour::RockTurtleBehaviour, "RockTurtleBehaviour", RockTurtleBehaviour},
    {Behaviour::GrelBossWeaponBehaviour, "GrelBossWeaponBehaviour", GrelBossWeaponBehaviour},
    {Behaviour::GrelBossBehaviour, "GrelBossBehaviour", GrelBossBehaviour},
    {Behaviour::TwillBehaviour, "TwillBehaviour", TwillBehaviour},
    {Behaviour::QueenBehaviour, "QueenBehaviour", QueenBehaviour},
    {Behaviour::BromBehaviour, "BromBehaviour", BromBehaviour},
    {Behaviour::DevilMorovBehaviour, "DevilMorovBehaviour", DevilMorovBehaviour},
    {Behaviour::SonicShipMissileBehaviour, "SonicShipMissileBehaviour", SonicShipMissileBehaviour},
    {Behaviour::SonicShipPartBehaviour, "SonicShipPartBehaviour", SonicShipPartBehaviour},
    {Behaviour::SonicShipBodyBehaviour, "SonicShipBodyBehaviour", SonicShipBodyBehaviour},
    {Behaviour::SonicShipBehaviour, "SonicShipBehaviour", SonicShipBehaviour},
    {Behaviour::GortBossFireballBehaviour, "GortBossFireballBehaviour", GortBossFireballBehaviour},
    {Behaviour::GortBossBehaviour, "GortBossBehaviour", GortBossBehaviour},
    {Behaviour::f_nullsub_2, "f_nullsub_2", f_nullsub_2},
};

// Taken from the table itself, so a new row also lengthens the packed codes and the replacements
// without another edit.
constexpr size_t kBehaviourCount = sizeof kBehaviourTable / sizeof kBehaviourTable[0];

// Comparing neighbours is enough: if each code is greater than the one before it, the whole table
// is ascending and free of duplicates. Two equal codes fail through the >=. The codes are compared
// as uint32_t because IndexOf searches them that way; another order here could pass a table the
// search cannot use.
constexpr bool SortedAndUnique() {
    for (size_t i = 1; i < kBehaviourCount; ++i)
        if (static_cast<uint32_t>(kBehaviourTable[i - 1].code) >= static_cast<uint32_t>(kBehaviourTable[i].code))
            return false;
    // With the rows ascending, a first code other than 0 means that no row has code 0. IndexOf
    // depends on that, since 0 marks its empty cache.
    return static_cast<uint32_t>(kBehaviourTable[0].code) != 0;
}
// A row added in the wrong place stops the build here instead of making some codes impossible to
// find at run time.
static_assert(SortedAndUnique(), "behaviour codes must be ascending, unique and non-zero");

// One replacement per table row, under the same index. Static storage starts out as null, and null
// means that the table's procedure is in force. These are plain pointers, unlike the atomic
// last_found, so SetBehaviourProc must not run while another thread may be in RunBehaviour.
BehaviourProc stand_ins[kBehaviourCount];

// The codes alone, packed: the search of every object's update reads a few
// lines of them instead of a line of the table a step.
struct PackedCodes {
    // Four bytes a code, so a 64-byte cache line holds sixteen of them, while a table row also
    // carries a name pointer and a procedure pointer.
    uint32_t code[kBehaviourCount];
};
// Filled by a lambda at compile time from the table, in the same order, so position i here is row
// i there and the two cannot drift apart.
constexpr PackedCodes kCodes = [] {
    PackedCodes c{};
    for (size_t i = 0; i < kBehaviourCount; ++i) c.code[i] = static_cast<uint32_t>(kBehaviourTable[i].code);
    return c;
}();

// The last code found and its row (code << 32 | row): an object pass meets
// runs of objects of one behaviour.
std::atomic<uint64_t> last_found{0};

// Index of the code's row, or -1.
int IndexOf(uint32_t code) {
    // Code and row travel in one 64-bit word, so a reader can never see the code of one lookup
    // with the row of another. Relaxed order is enough because the rows themselves are constant;
    // when threads overwrite each other's entry, the only cost is another search.
    const uint64_t last = last_found.load(std::memory_order_relaxed);
    // The test for 0 is needed because the cache starts as 0: without it, a lookup of code 0
    // before any hit would match the empty cache and return row 0.
    if (static_cast<uint32_t>(last >> 32) == code && code != 0) return static_cast<int>(static_cast<uint32_t>(last));
    // The candidates are the rows from lo up to but not including hi. With 118 rows it takes at
    // most seven steps. BatBehaviour, row 36, is reached through 59, 29, 44, 37, 33, 35 and 36.
    size_t lo = 0, hi = kBehaviourCount;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        uint32_t c = kCodes.code[mid];
        if (c == code) {
            // Only hits are remembered. An unknown code leaves the cache as it was and is searched
            // for in full each time.
            last_found.store(uint64_t{code} << 32 | mid, std::memory_order_relaxed);
            return static_cast<int>(mid);
        }
        // The middle row has been ruled out, so lo moves past it, while hi may stop on it because
        // hi is exclusive. The range shrinks at every step and the loop ends.
        if (c < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Reached when the range is empty. The callers test for a negative index before they touch any
    // of the arrays.
    return -1;
}

} // namespace

// Gives the constant row, or null for an unknown code. A replacement does not show here: the
// entry's proc stays the table's own even while RunBehaviour is calling another one.
const BehaviourEntry* FindBehaviour(uint32_t code) {
    int i = IndexOf(code);
    return i < 0 ? nullptr : &kBehaviourTable[i];
}

// An unknown code is passed over silently, so an object carrying one simply does nothing for that
// call.
void RunBehaviour(Behaviour code, int slot) {
    int i = IndexOf(static_cast<uint32_t>(code));
    if (i < 0) return;
    // The pointer is copied before the call, so a procedure that replaces itself through
    // SetBehaviourProc still finishes normally, and the change takes effect from the next run.
    BehaviourProc proc = stand_ins[i] ? stand_ins[i] : kBehaviourTable[i].proc;
    if (proc) proc(slot);
}

// Installs a replacement and returns the one it displaced, so a caller can put that back later.
// Passing null removes the replacement and brings the table's procedure back. Null is returned
// both for an unknown code and for a row that had no replacement; a caller who must tell them
// apart can ask FindBehaviour first.
BehaviourProc SetBehaviourProc(Behaviour code, BehaviourProc proc) {
    int i = IndexOf(static_cast<uint32_t>(code));
    if (i < 0) return nullptr;
    BehaviourProc previous = stand_ins[i];
    stand_ins[i] = proc;
    return previous;
}

// The upper bound for walking the table with BehaviourAt, from 0 to one less than this.
size_t BehaviourCount() { return kBehaviourCount; }

// Returns a reference, so there has to be a row for any index: one past the end gives row 0, as
// 118 would with 118 rows. A loop must therefore stop by BehaviourCount, because the result does
// not show that the end was passed.
const BehaviourEntry& BehaviourAt(size_t index) { return kBehaviourTable[index < kBehaviourCount ? index : 0]; }

// Behaviour codes and the registry that turns a code into its procedure.
//
// An object's behaviour is kept as a fixed 32-bit code rather than a pointer,
// so the object record stays 128 bytes and save games can write it raw.
#pragma once
#include <cstddef>
#include <cstdint>

enum class Behaviour : uint32_t {
    None = 0, // a free object slot; never names a procedure
    LightFlashBehaviour = 0xFFF49D30,
    KillAnimBehaviour = 0xFFF49DB0,
    PinballPaddleBehaviour = 0xFFF4A280,
    PinballBumperBehaviour = 0xFFF4A640,
    BubbleBehaviour = 0xFFF4A830,
    RollingRockBehaviour = 0xFFF4AA20,
    SteamJetBehaviour = 0xFFF4B3D0,
    OneShotEffectBehaviour = 0xFFF4B510,
    ShardBehaviour = 0xFFF4B590,
    BoneDebrisBehaviour = 0xFFF4B870,
    FlyingDebrisBehaviour = 0xFFF4BBF0,
    FallingPieceBehaviour = 0xFFF4BF00,
    SmokeRingBehaviour = 0xFFF4C030,
    PickupBehaviour = 0xFFF4C1C0,
    FloatingPickupBehaviour = 0xFFF4C530,
    TimedGemBehaviour = 0xFFF4C640,
    EjectedPickupBehaviour = 0xFFF4C810,
    WalkingEnemyBehaviour = 0xFFF4C8D0,
    SpringBehaviour = 0xFFF4CC00,
    Event81Behaviour = 0xFFF4D1E0,
    CheckpointBehaviour = 0xFFF4D300,
    BonusSignBehaviour = 0xFFF4D5C0,
    MonitorBehaviour = 0xFFF4DA80,
    CrateBehaviour = 0xFFF4DC50,
    GemCrateBehaviour = 0xFFF4E840,
    AmmoCrateBehaviour = 0xFFF4ED60,
    PushableBlockBehaviour = 0xFFF4F120,
    CatBehaviour = 0xFFF4F2F0,
    Cat2Behaviour = 0xFFF4F5C0,
    HatterBehaviour = 0xFFF4FAF0,
    CaterpillarBehaviour = 0xFFF50040,
    DogBehaviour = 0xFFF505D0,
    SkeletonBehaviour = 0xFFF50B10,
    TurtleShellBehaviour = 0xFFF50E80,
    TurtleBehaviour = 0xFFF512D0,
    DragonBehaviour = 0xFFF51D70,
    BatBehaviour = 0xFFF52210,
    VineBehaviour = 0xFFF52710,
    StaticLightBehaviour = 0xFFF52870,
    PulsingLightBehaviour = 0xFFF528D0,
    FireSoundBehaviour = 0xFFF529F0,
    labrat = 0xFFF52B00,
    SuckerBehaviour = 0xFFF53320,
    FloatSuckerBehaviour = 0xFFF536A0,
    SparkBehaviour = 0xFFF53BB0,
    HelmoBehaviour = 0xFFF53F40,
    FatChkBehaviour = 0xFFF54490,
    FencerBehaviour = 0xFFF54980,
    DemonBehaviour = 0xFFF54E30,
    MothBehaviour = 0xFFF55310,
    DragonflyBehaviour = 0xFFF55970,
    BridgeBehaviour = 0xFFF56230,
    FloatLizardBehaviour = 0xFFF56850,
    CopterBehaviour = 0xFFF57300,
    MonkeyBehaviour = 0xFFF576F0,
    DestructSceneryBehaviour = 0xFFF57E50,
    TriggerScenery = 0xFFF58630,
    GemStashBehaviour = 0xFFF58990,
    RavenBehaviour = 0xFFF58BF0,
    GemRingBehaviour = 0xFFF591F0,
    FallingPoleBehaviour = 0xFFF59560,
    AmbientSoundBehaviour = 0xFFF59B30,
    PlatformBehaviour = 0xFFF59D60,
    ObjectGeneratorBehaviour = 0xFFF5A450,
    PickupGeneratorBehaviour = 0xFFF5A670,
    TubeTurtleBehaviour = 0xFFF5A7A0,
    UnaBehaviour = 0xFFF5AA10,
    BubblerBehaviour = 0xFFF5AE50,
    SpikeBall3DBehaviour = 0xFFF5B020,
    FishBehaviour = 0xFFF5B5B0,
    RapierBehaviour = 0xFFF5B9E0,
    ShortRangeHitBehaviour = 0xFFF5BEB0,
    RuskIdlePropBehaviour = 0xFFF5BEE0,
    CoinWarpBehaviour = 0xFFF5C220,
    BumbleBeeBehaviour = 0xFFF5C650,
    WitchSpellBehaviour = 0xFFF5CB70,
    WitchBehaviour = 0xFFF5CD90,
    ButterflyBehaviour = 0xFFF5D240,
    BeeSwarmBehaviour = 0xFFF5D340,
    SnowGeneratorBehaviour = 0xFFF5DC70,
    FlagBaseBehaviour = 0xFFF5DDA0,
    FeatherBehaviour = 0xFFF5E3A0,
    CompanionBirdBehaviour = 0xFFF5F440,
    BirdCageBehaviour = 0xFFF5F570,
    ShotBehaviour = 0xFFF5F850,
    WaveShotBehaviour = 0xFFF5FDD0,
    BouncingShotBehaviour = 0xFFF604E0,
    PoweredBouncingShotBehaviour = 0xFFF60810,
    DriftingShotBehaviour = 0xFFF60BB0,
    MissileShotBehaviour = 0xFFF60E50,
    BurningFlameBehaviour = 0xFFF60F80,
    FlameShotBehaviour = 0xFFF612A0,
    BombBehaviour = 0xFFF61480,
    BananaBehaviour = 0xFFF617C0,
    TntBehaviour = 0xFFF619A0,
    SeekerShotBehaviour = 0xFFF61CE0,
    SprayShotBehaviour = 0xFFF62480,
    RingShotBehaviour = 0xFFF62600,
    UterusWalkerBehaviour = 0xFFF67B00,
    UterusOrbitBehaviour = 0xFFF67ED0,
    UterusBehaviour = 0xFFF68130,
    RobotScrapBehaviour = 0xFFF68AA0,
    RobotBehaviour = 0xFFF68E20,
    MorovBehaviour = 0xFFF69E40,
    RockTurtleBehaviour = 0xFFF6A2B0,
    GrelBossWeaponBehaviour = 0xFFF6A830,
    GrelBossBehaviour = 0xFFF6A9F0,
    TwillBehaviour = 0xFFF6B0B0,
    QueenBehaviour = 0xFFF6B170,
    BromBehaviour = 0xFFF6B9A0,
    DevilMorovBehaviour = 0xFFF6C2B0,
    SonicShipMissileBehaviour = 0xFFF6D580,
    SonicShipPartBehaviour = 0xFFF6D6A0,
    SonicShipBodyBehaviour = 0xFFF6D790,
    SonicShipBehaviour = 0xFFF6DA00,
    GortBossFireballBehaviour = 0xFFF6E4E0,
    GortBossBehaviour = 0xFFF6E7F0,
    f_nullsub_2 = 0xFFFFFFFF,
};

// A behaviour procedure: takes the object's slot; runs once per tick after the
// common pre-update, and once more in STATE_DEACTIVATE when all objects go.
using BehaviourProc = void (*)(int slot);

struct BehaviourEntry {
    Behaviour code;
    const char* name;
    BehaviourProc proc;
};

// The entry of a code, or nullptr for 0 and for codes no row has (a save
// game naming such a code is not valid).
const BehaviourEntry* FindBehaviour(uint32_t code);
// Runs the procedure of a code (or the stand-in a test put in its place);
// unknown codes do nothing.
void RunBehaviour(Behaviour code, int slot);
// Puts a stand-in procedure in place of a code's own (tests drive the object
// pass through it); nullptr restores its own. Returns the previous stand-in.
BehaviourProc SetBehaviourProc(Behaviour code, BehaviourProc proc);
// The rows of the table in code order (tools wrap every procedure).
size_t BehaviourCount();
const BehaviourEntry& BehaviourAt(size_t index);

// The empty behaviour: a live object that does nothing by itself.
void f_nullsub_2(int slot);

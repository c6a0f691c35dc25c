// Scenarios of the creatures: the dragon, fencer, monkeys and caterpillar;
// the cat and the carrier cat; the fish and the rapier; the witch and her
// spell; the raven, the tube turtle and UNA.
#include <iterator>
#include <string>

#include "game/anim_frames.h"
#include "game/camera.h"
#include "game/contacts.h"
#include "game/event_map.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "objects/creatures.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tools/objsim/scenarios.h"

namespace objsim {
namespace {

constexpr int kDragon = 103, kFencer = 126, kWalkingMonkey = 124, kStandingMonkey = 184, kCaterpillar = 110;
constexpr int kCat = 111, kFish = 127, kRapier = 106, kWitch = 197;
constexpr int kRaven = 190, kTubeTurtle = 191, kUna = 217;

// --- The animation library --------------------------------------------------------------

constexpr SetSize kSets[] = {{anim_set::AMMO, 82},     {anim_set::DRAGON, 3}, {anim_set::FENCER, 2},
                             {anim_set::MONKEY, 7},    {anim_set::CATERPIL, 6}, {anim_set::CAT, 4},
                             {anim_set::CAT2, 4},      {anim_set::FISH, 2},   {anim_set::RAPIER, 5},
                             {anim_set::WITCH, 4},     {anim_set::RAVEN, 2},  {anim_set::TUBETURT, 1},
                             {anim_set::UNA, 4}};

struct Shape {
    int set, animation, frames;
};
// Frame counts the scenarios rely on; every other animation has one frame.
constexpr Shape kShapes[] = {
    {anim_set::DRAGON, 0, 12},  {anim_set::DRAGON, 1, 4},    {anim_set::DRAGON, 2, 3},
    {anim_set::FENCER, 0, 4},   {anim_set::FENCER, 1, 12},   {anim_set::MONKEY, 2, 4},
    {anim_set::MONKEY, 3, 4},   {anim_set::MONKEY, 4, 4},    {anim_set::MONKEY, 5, 10},
    {anim_set::MONKEY, 6, 16},  {anim_set::CATERPIL, 0, 4},  {anim_set::CATERPIL, 1, 3},
    {anim_set::CATERPIL, 2, 4}, {anim_set::CATERPIL, 4, 3},  {anim_set::CATERPIL, 5, 3},
    {anim_set::CAT, 0, 3},      {anim_set::CAT, 1, 3},       {anim_set::CAT, 2, 4},
    {anim_set::CAT, 3, 2},      {anim_set::CAT2, 0, 3},      {anim_set::CAT2, 1, 3},
    {anim_set::CAT2, 2, 2},     {anim_set::CAT2, 3, 4},      {anim_set::FISH, 0, 2},
    {anim_set::FISH, 1, 4},     {anim_set::RAPIER, 0, 2},    {anim_set::RAPIER, 2, 4},
    {anim_set::RAPIER, 3, 4},   {anim_set::RAPIER, 4, 3},    {anim_set::WITCH, 0, 12},
    {anim_set::WITCH, 2, 4},    {anim_set::WITCH, 3, 2},     {anim_set::RAVEN, 0, 2},
    {anim_set::RAVEN, 1, 3},    {anim_set::TUBETURT, 0, 4},  {anim_set::UNA, 0, 4},
    {anim_set::UNA, 2, 14},     {anim_set::UNA, 3, 3},       {anim_set::AMMO, 4, 2},
};

bool Frames(int set, int a, AnimSource* anim) {
    if (set == anim_set::AMMO && a != 4 && a != 55) return false;
    int frames = 1;
    for (const Shape& s : kShapes)
        if (s.set == set && s.animation == a) frames = s.frames;
    for (int f = 0; f < frames; ++f) {
        // 24 x 24 bodies standing on their position, their feet 1 px below it.
        AnimFrameSource body = SolidFrame(24, 24, -12, -23, static_cast<uint8_t>(40 + (set + a + f) % 100));
        body.ref_a_y = -24;
        // Shots and smoke leave 12 px in front, 12 px up.
        body.ref_b_x = -24;
        body.ref_b_y = -11;
        anim->frames.push_back(body);
    }
    return true;
}

constexpr SoundName kSounds[] = {
    {sound_id::COMMON_FOEW1, "sCOMMON_FOEW1"},     {sound_id::COMMON_FOEW1 + 1, "sCOMMON_FOEW2"},
    {sound_id::COMMON_FOEW1 + 2, "sCOMMON_FOEW3"}, {sound_id::COMMON_FOEW1 + 3, "sCOMMON_FOEW4"},
    {sound_id::COMMON_HIBELL, "sCOMMON_HIBELL"},   {sound_id::COMMON_UP, "sCOMMON_UP"},
    {sound_id::UNA_KISS1, "sUNA_KISS1"},           {sound_id::UNA_KISS1 + 1, "sUNA_KISS2"},
    {sound_id::UNA_KISS1 + 2, "sUNA_KISS3"},       {sound_id::UNA_KISS1 + 3, "sUNA_KISS4"},
    {sound_id::WITCH_LAUGH, "sWITCH_LAUGH"},       {sound_id::WITCH_MAGIC, "sWITCH_MAGIC"},
};

// --- Helpers ---------------------------------------------------------------------------------

constexpr int32_t kX = Px(300); // where the creature of a scenario starts

// The player stands at (x, y); the creature of the type appears at (kX, y0) on tick 1.
void Start(int tick, int type, int32_t y0, int32_t player_x, int32_t player_y) {
    if (tick != 1) return;
    PlacePlayer(0, player_x, player_y);
    SpawnObject(kX, y0, type, 0);
}

GameObject& First() { return objects[1]; }

// The creatures' sets are loaded as a level holding them would load them, so
// that the templates name their animations.
void LoadCreatureSets() {
    for (const SetSize& s : kSets) EnsureAnimationSet(s.set, 0);
    InitShotTypes();
    InitObjectTypes();
    for (int t = 0; t < 256; ++t) {
        ObjectTypeTable[t].type = static_cast<uint8_t>(t);
        ObjectTypeTable[t].frame = FirstFrameOfAnim(ObjectTypeTable[t].anim);
    }
}

// --- Dragon, fencer, monkey, caterpillar --------------------------------------------------

void DragonAct(int tick) { Start(tick, kDragon, kFloorY, kX + Px(100), kFloorY); }
void DragonBehindAct(int tick) { Start(tick, kDragon, kFloorY, kX - Px(100), kFloorY); }

// The player 100 px in front has not fired; from tick 220 on he fires.
void FencerAct(int tick) { Start(tick, kFencer, kFloorY, kX + Px(100), kFloorY); }
void FencerPoke(int tick) { players[0].fire_ticks = tick >= 220 ? tick - 220 : 1000; }

// A player 150 px in front of the standing monkey; one 100 px behind the walking one.
void StandingMonkeyAct(int tick) { Start(tick, kStandingMonkey, kFloorY, kX + Px(150), kFloorY); }
void WalkingMonkeyAct(int tick) { Start(tick, kWalkingMonkey, kFloorY, kX - Px(100), kFloorY); }

// Frozen by a shot on tick 60.
void CaterpillarAct(int tick) { Start(tick, kCaterpillar, kFloorY, kX + Px(100), kFloorY); }
void CaterpillarPoke(int tick) {
    if (tick != 60) return;
    GameObject& o = First();
    o.saved_state = o.state;
    o.state = STATE_FREEZE;
    o.freeze = 100;
}

// --- Cats ----------------------------------------------------------------------------------

// A player 50 px away; a shot freezes the cat on tick 5 and on tick 200.
void CatAct(int tick) { Start(tick, kCat, kFloorY, kX + Px(50), kFloorY); }
void CatPoke(int tick) {
    if (tick != 5 && tick != 200) return;
    GameObject& o = First();
    o.saved_state = o.state;
    o.state = STATE_FREEZE;
    o.freeze = 60;
}

// A player touches the carrier cat: the contact rule decides what happens.
void TouchCarrierCat(int slot, int player) {
    if (objects[slot].proc == Behaviour::Cat2Behaviour) PlayerTouchesObject(slot, player, 0);
}

// The jump button: held (0) or up for this many ticks.
void SetJump(int32_t release_ticks) { players[0].jump_release_ticks = release_ticks; }

// The carrier cats rise some 600 px in a ride: they live in a level 40
// tiles high with the floor on row 36.
constexpr uint32_t kTallRows = 40, kTallFloorRow = 36;
constexpr int32_t kTallFloorY = (kTallFloorRow * 32 - 1) * kPx;
std::string TallLevel() {
    // Placed by the event map with no carry time: 280 ticks.
    return ScenarioLevel(kWidth, kTallRows, [](uint32_t, uint32_t r) { return r == kTallFloorRow ? 1u : 0u; },
                         "event 9 35 112\n");
}

// The player hangs on below the cat while it carries him; the view follows the cat.
void FollowCat(int tick) {
    if (tick == 1) {
        PlacePlayer(0, Px(200), kTallFloorY);
        return;
    }
    const GameObject& o = First();
    if (o.proc == Behaviour::None) return;
    if (o.state == STATE_HELD) {
        players[0].x = o.x;
        players[0].y = WrapAdd(o.y, Px(40));
    }
    *PlayerCameraY(0) = WrapSub(o.y, Px(240));
}

void CarrierStart(int tick, int32_t jump) {
    if (tick != 1) return;
    SetJump(jump);
    ActivateEventsAroundPlayer(0);
}

// The player touches it on tick 10 with the jump button up and rides to the end.
void CarrierAct(int tick) {
    CarrierStart(tick, 100);
    if (tick == 10) TouchCarrierCat(1, 0);
}
void CarrierPoke(int tick) { FollowCat(tick); }

// Grabbed with the jump held; up on tick 30, pressed again on tick 40.
void CarrierJumpAct(int tick) {
    CarrierStart(tick, 0);
    if (tick == 10) TouchCarrierCat(1, 0);
}
void CarrierJumpPoke(int tick) {
    FollowCat(tick);
    if (tick >= 30 && tick < 40) SetJump(tick - 29);
    if (tick == 40) SetJump(0);
}

// Let go by a jump after 100 ticks; touched again on tick 150.
void CarrierEarlyAct(int tick) {
    CarrierStart(tick, 100);
    if (tick == 10 || tick == 150) TouchCarrierCat(1, 0);
}
void CarrierEarlyPoke(int tick) {
    FollowCat(tick);
    if (tick == 110) SetJump(0);
    if (tick == 111) SetJump(1);
}

// --- Fish and rapier -------------------------------------------------------------------------

constexpr int32_t kFishY = Px(200);
constexpr int32_t kSurface = Px(180); // the water rises to here on tick 30

void FishAct(int tick) { Start(tick, kFish, kFishY, kX + Px(60), Px(300)); }
void FishPoke(int tick) {
    if (tick == 30) level_state.water_level = level_state.water_target = kSurface;
}

constexpr int32_t kRapierY = Px(250);
// The player floats 60 px to the side and 100 px below; on tick 320 he comes to its height.
void RapierAct(int tick) { Start(tick, kRapier, kRapierY, kX + Px(60), kRapierY + Px(100)); }
void RapierPoke(int tick) {
    if (tick == 320) players[0].y = First().y;
}

// --- Witch ---------------------------------------------------------------------------------

constexpr int32_t kWitchY = Px(150);
// Far below her: she stays 96 px under her origin until he climbs on tick 300.
void WitchAct(int tick) { Start(tick, kWitch, kWitchY, kX + Px(100), kFloorY); }
void WitchPoke(int tick) {
    if (tick == 300) players[0].y = Px(300);
}
void WitchFrogAct(int tick) {
    if (tick == 1) players[0].form = anim_set::FROG;
    WitchAct(tick);
}

// --- Raven, tube turtle, UNA ---------------------------------------------------------------

constexpr int32_t kRavenY = Px(200);
// A player 150 px away; once the raven swoops he drops far below, so the swoop
// runs its full time high above him.
void RavenAct(int tick) { Start(tick, kRaven, kRavenY, kX + Px(150), Px(330)); }
void RavenPoke(int tick) {
    static bool dropped = false;
    if (tick == 1) dropped = false;
    if (!dropped && tick > 1 && First().state == STATE_ATTACK) {
        players[0].y = WrapAdd(players[0].y, Px(400));
        dropped = true;
    }
}

constexpr int32_t kTubeWater = Px(300);
void TubeTurtleAct(int tick) { Start(tick, kTubeTurtle, Px(150), kX + Px(100), kFloorY); }
void TubeTurtlePoke(int tick) {
    if (tick == 1) level_state.water_level = level_state.water_target = kTubeWater;
}

// A hero stands where she holds frogs; on tick 30 he becomes a frog.
void UnaAct(int tick) { Start(tick, kUna, kFloorY, kX - Px(32), kFloorY); }
void UnaPoke(int tick) {
    if (tick == 1) players[0].character = anim_set::PELL;
    if (tick == 30) players[0].form = anim_set::FROG;
}

const Scenario kScenarios[] = {
    {"dragon", "a dragon with a player 100 px in front breathes five flames", 200, "", false, NoPoke, DragonAct, nullptr, LoadCreatureSets},
    {"dragonbehind", "a dragon with a player 100 px behind turns round", 170, "", false, NoPoke, DragonBehindAct, nullptr, LoadCreatureSets},
    {"fencer", "a fencer 100 px from a player who fires from tick 220 (--difficulty 1: hops back)", 260, "", false,
     FencerPoke, FencerAct, nullptr, LoadCreatureSets},
    {"monkeystand", "a standing monkey throws bananas at a player 150 px in front", 560, "", false, NoPoke,
     StandingMonkeyAct, nullptr, LoadCreatureSets},
    {"monkeywalk", "a walking monkey stops to throw at a player behind it", 80, "", false, NoPoke, WalkingMonkeyAct, nullptr, LoadCreatureSets},
    {"caterpillar", "a caterpillar smokes; frozen on tick 60 it hiccups instead", 480, "", false, CaterpillarPoke,
     CaterpillarAct, nullptr, LoadCreatureSets},
    {"cat", "a cat with a player near, frozen on ticks 5 and 200", 260, "", false, CatPoke, CatAct, nullptr, LoadCreatureSets},
    {"carrier", "a placed carrier cat carries a player 280 ticks and vanishes", 300, "", false, CarrierPoke, CarrierAct,
     TallLevel, LoadCreatureSets},
    {"carrierjump", "a player grabs the carrier cat with jump held and lets go by pressing it again", 60,
     "", false, CarrierJumpPoke, CarrierJumpAct, TallLevel, LoadCreatureSets},
    {"carrierearly", "a player lets go after 100 ticks; the cat flies on and carries only once", 300,
     "", false, CarrierEarlyPoke, CarrierEarlyAct, TallLevel, LoadCreatureSets},
    {"fish", "a fish above the water waits, then swims, darts and returns", 520, "", false, FishPoke, FishAct, nullptr, LoadCreatureSets},
    {"rapier", "a rapier faces a player below it and lunges once he is at its height", 520, "", false, RapierPoke,
     RapierAct, nullptr, LoadCreatureSets},
    {"witch", "a witch chasing a player far below stays at her limit, then casts", 560, "", false, WitchPoke,
     WitchAct, nullptr, LoadCreatureSets},
    {"witchfrog", "a witch whose player is a frog laughs and flies off", 40, "", false, NoPoke, WitchFrogAct, nullptr, LoadCreatureSets},
    {"raven", "a raven circles, swoops high above a player and flies home", 520, "", false, RavenPoke, RavenAct, nullptr, LoadCreatureSets},
    {"tubeturtle", "a tube turtle dropped above the water floats on its line", 200, "", false, TubeTurtlePoke,
     TubeTurtleAct, nullptr, LoadCreatureSets},
    {"tubeturtledry", "a tube turtle in a level without water rests on the floor", 100, "", false, NoPoke,
     TubeTurtleAct, nullptr, LoadCreatureSets},
    {"una", "UNA ignores a hero and kisses him back once he is a frog", 200, "", false, UnaPoke, UnaAct, nullptr, LoadCreatureSets},
};

} // namespace

const ScenarioFamily kCreatureFamily = {kScenarios, std::size(kScenarios), kSets, std::size(kSets), Frames,
                                        kSounds,    std::size(kSounds)};

} // namespace objsim

// Scenarios of the bosses: the rock turtle and the twill waking, the rock
// turtle's waypoints, the queen under fire, the grel boss's throw, the
// uterus with its ring and Brom's first moves.
#include <iterator>
#include <string>

#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "objects/bosses.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tools/objsim/scenarios.h"

namespace objsim {
namespace {

constexpr int kRockTurtle = 198, kTwill = 241, kQueen = 151, kGrelBoss = 101, kUterus = 195, kBrom = 199;

// --- The animation library --------------------------------------------------------------

constexpr SetSize kSets[] = {{anim_set::AMMO, 82},    {anim_set::ROCKTURT, 4}, {anim_set::TWILL, 7},
                             {anim_set::QUEEN, 8},    {anim_set::GRELBOSS, 6}, {anim_set::UTERUS, 8},
                             {anim_set::BROM, 9}};

struct Shape {
    int set, animation, frames;
};
// Frame counts the scenarios rely on; every other animation has one frame.
constexpr Shape kShapes[] = {
    {anim_set::ROCKTURT, 0, 4}, {anim_set::ROCKTURT, 1, 4}, {anim_set::ROCKTURT, 3, 4},
    {anim_set::QUEEN, 0, 6},    {anim_set::QUEEN, 1, 4},    {anim_set::QUEEN, 2, 2},
    {anim_set::QUEEN, 3, 4},    {anim_set::QUEEN, 5, 2},    {anim_set::QUEEN, 6, 8},
    {anim_set::QUEEN, 7, 4},    {anim_set::GRELBOSS, 0, 18}, {anim_set::GRELBOSS, 1, 6},
    {anim_set::GRELBOSS, 3, 4}, {anim_set::GRELBOSS, 4, 4}, {anim_set::GRELBOSS, 5, 10},
    {anim_set::UTERUS, 0, 8},   {anim_set::UTERUS, 2, 8},   {anim_set::UTERUS, 3, 8},
    {anim_set::UTERUS, 5, 8},   {anim_set::BROM, 0, 16},    {anim_set::BROM, 2, 4},
    {anim_set::BROM, 3, 4},     {anim_set::BROM, 5, 4},     {anim_set::BROM, 6, 4},
    {anim_set::BROM, 7, 4},     {anim_set::BROM, 8, 4},
};

bool Frames(int set, int a, AnimSource* anim) {
    if (set == anim_set::AMMO) return false;
    int frames = 1;
    for (const Shape& s : kShapes)
        if (s.set == set && s.animation == a) frames = s.frames;
    for (int f = 0; f < frames; ++f) {
        // 32 x 32 bodies standing on their position, their feet 1 px below it.
        AnimFrameSource body = SolidFrame(32, 32, -16, -31, static_cast<uint8_t>(40 + (set + a + f) % 100));
        body.ref_a_y = -32;
        // The hand throws from 16 px in front, 16 px up.
        body.ref_b_x = -32;
        body.ref_b_y = -15;
        anim->frames.push_back(body);
    }
    return true;
}

constexpr SoundName kSounds[] = {
    {sound_id::BROM_FROG2, "sBROM_FROG2"},
    {sound_id::BROM_FROG2 + 1, "sBROM_FROG3"},
    {sound_id::BROM_FROG2 + 2, "sBROM_FROG4"},
    {sound_id::BROM_FROG2 + 3, "sBROM_FROG5"},
    {sound_id::BROM_SNEEZE2, "sBROM_SNEEZE2"},
    {sound_id::BROM_TORNADOATTACK2, "sBROM_TORNADOATTACK2"},
    {sound_id::COMMON_FOEW1, "sCOMMON_FOEW1"},
    {sound_id::COMMON_FOEW1 + 1, "sCOMMON_FOEW2"},
    {sound_id::COMMON_FOEW1 + 2, "sCOMMON_FOEW3"},
    {sound_id::COMMON_FOEW1 + 3, "sCOMMON_FOEW4"},
    {sound_id::COMMON_HOLYFLUT, "sCOMMON_HOLYFLUT"},
    {sound_id::COMMON_LAND1, "sCOMMON_LAND1"},
    {sound_id::COMMON_PLOP1, "sCOMMON_PLOP1"},
    {sound_id::COMMON_PLOP1 + 1, "sCOMMON_PLOP2"},
    {sound_id::COMMON_PLOP1 + 2, "sCOMMON_PLOP3"},
    {sound_id::COMMON_PLOP1 + 3, "sCOMMON_PLOP4"},
    {sound_id::COMMON_SWISH1 + 5, "sCOMMON_SWISH6"},
    {sound_id::QUEEN_LADYUP, "sQUEEN_LADYUP"},
    {sound_id::QUEEN_SCREAM, "sQUEEN_SCREAM"},
    {sound_id::GRELBOSS_CATCH, "sGRELBOSS_CATCH"},
    {sound_id::GRELBOSS_RELEASE, "sGRELBOSS_RELEASE"},
    {sound_id::GRELBOSS_SWING, "sGRELBOSS_SWING"},
    {sound_id::UTERUS_CRABCLOSE, "sUTERUS_CRABCLOSE"},
    {sound_id::UTERUS_CRABOPEN2, "sUTERUS_CRABOPEN2"},
};

// --- Helpers ---------------------------------------------------------------------------------

// The bosses' sets are loaded as a level holding them would load them, so
// that the templates name their animations.
void LoadBossSets() {
    for (const SetSize& s : kSets) EnsureAnimationSet(s.set, 0);
    InitShotTypes();
    InitObjectTypes();
    for (int t = 0; t < 256; ++t) {
        ObjectTypeTable[t].type = static_cast<uint8_t>(t);
        ObjectTypeTable[t].frame = FirstFrameOfAnim(ObjectTypeTable[t].anim);
    }
}

// A boss as the event map places it.
int PlaceBoss(int type, int32_t x, int32_t y) { return SpawnObject(x, y, type, CREATOR_EVENT_MAP); }

// Every player's boss bar, printed when it changes.
int32_t last_bars[kMaxPlayers];
void PrintBars(int tick, FILE* out) {
    if (tick == 1)
        for (int32_t& b : last_bars) b = 0;
    for (int i = 0; i < kMaxPlayers; ++i) {
        if (players[i].boss_bar != last_bars[i]) fprintf(out, "t=%d p%d boss_bar=%d\n", tick, i, players[i].boss_bar);
        last_bars[i] = players[i].boss_bar;
    }
}

// --- Rock turtle and twill ---------------------------------------------------------------------

// Both wait unseen until player 0 reaches the boss area on tick 4.
void WakeAct(int tick) {
    if (tick == 1) {
        PlacePlayer(0, Px(200), kFloorY);
        PlaceBoss(kRockTurtle, Px(400), Px(200));
        PlaceBoss(kTwill, Px(500), kFloorY);
    }
    if (tick == 4) players[0].boss = 1;
}

// A turtle on tile 10,5 about to fly, with waypoints on tiles 8,6 and 14,4.
void WaypointsAct(int tick) {
    if (tick != 1) return;
    PlacePlayer(0, Px(200), kFloorY);
    const int s = PlaceBoss(kRockTurtle, Px(10 * 32 + 16), Px(5 * 32 + 16));
    if (!s) return;
    GameObject& o = objects[s];
    o.state = STATE_STILL;
    o.counter = 0;
    o.speed_x = o.speed_y = 0;
}

// --- Queen -----------------------------------------------------------------------------------

// A player 100 px left of the queen; she is hit on each of 20 ticks after she
// first leaves her idle stance.
void QueenAct(int tick) {
    if (tick == 1) {
        PlacePlayer(0, Px(300), kFloorY);
        PlaceBoss(kQueen, Px(400), kFloorY);
    }
    if (tick >= 145 && tick < 165 && objects[1].proc == Behaviour::QueenBehaviour)
        DamageObject(1, CREATOR_PLAYER, -1);
}

// --- Grel boss -------------------------------------------------------------------------------

void GrelAct(int tick) {
    if (tick == 1) {
        PlacePlayer(0, Px(600), kFloorY);
        players[0].boss = 1;
        PlaceBoss(kGrelBoss, Px(400), kFloorY);
    }
}

// --- Uterus ----------------------------------------------------------------------------------

void UterusAct(int tick) {
    if (tick == 1) {
        PlacePlayer(0, Px(500), kFloorY);
        players[0].boss = 1;
        PlaceBoss(kUterus, Px(400), Px(250));
    }
}

// --- Brom ------------------------------------------------------------------------------------

// A player 100 px in front at Brom's height: he sneezes.
void BromAct(int tick) {
    if (tick == 1) {
        PlacePlayer(0, Px(500), kFloorY);
        players[0].boss = 1;
        PlaceBoss(kBrom, Px(400), kFloorY);
    }
}

const Scenario kScenarios[] = {
    {"rockturtle-wake", "a rock turtle and a twill wait unseen until player 0 reaches the boss area on tick 4", 8,
     "", false, NoPoke, WakeAct, nullptr, LoadBossSets},
    {"rockturtle-waypoints", "a rock turtle erases the waypoints near it and flies to the farthest", 120, "event 8 6 242\nevent 14 4 242\n",
     false, NoPoke, WaypointsAct, nullptr, LoadBossSets},
    {"queen-shots", "a queen hit on 20 ticks keeps her energy and steps back", 320, "", false, NoPoke, QueenAct,
     nullptr, LoadBossSets},
    {"grel-throw", "a grel boss turns to a player ahead, throws its weapon and catches it", 260, "", false, NoPoke,
     GrelAct, nullptr, LoadBossSets},
    {"uterus-ring", "a uterus wakes with its ring of parts and drifts after a player", 40, "", false, NoPoke,
     UterusAct, nullptr, LoadBossSets},
    {"brom-sneeze", "Brom sneezes at a player in front of him at his height", 80, "", false, NoPoke, BromAct,
     nullptr, LoadBossSets},
};

} // namespace

const ScenarioFamily kBossFamily = {kScenarios, std::size(kScenarios), kSets, std::size(kSets), Frames,
                                    kSounds,    std::size(kSounds),    nullptr, 0,              nullptr,
                                    PrintBars};

} // namespace objsim

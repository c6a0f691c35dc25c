// What objsim's scenarios are made of. Each family of object types keeps its
// scenarios in its own file with the animation sets and frame shapes its
// types draw from, the names of the sounds it plays and, when it needs them,
// lines of its own; the runner (objsim.cpp) builds the world and prints.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "game/behaviours.h"
#include "tools/writer.h"

namespace objsim {

constexpr int32_t Px(int32_t n) { return n * kPx; }

// The flat level: a 64 x 16 main layer with its floor on row 12, a wall tile
// on it at column 11 and a pit in columns 16 and 17 when asked.
constexpr uint32_t kWidth = 64, kHeight = 16, kFloorRow = 12;
constexpr uint32_t kWallColumn = 11, kPitColumn = 16;
constexpr int32_t kFloorY = (kFloorRow * 32 - 1) * kPx; // standing on the floor row

struct Scenario {
    const char* name;
    const char* summary;
    int ticks;
    const char* events; // level description lines after the flat layer
    bool wall_and_pit;
    // Changes made from outside between ticks, before the tick's snapshot: not printed as changes.
    void (*poke)(int tick);
    // The game's own steps at the start of a tick (event activation, calls from
    // other subsystems): what they change is printed.
    void (*act)(int tick);
    // The whole level description instead of the flat one (null: the flat one).
    std::string (*level)() = nullptr;
    // Runs once after the level set-up, before tick 1 (null: nothing).
    void (*prepare)() = nullptr;
};

// A set the family's types draw from and how many animations it has.
struct SetSize {
    int set, animations;
};

struct SoundName {
    int32_t id;
    const char* name;
};

// A behaviour the family's scenarios run in place of the registered one.
struct StandIn {
    Behaviour code;
    BehaviourProc proc;
};

struct ScenarioFamily {
    const Scenario* scenarios;
    size_t scenario_count;
    const SetSize* sets;
    size_t set_count;
    // Shapes animation `animation` of `set` when the family wants its own
    // frames; false leaves the default (one 4 x 4 frame). Null: none.
    bool (*frames)(int set, int animation, AnimSource* anim) = nullptr;
    const SoundName* sounds = nullptr;
    size_t sound_count = 0;
    const StandIn* stand_ins = nullptr;
    size_t stand_in_count = 0;
    // Adds tiles to the two every scenario has (0 empty, 1 solid). Null: none.
    void (*tiles)(TilesetDescription* tileset) = nullptr;
    // Lines of the family's own at the end of every tick. Null: none.
    void (*print)(int tick, FILE* out) = nullptr;
};

// The families, one file each.
extern const ScenarioFamily kCoreFamily;      // core_scenarios.cpp
extern const ScenarioFamily kWeaponFamily;    // weapon_scenarios.cpp
extern const ScenarioFamily kPickupFamily;    // pickup_scenarios.cpp
extern const ScenarioFamily kShotFamily;      // shot_scenarios.cpp
extern const ScenarioFamily kEnemyFamily;     // enemy_scenarios.cpp
extern const ScenarioFamily kFlyerFamily;     // flyer_scenarios.cpp
extern const ScenarioFamily kCreatureFamily;  // creature_scenarios.cpp
extern const ScenarioFamily kMachineryFamily; // machinery_scenarios.cpp
extern const ScenarioFamily kDeviceFamily;    // device_scenarios.cpp
extern const ScenarioFamily kLateBossFamily;  // late_boss_scenarios.cpp
extern const ScenarioFamily kBossFamily;      // boss_scenarios.cpp

// Helpers for the families.
AnimFrameSource SolidFrame(uint16_t w, uint16_t h, int16_t hot_x, int16_t hot_y, uint8_t colour);
// A level of the scenario tileset, width x height tiles with tile(column, row)
// at each (0 for none), before_layer's lines (animated tiles) ahead of the
// layer, then the events.
std::string ScenarioLevel(uint32_t width, uint32_t height, const std::function<uint32_t(uint32_t, uint32_t)>& tile,
                          const std::string& events, const std::string& before_layer = "");
std::string FlatLevelText(const char* events, bool wall_and_pit);
// The level text's line of an event word (EventWord) at a column and row.
std::string EventLine(uint32_t column, uint32_t row, uint32_t word);
// The local player stands at (x, y) with the camera centred on him.
void PlacePlayer(int player, int32_t x, int32_t y);
void NoPoke(int tick);

} // namespace objsim

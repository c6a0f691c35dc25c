// The demo levels as a whole: they chain from one to the next, place every
// object type the event map can place, give the mode levels what their modes
// need, and keep the tiles that scenery rewrites out of shared groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/built_demo_set.h"
#include "tests/support/level_files.h"
#include "tests/support/work_folder.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/world.h"
#include "tools/writer.h"

namespace {

struct EventAt {
    int x, y;
    uint32_t word;
};

class DemoLevels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new ScopedWorkFolder("demo_levels");
        error_ = new std::string;
        // The tileset and the levels, as the build wrote them.
        written_ = CopyBuiltDemoFiles(folder_->path(), {".w7t", ".w7l"}, error_);
    }
    static void TearDownTestSuite() {
        delete folder_;
        delete error_;
    }
    void SetUp() override {
        ASSERT_TRUE(written_) << *error_;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_->path());
        CreateMemoryPool();
    }
    void TearDown() override {
        memPoolFree(0);
        DestroyMemoryPool();
        std::filesystem::current_path(previous_);
    }
    // Loads a level and returns its events.
    std::vector<EventAt> Load(const std::string& level) {
        std::vector<EventAt> events;
        char name[kLevelNameBufferSize];
        snprintf(name, sizeof name, "%s", level.c_str());
        EXPECT_EQ(LoadLevel(name), kReadOk) << level;
        for (int32_t y = 0; y < event_map.height; ++y)
            for (int32_t x = 0; x < event_map.width; ++x)
                if (event_map.rows[y][x]) events.push_back({x, y, event_map.rows[y][x]});
        return events;
    }
    static std::string FileOf(const std::string& next) {
        for (const char* file : kDemoLevelFiles)
            if (std::string(file).substr(0, std::string(file).rfind('.')) == next) return file;
        return "";
    }

    static ScopedWorkFolder* folder_;
    static std::string* error_;
    static bool written_;
    std::filesystem::path previous_;
};
ScopedWorkFolder* DemoLevels::folder_;
std::string* DemoLevels::error_;
bool DemoLevels::written_;

TEST_F(DemoLevels, ExitsChainTheDemoLevelsIntoOneRingAndModeLevelsRepeat) {
    std::vector<std::string> ring;
    std::string level = kDemoLevelFiles[0];
    for (int step = 0; step < kDemoLevelCount && std::find(ring.begin(), ring.end(), level) == ring.end(); ++step) {
        ring.push_back(level);
        Load(level);
        level = FileOf(level_info.next_level);
        ASSERT_FALSE(level.empty()) << ring.back() << " leads to '" << level_info.next_level << "'";
        memPoolFree(0);
    }
    EXPECT_EQ(level, kDemoLevelFiles[0]);
    EXPECT_EQ(ring, (std::vector<std::string>{"Demo1.w7l", "Demo2.w7l", "Demo3.w7l", "Demo4.w7l", "Demo5.w7l",
                                              "Demo6.w7l", "Demo7.w7l"}));
    for (const char* mode_level : {"BATTLE1.W7L", "RACE1.W7L", "TREASUR1.W7L", "CAPTURE1.W7L"}) {
        Load(mode_level);
        EXPECT_EQ(FileOf(level_info.next_level), mode_level);
        memPoolFree(0);
    }
}

// Every level has the heroes' starts and some for any player; every coin warp
// has a target; a boss stands behind a boss-area line, never in reach of a start.
TEST_F(DemoLevels, StartsWarpTargetsAndBossAreas) {
    const std::set<uint32_t> bosses = {101, 114, 151, 195, 198, 199, 200, 201, 202, 235, 241};
    for (const char* level : kDemoLevelFiles) {
        SCOPED_TRACE(level);
        const std::vector<EventAt> events = Load(level);
        std::map<uint32_t, int> count;
        std::set<uint32_t> warp_ids, target_ids;
        int first_boss_area = 1 << 30, last_start = 0;
        for (const EventAt& e : events) {
            const uint32_t type = e.word & 0xFF;
            ++count[type];
            if (type == 230) warp_ids.insert(e.word >> 12 & 0xFF);
            if (type == 240) target_ids.insert(e.word >> 12 & 0xFF);
            if (type == 28) first_boss_area = std::min(first_boss_area, e.x);
            if (type >= 29 && type <= 31) last_start = std::max(last_start, e.x);
        }
        EXPECT_EQ(count[29], 1);
        EXPECT_GE(count[30], 1);
        EXPECT_GE(count[31], 1);
        for (uint32_t id : warp_ids) EXPECT_TRUE(target_ids.count(id)) << "warp " << id;
        for (const EventAt& e : events)
            if (bosses.count(e.word & 0xFF)) {
                EXPECT_GT(e.x, first_boss_area) << "boss " << (e.word & 0xFF);
                EXPECT_GT(e.x - last_start, 20) << "boss " << (e.word & 0xFF);
            }
        memPoolFree(0);
    }
}

TEST_F(DemoLevels, ModeLevelsHoldWhatTheirModesNeed) {
    // Capture the flag: one base of each team, and starts of each team.
    std::map<uint32_t, int> bases, team_starts;
    for (const EventAt& e : Load("CAPTURE1.W7L")) {
        if ((e.word & 0xFF) == 244) ++bases[e.word >> 12 & 1];
        if ((e.word & 0xFF) == 31) ++team_starts[e.word >> 12 & 1];
    }
    EXPECT_EQ(bases, (std::map<uint32_t, int>{{0, 1}, {1, 1}}));
    EXPECT_GE(team_starts[0], 2);
    EXPECT_GE(team_starts[1], 2);
    memPoolFree(0);

    // Race: a plain warp that counts laps, back to a target near the starts.
    int lap_warps = 0;
    for (const EventAt& e : Load("RACE1.W7L"))
        if ((e.word & 0xFF) == 230 && (e.word >> 12 & 0x30000) == 0x10000) ++lap_warps;
    EXPECT_GT(lap_warps, 0);
    memPoolFree(0);

    // Treasure hunt: gems worth more than the hundred the exit asks for, and the exit.
    const std::map<uint32_t, int> gem_value = {{63, 1}, {64, 5}, {65, 10}, {66, 1}};
    int value = 0, exits = 0;
    for (const EventAt& e : Load("TREASUR1.W7L")) {
        const auto found = gem_value.find(e.word & 0xFF);
        if (found != gem_value.end()) value += found->second;
        exits += (e.word & 0xFF) == 17;
    }
    EXPECT_GE(value, 150);
    EXPECT_GT(exits, 0);
    memPoolFree(0);

    // Battle: weapons to pick up.
    std::set<uint32_t> weapons;
    for (const EventAt& e : Load("BATTLE1.W7L"))
        if ((e.word & 0xFF) >= 33 && (e.word & 0xFF) <= 40) weapons.insert(e.word & 0xFF);
    EXPECT_EQ(weapons.size(), 8u);
}

// A tile that scenery rewrites lies in a group no other place of the level shows.
TEST_F(DemoLevels, SceneryTilesHaveGroupsOfTheirOwn) {
    int scenery = 0;
    for (const char* level : kDemoLevelFiles) {
        SCOPED_TRACE(level);
        const std::vector<EventAt> events = Load(level);
        std::map<uint16_t, int> uses;
        for (uint32_t y = 0; y < layer_height[kMainLayer]; ++y)
            for (uint32_t x = 0; x < (layer_width[kMainLayer] + 3) / 4; ++x) ++uses[layer_rows[kMainLayer][y][x]];
        for (const EventAt& e : events) {
            const uint32_t type = e.word & 0xFF;
            if (!((type >= 185 && type <= 188) || type == 234)) continue;
            ++scenery;
            const uint16_t group = layer_rows[kMainLayer][e.y][e.x / 4];
            EXPECT_EQ(uses[group], 1) << "scenery at " << e.x << "," << e.y;
            EXPECT_NE(tile_groups[4 * group + e.x % 4], 0) << "scenery at " << e.x << "," << e.y;
        }
        memPoolFree(0);
    }
    EXPECT_GE(scenery, 8);
}

// The level writer: two equal groups are one, unless scenery stands in one.
TEST(DemoLevelWriter, GivesSceneryGroupsOfTheirOwn) {
    ScopedWorkFolder folder("scenery_groups");
    folder.Write("Tiles.w7t", BuildTileset(SmallTileset()));
    const std::string base = "tileset Tiles.w7t\nlayer 3 8 3\nrow 1 2 3 4 1 2 3 4\nrow 1 2 3 4 1 2 3 4\nrow .\n";
    for (const auto& [event, shared] : std::vector<std::pair<std::string, bool>>{
             {"", true}, {"event 6 0 185\n", false}, {"event 1 1 234\n", false}, {"event 6 0 184\n", true}}) {
        SCOPED_TRACE(event);
        folder.Write("Level.w7l", BuildLevel(ParsedLevel(base + event)));
        CreateMemoryPool();
        char name[] = "Level.w7l";
        ASSERT_EQ(LoadLevel(name), kReadOk);
        const bool row0 = layer_rows[kMainLayer][0][0] == layer_rows[kMainLayer][0][1];
        const bool row1 = layer_rows[kMainLayer][1][0] == layer_rows[kMainLayer][1][1];
        EXPECT_EQ(row0 && row1, shared);
        EXPECT_EQ(tile_groups[4 * layer_rows[kMainLayer][0][1] + 2], 3);
        memPoolFree(0);
        DestroyMemoryPool();
    }
}

TEST(DemoObjectTypes, AMissingTypeIsNamed) {
    LevelDescription few;
    few.events = {29, 33, 34};
    for (uint32_t type = 35; type < 256; ++type)
        if (type != 108 && type != 241) few.events.push_back(type);
    std::string error;
    EXPECT_FALSE(demo_world::EveryObjectTypePlaced({&few}, &error));
    EXPECT_EQ(error, "no demo level places the object types 108, 241");
    LevelDescription rest;
    rest.events = {108, 241};
    EXPECT_TRUE(demo_world::EveryObjectTypePlaced({&few, &rest}, &error)) << error;
    // A type without a procedure (224) or made only by code (below 32) is not asked for.
    few.events.erase(std::remove(few.events.begin(), few.events.end(), 224u), few.events.end());
    EXPECT_TRUE(demo_world::EveryObjectTypePlaced({&few, &rest}, &error)) << error;
}

} // namespace

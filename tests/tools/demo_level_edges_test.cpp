// The demo levels' edges: the game stops a player only where his centre
// reaches the level's edge, half of him outside the view the camera stops
// at, so every level the demo ships walls its edges. A player put down on
// the ground of each of the three columns next to either edge runs, jumps
// and leaps into it, and on every tick the hero's whole picture lies inside
// the level, so inside every view (a view meets the level's edge there, and
// elsewhere it is centred on him). One test per level, so that ctest runs
// them side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_sim.h"
#include "tests/support/work_folder.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/net_test_level.h"
#include "tools/demo/world.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEdgeTicks = 240;
// Half the heroes' 40-pixel figure, either side of his position.
constexpr int32_t kHalfHero = 20;

fs::path EdgeTestData() { return fs::path(PELL2_EXE).parent_path(); }

struct EdgeLevel {
    std::string file;
    std::vector<int> ground; // per column, the first row of the main layer with a tile
};

// Every level the demo ships, as the demo world builds them.
std::vector<EdgeLevel> DemoLevelsWithEdges() {
    demo_world::DemoTiles tiles;
    TilesetDescription tileset;
    std::string error, clashes;
    std::vector<EdgeLevel> levels;
    if (!demo_world::BuildDemoTileset(&tileset, &tiles, &error)) return levels;
    std::vector<std::pair<std::string, LevelDescription>> built = {
        {kDemoLevelFiles[0], demo_world::BuildDemoLevel1(tiles)},
        {kDemoLevelFiles[1], demo_world::BuildDemoLevel2(tiles)}};
    std::vector<LevelDescription> objects = demo_world::BuildDemoObjectLevels(tiles, &clashes);
    for (size_t i = 0; i < objects.size(); ++i) {
        built.push_back({kDemoLevelFiles[i + 2], objects[i]});
        // The network tests' level is the battle arena under another name.
        if (std::string(kDemoLevelFiles[i + 2]) == "BATTLE1.W7L") built.push_back({kNetTestLevelFile, objects[i]});
    }
    built.push_back({kDemoEpisodeLevels[0], demo_world::BuildMeadowTrail(tiles, kDemoLevelCount, "ENDMEAD", &clashes)});
    built.push_back({kDemoEpisodeLevels[1], demo_world::BuildCastleClimb(tiles, kDemoLevelCount + 1, "ENDING", &clashes)});
    for (const auto& b : built) {
        const LevelDescription& d = b.second;
        const int width = static_cast<int>(d.layers[3].width), height = static_cast<int>(d.layers[3].height);
        EdgeLevel level;
        level.file = b.first;
        for (int x = 0; x < width; ++x) {
            int y = 0;
            while (y < height && d.layers[3].tiles[size_t(y) * width + x] == 0) ++y;
            level.ground.push_back(y);
        }
        levels.push_back(level);
    }
    return levels;
}

const std::vector<EdgeLevel>& EdgeLevels() {
    static const std::vector<EdgeLevel> levels = DemoLevelsWithEdges();
    return levels;
}

const char* const kShippedLevels[] = {"Demo1.w7l",   "Demo2.w7l", "Demo3.w7l",    "Demo4.w7l",    "Demo5.w7l",
                                      "Demo6.w7l",   "Demo7.w7l", "BATTLE1.W7L",  "NETTEST.W7L",  "RACE1.W7L",
                                      "TREASUR1.W7L", "CAPTURE1.W7L", "EPMEAD.W7L", "EPCAST.W7L"};

TEST(DemoLevelEdges, AreThoseOfEveryShippedLevel) {
    std::vector<std::string> files;
    for (const EdgeLevel& l : EdgeLevels()) files.push_back(l.file);
    EXPECT_EQ(files, std::vector<std::string>(std::begin(kShippedLevels), std::end(kShippedLevels)));
}

class DemoLevelEdge : public ::testing::TestWithParam<const char*> {};

TEST_P(DemoLevelEdge, KeepsAPlayerRunningIntoItWhollyInView) {
    const EdgeLevel* found = nullptr;
    for (const EdgeLevel& l : EdgeLevels())
        if (l.file == GetParam()) found = &l;
    ASSERT_NE(found, nullptr);
    const EdgeLevel& level = *found;
    const int width = static_cast<int>(level.ground.size());
    for (bool left : {true, false})
        for (int k = 1; k <= 3; ++k) {
            const int column = left ? k : width - 1 - k;
            SCOPED_TRACE(level.file + (left ? " left" : " right") + " edge, from column " + std::to_string(column));
            ScopedWorkFolder folder("demo_edge_" + level.file);
            const int32_t x = (column * 32 + 16) * 65536, y = (level.ground[size_t(column)] - 1) * 32 * 65536;
            const std::string keys = left ? "L" : "R";
            const ToolRun run = RunSim({"run", (EdgeTestData() / level.file).string(), "--data", EdgeTestData().string(),
                                        "--ticks", std::to_string(kEdgeTicks), "--size", "320x200", "--set",
                                        "p0.x=" + std::to_string(x) + ",p0.y=" + std::to_string(y), "--input",
                                        "1-80 0 " + keys + ";81-160 0 " + keys + "+run+jump;161-" +
                                            std::to_string(kEdgeTicks) + " 0 " + keys + "+jump",
                                        "--watch", "p0.x,level_end_mode"});
            ASSERT_EQ(run.code, 0) << run.err;
            std::istringstream lines(run.out);
            std::string line;
            int ticks = 0;
            bool left_the_level = false; // an exit before the wall
            int32_t nearest = left ? INT32_MAX : INT32_MIN;
            while (std::getline(lines, line)) {
                const size_t px = line.find(" p0.x=");
                if (line.rfind("t=", 0) != 0 || px == std::string::npos) continue;
                const int32_t hero = static_cast<int32_t>(strtoul(line.c_str() + px + 6, nullptr, 16)) >> 16;
                nearest = left ? std::min(nearest, hero) : std::max(nearest, hero);
                left_the_level = left_the_level || line.find("level_end_mode=0x00000000") == std::string::npos;
                ++ticks;
                EXPECT_GE(hero - kHalfHero, 0) << line;
                EXPECT_LE(hero + kHalfHero, width * 32) << line;
            }
            EXPECT_EQ(ticks, kEdgeTicks);
            // On level ground up to the wall the run reached it, unless an
            // exit on the way ended the level.
            bool level_ground = !left_the_level;
            for (int c = std::min(column, left ? 1 : width - 2); c <= std::max(column, left ? 1 : width - 2); ++c)
                level_ground = level_ground && level.ground[size_t(c)] == level.ground[size_t(column)];
            if (level_ground && left) {
                EXPECT_LE(nearest, 2 * 32) << "never came near the edge";
            }
            if (level_ground && !left) {
                EXPECT_GE(nearest, (width - 2) * 32) << "never came near the edge";
            }
        }
}

std::string EdgeLevelName(const ::testing::TestParamInfo<const char*>& info) {
    const std::string file = info.param;
    return file.substr(0, file.find('.'));
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, DemoLevelEdge, ::testing::ValuesIn(kShippedLevels), EdgeLevelName);

} // namespace

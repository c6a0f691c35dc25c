// The demo levels' exits: each is shown by its signpost on the ground just
// before it and by a gate of tiles over its first columns, and a scripted
// player who comes along the last stretch reaches it, walking with ordinary
// jumps, and leaping at a run over its first
// columns (its tiles reach as high as a running jump, up to the wall or the
// level's edge behind it, so nobody is left standing in a dead end).
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/run_sim.h"
#include "tests/support/work_folder.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/world.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kLevelExit = 17, kExitSign = 81;

fs::path DemoData() { return fs::path(PELL2_EXE).parent_path(); }

struct Exit {
    std::string file;
    int column = -1, row = -1; // the exit's first column and its lowest tile there
    bool signpost = false;     // an exit signpost on the column before it, at that height or on the ground below
    bool gate = false;         // the gate's tiles in the main layer over its first columns, up from that row
    std::vector<int> ground;   // per column, the first row of the main layer with a tile
};

// The exits of every demo level that has one, from the levels as the demo
// world builds them.
std::vector<Exit> DemoExits() {
    demo_world::DemoTiles tiles;
    TilesetDescription tileset;
    std::string error, clashes;
    std::vector<Exit> exits;
    if (!demo_world::BuildDemoTileset(&tileset, &tiles, &error)) return exits;
    std::vector<std::pair<std::string, LevelDescription>> levels = {
        {kDemoLevelFiles[0], demo_world::BuildDemoLevel1(tiles)},
        {kDemoLevelFiles[1], demo_world::BuildDemoLevel2(tiles)}};
    std::vector<LevelDescription> objects = demo_world::BuildDemoObjectLevels(tiles, &clashes);
    for (size_t i = 0; i < objects.size(); ++i) levels.push_back({kDemoLevelFiles[i + 2], objects[i]});
    levels.push_back({kDemoEpisodeLevels[0], demo_world::BuildMeadowTrail(tiles, kDemoLevelCount, "ENDMEAD", &clashes)});
    levels.push_back({kDemoEpisodeLevels[1], demo_world::BuildCastleClimb(tiles, kDemoLevelCount + 1, "ENDING", &clashes)});
    for (const auto& level : levels) {
        // Named, not bound: clang before 16 cannot capture a structured binding.
        const std::string& file = level.first;
        const LevelDescription& d = level.second;
        const int width = static_cast<int>(d.layers[3].width), height = static_cast<int>(d.layers[3].height);
        auto type_at = [&](int x, int y) { return d.events[size_t(y) * width + x] & 0xFF; };
        Exit e;
        e.file = file;
        for (int x = 0; x < width && e.column < 0; ++x)
            for (int y = height - 1; y >= 0; --y)
                if (type_at(x, y) == kLevelExit) {
                    e.column = x, e.row = y;
                    break;
                }
        if (e.column < 0) continue;
        for (int x = 0; x < width; ++x) {
            int y = 0;
            while (y < height && d.layers[3].tiles[size_t(y) * width + x] == 0) ++y;
            e.ground.push_back(y);
        }
        for (int y = e.row; y < height && !e.signpost; ++y) e.signpost = type_at(e.column - 1, y) == kExitSign;
        const demo_world::Grid& gate = tiles.exit_gate;
        e.gate = gate.width > 0 && gate.height > 0;
        for (int y = 0; y < gate.height; ++y)
            for (int x = 0; x < gate.width; ++x) {
                const int ty = e.row - gate.height + 1 + y, tx = e.column + x;
                e.gate = e.gate && ty >= 0 && tx < width &&
                         d.layers[3].tiles[size_t(ty) * width + tx] == gate.At(x, y);
            }
        exits.push_back(e);
    }
    return exits;
}

// Runs the level with player 0 put down on the ground columns before the
// exit, and returns what pell2-sim printed.
ToolRun RunFrom(const Exit& e, int columns, const std::string& input) {
    ScopedWorkFolder folder("demo_exit_" + e.file);
    const int column = e.column - columns;
    const int32_t x = (column * 32 + 16) * 65536, y = (e.ground[size_t(column)] - 1) * 32 * 65536;
    std::string set = "p0.x=" + std::to_string(x) + ",p0.y=" + std::to_string(y);
    std::vector<std::string> args = {"run", (DemoData() / e.file).string(), "--data", DemoData().string(),
                                     "--ticks", "560", "--draw", "frame", "--size", "320x200"};
    // A treasure hunt lets only a player with the gems out.
    if (e.file == "TREASUR1.W7L") {
        args.insert(args.end(), {"--mode", "treasure"});
        set += ",p0.pickup_counts[1]=999";
    }
    args.insert(args.end(), {"--set", set, "--input", input, "--watch", "level_end_mode"});
    return RunSim(args);
}

// The run went out through the exit: the level's end began, and a story
// level then finished (code 6); a treasure hunt's winner waits on the round's
// result instead.
void ExpectLeftThroughTheExit(const Exit& e, const ToolRun& run) {
    ASSERT_EQ(run.code, 0) << run.err;
    const size_t last = run.out.rfind("\nt=");
    ASSERT_NE(last, std::string::npos);
    EXPECT_NE(run.out.find("level_end_mode=0x00000001", last), std::string::npos) << run.out.substr(last);
    if (e.file != "TREASUR1.W7L") {
        EXPECT_NE(run.out.find("\nlevel_exit_code 6\n"), std::string::npos) << run.out.substr(last);
    }
}

// The exits, found once for all the cases of the process.
const std::vector<Exit>& Exits() {
    static const std::vector<Exit> exits = DemoExits();
    return exits;
}

// Demo1 to Demo7, the treasure hunt and both episode levels, in the demo
// world's order.
const char* const kLevelsWithAnExit[] = {"Demo1.w7l", "Demo2.w7l", "Demo3.w7l",    "Demo4.w7l",  "Demo5.w7l",
                                         "Demo6.w7l", "Demo7.w7l", "TREASUR1.W7L", "EPMEAD.W7L", "EPCAST.W7L"};

TEST(DemoExits, AreThoseOfTheLevelsThatHaveOne) {
    std::vector<std::string> files;
    for (const Exit& e : Exits()) files.push_back(e.file);
    EXPECT_EQ(files, std::vector<std::string>(std::begin(kLevelsWithAnExit), std::end(kLevelsWithAnExit)));
}

// One case a level, so that ctest runs them side by side.
class DemoExit : public ::testing::TestWithParam<const char*> {};

TEST_P(DemoExit, HasItsSignpostAndIsReachedWalkingOrLeapingAtARun) {
    const Exit* found = nullptr;
    for (const Exit& e : Exits())
        if (e.file == GetParam()) found = &e;
    ASSERT_NE(found, nullptr) << GetParam() << " has no exit";
    const Exit& e = *found;
    SCOPED_TRACE(e.file + " exit at column " + std::to_string(e.column));
    std::string walk = "1-560 0 R";
    for (int t = 20; t < 560; t += 50) walk += ";" + std::to_string(t) + "-" + std::to_string(t + 12) + " 0 jump";
    EXPECT_TRUE(e.signpost);
    // The signpost is an object, which network games but co-op leave out; the
    // gate is the level's own tiles, shown in every mode.
    EXPECT_TRUE(e.gate);
    ExpectLeftThroughTheExit(e, RunFrom(e, 12, walk));
    // Jump held: a running jump again each time the player lands.
    ExpectLeftThroughTheExit(e, RunFrom(e, 16, "1-560 0 R+run+jump"));
}

std::string LevelName(const ::testing::TestParamInfo<const char*>& info) {
    const std::string file = info.param;
    return file.substr(0, file.find('.'));
}

INSTANTIATE_TEST_SUITE_P(EveryExit, DemoExit, ::testing::ValuesIn(kLevelsWithAnExit), LevelName);

} // namespace

// The playable episodes' levels: each is played from its start to its exit
// by a scripted player through the game loop, and the first one holds what
// it teaches (gems, a few easy walkers, a spring, a checkpoint) and a secret
// or two off its route. Their signs speak every language.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "resources/resources.h"
#include "tests/support/run_sim.h"
#include "tests/support/work_folder.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/texts_table.h"
#include "tools/demo/world.h"

namespace fs = std::filesystem;

namespace {

fs::path DemoData() { return fs::path(PELL2_EXE).parent_path(); }

struct ExitRun {
    const char* level;
    const char* input;
};

// Running right, jumping where the way climbs, firing at what comes.
const ExitRun kExitRuns[] = {
    {"EPMEAD.W7L", "1-3000 0 R;150-162 0 jump;230-240 0 fire;300-310 0 fire;380-390 0 fire;410-418 0 fire;"
                   "462-478 0 jump;522-538 0 jump"},
    {"EPCAST.W7L", "1-3000 0 R;245-249 0 fire;265-269 0 fire;500-504 0 fire;515-519 0 fire;530-534 0 fire;"
                   "630-634 0 fire;645-649 0 fire;660-664 0 fire;675-679 0 fire;690-694 0 fire"},
};

class EpisodeLevelRun : public ::testing::TestWithParam<ExitRun> {};

// The level ends through its exit (code 6, after the tally the views draw)
// within 3000 ticks, and the scripted player keeps all three lives.
TEST_P(EpisodeLevelRun, ReachesTheExit) {
    const ExitRun& r = GetParam();
    ScopedWorkFolder folder(std::string("episode_exit_") + r.level);
    const ToolRun run = RunSim({"run", (DemoData() / r.level).string(), "--data", DemoData().string(), "--ticks",
                                "3000", "--draw", "frame", "--size", "320x200", "--input", r.input, "--watch",
                                "p0.lives"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("\nlevel_exit_code 6\n"), std::string::npos) << run.out.substr(run.out.size() - 400);
    const size_t last = run.out.rfind("\nt=");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(strtol(run.out.c_str() + run.out.find("p0.lives=", last) + 9, nullptr, 0), 3);
}

INSTANTIATE_TEST_SUITE_P(BothEpisodes, EpisodeLevelRun, ::testing::ValuesIn(kExitRuns),
                         [](const ::testing::TestParamInfo<ExitRun>& info) {
                             return std::string(info.param.level).substr(0, 6);
                         });

// Every episode level has its run above.
TEST(EpisodeLevelRuns, CoverEveryEpisodeLevel) {
    for (const char* level : kDemoEpisodeLevels) {
        bool found = false;
        for (const ExitRun& run : kExitRuns) found |= std::string(run.level) == level;
        EXPECT_TRUE(found) << level;
    }
}

// Object types counted over a level's event map.
std::map<uint32_t, int> PlacedTypes(const LevelDescription& d) {
    std::map<uint32_t, int> count;
    for (uint32_t word : d.events)
        if (word & 0xFF) ++count[word & 0xFF];
    return count;
}

int CountOf(const std::map<uint32_t, int>& types, std::initializer_list<uint32_t> wanted) {
    int n = 0;
    for (uint32_t t : wanted)
        if (types.count(t)) n += types.at(t);
    return n;
}

TEST(EpisodeLevels, TheFirstTeachesGemsEasyWalkersASpringAndACheckpoint) {
    demo_world::DemoTiles tiles;
    TilesetDescription tileset;
    std::string error;
    ASSERT_TRUE(demo_world::BuildDemoTileset(&tileset, &tiles, &error)) << error;
    std::string clashes;
    const LevelDescription meadow = demo_world::BuildMeadowTrail(tiles, kDemoLevelCount, "ENDMEAD", &clashes);
    EXPECT_EQ(clashes, "");
    const std::map<uint32_t, int> types = PlacedTypes(meadow);
    EXPECT_GE(CountOf(types, {63, 64, 65, 66}), 40) << "gems";
    // Walkers that one shot or stomp ends, and no others.
    const int easy = CountOf(types, {104, 117});
    EXPECT_GE(easy, 3);
    EXPECT_LE(easy, 12);
    for (const auto& [type, n] : types) {
        if (type >= 100 && type < 130) {
            EXPECT_TRUE(type == 104 || type == 117) << "enemy type " << type;
        }
    }
    EXPECT_GE(CountOf(types, {60, 85, 86, 87}), 1) << "a spring";
    EXPECT_GE(CountOf(types, {83}), 1) << "a checkpoint";
    EXPECT_GE(CountOf(types, {17}), 1) << "the exit";
    EXPECT_GE(CountOf(types, {80}), 2) << "extra lives in its secrets";
    EXPECT_EQ(meadow.title, "Meadow Trail");
    EXPECT_EQ(meadow.next_level, "ENDMEAD");
}

TEST(EpisodeLevels, SignsSpeakEveryLanguage) {
    for (int level = kDemoLevelCount; level < kDemoLevelCount + 2; ++level) {
        int signs = 0;
        for (size_t i = 0; i < kDemoLevelTextCount; ++i) {
            const DemoLevelText& t = kDemoLevelTexts[i];
            if (t.level != level) continue;
            ++signs;
            for (int language = 0; language < kLanguageCount; ++language)
                EXPECT_NE(t.text[language], nullptr) << "level " << level << " slot " << int(t.slot);
        }
        EXPECT_GE(signs, 4) << "level " << level;
    }
}

} // namespace

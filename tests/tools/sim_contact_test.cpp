#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/object_array.h"
#include "tests/support/level_files.h"
#include "tests/support/run_sim.h"
#include "tests/support/sim_level.h"
#include "tests/support/work_folder.h"

namespace {

int CountLines(const std::string& text, const std::string& line) {
    int n = 0;
    for (size_t at = 0; (at = text.find(line + "\n", at)) != std::string::npos; at += line.size())
        if (at == 0 || text[at - 1] == '\n') ++n;
    return n;
}

// 64 tiles wide, a floor two tiles deep, Pell's start and a coin at tile 5, 3.
class SimContactTest : public ::testing::Test {
protected:
    SimContactTest() : folder_("sim_contact") {
        folder_.Write("coin.w7t", BuildTileset(SmallTileset()));
        std::string text = "title Coin\ntileset coin.w7t\nlayer 3 64 10\n";
        std::string floor = "row";
        for (int c = 0; c < 64; ++c) floor += " 1";
        for (int row = 0; row < 8; ++row) text += "row .\n";
        text += floor + "\n" + floor + "\n";
        text += "event 3 7 29\nevent 5 3 44\n";
        folder_.Write("coin.w7l", BuildLevel(ParsedLevel(text)));
    }

    // Where the coin lies once the level is set up, and the frame it shows.
    struct Placed {
        int32_t x = 0, y = 0, frame = 0;
    };
    static Placed CoinAsSetUp() {
        Placed coin;
        FILE* out = tmpfile();
        FILE* err = tmpfile();
        {
            SimLevel level(out, err);
            SimLevelOptions o;
            o.level = "coin.w7l";
            o.anims = (std::filesystem::path(DemoData()) / kAnimLibraryName).string();
            o.mode = 1;
            o.net = SimNet::Client;
            if (level.Start(o))
                for (int s = 1; s < object_high_water; ++s)
                    if (objects[s].proc != Behaviour::None && objects[s].type == 44)
                        coin = {objects[s].x, objects[s].y, objects[s].frame};
        }
        fclose(out);
        fclose(err);
        return coin;
    }

    ScopedWorkFolder folder_;
};

TEST_F(SimContactTest, ACollectedCoinIsReportedToTheServerOnce) {
    const Placed coin = CoinAsSetUp();
    ASSERT_NE(coin.frame, 0);
    // The player stands on the coin showing a picture as large as it.
    char set[128];
    snprintf(set, sizeof set, "p0.x=%d,p0.y=%d,p0.frame=%d", coin.x, coin.y, coin.frame);
    ToolRun run = RunSim({"run", "coin.w7l", "--data", DemoData(), "--mode", "coop", "--net", "client", "--trace-net",
                          "--ticks", "6", "--set", set, "--watch", "p0.pickup_counts[0]"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(CountLines(run.out, "queued 15 C5 30 00"), 1) << run.out;
    EXPECT_EQ(CountLines(run.out, "t=6 p0.pickup_counts[0]=0x00000001"), 1) << run.out;

    // Without --trace-net nothing is printed as queued; away from the coin nothing is collected.
    run = RunSim({"run", "coin.w7l", "--data", DemoData(), "--mode", "coop", "--net", "client", "--ticks", "3"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.find("queued"), std::string::npos) << run.out;
}

TEST_F(SimContactTest, AClientWalkingIntoACoinReportsItOnce) {
    // The same coin at tile 5, 3, now on a floor whose top is row 4, with the
    // start two tiles to its left: the player runs through it and on.
    std::string text = "title Coin\ntileset coin.w7t\nlayer 3 64 10\n";
    std::string floor = "row";
    for (int c = 0; c < 64; ++c) floor += " 1";
    for (int row = 0; row < 4; ++row) text += "row .\n";
    for (int row = 4; row < 10; ++row) text += floor + "\n";
    text += "event 3 3 29\nevent 5 3 44\n";
    folder_.Write("walk.w7l", BuildLevel(ParsedLevel(text)));
    ToolRun run = RunSim({"run", "walk.w7l", "--data", DemoData(), "--mode", "coop", "--net", "client", "--trace-net",
                          "--ticks", "60", "--input", "1-60 0 R", "--watch", "p0.pickup_counts[0]"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(CountLines(run.out, "queued 15 C5 30 00"), 1) << run.out;
    EXPECT_EQ(CountLines(run.out, "t=1 p0.pickup_counts[0]=0x00000000"), 1) << run.out;
    EXPECT_EQ(CountLines(run.out, "t=60 p0.pickup_counts[0]=0x00000001"), 1) << run.out;
}

} // namespace

// pell2-sim's firing trace over a flat level: the blaster standing and
// looking up, the spread weapon normal and powered, and the empty weapon 9.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/level_files.h"
#include "tests/support/run_sim.h"
#include "tests/support/sim_level.h"
#include "tests/support/work_folder.h"

namespace {

class SimFireTest : public ::testing::Test {
protected:
    SimFireTest() : folder_("sim_fire") {
        folder_.Write("flat.w7t", BuildTileset(SmallTileset()));
        // A floor two tiles deep under 20 columns, Pell's start at column 5, row 7.
        std::string text = "title Flat\ntileset flat.w7t\nlayer 3 20 10\n";
        // Rows 0 to 7 are empty, so the floor's top is row 8, right under the start in row 7. The
        // 20 ones of a floor row match the layer's width.
        for (int row = 0; row < 8; ++row) text += "row .\n";
        for (int row = 0; row < 2; ++row) text += "row 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n";
        text += "event 5 7 29\n";
        folder_.Write("flat.w7l", BuildLevel(ParsedLevel(text)));
    }

    // The lines of a 40-tick run with one fire press at tick 30 that contain part.
    static std::vector<std::string> Fire(const std::string& sets, const std::string& input, const std::string& part,
                                         bool sounds = false) {
        std::vector<std::string> args = {"run", "flat.w7l", "--data", DemoData(), "--ticks", "40", "--trace-fire",
                                         "--set", sets, "--input", input};
        if (sounds) args.push_back("--trace-sound");
        const ToolRun run = RunSim(args);
        // ASSERT_EQ would return without a value, which a function returning lines cannot do; a
        // failed run is noted here and its output is still filtered.
        EXPECT_EQ(run.code, 0) << run.err;
        std::vector<std::string> lines;
        std::istringstream in(run.out);
        // The part may stand anywhere in a line, and an empty part keeps every line. Output order
        // is kept, so comparing the whole result also checks how many shots there were and in
        // which order.
        for (std::string line; std::getline(in, line);)
            if (line.find(part) != std::string::npos) lines.push_back(line);
        return lines;
    }

    ScopedWorkFolder folder_;
};

// Up is held from tick 29, one tick before the press. The speed and acceleration then move from x
// to y with a negative sign, as up is negative, and the lifetime drops from 30 to 30 x 2 / 3 = 20.
TEST_F(SimFireTest, ThePoweredBlasterFiresAheadOrStraightUpWithTwoThirdsOfItsLife) {
    struct Case {
        const char* input;
        const char* line;
    } cases[] = {
        {"30-30 0 fire",
         "fire type=9 dir=1 speed_x=0x70000 speed_y=0 accel_x=0x3000 accel_y=0 anim=AMMO+20 lifetime=30"},
        {"29-30 0 U;30-30 0 fire",
         "fire type=9 dir=0 speed_x=0 speed_y=-0x70000 accel_x=0 accel_y=-0x3000 anim=AMMO+22 lifetime=20"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fire("p0.powered[0]=1", c.input, "fire "), std::vector<std::string>{c.line});
}

// The normal pair differs only in the sign of speed_y. Power adds a middle shot with speed_y 0,
// raises speed_x from 0x10000 to 0x18000 and cuts the lifetime from 40 to 35. The flag is kept per
// weapon, so powered[4] goes with weapon 4.
TEST_F(SimFireTest, TheSpreadWeaponFiresTwoShotsOrThreePowered) {
    const std::vector<std::string> normal = {
        "fire type=5 dir=1 speed_x=0x10000 speed_y=-0x10000 accel_x=0x3000 accel_y=0 anim=AMMO+45 lifetime=40",
        "fire type=5 dir=1 speed_x=0x10000 speed_y=0x10000 accel_x=0x3000 accel_y=0 anim=AMMO+45 lifetime=40",
    };
    EXPECT_EQ(Fire("p0.weapon=4,p0.ammo[4]=10", "30-30 0 fire", "fire "), normal);
    const std::vector<std::string> powered = {
        "fire type=13 dir=1 speed_x=0x18000 speed_y=-0x10000 accel_x=0x3000 accel_y=0 anim=AMMO+50 lifetime=35",
        "fire type=13 dir=1 speed_x=0x18000 speed_y=0 accel_x=0x3000 accel_y=0 anim=AMMO+50 lifetime=35",
        "fire type=13 dir=1 speed_x=0x18000 speed_y=0x10000 accel_x=0x3000 accel_y=0 anim=AMMO+50 lifetime=35",
    };
    EXPECT_EQ(Fire("p0.weapon=4,p0.ammo[4]=10,p0.powered[4]=1", "30-30 0 fire", "fire "), powered);
}

TEST_F(SimFireTest, WeaponNineFiresAndPlaysNothing) {
    // Pell's plain blaster plays its own shot at 22050 Hz; weapon 9 nothing at all.
    EXPECT_EQ(Fire("p0.weapon=0", "30-30 0 fire", "PlaySample", true),
              std::vector<std::string>{"t=30 PlaySample sound=25 freq=22050 vol=63 pan=32 flags=0"});
    // The empty part keeps the whole output, so one run can show that both kinds of line are
    // absent. Sound tracing must be on here, or a missing PlaySample would prove nothing; the
    // plain blaster above shows that the trace does print one.
    const auto lines = Fire("p0.weapon=9,p0.ammo[9]=10", "30-30 0 fire", "", true);
    for (const std::string& l : lines) {
        EXPECT_EQ(l.find("fire "), std::string::npos) << l;
        EXPECT_EQ(l.find("PlaySample"), std::string::npos) << l;
    }
}

} // namespace

#include <string>

#include <gtest/gtest.h>

#include "game/game.h"
#include "tests/support/run_sim.h"

namespace {

TEST(Pell2SimTemplate, PrintsTheNonZeroFieldsWithNamesAndAnimations) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"template", "117"},
         "proc=TurtleBehaviour speed_x=0x10000 anim=TURTLE+7 anim_set=99 kill_anim=AMMO+81 energy=1 kind=0x38 "
         "points=100\n"},
        {{"template", "224"}, "proc=0\n"},
        {{"template", "21"},
         "proc=SmokeRingBehaviour speed_x=0x10000 speed_y=-0x8000 accel_y=-0x100 anim=CATERPIL+6 anim_set=20 "
         "hit_mode=1 kind=0x8\n"},
        {{"template", "1"},
         "proc=ShotBehaviour speed_x=0x60000 accel_x=0x2000 anim=AMMO+17 kill_anim=AMMO+80 light_type=2 kind=0x1 "
         "strength=1 special=AMMO+21 aux4=1 shot_lifetime=35\n"},
        {{"template", "199", "--difficulty", "2"},
         "proc=BromBehaviour anim=BROM+0 anim_set=14 kill_anim=AMMO+80 hit_mode=3 energy=124 kind=0x38 points=4000\n"},
        {{"template", "42"}, "proc=VineBehaviour anim=VINE+0 anim_set=102 hit_mode=1 kind=0x8 direction=1\n"},
    };
    ObjectTypeTable[117].aux5 = 1234;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        ToolRun run = RunSim(c.args);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
    // The game's own table is left as it was.
    EXPECT_EQ(ObjectTypeTable[117].aux5, 1234);
    ObjectTypeTable[117].aux5 = 0;
}

TEST(Pell2SimTemplate, RefusesBadArguments) {
    for (std::vector<std::string> args : {std::vector<std::string>{"template"}, {"template", "256"},
                                          {"template", "-1"}, {"template", "1", "2"}, {"template", "x"},
                                          {"template", "1", "--difficulty", "3"}}) {
        ToolRun run = RunSim(args);
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find("usage: pell2-sim template"), std::string::npos);
    }
    ToolRun unknown = RunSim({"fly"});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.err.find("unknown command 'fly'"), std::string::npos);
    EXPECT_EQ(RunSim({"help"}).code, 0);
}

} // namespace

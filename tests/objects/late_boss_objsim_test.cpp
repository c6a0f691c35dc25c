#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_objsim.h"

namespace {

TEST(LateBossObjSimTest, MorovWithNoRobotNearAddsOneAndHandsItTheBar) {
    const ToolRun r = RunObjSimArgs({"morov-alone"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=2 log should not happen, robot added by morov!")) << r.out;
    // 160 px left of (975, 367) and 128 px above, made by Morov's slot, arriving.
    EXPECT_EQ(Lines(r.out, "t=2 spawn slot=2 type=202 x=0x32f0000 y=0xef0000 creator=0x1 state=24").size(), 1u)
        << r.out;
    EXPECT_TRUE(Has(r.out, "t=2 p0 camera_pan=1")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=2 p0 boss_bar=2")) << "the robot's own bar step, from its first tick";
    // Morov's counter passes 210 on tick 213: the camera glides back.
    EXPECT_TRUE(Has(r.out, "t=213 p0 camera_pan=-100")) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ p0 camera_pan=.*").size(), 2u) << r.out;
    // The robot lands and walks.
    EXPECT_EQ(Lines(r.out, "t=\\d+ slot=2 .*anim=ROBOT\\+15 .*state=5.*").size(), 1u) << r.out;
}

TEST(LateBossObjSimTest, SonicShipVolleyIsFourMissiles16TicksApartAllOnOneHeading) {
    const ToolRun r = RunObjSimArgs({"sonicship-volley"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto attack = Lines(r.out, "t=(\\d+) slot=1 .*state=22.*");
    ASSERT_EQ(attack.size(), 1u) << r.out;
    const int start = std::stoi(attack[0][1].str());
    const auto missiles = Lines(r.out, "t=(\\d+) spawn slot=\\d+ type=20 proc=SonicShipMissileBehaviour .* aux1=(\\d+) .*");
    ASSERT_EQ(missiles.size(), 4u) << r.out;
    const int counters[] = {224, 240, 256, 272};
    std::set<std::string> headings;
    for (size_t i = 0; i < missiles.size(); ++i) {
        EXPECT_EQ(std::stoi(missiles[i][1].str()) - start, counters[i]);
        headings.insert(missiles[i][2].str());
    }
    EXPECT_EQ(headings.size(), 1u);
    // The chain: five parts, only the last of which can be hurt.
    EXPECT_EQ(Lines(r.out, "t=2 spawn slot=\\d+ type=20 proc=SonicShipPartBehaviour .*").size(), 5u);
    EXPECT_EQ(Lines(r.out, "t=2 spawn slot=\\d+ type=20 proc=SonicShipPartBehaviour .*hit_mode=11.*").size(), 4u);
}

TEST(LateBossObjSimTest, FrozenRobotWalksOnWhenTheIceIsGone) {
    const ToolRun r = RunObjSimArgs({"robot-freeze"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=119 slot=1 freeze=0 state=5")) << r.out;
    // Walking again: it moves on the next tick.
    EXPECT_EQ(Lines(r.out, "t=120 slot=1 x=0x[0-9a-f]+ speed_x=\\d+ .*").size(), 1u) << r.out;
}

TEST(LateBossObjSimTest, GortThrowsAtThePlayerInFrontAndVanishesForOneBehind) {
    const ToolRun r = RunObjSimArgs({"gort-throw"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Lines(r.out, "t=\\d+ spawn slot=\\d+ type=20 proc=GortBossFireballBehaviour .*").size(), 1u) << r.out;
    // The player jumped behind him on tick 200: on his next look he vanishes
    // (no second fireball) and comes back near home.
    const auto vanish = Lines(r.out, "t=(\\d+) slot=1 .*anim=GORTBOSS\\+2 .*state=25.*");
    ASSERT_EQ(vanish.size(), 2u) << r.out;
    EXPECT_GT(std::stoi(vanish[1][1].str()), 200);
    const auto back = Lines(r.out, "t=(\\d+) slot=1 x=0x[0-9a-f]+ .*anim=GORTBOSS\\+1 .*state=24.*");
    ASSERT_EQ(back.size(), 2u) << r.out;
    EXPECT_GT(std::stoi(back[1][1].str()), std::stoi(vanish[1][1].str()));
}

TEST(LateBossObjSimTest, DevilMorovFiresElevenBoltsInARowAtAStandingPlayer) {
    const ToolRun r = RunObjSimArgs({"devil-arrive"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Lines(r.out, "t=\\d+ spawn slot=\\d+ type=20 proc=ShotBehaviour .*anim=DEVILMOROV\\+17 .*").size(), 11u)
        << r.out;
}

} // namespace

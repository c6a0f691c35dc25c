// The bosses driven through objsim's scenarios: the real behaviours over a
// small level, printed tick by tick.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/run_objsim.h"

namespace {

TEST(BossObjSimTest, RockTurtleAndTwillWaitUnseenUntilAPlayerReachesTheBossArea) {
    const ToolRun r = RunObjSimArgs({"rockturtle-wake", "--sprites"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Nothing drawn and nothing changed before player 0's boss flag on tick 4.
    EXPECT_TRUE(Lines(r.out, "t=[1-3] (sprite|slot=).*").empty()) << r.out;
    EXPECT_TRUE(Has(r.out, "t=4 p0 boss=1")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=4 slot=1 state=33")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=5 slot=1 counter=1 state=28 direction=1")) << r.out;
    EXPECT_EQ(Lines(r.out, "t=5 sprite slot=1 frame=\\d+").size(), 1u) << r.out;
    EXPECT_TRUE(Has(r.out, "t=5 p0 boss_bar=1")) << r.out;
    // The twill wakes too but stays undrawn and shows no bar.
    EXPECT_TRUE(Has(r.out, "t=4 slot=2 state=33")) << r.out;
    EXPECT_TRUE(Lines(r.out, "t=\\d+ (sprite slot=2|slot=2 ).*").size() == 1) << r.out;
    EXPECT_TRUE(Lines(r.out, "t=\\d+ p0 boss_bar=2").empty()) << r.out;
}

TEST(BossObjSimTest, RockTurtleErasesTheWaypointsAndAimsAtTheFarthest) {
    const ToolRun r = RunObjSimArgs({"rockturtle-waypoints"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=1 event 8,6=0x0")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=1 event 14,4=0x0")) << r.out;
    // Tile 14,4 (4 right, 1 up) lies farther than tile 8,6 (2 left, 1 down).
    EXPECT_EQ(Lines(r.out, "t=1 slot=1 .* aux5=29360128 aux6=8388608").size(), 1u) << r.out;
    // No waypoint is left: the target never changes again.
    EXPECT_EQ(Lines(r.out, "t=\\d+ slot=1 .*aux5=.*").size(), 1u) << r.out;
}

TEST(BossObjSimTest, QueenKeepsHerEnergyUnder20HitsAndStepsBack) {
    const ToolRun r = RunObjSimArgs({"queen-shots"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Lines(r.out, "t=\\d+ slot=1 .*aux6=20").size(), 1u) << r.out;
    EXPECT_TRUE(Lines(r.out, "t=\\d+ slot=1 .*energy=.*").empty()) << r.out;
    EXPECT_FALSE(Lines(r.out, "t=\\d+ slot=1 .*state=14 .*aux6=0 aux7=2").empty()) << r.out;
    // The invisible wall: the player 100 px left of her is never moved.
    EXPECT_TRUE(Lines(r.out, "t=\\d+ p0 x=.*").size() == 1) << r.out;
}

TEST(BossObjSimTest, GrelBossThrowsAtThePlayerAheadAndCatchesItsWeapon) {
    const ToolRun r = RunObjSimArgs({"grel-throw"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=148 sound sGRELBOSS_RELEASE vol=128")) << r.out;
    // Half way through its swing the weapon is where the player stood.
    EXPECT_FALSE(Lines(r.out, "t=\\d+ slot=2 x=0x2580000 y=0x17f0000 .*aux1=64").empty()) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ free slot=2").size(), 1u) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ sound sGRELBOSS_CATCH vol=128").size(), 1u) << r.out;
    EXPECT_FALSE(Lines(r.out, "t=\\d+ slot=1 .*state=5").empty()) << r.out;
}

} // namespace

/*
 * Checks whole lives of flying creatures in the trace that the object simulator prints for a named
 * scenario. Slot lines tell of changes, so counting them shows how often a state was entered, and
 * an empty result shows that something never happened. The ticks in the patterns are exact: a
 * change in a creature's timing moves them and fails the test.
 */
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_tool.h"
#include "tests/support/run_objsim.h"
#include "tools/objsim/objsim.h"

namespace {

TEST(FlyerObjSimTest, BatWakesOnItsEighthHangingTickAndTurnsHomeWhenThePlayerLeavesItsRoost) {
    const ToolRun r = RunObjSimArgs({"bat-wake"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=1 slot=1 state=12 direction=1")) << r.out;
    // Tick 1 hangs the bat up, and the eighth hanging tick after it is tick 9. Taking off then
    // lasts 12 ticks, to tick 21.
    EXPECT_EQ(Lines(r.out, "t=9 slot=1 .*anim=BAT\\+3 state=27").size(), 1u) << r.out;
    EXPECT_EQ(Lines(r.out, "t=21 slot=1 .*anim=BAT\\+0 frame_index=0 state=8").size(), 1u) << r.out;
    EXPECT_TRUE(Has(r.out, "t=10 sound sBAT_BATFLY1 vol=43")) << r.out;
    // Following the player to its right, then turning to the roost on the first look after he leaves.
    EXPECT_TRUE(Lines(r.out, "t=(1[0-9]|[2-5][0-9]) slot=1 .*direction=-1.*").empty()) << r.out;
    EXPECT_EQ(Lines(r.out, "t=61 slot=1 .*direction=-1").size(), 1u) << r.out;
    EXPECT_TRUE(Lines(r.out, "t=\\d+ slot=1 .*state=12.*").size() == 1u) << "never hangs again";
}

TEST(FlyerObjSimTest, CopterGrabReleaseAndKillEachQueueOneCopterState) {
    const ToolRun r = RunObjSimArgs({"copter-grab", "--net", "server"});
    ASSERT_EQ(r.code, 0) << r.err;
    // After the action number 1d come two bytes of the copter's net id and one byte of state: c0
    // plus the player while held, 00 when let go, 20 when killed.
    const auto queued = Lines(r.out, "t=(\\d+) queued 1d ([0-9a-f]{2}) ([0-9a-f]{2}) ([0-9a-f]{2})");
    ASSERT_EQ(queued.size(), 3u) << r.out;
    EXPECT_EQ(queued[0][4].str(), "c0") << "held by player 0";
    EXPECT_EQ(queued[1][1].str(), "40");
    EXPECT_EQ(queued[1][4].str(), "00") << "let go";
    EXPECT_EQ(queued[2][1].str(), "282");
    EXPECT_EQ(queued[2][4].str(), "20") << "killed";
    // The id bytes must agree, so the three actions speak of the same copter.
    for (const auto& q : queued) EXPECT_EQ(q[2].str() + q[3].str(), queued[0][2].str() + queued[0][3].str());
    // Grabbed once: touched again on tick 60, it stays let go.
    EXPECT_EQ(Lines(r.out, "t=\\d+ slot=1 .*state=29.*").size(), 1u) << r.out;
    // The carrier is the slot plus one, so slot 1 reads as 2 and 0 is left to mean none.
    EXPECT_EQ(Lines(r.out, "t=\\d+ p0 carrier=2").size(), 1u) << r.out;
    EXPECT_TRUE(Has(r.out, "t=283 free slot=1")) << r.out;

    const ToolRun alone = RunObjSimArgs({"copter-grab"});
    EXPECT_TRUE(Lines(alone.out, "t=\\d+ queued .*").empty()) << "nothing is sent outside a network game";
}

TEST(FlyerObjSimTest, UntouchedCopterBlinksFromItsTick211AndGoesAfter280) {
    const ToolRun r = RunObjSimArgs({"copter-alone", "--sprites"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Ticks 200 to 211 are twelve ticks, each with its sprite.
    EXPECT_EQ(Lines(r.out, "t=(20[0-9]|210|211) sprite slot=1 frame=\\d+").size(), 12u) << r.out;
    // Counter 211 on tick 212 (an even frame): not drawn; tick 213 drawn.
    EXPECT_TRUE(Lines(r.out, "t=212 sprite slot=1 .*").empty()) << r.out;
    EXPECT_EQ(Lines(r.out, "t=213 sprite slot=1 frame=\\d+").size(), 1u) << r.out;
    // The counter runs one behind the tick, so tick 282 has counter 281, the first past 280. The
    // slot is freed a tick later.
    EXPECT_EQ(Lines(r.out, "t=282 slot=1 .*state=3").size(), 1u) << r.out;
    EXPECT_TRUE(Has(r.out, "t=283 free slot=1")) << r.out;
}

TEST(FlyerObjSimTest, ShotFloatingSuckerAndLizardEndOnTheGround) {
    const ToolRun sucker = RunObjSimArgs({"floatsucker"});
    ASSERT_EQ(sucker.code, 0) << sucker.err;
    EXPECT_EQ(Lines(sucker.out, "t=20 slot=1 .*anim=SUCKER\\+1 .*state=14.*").size(), 1u) << sucker.out;
    EXPECT_TRUE(Has(sucker.out, "t=20 sound sSUCKER_FART vol=128")) << sucker.out;
    EXPECT_EQ(Lines(sucker.out, "t=\\d+ slot=1 .*state=14.*").size(), 1u) << "later shots change nothing";
    // The creature changes its behaviour within slot 1; no second object takes over.
    EXPECT_EQ(Lines(sucker.out, "t=\\d+ slot=1 proc=SuckerBehaviour .*energy=1 kind=0x10 state=0").size(), 1u)
        << sucker.out;

    const ToolRun lizard = RunObjSimArgs({"flylizard"});
    ASSERT_EQ(lizard.code, 0) << lizard.err;
    EXPECT_EQ(Lines(lizard.out, "t=\\d+ spawn slot=2 type=43 .*anim=LIZARD\\+1 state=8").size(), 1u) << lizard.out;
    // The copter the lizard leaves has 140 ticks to hold, and both fields start with it.
    EXPECT_EQ(Lines(lizard.out, "t=220 spawn slot=\\d+ type=226 .*state=8 .*aux4=140 aux5=140").size(), 1u)
        << lizard.out;
    EXPECT_EQ(Lines(lizard.out, "t=\\d+ slot=1 .*anim=LIZARD\\+4 .*energy=1 state=5").size(), 1u) << lizard.out;
}

} // namespace

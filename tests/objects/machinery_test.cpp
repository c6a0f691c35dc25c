// The level machinery, driven through objsim's scenarios: each runs the real
// behaviours over a small level and prints what changed, tick by tick.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_tool.h"
#include "tests/support/run_objsim.h"
#include "tools/objsim/objsim.h"

namespace {

// Int reads a decimal capture, Hex a hexadecimal one with or without its 0x. Both throw when the
// capture holds no digits. Hex yields the raw coordinate, where 0x10000 is one pixel: 0x28f0000 is
// pixel 655.
int Int(const std::ssub_match& m) { return std::stoi(m.str()); }
long Hex(const std::ssub_match& m) { return std::stol(m.str(), nullptr, 16); }

// --- Pinball -----------------------------------------------------------------------------------

TEST(MachineryTest, BumpersPushAwayHalvedWhileFrozenAndOnlyType140Drops) {
    // Speeds count 1/65536 px per tick, with right and down positive. Forty pixels to the right
    // give 40 / 4 = 10 px, printed as 655360, and 20 px above give -5 px, printed as -327680. The
    // frozen push of tick 35 is exactly half of both.
    const ToolRun r = RunObjSimArgs({"bumper"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The player 40 px right and 20 px above: pushed by a quarter of that, an eighth while frozen.
    EXPECT_TRUE(Has(r.out, "t=5 p0 speed_x=655360 speed_y=-327680")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=35 p0 speed_x=327680 speed_y=-163840")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=5 sound sPINBALL_BELL vol=63")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=5 p0 spin_ticks=35")) << r.out;

    // The space after counter=1 keeps counters 10 to 19 out, so a line counts as a bump only while
    // the counter stands at 1.
    const size_t bumps = Lines(r.out, "t=\\d+ slot=2 counter=1 .*state=9").size();
    const size_t drops = Lines(r.out, "t=\\d+ spawn slot=\\d+ type=72 .*").size();
    EXPECT_EQ(bumps, 18u) << r.out;
    // About one bump in four drops, and only bumper 140's (slot 2) do.
    EXPECT_GT(drops, 0u) << r.out;
    // With 18 bumps the integer half is 9, so at most 8 drops pass. The next check counts the
    // drops again by creator: equal counts mean that none came from another slot.
    EXPECT_LT(drops, bumps / 2) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ spawn slot=\\d+ type=72 .*creator=0x2.*").size(), drops) << r.out;
}

TEST(MachineryTest, PaddleFlipsStraightUpByThePivotAndOutwardFromTheFreeEnd) {
    // Boarding sets platform to 1 and platform_kind to 4 on tick 2; a flip has to clear both in
    // the same step that gives the speed, or the player would be thrown while still held as a
    // rider. The free end throws with -2621440, which is 40 px per tick up, and 98304, which is
    // 1.5 px outward.
    const ToolRun r = RunObjSimArgs({"paddle"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Lines(r.out, "t=2 p0 y=0x[0-9a-f]+ platform=1 platform_kind=4").size(), 1u) << r.out;
    // By the pivot: 4 px per tick up, silent.
    EXPECT_TRUE(Has(r.out, "t=5 p0 speed_x=-163840 speed_y=-262144 input_lock=5 platform=0 platform_kind=0")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=5 p0 spin_ticks=35 no_gravity_ticks=6")) << r.out;
    // Silence is checked on the raw text. The "t=" before the number keeps ticks 15 and 35 from
    // matching, and tick 35 does have a sound.
    EXPECT_EQ(r.out.find("t=5 sound"), std::string::npos) << r.out;
    // At the free end, 40 px out: up by the whole distance and outward, with the pop.
    EXPECT_TRUE(Has(r.out, "t=35 p0 speed_x=98304 speed_y=-2621440 platform=0 platform_kind=0")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=35 sound sCOMMON_LANDPOP vol=63")) << r.out;
    // The flip plays through and the paddle rests again.
    EXPECT_TRUE(Has(r.out, "t=13 slot=1 counter=8 state=1")) << r.out;
    // Leaving the box releases the rider on the same tick.
    EXPECT_TRUE(Has(r.out, "t=62 p0 platform=0 platform_kind=0")) << r.out;
}

// --- Rolling rock and steam ----------------------------------------------------------------

TEST(MachineryTest, RockTriggeredTwiceShakesOnceTremblesAndRolls) {
    const ToolRun r = RunObjSimArgs({"rock-shake"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=2 p0 camera_shake=-40")) << r.out;
    // A second shake from the second trigger would add a camera_shake line between ticks 3 and 41,
    // while the rock still trembles. Lines after 41 are let through because the rock is rolling by
    // then.
    for (const auto& m : Lines(r.out, "t=(\\d+) p0 .*camera_shake=.*"))
        EXPECT_TRUE(Int(m[1]) == 2 || Int(m[1]) > 41) << m.str();
    // The roll starts at 1 px per tick (65536) and gains 4096, a sixteenth of a pixel, per tick.
    EXPECT_TRUE(Has(r.out, "t=41 slot=1 speed_x=65536 accel_x=4096 counter=0 state=8")) << r.out;
}

TEST(MachineryTest, RockBouncesOffAWallAtHalfSpeedAndStopsBelowHalfAPixel) {
    const ToolRun wall = RunObjSimArgs({"rock-wall"});
    ASSERT_EQ(wall.code, 0) << wall.err;
    // The rock sets off to the left at 3 px per tick. The bounce turns and halves both values:
    // speed -196608 becomes 98304 and acceleration -4096 becomes 2048. Exactly one line may show
    // that pair.
    EXPECT_TRUE(Has(wall.out, "t=41 slot=1 speed_x=-196608 accel_x=-4096 counter=0 state=8")) << wall.out;
    EXPECT_EQ(Lines(wall.out, "t=\\d+ slot=1 x=0x[0-9a-f]+ y=0x[0-9a-f]+ speed_x=98304 speed_y=-?\\d+ accel_x=2048 .*")
                  .size(),
              1u)
        << wall.out;

    const ToolRun stop = RunObjSimArgs({"rock-stop"});
    ASSERT_EQ(stop.code, 0) << stop.err;
    // The acceleration is already turned and halved to 2048 here, as after the wall bounce above,
    // but the speed is 0 and the state 17 instead of 8: the rock has come to rest on the tick
    // after it started.
    const auto stopped =
        Lines(stop.out, "t=42 slot=1 x=0x([0-9a-f]+) y=0x([0-9a-f]+) speed_x=0 accel_x=2048 state=17 aux2=7");
    ASSERT_EQ(stopped.size(), 1u) << stop.out;
    // The low 16 bits are the fraction of a pixel, so zero means that the rock rests exactly on a
    // pixel in x, and on the next line in y.
    EXPECT_EQ(Hex(stopped[0][1]) & 0xFFFF, 0) << "whole pixels";
    EXPECT_EQ(Hex(stopped[0][2]) & 0xFFFF, 0);
}

TEST(MachineryTest, RocksThatMeetPartAndTheRestingOneRolls) {
    const ToolRun r = RunObjSimArgs({"rock-meet"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The signs in the two patterns carry the directions: slot 1 must come away with a negative
    // speed and slot 2 with a positive one. Asking for aux7 as well picks out the line of the
    // meeting, since other lines of the same rock do not show it.
    const auto moving = Lines(r.out, "t=(\\d+) slot=1 .*speed_x=(-\\d+) .*aux7=(\\d+)");
    const auto resting = Lines(r.out, "t=(\\d+) slot=2 .*speed_x=(\\d+) .*state=8 .*aux7=(\\d+)");
    ASSERT_EQ(moving.size(), 1u) << r.out;
    ASSERT_EQ(resting.size(), 1u) << r.out;
    EXPECT_EQ(moving[0][1].str(), resting[0][1].str());
    EXPECT_EQ(moving[0][3].str(), moving[0][1].str()) << "aux7 is the tick of the meeting";
    EXPECT_EQ(Int(moving[0][2]), -Int(resting[0][2])) << "they share the speed and part";
    // 0x8000 is half a pixel per tick. The shared speed has to stay above it, as a slower rock
    // would be expected to stop instead of rolling.
    EXPECT_GT(Int(resting[0][2]), 0x8000);
}

TEST(MachineryTest, PlayerRidesTheRockTopAndAPusherSetsItRollingAway) {
    const ToolRun r = RunObjSimArgs({"rock-ride"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The rock starts at 65536, 1 px per tick, while its pusher is held to 32768, half of that.
    // The gap therefore grows by half a pixel each tick, and two ticks later the pusher no longer
    // stands against the rock.
    EXPECT_TRUE(Has(r.out, "t=3 slot=1 speed_x=65536 state=8")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=3 p0 y=0x11f0000 platform=1 platform_kind=1")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=3 p1 speed_x=32768")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=3 p1 standing_on_object=1 pull_x=40304640")) << r.out;
    // Rolling away, the rock leaves its pusher behind, and carries its rider along the curve.
    EXPECT_TRUE(Has(r.out, "t=5 p1 standing_on_object=0")) << r.out;
    // The pattern covers ticks 10 to 19. At least five of them must change the rider's y, which a
    // rock with a flat top would not do.
    EXPECT_GE(Lines(r.out, "t=1\\d p0 y=0x[0-9a-f]+").size(), 5u) << r.out;
}

TEST(MachineryTest, SteamVentsSideBySidePuffInAStaggeredWave) {
    const ToolRun r = RunObjSimArgs({"steam"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The wave puts the first four puffs on ticks 2, 34, 66 and 98, each 32 ticks after the one
    // before. The size is asserted first because the loop indexes the list.
    const auto puffs = Lines(r.out, "t=(\\d+) sound sSTEAM_STEAM vol=63");
    ASSERT_GE(puffs.size(), 4u) << r.out;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Int(puffs[i][1]), 2 + 32 * i) << r.out;
}

// --- Scenery ---------------------------------------------------------------------------------

TEST(MachineryTest, EachHitShowsTheNextStepAndTheLastBreaksTheTile) {
    const ToolRun r = RunObjSimArgs({"scenery-hits"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=1 tile 20,11=2")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=5 tile 20,11=3")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=10 tile 20,11=4")) << r.out;
    // The third hit finds no further step, so it breaks the tile. The counter of 2100 agrees with
    // the regrow test, where a tile broken on tick 5 is back on tick 2105.
    EXPECT_TRUE(Has(r.out, "t=15 slot=1 counter=2100 frame=0 hit_mode=11 state=17 aux5=3")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=15 sound sCOMMON_DAMPED1 vol=128")) << r.out;
    EXPECT_EQ(Lines(r.out, "t=15 particle kind=64 .*").size(), 4u) << r.out;
}

TEST(MachineryTest, BrokenSceneryRegrowsOnlyWithSeveralPlayersOnOneMachine) {
    // Three tile lines are the whole life of the tile: set up on its first value, changed to 4 by
    // the hit on tick 5, and back at 100 after 2100 more ticks.
    const ToolRun two = RunObjSimArgs({"scenery-regrow"});
    ASSERT_EQ(two.code, 0) << two.err;
    EXPECT_TRUE(Has(two.out, "t=2105 tile 20,11=100")) << two.out;
    EXPECT_TRUE(Has(two.out, "t=5 tile 20,11=4")) << two.out;
    EXPECT_EQ(Lines(two.out, "t=\\d+ tile .*").size(), 3u) << "set up, broken, grown back";

    const ToolRun one = RunObjSimArgs({"scenery-single"});
    ASSERT_EQ(one.code, 0) << one.err;
    // Counting the lines over the whole run, not looking at one tick, shows that the tile never
    // grows back later and that the object itself stays unchanged once broken.
    EXPECT_EQ(Lines(one.out, "t=\\d+ tile .*").size(), 2u) << one.out;
    EXPECT_EQ(Lines(one.out, "t=\\d+ slot=1 .*").size(), 2u) << "set up and broken, then nothing";
}

TEST(MachineryTest, CollapsingSceneryStepsDownAndSlidesApart) {
    const ToolRun r = RunObjSimArgs({"scenery-collapse"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=37 slot=1 counter=36 state=29")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=38 sound sCOMMON_COLLAPS vol=63")) << r.out;
    // Seven changes are recorded, but the loop holds only four gaps to 8 ticks, those from the
    // second change to the sixth. The wait between set-up and the first step down is left out,
    // since it includes the delay before the collapse begins.
    const auto steps = Lines(r.out, "t=(\\d+) tile 20,11=(\\d+)");
    ASSERT_EQ(steps.size(), 7u) << r.out;
    for (size_t i = 2; i < 6; ++i) EXPECT_EQ(Int(steps[i][1]) - Int(steps[i - 1][1]), 8) << "10 steps a second";
    EXPECT_EQ(Lines(r.out, "t=78 particle kind=65 .*").size(), 4u) << r.out;
}

TEST(MachineryTest, TriggerSceneryWithoutAnimationWarnsAndHoldsStepZero) {
    const ToolRun r = RunObjSimArgs({"trigger-noanim"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out,
                    "t=1 log WARNING: Trigger Scenery at position 7,4 needs at least 2 animation frames. "
                    "TriggerScenery now deactivated"))
        << r.out;
    // The object still writes step 0 once, on tick 1. A later trigger that moved it would print a
    // second tile line.
    EXPECT_TRUE(Has(r.out, "t=1 tile 7,4=0")) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ tile .*").size(), 1u) << "step 0 stays whatever the trigger does";
}

TEST(MachineryTest, TriggerSceneryStepsOnGoesBackAtOnceAndContinuesItsCount) {
    const ToolRun r = RunObjSimArgs({"trigger"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Step 0 is tile 2, so tile 4 is step 2 and tile 5 is step 3, four ticks apart. Switching off
    // on tick 15 shows step 0 without running back through the steps, yet keeps the count, so tile
    // 6, step 4, follows on tick 21 instead of tile 3.
    EXPECT_TRUE(Has(r.out, "t=8 tile 20,8=4")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=12 tile 20,8=5")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=15 tile 20,8=2")) << "off: step 0 at once";
    EXPECT_TRUE(Has(r.out, "t=21 slot=1 counter=12 aux5=1")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=21 tile 20,8=6")) << "on again: from count 12, step 4";
    // The count goes on by one per tick: 12 on tick 21 and 20 on tick 29.
    EXPECT_TRUE(Has(r.out, "t=29 slot=1 counter=20 aux5=2")) << r.out;
}

// --- Falling poles -----------------------------------------------------------------------------

TEST(MachineryTest, PoleLandsHardWithAPuffBouncesStillAndBecomesAWalkway) {
    const ToolRun r = RunObjSimArgs({"pole"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto landings = Lines(r.out, "t=(\\d+) slot=1 counter=\\d+ .*aux4=(-?\\d+).*");
    const auto puffs = Lines(r.out, "t=(\\d+) spawn slot=\\d+ type=23 .*anim=AMMO\\+2");
    const auto grounds = Lines(r.out, "t=(\\d+) sound sSMALTREE_GROUND vol=63");
    ASSERT_FALSE(puffs.empty()) << r.out;
    EXPECT_EQ(puffs.size(), grounds.size());
    // Puffs and ground sounds are paired in order. Each hard landing must give both on the same
    // tick, so a puff without its sound, or a sound without its puff, fails here.
    for (size_t i = 0; i < puffs.size(); ++i) EXPECT_EQ(puffs[i][1].str(), grounds[i][1].str());
    // The last bounces are soft: no puff after the angular speed fell to 256 or less.
    EXPECT_TRUE(Has(r.out, "t=87 slot=1 counter=85 hit_mode=1 state=17 aux4=6")) << r.out;
    // The pole comes to rest on tick 87, but its last puff is older than tick 83, so the bounces
    // in between were soft ones.
    EXPECT_LT(Int(puffs.back()[1]), 83);
    // Once still, the pole serves as ground: on tick 150 the player is standing on it as on a
    // platform.
    EXPECT_EQ(Lines(r.out, "t=150 p0 y=0x[0-9a-f]+ stomp_phase=50 platform=1 platform_kind=1").size(), 1u) << r.out;
}

TEST(MachineryTest, PoleFallingOnASpringIsFlungBackWithTwiceThePush) {
    const ToolRun r = RunObjSimArgs({"pole-spring"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The pattern takes aux4 only without a minus sign and together with aux2=16, and a single
    // line may fit, so the pole is flung once. Its tick then builds the text for the spring in
    // slot 2, which has to react on that very tick and not one later.
    const auto flung = Lines(r.out, "t=(\\d+) slot=1 counter=\\d+ aux2=16 .*aux4=(\\d+)");
    ASSERT_EQ(flung.size(), 1u) << r.out;
    EXPECT_TRUE(Has(r.out, "t=" + flung[0][1].str() + " slot=2 state=15 special=1")) << r.out;
}

// --- Chains ---------------------------------------------------------------------------------

TEST(MachineryTest, EqualPlatformsAnywhereTurnInStep) {
    const ToolRun r = RunObjSimArgs({"platforms", "--mode", "battle"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The angle in aux5 is stored by tick for each platform. Comparing the whole maps demands the
    // same ticks as well as the same angles, and the size of 510 keeps two empty maps from passing
    // as equal.
    std::map<int, int> first, second;
    for (const auto& m : Lines(r.out, "t=(\\d+) slot=1 .*aux5=(\\d+).*")) first[Int(m[1])] = Int(m[2]);
    for (const auto& m : Lines(r.out, "t=(\\d+) slot=2 .*aux5=(\\d+).*")) second[Int(m[1])] = Int(m[2]);
    EXPECT_EQ(first.size(), 510u);
    EXPECT_EQ(first, second);

    // In single player the second one comes in 500 ticks later with the angle of the tick.
    const ToolRun late = RunObjSimArgs({"platforms"});
    ASSERT_EQ(late.code, 0) << late.err;
    const auto spawned =
        Lines(late.out, "t=500 slot=2 .*counter=500 state=16 aux1=256 aux2=5 aux3=4 aux5=(\\d+) aux6=5");
    ASSERT_EQ(spawned.size(), 1u) << late.out;
    // The angle is worked out from the tick, start 256 plus speed 5 times the tick, not from the
    // time since the spawn: 2756 on tick 500 and 261 on tick 1. Counting from the spawn would put
    // a latecomer out of step with its equals.
    EXPECT_EQ(Int(spawned[0][1]), 256 + 5 * 500);
    EXPECT_EQ(first[1], 256 + 5);
}

TEST(MachineryTest, FastChainBendsAndPendulumHangsStillUntilPushed) {
    const ToolRun r = RunObjSimArgs({"chain"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The six links of the fast platform on tick 10, pivot first.
    const auto links = Lines(r.out, "t=10 at x=(-?\\d+) y=(-?\\d+) frame=\\d+ layer=3 scale=0 command=0");
    ASSERT_GE(links.size(), 7u) << r.out;
    // The cross product of the lines from the pivot to the second link and to the sixth is 0 when
    // all three lie on one line. Its sign depends on the turning direction, hence labs, and the
    // margin of 100 absorbs the rounding to whole pixels.
    const long x0 = Int(links[0][1]), y0 = Int(links[0][2]);
    const long cross =
        (Int(links[1][1]) - x0) * (Int(links[5][2]) - y0) - (Int(links[1][2]) - y0) * (Int(links[5][1]) - x0);
    EXPECT_GT(std::labs(cross), 100) << "the chain bends behind the turn";

    // The pendulum hangs still from its second tick until the push of tick 20.
    for (const auto& m : Lines(r.out, "t=(\\d+) slot=2 .*")) EXPECT_TRUE(Int(m[1]) <= 2 || Int(m[1]) >= 20) << m.str();
    // The push gives the pendulum its counter of 2000 and the value 7 in both aux5 and aux6 in one
    // step.
    EXPECT_EQ(Lines(r.out, "t=20 slot=2 .*counter=2000 aux5=7 aux6=7").size(), 1u) << r.out;
}

TEST(MachineryTest, DestroyedPlatformDropsItsLinksAndItselfAsDebris) {
    const ToolRun r = RunObjSimArgs({"platform-debris"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Three links become new objects of type 22 that name slot 1 as their creator and drift left
    // at an eighth of a pixel per tick. The platform is not replaced: it stays in slot 1 and only
    // changes its procedure, so the debris totals four pieces.
    EXPECT_EQ(
        Lines(r.out, "t=10 spawn slot=\\d+ type=22 .*speed_x=-8192 creator=0x1 anim=SPIKEPLAT\\+1 state=16").size(), 3u)
        << r.out;
    EXPECT_EQ(Lines(r.out, "t=10 slot=1 proc=ShardBehaviour .*speed_x=0 speed_y=0 kind=0x03 state=16").size(), 1u)
        << r.out;
}

TEST(MachineryTest, FallingPlayerLandsOnAPlatformARisingOnePassesThrough) {
    const ToolRun r = RunObjSimArgs({"platform-riders"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=3 p0 stomp_phase=120 platform=1 platform_kind=2")) << r.out;
    // In pixels the two values are 5 and -24: the player is held 5 px to the right of the
    // platform's centre and 24 px above it.
    EXPECT_TRUE(Has(r.out, "t=3 p0 platform_dx=327680 platform_dy=-1572864")) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ p1 .*platform.*").size(), 0u) << r.out;
    // A line is printed only for what changed, so no line for player 0 on tick 6 means that he is
    // still aboard. He is released on tick 8.
    EXPECT_EQ(r.out.find("t=6 p0"), std::string::npos) << "still riding 10 px above";
    EXPECT_TRUE(Has(r.out, "t=8 p0 platform=0 platform_kind=0")) << r.out;
}

TEST(MachineryTest, SpikeBall3DTouchesOnlyNearTheScreenPlaneAndThawsAtOnce) {
    const ToolRun r = RunObjSimArgs({"spike3d"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The ball has to show frame 0 on some ticks and a higher frame on others, so the run covers
    // both of its depths.
    EXPECT_GE(Lines(r.out, "t=\\d+ slot=1 y=0x[0-9a-f]+ counter=\\d+ frame=0 aux5=\\d+").size(), 2u) << r.out;
    EXPECT_GE(Lines(r.out, "t=\\d+ slot=1 y=0x[0-9a-f]+ counter=\\d+ frame=[1-9]\\d* aux5=\\d+").size(), 1u) << r.out;
    EXPECT_TRUE(Has(r.out, "t=20 slot=1 freeze=0 state=16")) << r.out;

    // A chain longer than the distance to the viewer is drawn without a failure.
    const ToolRun long_chain = RunObjSimArgs({"spike3d-long"});
    ASSERT_EQ(long_chain.code, 0) << long_chain.err;
    // Sixty lines or more show that the ball keeps swinging, not merely that the run ended with
    // code 0.
    EXPECT_GE(Lines(long_chain.out, "t=\\d+ slot=1 y=0x[0-9a-f]+ counter=\\d+ .*").size(), 60u) << long_chain.out;
}

// --- Bridge and vine -----------------------------------------------------------------------

TEST(MachineryTest, BridgeCarriesItsPlayerOnTheSagCurve) {
    const ToolRun r = RunObjSimArgs({"bridge6"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The bridge lies at pixel 329 and the player's y at 369, 40 px lower: a sag of 64 px less the
    // 24 px he stands above the planks.
    EXPECT_TRUE(Has(r.out, "t=1 slot=1 x=0x13f0000 y=0x1490000 anim=BRIDGE+0 state=12 aux1=192 aux2=64 aux3=193"))
        << r.out;
    // Bridge y 0x1490000 + 0x280000.
    EXPECT_TRUE(Has(r.out, "t=2 p0 y=0x1710000 stomp_phase=50 platform=1 platform_kind=1")) << r.out;

    const ToolRun zero = RunObjSimArgs({"bridge-zero"});
    ASSERT_EQ(zero.code, 0) << zero.err;
    // The word appears whenever a player boards or leaves, so its absence from the whole text
    // means that nobody was ever carried.
    EXPECT_EQ(zero.out.find("platform"), std::string::npos) << zero.out;
    EXPECT_TRUE(zero.err.empty()) << zero.err;
}

TEST(MachineryTest, TwoRidersGetAStraightStretchAndARisingPlayerIsLetGo) {
    const ToolRun r = RunObjSimArgs({"bridge-two"});
    ASSERT_EQ(r.code, 0) << r.err;
    // A plank animation the set lacks falls back to the first.
    EXPECT_EQ(Lines(r.out, "t=1 slot=1 .*anim=BRIDGE\\+0 .*").size(), 1u) << r.out;
    // One player in the middle of a 4-tile bridge of stiffness 4 sinks 32 px (less the 24 he stands above it).
    EXPECT_TRUE(Has(r.out, "t=2 p0 y=0x1510000 stomp_phase=50 platform=1 platform_kind=1")) << r.out;

    // Collects the y of everything drawn on one tick in print order, so an index is a plank.
    // Planks lie 16 px apart: index 2 is offset 32 and index 6 is offset 96.
    auto planks = [&](int tick) {
        std::vector<int> ys;
        for (const auto& m : Lines(r.out, "t=" + std::to_string(tick) + " at x=-?\\d+ y=(-?\\d+) .*"))
            ys.push_back(Int(m[1]));
        return ys;
    };
    // Players at offsets 32 and 96 at equal depth: the planks from 32 to 96 lie level.
    const std::vector<int> two = planks(3);
    ASSERT_EQ(two.size(), 8u) << r.out;
    for (int i = 2; i <= 6; ++i) EXPECT_EQ(two[i], two[2]) << i;
    // y grows downwards, so the first plank, near the fixed end, has to lie higher than the level
    // stretch.
    EXPECT_LT(two[0], two[2]);
    // Both at offset 64: one point of the curve, no failure.
    EXPECT_TRUE(Has(r.out, "t=5 p0 y=0x1510000")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=5 p1 y=0x1510000")) << r.out;
    // Two players on one spot must bend the bridge exactly as player 0 did alone on tick 2.
    EXPECT_EQ(planks(5), planks(2));
    // Rising faster than 1 px per tick, player 0 is let go; player 1 stays.
    EXPECT_TRUE(Has(r.out, "t=7 p0 platform=0 platform_kind=0")) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ p1 .*platform=0.*").size(), 0u) << r.out;
}

TEST(MachineryTest, VineSwaysAbout98PxEitherWayAndRisesAtTheEnds) {
    const ToolRun r = RunObjSimArgs({"vine"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=1 spawn slot=1 type=42 x=0x28f0000 y=0x6f0000 creator=0x4000")) << r.out;
    long min_x = 0x7FFFFFFF, max_x = 0, min_y = 0x7FFFFFFF, max_y = 0;
    // A line holds only the fields that changed, so x and y are gathered in separate passes; a
    // single pattern with both would lose the ticks where just one moved.
    for (const auto& m : Lines(r.out, "t=\\d+ slot=1 x=0x([0-9a-f]+).*")) {
        min_x = std::min(min_x, Hex(m[1]));
        max_x = std::max(max_x, Hex(m[1]));
    }
    for (const auto& m : Lines(r.out, "t=\\d+ slot=1 .*y=0x([0-9a-f]+).*")) {
        min_y = std::min(min_y, Hex(m[1]));
        max_y = std::max(max_y, Hex(m[1]));
    }
    const long origin_x = 0x28f0000, origin_y = 0x6f0000;
    EXPECT_NEAR((max_x - origin_x) / 65536.0, 98.5, 2.0);
    EXPECT_NEAR((origin_x - min_x) / 65536.0, 98.5, 2.0);
    // The lowest point is exactly 148 px below the origin. The ends lie about 15.5 px higher, near
    // 132.5 px below it, and like the reach to either side they are allowed a small tolerance.
    EXPECT_EQ(max_y, origin_y + 148 * 65536) << "the bottom of the swing";
    EXPECT_NEAR((max_y - min_y) / 65536.0, 15.5, 1.0);
}

} // namespace

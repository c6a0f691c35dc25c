// Pickups, containers, springs, the checkpoint, blocks and the walker as
// objsim runs them: whole scenarios on a level loaded as the game loads one.
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_tool.h"
#include "tests/support/run_objsim.h"
#include "tools/objsim/objsim.h"

namespace {

// Each test runs one named objsim scenario, optionally with a network role or game mode, and
// judges it by the text it prints. RunScenario passes the arguments on, expects exit code 0 and
// returns the captured output. The tests then look for fixed pieces of that text with Has, or for
// patterns with Lines, whose match count and capture groups carry the numbers to compare. Expected
// values are tied to exact ticks, so a change in the order of steps within a behaviour can shift
// them. Runs are independent, which lets one test compare local, server and client play.
ToolRun RunScenario(std::vector<std::string> args) {
    ToolRun r = RunObjSimArgs(std::move(args));
    EXPECT_EQ(r.code, 0) << r.err;
    return r;
}

// --- Containers ----------------------------------------------------------------------------------

TEST(PickupsObjSimTest, CrateFallingOffItsLedgeLandsLocallyAndBreaksOnAServer) {
    // Locally the move check finds the floor first: the crate rests, unbroken.
    const ToolRun local = RunScenario({"cratefall"});
    // Positions and speeds are 16.16 fixed point. 0x1372000 is 311.125 px, and a speed of 8192 is
    // an eighth of a pixel per tick, one step of gravity after starting from rest.
    EXPECT_TRUE(Has(local.out, "t=4 slot=1 y=0x1372000 speed_y=8192 state=19")) << local.out;
    EXPECT_EQ(Lines(local.out, "t=34 slot=1 y=0x[0-9a-f]+ speed_y=\\d+ state=1").size(), 1u) << local.out;
    EXPECT_EQ(local.out.find("state=16"), std::string::npos) << local.out;
    EXPECT_EQ(local.out.find("sound"), std::string::npos) << local.out;

    // A network game's crate sinks until both corners stand in the floor at
    // more than 2 px a tick, then breaks on the next tick.
    const ToolRun server = RunScenario({"cratefall", "--net", "server"});
    EXPECT_TRUE(Has(server.out, "t=4 slot=1 speed_y=8192 state=19")) << server.out;
    EXPECT_EQ(Lines(server.out, "t=35 slot=1 y=0x[0-9a-f]+ speed_y=\\d+ state=16").size(), 1u) << server.out;
    EXPECT_TRUE(Has(server.out, "t=36 slot=1 kind=0x0a state=3")) << server.out;
    EXPECT_TRUE(Has(server.out, "t=36 sound sCOMMON_WOOD1 vol=63")) << server.out;
    // Debris has to appear at the crate's own x, 0x10f0000 or 271 px, and use one of two
    // animations. The amount is random, so only its range is checked.
    const size_t debris = Lines(server.out, "t=36 spawn slot=\\d+ type=22 x=0x10f0000 y=0x[0-9a-f]+ anim=PICKUPS\\+9[34]").size();
    EXPECT_GE(debris, 8u) << server.out;
    EXPECT_LE(debris, 15u) << server.out;
    // The looser pattern must find no more lines than the strict one above, which proves that no
    // debris appeared at another x or with another animation.
    EXPECT_EQ(Lines(server.out, "t=36 spawn slot=\\d+ type=22 .*").size(), debris) << server.out;
    // Type 46 holds ammunition; player record 0 carries none, so all of it is type 34, thrown.
    const size_t ammo = Lines(server.out, "t=36 spawn slot=\\d+ type=34 x=.* creator=0x1 kind=0x06 .*aux3=17").size();
    // Thrown pickups start as kind 6 with aux3 at 17, the number of ticks before they can be
    // collected. They also name the crate's slot as their creator.
    EXPECT_GE(ammo, 5u) << server.out;
    EXPECT_LE(ammo, 8u) << server.out;
    EXPECT_TRUE(Has(server.out, "t=37 free slot=1")) << server.out;
}

TEST(PickupsObjSimTest, BarrelWithoutGemCountsReleasesFourToSevenRandomGems) {
    const ToolRun r = RunScenario({"barrel"});
    EXPECT_TRUE(Has(r.out, "t=4 sound sCOMMON_CANSPS vol=63")) << r.out;
    // The strict and the loose count have to agree, so each piece of barrel debris uses one of the
    // animations 6 to 9.
    EXPECT_EQ(Lines(r.out, "t=4 spawn slot=\\d+ type=22 .*anim=PICKUPS\\+[6-9]").size(),
              Lines(r.out, "t=4 spawn slot=\\d+ type=22 .*").size());
    const size_t gems = Lines(r.out, "t=4 spawn slot=\\d+ type=(6[3-6]|9[7-9]) .*kind=0x06 .*aux3=17").size();
    EXPECT_GE(gems, 4u) << r.out;
    EXPECT_LE(gems, 7u) << r.out;
    // The negative lookahead selects every spawn that is not debris. Matching the gem count means
    // the barrel released nothing besides gems of the listed types.
    EXPECT_EQ(Lines(r.out, "t=4 spawn slot=\\d+ type=(?!22 ).*").size(), gems) << r.out;
}

TEST(PickupsObjSimTest, GemCrateScattersGemsLocallyAndSendsItsSeedFromTheServer) {
    const ToolRun local = RunScenario({"gemcrate"});
    EXPECT_TRUE(Has(local.out, "t=4 sound sCOMMON_GEMSMSH1 vol=63")) << local.out;
    const size_t gems = Lines(local.out, "t=4 spawn slot=\\d+ type=25 x=.* creator=0x1 kind=0x06 aux3=17").size();
    EXPECT_GE(gems, 5u) << local.out;
    EXPECT_LE(gems, 12u) << local.out;
    EXPECT_TRUE(Has(local.out, "t=4 free slot=1")) << "single player frees the crate";
    // No action may be queued in a local game, because there is no other machine to tell about the
    // gems.
    EXPECT_EQ(local.out.find("queued"), std::string::npos) << local.out;

    // Treasure hunt on a server: the action carries the seed and the count,
    // the crate lingers as done and the gems never time out.
    const ToolRun server = RunScenario({"gemcrate", "--net", "server", "--mode", "4"});
    // Six bytes are captured because they vary with the seed, the crate and the gem count. The
    // remaining bytes have to match exactly.
    const auto queued =
        Lines(server.out, "t=4 queued 1c ([0-9a-f]{2}) ([0-9a-f]{2}) ([0-9a-f]{2}) ([0-9a-f]{2}) ([0-9a-f]{2}) "
                          "([0-9a-f]{2}) 0f 01 6f 01");
    ASSERT_EQ(queued.size(), 1u) << server.out;
    const uint32_t byte3 = std::stoul(queued[0][3].str(), nullptr, 16);
    EXPECT_EQ(byte3 & 31, 1u) << "the crate's aux1";
    // Bytes five and six form a little-endian 16-bit word with the gem count above bit 10 and the
    // owner's network id in the low ten bits. Seven gems from player 1 with id 0 would give 7 <<
    // 10 = 0x1C00, sent as 00 1c.
    const uint32_t ids = std::stoul(queued[0][5].str(), nullptr, 16) | std::stoul(queued[0][6].str(), nullptr, 16) << 8;
    // On the server the spawned gems run EjectedPickupBehaviour, which is what keeps them from
    // timing out. Their number is compared with the one sent, since a client builds its gems from
    // that message.
    const size_t thrown =
        Lines(server.out, "t=4 spawn slot=\\d+ type=25 proc=EjectedPickupBehaviour .*kind=0x06 aux3=17").size();
    EXPECT_EQ(ids >> 10, thrown) << server.out;
    EXPECT_EQ(ids & 0x3FF, 0u) << "player 1's network id";
    EXPECT_TRUE(Has(server.out, "t=4 slot=1 kind=0x0a state=17")) << server.out;

    // A client's crate waits for the server.
    const ToolRun client = RunScenario({"gemcrate", "--net", "client"});
    // The client neither throws gems nor plays the breaking sound by itself. If it did, its gems
    // could differ from those the server announces.
    EXPECT_EQ(client.out.find("type=25"), std::string::npos) << client.out;
    EXPECT_EQ(client.out.find("sound"), std::string::npos) << client.out;
}

TEST(PickupsObjSimTest, SpringCrateIsASpringWhenPlayersShareTheMachine) {
    const ToolRun r = RunScenario({"springcrate"});
    // Slot 1 itself turns into the spring on the first tick, with no break and no second object.
    // The launch speed of -1572864 is 24 px a tick upward.
    EXPECT_TRUE(Has(r.out, "t=1 slot=1 proc=SpringBehaviour speed_y=-1572864 anim=SPRING+5 hit_mode=17 kind=0x08 "
                           "type=86"))
        << r.out;
    // The spring settles one tick later: it enters state 1 and records its resting position in
    // aux4 and aux5.
    EXPECT_EQ(Lines(r.out, "t=2 slot=1 y=0x[0-9a-f]+ state=1 special=0 aux4=\\d+ aux5=\\d+").size(), 1u) << r.out;
}

TEST(PickupsObjSimTest, FrozenBlockPushedSlidesOnAndThawsFourTimesSlower) {
    const ToolRun r = RunScenario({"frozenblock"});
    // The push sets a speed of 24576, which is 0.375 px a tick, and moves the block from 271 to
    // 271.375 px. aux6 marks it as sliding.
    EXPECT_TRUE(Has(r.out, "t=4 slot=1 x=0x10f6000 speed_x=24576 freeze=19 aux6=1")) << r.out;
    // Nobody pushes after tick 8: it keeps sliding 0.375 px a tick.
    EXPECT_TRUE(Has(r.out, "t=20 slot=1 x=0x1156000 freeze=15")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=79 slot=1 x=0x12b8000")) << r.out;
    // The freeze count drops once every four ticks, so 19 at tick 4 runs out 76 ticks later, at
    // tick 80. The block slides through that whole time, and 76 steps of 0.375 px bring it to
    // 299.875 px, or 0x12be000.
    EXPECT_TRUE(Has(r.out, "t=80 slot=1 x=0x12be000 freeze=0 state=1 aux6=0")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=81 slot=1 speed_x=0")) << r.out;
    // Once stopped, the block has no further changes to report, so the absence of lines up to tick
    // 100 shows that it stays at rest.
    EXPECT_EQ(Lines(r.out, "t=(8[2-9]|9\\d|100) slot=1 .*").size(), 0u) << r.out;

    // In a network game nobody pushes it.
    const ToolRun net = RunScenario({"frozenblock", "--net", "server", "--mode", "1"});
    EXPECT_EQ(Lines(net.out, "t=\\d+ slot=1 x=.*").size(), 0u) << net.out;
    EXPECT_EQ(net.out.find("aux6"), std::string::npos) << net.out;
}

// --- Springs ---------------------------------------------------------------------------------

TEST(PickupsObjSimTest, SpringLaunchesThePlayerWithOneSoundAndAFrozenOneWaits) {
    const ToolRun r = RunScenario({"spring86"});
    EXPECT_TRUE(Has(r.out, "t=4 slot=1 frame=201 frame_index=1 special=0 aux3=0")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=4 p0 speed_y=-1572864 stomp_phase=50 launched_by=65537 launched_at=4")) << r.out;
    // Four ticks after the launch the spring is back on its first frame and in state 1, ready to
    // launch again.
    EXPECT_TRUE(Has(r.out, "t=8 slot=1 frame=200 frame_index=0 state=1")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=12 p0 launched_at=12")) << r.out;
    // The player is launched a second time at tick 12, yet the full list of sounds has to equal
    // the list for tick 4, so the second launch is silent.
    EXPECT_EQ(Lines(r.out, "t=\\d+ sound .*"), Lines(r.out, "t=4 sound sCOMMON_SPRING1 vol=63")) << r.out;
    // Freezing stores the current state in saved_state so that it can be restored on thawing. The
    // count then falls by one each tick, reaching 49 at tick 21.
    EXPECT_TRUE(Has(r.out, "t=20 slot=1 state=23 saved_state=1")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=21 slot=1 freeze=49")) << r.out;
}

TEST(PickupsObjSimTest, SpringsOnTheCeilingAndAgainstAWallLaunchAwayFromThem) {
    const ToolRun r = RunScenario({"wallspring"});
    EXPECT_TRUE(Has(r.out, "t=1 slot=1 y=0x10b0000 speed_y=1572864 anim=SPRING+3 state=1 aux4=17760256 aux5=17498112"))
        << r.out;
    // aux4 and aux5 hold the resting position in fixed point: 21954560 is 335 px and 24051712 is
    // 367 px. The negative speed and direction point left, away from the wall.
    EXPECT_TRUE(Has(r.out, "t=1 slot=2 speed_x=-1572864 state=1 direction=-1 aux4=21954560 aux5=24051712")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=4 sound sSPRING_BOING_DOWN vol=63")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=4 sound sSPRING_SPRING1 vol=63")) << r.out;
    // A sideways launch does more than set the speed. It also turns the player, starts a dash,
    // applies an acceleration of -0.75 px and locks the input, none of which the upward launch
    // needs.
    EXPECT_TRUE(Has(r.out, "t=4 p0 speed_x=-1572864 accel_x=-49152 direction=-1 dash=-90 stomp_phase=50 "
                           "launched_by=65537 launched_at=4 input_lock=1"))
        << r.out;
}

TEST(PickupsObjSimTest, SpringCoolsDownOnlyInBattleRaceAndTreasureHunt) {
    const ToolRun battle = RunScenario({"springcool", "--mode", "2"});
    EXPECT_TRUE(Has(battle.out, "t=1 slot=1 y=0x1830000 state=1 aux2=70 aux3=70 aux4=21954560 aux5=25362432"))
        << battle.out;
    // It sinks half a pixel a tick to 16 px below its rest position...
    EXPECT_TRUE(Has(battle.out, "t=40 slot=1 y=0x1930000 aux3=68")) << battle.out;
    // The spring rests at 387 px, so 0x1930000, or 403 px, is the full 16 px down. 0x1938000 would
    // be one half-pixel step too far.
    EXPECT_EQ(battle.out.find("y=0x1938000"), std::string::npos) << battle.out;
    // ...and, cooled down after about 4 + (70 - 4) / 2 ticks, comes back.
    EXPECT_TRUE(Has(battle.out, "t=44 slot=1 y=0x1910000 aux3=73")) << battle.out;
    // At tick 44 the spring stands at 401 px, 14 px below its rest. Rising half a pixel a tick
    // takes 28 more ticks, hence tick 72.
    EXPECT_EQ(Lines(battle.out, "t=72 slot=1 y=0x1830000 aux3=\\d+").size(), 1u) << battle.out;
    // After its return the spring must hold still, so no later line may report a new y.
    EXPECT_EQ(Lines(battle.out, "t=(7[3-9]|[89]\\d|1\\d\\d) slot=1 .*y=.*").size(), 0u) << battle.out;

    const ToolRun single = RunScenario({"springcool"});
    // In single player the cooldown counters are never set, so aux2 does not appear at all.
    EXPECT_EQ(single.out.find("aux2"), std::string::npos) << single.out;
    EXPECT_EQ(Lines(single.out, "t=\\d+ slot=1 .*y=.*").size(), 1u) << "only the drop to the floor";
}

// --- Pickups ---------------------------------------------------------------------------------

TEST(PickupsObjSimTest, PickupsInARowAlternateAndCoinsTurnIntoGemsAfterAPaidWarp) {
    const ToolRun r = RunScenario({"pickuprow"});
    // Columns 4 and 10 differ in parity from row 11; 5 does not.
    EXPECT_TRUE(Has(r.out, "t=1 slot=1 anim=PICKUPS+35 state=13 points=100 type=63 direction=-1 aux1=1")) << r.out;
    // The coin in slot 2 becomes a type 64 gem worth 500 points, while the one in slot 1 becomes
    // type 63 worth 100. aux1 changes with them, to 2 and 1.
    EXPECT_TRUE(Has(r.out, "t=1 slot=2 anim=PICKUPS+35 state=13 points=500 type=64 aux1=2")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=1 slot=3 state=13 direction=-1")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=1 slot=4 state=13")) << r.out;
    // Types 37 and 80 never mirror.
    EXPECT_TRUE(Has(r.out, "t=1 slot=5 state=13 direction=1")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=1 slot=6 state=13 direction=1")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=1 slot=7 state=13 direction=-1")) << r.out;
    // The power-up flag of player record 0 changes the ammunition's look.
    EXPECT_TRUE(Has(r.out, "t=6 slot=7 anim=AMMO+24")) << r.out;

    // Coins stay coins outside single-player play.
    const ToolRun coop = RunScenario({"pickuprow", "--mode", "1"});
    // The line gives only state and direction, with no new type, points or animation. The
    // alternating mirror still applies to coins that stay coins.
    EXPECT_TRUE(Has(coop.out, "t=1 slot=1 state=13 direction=-1")) << coop.out;
    EXPECT_TRUE(Has(coop.out, "t=1 slot=2 state=13")) << coop.out;
}

TEST(PickupsObjSimTest, EjectedGemLeavesAtFifteenPixelsIgnoresDeactivationAndWaitsSeventeenTicks) {
    const ToolRun r = RunScenario({"ejected"});
    // Clamped to 15 px on its first tick; it falls from the next one on.
    EXPECT_TRUE(Has(r.out, "t=1 slot=1 speed_x=983040 state=20 aux3=16")) << r.out;
    // Speed falls by 8192 each tick, from 983040 to 974848, or from 15 to 14.875 px. The wait in
    // aux3 counts down alongside it.
    EXPECT_TRUE(Has(r.out, "t=2 slot=1 x=0x13ae000 y=0x12b0000 speed_x=974848 accel_y=8192 aux3=15")) << r.out;
    // aux3 goes from 16 at tick 1 to 0 at tick 17, and only then does the kind change from 6 to 5.
    // The next check makes sure this line exists, since two empty lists would also be equal.
    EXPECT_EQ(Lines(r.out, "t=\\d+ slot=1 .*kind=0x05.*"), Lines(r.out, "t=17 slot=1 .*kind=0x05 aux3=0")) << r.out;
    EXPECT_EQ(Lines(r.out, "t=17 slot=1 .*kind=0x05 aux3=0").size(), 1u) << r.out;
    // Never being freed shows that the gem ignores deactivation, and the check for tick 20 shows
    // that it is still moving afterwards.
    EXPECT_EQ(r.out.find("free slot=1"), std::string::npos) << r.out;
    EXPECT_EQ(Lines(r.out, "t=20 slot=1 x=.*").size(), 1u) << r.out;
}

TEST(PickupsObjSimTest, TimedGemCountsOnlyItsFloatingTicks) {
    const ToolRun r = RunScenario({"timedgem"});
    // 212 floating ticks left from tick 2: gone on tick 213.
    EXPECT_TRUE(Has(r.out, "t=212 slot=1 counter=1")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=213 free slot=1")) << r.out;
    // The one falling through the pit keeps its 560 while it falls.
    const auto counts = Lines(r.out, "t=(\\d+) slot=2 .*counter=559");
    // The counter starts at 560, so 559 marks the first tick spent floating. It can occur only
    // once, and its tick number tells when the fall ended.
    ASSERT_EQ(counts.size(), 1u) << r.out;
    const int landed = std::stoi(counts[0][1].str());
    EXPECT_GT(landed, 30) << r.out;
    // From that tick to tick 220 the counter must change on each one. Landing at tick 50, for
    // example, would give 220 - 50 + 1 = 171 lines.
    EXPECT_EQ(Lines(r.out, "t=(\\d+) slot=2 .*counter=.*").size(), 220u - landed + 1) << r.out;
}

// --- Checkpoint and walker ---------------------------------------------------------------------

TEST(PickupsObjSimTest, FrozenCheckpointActivatesAtOnceAndStoresTheRestartPointPerMode) {
    const ToolRun single = RunScenario({"checkpoint"});
    // The checkpoint drops its freeze and enters the activated state within one tick instead of
    // thawing first.
    EXPECT_TRUE(Has(single.out, "t=4 slot=1 freeze=0 state=16")) << single.out;
    EXPECT_TRUE(Has(single.out, "t=32 sound sPICKUPS_STRETCH1A vol=63")) << single.out;
    EXPECT_TRUE(Has(single.out, "t=48 sound sPICKUPS_BOING_CHECK vol=63")) << single.out;
    EXPECT_TRUE(Has(single.out, "t=72 sound sCOMMON_IMPACT6 vol=63")) << single.out;
    // Only when the animation is over does the checkpoint become done, set aux1 and store the
    // restart point.
    EXPECT_TRUE(Has(single.out, "t=80 slot=1 state=17 aux1=1")) << single.out;
    // The point lies at the hot spot of the last frame, 16 px above the position.
    EXPECT_TRUE(Has(single.out, "t=80 p0 restart_x=0x10f0000 restart_y=0x1730000")) << single.out;
    EXPECT_EQ(single.out.find("p1"), std::string::npos) << "only the activator in single player";

    const ToolRun coop = RunScenario({"checkpoint", "--mode", "1"});
    EXPECT_TRUE(Has(coop.out, "t=80 p0 restart_x=0x10f0000 restart_y=0x1730000")) << coop.out;
    EXPECT_TRUE(Has(coop.out, "t=80 p1 restart_x=0x10f0000 restart_y=0x1730000")) << coop.out;
}

TEST(PickupsObjSimTest, ThawedLizardWalksWithAStepSoundEachTimeItsWalkStartsOver) {
    const ToolRun r = RunScenario({"lizard"});
    EXPECT_TRUE(Has(r.out, "t=34 slot=1 freeze=0 state=5")) << r.out;
    const auto steps = Lines(r.out, "t=(\\d+) sound sLIZARD_LIZ[1246] vol=63");
    ASSERT_EQ(steps.size(), 3u) << r.out;
    // The walk animation restarts every eight ticks, so a step sound on any other tick would not
    // belong to a restart.
    for (const auto& s : steps) EXPECT_EQ(std::stoi(s[1].str()) % 8, 0) << r.out;
    // The total number of sounds equals the number of steps, so the walker makes no other noise.
    EXPECT_EQ(Lines(r.out, "t=\\d+ sound .*").size(), steps.size()) << r.out;
}

} // namespace

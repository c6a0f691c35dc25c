#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "objects/devices.h"
#include "objects/objects.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/game/game_level_fixture.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/run_objsim.h"
#include "tests/support/run_sim.h"
#include "tests/support/run_tool.h"
#include "tests/support/sim_level.h"
#include "tests/support/work_folder.h"
#include "tools/objsim/objsim.h"

namespace {

// The tick of the first line matching the pattern (its first group), or -1.
int FirstTick(const std::string& text, const std::string& pattern) {
    const auto found = Lines(text, "t=(\\d+) " + pattern);
    return found.empty() ? -1 : std::stoi(found[0][1].str());
}

// --- Snow and the coin warp ------------------------------------------------------------------

TEST(DevicesTest, SecondSnowGeneratorGoesAndEachLocalViewGetsAFlakeATick) {
    const ToolRun r = RunObjSimArgs({"snow2"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Lines(r.out, "t=\\d+ log Double SNOW event in level\\?\\?").size(), 1u) << r.out;
    EXPECT_TRUE(Has(r.out, "t=1 free slot=2")) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ free slot=1").size(), 0u) << r.out;
    for (int t = 1; t <= 4; ++t)
        EXPECT_EQ(Lines(r.out, "t=" + std::to_string(t) + " particle kind=7 .*").size(), 2u) << t << "\n" << r.out;

    // A network game gives the one local view its flake only.
    const ToolRun net = RunObjSimArgs({"snow2", "--net", "server"});
    ASSERT_EQ(net.code, 0) << net.err;
    EXPECT_EQ(Lines(net.out, "t=3 particle kind=7 .*").size(), 2u) << "both players are local here";
}

TEST(DevicesTest, FreeCoinWarpWarpsWithoutTouchingTheCoins) {
    const ToolRun r = RunObjSimArgs({"warp-free"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Target id 1 at column 30, row 11: 8 px into the tile, 4 px below its top.
    EXPECT_TRUE(Has(r.out, "t=2 p0 warp_request=2 warp_target_x=63438848 warp_target_y=23330816 warp_choice=1")) << r.out;
    EXPECT_EQ(r.out.find("pickup_counts[0]"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("coin_warps_used"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("sCOMMON_NOCOIN"), std::string::npos) << r.out;
}

TEST(DevicesTest, PaidCoinWarpCyclesTargetsCountsLapsInRacesAndRefusesOnce) {
    const ToolRun race = RunObjSimArgs({"warp-cycle", "--mode", "3"});
    ASSERT_EQ(race.code, 0) << race.err;
    // Paid twice, each player's warps taking the targets in turn.
    EXPECT_TRUE(Has(race.out, "t=2 p0 warp_request=2 warp_target_x=63438848 warp_target_y=23330816 warp_choice=1 "
                              "pickup_counts[0]=15")) << race.out;
    EXPECT_TRUE(Has(race.out, "t=5 p0 warp_target_x=84410368 warp_choice=2 pickup_counts[0]=5")) << race.out;
    EXPECT_TRUE(Has(race.out, "t=5 coin_warps_used=2")) << race.out;
    EXPECT_TRUE(Has(race.out, "t=2 p0 mode_score=1 finish_tick=2")) << race.out;
    EXPECT_TRUE(Has(race.out, "t=5 p0 mode_score=2 finish_tick=5")) << race.out;
    // Five coins short of ten: the missing count, and the sound only while the
    // counter was not already up.
    EXPECT_TRUE(Has(race.out, "t=8 p0 coins message param=-1 text=x5")) << race.out;
    EXPECT_EQ(Lines(race.out, "t=\\d+ sound sCOMMON_NOCOIN vol=63"), Lines(race.out, "t=8 sound sCOMMON_NOCOIN vol=63"));
    EXPECT_EQ(Lines(race.out, "t=8 sound sCOMMON_NOCOIN vol=63").size(), 1u) << race.out;
    EXPECT_EQ(Lines(race.out, "t=\\d+ p0 warp_request.*").size(), 1u) << "refused warps set nothing";

    // Outside a race the lap bit does nothing.
    const ToolRun plain = RunObjSimArgs({"warp-cycle"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.out.find("mode_score"), std::string::npos) << plain.out;
    EXPECT_TRUE(Has(plain.out, "t=5 coin_warps_used=2")) << plain.out;

    const ToolRun tile = RunObjSimArgs({"warp-plain"});
    ASSERT_EQ(tile.code, 0) << tile.err;
    EXPECT_TRUE(Has(tile.out, "t=1 free slot=1")) << "a plain warp tile keeps no object\n" << tile.out;
}

// --- Capture the flag ------------------------------------------------------------------------

TEST(DevicesTest, ThirdCaptureEndsTheRoundAndNoTeamTakesItsOwnFlag) {
    const ToolRun r = RunObjSimArgs({"ctf-capture"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=6 team_score[0]=1")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=16 team_score[0]=2")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=26 team_score[0]=3")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=26 p0 finished_ticks=1")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=26 p1 finished_ticks=1")) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ p\\d finished_ticks=1").size(), 2u) << r.out;
    // The guard stands on his own flag the whole time.
    EXPECT_EQ(r.out.find("p1 carried_flag"), std::string::npos) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ log Console: Blue team scores!").size(), 3u) << r.out;
    // A local game announces no carriers.
    EXPECT_EQ(r.out.find("took a flag"), std::string::npos) << r.out;
    // The captured flag goes home at once.
    EXPECT_TRUE(Has(r.out, "t=6 slot=2 x=0x3cf0000 frame=257 state=1 aux1=0 aux7=0 aux8=1")) << r.out;
}

TEST(DevicesTest, ServerAnnouncesEachNewCarrierOnce) {
    const ToolRun r = RunObjSimArgs({"ctf-capture", "--net", "server"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto taken = Lines(r.out, "t=(\\d+) log Console: Ann took a flag!");
    ASSERT_EQ(taken.size(), 3u) << r.out;
    EXPECT_EQ(taken[0][1].str(), "2");
    EXPECT_EQ(taken[1][1].str(), "12");
    EXPECT_EQ(taken[2][1].str(), "22");

    const ToolRun client = RunObjSimArgs({"ctf-capture", "--net", "client"});
    ASSERT_EQ(client.code, 0) << client.err;
    EXPECT_EQ(client.out.find("team_score"), std::string::npos) << "a client neither takes nor scores";
    EXPECT_EQ(client.out.find("carried_flag"), std::string::npos) << client.out;
}

TEST(DevicesTest, NobodyScoresWhileBothFlagsAreCarried) {
    const ToolRun r = RunObjSimArgs({"ctf-both", "--net", "server"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=2 p0 carried_flag=2")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=2 p1 carried_flag=1")) << r.out;
    // A peer's name without an end is cut at the record's 24 bytes.
    EXPECT_TRUE(Has(r.out, "t=2 log Console: " + std::string(24, 'B') + " took a flag!")) << r.out;
    // Both carriers stand at the other base from tick 4: no capture...
    EXPECT_EQ(FirstTick(r.out, "team_score.*"), 9) << r.out;
    // ...until player 0 leaves the game on tick 8: his flag goes home, and
    // team 1 scores with team 0's flag at its base on the next tick.
    EXPECT_TRUE(Has(r.out, "t=8 slot=2 state=1 aux1=0 aux7=0 aux8=1")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=9 team_score[1]=1")) << r.out;
    EXPECT_EQ(r.out.find("team_score[0]"), std::string::npos) << r.out;
}

// --- Gem ring and generators -------------------------------------------------------------------

TEST(DevicesTest, GemRingGivesEightGemsToTheFirstPlayerOnlyAndFliesApart) {
    const ToolRun r = RunObjSimArgs({"gemring"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Lines(r.out, "t=\\d+ p0 .*pickup_counts\\[1\\]=\\d+.*"), Lines(r.out, "t=3 p0 pickup_counts\\[1\\]=8"))
        << r.out;
    EXPECT_EQ(Lines(r.out, "t=3 p0 pickup_counts\\[1\\]=8").size(), 1u) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ p1 .*pickup_counts.*").size(), 0u) << r.out;
    const int freed = FirstTick(r.out, "free slot=1");
    EXPECT_GT(freed, 3) << r.out;
    EXPECT_LT(freed, 100) << r.out;
}

TEST(DevicesTest, ObjectGeneratorRemakesItsObjectAfterTheDelayWithASparkleFirst) {
    const ToolRun r = RunObjSimArgs({"generator"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The first gem at once; the empty type 20 never.
    EXPECT_TRUE(Has(r.out, "t=2 spawn slot=3 type=45 x=0x14f0000 y=0x16f0000 creator=0x4001")) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ spawn slot=\\d+ type=45 .*").size(), 2u) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ spawn slot=\\d+ type=20 .*").size(), 0u) << r.out;
    // Gone on tick 10: 70 ticks later it is back, the sparkle 35 ticks before.
    EXPECT_TRUE(Has(r.out, "t=44 spawn slot=3 type=23 x=0x14f0000 y=0x16f0000 anim=PICKUPS+86")) << r.out;
    EXPECT_EQ(FirstTick(r.out, "spawn slot=\\d+ type=45 .*creator=0x4001.*"), 2);
    EXPECT_EQ(Lines(r.out, "t=79 spawn slot=\\d+ type=45 .*creator=0x4001").size(), 1u) << r.out;
    // The living gem holds the countdown; the empty type's generator never sparkles.
    EXPECT_EQ(Lines(r.out, "t=\\d+ spawn slot=\\d+ type=23 .*").size(), 1u) << r.out;

    const ToolRun server = RunObjSimArgs({"generator", "--net", "server"});
    ASSERT_EQ(server.code, 0) << server.err;
    const auto queued = Lines(server.out, "t=(\\d+) queued 1a ([0-9a-f ]+) 0([12])");
    ASSERT_EQ(queued.size(), 3u) << server.out;
    EXPECT_EQ(queued[0][1].str() + queued[0][3].str(), "21");
    EXPECT_EQ(queued[1][1].str() + queued[1][3].str(), "442");
    EXPECT_EQ(queued[2][1].str() + queued[2][3].str(), "791");
}

TEST(DevicesTest, ClientGeneratorMakesObjectsOnlyWhenTheServerSaysSo) {
    const ToolRun r = RunObjSimArgs({"generator", "--net", "client"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Lines(r.out, "t=\\d+ spawn slot=\\d+ type=45 .*").size(), 1u) << r.out;
    EXPECT_EQ(FirstTick(r.out, "spawn slot=\\d+ type=45 .*"), 40) << r.out;
    EXPECT_EQ(FirstTick(r.out, "spawn slot=\\d+ type=23 .*"), 30) << r.out;
    EXPECT_EQ(r.out.find("queued"), std::string::npos) << r.out;
}

TEST(DevicesTest, PickupGeneratorWaitsOutItsPeriodAfterAnEarlyCollection) {
    const ToolRun r = RunObjSimArgs({"pickupgen"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto made = Lines(r.out, "t=(\\d+) spawn slot=\\d+ type=243 .*creator=0x1.*");
    ASSERT_EQ(made.size(), 2u) << r.out.substr(0, 2000);
    EXPECT_EQ(made[0][1].str(), "2");
    // Collected on tick 50, back at the end of the period that began on tick 2.
    EXPECT_EQ(made[1][1].str(), "2102");
    EXPECT_EQ(Lines(r.out, "t=2067 spawn slot=\\d+ type=23 .*anim=PICKUPS\\+86").size(), 1u);
    EXPECT_EQ(Lines(r.out, "t=\\d+ spawn slot=\\d+ type=23 .*").size(), 1u);
}

// --- Sounds, bubbles and lights ----------------------------------------------------------------

TEST(DevicesTest, AmbientSoundsLoopEveryOtherTickAndTheGlobalOneFollowsThePlayer) {
    const ToolRun r = RunObjSimArgs({"ambient"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=1 slot=1 state=1 aux1=389 aux2=40")) << r.out;
    // The flags lie inside the volume field: 120 + 256 + 512 read as 888, a third of it.
    EXPECT_TRUE(Has(r.out, "t=1 slot=2 state=1 aux1=76 aux2=296 aux3=1 aux4=1")) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ sound sSCIENCE_PLOPKAOS vol=40").size(), 4u) << r.out;
    EXPECT_EQ(Lines(r.out, "t=[1357] sound .*").size(), 0u) << r.out;
    // Heard everywhere: it keeps to player 0's position.
    EXPECT_TRUE(Has(r.out, "t=2 slot=2 x=0x2580000 y=0x17f0000 aux11=1")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=6 slot=2 x=0x35c0000")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=2 sound sCOMMON_BURNIN vol=296")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=4 sound sCOMMON_BURNIN vol=297")) << "the volume wavers";
}

TEST(DevicesTest, BubblerBubblesOnlyUnderWater) {
    const ToolRun r = RunObjSimArgs({"bubbler"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Rate 15: a bubble every tick after the start, all from the bubbler under water.
    EXPECT_EQ(Lines(r.out, "t=\\d+ spawn slot=\\d+ type=29 x=0x1cf0000 y=0x15f0000 creator=0x1.*").size(), 5u) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ spawn slot=\\d+ type=29 .*").size(), 5u) << r.out;
}

TEST(DevicesTest, PulsingLightsRunOutOfStepAndASilentFireStillLights) {
    const ToolRun r = RunObjSimArgs({"lights"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=1 slot=2 light_intensity=12 state=1 aux1=16")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=1 slot=3 light_intensity=21 state=1 aux1=16 aux2=256")) << r.out;
    // Speed 16 repeats every 64 ticks.
    const auto at1 = Lines(r.out, "t=1 slot=2 light_intensity=(\\d+).*");
    const auto at65 = Lines(r.out, "t=65 slot=2 light_intensity=(\\d+)");
    ASSERT_EQ(at65.size(), 1u) << r.out;
    EXPECT_EQ(at1[0][1].str(), at65[0][1].str());
    // The static light only lives; the silent fire sound keeps its template light.
    EXPECT_EQ(Lines(r.out, "t=\\d+ slot=1 .*").size(), 0u) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ slot=5 .*"), Lines(r.out, "t=1 slot=5 state=1")) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ sound sCOMMON_BURNIN vol=128").size(), 1u) << r.out;
}

// --- Rusk's idle prop ---------------------------------------------------------------------------

TEST(DevicesTest, IdlePropScalesWithTheView) {
    struct Case {
        const char* scenario;
        const char* start; // the prop after its first tick
    } cases[] = {
        // 320 px right of the player less one step; 175 or 87 px above him.
        {"idleprop", "t=1 slot=1 x=0x2040000 y=0xcf3800 speed_x=-262144 speed_y=720000"},
        {"idleprop-half", "t=1 slot=1 x=0x2040000 y=0x1271c00 speed_x=-262144 speed_y=360000"},
    };
    for (const Case& c : cases) {
        const ToolRun r = RunObjSimArgs({c.scenario});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find(std::string(c.start) + " counter=1"), std::string::npos) << c.scenario << "\n" << r.out;
        EXPECT_TRUE(Has(r.out, "t=64 sound sAMMO_GUN3PLOP vol=63")) << c.scenario;
        EXPECT_TRUE(Has(r.out, "t=80 sound sCOMMON_EXPL_TNT vol=128")) << c.scenario;
        // It lands once on the floor and is freed 240 px below the player.
        EXPECT_EQ(Lines(r.out, "t=\\d+ sound sCOMMON_METALHIT vol=128").size(), 1u) << c.scenario << "\n" << r.out;
        EXPECT_EQ(Lines(r.out, "t=\\d+ free slot=1").size(), 1u) << c.scenario << "\n" << r.out;
    }
}

// --- Companion bird ----------------------------------------------------------------------------

TEST(DevicesTest, IdleOwnersBirdPerchesWithin32TicksAndComesBackAtTheFirstInput) {
    const ToolRun r = RunObjSimArgs({"bird-perch"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=2 slot=1 light_type=0 hit_mode=1 state=17 aux1=32768")) << r.out;
    EXPECT_NE(r.out.find("t=2 spawn slot=2 type=28 "), std::string::npos) << r.out;
    const int perch = FirstTick(r.out, "slot=2 .*state=28 aux5=280");
    ASSERT_GT(perch, 0) << r.out;
    const int flying = FirstTick(r.out, "slot=2 .*aux3=1");
    const int perched = FirstTick(r.out, "slot=2 .*anim=BIRD\\+18 .*aux3=3");
    EXPECT_EQ(flying, perch + 1);
    EXPECT_GT(perched, flying);
    EXPECT_LE(perched - flying, 33) << r.out;
    // Column 7 (two tiles out of the owner's way), dropped onto the floor.
    EXPECT_NE(r.out.find("t=" + std::to_string(perched) + " slot=2 x=0xef0010 y=0x17a000b"), std::string::npos)
        << r.out;
    EXPECT_TRUE(Has(r.out, "t=360 slot=2 frame=116 anim=BIRD+9 state=8 aux5=0")) << r.out;
}

TEST(DevicesTest, BirdWithoutAPerchInReachStaysAndTriesAgain) {
    const ToolRun r = RunObjSimArgs({"bird-noperch"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto tries = Lines(r.out, "t=(\\d+) slot=2 .*state=28 aux5=280");
    ASSERT_EQ(tries.size(), 2u) << r.out;
    const int first = std::stoi(tries[0][1].str());
    EXPECT_TRUE(Has(r.out, "t=" + std::to_string(first + 1) + " slot=2 counter=0 state=8 aux5=0")) << r.out;
    EXPECT_EQ(std::stoi(tries[1][1].str()) - first, 281);
    EXPECT_EQ(r.out.find("aux3=1"), std::string::npos) << r.out;
}

TEST(DevicesTest, BirdShootsPairsAfterItsFirst140TicksThenWaits39) {
    const ToolRun r = RunObjSimArgs({"bird-shoot"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto shots = Lines(r.out, "t=(\\d+) spawn slot=\\d+ type=1 .*creator=0x8000 direction=1");
    ASSERT_EQ(shots.size(), 4u) << r.out;
    // The bird came out on tick 2 with its counter at 1: its first look is at 144.
    EXPECT_EQ(shots[0][1].str(), "145");
    EXPECT_EQ(shots[1][1].str(), "145");
    EXPECT_EQ(shots[2][1].str(), "184");
    EXPECT_EQ(Lines(r.out, "t=\\d+ spawn slot=\\d+ type=1 .*speed_y=98304 .*").size(), 2u) << "one aimed down per pair";
}

TEST(DevicesTest, ChuckBirdDivesAndPecksItsPrey) {
    const ToolRun r = RunObjSimArgs({"bird-dive"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("t=145 slot=3 x=0x170521d y=0x17e890d speed_x=105839 speed_y=164791 counter=0 state=22 aux3=2"),
              std::string::npos)
        << r.out;
    const int hit = FirstTick(r.out, "slot=2 energy=0 state=3.*");
    EXPECT_GT(hit, 145);
    EXPECT_NE(r.out.find("t=" + std::to_string(hit) + " slot=3 "), std::string::npos);
    EXPECT_EQ(FirstTick(r.out, "slot=3 .*state=8"), 2) << r.out;
    EXPECT_EQ(Lines(r.out, "t=" + std::to_string(hit) + " slot=3 .*counter=0 .*state=8").size(), 1u)
        << "back to its owner after the peck";
    EXPECT_EQ(r.out.find("type=1 "), std::string::npos) << "a CHUCK bird never shoots";
}

TEST(DevicesTest, LostBirdFliesOffAndOnlyThenItsCageGoes) {
    const ToolRun r = RunObjSimArgs({"bird-leave"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=20 slot=1 state=17")) << "the open cage stays while its bird lives";
    EXPECT_NE(r.out.find("t=30 slot=2 x=0x17ebe62 y=0x180048b state=26"), std::string::npos) << r.out;
    EXPECT_TRUE(Has(r.out, "t=31 free slot=1")) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ event 12,11=.*").size(), 1u) << "the open cage gives no event back";
    const int gone = FirstTick(r.out, "free slot=2");
    EXPECT_GT(gone, 31) << r.out;
    // Up 1 px and sideways 2 px a tick until it leaves the level's margin.
    const auto last = Lines(r.out, "t=" + std::to_string(gone - 1) + " slot=2 x=0x([0-9a-f]+) y=0x([0-9a-f]+).*");
    ASSERT_EQ(last.size(), 1u) << r.out;
}

TEST(DevicesTest, FullArrayLeavesTheCageClosedForTheNextTouch) {
    const ToolRun r = RunObjSimArgs({"bird-full"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Still closed and at rest; the opener has no bird, so the next shot opens it again.
    EXPECT_EQ(Lines(r.out, "t=2 slot=510 .*").size(), 0u) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ p0 has_companion_bird=1"), Lines(r.out, "t=6 p0 has_companion_bird=1")) << r.out;
    EXPECT_NE(r.out.find("t=6 slot=510 light_type=0 hit_mode=1 state=17"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("t=6 spawn slot=511 type=28 "), std::string::npos) << r.out;
}

// A player without the coins stands at a 10-coin warp for 1000 ticks of the
// game loop, the HUD drawing every tick: the refusal sounds once, since the
// coin message it shows starts afresh each tick and never runs out.
TEST(DevicesTest, RefusedCoinWarpSoundsOnceWhileThePlayerWaits) {
    ScopedWorkFolder folder("coin_warp_wait");
    const uint32_t warp = 230u | (1u | 10u << 8 | 1u << 17) << 12, target = 240u | 1u << 12;
    WriteFlatLevel(folder, "flat.w7l", 7,
                   "event 6 7 " + std::to_string(warp) + "\nevent 15 7 " + std::to_string(target) + "\n");
    const ToolRun r = RunSim({"run", "flat.w7l", "--data", DemoData(), "--ticks", "1000", "--draw", "frame",
                              "--trace-sound", "--watch", "p0.warp_request"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Lines(r.out, "t=\\d+ PlaySample sound=135 .*").size(), 1u) << r.out;
    EXPECT_EQ(r.out.find("warp_request=2"), std::string::npos) << "no coins, no warp\n" << r.out;
}

// --- Direct checks -------------------------------------------------------------------------------

using namespace game_test;

class DeviceLevelTest : public GameLevelFixture {
protected:
    void SetUp() override {
        GameLevelFixture::SetUp();
        // A sign of warp id 7 with no target tile anywhere.
        LoadTestLevel("layer 3 8 4\nrow . . . . . . . .\nrow . . . . . . . .\nrow . . . . . . . .\n"
                      "row 1 1 1 1 1 1 1 1\nevent 2 2 " +
                      std::to_string(230u | (7u | 1u << 17) << 12) + "\n");
        SetBoundsFromMap();
        InitShotTypes();
        InitObjectTypes();
        AllocateObjectArray();
        players[0].active = players[0].local = 1;
        game_ticks = 1;
    }
    void TearDown() override {
        game_ticks = 0;
        GameLevelFixture::TearDown();
    }
};

TEST_F(DeviceLevelTest, WarpWithoutATargetEndsTheGame) {
    const int slot = SpawnObject(Px(2 * 32 + 8), Px(2 * 32 + 4), 230, CREATOR_EVENT_MAP);
    ASSERT_GT(slot, 0);
    objects[slot].origin_x = objects[slot].x;
    objects[slot].origin_y = objects[slot].y;
    CoinWarpBehaviour(slot);
    ASSERT_EQ(objects[slot].state, 12);
    players[0].x = objects[slot].x;
    players[0].y = objects[slot].y;
    EXPECT_EQ(CatchFatal([&] { CoinWarpBehaviour(slot); }).rfind("No Warp Target found!", 0), 0u);
    EXPECT_EQ(players[0].warp_request, 8);
}

TEST_F(DeviceLevelTest, SnowGeneratorGoesQuietlyWhenAllObjectsGo) {
    snow_last_tick = -1;
    const int slot = SpawnObject(Px(40), Px(40), 238, CREATOR_EVENT_MAP);
    ASSERT_GT(slot, 0);
    UpdateAllObjects();
    ASSERT_EQ(snow_last_tick, game_ticks);
    DeactivateAllObjects();
    EXPECT_FALSE(Logged("Double SNOW event in level??"));
    EXPECT_EQ(objects[slot].proc, Behaviour::None);
}

} // namespace

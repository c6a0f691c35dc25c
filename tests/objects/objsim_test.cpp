/*
 * Runs objsim scenarios inside the test process and checks the text they print: spawns, frees,
 * sprites, events, sounds, logs, tiles, particles and queued actions. Most tests pass arguments to
 * RunObjSimArgs and search its output with Has for one line or with Lines for a pattern. The
 * fixture goes further and swaps the shard behaviour for a probe, which copies the network globals
 * into file-level variables while a run is under way and causes output of its own. As these
 * globals and the behaviour table outlive a run, the swap must come before it and be undone
 * afterwards.
 */
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/behaviours.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "net/net_actions.h"
#include "platform/game_units.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/run_objsim.h"
#include "tests/support/kept_value.h"
#include "tests/support/run_tool.h"
#include "tools/objsim/objsim.h"

namespace {

TEST(ObjSimTest, KilledEnemyPlaysItsKillAnimationAndGoes) {
    const ToolRun r = RunObjSimArgs({"killanim", "--sprites"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=1 spawn slot=1 type=100 x=0x12f0000 y=0x16f0000 creator=0x4000")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=11 slot=1 proc=KillAnimBehaviour")) << r.out;
    // The frame number is captured, not fixed, and used again below to show that the sprite drawn
    // is the one the object reports.
    const auto killed = Lines(r.out, "t=12 slot=1 frame=(\\d+) anim=AMMO\\+81 kind=0x04");
    ASSERT_EQ(killed.size(), 1u) << r.out;
    const auto second = Lines(r.out, "t=16 slot=1 frame=(\\d+) frame_index=1");
    ASSERT_EQ(second.size(), 1u) << r.out;
    EXPECT_TRUE(Has(r.out, "t=24 free slot=1")) << r.out;

    // Drawn every tick it lives, with the frame it shows.
    EXPECT_TRUE(Has(r.out, "t=12 sprite slot=1 frame=" + killed[0][1].str())) << r.out;
    EXPECT_TRUE(Has(r.out, "t=23 sprite slot=1 frame=" + second[0][1].str())) << r.out;
    // Not on tick 11, when the kill only switches the procedure.
    EXPECT_EQ(Lines(r.out, "t=\\d+ sprite slot=1 frame=\\d+").size(), 22u) << r.out;
    // Ticks 1 to 23 without tick 11 make the 22 draws counted above. The object is freed on tick
    // 24 and is not drawn on it.
    EXPECT_EQ(Lines(r.out, "t=24 sprite .*").size(), 0u) << r.out;

    const ToolRun plain = RunObjSimArgs({"killanim"});
    EXPECT_EQ(plain.out.find("sprite"), std::string::npos) << "sprites only when asked";

    // Here the object is freed on the tick of the kill itself, with no animation to wait for.
    const ToolRun effect = RunObjSimArgs({"killeffect"});
    EXPECT_TRUE(Has(effect.out, "t=11 free slot=1")) << effect.out;
}

TEST(ObjSimTest, PlacedObjectGivesItsEventBackAndReturnsAThrownOneIsGone) {
    const ToolRun r = RunObjSimArgs({"deactivate"});
    ASSERT_EQ(r.code, 0) << r.err;
    // While the object lives, its event carries the extra bit 0x800 over 0x64, which is type 100.
    // Leaving on tick 5 clears the bit, and the plain event can spawn the object again on tick 10.
    // The thrown one in slot 2 has no event to go back to.
    EXPECT_TRUE(Has(r.out, "t=1 event 10,11=0x864")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=5 free slot=1")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=5 free slot=2")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=5 event 10,11=0x64")) << r.out;
    EXPECT_TRUE(r.out.find("t=10 spawn slot=1 type=100") != std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("t=10 spawn slot=2"), std::string::npos) << r.out;
}

TEST(ObjSimTest, ShatteredEnemyAndPlayerScatterShardsWithOneCrush) {
    const ToolRun enemy = RunObjSimArgs({"shatter"});
    ASSERT_EQ(enemy.code, 0) << enemy.err;
    EXPECT_TRUE(Has(enemy.out, "t=6 slot=1 freeze=0 state=0")) << enemy.out;
    // Spawn lines show a shard as the shatter left it, before its own first step.
    const size_t shards = Lines(enemy.out, "t=6 spawn slot=\\d+ type=22 x=0x[0-9a-f]+ y=0x[0-9a-f]+ anim=PICKUPS\\+4[4-7]").size();
    EXPECT_GE(shards, 6u) << enemy.out;
    EXPECT_LE(shards, 13u) << enemy.out;
    // Comparing all sounds of the run with those of tick 6 rules out a sound on any other tick;
    // the next check then allows just one.
    EXPECT_EQ(Lines(enemy.out, "t=\\d+ sound .*"), Lines(enemy.out, "t=6 sound sCOMMON_ICECRUSH vol=63")) << enemy.out;
    EXPECT_EQ(Lines(enemy.out, "t=6 sound .*").size(), 1u) << enemy.out;
    EXPECT_EQ(Lines(enemy.out, "t=\\d+ free slot=\\d+").size(), shards) << "every shard vanishes";

    const ToolRun player = RunObjSimArgs({"shatterplayer"});
    ASSERT_EQ(player.code, 0) << player.err;
    EXPECT_TRUE(Has(player.out, "t=4 p0 freeze=0")) << player.out;
    const size_t big = Lines(player.out, "t=4 spawn slot=\\d+ type=22 .*").size();
    EXPECT_GE(big, 16u) << player.out;
    EXPECT_LE(big, 31u) << player.out;
    EXPECT_TRUE(Has(player.out, "t=4 sound sCOMMON_ICECRUSH vol=63")) << player.out;
}

TEST(ObjSimTest, OnlyTheCoinLandingFastRings) {
    const ToolRun r = RunObjSimArgs({"coin"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto rings = Lines(r.out, "t=(\\d+) sound sCOMMON_COIN vol=63");
    ASSERT_EQ(rings.size(), 1u) << r.out;
    // The ring comes as the coin dropped from high up first bounces.
    const auto bounce = Lines(r.out, "t=" + rings[0][1].str() + " slot=1 y=0x[0-9a-f]+ speed_y=-\\d+");
    EXPECT_EQ(bounce.size(), 1u) << r.out;
}

TEST(ObjSimTest, WalkerTurnsInTheAirAtTheWallAndAtThePit) {
    const ToolRun r = RunObjSimArgs({"walker"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Falling, every tick finds a ledge ahead.
    EXPECT_TRUE(Has(r.out, "t=2 slot=1 speed_x=-65536 accel_y=8192 direction=-1")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=3 slot=1 speed_x=65536 speed_y=8192 direction=1")) << r.out;
    // It lands at x 462 facing left and walks 1 px per tick: 68 ticks later, on tick 87, it is at
    // 394, with its left edge at 384, right beside the wall.
    EXPECT_TRUE(Has(r.out, "t=19 slot=1 x=0x1ce0000 y=0x1800000 speed_y=0 accel_y=0")) << r.out;
    // Its left edge (10 px behind it) would enter the wall tile ending at pixel 383:
    // it turns and steps back at once, so x stays.
    EXPECT_TRUE(Has(r.out, "t=87 slot=1 x=0x18a0000")) << r.out;
    EXPECT_TRUE(Has(r.out, "t=88 slot=1 speed_x=65536 direction=1")) << r.out;
    // Its right edge would pass pixel 511, over the pit.
    EXPECT_TRUE(Has(r.out, "t=196 slot=1 speed_x=-65536 direction=-1")) << r.out;
    // Seventeen turns in the air, one per tick from 2 to 18, and then one at the wall and one at
    // the pit make 19.
    EXPECT_EQ(Lines(r.out, "t=\\d+ slot=1 .*direction=.*").size(), 19u) << r.out;
}

// Stand-ins that the run wraps like any built behaviour: they see the game
// state the options set and make the lines of the other kinds.
int32_t seen_server = -1, seen_client = -1, seen_connection = -1;
// Takes the place of the shard behaviour and removes its object on the first step, so no shard
// lives on.
void ProbeShard(int slot) {
    seen_server = is_server;
    seen_client = is_client;
    seen_connection = MultiplayerConnection;
    // Every shard runs this procedure, but tick and slot together let only one of them in, so the
    // test can expect a single action and a single particle.
    if (game_ticks == 6 && slot == 2) {
        static const uint8_t kKill[] = {actOBJECTKILL, 0x0A, 0x06};
        QueueActionForServer(kKill);
        SpawnSparkParticle(objects[slot].x, objects[slot].y, 1);
        // The first four floor tiles' group becomes the empty one.
        layer_rows[kMainLayer][12][0] = 0;
    }
    RemoveObject(slot);
}

class ObjSimProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitNetActions();
        // A machine in no network game, whatever an earlier test left: the
        // run must put back exactly this.
        is_server = is_client = MultiplayerConnection = 0;
        // -1 is a value no run sets, so a probe that never ran cannot pass for one that saw 0.
        seen_server = seen_client = seen_connection = -1;
        saved_ = SetBehaviourProc(Behaviour::ShardBehaviour, ProbeShard);
    }
    // Puts the real shard behaviour back and drops leftover actions and particles; otherwise later
    // tests in this process would run the probe.
    void TearDown() override {
        SetBehaviourProc(Behaviour::ShardBehaviour, saved_);
        InitNetActions();
        ClearParticles();
    }
    BehaviourProc saved_ = nullptr;
    // Built with the fixture, thus before SetUp sets the three globals to 0.
    KeptValue<int32_t> kept_server_{is_server}, kept_client_{is_client}, kept_connection_{MultiplayerConnection};
};

TEST_F(ObjSimProbeTest, NetOptionSetsTheSideAndIsPutBack) {
    struct Case {
        const char* side;
        int32_t server, client;
    } cases[] = {{"server", 1, 0}, {"client", 0, 1}};
    for (const Case& c : cases) {
        const ToolRun r = RunObjSimArgs({"shatterplayer", "--net", c.side, "--mode", "coop"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(seen_server, c.server) << c.side;
        EXPECT_EQ(seen_client, c.client) << c.side;
        EXPECT_EQ(seen_connection, 1) << c.side;
        // Back to the zeros of SetUp, not to the values the option gave.
        EXPECT_EQ(is_server, 0);
        EXPECT_EQ(is_client, 0);
        EXPECT_EQ(MultiplayerConnection, 0);
    }
    // The client case left seen_client at 1, so a 0 now proves that the probe ran again and saw no
    // network game.
    RunObjSimArgs({"shatterplayer"});
    EXPECT_EQ(seen_server, 0);
    EXPECT_EQ(seen_client, 0);
}

TEST_F(ObjSimProbeTest, QueuedActionsNewParticlesAndChangedTilesArePrinted) {
    const ToolRun r = RunObjSimArgs({"shatter", "--net", "client", "--mode", "coop"});
    ASSERT_EQ(r.code, 0) << r.err;
    char queued[64];
    // The action's number is formatted from its constant, so the check holds whatever its value;
    // the other two bytes are those the probe queued.
    snprintf(queued, sizeof queued, "t=6 queued %02x 0a 06", actOBJECTKILL);
    EXPECT_TRUE(Has(r.out, queued)) << r.out;
    EXPECT_EQ(Lines(r.out, "t=6 particle kind=5 x=0x[0-9a-f]+ y=0x[0-9a-f]+").size(), 1u) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ particle .*").size(), 1u) << r.out;
    // One entry of the row stands for a group of four tiles, so the probe's single write shows up
    // as four tile lines.
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(Has(r.out, "t=6 tile " + std::to_string(c) + ",12=0")) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ tile .*").size(), 4u) << r.out;
}

TEST(ObjSimTest, LevelSetUpLogIsPrintedAsTickZero) {
    const ToolRun r = RunObjSimArgs({"killanim", "--net", "server", "--mode", "battle"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=0 log Object 100 illegal in multiplayer game")) << r.out;
    // The object is turned away while the level is set up, so it never spawns on any tick.
    EXPECT_EQ(r.out.find("spawn"), std::string::npos) << r.out;
}

TEST(ObjSimTest, UnknownScenarioAndBadOptionsAreRefused) {
    // Covers no arguments at all, an unknown scenario, a stray word and option values that are not
    // accepted. Each must end with code 2, a message on the error side and no output, so nothing
    // ran before the refusal.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"nosuch"}, {"killanim", "--mode", "x"}, {"killanim", "extra"},
          {"killanim", "--net", "peer"}, {"killanim", "--difficulty", "3"}, {"killanim", "--players", "2"}}) {
        const ToolRun r = RunObjSimArgs(args);
        EXPECT_EQ(r.code, 2) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
    }
}

} // namespace

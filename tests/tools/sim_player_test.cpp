// pell2-sim run with the players reset by mode, driven by --input lines and
// run by the per-tick driver.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/frontend_state.h"
#include "game/game_state.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/level_files.h"
#include "tests/support/run_sim.h"
#include "tests/support/sim_level.h"
#include "tests/support/work_folder.h"

namespace {

class SimPlayerTest : public ::testing::Test {
protected:
    SimPlayerTest() : folder_("sim_player") { WriteFlatLevel(folder_); }

    static ToolRun Run(std::vector<std::string> more) {
        std::vector<std::string> args = {"run", "flat.w7l", "--data", DemoData()};
        args.insert(args.end(), more.begin(), more.end());
        return RunSim(args);
    }

    static bool HasLine(const std::string& text, const std::string& line) {
        return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
    }

    ScopedWorkFolder folder_;
};

TEST_F(SimPlayerTest, TheShieldFadesFor128TicksAfterItsTime) {
    ToolRun run = Run({"--ticks", "130", "--set", "p0.shield=1,p0.shield_ticks=1", "--watch", "p0.shield,p0.shield_ticks"});
    ASSERT_EQ(run.code, 0) << run.err;
    // 32-bit fields print in hex: shield_ticks -128 is 0xFFFFFF80.
    EXPECT_TRUE(HasLine(run.out, "t=129 p0.shield=0x00000001 p0.shield_ticks=0xFFFFFF80")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "t=130 p0.shield=0x00000000 p0.shield_ticks=0xFFFFFF80")) << run.out;
}

TEST_F(SimPlayerTest, ADryWeaponSwitchesOnTheFirstShot) {
    struct Case {
        std::string ammo2, weapon;
    };
    for (const Case& c : {Case{"5", "0x00000002"}, Case{"0", "0x00000009"}}) {
        ToolRun run = Run({"--ticks", "3", "--set", "p0.weapon=7,p0.ammo[7]=1,p0.ammo[2]=" + c.ammo2 + ",p0.ammo[9]=5",
                           "--input", "1-3 0 fire", "--watch", "p0.weapon,p0.ammo[7]"});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(HasLine(run.out, "t=1 p0.weapon=" + c.weapon + " p0.ammo[7]=0x00000000")) << run.out;
    }
}

TEST_F(SimPlayerTest, PlayersStartAsTheirModeResetsThem) {
    struct Case {
        std::string mode, energy, lives;
    };
    for (const Case& c : {Case{"single", "5", "0x00000003"}, Case{"ctf", "3", "0x00000003"}}) {
        ToolRun run = Run({"--ticks", "1", "--mode", c.mode, "--watch", "p0.energy,p0.lives,p0.ammo[0],p0.jump_speed"});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(HasLine(run.out, "t=1 p0.energy=" + c.energy + " p0.lives=" + c.lives +
                                         " p0.ammo[0]=0x00000064 p0.jump_speed=0xFFF60000"))
            << run.out;
    }
    // --set still has the last word.
    ToolRun run = Run({"--ticks", "1", "--set", "p0.lives=9", "--watch", "p0.lives"});
    EXPECT_TRUE(HasLine(run.out, "t=1 p0.lives=0x00000009")) << run.out;
}

TEST_F(SimPlayerTest, InputLinesHoldKeysFromAFileOrTheArgument) {
    // Weapon change held from tick 2: the press moves to the next loaded weapon once.
    const std::string keys = "# change weapons\n2-4 0 change\n\n";
    folder_.Write("keys.txt", Bytes(keys.begin(), keys.end()));
    for (const std::string& input : {std::string("keys.txt"), std::string("2-4 0 change")}) {
        ToolRun run = Run({"--ticks", "3", "--set", "p0.ammo[4]=3", "--input", input, "--watch", "p0.weapon"});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(HasLine(run.out, "t=1 p0.weapon=0x00000000")) << run.out;
        EXPECT_TRUE(HasLine(run.out, "t=2 p0.weapon=0x00000004")) << run.out;
        EXPECT_TRUE(HasLine(run.out, "t=3 p0.weapon=0x00000004")) << run.out;
    }
    // Two lines in one argument, keys joined by '+': the keys are held as the
    // keyboard is read, so with both arrows down Right wins over Left.
    ToolRun run = Run({"--ticks", "3", "--input", "1-2 0 R+jump;1-3 0 L", "--watch", "p0.input_horizontal"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(HasLine(run.out, "t=1 p0.input_horizontal=0x00000001")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "t=2 p0.input_horizontal=0x00000001")) << run.out;
    EXPECT_TRUE(HasLine(run.out, "t=3 p0.input_horizontal=0xFFFFFFFF")) << run.out;
}

TEST_F(SimPlayerTest, RefusesBadInputLines) {
    for (const char* line : {"0-3 0 fire", "5-3 0 fire", "1-3 32 fire", "1-3 0 punch", "1-3", "x-3 0 L"}) {
        ToolRun run = Run({"--ticks", "1", "--input", line});
        EXPECT_EQ(run.code, 2) << line;
        EXPECT_NE(run.err.find("--input:"), std::string::npos) << run.err;
    }
    // Keys are held only for the players on the keyboard sets of this run.
    struct Case {
        std::string players, line, why;
    };
    for (const Case& c : {Case{"1", "1-3 1 R", "not a local player"}, Case{"3", "1-3 2 R", "joystick 1"}}) {
        ToolRun run = Run({"--ticks", "1", "--players", c.players, "--mode", "coop", "--input", c.line});
        EXPECT_EQ(run.code, 2) << c.line;
        EXPECT_NE(run.err.find("--input: player"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
    }
}

// The movement of a standing player on the level's tiles, now that the driver runs it.
TEST_F(SimPlayerTest, AConveyorBeltCarriesAStandingPlayer) {
    for (const int event : {10, 11}) {
        // The belt's speed of 5 px in the parameter bits above the event type,
        // in the row the player's feet stand in; the player starts a row higher.
        std::string belt;
        for (int column = 0; column < 20; ++column)
            belt += "event " + std::to_string(column) + " 7 " + std::to_string(event | 5 << 12) + "\n";
        WriteFlatLevel(folder_, "belt.w7l", 6, belt);
        ToolRun run = RunSim({"run", "belt.w7l", "--data", DemoData(), "--ticks", "40", "--watch", "p0.x"});
        ASSERT_EQ(run.code, 0) << run.err;
        std::vector<int64_t> xs;
        for (size_t at = run.out.find("p0.x=0x"); at != std::string::npos; at = run.out.find("p0.x=0x", at + 1))
            xs.push_back(std::stoll(run.out.substr(at + 7, 8), nullptr, 16));
        ASSERT_EQ(xs.size(), 40u) << run.out;
        // The player drops from the start's row onto the belt in the first ticks.
        for (size_t i = 30; i < xs.size(); ++i)
            EXPECT_EQ(xs[i] - xs[i - 1], event == 10 ? 0x50000 : -0x50000) << i << "\n" << run.out;
    }
}

TEST_F(SimPlayerTest, AHorizontalPoleGrabsAtItsCentreForSeventyTicks) {
    WriteFlatLevel(folder_, "pole.w7l", 7, "event 7 7 6\n");
    ToolRun run = RunSim({"run", "pole.w7l", "--data", DemoData(), "--ticks", "160", "--input", "1-160 0 R",
                          "--watch", "p0.hpole_ticks,p0.x,p0.y"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The tile's centre: column and row 7, 32 x 7 + 15 = 239 px.
    const std::string grab = " p0.hpole_ticks=0x00000046 p0.x=0x00EF0000 p0.y=0x00EF0000\n";
    const size_t first = run.out.find(grab);
    ASSERT_NE(first, std::string::npos) << run.out;
    // The hold lasts 70 ticks; then the spin throws the player on, away from the pole.
    const size_t tick = std::stoul(run.out.substr(run.out.rfind("t=", first) + 2));
    EXPECT_NE(run.out.find("t=" + std::to_string(tick + 70) + " p0.hpole_ticks=0x00000000 "), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find(grab, first + 1), std::string::npos) << run.out;
}

TEST_F(SimPlayerTest, TheSamePoleGrabsAgainOnlyOnceItsCountHasRunDownToMinusSix) {
    WriteFlatLevel(folder_, "pole.w7l", 7, "event 7 7 6\n");
    // The player on the pole's centre (tile 7 + 7 x 20 = 147) with the count
    // left from an earlier hold; the driver counts it down before the tile is read.
    struct Case {
        std::string pole_tile, count, tick1, tick2;
    };
    for (const Case& c : {Case{"147", "-4", "0xFFFFFFFB", "0x00000046"}, Case{"147", "-5", "0x00000046", "0x00000045"},
                          Case{"146", "-2", "0x00000046", "0x00000045"}}) {
        ToolRun run = RunSim({"run", "pole.w7l", "--data", DemoData(), "--ticks", "2", "--set",
                              "p0.x=0x00EF0000,p0.y=0x00EF0000,p0.pole_tile=" + c.pole_tile +
                                  ",p0.hpole_ticks=" + c.count,
                              "--watch", "p0.hpole_ticks,p0.pole_tile"});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(HasLine(run.out, "t=1 p0.hpole_ticks=" + c.tick1 + " p0.pole_tile=0x00000093")) << run.out;
        EXPECT_TRUE(HasLine(run.out, "t=2 p0.hpole_ticks=" + c.tick2 + " p0.pole_tile=0x00000093")) << run.out;
    }
}

TEST_F(SimPlayerTest, AnExitTileEndsTheLevelTowardTheNextOne) {
    WriteFlatLevel(folder_, "exit.w7l", 7, "next NEXT.w7l\nevent 7 7 17\n");
    ToolRun run = RunSim({"run", "exit.w7l", "--data", DemoData(), "--ticks", "60", "--input", "1-60 0 R",
                          "--watch", "level_end_mode,level_end_counter,current_level_file"});
    ASSERT_EQ(run.code, 0) << run.err;
    const size_t first = run.out.find("level_end_mode=0x00000001");
    ASSERT_NE(first, std::string::npos) << run.out;
    const size_t end = run.out.find('\n', first);
    EXPECT_EQ(run.out.substr(first, end - first),
              "level_end_mode=0x00000001 level_end_counter=0x00000002 current_level_file=NEXT.w7l")
        << run.out;
}

TEST_F(SimPlayerTest, ASecretLevelCannotWarpToAnotherOne) {
    // Both runs leave the game inside a secret level (the first stopped by the
    // error before its --set went back, the second by warping): later runs
    // must start outside one.
    struct Restore {
        int32_t saved = return_snapshot_active;
        ~Restore() { return_snapshot_active = saved; }
    } restore;
    WriteFlatLevel(folder_, "secret.w7l", 7, "event 7 7 26\n");
    const std::string message = CatchFatal([] {
        RunSim({"run", "secret.w7l", "--data", DemoData(), "--ticks", "60", "--input", "1-60 0 R", "--set",
                "return_snapshot_active=1"});
    });
    EXPECT_EQ(message, "Secret level cannot warp to another secret level");
    // Outside a secret level the same tile warps on without an error.
    const std::string none = CatchFatal([] {
        RunSim({"run", "secret.w7l", "--data", DemoData(), "--ticks", "60", "--input", "1-60 0 R"});
    });
    EXPECT_EQ(none, "");
}

} // namespace

// pell2-sim's animation trace over a flat level: the idle animation's start,
// looking up, the bird's and the frog's deaths, and the launcher's wait.
#include <cstdlib>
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

class SimAnimTest : public ::testing::Test {
protected:
    SimAnimTest() : folder_("sim_anim") {
        folder_.Write("flat.w7t", BuildTileset(SmallTileset()));
        WriteLevel("flat.w7l", "");
    }

    // A floor two tiles deep under 20 columns, Pell's start at column 5, row 7;
    // more lines add to the description.
    void WriteLevel(const std::string& name, const std::string& more) const {
        std::string text = "title Flat\ntileset flat.w7t\nlayer 3 20 10\n";
        for (int row = 0; row < 8; ++row) text += "row .\n";
        for (int row = 0; row < 2; ++row) text += "row 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n";
        text += "event 5 7 29\n" + more;
        folder_.Write(name, BuildLevel(ParsedLevel(text)));
    }

    static std::vector<std::string> Run(std::vector<std::string> more, const std::string& level = "flat.w7l") {
        std::vector<std::string> args = {"run", level, "--data", DemoData()};
        args.insert(args.end(), more.begin(), more.end());
        const ToolRun run = RunSim(args);
        EXPECT_EQ(run.code, 0) << run.err;
        std::vector<std::string> lines;
        std::istringstream in(run.out);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    static std::string First(const std::vector<std::string>& lines, const std::string& part) {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos) return l;
        return "";
    }

    ScopedWorkFolder folder_;
};

TEST_F(SimAnimTest, PellsFirstIdleAnimationStartsOnTick211) {
    const auto lines = Run({"--ticks", "260", "--trace-anim", "p0", "--watch", "p0.idle_ticks"});
    std::string first;
    for (const std::string& l : lines)
        for (int off = 33; off <= 37 && first.empty(); ++off)
            if (l.find(" anim=PELL+" + std::to_string(off) + " ") != std::string::npos) first = l;
    EXPECT_EQ(first.substr(0, first.find(' ')), "t=211") << first;
    EXPECT_NE(first.find("frame=0 locked=1"), std::string::npos) << first;
    // The tick the player has stood still for 211 ticks.
    EXPECT_EQ(First(lines, "p0.idle_ticks=0x000000D3"), "t=211 p0.idle_ticks=0x000000D3");
}

TEST_F(SimAnimTest, LookingUpShowsItsSecondFrameAfterSevenTicks) {
    const auto lines = Run({"--ticks", "125", "--trace-anim", "p0", "--input", "100-120 0 U"});
    std::vector<std::string> look;
    for (const std::string& l : lines)
        if (l.find(" anim=PELL+47 ") != std::string::npos) look.push_back(l);
    const std::vector<std::string> expected = {"t=100 p0 anim=PELL+47 frame=0 locked=0",
                                               "t=107 p0 anim=PELL+47 frame=1 locked=0"};
    EXPECT_EQ(look, expected);
    // Letting go ends the look on the tick after the last held one.
    EXPECT_EQ(First(lines, "t=121 ").find("t=121 p0 anim=PELL+47"), std::string::npos) << First(lines, "t=121 ");
}

TEST_F(SimAnimTest, ADeadBirdEndsTheGameOrComesBackAsABird) {
    auto lines = Run({"--ticks", "100", "--trace-anim", "p0", "--set",
                      "p0.form=8,p0.character=8,p0.lives=0,p0.energy=0", "--watch", "level_exit_code"});
    const std::string over = First(lines, "level_exit_code=0x00008005");
    ASSERT_FALSE(over.empty());
    const std::string held = First(lines, "anim=BIRD+5 frame=7 locked=0");
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(std::stoi(over.substr(2)), std::stoi(held.substr(2)) + 1);
    // The bird stays on the last frame of its death to the end of the run.
    std::string last_anim;
    for (const std::string& l : lines)
        if (l.find(" anim=") != std::string::npos) last_anim = l;
    EXPECT_EQ(last_anim, held);

    lines = Run({"--ticks", "100", "--set", "p0.form=8,p0.character=8,p0.lives=2,p0.energy=0", "--watch",
                 "p0.form,p0.energy,p0.invulnerable"});
    const std::string back = First(lines, "p0.energy=5");
    EXPECT_NE(back.find("p0.form=0x00000008 p0.energy=5 p0.invulnerable=0xFFFFFEA3"), std::string::npos) << back;
}

TEST_F(SimAnimTest, ADeadFrogComesBackAsItsHeroAtTheRestartPoint) {
    // A frog event out of reach has the level load the frog's animations.
    WriteLevel("frog.w7l", "event 18 2 222\n");
    struct Case {
        std::string character, form, anim;
    };
    for (const Case& c : {Case{"54", "0x00000036", "PELL"}, Case{"85", "0x00000055", "RUSK"}}) {
        const auto lines = Run({"--ticks", "40", "--trace-anim", "p0", "--set",
                                "p0.form=46,p0.character=" + c.character + ",p0.energy=0,p0.x=0x01200000",
                                "--watch", "p0.form,p0.x,p0.y,p0.energy"},
                               "frog.w7l");
        // The frog's death plays to its end first; then the hero stands at the start with full energy.
        const std::string died = First(lines, " anim=FROG+1 frame=3 locked=0");
        ASSERT_FALSE(died.empty()) << c.anim;
        const std::string back = First(lines, " anim=" + c.anim + "+");
        ASSERT_FALSE(back.empty()) << c.anim;
        EXPECT_GT(std::stoi(back.substr(2)), std::stoi(died.substr(2))) << back;
        const std::string tick = back.substr(0, back.find(' '));
        EXPECT_EQ(First(lines, tick + " p0.form="),
                  tick + " p0.form=" + c.form + " p0.x=0x00A00000 p0.y=0x00E00000 p0.energy=5");
    }
}

TEST_F(SimAnimTest, ALauncherPullsThePlayerInWaitsThenLaunches) {
    // Event 206 at column 7, row 7: no speed across, 10 px a tick upward, a delay of 2.
    // The player runs at it and lets go of the key before it catches them.
    const uint32_t launcher = 206u | (-10u & 0x7F) << 19 | 2u << 29;
    WriteLevel("launch.w7l", "event 7 7 " + std::to_string(launcher) + "\n");
    const auto lines = Run({"--ticks", "100", "--input", "1-24 0 R", "--watch",
                            "p0.launch_ticks,p0.x,p0.speed_x,p0.speed_y"},
                           "launch.w7l");
    struct Tick {
        int t;
        int64_t launch_ticks, x, speed_x, speed_y;
    };
    std::vector<Tick> ticks;
    for (const std::string& l : lines) {
        if (l.find(" p0.launch_ticks=") == std::string::npos) continue;
        Tick k{};
        k.t = std::stoi(l.substr(2));
        auto field = [&l](const std::string& name) {
            return static_cast<int64_t>(static_cast<int32_t>(
                std::stoul(l.substr(l.find(" " + name + "=0x") + name.size() + 4, 8), nullptr, 16)));
        };
        k.launch_ticks = field("p0.launch_ticks");
        k.x = field("p0.x");
        k.speed_x = field("p0.speed_x");
        k.speed_y = field("p0.speed_y");
        ticks.push_back(k);
    }
    ASSERT_EQ(ticks.size(), 100u);
    size_t caught = 0;
    while (caught < ticks.size() && ticks[caught].launch_ticks == 0) ++caught;
    ASSERT_LT(caught, ticks.size());
    ASSERT_GT(caught, 0u);
    // 70 ticks of wait, counted once on the tick the launcher catches the player.
    EXPECT_EQ(ticks[caught].launch_ticks, 69);
    const int64_t centre = (7 * 32 + 15) << 16;
    // Held still and pulled halfway to the tile's centre on every tick of the wait.
    for (size_t i = caught; i < caught + 69; ++i) {
        SCOPED_TRACE(ticks[i].t);
        EXPECT_EQ(ticks[i].launch_ticks, static_cast<int64_t>(caught + 69 - i));
        EXPECT_EQ(ticks[i].speed_x, 0);
        EXPECT_EQ(ticks[i].speed_y, 0);
        if (i > caught) {
            const int64_t gap = centre - ticks[i - 1].x;
            EXPECT_EQ(centre - ticks[i].x, gap - gap / 2);
        }
    }
    // Seventy ticks after the catch the launcher throws the player at its own speeds, from its centre.
    const Tick& thrown = ticks[caught + 70];
    EXPECT_EQ(thrown.x, centre);
    EXPECT_EQ(thrown.speed_x, 0);
    EXPECT_EQ(thrown.speed_y, -10 << 16);
}

} // namespace

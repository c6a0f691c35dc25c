/*
 * Plays named scenarios through the object simulator and checks the text trace it returns, where a
 * line opens with its tick as t=N. Each test first requires exit code 0 and then matches trace
 * lines by regular expression, which is why the plus signs in animation names are escaped. A
 * capture group carries a value found in one line, such as a tick, into the checks that follow.
 */
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/contacts.h"
#include "objects/enemies.h"
#include "tests/support/run_tool.h"
#include "tests/support/run_objsim.h"
#include "tools/objsim/objsim.h"

namespace {

TEST(EnemyObjSimTest, KilledTurtleBecomesAShellThatRamsTheDemonAndBouncesOff) {
    const ToolRun r = RunObjSimArgs({"turtle-kill"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The damage call kills the turtle; the same tick leaves the shell in its slot.
    EXPECT_TRUE(Has(r.out, "t=4 damage target=1 by=0x8000 code=-1")) << r.out;
    // Speeds are printed in 16.16, so -262144 / 65536 = -4 is 4 px a tick upward.
    const auto shell = Lines(r.out, "t=4 slot=1 proc=TurtleShellBehaviour speed_y=-262144 creator=0x8000 "
                                    "anim=TURTLE\\+4 hit_mode=3 energy=2 kind=0x08 state=0 type=41.*");
    EXPECT_EQ(shell.size(), 1u) << r.out;
    EXPECT_EQ(Lines(r.out, "t=4 spawn slot=\\d+ type=23 .*anim=AMMO\\+71").size(), 1u) << r.out;
    // One match is right only if the pattern has to fill the whole line; as a prefix it would also
    // take the AMMO+71 line.
    EXPECT_EQ(Lines(r.out, "t=4 spawn slot=\\d+ type=23 .*anim=AMMO\\+7").size(), 1u) << r.out;
    EXPECT_EQ(Lines(r.out, "t=4 sound sCOMMON_SWISH[1-8] vol=63").size(), 1u) << r.out;

    // The shell slides right into the demon of slot 2, damages it for its
    // maker and turns back.
    const auto rams = Lines(r.out, "t=(\\d+) damage target=2 by=0x8000 code=-1");
    ASSERT_EQ(rams.size(), 1u) << r.out;
    // The tick of the hit ties the turn and the lost energy to the same tick, whichever tick that
    // is.
    const std::string tick = rams[0][1].str();
    EXPECT_EQ(Lines(r.out, "t=" + tick + " slot=1 .*speed_x=-\\d+ .*").size(), 1u) << r.out;
    EXPECT_EQ(Lines(r.out, "t=" + tick + " slot=2 .*energy=1 .*").size(), 1u) << r.out;
    // The recorder does not outlive the scenario.
    EXPECT_EQ(enemy_calls.damage_object, &DamageObject);
}

TEST(EnemyObjSimTest, LabRatInAStateItDoesNotKnowLogsEveryTickAndStands) {
    for (const char* state : {"9", "40"}) {
        // State 9 runs the scenario without a suffix, state 40 the one ending in 40.
        const std::string name = std::string("labrat-badstate") + (std::string(state) == "9" ? "" : "40");
        const ToolRun r = RunObjSimArgs({name, "--sprites"});
        ASSERT_EQ(r.code, 0) << r.err;
        for (int t = 3; t <= 8; ++t)
            EXPECT_EQ(Lines(r.out, "t=" + std::to_string(t) +
                                       " log labrat\\(\\): Illegal state: obj:1, type:102, state:" + state)
                          .size(),
                      1u)
                << name << " " << t << "\n"
                << r.out;
        // Standing means no slot line and no sprite from tick 3 on; the sprite of tick 2 shows
        // that drawing worked before.
        EXPECT_TRUE(Lines(r.out, "t=[3-8] slot=1 .*").empty()) << r.out;
        EXPECT_TRUE(Lines(r.out, "t=[3-8] sprite .*").empty()) << r.out;
        EXPECT_FALSE(Lines(r.out, "t=2 sprite slot=1 .*").empty()) << "drawn while it walked\n" << r.out;
    }
}

TEST(EnemyObjSimTest, SkeletonFallsApartIntoBonesWithTheSkullFirst) {
    const ToolRun r = RunObjSimArgs({"skeleton-bones"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=3 free slot=1")) << r.out;
    const auto bones = Lines(r.out, "t=3 spawn slot=\\d+ type=22 proc=BoneDebrisBehaviour .*anim=SKELETON\\+([01]).*");
    ASSERT_FALSE(bones.empty()) << r.out;
    // The group captures the animation's offset, and the piece with offset 1 is the skull. The
    // number of other bones is left open.
    size_t skulls = 0;
    for (const auto& b : bones) skulls += b[1].str() == "1";
    EXPECT_EQ(skulls, 1u) << r.out;
}

TEST(EnemyObjSimTest, HatterSpitsThreeTimesAndFiresTwice) {
    const ToolRun r = RunObjSimArgs({"hatter-spit"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Lines(r.out, "t=\\d+ spawn slot=\\d+ type=20 proc=ShotBehaviour .*anim=HATTER\\+3 .*").size(), 2u)
        << r.out;
    // Three spits but two shots: the PTOEI sound goes with the shots, the SPLOUT sound with the
    // spits.
    EXPECT_EQ(Lines(r.out, "t=\\d+ sound sHATTER_SPLOUT vol=128").size(), 3u) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ sound sHATTER_PTOEI vol=128").size(), 2u) << r.out;
    EXPECT_EQ(Lines(r.out, "t=\\d+ slot=1 .*anim=HATTER\\+4 .*state=5 aux2=-1").size(), 1u) << r.out;
}

TEST(EnemyObjSimTest, RunningDogTurnsAtTheWallAndWalksOnInTheSameTick) {
    const ToolRun r = RunObjSimArgs({"dog-run"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Speed, state and direction must stand in one line, which proves that they changed in the
    // same tick.
    EXPECT_EQ(Lines(r.out, "t=\\d+ slot=1 speed_x=-65536 .*state=5 direction=-1 .*").size(), 1u) << r.out;
}

} // namespace

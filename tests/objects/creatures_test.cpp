// The creatures, run through objsim's scenarios: each test reads the lines a
// scenario prints and follows the fields of an object or the player tick by tick.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_constants.h"
#include "tests/support/run_tool.h"
#include "tests/support/run_objsim.h"
#include "tools/objsim/objsim.h"

namespace {

// The ticks of the lines matching the pattern whole (the pattern starts after "t=N ").
std::vector<int> TicksOf(const std::string& text, const std::string& pattern) {
    std::vector<int> ticks;
    // With multiline, ^ and $ match at each line's ends, so a pattern must account for the rest of
    // its line; callers add .* where more fields may follow. The tick is group 1, and groups
    // inside the pattern number from 2, so they do not disturb it.
    const std::regex re("^t=(\\d+) " + pattern + "$", std::regex::multiline);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        ticks.push_back(std::stoi((*it)[1].str()));
    // Ticks stay in print order with one entry per matching line, so two matches on one tick give
    // that tick twice. Tests that compare whole vectors rely on this.
    return ticks;
}

// An object's (or the player's) fields after each tick, from the lines that
// print their changes; ticks before it appears have no fields.
class Track {
public:
    // who: "slot=1" or "p0".
    Track(const std::string& text, const std::string& who, int ticks) : at_(ticks + 1) {
        // now holds the fields as of the line being read, and last is the newest tick whose entry
        // is final. Lines print changes alone, so each entry has to be a full copy of now for a
        // test to read any tick by itself.
        std::istringstream in(text);
        std::string line;
        std::map<std::string, long long> now;
        int last = 0;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string t, first;
            words >> t >> first;
            if (t.rfind("t=", 0) != 0) continue;
            const int tick = std::stoi(t.substr(2));
            // Fills the gap with the fields from before this line, so it must run before now
            // changes. With lines on ticks 5 and 9, the first fills 1 to 4 and the second fills 5
            // to 8. Lines about other objects advance it too.
            for (int k = last + 1; k < tick && k <= ticks; ++k) at_[k] = now;
            // Stops at tick - 1 because more lines of the same tick may follow; max keeps a line
            // with an earlier tick from moving it back.
            last = std::max(last, tick - 1);
            bool mine = first == who;
            if (first == "spawn") {
                std::string slot;
                words >> slot;
                mine = slot == who;
                // A slot can be reused, and the new object must not inherit fields printed for the
                // one before it.
                if (mine) now.clear();
                std::string type;
                // The type word is read past and not stored, so asking a track for "type" gives 0.
                words >> type;
            }
            if (first == "free") {
                std::string slot;
                words >> slot;
                if (slot == who) now.clear();
                // Nothing is stored for this tick here. Since last is still tick - 1, the next
                // later line, or the closing loop, writes the emptied map over it.
                continue;
            }
            if (!mine) continue;
            std::string field;
            while (words >> field) {
                const size_t eq = field.find('=');
                if (eq == std::string::npos) continue;
                const std::string value = field.substr(eq + 1);
                // Hex values are 32-bit patterns, so the cast to int32_t brings back the sign:
                // 0xffff0000 becomes -65536. Values that are words, such as anim=DRAGON+1, parse
                // as 0, so animations have to be checked with TicksOf or Has.
                now[field.substr(0, eq)] = value.rfind("0x", 0) == 0
                                               ? static_cast<long long>(static_cast<int32_t>(std::stoul(value, nullptr, 16)))
                                               : std::strtoll(value.c_str(), nullptr, 10);
            }
            if (tick <= ticks) at_[tick] = now;
        }
        // After the last line nothing changes, so its fields hold up to the final tick.
        for (int k = last + 1; k <= ticks; ++k) at_[k] = now;
    }
    // The field after tick t (0 when it never was printed).
    long long operator()(int t, const std::string& field) const {
        // The index is not checked: t must lie between 0 and the tick count given to the
        // constructor. A result of 0 may mean a printed 0 or a field that was not printed at all.
        const auto& m = at_[t];
        const auto it = m.find(field);
        return it == m.end() ? 0 : it->second;
    }
    // An empty map means the object has not been spawned yet or has been freed.
    bool Alive(int t) const { return !at_[t].empty(); }

private:
    // Indexed by tick directly, which is why it holds one entry more than the number of ticks.
    std::vector<std::map<std::string, long long>> at_;
};

// --- Dragon, fencer, monkey, caterpillar ----------------------------------------------------

TEST(CreaturesTest, DragonBreathesFiveFlamesAtAPlayerInFrontAndTurnsToOneBehind) {
    const ToolRun r = RunObjSimArgs({"dragon"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(TicksOf(r.out, "slot=1 .*state=22.*"), std::vector<int>{142}) << r.out;
    const std::vector<int> flames =
        TicksOf(r.out, "spawn slot=\\d+ type=20 proc=FlameShotBehaviour x=0x[0-9a-f]+ y=0x[0-9a-f]+ speed_x=131072 "
                       "accel_x=8192 creator=0x1 anim=AMMO\\+55 light_type=1 kind=0x02 direction=1 strength=1 aux7=2 "
                       "shot_lifetime=35");
    // The first flame comes 27 ticks after the attack starts on 142, then one each 3 ticks; the
    // last, on 181, is 9 ticks before the attack ends.
    EXPECT_EQ(flames, (std::vector<int>{169, 172, 175, 178, 181})) << r.out;
    // The looser pattern catches a flame whose fields differ from those above, which the exact
    // match would miss.
    EXPECT_EQ(TicksOf(r.out, "spawn .*proc=FlameShotBehaviour.*").size(), 5u) << r.out;
    // Twelve frames, one each 4 ticks: the attack ends on its 48th tick.
    EXPECT_EQ(TicksOf(r.out, "slot=1 .*anim=DRAGON\\+1 frame_index=0 state=12"), std::vector<int>{190}) << r.out;

    const ToolRun behind = RunObjSimArgs({"dragonbehind"});
    ASSERT_EQ(behind.code, 0) << behind.err;
    EXPECT_TRUE(Has(behind.out, "t=143 slot=1 frame=196 anim=DRAGON+2 state=27")) << behind.out;
    // The turn starts on tick 143, but the dragon faces the other way only 12 ticks later.
    EXPECT_EQ(TicksOf(behind.out, "slot=1 .*direction=-1"), std::vector<int>{155}) << behind.out;
    EXPECT_TRUE(TicksOf(behind.out, "slot=1 .*state=22.*").empty()) << behind.out;
    EXPECT_TRUE(TicksOf(behind.out, "spawn slot=[2-9] .*").empty()) << behind.out;
}

TEST(CreaturesTest, FencerHopsBackOnlyFromMediumButLeapsAtAFiringPlayerOnEasy) {
    struct Case {
        const char* difficulty;
        // Ticks of the backward hop, 1 px a tick back and 2 px up; the list is empty on easy,
        // where no hop may happen.
        std::vector<int> hops;
    } cases[] = {{"0", {}}, {"1", {143}}, {"2", {143}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        const ToolRun r = RunObjSimArgs({"fencer", "--difficulty", c.difficulty});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(TicksOf(r.out, "slot=1 .*speed_x=-65536 speed_y=-131072 .*state=6"), c.hops) << r.out;
        // The player fires on tick 220: a leap toward him at 2 px a tick, 5 px a tick up.
        EXPECT_EQ(TicksOf(r.out, "slot=1 .*speed_x=131072 speed_y=-327680 .*state=6"), std::vector<int>{220}) << r.out;
        // Each jump makes this sound once: the leap alone on easy, hop and leap on the other two.
        EXPECT_EQ(TicksOf(r.out, "sound sCOMMON_UP vol=52").size(), c.hops.size() + 1) << r.out;
    }
}

TEST(CreaturesTest, StandingMonkeyThrowsMoreOftenOnHarderDifficultyAndAimsItsBananas) {
    int interval[3];
    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        const ToolRun r = RunObjSimArgs({"monkeystand", "--difficulty", std::to_string(d)});
        ASSERT_EQ(r.code, 0) << r.err;
        const std::vector<int> throws = TicksOf(r.out, "slot=1 .*anim=MONKEY\\+5 .*state=22.*");
        ASSERT_GE(throws.size(), 2u) << r.out;
        // The first throw falls on ticks 212, 142 and 72 for difficulties 0, 1 and 2. The gap
        // between throws shrinks by the same 70, which is checked after the loop.
        EXPECT_EQ(throws[0], 212 - 70 * d);
        interval[d] = throws[1] - throws[0];
        // Each banana covers the way to the player's x in 32 ticks, plus 1/8 px a tick forward.
        const std::regex banana("^t=\\d+ spawn slot=\\d+ type=20 proc=BananaBehaviour x=0x([0-9a-f]+) .*speed_x=(-?\\d+) .*"
                                "state=8 direction=1 strength=1 shot_lifetime=35$",
                                std::regex::multiline);
        int bananas = 0;
        for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), banana); it != std::sregex_iterator(); ++it) {
            const long long x = static_cast<long long>(std::stoul((*it)[1].str(), nullptr, 16));
            // The player stands at x = 450 px. A banana starting at 290 px would have 160 px to
            // go: 5 px a tick, plus 8192, which is 1/8 px. The start differs between throws, so
            // the speed is worked out from each spawn line.
            EXPECT_EQ(std::stoll((*it)[2].str()), (450 * kPx - x) / 32 + 8192);
            ++bananas;
        }
        // The last throw may end after the run.
        EXPECT_GE(bananas, static_cast<int>(throws.size()) - 1) << r.out;
        // Needed besides the bound above, which two throws would meet with a single banana but
        // which says nothing about why one must exist: the speed check in the loop passes silently
        // if no line matches.
        EXPECT_GE(bananas, 1) << r.out;
    }
    EXPECT_EQ(interval[0] - interval[1], 70);
    EXPECT_EQ(interval[1] - interval[2], 70);
}

TEST(CreaturesTest, WalkingMonkeyStopsForAPlayerBehindIt) {
    const ToolRun r = RunObjSimArgs({"monkeywalk"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=2 slot=1 anim=MONKEY+4 state=29 direction=-1 aux6=13107200")) << r.out;
    const std::vector<int> throws = TicksOf(r.out, "slot=1 .*state=22.*");
    ASSERT_EQ(throws.size(), 1u) << r.out;
    // Slot 2 is the first one after the monkey's, and direction=-1 shows that it threw toward the
    // player behind it.
    EXPECT_EQ(TicksOf(r.out, "spawn slot=2 type=20 proc=BananaBehaviour .*direction=-1 .*").size(), 1u) << r.out;
}

TEST(CreaturesTest, FrozenCaterpillarHiccupsInsteadForAtLeast350Ticks) {
    const ToolRun r = RunObjSimArgs({"caterpillar"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The freeze is taken over and cleared within the tick it arrives, and the hiccup animation
    // starts in its place.
    EXPECT_TRUE(Has(r.out, "t=60 slot=1 counter=1 frame=262 anim=CATERPIL+2 freeze=0 frame_index=0")) << r.out;
    const std::vector<int> back = TicksOf(r.out, "slot=1 .*anim=CATERPIL\\+3 frame_index=0 state=1 special=0 aux1=\\d+");
    ASSERT_EQ(back.size(), 1u) << r.out;
    EXPECT_GE(back[0] - 60, 350);
    // The way back may come up to 31 ticks after the minimum, so a range is tested and not one
    // tick.
    EXPECT_LT(back[0] - 60, 350 + 32);
    const std::vector<int> hiccups = TicksOf(r.out, "sound sCOMMON_HIBELL vol=\\d+");
    ASSERT_FALSE(hiccups.empty());
    EXPECT_GT(hiccups.front(), 60);
    // The hiccup sound is bound to this spell: none before the freeze, none after the caterpillar
    // walks on.
    EXPECT_LE(hiccups.back(), back[0]);
    const Track caterpillar(r.out, "slot=1", 480);
    for (int t = 1; t <= 480; ++t) {
        // A track holds the fields at the end of a tick, so this shows that no tick ends with the
        // caterpillar still frozen.
        EXPECT_EQ(caterpillar(t, "freeze"), 0) << t;
    }
}

// --- Raven, tube turtle, UNA ----------------------------------------------------------------

TEST(CreaturesTest, RavenSpeedsGrowWithDifficultyAndAHighSwoopStillEndsAtHome) {
    struct Case {
        const char* difficulty;
        // Limits in fixed-point units a tick: circling 2 or 4 px, swooping 3/4 or 5/4 px, flying
        // home 4 or 6 px.
        long long circle, swoop, home;
    } cases[] = {{"0", 2 * kPx, 3 * kPx / 4, 4 * kPx}, {"2", 4 * kPx, 5 * kPx / 4, 6 * kPx}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        const ToolRun r = RunObjSimArgs({"raven", "--difficulty", c.difficulty});
        ASSERT_EQ(r.code, 0) << r.err;
        const Track raven(r.out, "slot=1", 520);
        const std::vector<int> swoops = TicksOf(r.out, "slot=1 .*state=22.*");
        const std::vector<int> returns = TicksOf(r.out, "slot=1 .*state=30.*");
        ASSERT_EQ(swoops.size(), 1u) << r.out;
        ASSERT_EQ(returns.size(), 1u) << r.out;
        // The player dropped away: the swoop runs its whole 141 ticks high above him.
        EXPECT_EQ(returns[0] - swoops[0], 141);
        long long most_x = 0, most_y = 0;
        for (int t = 2; t < swoops[0]; ++t) {
            // The state left by the tick before decides how the raven moves on this one, so that
            // is the state to test for circling.
            if (raven(t - 1, "state") != 13) continue;
            most_x = std::max(most_x, std::llabs(raven(t, "x") - raven(t - 1, "x")));
            // The bob adds up to 1 px a tick to the height.
            most_y = std::max(most_y, std::llabs(raven(t, "y") - raven(t - 1, "y")) - kPx);
        }
        // The horizontal maximum must reach the limit exactly, while the height has the bob taken
        // off and can merely be bounded.
        EXPECT_EQ(most_x, c.circle);
        EXPECT_LE(most_y, c.circle);
        // Read one tick after the state changes, once the first swooping step has set the speeds.
        EXPECT_EQ(std::llabs(raven(swoops[0] + 1, "speed_x")), c.swoop);
        EXPECT_EQ(raven(swoops[0] + 1, "speed_y"), kPx / 2);
        long long fastest = 0;
        for (int t = returns[0] + 1; t <= 520 && raven(t, "state") == 30; ++t)
            fastest = std::max({fastest, std::llabs(raven(t, "speed_x")), std::llabs(raven(t, "speed_y"))});
        // Easing halves the gap each tick: it comes within a few units of its limit.
        EXPECT_LE(fastest, c.home);
        // The lower bound, 1/16 px under the limit, proves that the raven gets up to speed; the
        // upper one alone would pass for a bird that crawls home.
        EXPECT_GT(fastest, c.home - kPx / 16);
        const std::vector<int> home = TicksOf(r.out, "slot=1 .*state=28.*");
        ASSERT_EQ(home.size(), 2u) << r.out;
        // The second change to state 28 is the arrival. Home is x = 300 px, y = 200 px, and easing
        // may leave it up to 1/16 px off.
        EXPECT_LT(std::llabs(raven(home[1], "x") - 0x12c0000), 0x1000);
        EXPECT_LT(std::llabs(raven(home[1], "y") - 0xc80000), 0x1000);
    }
}

TEST(CreaturesTest, TubeTurtleFloatsOnItsLineAndRestsOnDryGround) {
    const ToolRun r = RunObjSimArgs({"tubeturtle"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Track turtle(r.out, "slot=1", 200);
    // The floating line lies 8 px above y = 300 px, so at 292 px.
    const long long line = 300 * kPx - 8 * kPx;
    int first = 0;
    for (int t = 1; t <= 200; ++t) {
        const long long y = turtle(t, "y");
        // Marks the first tick within 4 px of the line; from then on the turtle must stay within 4
        // px on either side.
        if (!first && y >= line - 4 * kPx) first = t;
        if (first) {
            EXPECT_LE(std::llabs(y - line), 4 * kPx) << t;
        }
    }
    // Also guards the read of first - 1 below, which has to be a tick of the fall.
    ASSERT_GT(first, 1);
    EXPECT_EQ(turtle(200, "y"), line);
    // It drifts to and fro, a pixel a tick at most, once it floats.
    EXPECT_EQ(turtle(first - 1, "speed_x"), 0);
    EXPECT_NE(turtle(first, "speed_x"), 0);
    EXPECT_FALSE(TicksOf(r.out, "slot=1 .*direction=1.*").empty());
    EXPECT_FALSE(TicksOf(r.out, "slot=1 .*direction=-1.*").empty());

    const ToolRun dry = RunObjSimArgs({"tubeturtledry"});
    ASSERT_EQ(dry.code, 0) << dry.err;
    const Track rests(dry.out, "slot=1", 100);
    EXPECT_EQ(rests(100, "x"), 0x12c0000);
    EXPECT_EQ(rests(100, "y"), rests(80, "y"));
    EXPECT_EQ(rests(100, "speed_y"), 0);
    // Since changes alone are printed, no line with speed_x means that the turtle never began to
    // drift on dry ground.
    EXPECT_TRUE(TicksOf(dry.out, "slot=1 .*speed_x=.*").empty()) << dry.out;
}

TEST(CreaturesTest, UnaIgnoresAHeroAndKissesAFrogBack) {
    const ToolRun r = RunObjSimArgs({"una"});
    ASSERT_EQ(r.code, 0) << r.err;
    // A hero stands where she holds frogs from tick 1; he is a frog from tick 30.
    EXPECT_EQ(TicksOf(r.out, "slot=1 .*state=16.*"), std::vector<int>{30}) << r.out;
    EXPECT_TRUE(Has(r.out, "t=31 p0 y=0x1890000 input_lock=2")) << r.out;
    // The sound has four variants and any of them will do; what counts is that one kiss is heard,
    // on the tick that shows frame 11.
    const std::vector<int> kiss = TicksOf(r.out, "sound sUNA_KISS[1-4] vol=63");
    ASSERT_EQ(kiss.size(), 1u) << r.out;
    EXPECT_EQ(TicksOf(r.out, "slot=1 .*frame_index=11.*"), kiss);
    const std::vector<int> back = TicksOf(r.out, "p0 form=54 morph_ticks=140");
    ASSERT_EQ(back.size(), 1u) << r.out;
    // The player's change of form and her next animation have to fall on the same tick.
    EXPECT_EQ(TicksOf(r.out, "slot=1 .*anim=UNA\\+3.*"), back);
    const std::vector<int> waiting = TicksOf(r.out, "slot=1 .*anim=UNA\\+1 frame_index=0 state=12");
    ASSERT_EQ(waiting.size(), 1u) << r.out;
    EXPECT_GT(waiting[0], back[0]);
}

// --- Fish and rapier -------------------------------------------------------------------------

TEST(CreaturesTest, FishWaitsForTheWaterAndNeverLeavesItWhileSwimmingOrDarting) {
    const ToolRun r = RunObjSimArgs({"fish"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(TicksOf(r.out, "slot=1 .*state=13.*").front(), 30) << r.out;
    const Track fish(r.out, "slot=1", 520);
    // Out of the water the fish must hang at its starting height and not fall.
    for (int t = 2; t < 30; ++t) EXPECT_EQ(fish(t, "y"), 200 * kPx) << t;
    const long long surface = 180 * kPx;
    bool darted = false, returned = false, clamped = false;
    for (int t = 30; t <= 520; ++t) {
        const long long state = fish(t, "state");
        // y grows downward, so being in the water means y at or below the surface value. State 29,
        // the way back after a dart, is not held to this.
        if (state == 13 || state == 22) {
            EXPECT_GE(fish(t, "y"), surface) << t;
        }
        // Proves that the fish really was stopped at the surface; without it the bound above could
        // hold just because the fish never came near.
        clamped |= state == 13 && fish(t, "y") == surface;
        darted |= state == 22;
        // Counts only once a dart has been seen, so the order dart, then return, is tested as
        // well.
        returned |= darted && state == 29;
    }
    EXPECT_TRUE(clamped);
    EXPECT_TRUE(darted);
    EXPECT_TRUE(returned);
    const std::vector<int> dart = TicksOf(r.out, "slot=1 .*state=22.*");
    const std::vector<int> back = TicksOf(r.out, "slot=1 .*state=29.*");
    ASSERT_EQ(dart.size(), 1u);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0] - dart[0], 100);
}

TEST(CreaturesTest, RapierOnlyFacesAPlayerOutsideItsBandAndGlidesToAStopAfterALunge) {
    const ToolRun r = RunObjSimArgs({"rapier"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Track rapier(r.out, "slot=1", 520);
    // The player 100 px below is within reach from tick 282 on: it only turns to him.
    EXPECT_EQ(TicksOf(r.out, "slot=1 .*direction=1.*"), std::vector<int>{282}) << r.out;
    EXPECT_EQ(TicksOf(r.out, "slot=1 .*state=8.*"), std::vector<int>{320}) << r.out;
    // aux6 steps through the attack: 1 while it lunges, 2 while it brakes, 3 on the way back. Each
    // value must appear once.
    const std::vector<int> lunge = TicksOf(r.out, "slot=1 .*accel_x=4096 .*aux6=1");
    const std::vector<int> brake = TicksOf(r.out, "slot=1 .*aux6=2");
    const std::vector<int> back = TicksOf(r.out, "slot=1 .*aux6=3");
    ASSERT_EQ(lunge.size(), 1u);
    ASSERT_EQ(brake.size(), 1u);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(brake[0] - lunge[0], 71);
    for (int t = brake[0] + 1; t < back[0]; ++t)
        EXPECT_EQ(rapier(t, "speed_x"), rapier(t - 1, "speed_x") * 7 / 8) << t;
    // State 13 is entered at the start and again 64 ticks after the way back begins, so the rapier
    // ends up ready for another attack.
    EXPECT_EQ(TicksOf(r.out, "slot=1 .*state=13"), (std::vector<int>{1, back[0] + 64}));
}

// --- Witch ---------------------------------------------------------------------------------

TEST(CreaturesTest, WitchKeepsAboveHerLimitCastsWhenFreeAndHerSpellReaimsEveryFourthTick) {
    const ToolRun r = RunObjSimArgs({"witch"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Track witch(r.out, "slot=1", 560);
    // The limit is y = 246 px, and y grows downward, so keeping above it means never exceeding it.
    const long long limit = 150 * kPx + 96 * kPx;
    for (int t = 1; t <= 560; ++t) EXPECT_LE(witch(t, "y"), limit) << t;
    EXPECT_EQ(witch(299, "y"), limit);
    // Held at her limit she never casts, though she has chased for 300 ticks.
    const std::vector<int> casts = TicksOf(r.out, "slot=1 .*state=22.*");
    ASSERT_GE(casts.size(), 1u);
    // She is still at the limit on tick 299, so the cast comes on the very next one.
    EXPECT_EQ(casts[0], 300);
    const std::vector<int> spells = TicksOf(r.out, "spawn slot=2 type=20 proc=WitchSpellBehaviour .*aux1=32768 shot_lifetime=35");
    ASSERT_GE(spells.size(), 1u) << r.out;
    EXPECT_EQ(spells[0], 341); // frame 9 of the cast, a frame per 5 ticks
    EXPECT_TRUE(Has(r.out, "t=341 sound sWITCH_MAGIC vol=63")) << r.out;

    const Track spell(r.out, "slot=2", 560);
    int aims = 0;
    // Ends when the spell is freed or leaves state 8, its flying state, so that fading is not
    // taken for aiming.
    for (int t = spells[0]; t <= 560 && spell.Alive(t) && spell(t, "state") == 8; ++t) {
        // A re-aim shows as a change of speed. One that gives the same speed again goes unseen, so
        // the test asks for some aims and not for a fixed number.
        if (spell(t, "speed_x") != spell(t - 1, "speed_x") || spell(t, "speed_y") != spell(t - 1, "speed_y")) {
            EXPECT_EQ(spell(t, "aux2") & 3, 3) << t;
            ++aims;
            // 4 px a tick straight at him; the whole-pixel root makes it a little more up close.
            const double speed = std::hypot(double(spell(t, "speed_x")), double(spell(t, "speed_y")));
            EXPECT_GE(speed, 3.99 * kPx) << t;
            // At an offset of 1 px by 1 px the root of 2 is cut to 1, giving 4 px on each axis,
            // about 5.66 px a tick together: under 6. The lower bound leaves room for the
            // division's rounding.
            EXPECT_LE(speed, 6.0 * kPx) << t;
        }
    }
    EXPECT_GT(aims, 0);
    // It fades on its 141st tick.
    EXPECT_EQ(TicksOf(r.out, "slot=2 .*state=10 aux2=141"), std::vector<int>{spells[0] + 140}) << r.out;
}

TEST(CreaturesTest, WitchWhoseplayerIsAFrogLaughsAndFliesOff) {
    const ToolRun r = RunObjSimArgs({"witchfrog"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(TicksOf(r.out, "sound sWITCH_LAUGH vol=63"), std::vector<int>{2}) << r.out;
    const Track witch(r.out, "slot=1", 40);
    EXPECT_EQ(witch(2, "state"), 25);
    // Speed grows by 1/4 px on each tick with no cap in this run: 38 ticks add 9.5 px a tick.
    for (int t = 3; t <= 40; ++t) EXPECT_EQ(witch(t, "speed_x") - witch(t - 1, "speed_x"), 0x4000) << t;
    // Leaves the volume open, so a second laugh at another volume would fail here though the check
    // above would miss it.
    EXPECT_TRUE(TicksOf(r.out, "sound sWITCH_LAUGH.*").size() == 1);
}

// --- Cats ----------------------------------------------------------------------------------

TEST(CreaturesTest, FrozenCatGetsUpAtOnceAndNeverLooksFrozen) {
    const ToolRun r = RunObjSimArgs({"cat"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=5 slot=1 frame=277 anim=CAT+1 freeze=0 state=25")) << r.out;
    // The second freeze, on tick 200, must wake the cat just like the first.
    EXPECT_EQ(TicksOf(r.out, "slot=1 .*freeze=0 .*state=25.*"), (std::vector<int>{5, 200})) << r.out;
    const Track cat(r.out, "slot=1", 260);
    for (int t = 1; t <= 260; ++t) EXPECT_EQ(cat(t, "freeze"), 0) << t;
}

TEST(CreaturesTest, CarrierCatCarries280TicksBlinkingAtTheEndAndVanishes) {
    const ToolRun r = RunObjSimArgs({"carrier", "--sprites"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=10 p0 carrier=2")) << r.out;
    // Grabbed on tick 10 and dropped on 290: 280 ticks. The cat lets go in the same tick, then is
    // freed two ticks later.
    EXPECT_EQ(TicksOf(r.out, "p0 carrier=0"), std::vector<int>{290}) << r.out;
    EXPECT_EQ(TicksOf(r.out, "slot=1 .*state=17 aux1=0"), std::vector<int>{290}) << r.out;
    EXPECT_EQ(TicksOf(r.out, "free slot=1"), std::vector<int>{292}) << r.out;
    // Drawn on even frames only in its last 70 carried ticks (no frame is drawn here).
    const std::vector<int> drawn = TicksOf(r.out, "sprite slot=1 frame=\\d+");
    for (int t = 220; t < 290; ++t) EXPECT_EQ(std::count(drawn.begin(), drawn.end(), t), 0) << t;
    // Shows that sprites are printed up to the tick before the blinking, so their absence from 220
    // on is not just missing output.
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 219), 1);
}

TEST(CreaturesTest, JumpHeldAtTheGrabMustBeReleasedBeforeAPressLetsGo) {
    const ToolRun r = RunObjSimArgs({"carrierjump"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "t=10 slot=1 y=0x44efc00 speed_y=-1024 counter=1 frame=186 anim=CAT2+2 state=29 aux1=32768 aux5=0 aux6=1"))
        << r.out;
    // aux6 is set at the grab because jump is already down. It clears on the release at tick 30,
    // and only the new press at 40 drops the player; without that wait the grab would end at once.
    EXPECT_EQ(TicksOf(r.out, "slot=1 .*aux6=0"), std::vector<int>{30}) << r.out;
    EXPECT_EQ(TicksOf(r.out, "p0 carrier=0"), std::vector<int>{40}) << r.out;
}

TEST(CreaturesTest, CarrierCatLetGoEarlyFliesOnBlinkingAndCarriesOnlyOnce) {
    const ToolRun r = RunObjSimArgs({"carrierearly", "--sprites"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(TicksOf(r.out, "p0 carrier=0"), std::vector<int>{110}) << r.out;
    // Touched again on tick 150: nothing.
    EXPECT_EQ(TicksOf(r.out, "slot=1 .*state=29.*"), std::vector<int>{10}) << r.out;
    // The word must be nonzero here, so this finds grabs and skips the release line with
    // carrier=0.
    EXPECT_EQ(TicksOf(r.out, "p0 carrier=[1-9]\\d*"), std::vector<int>{10}) << r.out;
    const Track cat(r.out, "slot=1", 300);
    // The counter starts at 1 on tick 10, so tick 219 gives 219 - 10 + 1 = 210. It runs on after
    // the early release on 110, which keeps the blinking and the end on the timetable of a full
    // carry.
    EXPECT_EQ(cat(219, "counter"), 210);
    const std::vector<int> drawn = TicksOf(r.out, "sprite slot=1 frame=\\d+");
    ASSERT_FALSE(drawn.empty()) << r.out;
    EXPECT_EQ(drawn.back(), 219);
    // 281 on tick 290 is one past the 280 ticks of a carry; the cat is then freed on the following
    // tick.
    EXPECT_EQ(TicksOf(r.out, "slot=1 .*counter=281 state=3"), std::vector<int>{290}) << r.out;
    EXPECT_EQ(TicksOf(r.out, "free slot=1"), std::vector<int>{291}) << r.out;
}

} // namespace

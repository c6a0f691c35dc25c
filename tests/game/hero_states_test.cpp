// The forms' state routines driven tick by tick on bare player records, with
// a small frame advance standing in for the per-tick driver's.
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/behaviours.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/player.h"
#include "game/sound_channels.h"
#include "platform/platform.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tests/game/game_level_fixture.h"

namespace {

using namespace game_test;

// Each form number is also the number of its animation set: SetUp registers a set under it, and
// Offset looks the set up by p.form.
constexpr int32_t kPell = 54, kRusk = 85, kFrog = 46, kBird = 8;

// Hero puts a bare record into players, Tick runs one tick of its state routine, and the test then
// reads the record, Offset and sounds_. No controls or movement code runs, so input, speeds and
// the pole counters change only when a test or a state routine writes them.
class HeroStatesTest : public GameLevelFixture {
protected:
    void SetUp() override {
        // The base fixture goes first because the lines below write over globals and append to the
        // animation tables it looks after; TearDown works the other way round.
        GameLevelFixture::SetUp();
        sound_enabled = 1;
        memset(sound_channels, 0, sizeof sound_channels);
        level_exit_code = 0;
        // Starting well above zero keeps tick stamps left at 0 in a new record far in the past. A
        // crouch_at of 0 is 1001 ticks old on the first tick, while a stamp a few ticks old would
        // show the standing-up pose.
        game_ticks = 1000;
        // Every animation of the forms' sets has 8 frames unless a test says otherwise.
        for (int set : {kBird, kFrog, kPell, kRusk, int(anim_set::RUSK2)}) AddSet(set, 100, 8);
    }
    void TearDown() override {
        memset(sound_channels, 0, sizeof sound_channels);
        level_exit_code = 0;
        game_ticks = 0;
        GameLevelFixture::TearDown();
    }

    // Appends count records at the end of the table and makes the first of them the set's base, so
    // offset i of the set is record anim_set_first[set] + i. Each record points to its own list of
    // 64 ones.
    void AddSet(int set, int count, uint16_t frames) {
        anim_set_first[set] = anims_in_use;
        for (int i = 0; i < count; ++i) {
            lists_.emplace_back(64, uint16_t(1));
            anim_records[anims_in_use++] = AnimRecord{frames, 0, lists_.back().data()};
        }
    }
    // Changes one record in place, so the set must have been added already. Tests use it where a
    // sound or an event sits on a frame past the usual eight.
    static void SetFrameCount(int set, int offset, uint16_t frames) {
        anim_records[anim_set_first[set] + offset].frame_count = frames;
    }
    static uint16_t Anim(int set, int offset) { return static_cast<uint16_t>(anim_set_first[set] + offset); }
    // The inverse of Anim for the form's own set. An animation of another set comes out past the
    // end: SetUp adds RUSK2 right after Rusk's 100 records, so its first animation reads as 100 on
    // Rusk. Tests that look for it compare p.anim with Anim instead.
    static int Offset(const Player& p) { return p.anim - static_cast<int>(anim_set_first[p.form]); }

    // Wipes the record before filling it, so a loop over cases starts each one afresh. The
    // reference points into players, the same record the state routines work on.
    static Player& Hero(int n, int32_t form) {
        Player& p = players[n];
        p = Player{};
        p.active = 1;
        p.form = p.character = form;
        p.energy = 5;
        p.lives = 3;
        p.direction = 1;
        // Zero is the phase the stomp test starts from, so a bare record gets a value far beyond
        // the phases that test walks through.
        p.stomp_phase = 0x10000;
        p.fire_interval = 35;
        // Low counts mean a recent shot and show firing poses, for instance 5 or 50 when standing.
        // 1000 is long enough ago to show none.
        p.fire_ticks = 1000;
        p.hpole_ticks = p.vpole_ticks = -35;
        // 1 means the way is open. With free_right at 0 and the stick held right, the player
        // pushes the wall instead.
        p.free_left = p.free_right = p.free_above = 1;
        p.idle_anim = form == kPell ? 33 : form == kRusk ? 34 : form == kFrog ? 2 : 11;
        p.x = Px(200);
        p.y = Px(200);
        return p;
    }

    // The driver's frame advance and the timers the tests look at.
    static void Advance(Player& p) {
        // An animation number past the records in use counts as having no frames, which leads to
        // frame 0 below instead of a read outside the table.
        const int32_t count = p.anim < anims_in_use ? anim_records[p.anim].frame_count : 0;
        // A frame lasts anim_delay + 1 ticks: with a delay of 6 the seventh tick moves on. A delay
        // of 256 gives 257 ticks, which in these tests amounts to holding the frame.
        if (++p.anim_ticks > p.anim_delay) {
            p.anim_ticks = 0;
            if (++p.frame_index >= count) {
                // A locked animation stops on its last frame and loses its lock; an unlocked one
                // starts over. The advance comes after the state routine, so the routine sees the
                // cleared lock one tick later. That is the extra 1 in the expected lengths, such
                // as 8 * 7 + 1.
                if (p.anim_locked) {
                    p.frame_index = static_cast<int8_t>(count > 0 ? count - 1 : 0);
                    p.anim_locked = 0;
                } else {
                    p.frame_index = 0;
                }
            }
        } else if (p.frame_index >= count) {
            // A switch to a shorter animation can leave the frame past its end; it goes back to 0
            // at once, without waiting for the delay to run out.
            p.frame_index = 0;
        }
        // Both timers move toward zero from either side. A routine that sets -210 is therefore
        // read as -209 after the same tick.
        if (p.invulnerable) p.invulnerable += p.invulnerable < 0 ? 1 : -1;
        if (p.blink) p.blink += p.blink < 0 ? 1 : -1;
    }

    // One tick: the clock and the random table move on, an idle player's count
    // rises as the controls raise it, the state routine runs, the frame advances.
    void Tick(int n = 0, bool idle = true) {
        Player& p = players[n];
        // The clock moves before the random table is seeded from it, so what a tick draws depends
        // on its number alone. A test that wants the draws of tick t sets game_ticks to t - 1.
        ++game_ticks;
        SeedRandom(static_cast<uint32_t>(game_ticks));
        // Raised before the routine runs: a test that sets 140 has the routine see 141. Tests pass
        // false to keep the count they set.
        if (idle) ++p.idle_ticks;
        if (p.form == kBird)
            UpdateBirdPlayerState(n);
        else if (p.form == kFrog)
            UpdateFrogPlayerState(n);
        else
            UpdatePlayerState(n);
        Advance(p);
        TakeSounds();
    }

    // The sounds asked for since the last call, as "tick:id".
    void TakeSounds() {
        for (SoundChannel& c : sound_channels) {
            if (c.channel_state != kChannelFree) sounds_.push_back(std::to_string(game_ticks) + ":" + std::to_string(c.sound));
            c = SoundChannel{};
        }
    }

    std::vector<std::string> sounds_;

private:
    // Owns the lists the animation records point into. Growing a deque at its end leaves its
    // elements where they are, so the stored pointers hold for the life of the fixture.
    std::deque<std::vector<uint16_t>> lists_;
};

// Walks through three stages: the first start, its end, and the second start. The idle count drops
// to 70 when the animation ends, so the next start comes 141 ticks later, at 70 + 141 = 211.
TEST_F(HeroStatesTest, PellStartsAnIdleAnimationAt211IdleTicksAndTheNext140TicksAfterItEnds) {
    Player& p = Hero(0, kPell);
    int32_t first_start = 0, ended_at = 0, second_start = 0;
    for (int t = 0; t < 1200 && !second_start; ++t) {
        Tick();
        const int off = Offset(p);
        if (!first_start) {
            if (off >= 33 && off <= 37) {
                first_start = p.idle_ticks;
                EXPECT_EQ(p.idle_anim, off);
                EXPECT_EQ(p.anim_locked, 1);
            } else {
                EXPECT_EQ(off, 76);
            }
        } else if (!ended_at) {
            // The count also passes 70 on its first climb, but this branch is reached only after a
            // first start, so it catches only the drop back to 70.
            if (p.idle_ticks == 70) ended_at = game_ticks;
        } else if (off >= 33 && off <= 37 && p.anim_locked) {
            second_start = game_ticks;
        }
    }
    EXPECT_EQ(first_start, 211);
    ASSERT_NE(ended_at, 0);
    EXPECT_EQ(second_start, ended_at + 141); // idle_ticks climbs from 70 back past 210
}

TEST_F(HeroStatesTest, LookingUpHoldsFrameZeroForSevenTicksThenFrameOne) {
    Player& p = Hero(0, kPell);
    p.input_vertical = -1;
    for (int t = 1; t <= 40; ++t) {
        // Keeps the idle count at zero so that no idle animation can take the place of the look.
        p.idle_ticks = 0;
        Tick(0, false);
        ASSERT_EQ(Offset(p), 47) << t;
        EXPECT_EQ(p.frame_index, t <= 7 ? 0 : 1) << t;
        EXPECT_EQ(p.look_ticks, t);
    }
    // From the 31st tick the view looks up one more pixel a tick.
    EXPECT_EQ(p.look_offset, -10);
    p.input_vertical = 0;
    // The last look was on tick 40. Ticks 41 and 42 leave the view alone, tick 43 brings it from
    // -10 to -6 and tick 44 to -2.
    for (int t = 0; t < 4; ++t) Tick(0, false);
    EXPECT_EQ(p.look_ticks, 0);
    EXPECT_EQ(p.look_offset, -2); // back 4 a tick once the last look is 3 ticks old
}

// The player has no energy from the start, yet the warp must run to its end and put him on the
// target first. Death taking over earlier would show as a missing phase or a wrong place.
TEST_F(HeroStatesTest, AWarpRunsItsPhasesBeforeAPlayerWithoutEnergyDies) {
    Player& p = Hero(0, kPell);
    p.energy = 0;
    p.warp_request = 5;
    p.warp_target_x = Px(900);
    p.warp_target_y = Px(100);
    std::vector<int32_t> phases;
    for (int t = 0; t < 200 && p.warp_request; ++t) {
        // Read before the tick, so the list holds the phase each tick begins with, one entry per
        // change. The phase left after the last tick is not listed, since the cleared request ends
        // the loop.
        if (phases.empty() || phases.back() != p.warp_phase) phases.push_back(p.warp_phase);
        p.speed_y = Px(3);
        Tick();
    }
    EXPECT_EQ(phases, (std::vector<int32_t>{0, 1, 2, -1}));
    EXPECT_EQ(p.warp_request, 0);
    EXPECT_EQ(p.x, Px(900));
    EXPECT_EQ(p.y, Px(100));
    EXPECT_EQ(Offset(p), 91); // arrived on the floor, held on the last frame
    EXPECT_EQ(p.frame_index, 7);
    EXPECT_EQ(p.anim_delay, 256);
    EXPECT_EQ(sounds_.size(), 3u);
}

TEST_F(HeroStatesTest, TheLevelExitWaitsForTheFloorAndEndsByMode) {
    // Mode 1 and a game_mode 2 game with one player give 6, while game_mode 2 with three players
    // gives 0x8000. A level_end_mode of 2 leaves through the warp pose +87 instead of +12, and
    // there mode 3 gives 0x8006.
    struct Case {
        int32_t mode, level_end_mode, players, expected;
        int offset;
    } cases[] = {
        {0, 1, 1, 6, 12},
        {2, 1, 1, 6, 12},
        {2, 1, 3, 0x8000, 12},
        {1, 1, 3, 6, 12},
        {1, 2, 2, 6, 87},
        {3, 2, 2, 0x8006, 87},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.level_end_mode);
        Player& p = Hero(0, kPell);
        game_mode = c.mode;
        game_player_count = c.players;
        level_exit_code = 0;
        level_state.level_end_mode = c.level_end_mode;
        level_state.level_end_counter = 0x8001;
        p.in_air = 1;
        p.speed_x = Px(3);
        p.speed_y = Px(-2);
        p.direction = -1;
        sounds_.clear();
        // 300 ticks in the air are far more than the 57 the exit takes on the floor. The speeds
        // are stopped and the player turned to the right meanwhile, but no exit code may appear.
        for (int t = 0; t < 300; ++t) Tick();
        EXPECT_EQ(level_exit_code, 0);
        EXPECT_EQ(p.speed_x, 0);
        EXPECT_EQ(p.speed_y, 0);
        EXPECT_EQ(p.direction, 1);
        p.in_air = 0;
        int ticks = 0;
        while (level_exit_code == 0 && ticks < 300) ++ticks, Tick();
        EXPECT_EQ(ticks, 8 * 7 + 1); // eight frames of seven ticks, seen ended a tick later
        EXPECT_EQ(level_exit_code, c.expected);
        EXPECT_EQ(Offset(p), c.offset);
        EXPECT_EQ(p.frame_index, 7);
        if (c.level_end_mode == 2) {
            EXPECT_EQ(p.warp_phase, 2);
            EXPECT_EQ(p.warp_request, 1);
            EXPECT_TRUE(sounds_.empty());
        } else {
            // Frames 1 and 10 carry sounds; this exit has 8 frames.
            ASSERT_EQ(sounds_.size(), 1u);
            EXPECT_NE(sounds_[0].find(":149"), std::string::npos);
        }
    }
    level_state.level_end_mode = 0;
}

TEST_F(HeroStatesTest, TheHurtBounceAndItsEnd) {
    // Facing right at 3 px, half the speed is turned round and 2 px added against the facing: -1.5
    // - 2 = -3.5. Facing left at 5 px gives -2.5 + 2 = -0.5. The other two rows get a flat 4 px
    // against the facing. An upward speed_y is kept; zero or a downward one becomes -4 px.
    struct Case {
        int32_t speed_x, direction, bounce, speed_y, rise;
    } cases[] = {
        {Px(3), 1, -Px(3) - Px(1) / 2, Px(1), Px(-4)},
        {Px(2), 1, Px(-4), Px(-6), Px(-6)},
        {Px(-5), -1, Px(4), 0, Px(-4)},
        {Px(5), -1, -Px(5) / 2 + Px(2), Px(-1), Px(-1)},
    };
    for (const Case& c : cases) {
        Player& p = Hero(0, kPell);
        p.speed_x = c.speed_x;
        p.speed_y = c.speed_y;
        p.direction = static_cast<int8_t>(c.direction);
        p.hurt = 70;
        Tick();
        EXPECT_EQ(p.speed_x, c.bounce);
        EXPECT_EQ(p.speed_y, c.rise);
        EXPECT_EQ(Offset(p), 32);
        // The routine itself counts hurt down, as Advance leaves it alone. The end of the
        // animation, not this count, stops the hurt: 41 ticks pass, not 70.
        EXPECT_EQ(p.hurt, 69);
        int ticks = 1;
        while (p.hurt > 0 && ticks < 200) ++ticks, Tick();
        EXPECT_EQ(ticks, 1 + 8 * 5); // +32 plays 8 frames of 5 ticks, seen ended a tick later
        EXPECT_EQ(p.invulnerable, -209);
        EXPECT_EQ(p.blink, -209);
    }
}

TEST_F(HeroStatesTest, PoleReleasesLockInputAndSpin) {
    for (bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal);
        Player& p = Hero(0, kRusk);
        (horizontal ? p.hpole_ticks : p.vpole_ticks) = 70;
        (horizontal ? p.vpole_ticks : p.hpole_ticks) = horizontal ? 0 : -50;
        p.pole_exit_speed = horizontal ? Px(10) : Px(-18);
        // The pole snaps the player to the middle of his 32 px tile: x 100 lies in tile 3 and
        // gives 3 * 32 + 15 = 111, y 70 lies in tile 2 and gives 79.
        p.x = Px(100) + 5;
        p.y = Px(70);
        p.speed_x = Px(2);
        Tick();
        EXPECT_EQ(p.x, horizontal ? Px(32 * 3 + 15) : Px(32 * 3 + 15));
        EXPECT_EQ(p.y, horizontal ? Px(32 * 2 + 15) : Px(32 * 2 + 15));
        EXPECT_EQ(p.speed_x, 0);
        EXPECT_EQ(Offset(p), horizontal ? 31 : 92);
        // The controls count both pole words down every tick.
        int ticks = 1;
        // The first tick runs at the full 70 and each further one after a count down, so the
        // release comes on tick 71, when the routine sees 0.
        while ((horizontal ? p.hpole_ticks : p.vpole_ticks) > 0) {
            --p.hpole_ticks, --p.vpole_ticks;
            Tick();
            ++ticks;
        }
        EXPECT_EQ(ticks, 71);
        EXPECT_EQ(p.input_lock, horizontal ? 70 : 35);
        EXPECT_EQ(p.spin_ticks, 35);
        if (horizontal) {
            EXPECT_EQ(p.speed_x, Px(10));
            EXPECT_EQ(p.speed_y, Px(-1));
            EXPECT_EQ(p.x, Px(32 * 3 + 15 + 4));
        } else {
            EXPECT_EQ(p.speed_x, 0);
            EXPECT_EQ(p.speed_y, Px(-18));
            EXPECT_EQ(p.y, Px(32 * 2 + 15 - 8));
        }
        int spin = 0;
        for (int t = 0; t < 50; ++t) {
            --p.hpole_ticks, --p.vpole_ticks;
            p.in_air = 1;
            // Set to 0 before each tick and looked for as 1000 after it: only the routine can have
            // written that, which tells the spin after the release from another use of animation
            // +67.
            p.fire_ticks = 0;
            Tick();
            if (Offset(p) == 67 && p.fire_ticks == 1000) ++spin;
        }
        EXPECT_EQ(spin, 35);
        EXPECT_EQ(p.spin_ticks, 0);
    }
}

TEST_F(HeroStatesTest, HangingStillRuskShowsOneAnimationPellAlternates) {
    for (int32_t form : {kRusk, kPell}) {
        Player& p = Hero(0, form);
        p.hang = 1;
        // Neighbouring ticks with the same animation are joined into one run, so the list shows
        // both the order and the length of each. The lengths add up to the 420 ticks.
        std::vector<std::pair<int, int>> runs; // offset, length
        for (int t = 0; t < 420; ++t) {
            Tick();
            if (runs.empty() || runs.back().first != Offset(p))
                runs.push_back({Offset(p), 1});
            else
                ++runs.back().second;
        }
        if (form == kRusk) {
            EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{25, 420}}));
        } else {
            // idle_ticks 1..70 show +24, 71..139 +25, 140..210 +24 ...
            EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{24, 70}, {25, 69}, {24, 71}, {25, 69}, {24, 71}, {25, 69}, {24, 1}}));
        }
    }
}

TEST_F(HeroStatesTest, LandingsByTheFallBeforeTheTick) {
    // A fall of exactly 2 px a tick is no landing, one unit more is. A stomp up to 7 ticks old
    // gives the hard landing +3, from 8 ticks on the normal +15. A landing also clears the idle
    // count, which Tick had raised to 31.
    struct Case {
        int32_t prev_speed_y, since_stomp;
        int offset;
    } cases[] = {{Px(2), 20, 76}, {Px(2) + 1, 20, 15}, {Px(5), 7, 3}, {Px(5), 8, 15}};
    for (const Case& c : cases) {
        Player& p = Hero(0, kPell);
        p.prev_speed_y = c.prev_speed_y;
        p.since_stomp = c.since_stomp;
        p.idle_ticks = 30;
        Tick();
        EXPECT_EQ(Offset(p), c.offset) << c.prev_speed_y;
        EXPECT_EQ(p.anim_locked, c.offset != 76);
        EXPECT_EQ(p.idle_ticks, c.offset != 76 ? 0 : 31);
    }
}

TEST_F(HeroStatesTest, PushingAWallCountsTwiceATickAndShowsThePushFromTheNinthTick) {
    Player& p = Hero(0, kPell);
    p.input_horizontal = 1;
    p.free_right = 0;
    p.accel_x = 12000;
    for (int t = 1; t <= 12; ++t) {
        p.idle_ticks = 0;
        Tick(0, false);
        EXPECT_EQ(p.push_ticks, 2 * t);
        // The push shows once the count has passed 16: the eighth tick ends on 16 and still
        // stands, the ninth reaches 18.
        EXPECT_EQ(Offset(p), t < 9 ? 76 : 56) << t;
    }
    p.input_horizontal = 0;
    p.accel_x = 0;
    Tick(0, false);
    EXPECT_EQ(p.push_ticks, 0);
    EXPECT_EQ(Offset(p), 76);
}

TEST_F(HeroStatesTest, AForwardJumpRunsToFrameSevenAndHoldsIt) {
    Player& p = Hero(0, kPell);
    p.in_air = 1;
    p.speed_x = Px(5);
    std::vector<int> frames;
    for (int t = 0; t < 25; ++t) {
        // The upward speed is put back before every tick, so the jump stays a rising one. The
        // frames take two ticks each until frame 7, where the delay of 256 keeps the unlocked
        // animation from starting over.
        p.speed_y = Px(-6);
        Tick();
        ASSERT_EQ(Offset(p), 63);
        frames.push_back(p.frame_index);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}));
    EXPECT_EQ(p.anim_delay, 256);
    // Faster while running: the spin, once entered.
    p.run = 5;
    p.speed_x = Px(9);
    Tick();
    EXPECT_EQ(Offset(p), 67);
}

TEST_F(HeroStatesTest, ALauncherSpinsThePlayerWhileItCountsDown) {
    Player& p = Hero(0, kPell);
    p.launch_ticks = 70;
    // A fresh shot and a held fire button would show a firing pose; the launch has to win over
    // both.
    p.fire_ticks = 3;
    p.fire_held = 1;
    for (int t = 1; t <= 70; ++t) {
        Tick();
        EXPECT_EQ(p.launch_ticks, 70 - t);
        EXPECT_EQ(Offset(p), 67);
        EXPECT_EQ(p.fire_held, 0);
        // Tick raised the count just before the routine ran, so zero here shows that the launch
        // clears it every tick.
        EXPECT_EQ(p.idle_ticks, 0);
    }
    Tick();
    EXPECT_EQ(Offset(p), 76);
}

TEST_F(HeroStatesTest, DeathSoundsFollowTheFramesOfEachHero) {
    struct Case {
        int32_t form;
        std::vector<std::string> sounds; // frame:sound
    } cases[] = {
        {kPell, {"0:147", "2:146", "2:69", "5:66", "9:84", "11:109", "12:66", "14:66"}},
        {kRusk, {"1:407", "4:166", "7:69", "14:81", "14:164", "17:81"}},
    };
    for (const Case& c : cases) {
        Player& p = Hero(0, c.form);
        // The sounds reach up to frame 17. Twenty frames of seven ticks take 140 ticks, well
        // within the 200 the loop runs.
        SetFrameCount(c.form, 5, 20);
        p.energy = 0;
        // The death sequence's own start (a stand-in here does nothing).
        p.anim = Anim(c.form, 5);
        p.anim_delay = 6;
        p.anim_locked = 1;
        sounds_.clear();
        std::vector<std::string> heard;
        for (int t = 0; t < 200; ++t) {
            // Taken before the tick because that is the frame the routine sees; Advance may
            // already have moved on afterwards. Each sound is expected once although its frame
            // lasts seven ticks.
            const int frame = p.frame_index;
            Tick();
            // Replaces the tick in front of the colon by the frame: "1001:147" heard on frame 0
            // becomes "0:147".
            for (const std::string& s : sounds_) heard.push_back(std::to_string(frame) + s.substr(s.find(':')));
            sounds_.clear();
        }
        EXPECT_EQ(heard, c.sounds);
    }
}

TEST_F(HeroStatesTest, HeldByAnObjectFollowsItsHolderButNeverReadsABadSlot) {
    AllocateObjectArray();
    Player& p = Hero(0, kPell);
    // None of these slots gives the player a holder, so the tick has to go on to the plain
    // standing pose.
    for (int32_t slot : {-3, 0x7FFFFFFF, 400}) {
        p.held_by = slot;
        Tick();
        EXPECT_EQ(Offset(p), 76) << slot;
    }
    const int holder = SpawnObject(Px(50), Px(60), 100, 0x4000);
    ASSERT_NE(holder, 0);
    objects[holder].proc = Behaviour::CrateBehaviour;
    objects[holder].speed_x = Px(1);
    objects[holder].aux1 = 100;
    objects[holder].aux4 = -1;
    p.held_by = holder;
    Tick();
    EXPECT_EQ(p.x, Px(50));
    EXPECT_EQ(p.speed_x, Px(1));
    EXPECT_EQ(p.direction, -1);
    EXPECT_EQ(Offset(p), 86);
    // The pose follows the holder's aux1 rather than time: (256 - 100) / 25 is 6 in whole numbers.
    // The facing comes from aux4, place and speed from the holder itself.
    EXPECT_EQ(p.frame_index, (256 - 100) / 25);
    EXPECT_EQ(p.idle_ticks, 0);
}

// The random table is seeded by the tick: finds a tick whose first draw & 7 is the value.
int32_t TickDrawing(uint32_t value) {
    // The loop has no end of its own, so the value must be one that three bits can give, 0 to 7.
    // The result holds for Tick because Tick seeds the table the same way.
    for (int32_t t = 5000;; ++t) {
        SeedRandom(static_cast<uint32_t>(t));
        if ((RandomDraw() & 7) == value) return t;
    }
}

TEST_F(HeroStatesTest, RusksBirdVisitComesOncePerLevel) {
    Player& p = Hero(0, kRusk);
    // Sound 406 belongs to frames 10 and 15 of this animation, which the usual eight frames would
    // never reach.
    SetFrameCount(anim_set::RUSK2, 1, 20); // eaten by tick 530: the bird flies off
    const int32_t visit_tick = TickDrawing(7);
    game_ticks = visit_tick - 1;
    p.idle_ticks = 140;
    Tick();
    ASSERT_EQ(p.idle_anim, 35);
    EXPECT_EQ(Offset(p), 35);
    EXPECT_EQ(p.idle_ticks, 141); // the visit keeps the idle clock
    int32_t reach_at = 0, eat_at = 0;
    for (int t = 0; t < 700 && p.idle_anim == 35; ++t) {
        Tick();
        // The visit borrows animations from Rusk's second set, so the whole record number is
        // compared, not the offset in the form's set.
        if (!reach_at && p.anim == Anim(anim_set::RUSK2, 0)) reach_at = p.idle_ticks;
        if (!eat_at && p.anim == Anim(anim_set::RUSK2, 1)) eat_at = p.idle_ticks;
        EXPECT_EQ(p.direction, 1);
    }
    EXPECT_EQ(reach_at, 280);
    EXPECT_EQ(eat_at, 350);
    EXPECT_EQ(p.idle_anim, 33);
    EXPECT_EQ(p.idle_prop_ticks, 349); // the bird leaves: it was not eaten past 558
    EXPECT_EQ(p.idle_ticks, 0);
    EXPECT_EQ(std::count_if(sounds_.begin(), sounds_.end(),
                            [](const std::string& x) { return x.find(":406") != std::string::npos; }),
              2); // frames 10 and 15
    // 71 ticks from an idle count of 0 stay well below the 141 at which this test gets its draws,
    // so nothing new is chosen while the bird leaves.
    for (int t = 0; t < 71; ++t) Tick();
    EXPECT_EQ(p.idle_prop_ticks, 0);
    EXPECT_EQ(p.idle_prop_offset, 1);
    // The same draw later chooses nothing.
    game_ticks = visit_tick - 1;
    p.idle_ticks = 140;
    p.anim = Anim(kRusk, 76);
    Tick();
    EXPECT_EQ(p.idle_anim, 33);
    EXPECT_EQ(Offset(p), 76);
    EXPECT_EQ(p.idle_ticks, 0);
}

TEST_F(HeroStatesTest, RusksIdlePropSpawnsItsObject) {
    AllocateObjectArray();
    // Any player but the first will do: the creator word is 0x8000 plus the player number, and 3
    // makes the number visible as 0x8003.
    Player& p = Hero(3, kRusk);
    const int32_t prop_tick = TickDrawing(5);
    game_ticks = prop_tick - 1;
    p.idle_ticks = 140;
    Tick(3);
    EXPECT_EQ(p.idle_anim, 37);
    EXPECT_EQ(Offset(p), 37);
    int found = 0;
    for (int s = 1; s < object_capacity; ++s)
        if (objects[s].proc == Behaviour::RuskIdlePropBehaviour) {
            ++found;
            EXPECT_EQ(objects[s].creator, 0x8003);
            EXPECT_EQ(objects[s].x, p.x);
            EXPECT_EQ(objects[s].type, 0); // the template table is empty here
        }
    EXPECT_EQ(found, 1);
}

TEST_F(HeroStatesTest, TheFrogsTransformationShowsTheChosenHero) {
    for (int32_t character : {kPell, kRusk}) {
        Player& p = Hero(0, kFrog);
        // The form stays the frog, so the offsets count in the frog's set; only character decides
        // between +3 for Pell and +10 for Rusk.
        p.character = character;
        p.morph_ticks = 140;
        p.run = 3;
        p.dash = 5;
        std::vector<int> offsets;
        for (int t = 0; t < 70; ++t) {
            Tick();
            if (offsets.empty() || offsets.back() != Offset(p)) offsets.push_back(Offset(p));
        }
        EXPECT_EQ(offsets, std::vector<int>{character == kPell ? 3 : 10});
        EXPECT_EQ(p.frame_index, 7);
        EXPECT_EQ(p.anim_delay, 256);
        EXPECT_EQ(p.run, 0);
        EXPECT_EQ(p.dash, 0);
    }
}

TEST_F(HeroStatesTest, TheFrogHopsJumpsAndLands) {
    Player& p = Hero(0, kFrog);
    // Going up, the frame of +5 follows the speed, not time: -7 px shows frame 0, -5 px frame 1,
    // -4 and -2 px frame 2. From -1 px to just under 1 px the frog shows +4, from 1 px on +0. A
    // frame of -1 means it is not checked.
    struct Case {
        int32_t speed_y;
        int offset, frame;
    } air[] = {{Px(-7), 5, 0}, {Px(-5), 5, 1}, {Px(-4), 5, 2}, {Px(-2), 5, 2}, {Px(-1), 4, -1}, {Px(1) - 1, 4, -1},
               {Px(1), 0, -1}};
    for (const Case& c : air) {
        p.in_air = 1;
        p.speed_y = c.speed_y;
        Tick();
        EXPECT_EQ(Offset(p), c.offset) << c.speed_y;
        if (c.frame >= 0) {
            EXPECT_EQ(p.frame_index, c.frame);
        }
    }
    p.in_air = 0;
    p.speed_y = 0;
    p.prev_speed_y = Px(5);
    sounds_.clear();
    Tick();
    EXPECT_EQ(Offset(p), 6);
    EXPECT_EQ(sounds_.size(), 1u); // a croak
    p.prev_speed_y = 0;
    // Ends the landing by hand instead of playing it out, so the next tick is free to choose the
    // shot.
    p.anim_locked = 0;
    p.fire_ticks = 10;
    p.weapon = 1;
    Tick();
    EXPECT_EQ(Offset(p), 7);
    p.fire_ticks = 100;
    p.idle_ticks = 0;
    Tick();
    EXPECT_EQ(Offset(p), 2);
    EXPECT_EQ(p.anim_delay, 256);
}

TEST_F(HeroStatesTest, TheBirdComesBackAsABirdOrEndsTheGame) {
    AllocateObjectArray();
    // With lives left the bird returns after its 57 ticks of death. Without any, mode 0 ends the
    // game with 0x8005, while mode 2 sets no exit code and the bird stays on the last death frame,
    // so there the tick limit ends the loop.
    struct Case {
        int32_t mode, lives, exit_code;
    } cases[] = {{0, 2, 0}, {0, 0, 0x8005}, {2, 0, 0}, {1, 1, 0}};
    for (const Case& c : cases) {
        game_mode = c.mode;
        level_exit_code = 0;
        Player& p = Hero(0, kBird);
        p.lives = c.lives;
        p.energy = 0;
        p.restart_x = Px(64);
        p.restart_y = Px(32);
        p.boss = 1;
        p.has_companion_bird = 1;
        const int obj = SpawnObject(Px(10), Px(10), 100, 0x4000);
        objects[obj].proc = Behaviour::RuskIdlePropBehaviour;
        int ticks = 0;
        while (p.energy == 0 && level_exit_code == 0 && ticks < 100) ++ticks, Tick();
        EXPECT_EQ(p.carrier, 1);
        if (c.lives > 0) {
            EXPECT_EQ(ticks, 8 * 7 + 1);
            EXPECT_EQ(p.form, kBird);
            EXPECT_EQ(p.energy, 5);
            // Set to -350 by the return and moved one step by Advance in the same tick.
            EXPECT_EQ(p.invulnerable, -349);
            EXPECT_EQ(p.x, Px(64));
            EXPECT_EQ(p.boss, 0);
            EXPECT_EQ(p.has_companion_bird, 0);
            // Coming back clears the object spawned above. In the cases without a return it is
            // still there and the test frees it itself, so it does not stay behind for the next
            // case.
            EXPECT_EQ(objects[obj].proc, Behaviour::None);
            Tick();
            EXPECT_EQ(Offset(p), 9);
        } else {
            EXPECT_EQ(level_exit_code, c.exit_code);
            EXPECT_EQ(Offset(p), 5);
            EXPECT_EQ(p.frame_index, 7);
            EXPECT_EQ(objects[obj].proc, Behaviour::RuskIdlePropBehaviour);
            objects[obj].proc = Behaviour::None;
        }
    }
}

TEST_F(HeroStatesTest, ABirdAtTheLevelEndEndsTheGame) {
    for (int32_t mode : {0, 1, 2}) {
        game_mode = mode;
        level_exit_code = 0;
        level_state.level_end_mode = 1;
        Player& p = Hero(0, kBird);
        // Three ticks more than the 57 a locked animation of eight frames of seven ticks needs.
        for (int t = 0; t < 60; ++t) Tick();
        EXPECT_EQ(level_exit_code, mode < 2 ? 5 : 0x8005);
        EXPECT_EQ(Offset(p), 5);
    }
    level_state.level_end_mode = 0;
}

TEST_F(HeroStatesTest, TheBirdChargesSwoopsAndRecoils) {
    Player& p = Hero(0, kBird);
    p.fire_held = 1;
    p.speed_x = Px(-3);
    Tick();
    EXPECT_EQ(Offset(p), 1);
    // The charge drives the bird the way it is already flying: -3 px becomes -4 px although it
    // faces right.
    EXPECT_EQ(p.speed_x, Px(-4));
    EXPECT_EQ(p.speed_y, 0);
    p.input_vertical = 1;
    Tick();
    EXPECT_EQ(Offset(p), 0);
    EXPECT_EQ(p.speed_y, Px(4));
    p.fire_held = 0;
    Tick();
    EXPECT_EQ(Offset(p), 9);
    p.hurt = 70;
    p.speed_x = Px(3);
    p.speed_y = 0;
    Tick();
    EXPECT_EQ(Offset(p), 10);
    // Half the speed turned round and 2 px against the facing: -1.5 - 2 = -3.5 px, as in the
    // heroes' bounce.
    EXPECT_EQ(p.speed_x, -Px(3) / 2 - Px(2));
    EXPECT_EQ(p.speed_y, Px(-4));
    Tick();
    EXPECT_EQ(p.speed_y, Px(-4) + 0x4000);
    while (p.hurt > 0) Tick();
    EXPECT_EQ(p.invulnerable, -209);
}

} // namespace

namespace {

// Records from save games and peers may hold anything: every branch takes
// such words without overflowing or reading outside the object array.
TEST_F(HeroStatesTest, RecordsWithExtremeWordsRunEveryBranchSafely) {
    // Nothing is expected of the resulting records: the test passes when every call comes back,
    // and a memory or overflow checker would report the rest.
    AllocateObjectArray();
    for (int32_t form : {kPell, kRusk, kBird, kFrog, 200, -7}) {
        for (uint8_t fill : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            // The tests decide in order: opening the gates one by one reaches each branch.
            for (int gates = 0; gates <= 16; ++gates) {
                Player& p = players[0];
                memset(&p, fill, sizeof p);
                p.form = form;
                // Listed in the order the routine tests them, since clearing the first few words
                // is what lets the next one decide. With 5 gates open, the transformation, the
                // warp and the hurt are 0, both pole words are -1, and launch_ticks still holds
                // the fill.
                int32_t* const gate_words[] = {&p.morph_ticks, &p.warp_request, &p.hurt, &p.hpole_ticks,
                                               &p.vpole_ticks, &p.launch_ticks, &p.spin_ticks, &p.swimming,
                                               &p.carrier, &p.special_move, &p.rider, &p.slope,
                                               &p.hang, &p.launched_by, &p.in_air, &p.speed_y};
                for (int g = 0; g < gates && g < 16; ++g) *gate_words[g] = (g == 3 || g == 4) ? -1 : 0;
                // Death is tested after the transformation and the warp, so exactly two open gates
                // with no energy reach it. With more gates the player needs energy, or the later
                // branches would never be reached.
                p.energy = static_cast<int8_t>(gates > 2 ? 5 : gates == 2 ? 0 : p.energy);
                for (int t = 0; t < 3; ++t) {
                    ++game_ticks;
                    if (form == kBird)
                        UpdateBirdPlayerState(0);
                    else if (form == kFrog)
                        UpdateFrogPlayerState(0);
                    else
                        UpdatePlayerState(0);
                    TakeSounds();
                }
            }
        }
    }
    UpdatePlayerState(-1);
    UpdatePlayerState(32);
    UpdateBirdPlayerState(40);
    UpdateFrogPlayerState(-2);
}

} // namespace

namespace {

// One tick from a prepared record: the offset and delay each situation shows.
TEST_F(HeroStatesTest, EachSituationShowsItsAnimation) {
    AllocateObjectArray();
    struct Case {
        const char* name;
        void (*setup)(Player&);
        int offset, delay;
    };
    // Each setup changes only the words its situation needs on top of Hero's values. Neighbouring
    // rows often sit on two sides of one choice: a dash of 1 starts the rev-up with +58, 40 revs
    // with +59. Carried at idle tick 80, Pell shows +25, just as he does hanging between 71 and
    // 139.
    const Case cases[] = {
        {"transformation", [](Player& p) { p.morph_ticks = 100; }, 19, 7},
        {"swim rising starts", [](Player& p) { p.swimming = 1, p.speed_y = -Px(3); }, 84, 7},
        {"swim level", [](Player& p) { p.swimming = 1, p.speed_y = Px(2), p.speed_x = Px(2); }, 82, 6},
        {"swim sinking", [](Player& p) { p.swimming = 1, p.speed_y = Px(3); }, 83, 7},
        {"flying", [](Player& p) { p.carrier = 1; }, 28, 4},
        {"flying, firing", [](Player& p) { p.carrier = 1, p.fire_ticks = 3; }, 30, 17},
        {"flying, after a shot", [](Player& p) { p.carrier = 1, p.fire_ticks = 50; }, 29, 5},
        {"airboard", [](Player& p) { p.carrier = -1; }, 1, 6},
        {"carried, Pell", [](Player& p) { p.carrier = 5, p.idle_ticks = 80; }, 25, 7},
        {"carried, firing up", [](Player& p) { p.carrier = 5, p.fire_ticks = 0, p.fire_pose = 8; }, 23, 17},
        {"uppercut start", [](Player& p) { p.special_move = 9; }, 79, 256},
        {"uppercut rise", [](Player& p) { p.special_move = 40; }, 77, 4},
        {"carrying a rider", [](Player& p) { p.rider = 0x8001; }, 44, 12},
        {"after the throw", [](Player& p) { p.rider = 30; }, 45, 4},
        {"slope walk", [](Player& p) { p.slope = 1, p.speed_x = Px(3); }, 68, 8},
        {"slope fast run", [](Player& p) { p.slope = -1, p.speed_x = -Px(9), p.run = 1; }, 71, 2},
        {"slope, reversed", [](Player& p) { p.slope = 1, p.speed_x = Px(3), p.input_reverse_len = 50; }, 55, 6},
        {"walking", [](Player& p) { p.speed_x = Px(3), p.accel_x = 12000, p.input_horizontal = 1; }, 68, 8},
        {"running", [](Player& p) { p.speed_x = Px(6), p.accel_x = 24000, p.input_horizontal = 1; }, 70, 5},
        {"skid start", [](Player& p) { p.speed_x = Px(3); }, 73, 3},
        {"skidding", [](Player& p) { p.speed_x = Px(3), p.skid_ticks = 4; }, 72, 6},
        {"crouching", [](Player& p) { p.input_vertical = 1, p.crouch_ticks = 6, p.stomp_phase = 100; }, 6, 256},
        {"standing up", [](Player& p) { p.crouch_at = static_cast<uint32_t>(game_ticks) - 2; }, 6, 256},
        {"firing standing", [](Player& p) { p.fire_ticks = 5; }, 16, 17},
        {"firing upward", [](Player& p) { p.fire_ticks = 50, p.fire_pose = 8; }, 18, 5},
        {"reversed standing", [](Player& p) { p.input_reverse_len = 20; }, 80, 7},
        {"rev-up start", [](Player& p) { p.dash = 1; }, 58, 4},
        {"revving", [](Player& p) { p.dash = 40; }, 59, 5},
        {"dash release", [](Player& p) { p.dash = -1100, p.speed_x = Px(20), p.accel_x = 80 * 128; }, 60, 2},
        {"balancing", [](Player& p) { p.at_ledge = 1; }, 43, 5},
        {"jump straight up", [](Player& p) { p.in_air = 1, p.speed_y = -Px(5); }, 42, 8},
        {"double jump", [](Player& p) { p.in_air = 1, p.speed_y = -Px(5), p.double_jumped = 1; }, 75, 3},
        {"air shot", [](Player& p) { p.in_air = 1, p.speed_y = Px(2), p.fire_ticks = 2; }, 39, 17},
        {"falling straight", [](Player& p) { p.in_air = 1, p.speed_y = Px(2), p.stomp_phase = 121; }, 13, 8},
        {"falling forward", [](Player& p) { p.in_air = 1, p.speed_y = Px(2), p.speed_x = Px(2), p.stomp_phase = 121; }, 61, 8},
        {"hovering", [](Player& p) { p.in_air = 1, p.speed_y = Px(1), p.hover = 30, p.stomp_phase = 121; }, 28, 4},
        {"stomp wind-up", [](Player& p) { p.in_air = 1, p.speed_y = 0x1000, p.stomp_phase = 20; }, 75, 4},
        {"stomp falling", [](Player& p) { p.in_air = 1, p.speed_y = 0xA0000, p.stomp_phase = 41; }, 14, 1},
        {"thrown up", [](Player& p) { p.in_air = 1, p.launched_by = 0x8001, p.speed_y = -Px(7); }, 75, 3},
        {"hanging, moving", [](Player& p) { p.hang = 1, p.speed_x = Px(1); }, 11, 4},
        {"hanging, firing", [](Player& p) { p.hang = 2, p.fire_ticks = 1, p.speed_x = Px(1); }, 27, 17},
    };
    for (const Case& c : cases) {
        Player& p = Hero(0, kPell);
        // Runs before the clock moves, so a stamp of game_ticks - 2 is three ticks old when the
        // routine reads it.
        c.setup(p);
        // The idle count is not raised, so the routine sees exactly what the setup left.
        Tick(0, false);
        EXPECT_EQ(Offset(p), c.offset) << c.name;
        EXPECT_EQ(p.anim_delay, c.delay) << c.name;
    }
}

TEST_F(HeroStatesTest, SkidsEndRevUpsSparkAndStompsLookDown) {
    Player& p = Hero(0, kPell);
    p.speed_x = Px(2);
    for (int t = 0; t < 40; ++t) Tick(0, false); // +73 runs its 32 ticks, then +72
    EXPECT_EQ(p.skid_ticks, 40);
    EXPECT_EQ(Offset(p), 72);
    // Half a pixel a tick is slow enough to end the skid: the locked stop +74 starts on this tick,
    // and the count goes back to 0 on the next.
    p.speed_x = Px(1) / 2;
    Tick(0, false);
    EXPECT_EQ(Offset(p), 74);
    EXPECT_EQ(p.anim_locked, 1);
    Tick(0, false);
    EXPECT_EQ(p.skid_ticks, 0);

    // A rev-up above 35 throws a spark from the feet each tick.
    p = Hero(0, kPell);
    p.dash = 36;
    // The routine is called directly here because Tick reseeds the random table, which would hide
    // whether the routine itself drew from it.
    const uint32_t index_before = random_index;
    ++game_ticks;
    UpdatePlayerState(0);
    EXPECT_NE(random_index, index_before); // the spark drew its speeds
    EXPECT_EQ(Offset(p), 59);

    // A stomp moves the view down and plays its whoosh at phase 40.
    p = Hero(0, kPell);
    p.in_air = 1;
    p.speed_y = 0x1000;
    p.look_offset = -10;
    sounds_.clear();
    // The phase is set by hand on every tick, so each value from 0 to 41 is seen exactly once and
    // the whoosh can sound only once. The view needs 2 + 5 + 19 = 26 of these 42 ticks to reach 60
    // and then stays there.
    for (int32_t phase = 0; phase <= 41; ++phase) {
        p.stomp_phase = phase;
        Tick(0, false);
    }
    EXPECT_EQ(p.look_offset, 60); // -10, -4, 2, then 4 a tick to 22, then 2 a tick up to 60
    ASSERT_EQ(sounds_.size(), 1u);
    EXPECT_NE(sounds_[0].find(":83"), std::string::npos);
}

} // namespace

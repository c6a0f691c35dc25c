// The player's controls, the per-tick driver, the resets and the death
// sequence, on bare player records.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/behaviours.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/player.h"
#include "game/player_driver.h"
#include "game/sound_channels.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tests/game/game_level_fixture.h"
#include "tools/game_fakes.h"

namespace {

using namespace game_test;

constexpr uint8_t kFire = 0x02, kChange = 0x04, kJump = 0x08, kRun = 0x10;
constexpr uint8_t kRight = 0x01, kLeft = 0x0F;

struct DriverLog {
    int moves = 0;
    int states = 0;
    std::vector<int32_t> shots; // fire_ticks of the player when each shot went
};
DriverLog& Log() {
    static DriverLog log;
    return log;
}

class PlayerDriverTest : public GameLevelFixture {
protected:
    void SetUp() override {
        GameLevelFixture::SetUp();
        saved_calls_ = player_driver_calls;
        Log() = DriverLog{};
        player_driver_calls.move_player = [](int) { ++Log().moves; };
        player_driver_calls.update_player_state = [](int) { ++Log().states; };
        player_driver_calls.update_bird_player_state = [](int) { ++Log().states; };
        player_driver_calls.update_frog_player_state = [](int) { ++Log().states; };
        player_driver_calls.fire_from_gun_spot = [](int player, int32_t) {
            Log().shots.push_back(players[player].fire_ticks);
        };
        AllocateObjectArray();
        game_ticks = 1000;
        level_exit_code = 0;
        local_player_count = 1;
        saved_music_volume_ = music_volume;
        memset(sound_channels, 0, sizeof sound_channels);
    }
    void TearDown() override {
        player_driver_calls = saved_calls_;
        game_ticks = 0;
        level_exit_code = 0;
        local_player_count = 0;
        music_volume = saved_music_volume_;
        memset(sound_channels, 0, sizeof sound_channels);
        GameLevelFixture::TearDown();
    }

    // Player 0 as a new game leaves Pell, standing still on the floor.
    static Player& Hero(int32_t form = anim_set::PELL) {
        Player& p = players[0];
        p.character = form;
        ResetPlayer(0);
        PreparePlayerForLevel(0);
        p.free_left = p.free_right = p.free_above = 1;
        p.stomp_phase = 50;
        return p;
    }

    // One tick of the controls with the input bytes; returns them as rewritten.
    static std::pair<uint8_t, uint8_t> Apply(uint8_t directions, uint8_t buttons) {
        uint8_t in[2] = {directions, buttons};
        ApplyPlayerInput(0, in);
        return {in[0], in[1]};
    }

    PlayerDriverCalls saved_calls_;
    int32_t saved_music_volume_ = 0;
};

// --- Controls -------------------------------------------------------------------------------

TEST_F(PlayerDriverTest, FireThawsAFrozenPlayerByFreshPresses) {
    struct Case {
        uint8_t freeze, after;
    };
    for (const Case& c : {Case{8, 0}, Case{1, 0}, Case{9, 1}, Case{10, 2}, Case{17, 9}}) {
        Player& p = Hero();
        p.freeze = c.freeze;
        p.speed_x = Px(2);
        Apply(0, kFire);
        EXPECT_EQ(p.freeze, c.after) << int(c.freeze);
        EXPECT_EQ(p.speed_x, Px(2) * 31 / 32);
        // Holding fire takes nothing more; a fresh press does.
        if (c.after) {
            Apply(0, kFire);
            EXPECT_EQ(p.freeze, c.after);
            Apply(0, 0);
            Apply(0, kFire);
            EXPECT_EQ(p.freeze, c.after < 9 ? 0 : c.after - 8);
        }
    }
}

TEST_F(PlayerDriverTest, ADoubleTapOfRunStartsTheRevUpOnlyThreeToFourteenTicksApart) {
    for (int gap : {2, 3, 14, 15}) {
        Player& p = Hero();
        Apply(0, kRun);
        for (int t = 0; t < gap; ++t) Apply(0, 0);
        Apply(0, kRun);
        EXPECT_EQ(p.dash, gap >= 3 && gap <= 14 ? 1 : 0) << gap;
    }
}

TEST_F(PlayerDriverTest, ARevUpLeftAloneDashesWithItsChargeCappedAt80) {
    struct Case {
        int32_t charge, used; // used 0: it fizzles
    };
    for (const Case& c : {Case{20, 0}, Case{21, 21}, Case{80, 80}, Case{90, 80}}) {
        Player& p = Hero();
        p.direction = 1;
        p.dash = c.charge;
        p.run_release_ticks = 15;
        Apply(0, 0);
        if (c.used == 0) {
            EXPECT_EQ(p.dash, 0);
            EXPECT_EQ(p.speed_x, 0);
        } else {
            EXPECT_EQ(p.dash, (-250 - c.used) * 4) << c.charge;
            EXPECT_EQ(p.speed_x, c.used * kPx / 4);
            EXPECT_EQ(p.accel_x, c.used * 128);
        }
    }
    // While the run button is tapped the charge grows.
    Player& p = Hero();
    p.dash = 5;
    p.run_release_ticks = 3;
    Apply(0, 0);
    EXPECT_EQ(p.dash, 6);
}

TEST_F(PlayerDriverTest, ReleasingJumpCutsARiseInThreeBands) {
    struct Case {
        int32_t before, after;
    };
    for (const Case& c : {Case{-Px(3), -Px(3) + 0x8000}, Case{-0x8000, -0x4000}, Case{-0x2000, 0},
                          Case{Px(1), Px(1)}}) {
        Player& p = Hero();
        p.in_air = 1;
        p.speed_y = c.before;
        Apply(0, 0);
        EXPECT_EQ(p.speed_y, c.after) << c.before;
    }
    // A launched player keeps the whole rise.
    Player& p = Hero();
    p.in_air = 1;
    p.launched_by = 0x8001;
    p.speed_y = -Px(3);
    Apply(0, 0);
    EXPECT_EQ(p.speed_y, -Px(3));
}

TEST_F(PlayerDriverTest, JumpsFromTheFloorAndRuskDoubleJumpsStoppingSideways) {
    Player& p = Hero();
    p.speed_x = Px(2);
    Apply(0, kJump);
    // The speed left after this tick's slowing down lowers the jump.
    EXPECT_EQ(p.speed_y, -0xA0000 - (Px(2) - 8000) / 4);

    Player& r = Hero(anim_set::RUSK);
    r.in_air = 1;
    r.speed_y = Px(1);
    r.speed_x = Px(3);
    r.jump_release_ticks = 10;
    const int32_t y = r.y;
    Apply(0, kJump);
    EXPECT_EQ(r.speed_y, -Px(8));
    EXPECT_EQ(r.speed_x, 0);
    EXPECT_EQ(r.y, y - Px(4));
    EXPECT_EQ(r.double_jumped, 1);

    // Pell hovers instead.
    Player& h = Hero();
    h.in_air = 1;
    h.speed_y = Px(1);
    h.jump_release_ticks = 10;
    Apply(0, kJump);
    EXPECT_EQ(h.hover, 69);
    EXPECT_EQ(h.jump_release_ticks, 30);
}

TEST_F(PlayerDriverTest, FireCadenceOfHeldAndRepressedWeapons) {
    struct Case {
        int32_t weapon;
        std::string pattern; // per tick: F fire held, . released
        std::vector<int> shots;
    };
    const std::string held(80, 'F');
    const Case cases[] = {
        {1, held, {0, 36, 72}},
        {4, held, {0}},
        {4, "FFF.F.F", {0, 4, 6}},
        {1, "FFF.F....F", {0, 9}},
        {0, held, {0, 36, 72}},
    };
    for (const Case& c : cases) {
        Player& p = Hero();
        p.weapon = c.weapon;
        std::vector<int> shots;
        for (size_t t = 0; t < c.pattern.size(); ++t) {
            Apply(0, c.pattern[t] == 'F' ? kFire : 0);
            if (p.fire_ticks == 0) shots.push_back(static_cast<int>(t));
        }
        EXPECT_EQ(shots, c.shots) << c.weapon << " " << c.pattern;
    }
}

TEST_F(PlayerDriverTest, FireDoesNothingOnACrateOrAPushableBlock) {
    for (Behaviour b : {Behaviour::CrateBehaviour, Behaviour::PushableBlockBehaviour}) {
        Player& p = Hero();
        objects[5].proc = b;
        p.standing_on_object = 5;
        const auto in = Apply(0, kFire);
        EXPECT_EQ(in.second & kFire, 0);
        EXPECT_NE(p.fire_ticks, 0);
    }
    // A link to a free slot or outside the array is not followed.
    for (int32_t link : {6, -3, object_capacity, object_capacity + 100, 0x7FFFFFFF}) {
        Player& p = Hero();
        p.standing_on_object = link;
        Apply(0, kFire);
        EXPECT_EQ(p.fire_ticks, 0) << link;
    }
}

TEST_F(PlayerDriverTest, RaceInputIsClearedUntilTheStartOnTick350) {
    game_mode = kRaceMode;
    sound_enabled = 1;
    Player& p = Hero();
    game_ticks = 349;
    const auto in = Apply(kRight, kJump);
    EXPECT_EQ(in.first, 0);
    EXPECT_EQ(in.second & kJump, 0);
    EXPECT_EQ(p.speed_y, 0);
    EXPECT_EQ(p.finish_tick, 0);
    game_ticks = 350;
    Apply(kRight, kJump);
    EXPECT_EQ(p.finish_tick, 350);
    EXPECT_LT(p.speed_y, 0);
    bool start_bell = false;
    for (const SoundChannel& c : sound_channels) start_bell |= c.sound == 67;
    EXPECT_TRUE(start_bell);
    sound_enabled = 0;
}

TEST_F(PlayerDriverTest, WeaponChangeStepsToTheNextLoadedWeaponOnThePress) {
    Player& p = Hero();
    p.ammo[3] = 2;
    p.ammo[8] = 1;
    Apply(0, kChange);
    EXPECT_EQ(p.weapon, 3);
    Apply(0, kChange); // held
    EXPECT_EQ(p.weapon, 3);
    Apply(0, 0);
    Apply(0, kChange);
    EXPECT_EQ(p.weapon, 8);
    Apply(0, 0);
    Apply(0, kChange);
    EXPECT_EQ(p.weapon, 0);
    // A weapon number from outside counts as 0.
    p.weapon = 77;
    Apply(0, 0);
    Apply(0, kChange);
    EXPECT_EQ(p.weapon, 3);
}

TEST_F(PlayerDriverTest, BadLinksInARestoredRecordAreNotFollowed) {
    Player& p = Hero();
    p.held_by = object_capacity + 7;
    Apply(0, kJump);
    EXPECT_EQ(p.held_by, 0);
    for (int32_t carrier : {object_capacity + 1, 0x7FFFFFFF, 3}) {
        Player& q = Hero();
        q.carrier = carrier;
        Apply(kLeft, kFire | kJump);
        UpdatePlayer(0);
        EXPECT_EQ(q.carrier, 0) << carrier;
    }
    // On a platform of kind 4 the jump is the platform's; a platform word that
    // names neither a live slot nor a player counts as none.
    objects[9].proc = Behaviour::KillAnimBehaviour;
    struct Case {
        int32_t platform;
        bool jumps;
    };
    for (const Case& c : {Case{9, false}, Case{0x8000 + 2, false}, Case{object_capacity + 3, true},
                          Case{0x8000 + 32, true}, Case{10, true}}) {
        Player& q = Hero();
        q.platform = c.platform;
        q.platform_kind = 4;
        Apply(0, kJump);
        EXPECT_EQ(q.speed_y < 0, c.jumps) << c.platform;
    }
    // A rider link that is not a player is not thrown.
    Player& r = Hero();
    r.rider = 0x8000 + 40;
    Apply(0, kJump);
    EXPECT_EQ(r.rider, 0x8000 + 40);
}

// --- The driver -------------------------------------------------------------------------------

TEST_F(PlayerDriverTest, AFrozenPlayerIsMovedButHeldOtherwise) {
    Player& p = Hero();
    p.freeze = 3;
    p.frame_index = 2;
    UpdatePlayer(0);
    EXPECT_EQ(Log().moves, 1);
    EXPECT_EQ(Log().states, 0);
    EXPECT_EQ(p.freeze, 2);
    EXPECT_EQ(p.frame_index, 2);
}

TEST_F(PlayerDriverTest, AOneShotOf4FramesAtDelay3ShowsEachFrame4TicksAndStops) {
    static uint16_t frames[4] = {11, 12, 13, 14};
    const uint32_t anim = anims_in_use++;
    anim_records[anim] = AnimRecord{4, 0, frames};
    Player& p = Hero();
    p.anim = static_cast<uint16_t>(anim);
    p.anim_delay = 3;
    p.anim_locked = 1;
    // It stops at tick 16; from then on it is an ordinary animation again.
    for (int t = 1; t <= 19; ++t) {
        UpdatePlayer(0);
        const int expected = std::min(t / 4, 3);
        EXPECT_EQ(p.frame_index, expected) << t;
        EXPECT_EQ(p.frame, frames[expected]) << t;
        EXPECT_EQ(p.anim_locked, t < 16 ? 1 : 0) << t;
    }
    // Looping, it starts again; a changed animation with a stale index starts at 0.
    p.frame_index = 3;
    p.anim_ticks = 3;
    UpdatePlayer(0);
    EXPECT_EQ(p.frame_index, 0);
    p.frame_index = 9;
    UpdatePlayer(0);
    EXPECT_EQ(p.frame_index, 0);
}

TEST_F(PlayerDriverTest, TheFlamerFiresMoreOftenTheFasterThePlayerFalls) {
    struct Case {
        int32_t speed_y;
        size_t flames;
    };
    for (const Case& c : {Case{0, 6}, Case{Px(4), 8}, Case{-Px(8), 9}, Case{Px(12), 12}, Case{-Px(20), 36}}) {
        Player& p = Hero();
        p.weapon = 5;
        p.ammo[5] = 100;
        Log().shots.clear();
        for (int32_t t = 0; t <= 40; ++t) {
            p.fire_ticks = t;
            p.speed_y = c.speed_y;
            UpdatePlayer(0);
        }
        EXPECT_EQ(Log().shots.size(), c.flames) << c.speed_y;
        // Every flame tick costs a unit: fire_ticks 0 to 35.
        EXPECT_EQ(p.ammo[5], 100 - 36);
    }
    // The last unit fires and the weapon switches at once.
    Player& p = Hero();
    p.weapon = 5;
    p.ammo[5] = 1;
    p.powered[5] = 1;
    p.ammo[3] = 4;
    p.fire_ticks = 0;
    Log().shots.clear();
    UpdatePlayer(0);
    EXPECT_EQ(Log().shots.size(), 1u);
    EXPECT_EQ(p.ammo[5], 0);
    EXPECT_EQ(p.powered[5], 0);
    EXPECT_EQ(p.weapon, 3);
}

TEST_F(PlayerDriverTest, ADryWeaponGivesWayToTheNextLowerLoadedOneElseTheHighest) {
    struct Case {
        int32_t ammo2, ammo9, weapon;
    };
    for (const Case& c : {Case{5, 5, 2}, Case{0, 5, 9}, Case{0, 0, 0}}) {
        Player& p = Hero();
        p.weapon = 7;
        p.ammo[7] = 1;
        p.ammo[2] = c.ammo2;
        p.ammo[9] = c.ammo9;
        p.fire_ticks = 0;
        UpdatePlayer(0);
        EXPECT_EQ(p.ammo[7], 0);
        EXPECT_EQ(p.weapon, c.weapon);
    }
    // The plain gun refills and never runs dry; a shield makes its shots free.
    Player& p = Hero();
    p.ammo[0] = 1;
    p.fire_ticks = 0;
    UpdatePlayer(0);
    EXPECT_EQ(p.ammo[0], 100);
    EXPECT_EQ(p.weapon, 0);
    p.shield_ticks = 50;
    p.fire_ticks = 0;
    UpdatePlayer(0);
    EXPECT_EQ(p.ammo[0], 100);
}

TEST_F(PlayerDriverTest, TheUppercutNeedsRoomAbove) {
    Player& p = Hero();
    p.special_move = 1;
    p.free_above = 0;
    UpdatePlayer(0);
    EXPECT_EQ(p.special_move, 0);

    Player& q = Hero();
    q.special_move = 1;
    q.speed_x = Px(3);
    UpdatePlayer(0);
    EXPECT_EQ(q.special_move, 2);
    EXPECT_EQ(q.speed_x, 0);
    q.special_move = 15;
    UpdatePlayer(0);
    EXPECT_EQ(q.speed_y, (15 - 255) * 0x800);
    q.special_move = 45;
    UpdatePlayer(0);
    EXPECT_EQ(q.special_move, 0);
}

TEST_F(PlayerDriverTest, TheShieldFades128TicksAndThePositionIsRecorded) {
    Player& p = Hero();
    p.shield = 1;
    p.shield_ticks = 1;
    for (int t = 1; t <= 129; ++t) UpdatePlayer(0);
    EXPECT_EQ(p.shield, 1);
    EXPECT_EQ(p.shield_ticks, -128);
    UpdatePlayer(0);
    EXPECT_EQ(p.shield, 0);

    p.x = Px(300) + 5;
    p.y = Px(70);
    game_ticks = 130;
    UpdatePlayer(0);
    EXPECT_EQ(position_history[0][130 & 63], (70u << 16) | 300u);
}

// --- Resets -------------------------------------------------------------------------------------

TEST_F(PlayerDriverTest, ResetsByMode) {
    struct Case {
        int mode;
        bool fur_kept;
        int energy;
        int32_t team;
    };
    for (const Case& c : {Case{0, false, 5, 7}, Case{1, true, 5, 7}, Case{5, true, 3, 1}}) {
        game_mode = c.mode;
        Player& p = players[3];
        memset(&p, 0x5A, sizeof p);
        memset(p.name, 'N', sizeof p.name); // no NUL: only its 24 bytes are kept
        p.character = anim_set::RUSK;
        p.team = 7;
        ResetPlayer(3);
        EXPECT_EQ(std::string(p.name, sizeof p.name), std::string(24, 'N'));
        EXPECT_EQ(p.fur_colours[0], c.fur_kept ? 0x5A : 0) << c.mode;
        EXPECT_EQ(p.energy, c.energy);
        EXPECT_EQ(p.team, c.team);
        EXPECT_EQ(p.form, anim_set::RUSK);
        EXPECT_EQ(p.idle_anim, 34);
        EXPECT_EQ(p.local, 4);
        EXPECT_EQ(p.active, 2);
        EXPECT_EQ(p.fire_ticks, 1000);
        EXPECT_EQ(p.stomp_phase, 0x10000);
    }
    game_mode = kSinglePlayerMode;

    // The level start saves the equipment; the round start takes it all.
    for (bool round : {false, true}) {
        Player& p = Hero();
        p.ammo[4] = 9;
        p.powered[4] = 1;
        p.shield = 2;
        p.shield_ticks = 400;
        level_state.level_end_mode = 1;
        if (round) PreparePlayerForRound(0);
        else PreparePlayerForLevel(0);
        EXPECT_EQ(p.ammo[4], round ? 0 : 9);
        EXPECT_EQ(p.ammo_saved[4], round ? 0 : 9);
        EXPECT_EQ(p.powered_saved[4], round ? 0 : 1);
        EXPECT_EQ(p.ammo[0], 100);
        EXPECT_EQ(p.shield, round ? 0 : 2);
        EXPECT_EQ(level_state.level_end_mode, round ? 1 : 0);
        EXPECT_EQ(p.invulnerable, -210);
        level_state.level_end_mode = 0;
    }

    // A respawn takes the saved equipment and the highest loaded weapon.
    Player& p = Hero();
    p.weapon = 3;
    p.ammo_saved[3] = 4;
    p.ammo_saved[7] = 2;
    RestorePlayerForRespawn(0);
    EXPECT_EQ(p.weapon, 7);
    EXPECT_EQ(p.invulnerable, -350);

    // The bird: already a bird keeps its idle; a bird character resets into the bird.
    p.form = 8;
    p.idle_anim = 5;
    SetPlayerMorph(0, 8);
    EXPECT_EQ(p.idle_anim, 5);
    p.character = 8;
    p.form = anim_set::PELL;
    PreparePlayerForLevel(0);
    EXPECT_EQ(p.form, 8);
    EXPECT_EQ(p.idle_anim, 11);
}

// --- Death and respawn ------------------------------------------------------------------------

class DeathTest : public PlayerDriverTest {
protected:
    void SetUp() override {
        PlayerDriverTest::SetUp();
        for (int i = 0; i < 8; ++i) {
            saved_texts_[i] = language_strings[119 + i];
            language_strings[119 + i] = kTexts[i];
        }
        memcpy(saved_set_first_, anim_set_first, sizeof saved_set_first_);
        anim_set_first[anim_set::PELL] = 40;
        anim_set_first[anim_set::FROG] = 80;
    }
    void TearDown() override {
        for (int i = 0; i < 8; ++i) language_strings[119 + i] = saved_texts_[i];
        memcpy(anim_set_first, saved_set_first_, sizeof saved_set_first_);
        PlayerDriverTest::TearDown();
    }

    // The player dies and the death animation is played out.
    static Player& Died(int32_t form = anim_set::PELL) {
        Player& p = Hero(form);
        p.energy = 0;
        p.x = Px(500);
        p.restart_x = Px(64);
        p.restart_y = Px(96);
        RunDeathAndRespawn(0);
        p.anim_locked = 0;
        return p;
    }

    static constexpr const char* kTexts[8] = {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"};
    const char* saved_texts_[8] = {};
    uint32_t saved_set_first_[kAnimSetCount] = {};
};

TEST_F(DeathTest, TheDeathAnimationStartsWithTheMessageAndTheWait) {
    Player& p = Hero();
    p.energy = 0;
    p.speed_x = Px(2);
    p.speed_y = -Px(3);
    RunDeathAndRespawn(0);
    EXPECT_EQ(p.anim, 40 + 5);
    EXPECT_EQ(p.anim_locked, 1);
    EXPECT_EQ(p.anim_delay, 6);
    EXPECT_EQ(p.speed_x, 0);
    EXPECT_EQ(p.speed_y, 0);
    EXPECT_EQ(p.respawn_wait, 350);
    EXPECT_EQ(p.messages[0].kind, 7);
    EXPECT_EQ(std::string(p.messages[0].text).size(), 2u);
    EXPECT_EQ(p.messages[0].text[0], 't');
    // The frog's own animation and delay.
    Player& f = Hero(anim_set::FROG);
    f.energy = 0;
    RunDeathAndRespawn(0);
    EXPECT_EQ(f.anim, 80 + 1);
    EXPECT_EQ(f.anim_delay, 7);
}

TEST_F(DeathTest, EachOutcomeWhenTheAnimationHasEnded) {
    // Multiplayer during the level end: the round is over.
    game_player_count = 2;
    Player& a = Died();
    level_state.level_end_mode = 1;
    RunDeathAndRespawn(0);
    EXPECT_EQ(level_exit_code, 0x8006);
    EXPECT_EQ(a.anim_delay, 256);
    level_state.level_end_mode = 0;
    game_player_count = 1;
    level_exit_code = 0;

    // No lives left in single player: game over.
    Player& b = Died();
    b.lives = -1;
    RunDeathAndRespawn(0);
    EXPECT_EQ(level_exit_code, 0x8005);
    EXPECT_EQ(b.respawn_wait, 0);
    level_exit_code = 0;

    // No lives left in battle: the player stays dead.
    game_mode = kBattleMode;
    Player& c = Died();
    c.lives = -1;
    RunDeathAndRespawn(0);
    RunDeathAndRespawn(0);
    EXPECT_EQ(level_exit_code, 0);
    EXPECT_EQ(c.energy, 0);
    EXPECT_EQ(c.respawn_wait, 350);

    // Finished the round in battle: nothing yet.
    Player& d = Died();
    d.finished_ticks = 5;
    RunDeathAndRespawn(0);
    EXPECT_EQ(d.energy, 0);

    // A frog in battle comes back on the restart point.
    Player& e = Died(anim_set::FROG);
    RunDeathAndRespawn(0);
    EXPECT_EQ(e.energy, 5);
    EXPECT_EQ(e.x, Px(64));
    EXPECT_EQ(e.form, anim_set::FROG); // character
    game_mode = kSinglePlayerMode;

    // Single player: the level's objects start afresh and the player returns.
    const int slot = SpawnObject(Px(100), Px(100), 0, 0);
    objects[slot].proc = Behaviour::KillAnimBehaviour;
    Player& f = Died();
    RunDeathAndRespawn(0);
    EXPECT_EQ(f.energy, 5);
    EXPECT_EQ(f.x, Px(64));
    EXPECT_EQ(f.y, Px(96));
    EXPECT_EQ(f.respawn_wait, 0);
    EXPECT_EQ(f.invulnerable, -350);
    EXPECT_EQ(f.camera_snap, 1);
    EXPECT_EQ(objects[slot].proc, Behaviour::None);
}

// Single player puts back the counts of the last checkpoint, and the level's
// pickups come back with it. In a network game the pickups stay gone and the
// server and the other machines keep the counts they raised, so a respawn
// keeps them too: the owner's machine alone dropping to the saved 0 left a
// battle's gem value parted from everyone else's for the rest of the round.
TEST_F(DeathTest, ARespawnPutsBackTheSavedCountsOnlyOutsideANetworkGame) {
    struct Case {
        const char* what;
        int32_t mode, connection, gem_value;
    } const cases[] = {
        {"single player", 0, 0, 3},
        {"network battle", 2, 1, 22},
        {"network treasure hunt", 4, 1, 22},
        {"network cooperative", 1, 1, 22},
    };
    for (const Case& c : cases) {
        game_mode = c.mode;
        MultiplayerConnection = c.connection;
        // A frog comes back on the restart point, so no level start is needed.
        Player& p = Died(anim_set::FROG);
        p.pickup_counts_saved[0] = 1;
        p.pickup_counts_saved[1] = 3;
        p.pickup_counts[0] = 7;
        p.pickup_counts[1] = 22;
        RunDeathAndRespawn(0);
        EXPECT_EQ(p.energy, 5) << c.what;
        EXPECT_EQ(p.pickup_counts[1], c.gem_value) << c.what;
        EXPECT_EQ(p.pickup_counts[0], c.connection ? 7 : 1) << c.what;
    }
    game_mode = kSinglePlayerMode;
    MultiplayerConnection = 0;
}

TEST_F(DeathTest, TheMusicFadesDuringTheDeathAndRestartsOnRespawn) {
    for (bool same_tune : {true, false}) {
        RecordingSoundLayer sounds;
        snprintf(current_music_name, sizeof current_music_name, "%s", "tune.w7b");
        memset(level_info.music, 0, sizeof level_info.music);
        memcpy(level_info.music, same_tune ? "tune.w7b" : "other.w7b", same_tune ? 8 : 9);
        music_volume = saved_music_volume = 100;
        Player& p = Hero();
        p.energy = 0;
        RunDeathAndRespawn(0);
        RunDeathAndRespawn(0);
        EXPECT_EQ(music_volume, 92);
        EXPECT_EQ(saved_music_volume, 100) << "the player's own volume stays";
        p.anim_locked = 0;
        sounds.lines.clear();
        RunDeathAndRespawn(0);
        EXPECT_EQ(music_volume, 100);
        std::vector<std::string> calls;
        for (const std::string& line : sounds.lines) calls.push_back(line.substr(line.find(' ') + 1));
        const std::vector<std::string> expected =
            same_tune ? std::vector<std::string>{"ApplySoundVolumes music=100", "StopMusic", "RewindMusic", "StartMusic",
                                                 "FadeSoundVolumes flags=1"}
                      : std::vector<std::string>{"ApplySoundVolumes music=100", "StopMusic", "UnloadMusic",
                                                 "LoadMusic name=other.w7b", "StartMusic", "FadeSoundVolumes flags=1"};
        EXPECT_EQ(calls, expected);
    }
}

// The pause menu's sound page sets the player's volume during the fade: that
// one comes back when the animation ends, not the one it began with.
TEST_F(DeathTest, AVolumeChosenDuringTheFadeIsTheOneThatComesBack) {
    RecordingSoundLayer sounds;
    music_volume = saved_music_volume = 100;
    Player& p = Hero();
    p.energy = 0;
    RunDeathAndRespawn(0);
    music_volume = saved_music_volume = 40;
    RunDeathAndRespawn(0);
    EXPECT_EQ(music_volume, 36);
    p.anim_locked = 0;
    RunDeathAndRespawn(0);
    EXPECT_EQ(music_volume, 40);
}

} // namespace

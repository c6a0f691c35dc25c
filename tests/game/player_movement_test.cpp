/*
 * Runs player movement on small levels written as text: falling, belts, steps, vines, water,
 * player collisions, breakable blocks, tile events and remote prediction. A test loads a level,
 * places a player with Standing, calls one movement function and compares the player, object or
 * level fields it changed. Load must come before Standing's player is moved, since movement reads
 * the loaded map. Positions and speeds are fixed point with whole pixels above bit 16, so many
 * checks shift right by 16 to ignore the fraction. Players, level state and behaviour procedures
 * are globals shared between the tests.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/player.h"
#include "game/player_movement.h"
#include "resources/anim_sets.h"
#include "tests/game/game_level_fixture.h"

namespace {

using namespace game_test;

// Extra masks beside the test tiles: low steps of 8 and 9 px, and a tile
// whose picture is drawn but whose mask is empty.
enum MoveTile : uint16_t { kStep8 = kTestTileCount, kStep9, kNoMask, kMoveTileCount };

// Appends one picture and one mask per extra tile in enum order, so that the enum values serve as
// indexes into both lists. Pushing a tile without its mask would shift the later masks onto the
// wrong tiles.
TilesetDescription MoveTileset() {
    TilesetDescription d = TestTileset();
    for (uint16_t t = kTestTileCount; t < kMoveTileCount; ++t) {
        d.tiles.push_back(SolidTile(static_cast<uint8_t>(20 + t)));
        std::vector<uint32_t> rows;
        for (uint32_t y = 0; y < 32; ++y) {
            // Rows 24 to 31 make a step 8 px high and rows 23 to 31 one of 9 px. kNoMask matches
            // neither condition and keeps 32 empty rows.
            const bool solid = (t == kStep8 && y >= 24) || (t == kStep9 && y >= 23);
            rows.push_back(solid ? 0xFFFFFFFFu : 0);
        }
        d.masks.push_back(rows);
    }
    return d;
}

// 16 x 10 tiles; the floor is tile row 8 (its top at y 256).
constexpr int32_t kFloorTop = 256;
// The position of a player standing on a floor whose top row is top.
constexpr int32_t StandingY(int32_t top) { return Px(top) - 0x138001; }

class PlayerMovementTest : public GameLevelFixture {
protected:
    void SetUp() override {
        GameLevelFixture::SetUp();
        no_clip_mode = 0;
        return_snapshot_active = 0;
        pending_save_load = 0;
    }
    // Tests may finish with the return snapshot still active or a load pending, so these are
    // cleared here rather than at the end of each test. The return name is cleared here only.
    void TearDown() override {
        return_snapshot_active = 0;
        pending_save_load = 0;
        memset(return_level_name, 0, sizeof return_level_name);
        GameLevelFixture::TearDown();
    }

    // The level: rows of tiles above the floor come from `extra`, events after.
    void Load(const std::string& extra) {
        std::string d = "layer 3 16 10\n" + extra;
        LoadTestLevel(d, MoveTileset());
        // The bounds are taken from the map, so this has to follow the load; a later level would
        // otherwise keep the limits of the one before it.
        SetBoundsFromMap();
        AllocateObjectArray();
    }
    // Pads the given rows with empty ones up to eight, then adds two solid floor rows to reach the
    // ten that Load announces. More than eight given rows would push the floor down and break that
    // count, and events must be appended after this text.
    static std::string Rows(const std::vector<std::string>& above) {
        std::string s;
        for (const std::string& r : above) s += "row " + r + "\n";
        for (size_t i = above.size(); i < 8; ++i) s += "row . . . . . . . . . . . . . . . .\n";
        s += "row 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\nrow 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n";
        return s;
    }

    // Overwrites the whole player, so nothing from an earlier case survives, and returns a
    // reference into players. Calling it again for the same index therefore also resets references
    // obtained before.
    Player& Standing(int n, int32_t x) {
        Player& p = players[n];
        p = Player{};
        p.active = 1;
        p.form = p.character = 54;
        p.stomp_phase = 50;
        p.x = x;
        // StandingY takes off 19.5 px and one fraction unit: for the floor at 256 the result lies
        // just under 236.5, which is pixel 236.
        p.y = StandingY(kFloorTop);
        p.free_left = p.free_right = p.free_above = 1;
        p.direction = 1;
        // The hurt checks count down from these five points.
        p.energy = 5;
        return p;
    }
};

TEST_F(PlayerMovementTest, FallAndRiseStayWithinTheirPerTickLimits) {
    Load(Rows({}));
    Player& p = Standing(0, Px(100));
    p.y = Px(20);
    p.in_air = 1;
    int32_t last = p.y;
    for (int t = 0; t < 200; ++t) {
        MovePlayer(0);
        EXPECT_LE(p.y - last, Px(12));
        EXPECT_GE(p.y - last, 0);
        last = p.y;
    }
    EXPECT_EQ(p.in_air, 0);
    EXPECT_EQ(p.speed_y, 0);
    // Only the whole pixel is compared, as the fraction left after a landing may differ from the
    // one StandingY gives.
    EXPECT_EQ(p.y >> 16, (StandingY(kFloorTop) >> 16));

    // A jump of -32 px per tick still climbs at most 8 px.
    p.speed_y = Px(-32);
    p.accel_y = 0;
    p.in_air = 1;
    last = p.y;
    MovePlayer(0);
    EXPECT_EQ(p.y - last, Px(-8));
    // The limit clips the distance moved and not the speed, which stays at -32 px and merely gains
    // one tick of gravity, 0x6000 or 0.375 px.
    EXPECT_EQ(p.speed_y, Px(-32) + 0x6000);
}

TEST_F(PlayerMovementTest, ConveyorsPushAStandingPlayerByTheirParameter) {
    // Belts under (x + 15 px, y + 20 px) for a player at x 100 px: column 3, row 8.
    for (uint32_t type : {10u, 11u}) {
        // The event word holds the type in its low bits and the parameter from bit 12 up, so 5u <<
        // 12 asks for a push of 5 px.
        Load(Rows({}) + "event 3 8 " + std::to_string(type | (5u << 12)) + "\n");
        Player& p = Standing(0, Px(100));
        // Three ticks keep the probed point on the belt: moving right it starts the ticks at 115,
        // 120 and 125 px, all in column 3 (96 to 127). After the third it would be at 130, in
        // column 4.
        for (int t = 0; t < 3; ++t) {
            const int32_t before = p.x;
            MovePlayer(0);
            EXPECT_EQ(p.x - before, type == 10 ? 0x50000 : -0x50000) << "event " << type << " tick " << t;
            EXPECT_EQ(p.in_air, 0);
        }
    }
}

TEST_F(PlayerMovementTest, StepsUpOnlyOntoLowObstacles) {
    struct Case {
        uint16_t tile;
        bool steps_up;
    };
    for (const Case c : {Case{kStep8, true}, Case{kStep9, false}}) {
        const std::string t = std::to_string(c.tile);
        // The obstacle fills columns 4 to 6 of row 7, x 128 to 223. Its top is at y 248 for the 8
        // px step and 247 for the 9 px one.
        Load(Rows({".", ".", ".", ".", ".", ".", ".", ". . . . " + t + " " + t + " " + t}));
        // The side probe one pixel ahead stops a walker whose next step does not
        // reach the obstacle with its body: arrive from 113 px.
        Player& p = Standing(0, Px(113));
        p.speed_x = Px(4);
        int32_t max_x = 0;
        for (int i = 0; i < 20; ++i) {
            MovePlayer(0);
            max_x = std::max(max_x, p.x >> 16);
            // Being blocked takes the speed away, so it is given back to make the walker try
            // again; otherwise the high step would be tested by a single attempt.
            if (p.speed_x == 0) p.speed_x = Px(4);
        }
        if (c.steps_up) {
            EXPECT_GT(max_x, 140) << "tile " << c.tile;
            EXPECT_LT(p.y >> 16, StandingY(kFloorTop) >> 16);
        } else {
            // One tick of 4 px from 113 reaches 117, and the high step lets the walker get no
            // further.
            EXPECT_LE(max_x, 117) << "tile " << c.tile;
            EXPECT_EQ(p.y >> 16, StandingY(kFloorTop) >> 16);
        }
    }
}

TEST_F(PlayerMovementTest, OneWayFloorLetsARisingPlayerThroughAndHoldsAFallingOne) {
    // A one-way platform over tile row 5 (y 160), columns 2 to 5.
    Load(Rows({".", ".", ".", ".", ".", ". . 1 1 1 1"}) + "event 2 5 1\nevent 3 5 1\nevent 4 5 1\nevent 5 5 1\n");
    Player& p = Standing(0, Px(112));
    p.in_air = 1;
    p.speed_y = Px(-12);
    bool passed = false;
    for (int t = 0; t < 200; ++t) {
        MovePlayer(0);
        // Standing on the platform means pixel 140, so y below Px(140) proves that the player has
        // risen past that height. A landing counts only after this, which keeps the start on the
        // floor from ending the loop.
        if (p.y < Px(140)) passed = true;
        if (passed && p.in_air == 0) break;
    }
    EXPECT_TRUE(passed);
    EXPECT_EQ(p.in_air, 0);
    EXPECT_EQ(p.y >> 16, StandingY(160) >> 16);
}

TEST_F(PlayerMovementTest, VinesAndHooksCatchARisingPlayer) {
    for (uint32_t event : {3u, 4u}) {
        // Columns 2 to 4 carry the event, so the tiles on both sides of the player's column 3
        // catch as well.
        Load(Rows({".", ".", ".", "1 1 1 1 1 1"}) + "event 2 3 " + std::to_string(event) + "\nevent 3 3 " +
             std::to_string(event) + "\nevent 4 3 " + std::to_string(event) + "\n");
        Player& p = Standing(0, Px(112));
        p.y = Px(140);
        p.in_air = 1;
        p.speed_y = Px(-5);
        p.speed_x = Px(1);
        MovePlayer(0);
        EXPECT_EQ(p.hang, event == 3 ? 1 : 2);
        EXPECT_EQ(p.speed_y, 0);
        // A hook (event 4) stops sideways motion, while a vine (event 3) leaves the 1 px speed as
        // it was.
        EXPECT_EQ(p.speed_x, event == 4 ? 0 : Px(1));
        // Rising 4.625 px to y 135: the head row 135 - 12 is the first vine row.
        EXPECT_EQ(p.y, Px(123 + 9));
    }
}

TEST_F(PlayerMovementTest, HurtingTilesHurtOnlyThroughSolidPixels) {
    // Column 3 of the floor row is a hurting tile with half a mask; column 10
    // one whose mask is empty, drawn just above the floor.
    Load(Rows({".", ".", ".", ".", ".", ".", ".", ". . . . . . . . . . " + std::to_string(kNoMask)}) +
         "event 10 7 2\n");
    // 330 px lies in column 10 (320 to 351), on the tile with the event but without solid pixels.
    Standing(0, Px(330));
    MovePlayer(0);
    EXPECT_EQ(players[0].hurt, 0);
    EXPECT_EQ(players[0].energy, 5);

    Load("row . . . .\nrow . . . .\nrow . . . .\nrow . . . .\nrow . . . .\nrow . . . .\nrow . . . .\nrow . . . .\n"
         "row 1 1 1 4 1 1 1 1 1 1 1 1 1 1 1 1\nrow 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\nevent 3 8 2\n");
    Player& p = Standing(0, Px(112));
    // 272 is 16 px below the floor top, halfway down tile row 8, so the player stands in the
    // hurting tile at column 3 and not on top of the row.
    p.y = StandingY(272);
    MovePlayer(0);
    // The level hurts: one point, and the hurt reaction starts.
    EXPECT_EQ(p.hurt, 70);
    EXPECT_EQ(p.energy, 4);
}

TEST_F(PlayerMovementTest, WaterEntrySplashesOnce) {
    Load(Rows({}));
    level_state.water_level = Px(100);
    Player& p = Standing(0, Px(100));
    p.y = Px(80);
    p.in_air = 1;
    int splashes = 0;
    for (int t = 0; t < 60; ++t) {
        const int32_t before = object_high_water;
        const int was = p.swimming;
        MovePlayer(0);
        // Counts the ticks on which swimming turns on, so a player who bobbed out of the water and
        // back in would be counted twice and fail the test.
        if (!was && p.swimming) ++splashes;
        (void)before;
    }
    EXPECT_EQ(splashes, 1);
    EXPECT_EQ(p.swimming, 1);
    // Below the line gravity is 0x400 a tick.
    p.in_air = 1;
    p.y = Px(150);
    p.speed_y = 0;
    MovePlayer(0);
    // Starting from zero speed shows one tick of gravity directly: 0x400, a twenty-fourth of the
    // 0x6000 used in air.
    EXPECT_EQ(p.speed_y, 0x400);
}

// --- Players against players ------------------------------------------------------------

TEST_F(PlayerMovementTest, PlayersMeetingSideBySideHopApart) {
    Load(Rows({}));
    game_player_count = 2;
    Player& p = Standing(0, Px(100));
    Player& q = Standing(1, Px(110));
    p.speed_x = Px(3);
    q.speed_x = Px(-2);
    // CollidePlayers receives the position the player is about to take and corrects it through the
    // pointers. The planned 103 px is only 7 px from the other player at 110, so it becomes 110 -
    // 16 = 94.
    int32_t nx = p.x + Px(3), ny = p.y;
    CollidePlayers(0, &nx, &ny);
    EXPECT_EQ(nx, q.x - Px(16));
    EXPECT_EQ(p.speed_y, Px(-5));
    EXPECT_EQ(q.speed_y, Px(-5));
    // The old speeds are replaced, not reversed: 3 and -2 become -5 and 5, directed away from each
    // other.
    EXPECT_EQ(p.speed_x, Px(-5));
    EXPECT_EQ(q.speed_x, Px(5));
}

TEST_F(PlayerMovementTest, StackingRidingStompingAndTeamMates) {
    Load(Rows({}));
    game_player_count = 2;

    // From below: held 24 px under the upper player, who rides.
    game_mode = kCooperativeMode;
    Player& p = Standing(0, Px(100));
    Player& q = Standing(1, Px(104));
    q.y = p.y - Px(20);
    int32_t nx = p.x, ny = p.y - Px(4);
    CollidePlayers(0, &nx, &ny);
    // The planned position is 16 px under the upper player, so the lower one is pushed down to 24
    // px, which is 4 px below where it started.
    EXPECT_EQ(ny, q.y + Px(24));
    EXPECT_EQ(q.platform, 0x8001);
    EXPECT_EQ(q.platform_kind, 3);
    // Both links read 0x8001, although platform leads from player 1 down to player 0 and rider
    // from player 0 up to player 1. The two fields therefore do not number players in the same
    // way.
    EXPECT_EQ(p.rider, 0x8001);

    // Battle: a stomp faster than 6 px hurts the lower player and bounces.
    memset(players, 0, sizeof players);
    game_mode = kBattleMode;
    Player& s = Standing(0, Px(100));
    Player& l = Standing(1, Px(100));
    s.y = l.y - Px(20);
    s.stomp_phase = 45;
    s.speed_y = Px(10);
    nx = s.x;
    ny = s.y + Px(10);
    CollidePlayers(0, &nx, &ny);
    // The planned 10 px drop is cancelled, so the stomper does not sink into the player below.
    EXPECT_EQ(ny, s.y);
    // Hurt by a player: two points.
    EXPECT_EQ(l.hurt, 70);
    EXPECT_EQ(l.energy, 3);
    EXPECT_EQ(s.hurt, 0);
    // The bounce is 13 px upward in total, and the phase returns from 45 to 50, the value Standing
    // gives a player who is not stomping.
    EXPECT_EQ(s.speed_y, Px(-8) - Px(5));
    EXPECT_EQ(s.stomp_phase, 50);

    // Capture the flag: team mates pass through each other.
    memset(players, 0, sizeof players);
    game_mode = kCaptureTheFlagMode;
    Player& a = Standing(0, Px(100));
    Player& b = Standing(1, Px(108));
    a.team = b.team = 1;
    a.speed_x = Px(3);
    nx = a.x + Px(3);
    ny = a.y;
    CollidePlayers(0, &nx, &ny);
    // 103 is 5 px from the team mate at 108, much closer than the 16 px forced on the players in
    // the side-by-side test.
    EXPECT_EQ(nx, Px(103));
    EXPECT_EQ(a.speed_x, Px(3));
}

// --- Breaking scenery -------------------------------------------------------------------

int breaks_run = 0;

TEST_F(PlayerMovementTest, SpeedBlocksBreakAboveEightPixelsPerTick) {
    Load(Rows({}));
    const int32_t frame = AddFrame(SolidFrame(32, 32, 16, 16));
    const uint16_t anim = AddAnim(frame);
    anim_set_first[anim_set::DESTSCEN] = anim - 1u;
    // The stub counts calls in a file-level variable because a lambda that captures nothing is
    // what converts to a plain function pointer. The former procedure is kept and put back after
    // the cases.
    const BehaviourProc old = SetBehaviourProc(Behaviour::DestructSceneryBehaviour, [](int) { ++breaks_run; });
    struct Case {
        int32_t speed_x, speed_y, block_dx;
        bool breaks;
    };
    // Exactly 8 px per tick is not enough; one fraction unit more is, in either direction. The
    // last two cases fix the sideways reach of a vertical hit: 15 px breaks and 16 does not,
    // although two frames 32 px wide would still overlap at that distance.
    const Case cases[] = {
        {Px(8), 0, 0, false},
        {Px(8) + 1, 0, 0, true},
        {-Px(8) - 1, 0, 0, true},
        {0, Px(8) + 1, Px(15), true},
        {0, Px(8) + 1, Px(16), false},
    };
    for (const Case& c : cases) {
        breaks_run = 0;
        ObjectTypeTable[150].proc = Behaviour::DestructSceneryBehaviour;
        ObjectTypeTable[150].anim = anim;
        const int slot = SpawnObject(Px(200) + c.block_dx, Px(200), 150, CREATOR_EVENT_MAP);
        ASSERT_GT(slot, 0);
        objects[slot].frame = frame;
        Player& p = Standing(0, Px(200));
        p.frame = frame;
        p.speed_x = c.speed_x;
        p.speed_y = c.speed_y;
        BreakScenery(0, Px(200), Px(200));
        EXPECT_EQ(breaks_run, c.breaks ? 1 : 0) << c.speed_x << " " << c.speed_y << " " << c.block_dx;
        // A hit runs the behaviour and marks the block for removal, while a miss leaves it in its
        // starting state.
        EXPECT_EQ(objects[slot].state, c.breaks ? STATE_KILL : STATE_START);
        EXPECT_EQ(p.x, Px(200));
        // Removed before the next case, so that one block at a time can be hit.
        RemoveObject(slot);
    }
    SetBehaviourProc(Behaviour::DestructSceneryBehaviour, old);
}

// --- Tile events under the centre --------------------------------------------------------

TEST_F(PlayerMovementTest, CentreEvents) {
    // The entries hold plain function pointers, so their lambdas capture nothing and work only on
    // the player passed in and on globals. A null prepare means that the standard player is
    // enough.
    struct Case {
        const char* what;
        uint32_t word;
        void (*prepare)(Player&);
        void (*check)(const Player&);
    };
    const Case cases[] = {
        {"horizontal pole grabs at the centre", 6, [](Player& p) { p.speed_x = Px(2); },
         [](const Player& p) {
             // The player enters at 10 px inside tile (4, 3) and is pulled to 15 px on both axes,
             // the middle of the tile. The next two cases start on the same pole, tile 3 * 16 + 4
             // = 52, and show that it may grab again at -6 but not at -5.
             EXPECT_EQ(p.hpole_ticks, 70);
             EXPECT_EQ(p.x, 4 * kTile + Px(15));
             EXPECT_EQ(p.y, 3 * kTile + Px(15));
             EXPECT_EQ(p.accel_x, Px(10));
         }},
        {"same pole held until -6", 6, [](Player& p) { p.pole_tile = 3 * 16 + 4; p.hpole_ticks = -5; },
         [](const Player& p) { EXPECT_EQ(p.hpole_ticks, -5); }},
        {"same pole again at -6", 6, [](Player& p) { p.pole_tile = 3 * 16 + 4; p.hpole_ticks = -6; },
         [](const Player& p) { EXPECT_EQ(p.hpole_ticks, 70); }},
        {"vertical pole", 7, [](Player& p) { p.speed_y = Px(-3); },
         [](const Player& p) {
             EXPECT_EQ(p.vpole_ticks, 70);
             // An upward speed of 3 px turns into an exit speed of 19, so 16 px are added in the
             // direction of travel.
             EXPECT_EQ(p.pole_exit_speed, Px(-19));
         }},
        {"morph back", 19, [](Player& p) { p.form = 46; }, [](const Player& p) {
             // Standing made 54 the player's character too, so this is the form to go back to.
             EXPECT_EQ(p.form, 54);
             EXPECT_EQ(p.morph_fx, -35);
         }},
        {"light level", 23 | (50u << 12), nullptr, [](const Player& p) { EXPECT_EQ(p.light_target, 32); }},
        {"left barrier", 24, [](Player& p) { p.camera_x = Px(77); }, [](const Player& p) {
             // The barrier sits at the left edge of the tile, 128 px, while the camera limit is
             // taken from wherever the camera is at that moment.
             EXPECT_EQ(p.min_x, 4 * kTile);
             EXPECT_EQ(p.camera_min_x, Px(77));
         }},
        {"echo", 27 | (9u << 12), nullptr, [](const Player&) { EXPECT_EQ(level_state.level_echo, 9); }},
        {"frog", 222, nullptr, [](const Player& p) {
             EXPECT_EQ(p.form, 46);
             EXPECT_EQ(p.morph_ticks, 140);
         }},
        {"water level now", 208 | (5u << 12) | (1u << 20), nullptr, [](const Player&) {
             EXPECT_EQ(level_state.water_target, 5 * kTile);
             // The parameter counts tiles, so 5 means 160 px. With bit 20 set the level itself
             // jumps there along with the target.
             EXPECT_EQ(level_state.water_level, 5 * kTile);
         }},
        {"level text shown once", 207 | (3u << 12) | (1u << 20), nullptr, [](const Player& p) {
             EXPECT_EQ(p.messages[0].kind, 6);
             EXPECT_EQ(p.messages[0].param, 3);
             EXPECT_EQ(p.messages[0].age, -420);
             // Bit 20 makes the event remove itself from the map, so the text cannot be triggered
             // twice.
             EXPECT_EQ(GetEventType(4, 3), 0u);
         }},
        {"level text beyond the 16", 207 | (40u << 12), nullptr,
         [](const Player& p) { EXPECT_EQ(p.messages[0].kind, 0); }},
        {"launcher without delay", 206 | (0x7Fu << 12) | (0x7Eu << 19), nullptr, [](const Player& p) {
             // The two speeds are signed 7-bit fields starting at bits 12 and 19: 0x7F reads as -1
             // and 0x7E as -2.
             EXPECT_EQ(p.speed_x, Px(-1));
             EXPECT_EQ(p.speed_y, Px(-2));
             EXPECT_EQ(p.input_lock, 17);
             EXPECT_EQ(p.launched_by, 1);
             EXPECT_EQ(p.launch_ticks, 35);
         }},
        {"launcher with delay waits", 206 | (3u << 29), nullptr, [](const Player& p) {
             // A negative tile marks a launch still waiting, here on tile 52. The delay of 3 from
             // bit 29 gives 105 ticks, 35 for each unit.
             EXPECT_EQ(p.launch_tile, -(3 * 16 + 4));
             EXPECT_EQ(p.launch_ticks, 105);
         }},
        {"trigger switch set", 246 | (7u << 12) | (1u << 17), nullptr,
         [](const Player& p) {
             EXPECT_EQ(trigger_states[7], 1);
             // The tile number stays in the low 16 bits and the switch number is packed above it,
             // so switch 7 adds 7 * 65536.
             EXPECT_EQ(p.pole_tile, (3 * 16 + 4) + 7 * 65536);
         }},
    };
    for (const Case& c : cases) {
        // Loaded anew for each case, because an event may erase itself or change the level state.
        // The switches are cleared separately.
        Load(Rows({}) + "event 4 3 " + std::to_string(c.word) + "\n");
        memset(trigger_states, 0, sizeof trigger_states);
        Player& p = Standing(0, 4 * kTile + Px(10));
        p.y = 3 * kTile + Px(10);
        if (c.prepare) c.prepare(p);
        SCOPED_TRACE(c.what);
        HandleCentreEvent(0);
        c.check(p);
    }
}

TEST_F(PlayerMovementTest, LevelExitsNameTheNextLevelSafely) {
    struct Case {
        const char* next;
        const char* expected;
    };
    // A file name with a path separator of either kind is refused and leaves the next level empty,
    // yet the level end starts just the same.
    const Case cases[] = {{"NEXT.w7l", "NEXT.w7l"}, {"..\\\\secret.w7l", ""}, {"a/b.w7l", ""}};
    for (const Case& c : cases) {
        Load(Rows({}) + "next " + c.next + "\nevent 4 3 17\n");
        Player& p = Standing(0, 4 * kTile + Px(10));
        p.y = 3 * kTile + Px(10);
        HandleCentreEvent(0);
        EXPECT_EQ(level_state.level_end_mode, 1);
        EXPECT_EQ(level_state.level_end_counter, 1);
        EXPECT_STREQ(level_state.current_level_file, c.expected) << c.next;
    }
    // Inside a level entered through the return snapshot: back to the return level.
    Load(Rows({}) + "event 4 3 18\n");
    return_snapshot_active = 1;
    strcpy(return_level_name, "HOME.w7l");
    Player& p = Standing(0, 4 * kTile + Px(10));
    p.y = 3 * kTile + Px(10);
    HandleCentreEvent(0);
    // With the snapshot active, the end mode is 2 and a load is requested, and the next level's
    // name comes from return_level_name and not from the level text.
    EXPECT_EQ(level_state.level_end_mode, 2);
    EXPECT_EQ(pending_save_load, 512);
    EXPECT_STREQ(level_state.current_level_file, "HOME.w7l");
}

TEST_F(PlayerMovementTest, FatalStopsAndTheLastColumn) {
    Load(Rows({}) + "event 4 3 26\nevent 5 3 " + std::to_string(230u | (9u << 12)) + "\nevent 15 3 19\n");
    Player& p = Standing(0, 4 * kTile + Px(10));
    p.y = 3 * kTile + Px(10);
    return_snapshot_active = 1;
    EXPECT_EQ(CatchFatal([] { HandleCentreEvent(0); }), "Secret level cannot warp to another secret level");
    // Turned off again so that the second stop comes from the warp itself: its number is 9 and the
    // level holds no target event.
    return_snapshot_active = 0;
    p.x = 5 * kTile + Px(10);
    EXPECT_NE(CatchFatal([] { HandleCentreEvent(0); }).find("No Warp Target found!"), std::string::npos);
    // Column 15 is the level's last: its event never fires.
    p.form = 46;
    // Event 19 would change form 46 back to 54, as the centre event test shows, so an unchanged
    // form proves that it did not run.
    p.x = 15 * kTile + Px(10);
    HandleCentreEvent(0);
    EXPECT_EQ(p.form, 46);
}

TEST_F(PlayerMovementTest, CoinWarpsChargeAndCycleThroughTargets) {
    // The warp number sits at bit 12 and the price at bit 20: number 2 for 10 coins. The three 240
    // events with number 2 are its targets.
    const uint32_t warp = 230u | (2u << 12) | (10u << 20);
    Load(Rows({}) + "event 4 3 " + std::to_string(warp) + "\nevent 1 1 " + std::to_string(240u | (2u << 12)) +
         "\nevent 7 1 " + std::to_string(240u | (2u << 12)) + "\nevent 9 2 " + std::to_string(240u | (2u << 12)) +
         "\n");
    Player& p = Standing(0, 4 * kTile + Px(10));
    p.y = 3 * kTile + Px(10);
    p.pickup_counts[0] = 7;
    HandleCentreEvent(0);
    EXPECT_EQ(p.warp_request, 0);
    EXPECT_EQ(p.messages[0].kind, 4);
    // Seven coins against a price of ten leave three to collect, and the message shows that
    // shortfall instead of warping.
    EXPECT_STREQ(p.messages[0].text, "x3");

    p.pickup_counts[0] = 40;
    std::vector<int32_t> xs;
    for (int i = 0; i < 4; ++i) {
        HandleCentreEvent(0);
        // Shifting by 21 drops the 16 fraction bits and the 5 bits of a 32 px tile, leaving the
        // target's column.
        xs.push_back(p.warp_target_x >> 21);
    }
    EXPECT_EQ(p.pickup_counts[0], 0);
    EXPECT_EQ(p.warp_request, 3);
    EXPECT_EQ(level_state.coin_warps_used, 4);
    // The fourth paid warp starts over at the first target. The refused attempt was not counted:
    // the first paid one went to column 1 and the counter reads 4.
    EXPECT_EQ(xs, (std::vector<int32_t>{1, 7, 9, 1}));
}

} // namespace

namespace {

using namespace game_test;

int special_breaks = 0;

TEST_F(PlayerMovementTest, SpecialBlocksBreakOnlyUnderTheirAttackFromTheRightSide) {
    Load(Rows({}));
    const int32_t frame = AddFrame(SolidFrame(64, 64, 32, 32));
    const BehaviourProc old = SetBehaviourProc(Behaviour::DestructSceneryBehaviour, [](int) { ++special_breaks; });
    struct Case {
        const char* what;
        int32_t form, special_move, stomp_phase, speed_y, sugar_rush, dy;
        bool breaks;
    };
    // dy is the player's height relative to the block, positive when below it. A downward 12 px
    // per tick does nothing here, though it would break the block of the speed test. The side kick
    // reaches 19 px but not 20, an uppercut needs the player below and a stomp needs it above.
    // Sugar rush breaks the block even from the side where the uppercut failed.
    const Case cases[] = {
        {"speed alone", 54, 0, 50, Px(12), 0, -10, false},
        {"side kick level", 85, 11, 50, 0, 0, 19, true},
        {"side kick too low", 85, 11, 50, 0, 0, 20, false},
        {"uppercut from below", 54, 17, 50, 0, 0, 10, true},
        {"uppercut from above", 54, 17, 50, 0, 0, -10, false},
        {"stomp from above", 54, 0, 45, Px(7), 0, -10, true},
        {"stomp from below", 54, 0, 45, Px(7), 0, 10, false},
        {"sugar rush overrides the uppercut", 54, 17, 50, 0, 1, -10, true},
    };
    for (const Case& c : cases) {
        special_breaks = 0;
        ObjectTypeTable[188].proc = Behaviour::DestructSceneryBehaviour;
        ObjectTypeTable[188].type = 188;
        const int slot = SpawnObject(Px(200), Px(200), 188, CREATOR_EVENT_MAP);
        ASSERT_GT(slot, 0);
        objects[slot].frame = frame;
        Player& p = Standing(0, Px(200));
        p.frame = frame;
        p.form = c.form;
        p.special_move = c.special_move;
        p.stomp_phase = c.stomp_phase;
        p.speed_y = c.speed_y;
        p.sugar_rush = c.sugar_rush;
        BreakScenery(0, Px(200), Px(200 + c.dy));
        EXPECT_EQ(special_breaks, c.breaks ? 1 : 0) << c.what;
        RemoveObject(slot);
    }
    SetBehaviourProc(Behaviour::DestructSceneryBehaviour, old);
}

TEST_F(PlayerMovementTest, StaleRemotePlayersGoBackToTheirLastKnownPosition) {
    Load(Rows({}));
    Player& p = Standing(1, Px(100));
    p.net_x = Px(50);
    p.net_y = Px(60);
    p.speed_x = Px(3);
    p.net_predict = 4;
    game_ticks = 200;
    p.net_update_tick = 130;
    // 200 - 130 is 70 ticks, the oldest update still trusted for prediction, so the player moves
    // on by its speed.
    PredictRemotePlayer(1);
    EXPECT_EQ(p.x, Px(100) + Px(3)) << "70 ticks old still predicts";
    p.net_update_tick = 129;
    PredictRemotePlayer(1);
    // At 71 ticks the predicted 103 px is dropped for the last received position. Speed and
    // prediction are cleared as well, so the player stays there.
    EXPECT_EQ(p.x, Px(50));
    EXPECT_EQ(p.y, Px(60));
    EXPECT_EQ(p.speed_x, 0);
    EXPECT_EQ(p.net_predict, 0);
    // The tick counter is global, so it is reset for the tests that follow.
    game_ticks = 0;
}

} // namespace

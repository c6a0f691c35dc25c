/*
 * Checks the level's event map, a grid of 32-bit words, one per tile, whose low byte is the event
 * type and whose parameters start at bit 12. The fixture points the game's globals at vectors it
 * owns, so a test writes tile words and player fields directly, calls the game function and reads
 * back the words, the object slots or the collected log lines. An event that has spawned carries
 * EVENT_SPAWNED in its word, and most activation checks compare the set of marked tiles with an
 * expected rectangle. The map has to exist before the object array, whose size is taken from it.
 */
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/event_map.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "net/net.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "tests/support/fatal_catcher.h"

namespace {

// Side of a tile in position units, 32 px. It equals 1 << 21, so a position divided by it gives
// the column or row, and the shifts by 21 in the expectations below mean the same thing.
constexpr int32_t kTile = 0x200000;
constexpr uint32_t kBat = 108;      // an enemy with a behaviour
constexpr uint32_t kNoObject = 224; // an object type without a behaviour

// An event map of its own, in memory, over a level of the same size.
class EventMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateMemoryPool();
        // Has to come before MakeMap, which overwrites the level bounds in this global; TearDown
        // puts the copy back.
        saved_level_state_ = level_state;
        memset(players, 0, sizeof players);
        game_mode = kSinglePlayerMode;
        MultiplayerConnection = 0;
        memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
        InitShotTypes();
        InitObjectTypes();
        MakeMap(128, 64);
        FreshArray();
        // The lambda captures nothing and so reaches only static storage, which is why log() is a
        // static function and not a field.
        SetSpyLineSink([](const char* line) { log().push_back(line); });
        // The list outlives each test, so lines from an earlier test or from the set-up above are
        // dropped here.
        log().clear();
    }
    void TearDown() override {
        SetSpyLineSink(nullptr);
        // The map and object globals point into vectors that die with the fixture, so they are
        // reset before the next test could read through them.
        event_map = {};
        objects = nullptr;
        object_net_ids = nullptr;
        object_capacity = 0;
        memset(players, 0, sizeof players);
        memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
        game_mode = kSinglePlayerMode;
        MultiplayerConnection = 0;
        level_state = saved_level_state_;
        DestroyMemoryPool();
    }

    // Lays the rows end to end in one vector and gives the game a table of row pointers into it.
    // The pointers hold only while words_ keeps its storage: Fill overwrites in place, but
    // resizing words_ anywhere else would leave rows_ dangling. The bounds are inclusive, so 128
    // columns give a last tile of 127 and a largest x one pixel short of 128 tiles.
    void MakeMap(int32_t width, int32_t height) {
        words_.assign(size_t(width) * height, 0);
        rows_.resize(height);
        for (int32_t r = 0; r < height; ++r) rows_[r] = &words_[size_t(r) * width];
        event_map = {rows_.data(), width, height};
        level_state.level_max_tile_x = width - 1;
        level_state.level_max_tile_y = height - 1;
        level_state.level_max_x = width * kTile - kPx;
        level_state.level_max_y = height * kTile - kPx;
    }
    uint32_t& Word(int column, int row) { return rows_[row][column]; }

    // An empty object array with room for an object on every tile of the map.
    void FreshArray() {
        // One more than the tile count because slot 0 holds no object: 128 x 64 tiles need 8193
        // entries. Without that room a map filled with events would run out of slots and the
        // window tests would see missing tiles. The tile words are left alone, so a test that
        // activates twice also has to clear EVENT_SPAWNED, usually with Fill.
        array_.assign(size_t(event_map.width) * event_map.height + 1, GameObject{});
        ids_.assign(array_.size(), 0);
        objects = array_.data();
        object_net_ids = ids_.data();
        object_capacity = static_cast<int32_t>(array_.size());
        object_free_hint = object_high_water = 1;
    }

    // Tiles whose events are alive, as (column, row).
    std::set<std::pair<int, int>> Spawned() const {
        std::set<std::pair<int, int>> tiles;
        for (int r = 0; r < event_map.height; ++r)
            for (int c = 0; c < event_map.width; ++c)
                if (rows_[r][c] & EVENT_SPAWNED) tiles.insert({c, r});
        return tiles;
    }
    // Every tile of a rectangle, inclusive.
    static std::set<std::pair<int, int>> Tiles(int c0, int c1, int r0, int r1) {
        std::set<std::pair<int, int>> tiles;
        for (int c = c0; c <= c1; ++c)
            for (int r = r0; r <= r1; ++r) tiles.insert({c, r});
        return tiles;
    }
    // Counts slots from 1, taking a behaviour other than None as the sign that a slot is in use.
    int LiveObjects() const {
        int n = 0;
        for (int s = 1; s < object_capacity; ++s) n += objects[s].proc != Behaviour::None;
        return n;
    }
    void Fill(uint32_t word) { std::fill(words_.begin(), words_.end(), word); }

    static std::vector<std::string>& log() {
        static std::vector<std::string> lines;
        return lines;
    }

    std::vector<uint32_t> words_;
    std::vector<uint32_t*> rows_;
    std::vector<GameObject> array_;
    // Runs parallel to array_, with one network id per object slot; FreshArray sizes both
    // together.
    std::vector<uint16_t> ids_;
    LevelState saved_level_state_;
};

// A parameter is named by an offset counted from bit 12 and a width, where a negative width asks
// for a signed value.
TEST_F(EventMapTest, ParameterFields) {
    // Bits 12-19 0xFD, bits 20-27 0x80, bits 28-31 0xA.
    Word(3, 4) = 0xA80FD000u | 0x7F;
    struct Case {
        int offset, width;
        int32_t value;
    };
    // The same bits read both ways: 0xFD is 253 with width 8 and -3 with width -8. Offset 19
    // reaches bit 31, offset 20 lies past the word and gives 0, and offset -12 reads from bit 0,
    // so it returns the type byte 0x7F. One step lower gives 0, as does a width of 0. With width
    // -32 the value stays positive, since the field is wider than the 20 bits present and its sign
    // bit is not among them.
    const Case cases[] = {
        {0, -8, -3},    {0, 8, 253},     {0, 4, 0xD},      {4, -4, -1},      {8, 8, 0x80},
        {8, -8, -128},  {16, 4, 0xA},    {16, -4, -6},     {0, 20, 0xA80FD}, {0, -20, static_cast<int32_t>(0xFFFA80FD)},
        {19, 1, 1},     {20, 8, 0},      {-12, 8, 0x7F},   {-13, 8, 0},      {0, 0, 0},
        {0, 32, 0xA80FD}, {0, -32, 0xA80FD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " width " << c.width);
        EXPECT_EQ(GetEventParam(3, 4, c.offset, c.width), c.value);
    }
    EXPECT_EQ(GetEventType(3, 4), 0x7Fu);
}

// Coordinates off the map read as type 0 and parameter 0, and writes to them are dropped.
TEST_F(EventMapTest, TheMapsEdges) {
    const int last_column = event_map.width - 1, last_row = event_map.height - 1;
    struct Case {
        int column, row;
        bool inside;
    };
    const Case cases[] = {{0, 0, true},          {last_column, last_row, true}, {-1, 0, false},
                          {0, -1, false},        {last_column + 1, 0, false},  {0, last_row + 1, false},
                          {INT32_MIN, 5, false}, {5, INT32_MAX, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << ", " << c.row);
        // A snapshot of the whole map, because the rows are contiguous: column 128 of row 0 is the
        // memory of column 0 of row 1, so an unchecked write would land on a valid tile and show
        // only in this comparison.
        const std::vector<uint32_t> before = words_;
        SetEventWord(c.column, c.row, 0x00012000u | kBat);
        EXPECT_EQ(GetEventType(c.column, c.row), c.inside ? kBat : 0u);
        EXPECT_EQ(GetEventParam(c.column, c.row, 0, 8), c.inside ? 0x12 : 0);
        SetEventType(c.column, c.row, 50);
        EXPECT_EQ(GetEventType(c.column, c.row), c.inside ? 50u : 0u);
        if (!c.inside) {
            EXPECT_EQ(words_, before);
        }
        // Leaves the map empty again, so the spawn check after the loop finds just the one tile it
        // sets.
        SetEventWord(c.column, c.row, 0);
    }

    // The last column and row spawn like any other tile.
    Word(last_column, last_row) = kBat;
    // A connection makes the whole level activate. Player 0 stands at tile 0, 0, and the single
    // player window would reach only column and row 20.
    MultiplayerConnection = 1;
    ActivateEventsAroundPlayer(0);
    EXPECT_EQ(Spawned(), (std::set<std::pair<int, int>>{{last_column, last_row}}));
}

// Changing the type replaces the low byte and clears EVENT_SPAWNED, so the new event can spawn,
// while the difficulty, light and parameter bits survive.
TEST_F(EventMapTest, SetEventTypeKeepsTheOtherBitsAndFreesTheEvent) {
    const uint32_t kept = 0x300 | EVENT_LIGHT_FLAG | 0xFFFFF000u;
    Word(2, 2) = kept | EVENT_SPAWNED | kBat;
    SetEventType(2, 2, 0x1FF); // only the type byte is taken
    EXPECT_EQ(Word(2, 2), kept | 0xFF);
}

TEST_F(EventMapTest, FindEventTilesStopsAt256) {
    std::vector<EventTilePosition> out(kMaxFoundEventTiles);
    // 300 matching tiles, and tiles with another parameter or type.
    for (int i = 0; i < 300; ++i) Word(i % 128, i / 128) = 0x05000 | 200;
    Word(50, 10) = 0x06000 | 200;
    Word(51, 10) = 0x05000 | 201;
    EXPECT_EQ(FindEventTiles(200, 5, out.data()), 256);
    EXPECT_EQ(out[0].x, 0x80000);
    EXPECT_EQ(out[0].y, 0x40000);
    EXPECT_EQ(out[255].x, (127 << 21) | 0x80000);
    EXPECT_EQ(out[255].y, kTile + 0x40000);
    EXPECT_EQ(last_found_event_x, out[255].x);
    EXPECT_EQ(last_found_event_y, out[255].y);

    EXPECT_EQ(FindEventTiles(200, 6, out.data()), 1);
    EXPECT_EQ(out[0].x, (50 << 21) | 0x80000);
    EXPECT_EQ(out[0].y, 10 * kTile + 0x40000);
    EXPECT_EQ(FindEventTiles(200, 7, out.data()), 0);
    EXPECT_EQ(last_found_event_x, (50 << 21) | 0x80000); // the last hit stays
}

TEST_F(EventMapTest, WhatAnEventSpawns) {
    struct Case {
        const char* what;
        uint32_t word;
        bool spawns;
    };
    const Case cases[] = {
        {"an object type with a behaviour", kBat, true},
        {"a tile event", 29, false},
        {"type 31, the last tile event", 31, false},
        {"a type without a behaviour", kNoObject, false},
        {"an event whose object lives", kBat | EVENT_SPAWNED, false},
        {"the difficulty class does not matter here", kBat | 0x300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(0);
        FreshArray();
        // Tile 4, 5 lies inside the window around tile 0, 0, where the zeroed player record puts
        // player 0.
        Word(4, 5) = c.word;
        ActivateEventsAroundPlayer(0);
        EXPECT_EQ(LiveObjects(), c.spawns ? 1 : 0);
        if (!c.spawns) continue;
        // FreshArray sets the free hint to 1, so the first spawn lands in slot 1. The object sits
        // 15 px (0xF0000) into its tile on both axes.
        const GameObject& o = objects[1];
        EXPECT_EQ(o.x, 4 * kTile + 0xF0000);
        EXPECT_EQ(o.y, 5 * kTile + 0xF0000);
        EXPECT_EQ(o.creator, CREATOR_EVENT_MAP);
        EXPECT_EQ(o.light_intensity, 0);
        EXPECT_NE(Word(4, 5) & EVENT_SPAWNED, 0u);
    }

    // The light flag is handed to the object.
    Fill(0);
    FreshArray();
    Word(4, 5) = kBat | EVENT_LIGHT_FLAG;
    ActivateEventsAroundPlayer(0);
    EXPECT_EQ(objects[1].light_intensity, 1);

    // A full array spawns nothing and the event stays eligible.
    Fill(0);
    FreshArray();
    // Any behaviour other than None marks a slot as taken, so no free one is left for the event.
    for (int s = 1; s < object_capacity; ++s) objects[s].proc = Behaviour::f_nullsub_2;
    Word(4, 5) = kBat;
    ActivateEventsAroundPlayer(0);
    EXPECT_EQ(Word(4, 5), kBat);
}

// The window reaches 20 tiles to each side of the player's tile, 41 by 41 in all. Every tile holds
// an event, so the marked tiles show exactly what was covered; the 5 px in x must not shift the
// window.
TEST_F(EventMapTest, TheSinglePlayerWindowFollowsThePlayer) {
    Fill(kBat);
    Player& p = players[0];
    p.x = 100 * kTile + 5 * kPx;
    p.y = 30 * kTile;
    ActivateEventsAroundPlayer(0);
    EXPECT_EQ(Spawned(), Tiles(80, 120, 10, 50));
    EXPECT_EQ(p.event_window_x, 100);
    EXPECT_EQ(p.event_window_y, 30);

    // One step right brings in column 121 around the old centre row.
    p.x += kTile;
    ActivateEventsAsPlayerMoves(0);
    std::set<std::pair<int, int>> want = Tiles(80, 121, 10, 50);
    EXPECT_EQ(Spawned(), want);
    EXPECT_EQ(p.event_window_x, 101);

    // Two rows up and one column left: columns first (column 80 is known
    // already, so nothing new), then the rows 9 and 8 over the new columns.
    p.x -= kTile;
    p.y -= 2 * kTile;
    ActivateEventsAsPlayerMoves(0);
    // The rows cover columns 80 to 120, around the new column 100. Taken before the columns they
    // would have been centred on 101 and have marked column 121 in rows 8 and 9. Tiles marked
    // earlier remain, since moving away does not clear them.
    for (const auto& t : Tiles(80, 120, 8, 9)) want.insert(t);
    EXPECT_EQ(Spawned(), want);
    EXPECT_EQ(p.event_window_x, 100);
    EXPECT_EQ(p.event_window_y, 28);
}

TEST_F(EventMapTest, TheWindowAtTheMapsCornersAndFarAway) {
    Fill(kBat);
    Player& p = players[0];
    // Negative positions count as tile 0.
    p.x = -5 * kTile;
    p.y = -kPx;
    ActivateEventsAroundPlayer(0);
    EXPECT_EQ(Spawned(), Tiles(0, 20, 0, 20));
    EXPECT_EQ(p.event_window_x, 0);
    EXPECT_EQ(p.event_window_y, 0);

    // A window far off the map from a damaged record: only tiles of the map
    // come in, and the walk stays short.
    FreshArray();
    Fill(kBat);
    p.x = 127 * kTile;
    p.y = 63 * kTile;
    // The recorded tile is so far off that 127 minus INT32_MIN does not fit in 32 bits, so the
    // distance moved cannot be taken with a plain 32-bit subtraction.
    p.event_window_x = INT32_MIN;
    p.event_window_y = INT32_MAX;
    ActivateEventsAsPlayerMoves(0);
    EXPECT_EQ(p.event_window_x, 127);
    EXPECT_EQ(p.event_window_y, 63);
    EXPECT_EQ(Spawned(), Tiles(107, 127, 43, 63));
}

TEST_F(EventMapTest, NetworkAndCompetitiveGamesActivateTheWholeLevel) {
    struct Case {
        const char* what;
        int32_t connection, mode;
        bool whole;
    };
    const Case cases[] = {
        {"network cooperative", 1, 1, true},
        {"battle on one machine", 0, 2, true},
        {"capture the flag", 0, 5, true},
        {"cooperative on one machine", 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshArray();
        Fill(kBat);
        MultiplayerConnection = c.connection;
        game_mode = c.mode;
        players[1].x = 64 * kTile;
        players[1].y = 32 * kTile;
        // A value that is neither result, so the check sees the field being written: 0 when the
        // whole level is activated, 64 when the window is used.
        players[1].event_window_x = 9;
        ActivateEventsAroundPlayer(1);
        // Tile 64, 32 is far enough from the edges for a full window, columns 44 to 84 and rows 12
        // to 52, which makes 1681 tiles against 8192 for the whole level.
        EXPECT_EQ(Spawned().size(), c.whole ? 128u * 64 : 41u * 41);
        EXPECT_EQ(players[1].event_window_x, c.whole ? 0 : 64);
        // Moving activates nothing more where the whole level is live.
        const size_t before = Spawned().size();
        players[1].x += 30 * kTile;
        ActivateEventsAsPlayerMoves(1);
        EXPECT_EQ(Spawned().size() > before, !c.whole);
    }
}

// In capture the flag a type 31 start belongs to the team in bit 12, the lowest parameter bit:
// 0x1000 is team 1, while 0x2000 leaves that bit clear and counts as team 0. Types 29 and 30 serve
// both teams whatever their parameters.
TEST_F(EventMapTest, RandomStarts) {
    // Starts of both heroes, two multiplayer starts of team 0 and one of team 1.
    Word(10, 5) = 29;
    Word(20, 5) = 30 | 0x4000;
    Word(30, 5) = 31;
    Word(40, 5) = 31 | 0x2000;
    Word(50, 5) = 31 | 0x1000;
    Word(60, 5) = kBat;
    struct Case {
        const char* what;
        int32_t mode, team;
        std::set<int> columns;
    };
    const Case cases[] = {
        {"battle: every start", 2, 1, {10, 20, 30, 40, 50}},
        {"capture the flag, team 1", 5, 1, {10, 20, 50}},
        {"capture the flag, team 0", 5, 0, {10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game_mode = c.mode;
        std::set<int> seen;
        // Enough seeds to hit each eligible start at least once. Comparing the whole set then
        // catches both a start that is never chosen and one that should have been left out, such
        // as the enemy in column 60.
        for (int tick = 0; tick < 64; ++tick) {
            SeedRandom(static_cast<uint32_t>(tick));
            Player& p = players[3];
            p.team = c.team;
            PlaceAtRandomStart(3);
            const int column = p.x / kTile;
            seen.insert(column);
            EXPECT_EQ(p.restart_x, p.x);
            EXPECT_EQ(p.restart_y, p.y);
            // Top-left corner plus less than half a pixel.
            EXPECT_LT(p.x - column * kTile, 0x8000);
            EXPECT_EQ(p.y / kTile, 5);
            EXPECT_LT(p.y - 5 * kTile, 0x8000);
        }
        EXPECT_EQ(seen, c.columns);
    }

    // The same seed and draws place the same way.
    SeedRandom(7);
    PlaceAtRandomStart(2);
    const int32_t x = players[2].x, y = players[2].y;
    SeedRandom(7);
    PlaceAtRandomStart(2);
    EXPECT_EQ(players[2].x, x);
    EXPECT_EQ(players[2].y, y);

    Fill(0);
    // An empty map is fatal here, whereas PlaceAtCharacterStart logs a warning and uses a fixed
    // position.
    EXPECT_EQ(CatchFatal([] { PlaceAtRandomStart(0); }),
              "No Start positions found!\n\nThis is an internal error and cannot be solved.");
}

TEST_F(EventMapTest, CharacterStarts) {
    constexpr int32_t kPell = 54, kRusk = 85;
    struct Case {
        const char* what;
        std::vector<std::pair<int, uint32_t>> starts; // column, type (row 7)
        int32_t form;
        int player;
        int32_t x, y;
        std::vector<std::string> log;
    };
    // The player's number wraps over the count of matching starts, so player 2 of two takes start
    // 0, at column 12. Type 31 does not count as a hero's start. With none found the player goes
    // to x 160 px and y -32 px, one tile above the map; the second hero logs the failed search for
    // his own start first, then the general warning.
    const Case cases[] = {
        {"the first hero's start", {{10, 30}, {12, 29}}, kPell, 0, 12 * kTile, 7 * kTile, {}},
        {"player 1 takes the second of two", {{12, 29}, {14, 29}}, kPell, 1, 14 * kTile, 7 * kTile, {}},
        {"player 2 of two starts wraps round", {{12, 29}, {14, 29}}, kPell, 2, 12 * kTile, 7 * kTile, {}},
        {"the second hero's start", {{10, 30}, {12, 29}}, kRusk, 0, 10 * kTile, 7 * kTile, {}},
        {"the second hero falls back to the first's",
         {{12, 29}},
         kRusk,
         0,
         12 * kTile,
         7 * kTile,
         {"warning: no start position found for RUSK!"}},
        {"no start at all", {{12, 31}}, kPell, 0, 0xA00000, static_cast<int32_t>(0xFFE00000u),
         {"WARNING: No Start positions found!"}},
        {"no start at all for the second hero",
         {},
         kRusk,
         0,
         0xA00000,
         static_cast<int32_t>(0xFFE00000u),
         {"warning: no start position found for RUSK!", "WARNING: No Start positions found!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(0);
        for (const auto& [column, type] : c.starts) Word(column, 7) = type;
        log().clear();
        Player& p = players[c.player];
        p.form = c.form;
        // A position no case expects, so a call that left the player where he was would fail.
        p.x = p.y = 12345;
        PlaceAtCharacterStart(c.player);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.restart_x, c.x);
        EXPECT_EQ(p.restart_y, c.y);
        EXPECT_EQ(log(), c.log);
    }
}

TEST_F(EventMapTest, ConveyorBelts) {
    struct Case {
        const char* what;
        uint32_t word; // of the tile below the object's
        int32_t moved;
    };
    // The speed is the signed parameter byte, and types 11 and 13 negate it: 0xFD is -3, so type
    // 11 moves the object 3 px right.
    const Case cases[] = {
        {"type 10 carries right, 2 px without a speed", 10, 2 * kPx},
        {"type 11 carries left", 11, -2 * kPx},
        {"type 11 with -3 carries 3 px right", 11 | (0xFDu << 12), 3 * kPx},
        {"type 12 with 5", 12 | (5u << 12), 5 * kPx},
        {"type 13 with 5", 13 | (5u << 12), -5 * kPx},
        {"type 14 is no belt", 14 | (5u << 12), 0},
        {"type 9 is no belt", 9, 0},
    };
    // The y lies on the last pixel row of tile row 9, so the belt has to be in row 10. A return of
    // 0 means that no object was made.
    const int slot = SpawnObject(6 * kTile + 3 * kPx, 9 * kTile + 31 * kPx, kBat, 0);
    ASSERT_NE(slot, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Word(6, 10) = c.word;
        GameObject& o = objects[slot];
        // Each call moves the object, so x is set back for every case. The odd speed shows that a
        // belt shifts the position itself and leaves speed_x untouched.
        o.x = 6 * kTile + 3 * kPx;
        o.speed_x = 77;
        ApplyConveyorBelts(slot);
        EXPECT_EQ(o.x, 6 * kTile + 3 * kPx + c.moved);
        EXPECT_EQ(o.speed_x, 77);
    }
    // The object's own tile, or one two below, carries nothing.
    Word(6, 10) = 0;
    Word(6, 9) = 10;
    Word(6, 11) = 10;
    ApplyConveyorBelts(slot);
    EXPECT_EQ(objects[slot].x, 6 * kTile + 3 * kPx);

    // The pre-update moves enemies and pickups but never a shot.
    Word(6, 10) = 10;
    players[0].local = players[0].active = 1;
    players[0].x = objects[slot].x;
    players[0].y = objects[slot].y;
    ObjectPreUpdate(slot);
    // Started at 3 px into the tile and carried 2 px by the belt without a speed. The shot below
    // must stay at this 5 px although the belt is still under it.
    EXPECT_EQ(objects[slot].x, 6 * kTile + 5 * kPx);
    objects[slot].kind = CLASS_PLAYER_SHOT;
    objects[slot].state = STATE_FLY;
    ObjectPreUpdate(slot);
    EXPECT_EQ(objects[slot].x, 6 * kTile + 5 * kPx);
}

TEST_F(EventMapTest, NetworkIdsOfNewObjects) {
    MultiplayerConnection = 1;
    net_object_id_counter = 0x3FF;
    players[2].net_id = 5;
    players[3].net_id = 1027;
    struct Case {
        const char* what;
        int32_t creator;
        int type;
        int32_t x, y;
        uint16_t id;
    };
    // The order matters, as the counters run on from case to case. Level ids keep bit 15 clear:
    // type 108, row 3, column 7 sums to 110983, which masks to 12679. Other ids set bit 15 and
    // take the low ten bits of a counter, so 0x3FF is followed by 0. Player ids add the player's
    // number from bit 10 up: player 3 with 1027 gives 0x8C00 | 3.
    const Case cases[] = {
        // 128 tiles across: (128 x row + 1024 x type + column) & 0x7FFF.
        {"placed by the level", CREATOR_EVENT_MAP, 108, 7 * kTile + 0xF0000, 3 * kTile, (128 * 3 + 1024 * 108 + 7) & 0x7FFF},
        {"made by a generator", CREATOR_EVENT_MAP + 9, 40, 0, 63 * kTile, (128 * 63 + 1024 * 40) & 0x7FFF},
        {"made by an object: the counter's low bits", 17, 23, 0, 0, 0x8000 | 0x3FF},
        {"made by an object: the counter goes on", 17, 23, 0, 0, 0x8000 | 0x000},
        {"made by player 2", CREATOR_PLAYER + 2, 1, 0, 0, (34 << 10) | 5},
        {"made by player 2 again", CREATOR_PLAYER + 2, 1, 0, 0, (34 << 10) | 6},
        {"made by player 3 past 1023 ids", CREATOR_PLAYER + 3, 1, 0, 0, 0x8C03},
        {"a level object of type 1 at column 10, row 4", CREATOR_EVENT_MAP, 1, 10 * kTile, 4 * kTile, 0x060A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MakeNetObjectId(c.creator, c.type, c.x, c.y), c.id);
    }
    EXPECT_EQ(players[2].net_id, 7);
    // The stored counter goes on past 1023 to 1028; just the id is cut to ten bits.
    EXPECT_EQ(players[3].net_id, 1028);

    // Spawning in a network game stores the id with the slot.
    const int slot = SpawnObject(7 * kTile + 0xF0000, 3 * kTile + 0xF0000, 108, CREATOR_EVENT_MAP);
    EXPECT_EQ(object_net_ids[slot], (128 * 3 + 1024 * 108 + 7) & 0x7FFF);
    // The fixture does not restore this global, so the test resets it for those that follow.
    net_object_id_counter = 0;
}

} // namespace

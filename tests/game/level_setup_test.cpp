/*
 * Checks how a loaded level is prepared for play: its events are filtered for the game type, the
 * object array and level bounds are set, the animation sets it needs are loaded, and the object
 * templates are pointed at them. A test sets the mode, connection and difficulty globals, writes a
 * small level as text, loads it and calls SetupLevelObjects, then reads the resulting globals. The
 * order matters, because the filtering and loading happen in SetupLevelObjects and depend on those
 * globals. A synthetic animation library stands behind all of it, so indices and sizes are known.
 */
#include <algorithm>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/anim_frames.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/level_setup.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "tests/game/game_level_fixture.h"

namespace {

using namespace game_test;
using namespace anim_set;

// The ROCK set's only animation: a 20 x 10 frame and one too wide to unpack.
constexpr uint16_t kRockWidth = 20, kRockHeight = 10, kWideWidth = 130;

// Gives each test an installed animation library and a freshly filled object type table, but no
// level; each test loads its own.
class LevelSetupTest : public GameLevelFixture {
protected:
    void SetUp() override {
        GameLevelFixture::SetUp();
        AnimLibrarySource source;
        // Single-frame animations up to the offsets the templates use.
        auto fill = [&](int set, int count, uint16_t size) {
            for (int a = 0; a < count; ++a) {
                AnimSource anim;
                anim.frames.push_back(SolidFrame(size, size));
                source.sets[set].animations.push_back(anim);
            }
        };
        fill(AMMO, 90, 4);
        fill(PICKUPS, 93, 6);
        // Eight animations because the turtle template uses offset 7, the last one. The 8-pixel
        // size differs from the other filled sets, so a frame's width shows which set it came
        // from.
        fill(TURTLE, 8, 8);
        fill(BAT, 2, 5);
        fill(GEMRING, 1, 12);
        AnimSource rock;
        // The function picks the pixels to leave out, here the diagonal, so the unpacked bitmap
        // has gaps inside the frame to check.
        rock.frames.push_back(TestFrame(kRockWidth, kRockHeight, [](uint32_t x, uint32_t y) { return x == y; }));
        rock.frames.push_back(SolidFrame(kWideWidth, 4));
        source.sets[ROCK].animations.push_back(rock);
        InstallLibrary(source);
        // Cleared before the two Init calls fill it, so no entry from an earlier test remains.
        memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
        InitShotTypes();
        InitObjectTypes();
    }

    // A 40 x 20 level holding the events.
    void LoadEvents(const std::vector<std::tuple<int, int, uint32_t>>& events) {
        // Events are given as column, row and the whole event word, flags and parameters included;
        // an empty list still gives a valid level.
        std::string text = "layer 3 40 20\n";
        for (const auto& [column, row, word] : events)
            text += "event " + std::to_string(column) + " " + std::to_string(row) + " " + std::to_string(word) + "\n";
        LoadTestLevel(text);
    }
    // A first index of 0 means the set is not loaded.
    static bool Loaded(int set) { return anim_set_first[set] != 0; }
};

TEST_F(LevelSetupTest, EventsAreFilteredForTheGame) {
    // The low bits hold the object type, bits 8 and 9 the difficulty class and bits 12 up the
    // parameter. Columns 6 to 8 carry the same type in three classes: 0x100 survives on easy,
    // 0x200 on hard, and 0x300 in the two-player games on one machine. Columns 3 and 4 are
    // generators of types 108 and 40, and network battle removes just the first, so a generator is
    // judged by what it makes.
    const std::vector<std::tuple<int, int, uint32_t>> events = {
        {1, 1, 102},          {2, 1, 108},         {3, 1, (108u << 12) | 216}, {4, 1, (40u << 12) | 216},
        {5, 1, 40},           {6, 1, 46 | 0x100},  {7, 1, 46 | 0x200},         {8, 1, 46 | 0x300},
        {9, 1, 29},           {10, 1, 224},        {11, 1, 40 | 0x200},
    };
    struct Case {
        const char* what;
        int32_t connection, mode, difficulty, players;
        std::vector<int> removed; // columns whose word becomes 0
        std::vector<std::string> log;
    };
    const std::vector<std::string> none;
    const Case cases[] = {
        {"single player, easy", 0, 0, 0, 1, {7, 8, 11}, none},
        {"single player, medium", 0, 0, 1, 1, {6, 7, 8, 11}, none},
        {"single player, hard", 0, 0, 2, 1, {6, 8}, none},
        {"two players on one machine, hard", 0, 1, 2, 2, {6}, none},
        {"battle on one machine keeps the enemies", 0, 2, 1, 2, {6, 7, 11}, none},
        {"network cooperative game", 1, 1, 1, 1, {6, 7, 8, 11}, none},
        {"network battle: the difficulty class is not looked at",
         1,
         2,
         0,
         1,
         {1, 2, 3, 10},
         {"Object 102 illegal in multiplayer game", "Object 108 illegal in multiplayer game",
          "Object 108 illegal in multiplayer game", "Object 224 illegal in multiplayer game"}},
        {"network race", 2, 3, 2, 1, {1, 2, 3, 10}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts every case from reset resources, so nothing loaded for the previous game type can
        // affect it.
        ResetGameResources();
        MultiplayerConnection = c.connection;
        game_mode = c.mode;
        level_state.difficulty = c.difficulty;
        game_player_count = c.players;
        LoadEvents(events);
        // Cleared after loading, so that the log holds just what SetupLevelObjects writes.
        log_lines().clear();
        SetupLevelObjects();
        EXPECT_EQ(event_tile_count, 11); // removed ones are counted too
        for (const auto& [column, row, word] : events) {
            const bool removed = std::find(c.removed.begin(), c.removed.end(), column) != c.removed.end();
            // The map is indexed by row first, while the event list gives the column first.
            EXPECT_EQ(event_map.rows[row][column], removed ? 0u : word) << "column " << column;
        }
        std::vector<std::string> illegal;
        // Other log lines are allowed; just the complaints about illegal objects are compared, in
        // the order they were written.
        for (const std::string& line : log_lines())
            if (line.find("illegal") != std::string::npos) illegal.push_back(line);
        if (c.connection) {
            EXPECT_EQ(illegal.size(), c.mode == 1 ? 0u : 4u);
            // The race case gives no texts, so there the count of 4 is checked and the wording is
            // not. Column 3 is reported as object 108, the generated type, and not as the
            // generator 216.
            if (!c.log.empty()) {
                EXPECT_EQ(illegal, c.log);
            }
        } else {
            EXPECT_TRUE(illegal.empty());
        }
    }
}

TEST_F(LevelSetupTest, CaptureTheFlagLevelsHoldTwoFlagBases) {
    struct Case {
        const char* what;
        int32_t connection, mode;
        int bases;
        bool fatal;
    };
    const Case cases[] = {
        {"two bases", 1, 5, 2, false},
        {"a third base", 1, 5, 3, true},
        {"three bases in battle", 1, 2, 3, false},
        {"three bases on one machine", 0, 5, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetGameResources();
        MultiplayerConnection = c.connection;
        game_mode = c.mode;
        std::vector<std::tuple<int, int, uint32_t>> events;
        // Places the bases three columns apart on one row, at columns 5, 8 and 11 when there are
        // three.
        for (int i = 0; i < c.bases; ++i) events.push_back({5 + 3 * i, 4, 244});
        LoadEvents(events);
        // The message is compared exactly, spelling included, so rewording it in the game breaks
        // this test. A third base is fatal just when the game is both networked and in mode 5.
        const std::string fatal = CatchFatal([] { SetupLevelObjects(); });
        EXPECT_EQ(fatal, c.fatal ? "More then two flags in CAPTURE the FLAG level!" : "");
    }
}

TEST_F(LevelSetupTest, ArrayBoundsAndGravity) {
    for (int32_t mode : {0, 1, 4, 5}) {
        SCOPED_TRACE(mode);
        ResetGameResources();
        game_mode = mode;
        LoadEvents({});
        // Zeroed first so that the 0x2000 below can only have come from SetupLevelObjects.
        level_state.gravity = 0;
        SetupLevelObjects();
        EXPECT_EQ(object_capacity, mode == 0 ? 512 : 2560);
        // Both start at 1 because slot 0 is never handed out; a spawn that fails returns 0.
        EXPECT_EQ(object_free_hint, 1);
        EXPECT_EQ(object_high_water, 1);
        EXPECT_EQ(level_state.gravity, 0x2000);
        EXPECT_EQ(level_state.level_max_tile_x, 39);
        EXPECT_EQ(level_state.level_max_tile_y, 19);
        // Bounds name the last pixel inside the level: 40 tiles of 32 px give 1279 across, and 20
        // give 639 down. The next two checks express the same limits in fixed point.
        EXPECT_EQ(level_state.level_max_px_x, 40 * 32 - 1);
        EXPECT_EQ(level_state.level_max_px_y, 20 * 32 - 1);
        EXPECT_EQ(level_state.level_max_x, 40 * kTile - kPx);
        EXPECT_EQ(level_state.level_max_y, 20 * kTile - kPx);
        // Capture the flag needs the flags whatever the level holds.
        EXPECT_EQ(Loaded(FLAG), mode == 5);
    }
}

TEST_F(LevelSetupTest, TheSetsTheLevelNeedsAreLoaded) {
    // Each event should pull in the sets it needs. The generator in column 7 loads TURTLE although
    // no turtle event is present, and the 30-coin warp must not bring in WARP20, WARP50 or
    // WARP100.
    LoadEvents({
        {1, 1, 68 | (1u << 12)},  // a bird cage with the side character
        {2, 1, 194},              // ambient sounds: wind, common, science, a set by number, none
        {3, 1, 194 | (1u << 12)},
        {4, 1, 194 | (2u << 12)},
        {5, 1, 194 | (5u << 12)},
        {6, 1, 194 | (200u << 12)},
        {7, 1, 216 | (117u << 12)}, // a turtle generator
        {8, 1, 222},
        {9, 1, 230 | (10u << 20)},  // coin warps of 10 and of 30 coins
        {10, 1, 230 | (30u << 20)},
        {11, 1, 114},               // a boss
        {12, 1, 197},               // the witch
        {13, 1, 108 | 0x200},       // removed on medium: its set stays out
    });
    // May be set after loading the level, because the difficulty filter runs inside
    // SetupLevelObjects.
    level_state.difficulty = 1;
    SetupLevelObjects();
    for (int set : {FONT, PELL, RUSK, RUSK2, MENUSOUNDS, RUSKSOUNDS, PELLSOUNDS, AMMO, COMMON, BIRD, PICKUPS,
                    SPRING, FACES, RUSH, CHUCK, WIND, SCIENCE, BIGROCK, TURTLE, FROG, WARP10, GORTBOSS, BOSS, WITCH})
        EXPECT_TRUE(Loaded(set)) << anim_set_names[set];
    for (int set : {FLAG, WARP20, WARP50, WARP100, BAT, QUEEN, ROCK, GEMRING})
        EXPECT_FALSE(Loaded(set)) << anim_set_names[set];
}

TEST_F(LevelSetupTest, TemplatesNameThisLevelsAnimationsAndFrames) {
    LoadEvents({{3, 3, 117}});
    SetupLevelObjects();
    const GameObject& turtle = ObjectTypeTable[117];
    // Templates start with offsets inside a set, and set-up adds the set's first index: the
    // turtle's offset 7 becomes first + 7. The frame is then looked up from that final index.
    EXPECT_EQ(turtle.anim, anim_set_first[TURTLE] + 7);
    EXPECT_EQ(turtle.kill_anim, anim_set_first[AMMO] + 81);
    EXPECT_EQ(turtle.frame, anim_records[turtle.anim].frames[0]);
    EXPECT_EQ(frame_table[turtle.frame].width, 8);
    EXPECT_EQ(ObjectTypeTable[1].special, static_cast<int32_t>(anim_set_first[AMMO] + 21));
    for (int t = 0; t < 256; ++t) {
        EXPECT_EQ(ObjectTypeTable[t].type, t);
        // Sets that are not loaded leave offsets from 0; their frames are looked up safely.
        EXPECT_EQ(ObjectTypeTable[t].frame, FirstFrameOfAnim(ObjectTypeTable[t].anim)) << t;
    }
    EXPECT_EQ(ObjectTypeTable[224].frame, FirstFrameOfAnim(0));
    // A template naming an animation past the loaded ones gets no frame.
    EXPECT_EQ(FirstFrameOfAnim(kAnimRecordSlots + 5), 0);
    // The count in use is also the first index past the loaded animations, so this is the nearest
    // value that must give no frame.
    EXPECT_EQ(FirstFrameOfAnim(anims_in_use), 0);
}

TEST_F(LevelSetupTest, RockFramesBecomePlainBitmaps) {
    LoadEvents({{3, 3, 130}}); // a rolling rock
    SetupLevelObjects();
    ASSERT_TRUE(Loaded(ROCK));
    const AnimRecord& rock = anim_records[anim_set_first[ROCK]];
    ASSERT_EQ(rock.frame_count, 2);
    const AnimFrame& plain = frame_table[rock.frames[0]];
    // 128-byte rows: the frame's pixels, 0 on the diagonal it leaves out, and a zero row below.
    for (uint32_t y = 0; y <= kRockHeight; ++y)
        for (uint32_t x = 0; x < 128; ++x) {
            // Drawn pixels start at 1 so that 0 can mean left out: (1, 0) holds 2 and (1, 1) holds
            // 0. Columns 20 to 127 pad each row, and the loop reads one row past the frame's 10.
            const uint8_t want = (y < kRockHeight && x < kRockWidth && x != y) ? 1 + (x + y) % 200 : 0;
            ASSERT_EQ(plain.image[y * 128 + x], want) << x << ", " << y;
        }
    // The wide frame keeps its packed image and the log names it.
    const AnimFrame& wide = frame_table[rock.frames[1]];
    EXPECT_EQ(SpriteImageWidth(wide.image), kWideWidth);
    EXPECT_TRUE(Logged("UnpackAnimFrames: frame " + std::to_string(rock.frames[1]) + " of set 75 is 130 px wide, "
                       "more than 128; it stays packed"));

    // A second set-up over the same sets leaves the bitmaps alone.
    const uint8_t* image = plain.image;
    // The reference to the frame stays in use across this call, so a replaced image would show up.
    // Unpacking a second time would read plain pixels as packed data.
    SetupLevelObjects();
    EXPECT_EQ(plain.image, image);
    EXPECT_EQ(plain.image[1], 2);

    // Sets that are not loaded, and offsets past a set's animations, unpack nothing.
    std::vector<const uint8_t*> images;
    // Frame numbers start at 1 here, so frame f is kept at images[f - 1].
    for (uint32_t f = 1; f < frames_in_use; ++f) images.push_back(frame_table[f].image);
    UnpackAnimFrames(GEMRING, 0);
    // ROCK has one animation, at offset 0, so 1 and -1 would both reach outside the set. Set
    // numbers 200 and -1 are tried for the same reason.
    UnpackAnimFrames(ROCK, 1);
    UnpackAnimFrames(ROCK, -1);
    UnpackAnimFrames(200, 0);
    UnpackAnimFrames(-1, 0);
    // A request to unpack must not load a missing set as a side effect.
    EXPECT_FALSE(Loaded(GEMRING));
    for (uint32_t f = 1; f < frames_in_use; ++f) EXPECT_EQ(frame_table[f].image, images[f - 1]) << f;
}

} // namespace

#include <climits>
#include <deque>

#include <gtest/gtest.h>

#include "game/game_state.h"
#include "game/object_array.h"
#include "game/tile_solidity.h"
#include "tests/game/game_level_fixture.h"

namespace {

using namespace game_test;

// 8 x 6 tiles (256 x 192 px). Row 1 holds one tile of each mask, the mirrored
// left edge and three tiles with the pass-through events; row 2 tiles with
// the events the filtered run skips or tests; row 5 a floor with a pit.
constexpr char kSolidityLevel[] =
    "layer 3 8 6\n"
    "row . . . . . . . .\n"
    "row 1 2 3 4 3m 1 1 1\n"
    "row 3 . 1 1 1 1 1 1\n"
    "row . . . . . . . .\n"
    "row . . . . . . . .\n"
    "row 4 4 . . . . . 4\n"
    "event 0 1 9\n"
    "event 5 1 1\n"
    "event 6 1 3\n"
    "event 7 1 4\n"
    "event 2 2 7\n"
    "event 3 2 15\n"
    "event 4 2 29\n"
    "event 6 2 40\n"
    "event 7 2 0x1400\n";

class TileSolidityTest : public GameLevelFixture {
protected:
    void SetUp() override {
        GameLevelFixture::SetUp();
        LoadTestLevel(kSolidityLevel);
        SetBoundsFromMap();
    }

    int SpawnAt(int32_t x, int32_t y) {
        ObjectTypeTable[40].proc = Behaviour::CrateBehaviour;
        if (!objects) AllocateObjectArray();
        return SpawnObject(x, y, 40, 0);
    }

};

TEST_F(TileSolidityTest, SinglePixelTests) {
    struct Case {
        const char* what;
        int32_t x, y;
        int32_t solid, skipping;
        uint32_t event; // last_touched_event afterwards; 77 = left alone
    };
    const Case cases[] = {
        {"empty tile", Px(40), Px(5), 0, 0, 77},
        {"full tile, its event recorded", Px(5), Px(40), 1, 1, 9},
        {"diagonal on", Px(32 + 7), Px(32 + 7), 1, 1, 0},
        {"diagonal off", Px(32 + 7), Px(32 + 8), 0, 0, 0},
        {"left edge", Px(64), Px(50), 1, 1, 0},
        {"left edge, one pixel in", Px(65), Px(50), 0, 0, 0},
        {"mirrored left edge is a right edge", Px(128 + 31), Px(50), 1, 1, 0},
        {"mirrored, left column clear", Px(128), Px(50), 0, 0, 0},
        {"lower half, row 15", Px(96 + 3), Px(32 + 15), 0, 0, 0},
        {"lower half, row 16", Px(96 + 3), Px(32 + 16), 1, 1, 0},
        {"event 1 passes only the skipping test", Px(160 + 4), Px(40), 1, 0, 1},
        {"event 3", Px(192 + 4), Px(40), 1, 0, 3},
        {"event 4", Px(224 + 4), Px(40), 1, 0, 4},
        {"event 7 is solid to both", Px(64 + 4), Px(70), 1, 1, 7},
        {"the last pixel of the level", Px(255) + 0xFFFF, Px(191) + 0xFFFF, 1, 1, 0},
        {"one pixel right of the level", Px(256), Px(40), -2, -2, 77},
        {"one pixel below the level", Px(5), Px(192), -2, -2, 77},
        {"one pixel above the level", Px(5), Px(-1), -2, -2, 77},
        // The skipping test rounds toward zero: x = -1/65536 px is pixel 0 to it.
        {"a fraction left of the level", -1, Px(40), -2, 1, 9},
        {"a whole pixel left of the level", -kPx, Px(40), -2, -2, 77},
        {"far outside, no wrapped tile", INT32_MIN, Px(40), -2, -2, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        last_touched_event = 77;
        EXPECT_EQ(IsSolidAt(c.x, c.y), c.solid);
        if (c.solid != -2) {
            EXPECT_EQ(last_touched_event, c.event);
        }
        last_touched_event = 77;
        EXPECT_EQ(IsSolidAtSkippingPassTiles(c.x, c.y), c.skipping);
        EXPECT_EQ(last_touched_event, c.event);
    }
}

TEST_F(TileSolidityTest, HorizontalRuns) {
    struct Case {
        const char* what;
        int32_t x, length, y;
        int32_t plain, filtered;
        uint32_t event; // last_touched_event afterwards; 77 = left alone
    };
    const Case cases[] = {
        // Tile (1, 1) is the diagonal: its row 5 has bit 5 only, its row 3 bit 3 only.
        {"inside one tile, ending on the set bit", 32 + 2, 3, 32 + 5, 1, 1, 0},
        {"inside one tile, ending just before it", 32 + 2, 2, 32 + 5, 0, 0, 0},
        {"starting past it", 32 + 6, 20, 32 + 5, 0, 0, 0},
        // The left edge (bit 0) follows at (2, 1).
        {"24 pixels from bit 8 stop short of the next tile", 32 + 8, 24, 32 + 3, 0, 0, 0},
        {"from bit 9 the run takes the next tile's first two pixels", 32 + 9, 24, 32 + 3, 1, 1, 0},
        // An empty tile at (1, 2), then a full one with event 7.
        {"the filtered run passes event 7", 32 + 9, 24, 64 + 3, 1, 0, 7},
        {"event 15 passes the filtered run", 96, 10, 64 + 20, 1, 0, 15},
        {"event 29 is tested", 128, 10, 64 + 20, 1, 1, 29},
        {"event 0 is tested", 160, 10, 64 + 20, 1, 1, 0},
        {"event above 28 is tested", 192, 10, 64 + 20, 1, 1, 40},
        {"event 3 passes", 192, 10, 32 + 20, 1, 0, 3},
        {"a run left of the level reaches its first tile", -40, 41, 32 + 20, 1, 1, 9},
        {"a run wholly left of the level", -100, 20, 32 + 20, 0, 0, 77},
        {"a row below the level", 0, 100, 192, 0, 0, 77},
        {"a row above the level", 0, 100, -32, 0, 0, 77},
        {"a run past the right edge", 250, 500, 100, 0, 0, 77},
        {"empty tiles all along", 0, 255, 100, 0, 0, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        last_touched_event = 77;
        EXPECT_EQ(HorizontalRunSolid(c.x, c.length, c.y), c.plain);
        last_touched_event = 77;
        EXPECT_EQ(HorizontalRunSolidFiltered(c.x, c.length, c.y), c.filtered);
        EXPECT_EQ(last_touched_event, c.event);
    }
}

TEST_F(TileSolidityTest, FreeVerticalRuns) {
    struct Case {
        const char* what;
        int32_t x, y, limit;
        int32_t result;
    };
    const Case cases[] = {
        {"a solid start pixel", 5, 40, 10, 1},
        {"the floor of the lower half, 16 rows down", 96 + 3, 32, 100, 17},
        {"no floor within the limit", 96 + 3, 32, 10, 11},
        {"down past a left edge and empty tiles to the floor", 5, 64 + 5, 200, 108},
        {"down into the pit and out of the level", 100, 100, 200, 201},
        {"a column left of the level", -32, 40, 10, 0},
        {"a column right of the level", 256, 40, 10, 0},
        {"rows above the level are free", 5, -100, 200, 133},
        {"the floor row 5, from row 3", 40, 96, 100, 81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FreeVerticalRun(c.x, c.y, c.limit), c.result);
    }
}

TEST_F(TileSolidityTest, DropAndPlaceOnTheFloor) {
    // A 10 x 12 frame drawn above its position, centred on it: both tests
    // look at the object's own position.
    AnimFrameSource source;
    source.width = 10;
    source.height = 12;
    source.hot_x = -5;
    source.hot_y = -12;
    source.ref_a_y = -12;
    const int32_t frame = AddFrame(source);
    const uint16_t anim = AddAnim(frame);
    struct Case {
        const char* what;
        int32_t x, y;
        int32_t result;
        int32_t y_after;
    };
    const Case cases[] = {
        // The floor tile (0, 5) is solid from pixel row 176.
        {"onto the floor", Px(10), Px(100), 1, Px(176)},
        {"into the floor by up to 3 px", Px(10), Px(101), 1, Px(177)},
        {"down the pit and below the level's last row", Px(100), Px(100), 0, Px(192)},
        {"a test point right of the level", Px(300), Px(100), -2, Px(100)},
        {"a test point below the level", Px(10), Px(192), -2, Px(192)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int slot = SpawnAt(c.x, c.y);
        objects[slot].frame = frame;
        EXPECT_EQ(DropObjectToFloor(slot), c.result);
        EXPECT_EQ(objects[slot].y, c.y_after);
        RemoveObject(slot);
    }

    // Placing takes the animation's first frame, raises the object 15 px and
    // moves it down a pixel at a time onto the floor.
    const int slot = SpawnAt(Px(10), Px(190));
    objects[slot].anim = anim;
    EXPECT_EQ(PlaceObjectOnFloor(slot), 1);
    EXPECT_EQ(objects[slot].frame, frame);
    EXPECT_EQ(objects[slot].y, Px(176));
    // Over the pit it stops at the level's bottom.
    objects[slot].x = Px(100);
    objects[slot].y = Px(115);
    EXPECT_EQ(PlaceObjectOnFloor(slot), 0);
    EXPECT_EQ(objects[slot].y, level_state.level_max_y);
    // Raised to the bottom and no further: nothing is tested.
    objects[slot].x = Px(10);
    objects[slot].y = level_state.level_max_y + Px(15);
    EXPECT_EQ(PlaceObjectOnFloor(slot), 0);
    EXPECT_EQ(objects[slot].y, level_state.level_max_y);
    // A frame of another set's animation that is not loaded: no frame, the position itself is tested.
    objects[slot].anim = 400;
    objects[slot].y = Px(100);
    EXPECT_EQ(PlaceObjectOnFloor(slot), 1);
    EXPECT_EQ(objects[slot].frame, 0);
    EXPECT_EQ(objects[slot].y, Px(176));
}

} // namespace

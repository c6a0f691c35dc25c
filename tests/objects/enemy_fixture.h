// A small level with a floor, a pit, two walls and a turn-around event for
// the enemy behaviours' tests, with helpers for enemies, animation sets and
// single ticks over the shared object level fixture.
#pragma once
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/anim_frames.h"
#include "game/behaviours.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "objects/enemies.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tests/support/object_level_fixture.h"

namespace enemy_test {

using namespace game_test;

// 16 x 8 tiles: a floor on row 5 (top at pixel row 160) with a pit in columns
// 8 and 9; one-tile walls on row 4 in columns 1, 3 and 12 and a 16 px step
// in column 14; the floor tile of column 4 carries the turn-around event 14.
constexpr char kLevel[] =
    "layer 3 16 8\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . 1 . 1 . . . . . . . . 1 . 4 .\n"
    "row 1 1 1 1 1 1 1 1 . . 1 1 1 1 1 1\n"
    "row . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . . . . .\n"
    "event 4 5 14\n";

constexpr int kEnemyType = 100;
constexpr int kShardType = 22;
constexpr int32_t kFloorY = Px(159);

class EnemyFixture : public ObjectLevelFixture {
public:
    std::string Level() const override { return kLevel; }
    void SetUp() override {
        ObjectLevelFixture::SetUp();
        level_state.gravity = 0x4000;
        LocalPlayerAt(Px(256), Px(128));
    }

    // An enemy of an n-frame animation of 20 px bodies standing on the floor.
    int Enemy(int32_t x, int frames = 4, int32_t y = kFloorY) {
        const int slot = SpawnObject(x, y, kEnemyType, 0);
        EXPECT_NE(slot, 0);
        GameObject& o = objects[slot];
        std::vector<int32_t> list;
        for (int i = 0; i < frames; ++i) list.push_back(BodyFrame(20));
        o.anim = Anim(list);
        o.frame = list[0];
        o.frame_index = 0;
        o.counter = 0;
        o.direction = 1;
        o.speed_x = kPx;
        return slot;
    }
    // Loads a set as animations of the given frame counts, each frame a body of
    // the width; returns the set's first animation.
    uint32_t LoadSet(int set, std::vector<int> frame_counts, uint16_t width = 20) {
        const uint32_t first = MakeSet(set, frame_counts, width);
        // The templates name their animations by the sets' first animations.
        NameTemplates();
        return first;
    }
    // An object of a type from its template, as the event map places it, run
    // through its first tick.
    int Place(int type, int32_t x, int32_t y = kFloorY) {
        const int slot = SpawnObject(x, y, type, CREATOR_EVENT_MAP);
        EXPECT_NE(slot, 0);
        objects[slot].frame = FirstFrameOfAnim(objects[slot].anim);
        return slot;
    }
    // Runs the object's behaviour for a tick, as the object pass would.
    void Tick(int slot) {
        ++game_ticks;
        RunBehaviour(objects[slot].proc, slot);
    }
    // Sprites the call queued.
    template <class F>
    static int SpritesOf(F call) {
        ClearSpriteList();
        call();
        return sprite_count;
    }
};

} // namespace enemy_test

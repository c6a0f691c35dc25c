// A small level with a floor, a pit, two walls and a turn-around event for
// the enemy behaviours' tests, with helpers for animations, random draws,
// sounds and live objects.
#pragma once
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/anim_sets.h"
#include "game/behaviours.h"
#include "game/game.h"
#include "objects/enemies.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/render_target.h"
#include "resources/resources.h"
#include "tests/game/game_level_fixture.h"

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

class EnemyFixture : public GameLevelFixture {
public:
    virtual std::string Level() const { return kLevel; }
    void SetUp() override {
        GameLevelFixture::SetUp();
        LoadTestLevel(Level());
        SetBoundsFromMap();
        InitShotTypes();
        InitObjectTypes();
        for (int t = 0; t < 256; ++t) ObjectTypeTable[t].type = static_cast<uint8_t>(t);
        AllocateObjectArray();
        level_state.gravity = 0x4000;
        game_ticks = 0;
        players[0].local = 1;
        players[0].active = 1;
        players[0].x = Px(256);
        players[0].y = Px(128);
        render_target.wSrc = 640;
        render_target.hSrc = 480;
    }
    void TearDown() override {
        memset(sound_channels, 0, sizeof sound_channels);
        game_ticks = 0;
        GameLevelFixture::TearDown();
    }

    uint16_t Anim(std::vector<int32_t> frames) {
        auto& list = lists_.emplace_back();
        for (int32_t f : frames) list.push_back(static_cast<uint16_t>(f));
        const uint32_t a = anims_in_use++;
        anim_records[a] = AnimRecord{static_cast<uint16_t>(list.size()), 0, list.data()};
        return static_cast<uint16_t>(a);
    }
    // A body w px wide centred on its position, its feet 1 px below it.
    int32_t BodyFrame(uint16_t w) {
        AnimFrameSource f = SolidFrame(w, 20, static_cast<int16_t>(-w / 2), -20);
        f.ref_a_y = -21;
        return AddFrame(f);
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
    template <class F>
    static int DrawsOf(F call, uint32_t seed = 1234) {
        SeedRandom(seed);
        call();
        const uint32_t next = RandomDraw();
        SeedRandom(seed);
        for (int n = 0; n < 10000; ++n)
            if (RandomDraw() == next) return n;
        return -1;
    }
    int LiveObjects(int type) const {
        int n = 0;
        for (int s = 1; s < object_capacity; ++s)
            if (objects[s].proc != Behaviour::None && objects[s].type == type) ++n;
        return n;
    }
    static std::vector<int32_t> SoundsTaken() {
        std::vector<int32_t> ids;
        for (const SoundChannel& c : sound_channels)
            if (c.channel_state != kChannelFree) ids.push_back(c.sound);
        memset(sound_channels, 0, sizeof sound_channels);
        return ids;
    }

    // Loads a set as animations of the given frame counts, each frame a body of
    // the width; returns the set's first animation.
    uint32_t LoadSet(int set, std::vector<int> frame_counts, uint16_t width = 20) {
        const uint32_t first = anims_in_use;
        for (int n : frame_counts) {
            std::vector<int32_t> list;
            for (int i = 0; i < n; ++i) list.push_back(BodyFrame(width));
            Anim(list);
        }
        anim_set_first[set] = first;
        // The templates name their animations by the sets' first animations.
        InitShotTypes();
        InitObjectTypes();
        for (int t = 0; t < 256; ++t) ObjectTypeTable[t].type = static_cast<uint8_t>(t);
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

    std::deque<std::vector<uint16_t>> lists_;
};

} // namespace enemy_test

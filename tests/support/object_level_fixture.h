// A small level with the object machinery ready, for the tests of the objects
// and of a player meeting them: the test's level loaded, the templates set up
// and named as level set-up names them, the object array taken, and helpers
// for animations, random draws, sounds and live objects.
#pragma once
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/behaviours.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tests/game/game_level_fixture.h"

namespace game_test {

class ObjectLevelFixture : public GameLevelFixture {
public:
    // The level loaded; by default 16 x 8 tiles with a floor on row 5 (top at
    // pixel row 160).
    virtual std::string Level() const {
        return "layer 3 16 8\n"
               "row . . . . . . . . . . . . . . . .\n"
               "row . . . . . . . . . . . . . . . .\n"
               "row . . . . . . . . . . . . . . . .\n"
               "row . . . . . . . . . . . . . . . .\n"
               "row . . . . . . . . . . . . . . . .\n"
               "row 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n"
               "row . . . . . . . . . . . . . . . .\n"
               "row . . . . . . . . . . . . . . . .\n";
    }
    // What a test sets before the templates are made and the object array
    // taken: the animation sets the templates name, the game mode.
    virtual void BeforeTemplates() {}

    void SetUp() override {
        GameLevelFixture::SetUp();
        saved_view_w_ = render_target.wSrc;
        saved_view_h_ = render_target.hSrc;
        LoadTestLevel(Level());
        SetBoundsFromMap();
        BeforeTemplates();
        NameTemplates();
        AllocateObjectArray();
        game_ticks = 0;
    }
    void TearDown() override {
        memset(sound_channels, 0, sizeof sound_channels);
        is_server = 0;
        game_ticks = 0;
        render_target.wSrc = saved_view_w_;
        render_target.hSrc = saved_view_h_;
        GameLevelFixture::TearDown();
    }

    // The templates made from the animation sets as they stand, each naming
    // its own type as level set-up has them.
    static void NameTemplates() {
        InitShotTypes();
        InitObjectTypes();
        for (int t = 0; t < 256; ++t) ObjectTypeTable[t].type = static_cast<uint8_t>(t);
    }
    // Player 0 local and active at (x, y), seen through a 640 x 480 view; a
    // local player near them keeps objects alive.
    static void LocalPlayerAt(int32_t x, int32_t y) {
        players[0].local = 1;
        players[0].active = 1;
        players[0].x = x;
        players[0].y = y;
        render_target.wSrc = 640;
        render_target.hSrc = 480;
    }

    // No players and no objects: a fresh start for each case of a table.
    static void ClearPlayersAndObjects() {
        memset(players, 0, sizeof players);
        memset(objects, 0, sizeof(GameObject) * static_cast<size_t>(object_capacity));
        memset(object_net_ids, 0, sizeof(uint16_t) * static_cast<size_t>(object_capacity));
        object_high_water = object_free_hint = 1;
    }
    // Sounds take channels, every one free to start with; nothing plays.
    static void FreeChannels() {
        sound_enabled = 1;
        memset(sound_channels, 0, sizeof sound_channels);
    }

    // An animation of the given frames.
    uint16_t Anim(std::vector<int32_t> frames) {
        auto& list = lists_.emplace_back();
        for (int32_t f : frames) list.push_back(static_cast<uint16_t>(f));
        const uint32_t a = anims_in_use++;
        anim_records[a] = AnimRecord{static_cast<uint16_t>(list.size()), 0, list.data()};
        return static_cast<uint16_t>(a);
    }
    // A body w x h px centred on its position, its feet 1 px below it.
    int32_t BodyFrame(uint16_t w, uint16_t h = 20) {
        AnimFrameSource f = SolidFrame(w, h, static_cast<int16_t>(-w / 2), static_cast<int16_t>(-h));
        f.ref_a_y = static_cast<int16_t>(-h - 1);
        return AddFrame(f);
    }
    // A set as animations of the given frame counts, each frame a w x h body;
    // returns the set's first animation.
    uint32_t MakeSet(int set, const std::vector<int>& frame_counts, uint16_t w = 20, uint16_t h = 20) {
        const uint32_t first = anims_in_use;
        for (int n : frame_counts) {
            std::vector<int32_t> list;
            for (int i = 0; i < n; ++i) list.push_back(BodyFrame(w, h));
            Anim(list);
        }
        anim_set_first[set] = first;
        return first;
    }

    // How many draws a call takes from the random table.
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
    // The sounds holding channels, in channel order.
    static std::vector<int32_t> SoundsOnChannels() {
        std::vector<int32_t> ids;
        for (const SoundChannel& c : sound_channels)
            if (c.channel_state != kChannelFree) ids.push_back(c.sound);
        return ids;
    }
    // The sounds PlaySoundAt took channels for since the last call, in order.
    static std::vector<int32_t> SoundsTaken() {
        std::vector<int32_t> ids = SoundsOnChannels();
        memset(sound_channels, 0, sizeof sound_channels);
        return ids;
    }

    std::deque<std::vector<uint16_t>> lists_;

private:
    int32_t saved_view_w_ = 0, saved_view_h_ = 0;
};

} // namespace game_test

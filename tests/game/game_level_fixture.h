// A level loaded as the game loads one, for the gameplay core's tests: a
// tileset with known collision masks and a level written by our own writers
// in a scratch folder, an animation library when a test needs one, and the
// log lines collected.
#pragma once
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/anim_frames.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/kept_value.h"
#include "tests/support/level_files.h"
#include "tests/support/work_folder.h"
#include "tools/writer.h"

namespace game_test {

constexpr int32_t Px(int32_t n) { return n * kPx; }
constexpr int32_t kTile = 0x200000;

// Tiles of the test tileset, by the collision mask they carry.
enum TestTile : uint16_t {
    kEmpty = 0,
    kFull = 1,      // every pixel solid
    kDiagonal = 2,  // pixel (y, y) of each row
    kLeftEdge = 3,  // column 0 of each row
    kLowerHalf = 4, // rows 16 to 31
    kTestTileCount = 5,
};

inline uint32_t TestTileRow(uint16_t tile, uint32_t y) {
    switch (tile) {
    case kFull: return 0xFFFFFFFFu;
    case kDiagonal: return 1u << y;
    case kLeftEdge: return 1u;
    case kLowerHalf: return y >= 16 ? 0xFFFFFFFFu : 0;
    default: return 0;
    }
}

inline TilesetDescription TestTileset() {
    TilesetDescription d;
    d.title = "Game test tiles";
    for (int i = 0; i < 256; ++i) d.palette[i][0] = d.palette[i][1] = d.palette[i][2] = static_cast<uint8_t>(i);
    for (uint16_t t = 0; t < kTestTileCount; ++t) {
        d.tiles.push_back(t == 0 ? Bytes(kTileImageSize, 0) : SolidTile(static_cast<uint8_t>(10 + t)));
        std::vector<uint32_t> rows;
        for (uint32_t y = 0; y < 32; ++y) rows.push_back(TestTileRow(t, y));
        d.masks.push_back(rows);
    }
    return d;
}

// A picture of w x h pixels of colour c with the pixels where hole() is true left out.
template <class Hole>
AnimFrameSource TestFrame(uint16_t w, uint16_t h, Hole hole, int16_t hot_x = 0, int16_t hot_y = 0) {
    Bytes pixels(size_t(w) * h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (!hole(x, y)) pixels[y * w + x] = static_cast<uint8_t>(1 + (x + y) % 200);
    AnimFrameSource f;
    f.width = w;
    f.height = h;
    f.hot_x = hot_x;
    f.hot_y = hot_y;
    f.image = EncodeSpriteImage(pixels.data(), w, h, 0, false);
    f.mask = BuildFrameMask(pixels.data(), w, h, 0);
    return f;
}
inline AnimFrameSource SolidFrame(uint16_t w, uint16_t h, int16_t hot_x = 0, int16_t hot_y = 0) {
    return TestFrame(w, h, [](uint32_t, uint32_t) { return false; }, hot_x, hot_y);
}

class GameLevelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        saved_level_state_ = level_state;
        saved_level_info_ = std::make_unique<LevelInfo>(level_info);
        saved_sound_ = sound_enabled;
        sound_enabled = 0;
        CreateMemoryPool();
        ResetGameResources();
        memset(players, 0, sizeof players);
        memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
        game_mode = kSinglePlayerMode;
        MultiplayerConnection = 0;
        game_player_count = 1;
        level_state = LevelState{};
        level_state.water_level = level_state.water_target = NO_WATER;
        log_lines().clear();
        SetSpyLineSink([](const char* line) { log_lines().push_back(line); });
    }

    void TearDown() override {
        SetSpyLineSink(nullptr);
        CloseAnimationLibrary();
        ResetGameResources();
        event_map = {};
        for (int i = 0; i < 8; ++i) layer_rows[i] = nullptr;
        tile_groups = nullptr;
        tile_groups_size = 0;
        memset(players, 0, sizeof players);
        memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
        game_mode = kSinglePlayerMode;
        MultiplayerConnection = 0;
        game_player_count = 0;
        DestroyMemoryPool();
        level_state = saved_level_state_;
        level_info = *saved_level_info_;
        sound_enabled = saved_sound_;
    }

    static std::vector<std::string>& log_lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static bool Logged(const std::string& line) {
        for (const std::string& l : log_lines())
            if (l == line) return true;
        return false;
    }

    // Writes the tileset and a level from its description (the level names the
    // tileset itself) and loads both as the game does.
    void LoadTestLevel(const std::string& description, const TilesetDescription& tiles = TestTileset()) {
        folder_.Write("Test.w7t", BuildTileset(tiles));
        folder_.Write("Test.w7l", BuildLevel(ParsedLevel("tileset Test.w7t\n" + description)));
        char level[kLevelNameBufferSize] = "Test.w7l";
        ASSERT_EQ(LoadLevel(level), 0);
        char tileset[kLevelNameBufferSize] = "Test.w7t";
        ASSERT_EQ(LoadTileset(tileset), 0);
    }

    // The level bounds that set-up gives a map of the loaded size.
    static void SetBoundsFromMap() {
        const int32_t w = event_map.width, h = event_map.height;
        level_state.level_max_tile_x = w - 1;
        level_state.level_max_tile_y = h - 1;
        level_state.level_max_px_x = w * 32 - 1;
        level_state.level_max_px_y = h * 32 - 1;
        level_state.level_max_x = w * kTile - kPx;
        level_state.level_max_y = h * kTile - kPx;
    }

    // Writes the animation library and makes the game accept it.
    void InstallLibrary(const AnimLibrarySource& source) {
        Bytes file;
        std::string error;
        ASSERT_TRUE(BuildAnimationLibrary(source, &file, &error)) << error;
        CloseAnimationLibrary();
        folder_.Write(kAnimLibraryName, file);
        AcceptAnimationLibrary(file.data(), file.size());
    }

    // A frame record made by hand from a source frame (its image and mask kept
    // by the fixture); returns its number.
    int32_t AddFrame(const AnimFrameSource& f) {
        images_.push_back(f.image);
        masks_.push_back(f.mask);
        const int32_t n = static_cast<int32_t>(frames_in_use++);
        frame_table[n] = AnimFrame{f.width, f.height, f.ref_a_x, f.ref_a_y, f.hot_x, f.hot_y, f.ref_b_x, f.ref_b_y,
                                   images_.back().empty() ? nullptr : images_.back().data(),
                                   masks_.back().empty() ? nullptr : masks_.back().data()};
        return n;
    }
    // A one-frame animation made by hand; returns its number.
    uint16_t AddAnim(int32_t frame) {
        anim_frames_.push_back(static_cast<uint16_t>(frame));
        const uint32_t a = anims_in_use++;
        anim_records[a] = AnimRecord{1, 0, &anim_frames_.back()};
        return static_cast<uint16_t>(a);
    }

    FatalCatcher catcher_;
    ScopedWorkFolder folder_{"game_level"};

private:
    std::deque<Bytes> images_, masks_;
    std::deque<uint16_t> anim_frames_;
    LevelState saved_level_state_;
    std::unique_ptr<LevelInfo> saved_level_info_;
    uint8_t saved_sound_ = 0;
    // A death fades the music volume until its animation ends; tests set the player's own.
    KeptValue<int32_t> kept_music_volume_{music_volume};
    KeptValue<int32_t> kept_saved_music_volume_{saved_music_volume};
    KeptValue<int32_t> kept_sfx_volume_{sfx_volume};
};

} // namespace game_test

// Shared set-up of the sprite-list, blur and text tests: a memory pool, frames
// installed straight into frame_table from images our writer encodes, local
// views, and blitter slots that record their calls.
#pragma once
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "game/anim_frames.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/test_frame.h"
#include "tools/writer.h"

// One call of a recording blitter: slot is the index in sprite_blitters it was called through, and
// image is the caller's pointer, not a copy of the bytes.
struct BlitCall {
    int32_t slot;
    const uint8_t* image;
    int32_t x, y, param;
};
// Inline, so that the test files including this header share one log; SetUp and TearDown both
// empty it.
inline std::vector<BlitCall> blit_calls;

// A blitter is called without its table index, so the slot is a template argument and each slot
// gets a function of its own that knows its number. It draws nothing.
template <int32_t kSlot>
void RecordBlit(const uint8_t* image, int32_t x, int32_t y, int32_t param) {
    blit_calls.push_back({kSlot, image, x, y, param});
}

template <int32_t... kSlots>
void InstallRecordingBlitters(std::integer_sequence<int32_t, kSlots...>) {
    ((sprite_blitters[kSlots] = &RecordBlit<kSlots>), ...);
}

class SpriteListFixture : public ::testing::Test {
protected:
    void SetUp() override {
        CreateMemoryPoolSized(4u << 20);
        memset(blur_keys, 0, sizeof blur_keys);
        memset(blur_ages, 0, sizeof blur_ages);
        memset(blur_images, 0, sizeof blur_images);
        // The tables replaced below are globals that outlive the test, so they are copied first
        // and put back in TearDown. The new blend weighs its first index double: [90][30] gives 70
        // and [30][90] gives 50, so swapped operands show.
        saved_blend_ = std::make_unique<uint8_t[]>(sizeof blend_table);
        memcpy(saved_blend_.get(), blend_table, sizeof blend_table);
        // A blend that shows which colours met.
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b) blend_table[a][b] = static_cast<uint8_t>((2 * a + b) / 3);
        memcpy(saved_luminance_, luminance_table, sizeof luminance_table);
        memcpy(saved_grey_ramp_, grey_ramp_by_index, sizeof grey_ramp_by_index);
        memcpy(saved_remap_, player_remap, sizeof player_remap);
        memcpy(saved_grey16_, grey16_table, sizeof grey16_table);
        for (int i = 0; i < 256; ++i) luminance_table[i] = static_cast<uint8_t>(i);
        // The ramp has 255 entries, not 256; they run from 32 up to 32 + 254 / 32 = 39.
        for (int i = 0; i < 255; ++i) grey_ramp_by_index[i] = static_cast<uint8_t>(32 + i / 32);
        memset(players, 0, sizeof players);
        memset(anim_records, 0, sizeof anim_records);
        memset(anim_set_first, 0, sizeof anim_set_first);
        more_ticks_left = 0;
        sprite_command_hooks = {};
        // The global objects points into this vector, so a test must not resize objects_ after
        // SetUp.
        objects_.assign(16, GameObject{});
        objects = objects_.data();
        object_capacity = 16;
        ClearSpriteList();
        blit_calls.clear();
        SelectSpriteBlitters(8);
    }

    void TearDown() override {
        // Releases the blur cache while the memory pool still exists.
        FreeBlurCache();
        DestroyMemoryPool();
        memcpy(blend_table, saved_blend_.get(), sizeof blend_table);
        memcpy(luminance_table, saved_luminance_, sizeof luminance_table);
        memcpy(grey_ramp_by_index, saved_grey_ramp_, sizeof grey_ramp_by_index);
        memcpy(player_remap, saved_remap_, sizeof player_remap);
        memcpy(grey16_table, saved_grey16_, sizeof grey16_table);
        // These entries point at images owned by images_, which die with the fixture, so they are
        // emptied here.
        for (int n : used_frames_) frame_table[n] = AnimFrame{};
        memset(anim_records, 0, sizeof anim_records);
        memset(anim_set_first, 0, sizeof anim_set_first);
        memset(players, 0, sizeof players);
        objects = nullptr;
        object_capacity = 0;
        sprite_command_hooks = {};
        ClearSpriteList();
        SelectSpriteBlitters(8);
        blit_calls.clear();
    }

    // Frame n: w x h pixels from pixel(column, row) (0 = transparent).
    template <typename F>
    const uint8_t* AddFrame(int n, int w, int h, int hot_x, int hot_y, F pixel, bool translucent = false) {
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) pixels[r * w + c] = static_cast<uint8_t>(pixel(c, r));
        // The encoded bytes sit in their own allocation, so the pointer in frame_table and the one
        // returned stay valid when images_ grows.
        images_.push_back(std::make_unique<Bytes>(EncodeSpriteImage(pixels.data(), w, h, 0, translucent)));
        AnimFrame& f = frame_table[n];
        f = AnimFrame{};
        f.width = static_cast<uint16_t>(w);
        f.height = static_cast<uint16_t>(h);
        f.hot_x = static_cast<int16_t>(hot_x);
        f.hot_y = static_cast<int16_t>(hot_y);
        f.image = images_.back()->data();
        used_frames_.push_back(n);
        return f.image;
    }

    // Player record v shown on this machine, its view's top-left at the camera (pixels).
    void AddView(int v, int32_t camera_x = 0, int32_t camera_y = 0) {
        // Counted from 1, so that view 0 also has a non-zero local.
        players[v].local = v + 1;
        players[v].active = 1;
        // Cameras are 16.16 fixed point: pixel 40 is stored as 2621440.
        players[v].camera_x = camera_x * 65536;
        players[v].camera_y = camera_y * 65536;
    }

    // Replaces slots 0 to kSpriteBlitterSlots - 1 until SelectSpriteBlitters fills the table
    // again.
    void RecordBlitters() { InstallRecordingBlitters(std::make_integer_sequence<int32_t, kSpriteBlitterSlots>{}); }

    std::vector<GameObject> objects_;
    std::vector<std::unique_ptr<Bytes>> images_;
    std::vector<int> used_frames_;
    std::unique_ptr<uint8_t[]> saved_blend_;
    uint8_t saved_luminance_[256];
    uint8_t saved_grey_ramp_[255];
    uint8_t saved_remap_[kMaxPlayers][256];
    uint32_t saved_grey16_[256];
};

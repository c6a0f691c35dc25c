// A front-end screen run in-process on the game's display: the memory pool,
// sound off, this thread as the main one, and a presenter that keeps what
// the screen showed; StepClock puts the program's clock on fixed steps.
#pragma once
#include <cstring>
#include <vector>

#include "host/host.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "tests/render/game_display_fixture.h"

// Counts the frames and keeps the last one (8-bit frames with their
// palette), and frame keep_frame in kept; OnFrame sees every frame.
class KeptFramePresenter : public HostPresenter {
public:
    void GetDesktopMode(uint32_t* width, uint32_t* height, uint32_t* depth) override {
        *width = 1024, *height = 768, *depth = 32;
    }
    bool Present(const HostFrame& f) override {
        ++frames;
        width = f.width, height = f.height, depth = f.depth;
        const size_t row = size_t(f.width) * (f.depth / 8);
        pixels.resize(row * f.height);
        for (uint32_t y = 0; y < f.height; ++y) memcpy(pixels.data() + y * row, f.pixels + size_t(y) * f.pitch, row);
        if (f.palette) memcpy(palette, f.palette, sizeof palette);
        if (frames == keep_frame) kept = pixels;
        OnFrame();
        return true;
    }
    virtual void OnFrame() {}

    uint32_t frames = 0, width = 0, height = 0, depth = 0;
    uint32_t keep_frame = 0;
    std::vector<uint8_t> pixels, kept;
    HostPaletteEntry palette[256] = {};
};

class ScreenTest : public GameDisplayTest {
protected:
    void SetUp() override {
        GameDisplayTest::SetUp();
        CreateMemoryPool();
        saved_sound_ = sound_enabled;
        sound_enabled = 0;
        HostMarkMainThread();
    }
    void TearDown() override {
        DestroyMemoryPool();
        test_mode = 0;
        sound_enabled = saved_sound_;
        GameDisplayTest::TearDown();
    }
    // Test mode, with a clock that moves ms on at every reading.
    static void StepClock(uint32_t ms) {
        test_mode = 1;
        HostUseSteppedClock(ms);
        StartMillisecondClock();
    }

private:
    uint8_t saved_sound_ = 0;
};

// The display on the main window of SDL's dummy driver, with the emulated
// full screen detected and every presented frame recorded instead of shown.
#pragma once
#include <string>
#include <vector>

#include "host/host_display.h"
#include "platform/display/display.h"
#include "platform/display/display_palette.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/menu_table_guard.h"

// Keeps each presented frame as 0xAARRGGBB pixels, with how it was to be placed.
class RecordingPresenter : public HostOffscreenPresenter {
public:
    bool Present(const HostFrame& frame) override {
        last_stretch_width = frame.stretch_width;
        last_stretch_height = frame.stretch_height;
        return HostOffscreenPresenter::Present(frame);
    }
    uint32_t At(uint32_t x, uint32_t y) const { return last_pixels[size_t(y) * last_width + x]; }
    uint32_t last_stretch_width = 0, last_stretch_height = 0;
};

class DisplayTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // A display another test left open must not leak into this one.
        CloseDisplay(false);
        ShutdownDisplay();
        HostDdConfigure(nullptr);
        ResetPlatformSwitches();
        display_state_flags = 0;
        palette_pending = 0;
        last_display_error = nullptr;
        video_lines.clear();
        SetSpyLineSink([](const char* line) { video_lines.push_back(line); });
        saved_presenter_ = HostGetPresenter();
        saved_rect_ = HostGetWindowRect();
        saved_placement_ = window_placement;
        HostSetPresenter(&screen);
        DetectDisplay();
        ASSERT_NE(p_iddraw2, nullptr);
        video_lines.clear();
    }
    void TearDown() override {
        ShutdownDisplay();
        SetSpyLineSink(nullptr);
        HostSetPresenter(saved_presenter_);
        HostDdConfigure(nullptr);
        // The window goes back to how the other window tests know it.
        HostSetWindowStyle(false);
        HostShowWindow(kShowRestore);
        HostShowWindow(kShowHide);
        HostMoveWindow(saved_rect_);
        window_placement = saved_placement_;
        current_video_mode = {};
        active_mode_request = {};
        render_target = {};
        bits_per_pixel = 8;
        pixel_shift = 0;
        pixel_format = {0x565, 11, 5, 0xF800, 5, 6, 0x07E0, 0, 5, 0x001F};
        MainWindowTest::TearDown();
    }

    static VideoModeRecord Request(DisplayKind kind, uint32_t w, uint32_t h, uint8_t depth) {
        VideoModeRecord r{};
        r.kind = kind;
        r.width = w;
        r.height = h;
        r.depth = depth;
        return r;
    }
    static bool Open(DisplayKind kind, uint32_t w, uint32_t h, uint8_t depth) {
        const VideoModeRecord r = Request(kind, w, h, depth);
        return OpenDisplay(&r);
    }
    // Entry i is (i, 255 - i, i / 2): every entry a different colour.
    static void SetRampPalette() {
        PaletteEntry p[256];
        for (int i = 0; i < 256; ++i) p[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
        SetDisplayPalette(p, 1);
    }
    static uint32_t RampColour(uint8_t i) { return 0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i) << 8 | i / 2; }
    static uint8_t Pattern(uint32_t x, uint32_t y) { return uint8_t(x * 7 + y * 13); }
    // Draws the 8-bit pattern into the render target and presents it.
    static bool DrawAndPresent() {
        if (!f_ddsurf_lock(nullptr)) return false;
        for (int32_t y = 0; y < render_target.hSrc; ++y)
            for (int32_t x = 0; x < render_target.wSrc; ++x)
                render_target.pixels[y * render_target.pitch + x] = Pattern(uint32_t(x), uint32_t(y));
        f_ddsurf_unlock(nullptr);
        return f_flip_multi(nullptr);
    }
    // True when the last presented frame is the pattern through the ramp palette.
    bool ShowsPattern(uint32_t w, uint32_t h) const {
        if (screen.last_width != w || screen.last_height != h) return false;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                if (screen.At(x, y) != RampColour(Pattern(x, y))) return false;
        return true;
    }
    static bool Logged(const std::string& line) {
        for (const std::string& l : video_lines)
            if (l == line) return true;
        return false;
    }

    RecordingPresenter screen;
    static inline std::vector<std::string> video_lines;

private:
    HostPresenter* saved_presenter_ = nullptr;
    HostRect saved_rect_{};
    WindowPlacement saved_placement_{};
    // Every display opened in a window builds the menu bar.
    MenuTableGuard menu_guard_;
};

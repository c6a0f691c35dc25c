// The display of the dummy driver as the game sets it: the game's mode
// rules, viewports and frame calls start from their defaults in every test.
#pragma once
#include <array>
#include <cstring>

#include "game/chat_commands.h"
#include "game/game_state.h"
#include "net/net.h"
#include "render/render.h"
#include "tests/support/display_fixture.h"

class GameDisplayTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        memcpy(saved_players_, players, sizeof players);
        saved_split_ = level_state.split_vertical;
        saved_family_ = cpuid_family;
        saved_mmx_ = have_mmx;
        saved_views_ = {viewport_width, viewport_height, view_inset};
        saved_palette_ = {};
        memcpy(saved_palette_.entries, game_palette, sizeof game_palette);
        ResetGameDisplayState();
        // The fixed processor report.
        cpuid_family = 4;
        have_mmx = 0;
    }
    void TearDown() override {
        // The cache's surfaces belong to the display object the base fixture releases.
        FreeSectionCache();
        ResetGameDisplayState();
        memcpy(players, saved_players_, sizeof players);
        level_state.split_vertical = saved_split_;
        cpuid_family = saved_family_;
        have_mmx = saved_mmx_;
        // A mode set lays out the views: a later test placing sprites in a
        // display of its own would otherwise clip them to this test's views.
        viewport_width = saved_views_[0];
        viewport_height = saved_views_[1];
        view_inset = saved_views_[2];
        memcpy(game_palette, saved_palette_.entries, sizeof game_palette);
        DisplayTest::TearDown();
    }

    static void ResetGameDisplayState() {
        triple_buffering = 1;
        cinematic_playing = 0;
        logo_screen_running = 0;
        film_width = film_height = 0;
        film_depth = 0;
        display_accelerated = 0;
        hardware_acceleration_setting = 0;
        menu_frame_active = 0;
        screen_fill_colour = 0;
        frame_lock_mode = 0;
        local_player_count = 1;
        net_game_running = 0;
        saved_video_mode = {};
        screenshot_request = 0;
        screenshot_counter = 0;
    }

    // Detects the display again with the driver offering what config says.
    void Redetect(const HostDdConfig& config) {
        FreeSectionCache();
        ShutdownDisplay();
        HostDdConfigure(&config);
        ddraw_enabled = -1;
        DetectDisplay();
        ASSERT_NE(p_iddraw2, nullptr);
        video_lines.clear();
    }

    // The game palette as the ramp of DisplayTest, so RampColour names what is shown.
    static void SetRampGamePalette() {
        for (int i = 0; i < 256; ++i) game_palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    }

    static bool Set(DisplayKind kind, uint32_t w, uint32_t h, uint8_t depth) {
        VideoModeRecord r = Request(kind, w, h, depth);
        return SetVideoMode(&r);
    }

    static void DrawPattern() {
        for (int32_t y = 0; y < render_target.hSrc; ++y)
            for (int32_t x = 0; x < render_target.wSrc; ++x)
                render_target.pixels[y * render_target.pitch + x] = Pattern(uint32_t(x), uint32_t(y));
    }

private:
    Player saved_players_[kMaxPlayers];
    int32_t saved_split_ = 0;
    uint8_t saved_family_ = 0, saved_mmx_ = 0;
    std::array<int32_t, 3> saved_views_ = {};
    struct {
        PaletteEntry entries[256];
    } saved_palette_;
};

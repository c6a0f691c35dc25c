// Setting video modes with the game's rules on the dummy driver's display:
// the mode filter, flip surfaces, fallbacks, Alt+Enter and the film's mode.
#include <gtest/gtest.h>

#include <string>

#include "game/chat_commands.h"
#include "game/game_state.h"
#include "tests/render/game_display_fixture.h"
#include "tests/support/fatal_catcher.h"

namespace {

using VideoMode = GameDisplayTest;

bool Listed(DisplayKind kind, uint32_t w, uint32_t h, uint8_t depth) {
    for (uint32_t i = 0; i < video_mode_count; ++i) {
        const VideoModeRecord& m = video_mode_list[i];
        if (m.kind == kind && m.width == w && m.height == h && m.depth == depth) return true;
    }
    return false;
}

TEST_F(VideoMode, GameSelectionListsOnlyNarrowEightBitModes) {
    ASSERT_TRUE(SelectVideoMode(-1));
    EXPECT_EQ(video_mode_selection.depthsEnabled, 3u);
    // The fixed processor report is below family 6: only 8 bits are offered.
    EXPECT_EQ(video_mode_selection.depthsOffered, 1u);
    // Free: the window keeps the player's size and the picture is scaled to it.
    EXPECT_EQ(video_mode_selection.window_sizing_mode, 1u);
    EXPECT_EQ(video_mode_selection.keepRunningMinimised, 0);
    EXPECT_EQ(video_mode_selection.mode_filter, GameModeFilter);
    EXPECT_NE(video_mode_selection.toggle_handler, nullptr);
    EXPECT_NE(video_mode_selection.set_mode_handler, nullptr);

    ASSERT_GT(video_mode_count, 0u);
    for (uint32_t i = 0; i < video_mode_count; ++i) {
        EXPECT_LE(video_mode_list[i].width, 640u);
        EXPECT_EQ(video_mode_list[i].depth, 8);
    }
    EXPECT_TRUE(Listed(kDisplayDibWindow, 640, 480, 8));
    EXPECT_TRUE(Listed(kDisplayDirectDraw, 640, 480, 8));
    EXPECT_FALSE(Listed(kDisplayDibWindow, 800, 600, 8));
    EXPECT_FALSE(Set(kDisplayAnyWindowed, 320, 200, 16));

    // A later processor, MMX and a network game.
    cpuid_family = 6;
    have_mmx = 1;
    net_game_running = 1;
    SelectVideoMode(1);
    EXPECT_EQ(video_mode_selection.depthsOffered, 1u);
    SelectVideoMode(3);
    EXPECT_EQ(video_mode_selection.depthsOffered, 3u);
    EXPECT_EQ(video_mode_selection.keepRunningMinimised, 1);
    EXPECT_TRUE(Listed(kDisplayDirectDraw, 640, 480, 16));
    EXPECT_FALSE(Listed(kDisplayDirectDraw, 640, 480, 32));
    EXPECT_FALSE(Listed(kDisplayDirectDraw, 800, 600, 16));
}

TEST_F(VideoMode, FilmsAndTheLogoScreenListOnlyTheirOwnMode) {
    SelectVideoMode(-1);
    ASSERT_TRUE(Set(kDisplayAnyWindowed, 640, 480, 8));

    cinematic_playing = 1;
    film_width = 320;
    film_height = 200;
    film_depth = 16;
    SelectVideoMode(-1);
    for (uint32_t i = 0; i < video_mode_count; ++i) {
        const VideoModeRecord& m = video_mode_list[i];
        EXPECT_TRUE(m.width == 320 && m.height == 200 && m.depth == 16)
            << m.width << "x" << m.height << "x" << int(m.depth);
    }
    // The film brings its own colours: the 16-bit tables are left alone.
    palette16[1] = 0x1234;
    ASSERT_TRUE(Set(kDisplayAnyWindowed, 320, 200, 16));
    EXPECT_EQ(bits_per_pixel, 16);
    EXPECT_EQ(palette16[1], 0x1234);

    cinematic_playing = 0;
    logo_screen_running = 1;
    SelectVideoMode(-1);
    EXPECT_TRUE(Listed(kDisplayDibWindow, 320, 200, 16));
    EXPECT_TRUE(Listed(kDisplayDirectDraw, 320, 200, 16));
    EXPECT_FALSE(Listed(kDisplayDibWindow, 640, 480, 8));
}

TEST_F(VideoMode, FullScreenFlipSurfaces) {
    struct Case {
        const char* name;
        uint8_t triple;
        uint32_t video_memory;
        uint8_t surfaces;
    } cases[] = {
        {"plenty of video memory", 1, 16u << 20, 3},
        {"-NOTRIPLE", 0, 16u << 20, 2},
        // Six 640 x 480 x 8 frames take 1800 KB.
        {"small card", 1, 1u << 20, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A small desktop leaves the card's memory to the game.
        screen.desktop_width = 320;
        screen.desktop_height = 200;
        screen.desktop_depth = 8;
        HostDdConfig config;
        config.video_memory = c.video_memory;
        Redetect(config);
        triple_buffering = c.triple;
        SelectVideoMode(-1);
        VideoModeRecord request = Request(kDisplayAnyFullScreen, 640, 480, 8);
        ASSERT_TRUE(SetVideoMode(&request));
        EXPECT_EQ(request.exclusive, 1);
        EXPECT_EQ(request.displaySurfaces, c.surfaces);
        EXPECT_EQ(request.workSurfaces, 1);
        EXPECT_EQ(display_kind, kDisplayDirectDraw);
        EXPECT_EQ(current_video_mode.displaySurfaces, c.surfaces);
        EXPECT_EQ(active_mode_request.displaySurfaces, c.surfaces);
        // The emulated card blits and is not bank-switched.
        EXPECT_EQ(display_accelerated, 1);
    }
}

TEST_F(VideoMode, ModeAlreadyOpenIsKept) {
    SelectVideoMode(-1);
    ASSERT_TRUE(Set(kDisplayAnyWindowed, 640, 480, 8));
    video_lines.clear();
    // The palette tables are rebuilt all the same.
    game_palette[7] = {1, 2, 3, 0};
    ASSERT_TRUE(Set(kDisplayAnyWindowed, 640, 480, 8));
    EXPECT_TRUE(video_lines.empty()) << video_lines.front();
    EXPECT_EQ(display_palette[7].red, 1);
    EXPECT_EQ(display_palette[7].blue, 3);

    // A full screen is kept only for a request that names its flip surfaces,
    // as one copied from the open mode's does.
    ASSERT_TRUE(Set(kDisplayAnyFullScreen, 640, 480, 8));
    video_lines.clear();
    VideoModeRecord again = active_mode_request;
    ASSERT_TRUE(SetVideoMode(&again));
    EXPECT_TRUE(video_lines.empty()) << video_lines.front();
    ASSERT_TRUE(Set(kDisplayAnyFullScreen, 640, 480, 8));
    EXPECT_TRUE(Logged("VID: Resizing display (DirectDraw)"));
}

TEST_F(VideoMode, UnlistedFullScreenRequestFallsBackToAnyCompatibleMode) {
    // The driver offers only 320 x 200 x 8.
    HostDdSurfaceDesc only{};
    only.width = 320;
    only.height = 200;
    only.format.flags = DDPF_RGB;
    only.format.bitCount = 8;
    HostDdConfig config;
    config.modes = &only;
    config.mode_count = 1;
    Redetect(config);
    SelectVideoMode(-1);
    local_player_count = 2;
    level_state.split_vertical = 1;

    EXPECT_TRUE(SetVideoModeOrFail(Request(kDisplayAnyFullScreen, 640, 480, 8)));
    EXPECT_TRUE(Logged("Could not set Mode!"));
    EXPECT_EQ(display_kind, kDisplayDibWindow);
    EXPECT_EQ(active_mode_request.kind, kDisplayAnyCompatible);
    EXPECT_EQ(render_target.wSrc, 640);
    EXPECT_EQ(render_target.hSrc, 480);
    EXPECT_EQ(viewport_width, 320);
    EXPECT_EQ(viewport_height, 480);
}

TEST_F(VideoMode, NoModeAtAllEndsTheProgram) {
    SelectVideoMode(-1);
    const std::string message = CatchFatal([] { SetVideoModeOrFail(Request(kDisplayAnyFullScreen, 800, 600, 8)); });
    EXPECT_EQ(message,
              "Could not set video mode 800x600x8 with Any compatible mode\n\nMake sure that this mode is supported "
              "by your adapter and that drivers for your video board are properly installed. If you have not "
              "installed DirectX, please do so.\n\nPlease solve this problem and restart Pell Hobblefoot 2.");
}

TEST_F(VideoMode, AltEnterSwitchesAndLaysTheViewsOutAgain) {
    SelectVideoMode(-1);
    ASSERT_TRUE(Set(kDisplayAnyWindowed, 640, 480, 8));
    local_player_count = 4;
    viewport_width = 0;

    HandleDisplaySwitch();
    EXPECT_EQ(display_kind, kDisplayDirectDraw);
    EXPECT_EQ(current_video_mode.width, 640u);
    EXPECT_EQ(current_video_mode.height, 480u);
    EXPECT_EQ(current_video_mode.depth, 8);
    EXPECT_EQ(active_mode_request.kind, kDisplayAnyFullScreen);
    EXPECT_EQ(active_mode_request.exclusive, 1);
    EXPECT_EQ(viewport_width, 320);
    EXPECT_EQ(viewport_height, 240);

    HandleDisplaySwitch();
    EXPECT_EQ(display_kind, kDisplayDibWindow);
    EXPECT_EQ(active_mode_request.kind, kDisplayAnyWindowed);
    EXPECT_EQ(active_mode_request.exclusive, 0);
}

// The picture is scaled to the window, so the size the player gave it stays
// through a change of mode, a level start (the selection installed again,
// the mode set again, the views laid out) and a trip to the full screen and
// back.
TEST_F(VideoMode, TheWindowKeepsThePlayersSize) {
    SelectVideoMode(-1);
    ASSERT_TRUE(Set(kDisplayAnyWindowed, 640, 480, 8));
    const HostRect before = HostGetWindowRect();
    // The player drags the bottom-right corner to 1000 x 700.
    const HostRect dragged{before.left, before.top, before.left + 1000, before.top + 700};
    HostMoveWindow(dragged);
    PushWindowEvent(SDL_WINDOWEVENT_RESIZED, 1000, 700);
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1000, 700);
    Pump();
    ASSERT_TRUE(HostGetWindowRect() == dragged);
    const struct {
        const char* name;
        void (*act)();
    } steps[] = {
        {"a smaller mode", [] { ASSERT_TRUE(Set(kDisplayAnyWindowed, 320, 200, 8)); }},
        {"a level start",
         [] {
             SelectVideoMode(-1);
             SetVideoModeOrFail(Request(kDisplayAnyWindowed, 640, 480, 8));
         }},
        {"the full screen and back",
         [] {
             HandleDisplaySwitch();
             ASSERT_EQ(display_kind, kDisplayDirectDraw);
             HandleDisplaySwitch();
             ASSERT_EQ(display_kind, kDisplayDibWindow);
         }},
    };
    for (const auto& step : steps) {
        step.act();
        Pump();
        const HostRect r = HostGetWindowRect();
        EXPECT_TRUE(r == dragged) << step.name << ": " << r.left << "," << r.top << " " << r.right - r.left << "x"
                                  << r.bottom - r.top;
    }
}

TEST_F(VideoMode, RestoreKeepsASwitchMadeDuringTheFilm) {
    SelectVideoMode(-1);
    ASSERT_TRUE(Set(kDisplayAnyWindowed, 640, 480, 8));
    SaveVideoMode();

    cinematic_playing = 1;
    film_width = 320;
    film_height = 200;
    film_depth = 8;
    SelectVideoMode(-1);
    ASSERT_TRUE(Set(kDisplayAnyWindowed, 320, 200, 8));
    viewport_width = -1;
    // Alt+Enter during the film: no viewports for the film's mode.
    EXPECT_EQ(ToggleFullScreen(), 0);
    EXPECT_EQ(display_kind, kDisplayDirectDraw);
    EXPECT_EQ(viewport_width, -1);

    cinematic_playing = 0;
    SelectVideoMode(-1);
    RestoreVideoMode();
    EXPECT_EQ(display_kind, kDisplayDirectDraw);
    EXPECT_EQ(render_target.wSrc, 640);
    EXPECT_EQ(render_target.hSrc, 480);
    EXPECT_EQ(active_mode_request.kind, kDisplayAnyFullScreen);
    EXPECT_EQ(active_mode_request.exclusive, 1);
}

} // namespace

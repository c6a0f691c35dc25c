// Opening, closing and presenting the display, in a window and in the
// emulated full screen.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/display_fixture.h"

namespace {

using DisplayOpen = DisplayTest;

// Opens displays of several kinds and sizes, then checks the globals they leave behind and the
// picture the emulated screen receives. Data takes one path: pixels are written into a locked work
// surface, the surface is unlocked, and f_flip_multi shows the frame. Opening over an open display
// replaces it, so some tests open twice in a row to see what is logged and kept. The frame counter
// test needs no display and works on the flip timestamps alone.
int blit_calls = 0;
// Reports success, so a call made by mistake would not fail the present; the counter is what
// reveals it.
bool CountingBlit(BlitRequest*) {
    ++blit_calls;
    return true;
}

TEST_F(DisplayOpen, WindowDisplayPaintsTheFrameOverTheClientArea) {
    ASSERT_TRUE(Open(kDisplayAnyWindowed, 640, 480, 8));
    EXPECT_EQ(display_kind, kDisplayDibWindow);
    EXPECT_EQ(current_video_mode.workSurfaces, 1);
    EXPECT_EQ(current_video_mode.displaySurfaces, 0);
    // Slot 0 answers with the window's own record although displaySurfaces is 0; slot 1 is null
    // because a window has no back buffer.
    EXPECT_EQ(f_get_render_data(1, 0), render_data1);
    EXPECT_EQ(f_get_render_data(1, 1), nullptr);
    EXPECT_EQ(pixel_format.pixel_format_code, 0u);
    SetRampPalette();

    // Presenting paints the window; the copy slot is never run for it.
    blit_calls = 0;
    render_target.blit_cb[1] = CountingBlit;
    ASSERT_TRUE(DrawAndPresent());
    EXPECT_EQ(blit_calls, 0);
    EXPECT_EQ(screen.frames_presented, 1u);
    EXPECT_FALSE(screen.last_full_screen);
    EXPECT_TRUE(ShowsPattern(640, 480));
    // Placed in the whole client area, so a window of the frame's size shows it 1:1.
    int32_t w = 0, h = 0;
    GetMainClientSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(screen.last_stretch_width, 640u);
    EXPECT_EQ(screen.last_stretch_height, 480u);

    // The window display has no keyed blit.
    BlitRequest keyed{work_surfaces[0], nullptr, work_surfaces[0], nullptr, 2};
    EXPECT_FALSE(f_flip_multi(&keyed));
}

TEST_F(DisplayOpen, WindowBitmapRowsAreRoundedToFourBytes) {
    struct Case {
        uint32_t width;
        uint8_t depth;
        // The width is rounded up to four pixels before it is multiplied by the pixel size: 321 at
        // 16 bits gives 324 * 2 = 648, and 322 at 32 bits gives 324 * 4 = 1296.
        int32_t pitch;
    } cases[] = {{321, 8, 324}, {320, 8, 320}, {321, 16, 648}, {322, 32, 1296}};
    for (const Case& c : cases) {
        VideoModeRecord mode = Request(kDisplayDibWindow, c.width, 200, c.depth);
        // Two surfaces are needed to measure the distance between them, for example 324 * 200 =
        // 64800 bytes in the first case.
        mode.workSurfaces = 2;
        current_video_mode = mode;
        // Holds the visible width. It must still be 321 afterwards, not the padded 324.
        render_target.wSrc = int32_t(c.width);
        CreateDibDisplay(current_video_mode);
        ASSERT_NE(work_surfaces[1], nullptr);
        EXPECT_EQ(work_surfaces[0]->bufferPitch, c.pitch) << c.width << "x" << int(c.depth);
        // The work surfaces lie one under the other in one bitmap.
        EXPECT_EQ(static_cast<uint8_t*>(work_surfaces[1]->surface) - static_cast<uint8_t*>(work_surfaces[0]->surface),
                  c.pitch * 200);
        EXPECT_EQ(render_target.wSrc, int32_t(c.width));
        EXPECT_EQ(current_video_mode.formatGiven, c.depth == 8 ? 0 : 1);
        // Closed within the loop so that the next case builds its bitmap with no display open.
        CloseDisplay(false);
    }
}

TEST_F(DisplayOpen, SixteenBitWindowShowsItsPixels) {
    ASSERT_TRUE(Open(kDisplayAnyWindowed, 320, 200, 16));
    EXPECT_EQ(pixel_format.pixel_format_code, 0x565u);
    const PaletteEntry colours[4] = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}};
    uint16_t pixels[4];
    ASSERT_TRUE(ConvertColoursToPixelFormat(0, pixels, colours, 4));
    ASSERT_TRUE(f_ddsurf_lock(nullptr));
    // The colours run diagonally, so pixel (1, 2) gets colour 3, white. A wrong pitch or a shifted
    // row would break the pattern.
    for (int32_t y = 0; y < render_target.hSrc; ++y)
        for (int32_t x = 0; x < render_target.wSrc; ++x)
            memcpy(render_target.pixels + y * render_target.pitch + 2 * x, &pixels[(x + y) & 3], 2);
    f_ddsurf_unlock(nullptr);
    ASSERT_TRUE(f_flip_multi(nullptr));
    // Full 5-bit and 6-bit channels must come back as 0xFF, so the 16-bit format loses nothing
    // with these four colours.
    const uint32_t expected[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    ASSERT_EQ(screen.last_width, 320u);
    for (uint32_t y = 0; y < 200; ++y)
        for (uint32_t x = 0; x < 320; ++x) ASSERT_EQ(screen.At(x, y), expected[(x + y) & 3]) << x << "," << y;
}

TEST_F(DisplayOpen, FullScreenCopiesToTheBackBufferAndFlips) {
    ASSERT_TRUE(Open(kDisplayAnyCompatible, 640, 480, 8));
    EXPECT_EQ(display_kind, kDisplayDirectDraw);
    EXPECT_EQ(current_video_mode.displaySurfaces, 2);
    EXPECT_EQ(current_video_mode.workSurfaces, 1);
    EXPECT_EQ(f_get_render_data(1, 1), render_data2);
    EXPECT_EQ(window_style_mode, 2);
    SetRampPalette();
    ASSERT_TRUE(DrawAndPresent());
    EXPECT_TRUE(screen.last_full_screen);
    EXPECT_TRUE(ShowsPattern(640, 480));

    // A 16-bit full screen takes the primary's masks.
    ASSERT_TRUE(Open(kDisplayAnyFullScreen, 640, 480, 16));
    EXPECT_EQ(current_video_mode.formatGiven, 1);
    EXPECT_EQ(current_video_mode.redMask, 0xF800u);
    EXPECT_EQ(pixel_format.pixel_format_code, 0x565u);
    EXPECT_EQ(pixel_format.green_shift, 5u);
}

TEST_F(DisplayOpen, ClosingLogsTheKindAndGivesTheDesktopBack) {
    ASSERT_TRUE(Open(kDisplayAnyFullScreen, 640, 480, 8));
    // The same kind at another size counts as a resize; only a change of kind or a plain close
    // logs a closing line.
    ASSERT_TRUE(Open(kDisplayAnyFullScreen, 800, 600, 8));
    EXPECT_TRUE(Logged("VID: Resizing display (DirectDraw)"));
    // The mode is read back from DirectDraw, so this checks the real screen mode and not just the
    // request.
    HostDdSurfaceDesc mode;
    ASSERT_EQ(HostDdGetDisplayMode(p_iddraw2, &mode), DD_OK);
    EXPECT_EQ(mode.width, 800u);

    // Dropping the earlier lines makes sure the next match was logged by the switch to a window.
    video_lines.clear();
    ASSERT_TRUE(Open(kDisplayAnyWindowed, 640, 480, 8));
    EXPECT_TRUE(Logged("VID: Closing display (DirectDraw)"));
    ASSERT_EQ(HostDdGetDisplayMode(p_iddraw2, &mode), DD_OK);
    EXPECT_EQ(mode.width, screen.desktop_width);
    EXPECT_EQ(window_style_mode, 1);

    ASSERT_TRUE(Open(kDisplayAnyWindowed, 320, 200, 8));
    EXPECT_TRUE(Logged("VID: Resizing display (DIBSection)"));
    CloseDisplay(false);
    EXPECT_TRUE(Logged("VID: Closing display (DIBSection)"));
    EXPECT_EQ(render_data1, nullptr);
    EXPECT_EQ(work_surfaces[0], nullptr);
    // The list of surfaces is empty too, so closing left none linked.
    EXPECT_EQ(render_data1c, nullptr);
}

TEST_F(DisplayOpen, ClosingBlackensTheScreen) {
    // A full screen of the primary alone shows whatever is written to it.
    VideoModeRecord request = Request(kDisplayAnyFullScreen, 320, 200, 8);
    request.exclusive = 1;
    request.displaySurfaces = 1;
    request.workSurfaces = 1;
    ASSERT_TRUE(OpenDisplay(&request));
    SetRampPalette();
    ASSERT_TRUE(f_ddsurf_lock(render_data1));
    // Fills whole rows by pitch, which may be wider than the 320 visible pixels.
    memset(render_data1->pixels, 200, size_t(render_data1->pitch) * 200);
    f_ddsurf_unlock(render_data1);
    EXPECT_EQ(screen.At(5, 5), RampColour(200));
    // With one display surface there is no back buffer to present through.
    EXPECT_FALSE(f_flip_multi(nullptr));

    CloseDisplay(false);
    // The ramp palette is still in use, so this shows that the pixels themselves were set to index
    // 0, up to the last corner.
    EXPECT_EQ(screen.At(5, 5), RampColour(0));
    EXPECT_EQ(screen.At(319, 199), RampColour(0));
}

TEST_F(DisplayOpen, FailedRequestsChangeNothing) {
    ASSERT_TRUE(Open(kDisplayAnyWindowed, 640, 480, 8));
    // Comparing the pointer later proves that the open display was kept, not closed and built
    // again.
    render_data* open = render_data1;
    EXPECT_FALSE(Open(kDisplayAnyWindowed, 1000, 480, 8));
    ddraw_enabled = 0; // the full screen switched off: its modes are no longer listed
    EXPECT_FALSE(Open(kDisplayAnyFullScreen, 640, 480, 8));
    EXPECT_EQ(render_data1, open);
    EXPECT_EQ(display_kind, kDisplayDibWindow);
    EXPECT_EQ(display_state_flags, 0);
}

TEST_F(DisplayOpen, FramesPerSecondCountsTheLastSecond) {
    FreezeClock();
    memset(flip_tstamps, 0, sizeof flip_tstamps);
    flip_tstamp_index = 0;
    // In the first second of the run nothing counts, presented or not.
    SetNow(500);
    f_flip_render_data1();
    EXPECT_EQ(f_get_fps(), 0u);

    // The cleared timestamps are 0 and the early one is 500, all more than a second old by now.
    SetNow(10000);
    EXPECT_EQ(f_get_fps(), 0u);
    // The timestamps run from 10000 to 10495, so at the last flip all 100 lie within one second.
    for (uint32_t i = 0; i < 100; ++i) {
        SetNow(10000 + i * 5);
        f_flip_render_data1();
    }
    EXPECT_EQ(f_get_fps(), 100u);
    // One millisecond more than a second after the newest timestamp, so even that one no longer
    // counts.
    SetNow(10495 + 1001);
    EXPECT_EQ(f_get_fps(), 0u);
    // All 300 flips share one time, but only 256 timestamps are kept, which caps the count.
    for (uint32_t i = 0; i < 300; ++i) f_flip_render_data1();
    EXPECT_EQ(f_get_fps(), 256u);
    // 1 + 100 + 300 flips make 401, which wraps to 145 in the 8-bit index.
    EXPECT_EQ(flip_tstamp_index, uint8_t(401));
}

} // namespace

// The frame contract (lock, draw, unlock, present) in a window and on the
// emulated full screen, and clearing the screen.
#include <gtest/gtest.h>

#include "tests/render/game_display_fixture.h"

namespace {

using FrameLock = GameDisplayTest;

// In a window the lock hands out work_surfaces[0] and reports mode 3. Drawing code may use
// render_target between a successful lock and its unlock; outside that span its pixels are null.
TEST_F(FrameLock, WindowFrameIsLockedOnce) {
    SelectVideoMode(-1);
    SetRampGamePalette();
    ASSERT_TRUE(Set(kDisplayAnyWindowed, 640, 480, 8));

    ASSERT_TRUE(f_lock_surfaces());
    EXPECT_EQ(frame_lock_mode, 3);
    uint8_t* const locked = render_target.pixels;
    EXPECT_EQ(locked, work_surfaces[0]->pixels);
    // A second lock fails and leaves the first in place.
    EXPECT_FALSE(f_lock_surfaces());
    EXPECT_EQ(render_target.pixels, locked);

    DrawPattern();
    // Unlock clears both the pointer and the pitch, so a second unlock finds nothing held and
    // returns false.
    ASSERT_TRUE(f_unlock_surfaces());
    EXPECT_EQ(render_target.pixels, nullptr);
    EXPECT_EQ(render_target.pitch, 0);
    EXPECT_FALSE(f_unlock_surfaces());
    // The index is a byte that wraps, so the difference is cast back to a byte: from 255 to 0
    // still counts as 1.
    const uint8_t stamp = flip_tstamp_index;
    f_do_blit_flip();
    EXPECT_EQ(uint8_t(flip_tstamp_index - stamp), 1);
    EXPECT_TRUE(ShowsPattern(640, 480));
}

// Mode 1 draws straight into the back buffer and needs the acceleration setting on and no menu
// frame. The other three combinations give mode 2, which draws into work_surfaces[0] and leaves
// the flip to copy it.
TEST_F(FrameLock, FullScreenDrawsIntoTheBackBufferOnlyForAcceleratedPlayFrames) {
    struct Case {
        uint8_t acceleration_setting;
        int32_t menu_frame;
        int32_t lock_mode;
    } cases[] = {{0, 0, 2}, {1, 0, 1}, {1, 1, 2}, {0, 1, 2}};
    SelectVideoMode(-1);
    SetRampGamePalette();
    ASSERT_TRUE(Set(kDisplayAnyFullScreen, 640, 480, 8));
    // Without an accelerated display the table would not show that the setting and the menu flag
    // make the choice.
    ASSERT_EQ(display_accelerated, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "setting " << int(c.acceleration_setting) << ", menu " << c.menu_frame);
        // Both flags change after the mode was set, so the lock has to choose its surface anew for
        // each frame.
        hardware_acceleration_setting = c.acceleration_setting;
        menu_frame_active = c.menu_frame;
        const uint32_t shown = screen.frames_presented;

        ASSERT_TRUE(f_lock_surfaces());
        EXPECT_EQ(frame_lock_mode, c.lock_mode);
        // The pointer is kept across the unlock to check that the surface's own pixels become
        // null, not just those of render_target.
        render_data* drawn = c.lock_mode == 1 ? f_get_render_data(1, 1) : work_surfaces[0];
        EXPECT_EQ(render_target.pixels, drawn->pixels);
        DrawPattern();
        ASSERT_TRUE(f_unlock_surfaces());
        EXPECT_EQ(render_target.pixels, nullptr);
        EXPECT_EQ(drawn->pixels, nullptr);

        // Clear the other surface so that only a copy can bring the frame there.
        if (c.lock_mode == 2) {
            render_data* back = f_get_render_data(1, 1);
            ASSERT_TRUE(f_ddsurf_lock(back));
            // Rows are cleared one at a time because the pitch may be wider than the 640 visible
            // bytes. In mode 1 this would wipe the frame itself, hence the condition.
            for (int32_t y = 0; y < 480; ++y) memset(back->pixels + y * back->pitch, 0, 640);
            f_ddsurf_unlock(back);
        }
        f_do_blit_flip();
        EXPECT_EQ(screen.frames_presented, shown + 1);
        EXPECT_TRUE(screen.last_full_screen);
        EXPECT_TRUE(ShowsPattern(640, 480));
    }
}

TEST_F(FrameLock, UnlockWithoutLockIsOnlyLogged) {
    SelectVideoMode(-1);
    ASSERT_TRUE(Set(kDisplayAnyFullScreen, 640, 480, 8));
    ASSERT_TRUE(f_lock_surfaces());
    ASSERT_TRUE(f_unlock_surfaces());
    // The failed unlock must leave no state behind, or the lock that follows would fail too.
    EXPECT_FALSE(f_unlock_surfaces());
    EXPECT_TRUE(Logged("Could not unlock backbuffer"));
    // The next frame goes on as usual.
    EXPECT_TRUE(f_lock_surfaces());
    EXPECT_TRUE(f_unlock_surfaces());
}

TEST_F(FrameLock, ClearScreenAndFlipFillsEveryRowOfThePicture) {
    struct Case {
        DisplayKind kind;
        uint32_t width, height;
        uint8_t depth;
        uint8_t colour;
    } cases[] = {
        {kDisplayAnyWindowed, 640, 480, 8, 7},
        {kDisplayAnyFullScreen, 640, 480, 8, 200},
        {kDisplayAnyWindowed, 640, 480, 16, 0},
        // Both bytes of a 16-bit pixel get the colour byte.
        {kDisplayAnyFullScreen, 320, 200, 16, 0x12},
    };
    SetRampGamePalette();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << int(c.depth) << " kind "
                                        << int(c.kind));
        // No filter: 16-bit modes are listed too.
        SelectVideoMode(-1);
        video_mode_selection.mode_filter = nullptr;
        SetVideoModeSelection(&video_mode_selection);
        ASSERT_TRUE(Set(c.kind, c.width, c.height, c.depth));

        ASSERT_TRUE(f_lock_surfaces());
        const int32_t pitch = render_target.pitch;
        // The filled part of a row in bytes: 640 * 8 / 8 = 640, or 320 * 16 / 8 = 640 for the
        // small 16-bit mode.
        const int32_t row_bytes = int32_t(c.width) * c.depth / 8;
        const int32_t h = int32_t(c.height);
        // The whole pitch is marked, padding included. 0xAB is none of the fill colours in the
        // table, so a missed byte and an overwritten padding byte both show up.
        for (int32_t y = 0; y < h; ++y) memset(render_target.pixels + y * pitch, 0xAB, size_t(pitch));
        ASSERT_TRUE(f_unlock_surfaces());

        screen_fill_colour = c.colour;
        ClearScreenAndFlip();
        // Locking again reads back what was filled: the fixture leaves the acceleration setting at
        // 0, so full screen also locks the work surface.
        ASSERT_TRUE(f_lock_surfaces());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t i = 0; i < pitch; ++i)
                ASSERT_EQ(render_target.pixels[y * pitch + i], i < row_bytes ? c.colour : 0xAB)
                    << "row " << y << ", byte " << i;
        ASSERT_TRUE(f_unlock_surfaces());
        // The ramp palette applies to 8-bit modes, so the 0x12 fill of the 16-bit mode is checked
        // in the surface bytes alone.
        if (c.depth == 8) {
            EXPECT_EQ(screen.At(10, 10), RampColour(c.colour));
        }
        if (c.colour == 0) {
            EXPECT_EQ(screen.At(10, 10), 0xFF000000u);
        }
    }
}

} // namespace

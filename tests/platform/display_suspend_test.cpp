// Giving the display up and taking it back: Alt+Enter, minimising, dialogs,
// the screen saver and lost surfaces.
#include <gtest/gtest.h>

#include "platform/sound/sound.h"
#include "tests/support/display_fixture.h"

namespace {

class DisplaySuspend : public DisplayTest {
protected:
    void TearDown() override {
        SetPeriodicCallback(0, nullptr, false);
        HostSetTimeSource(nullptr);
        DisplayTest::TearDown();
    }
    // A clock that moves on 1 ms at every read, so the waits' periodic callback runs.
    static void RunningClock() {
        now_ms = 1000000;
        HostSetTimeSource([] { return now_ms += 1; });
        StartMillisecondClock();
    }
    // While a wait runs: notes the state once, lets `away_ms` pass, then
    // sends the message that ends the wait.
    static void EndWaitWith(uint32_t message, uint32_t wParam) {
        end_message = message;
        end_wparam = wParam;
        seen_waiting = false;
        SetPeriodicCallback(1, [](uint32_t, uint32_t) {
            if (seen_waiting) return;
            seen_waiting = true;
            suspended_while_waiting = input_suspended;
            lost_while_waiting = IsPrimarySurfaceLost();
            iconic_while_waiting = HostIsIconic();
            now_ms += away_ms;
            PostToWindow(end_message, end_wparam);
        }, true);
    }
    static inline uint32_t now_ms = 0;
    static inline uint32_t away_ms = 60000;
    static inline uint32_t end_message = 0, end_wparam = 0;
    static inline bool seen_waiting = false;
    static inline uint8_t suspended_while_waiting = 0;
    static inline int lost_while_waiting = 0;
    static inline bool iconic_while_waiting = false;
};

TEST_F(DisplaySuspend, AltEnterSwitchesBetweenWindowAndFullScreen) {
    ASSERT_TRUE(Open(kDisplayAnyWindowed, 640, 480, 8));
    SetRampPalette();
    const struct {
        DisplayKind kind;
        const char* closed;
    } steps[] = {{kDisplayDirectDraw, "VID: Closing display (DIBSection)"},
                 {kDisplayDibWindow, "VID: Closing display (DirectDraw)"}};
    for (const auto& step : steps) {
        video_lines.clear();
        display_switch_request = 1;
        Pump();
        EXPECT_EQ(display_switch_request, 0);
        EXPECT_EQ(display_kind, step.kind);
        EXPECT_TRUE(Logged(step.closed));
        EXPECT_EQ(current_video_mode.width, 640u);
        EXPECT_EQ(current_video_mode.depth, 8);
        // The picture survives the switch: same size, same colours.
        ASSERT_TRUE(DrawAndPresent());
        EXPECT_TRUE(ShowsPattern(640, 480));
    }
    EXPECT_EQ(active_mode_request.kind, kDisplayAnyWindowed);
}

TEST_F(DisplaySuspend, TheGamesToggleHandlerTakesOver) {
    ASSERT_TRUE(Open(kDisplayAnyWindowed, 640, 480, 8));
    static int toggles = 0;
    toggles = 0;
    video_mode_selection.toggle_handler = [] { ++toggles; };
    display_switch_request = 1;
    Pump();
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(display_kind, kDisplayDibWindow);
}

TEST_F(DisplaySuspend, MinimisedFullScreenComesBackWhole) {
    VideoModeRecord request = Request(kDisplayAnyFullScreen, 640, 480, 8);
    request.exclusive = 1;
    request.displaySurfaces = 3;
    request.workSurfaces = 1;
    ASSERT_TRUE(OpenDisplay(&request));
    SetRampPalette();
    SurfaceRequest in_video{1, 64, 64, 0, 0, 0, 0, 0};
    render_data* cache = CreateSurface(&in_video);
    ASSERT_NE(cache, nullptr);

    RunningClock();
    sound_output_active = 0;
    const int32_t dialog_time = dialog_time_ms;
    EndWaitWith(WM_SYSCOMMAND, SC_RESTORE | 2);
    MinimiseDisplay(true);

    // Away: input dropped, the window minimised, the screen's surfaces gone.
    EXPECT_EQ(suspended_while_waiting, 1);
    EXPECT_TRUE(iconic_while_waiting);
    EXPECT_EQ(lost_while_waiting, 1);
    // Back: the same mode, surfaces restored and flagged, the same colours.
    EXPECT_EQ(input_suspended, 0);
    EXPECT_EQ(display_state_flags, 0);
    EXPECT_EQ(IsPrimarySurfaceLost(), 0);
    HostDdSurfaceDesc mode;
    ASSERT_EQ(HostDdGetDisplayMode(p_iddraw2, &mode), DD_OK);
    EXPECT_EQ(mode.width, 640u);
    EXPECT_EQ(mode.format.bitCount, 8u);
    EXPECT_EQ(render_data1->restored, 1);
    EXPECT_EQ(cache->restored, 1);
    EXPECT_EQ(work_surfaces[0]->restored, 0); // system memory is never lost
    EXPECT_EQ(sound_output_active, 0);        // off before, still off
    ASSERT_TRUE(DrawAndPresent());
    EXPECT_TRUE(ShowsPattern(640, 480));
    // The time away is left out of the game clock.
    EXPECT_GE(dialog_time_ms - dialog_time, int32_t(away_ms));
    DestroySurface(cache);
}

TEST_F(DisplaySuspend, DialogsSuspendAndResumeTheFullScreen) {
    ASSERT_TRUE(Open(kDisplayAnyFullScreen, 640, 480, 8));
    MinimiseDisplay(false);
    EXPECT_EQ(input_suspended, 1);
    EXPECT_TRUE(HostIsIconic());
    EXPECT_EQ(IsPrimarySurfaceLost(), 1);
    ResumeDisplay();
    EXPECT_EQ(input_suspended, 0);
    EXPECT_FALSE(HostIsIconic());
    EXPECT_EQ(IsPrimarySurfaceLost(), 0);
    EXPECT_EQ(display_kind, kDisplayDirectDraw);
}

TEST_F(DisplaySuspend, ALostPrimaryIsHandledByThePump) {
    // An exclusive request minimises until the user comes back; any other
    // switches to a window.
    struct Case {
        uint8_t exclusive;
        DisplayKind after;
    } cases[] = {{1, kDisplayDirectDraw}, {0, kDisplayDibWindow}};
    for (const Case& c : cases) {
        VideoModeRecord request = Request(kDisplayAnyFullScreen, 640, 480, 8);
        request.exclusive = c.exclusive;
        request.displaySurfaces = 2;
        request.workSurfaces = 1;
        ASSERT_TRUE(OpenDisplay(&request));
        RunningClock();
        EndWaitWith(WM_SYSCOMMAND, SC_RESTORE);
        HostDdLoseSurfaces();
        EXPECT_EQ(IsPrimarySurfaceLost(), 1);
        Pump();
        EXPECT_EQ(display_kind, c.after) << int(c.exclusive);
        EXPECT_EQ(IsPrimarySurfaceLost(), 0);
        EXPECT_EQ(input_suspended, 0);
        SetPeriodicCallback(0, nullptr, false);
        HostSetTimeSource(nullptr);
    }
}

TEST_F(DisplaySuspend, ScreenSaverWaitsForThePaint) {
    ASSERT_TRUE(Open(kDisplayAnyWindowed, 640, 480, 8));
    RunningClock();
    sound_output_active = 0;
    const int32_t dialog_time = dialog_time_ms;
    EndWaitWith(WM_PAINT, 0);
    minimise_request = 1;
    Pump();
    EXPECT_EQ(minimise_request, 0);
    EXPECT_TRUE(seen_waiting);
    EXPECT_EQ(suspended_while_waiting, 1);
    EXPECT_EQ(input_suspended, 0);
    EXPECT_EQ(sound_output_active, 0);
    EXPECT_GE(dialog_time_ms - dialog_time, int32_t(away_ms));
    EXPECT_EQ(display_kind, kDisplayDibWindow);
}

} // namespace

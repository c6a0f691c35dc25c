// The main window: the sizing arithmetic, the remembered multiples, fitting
// the window to the frame, and the window procedure's state changes.
#include <string>

#include "tests/support/main_window_fixture.h"

namespace {

constexpr WindowRect kWork = {0, 0, 1024, 768};
// Both are totals for the two opposite sides, so a 320x200 frame needs a window of 330x240.
constexpr int32_t kFw = 10, kFh = 40; // a frame like the desktop's own

bool Same(const WindowRect& a, const WindowRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Text(const WindowRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// One drag: the edge or corner held, the rectangle the user asks for, and the rectangle that must
// come out.
struct SnapCase {
    const char* name;
    uint32_t edge;
    WindowRect dragged;
    WindowRect snapped;
};

class Snapping : public ::testing::TestWithParam<SnapCase> {};

TEST_P(Snapping, MovesTheDraggedEdgesToWholeFrames) {
    const SnapCase& c = GetParam();
    WindowRect r = c.dragged;
    // Only the edges named by the first argument may move; the opposite ones stay anchored.
    SnapSizingRect(c.edge, &r, 320, 200, kFw, kFh, kWork);
    EXPECT_TRUE(Same(r, c.snapped)) << Text(r);
}

// The frame is subtracted before rounding. LeftKeepsTheRightEdge: 500 - 10 = 490 is 1.53 frames,
// rounded to 2, so left = 800 - 650 = 150. ShrinksToTheWorkAreaRight: 992 rounds to 3 frames, but
// 500 + 970 and 500 + 650 both pass 1024, so one frame is left, ending at 830.
// OneFrameEvenOffTheWorkArea stops at one frame although that still lies outside.
INSTANTIATE_TEST_SUITE_P(
    Edges, Snapping,
    ::testing::Values(
        // 1.6 frames wide rounds to 2; 1.2 rounds to 1.
        SnapCase{"RightTo2", WMSZ_RIGHT, {100, 100, 100 + 512 + kFw, 340}, {100, 100, 100 + 640 + kFw, 340}},
        SnapCase{"RightBackTo1", WMSZ_RIGHT, {100, 100, 100 + 384 + kFw, 340}, {100, 100, 100 + 320 + kFw, 340}},
        SnapCase{"LeftKeepsTheRightEdge", WMSZ_LEFT, {300, 100, 800, 340}, {150, 100, 800, 340}},
        SnapCase{"BottomTo2", WMSZ_BOTTOM, {100, 100, 430, 100 + 350 + kFh}, {100, 100, 430, 100 + 400 + kFh}},
        SnapCase{"TopRight", WMSZ_TOPRIGHT, {0, 200, 700, 700}, {0, 260, 650, 700}},
        SnapCase{"BottomLeft", WMSZ_BOTTOMLEFT, {50, 50, 1000, 300}, {30, 50, 1000, 290}},
        // Past the work area the window gives up whole frames until it fits.
        SnapCase{"ShrinksToTheWorkAreaRight", WMSZ_RIGHT, {500, 0, 500 + 992 + kFw, 240}, {500, 0, 830, 240}},
        SnapCase{"ShrinksToTheWorkAreaTop", WMSZ_TOPLEFT, {0, -500, 330, 300}, {0, 60, 330, 300}},
        // Never below one frame, even when the desktop let the window get smaller.
        SnapCase{"AtLeastOneFrame", WMSZ_RIGHT, {100, 100, 105, 340}, {100, 100, 430, 340}},
        SnapCase{"OneFrameEvenOffTheWorkArea", WMSZ_LEFT, {-2000, 0, -1500, 240}, {-1830, 0, -1500, 240}}),
    [](const ::testing::TestParamInfo<SnapCase>& info) { return std::string(info.param.name); });

// Here the result is one frame whatever the drag. From {100, 100, 800, 500}, the left edge goes to
// 800 - 330 = 470 and the top to 500 - 240 = 260. No work area is involved.
TEST(ExactFit, MovesTheDraggedEdgesToTheFrameSize) {
    const struct {
        uint32_t edge;
        WindowRect snapped;
    } cases[] = {
        {WMSZ_LEFT, {470, 100, 800, 500}},  {WMSZ_RIGHT, {100, 100, 430, 500}},
        {WMSZ_TOP, {100, 260, 800, 500}},   {WMSZ_BOTTOM, {100, 100, 800, 340}},
        {WMSZ_TOPLEFT, {470, 260, 800, 500}}, {WMSZ_BOTTOMRIGHT, {100, 100, 430, 340}},
    };
    for (const auto& c : cases) {
        WindowRect r = {100, 100, 800, 500};
        FitSizingRectExactly(c.edge, &r, 320, 200, kFw, kFh);
        EXPECT_TRUE(Same(r, c.snapped)) << c.edge << ": " << Text(r);
    }
}

// The presets are global, and resetting the count is enough to empty the table. It is done on both
// sides so that neither earlier nor later tests share entries.
class SnapPresets : public ::testing::Test {
protected:
    void SetUp() override { snap_preset_count = 0; }
    void TearDown() override { snap_preset_count = 0; }
};

TEST_F(SnapPresets, RememberForgetAndLimit) {
    // The width sits in the low 16 bits and the height above it. Adding a small i to the key
    // therefore makes a different width.
    const uint32_t key = 320 | 200u << 16;
    uint32_t mx, my;
    // A size that was never remembered answers 1 x 1.
    SnapMultiplesFor(key, &mx, &my);
    EXPECT_EQ(mx, 1u);
    EXPECT_EQ(my, 1u);
    RememberSnapMultiples(key, 2, 3);
    RememberSnapMultiples(key, 2, 2);
    // The second call for the same key replaced 2 x 3 with 2 x 2 and added no entry.
    EXPECT_EQ(snap_preset_count, 1u);
    SnapMultiplesFor(key, &mx, &my);
    EXPECT_EQ(mx, 2u);
    EXPECT_EQ(my, 2u);

    // 32 sizes are remembered; a 33rd is not.
    for (uint32_t i = 1; i < 40; ++i) RememberSnapMultiples(key + i, 2, 1);
    // The table now holds key and key + 1 to key + 31. So key + 31 is the last size accepted, and
    // key + 32, the first one refused, answers 1 x 1 below.
    EXPECT_EQ(snap_preset_count, 32u);
    SnapMultiplesFor(key + 31, &mx, &my);
    EXPECT_EQ(mx, 2u);
    SnapMultiplesFor(key + 32, &mx, &my);
    EXPECT_EQ(mx, 1u);

    // Back to 1 x 1 forgets the size; the last entry takes its place.
    RememberSnapMultiples(key, 1, 1);
    EXPECT_EQ(snap_preset_count, 31u);
    // The first key remembered was in slot 0. Removal fills the hole from the end, so the order of
    // entries is not kept.
    EXPECT_EQ(snap_presets[0].key, key + 31);
    SnapMultiplesFor(key, &mx, &my);
    EXPECT_EQ(mx, 1u);
    EXPECT_EQ(my, 1u);
}

// A window whose title bar would lie off every display is moved (and, when
// larger, shrunk) onto one; a title bar the player can take hold of leaves it be.
TEST(WindowPlace, TitleBarsOffTheDisplaysAreBroughtBack) {
    const WindowRect one[] = {{0, 0, 1280, 800}};
    // Two displays side by side with different heights, so the limits applied must be those of the
    // display concerned.
    const WindowRect two[] = {{0, 0, 1920, 1050}, {1920, 0, 3200, 1024}};
    constexpr int32_t kTitle = 20;
    // The title bar occupies the 20 rows above the rectangle, so the highest allowed top is 20,
    // not 0. A rectangle that has to move keeps its size if it fits: 900 to 1399 is 499 high and
    // ends up at 800 - 499 = 301. Sideways, 100 visible pixels are enough to leave it alone, but
    // 20 are not.
    struct Case {
        const char* name;
        const WindowRect* areas;
        int32_t count;
        WindowRect rect, placed;
    } cases[] = {
        {"on the display", one, 1, {100, 100, 740, 599}, {100, 100, 740, 599}},
        {"the title bar above the top", one, 1, {-1, 0, 639, 499}, {0, 20, 640, 519}},
        {"the title bar half above the top", one, 1, {300, 10, 940, 509}, {300, 20, 940, 519}},
        {"most of it off to the left, the title still held", one, 1, {-600, 50, 100, 549}, {-600, 50, 100, 549}},
        {"only a sliver of the title on the left", one, 1, {-620, 50, 20, 549}, {0, 50, 640, 549}},
        {"below the bottom", one, 1, {200, 900, 840, 1399}, {200, 301, 840, 800}},
        {"larger than the display", one, 1, {0, 0, 2000, 1500}, {0, 20, 1280, 800}},
        {"on a display that is gone", one, 1, {2200, 100, 2840, 599}, {640, 100, 1280, 599}},
        {"on the second display", two, 2, {2000, 100, 2640, 599}, {2000, 100, 2640, 599}},
        {"above the second display", two, 2, {2000, -300, 2640, 199}, {2000, 20, 2640, 519}},
        {"no display known", one, 0, {-5000, -5000, -4000, -4000}, {-5000, -5000, -4000, -4000}},
    };
    for (const Case& c : cases) {
        // With a count of 0 there is nothing to place against, and the rectangle comes back
        // unchanged.
        const WindowRect r = PlaceOnWorkAreas(c.rect, c.areas, c.count, kTitle);
        EXPECT_TRUE(Same(r, c.placed)) << c.name << ": " << Text(r);
    }
}

using MainWindow = MainWindowTest;

// Back from a full screen the window never had a place of its own in, it is
// centred; with one whose title bar was off the screen, it is brought back on.
TEST_F(MainWindow, BackFromTheFullScreenWithItsTitleBarOnTheScreen) {
    render_target.wSrc = 640;
    render_target.hSrc = 480;
    video_mode_selection.window_sizing_mode = 1;
    free_scale = 1;
    const HostRect work = HostGetWorkArea();
    // Started full screen: no windowed place yet.
    window_placement.valid = 0;
    // Mode 2 is the full-screen style and 1 the windowed one, so the next call sees a change back
    // from full screen.
    window_style_mode = 2;
    SetWindowFullScreenStyle(false, false);
    HostRect r = HostGetWindowRect();
    EXPECT_EQ(r.right - r.left, 640 + frame_width);
    EXPECT_EQ(r.bottom - r.top, 480 + frame_height);
    // The outer width, frame included, is what gets centred in the work area.
    EXPECT_EQ(r.left, work.left + (work.right - work.left - (640 + frame_width)) / 2);
    EXPECT_GT(r.top, work.top);
    // The window at the desktop's corner, its title bar above the screen.
    HostMoveWindow({work.left, work.top, work.left + 640 + frame_width, work.top + 480 + frame_height});
    // Going full screen stores the corner position just set, and coming back must correct it
    // instead of restoring it as it was.
    SetWindowFullScreenStyle(true, true);
    SetWindowFullScreenStyle(false, false);
    r = HostGetWindowRect();
    EXPECT_EQ(r.left, work.left);
    EXPECT_GT(r.top, work.top);
    // Bringing the title bar back moves the window without shrinking it.
    EXPECT_EQ(r.right - r.left, 640 + frame_width);
    HostShowWindow(kShowHide);
}

// The Video menu's window sizes: N times the frame as shown, the 4:3 look
// making the low modes' rows taller.
TEST_F(MainWindow, WindowMultiplesOfTheShownFrame) {
    video_mode_selection.window_sizing_mode = 1;
    free_scale = 1;
    // These globals feed ApplyScalingSettings and are put back at the end of the test.
    const uint8_t saved_kind = display_kind, saved_aspect = old_aspect_setting;
    display_kind = kDisplayDibWindow;
    // With the old aspect on, 320x200 is shown as 320x240, so twice that is 640x480, and 640x400
    // becomes 640x480. 400x300 is 4:3 already and is only doubled.
    const struct {
        uint32_t w, h;
        uint8_t old_aspect;
        uint32_t multiple;
        int32_t cw, ch;
    } cases[] = {
        {320, 200, 0, 2, 640, 400}, {320, 200, 1, 2, 640, 480}, {320, 200, 1, 1, 320, 240},
        {640, 400, 1, 1, 640, 480}, {400, 300, 1, 2, 800, 600}, {640, 480, 0, 1, 640, 480},
    };
    for (const auto& c : cases) {
        render_target.wSrc = int32_t(c.w);
        render_target.hSrc = int32_t(c.h);
        old_aspect_setting = c.old_aspect;
        // The scaling is worked out again for each row, since the frame size and the aspect
        // setting have just changed.
        ApplyScalingSettings();
        // An unrelated size before each row proves that SetWindowMultiple does the resizing. The
        // left edge at 50 must survive it.
        HostMoveWindow({50, 60, 500, 500});
        ASSERT_TRUE(WindowMultipleFits(c.multiple)) << c.w << "x" << c.h << " " << c.multiple << "x";
        SetWindowMultiple(c.multiple);
        int32_t cw = 0, ch = 0;
        // The client area is measured, so the window's frame plays no part in the expected
        // numbers.
        GetMainClientSize(&cw, &ch);
        EXPECT_EQ(cw, c.cw) << c.w << "x" << c.h << " " << c.multiple << "x";
        EXPECT_EQ(ch, c.ch) << c.w << "x" << c.h << " " << c.multiple << "x";
        EXPECT_EQ(HostGetWindowRect().left, 50);
    }
    // Four times 640x480 is larger than the dummy display's desktop.
    EXPECT_FALSE(WindowMultipleFits(4));
    // Restoring the two settings is not enough by itself; they are applied again so that the
    // scaling matches them.
    display_kind = saved_kind;
    old_aspect_setting = saved_aspect;
    ApplyScalingSettings();
}

TEST_F(MainWindow, SizingFollowsTheSizingMode) {
    render_target.wSrc = 320;
    render_target.hSrc = 200;
    // 512 is 1.6 frames wide and 200 exactly one high, so a snap shows in the right edge alone.
    const WindowRect dragged = {100, 100, 100 + 512 + frame_width, 100 + 200 + frame_height};
    // Mode 0 forces one frame and remembers nothing. Modes 2 and 3 round 1.6 up to 2 frames, 640
    // wide, and store a preset. In modes 1 and 3 with free_scale set, and in mode 4, the drag
    // stands as it is.
    const struct {
        uint32_t mode;
        uint32_t free;
        int32_t right;
        uint32_t presets;
    } cases[] = {
        {0, 0, 100 + 320 + frame_width, 0}, {1, 1, dragged.right, 0}, {2, 0, 100 + 640 + frame_width, 1},
        {3, 0, 100 + 640 + frame_width, 1}, {3, 1, dragged.right, 0}, {4, 0, dragged.right, 0},
    };
    for (const auto& c : cases) {
        video_mode_selection.window_sizing_mode = c.mode;
        free_scale = c.free;
        snap_preset_count = 0;
        WindowRect r = dragged;
        // The message carries a pointer to the rectangle, which is changed in place; the answer 1
        // tells the sender it was processed.
        EXPECT_EQ(MainWindowProc(Id(), WM_SIZING, WMSZ_RIGHT, reinterpret_cast<intptr_t>(&r)), 1);
        EXPECT_EQ(r.right, c.right) << "mode " << c.mode << " free " << c.free;
        EXPECT_EQ(snap_preset_count, c.presets) << "mode " << c.mode;
    }
    // Before a display is open nothing changes.
    render_target.wSrc = 0;
    video_mode_selection.window_sizing_mode = 2;
    free_scale = 0;
    WindowRect r = dragged;
    MainWindowProc(Id(), WM_SIZING, WMSZ_RIGHT, reinterpret_cast<intptr_t>(&r));
    EXPECT_EQ(r.right, dragged.right);
}

TEST_F(MainWindow, DraggingAnEdgeSnapsTheRealWindow) {
    render_target.wSrc = 320;
    render_target.hSrc = 200;
    video_mode_selection.window_sizing_mode = 3;
    HostMoveWindow({10, 100, 10 + 320 + frame_width, 100 + 200 + frame_height});
    // The user drags the right edge to 1.6 frames: the window takes 2.
    PushWindowEvent(SDL_WINDOWEVENT_RESIZED, 512 + frame_width, 200 + frame_height);
    Pump();
    HostRect r = HostGetWindowRect();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right - r.left, 640 + frame_width);
    uint32_t mx, my;
    // The snap also recorded 2 x 1 under the key of the 320x200 frame.
    SnapMultiplesFor(320 | 200u << 16, &mx, &my);
    EXPECT_EQ(mx, 2u);
    EXPECT_EQ(my, 1u);
    // Then the left edge back to 1.3 frames: the right edge stays, the size is forgotten.
    const int32_t right = r.right;
    // Dragging the left edge arrives as a move followed by a resize. Together they leave the right
    // edge where it was, which marks the left one as dragged. 416 is 1.3 frames and rounds to 1.
    PushWindowEvent(SDL_WINDOWEVENT_MOVED, right - (416 + frame_width), 100);
    PushWindowEvent(SDL_WINDOWEVENT_RESIZED, 416 + frame_width, 200 + frame_height);
    Pump();
    r = HostGetWindowRect();
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.right - r.left, 320 + frame_width);
    // One frame each way is the default, so the entry is removed rather than stored as 1 x 1.
    EXPECT_EQ(snap_preset_count, 0u);
}

TEST_F(MainWindow, FitsToTheRememberedMultiples) {
    render_target.wSrc = 320;
    render_target.hSrc = 200;
    video_mode_selection.window_sizing_mode = 3;
    RememberSnapMultiples(320 | 200u << 16, 2, 3);
    HostMoveWindow({50, 60, 500, 500});
    FitWindowToFrame();
    // Two by three multiples of 320x200 make 640x600 plus the frame, and the top left corner stays
    // at 50, 60.
    EXPECT_TRUE(HostGetWindowRect() == (HostRect{50, 60, 50 + 640 + frame_width, 60 + 600 + frame_height}));
    // Mode 0 always fits 1 x 1; a free window is left alone.
    video_mode_selection.window_sizing_mode = 0;
    // The preset of 2 x 3 is still in the table but does not count in mode 0.
    FitWindowToFrame();
    EXPECT_TRUE(HostGetWindowRect() == (HostRect{50, 60, 50 + 320 + frame_width, 60 + 200 + frame_height}));
    free_scale = 1;
    HostMoveWindow({50, 60, 500, 500});
    FitWindowToFrame();
    EXPECT_TRUE(HostGetWindowRect() == (HostRect{50, 60, 500, 500}));
}

TEST_F(MainWindow, FullScreenStyleAndBackRestoresThePlacement) {
    window_placement.valid = 0;
    SetWindowFullScreenStyle(false, false);
    EXPECT_EQ(window_style_mode, 1);
    HostMoveWindow({70, 80, 470, 380});
    // The switch to full screen itself saves the windowed placement; no separate store call is
    // needed before it.
    SetWindowFullScreenStyle(true, true);
    EXPECT_EQ(window_style_mode, 2);
    EXPECT_EQ(window_placement.valid, 1);
    EXPECT_EQ(window_placement.x, 70);
    // The placement holds a size, not a right edge: 470 - 70 = 400.
    EXPECT_EQ(window_placement.width, 400);
    SetWindowFullScreenStyle(false, false);
    EXPECT_EQ(window_style_mode, 1);
    // The return uses the saved placement, so position and size match the rectangle from before
    // the switch.
    EXPECT_TRUE(HostGetWindowRect() == (HostRect{70, 80, 470, 380}));
    HostShowWindow(kShowHide);
}

TEST_F(MainWindow, StoresItsPlacement) {
    HostMoveWindow({30, 40, 430, 340});
    // Cleared so that a valid placement afterwards can only come from the store call.
    window_placement.valid = 0;
    StoreMainWindowPlacement();
    EXPECT_EQ(window_placement.valid, 1);
    EXPECT_EQ(window_placement.maximised, 0);
    EXPECT_EQ(window_placement.x, 30);
    EXPECT_EQ(window_placement.y, 40);
    EXPECT_EQ(window_placement.width, 400);
    EXPECT_EQ(window_placement.height, 300);
}

TEST_F(MainWindow, TypedCharactersAndClicks) {
    PostToWindow(WM_CHAR, 'q');
    // The click and the paint message must pass through without adding to the typed characters.
    PostToWindow(WM_LBUTTONDOWN);
    PostToWindow(WM_PAINT);
    Pump();
    EXPECT_EQ(TakeChars(), "q");
    MainWindowProc(Id(), WM_ENTERMENULOOP, 0, 0);
    EXPECT_EQ(menu_loop_active, 1);
    MainWindowProc(Id(), WM_CHAR, 'z', 0);
    MainWindowProc(Id(), WM_EXITMENULOOP, 0, 0);
    EXPECT_EQ(menu_loop_active, 0);
    // A character that arrives while the menu is open is dropped, not held back until it closes.
    EXPECT_EQ(TakeChars(), "");
}

TEST_F(MainWindow, NothingRunsWhileShuttingDown) {
    shutting_down = 1;
    MainWindowProc(Id(), WM_CLOSE, 0, 0);
    // A zero parameter announces that the application is losing activation. While shutting_down is
    // set, neither this message nor the close may touch the flags checked below.
    MainWindowProc(Id(), WM_ACTIVATEAPP, 0, 0);
    // Cleared before the checks, so the flag does not stay set for whatever runs next.
    shutting_down = 0;
    EXPECT_EQ(quit_requested, 0);
    EXPECT_EQ(app_paused, 0);
}

} // namespace

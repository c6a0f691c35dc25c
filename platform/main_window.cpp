// The main window: its frame size and styles, fitting and snapping it to the
// game's frame, the idle deadlines, and the window procedure.
#include <algorithm>
#include <climits>
#include <vector>

#include "host/host.h"
#include "host/host_menu.h"
#include "platform/clock.h"
#include "platform/display/display.h"
#include "platform/keyboard.h"
#include "platform/log.h"
#include "platform/main_window.h"
#include "platform/menu_bar.h"
#include "platform/message_pump.h"
#include "platform/registry.h"
#include "platform/startup.h"
#include "platform/startup_hooks.h"

int32_t frame_width = 0;
int32_t frame_height = 0;
uint8_t window_style_mode = 0;
int32_t screen_bpp = 0;
uint8_t app_paused = 0;
uint8_t redraw_request = 0;
uint8_t menu_loop_active = 0;
int32_t cursor_show_count = 0;
uint32_t screensaver_timeout_ms = 0;
uint32_t poweroff_timeout_ms = 0;
uint32_t screensaver_deadline = 0;
uint32_t poweroff_deadline = 0;
uint8_t scale_mode_setting = kSettingUnset;
uint8_t scale_filter_setting = kSettingUnset;
uint8_t old_aspect_setting = kSettingUnset;
int32_t window_request_width = 0, window_request_height = 0;
uint32_t window_request_multiple = 0;

namespace {

uint32_t FrameKey(int32_t w, int32_t h) {
    return static_cast<uint32_t>(w) | static_cast<uint32_t>(h) << 16;
}

WindowRect FromHost(const HostRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The smallest picture the game draws: a free window may be as small.
constexpr int32_t kSmallestWidth = 320, kSmallestHeight = 200;
// The title bar's height while the desktop has not framed the window yet.
constexpr int32_t kTitleGuess = 32;
// Of a title bar this much must lie on a display for the player to take hold of it.
constexpr int32_t kTitleHold = 64;

// The window has no size of the player's yet (a first start, or the first
// window after a full-screen start): it takes one from the first frame it shows.
bool window_size_pending = false;

int32_t TitleHeight() {
    const HostRect borders = HostGetWindowBorders();
    return borders.top > 0 ? borders.top : kTitleGuess;
}

// The work areas of every display.
std::vector<WindowRect> WorkAreas() {
    std::vector<WindowRect> areas;
    for (int32_t i = 0; i < HostDisplayCount(); ++i) {
        const WindowRect a = FromHost(HostDisplayWorkArea(i));
        if (a.right > a.left && a.bottom > a.top) areas.push_back(a);
    }
    return areas;
}

WindowRect OnWorkAreas(const WindowRect& r) {
    const std::vector<WindowRect> areas = WorkAreas();
    return PlaceOnWorkAreas(r, areas.data(), static_cast<int32_t>(areas.size()), TitleHeight());
}

// The window's whole size, frame and title included, with a client area of
// N times the shown frame.
void WindowSizeOf(uint32_t multiple, int32_t* width, int32_t* height) {
    int32_t w = 0, h = 0;
    ShownFrameSize(&w, &h);
    *width = static_cast<int32_t>(static_cast<int64_t>(w) * multiple + frame_width);
    *height = static_cast<int32_t>(static_cast<int64_t>(h) * multiple + frame_height);
}

// Gives a window without a size of the player's its first one: -window=Nx,
// else the largest of 1x to 4x that fits the desktop; centred on the work
// area when no place was stored.
void SizeNewWindow(bool centre) {
    if (!HostMainWindowId() || render_target.wSrc < 1 || render_target.hSrc < 1) return;
    window_size_pending = false;
    uint32_t multiple = window_request_multiple;
    if (multiple == 0) {
        multiple = 1;
        for (uint32_t k = 4; k > 1; --k)
            if (WindowMultipleFits(k)) {
                multiple = k;
                break;
            }
    }
    int32_t w = 0, h = 0;
    WindowSizeOf(multiple, &w, &h);
    HostRect r = HostGetWindowRect();
    if (centre || !window_placement.valid) {
        const HostRect work = HostGetWorkArea();
        const int32_t title = TitleHeight();
        r.left = work.left + (work.right - work.left - w) / 2;
        r.top = work.top + title + (work.bottom - work.top - title - h) / 2;
    }
    const WindowRect placed = OnWorkAreas({r.left, r.top, r.left + w, r.top + h});
    HostMoveWindow({placed.left, placed.top, placed.right, placed.bottom});
}

} // namespace

void ShownFrameSize(int32_t* width, int32_t* height) {
    const int32_t w = render_target.wSrc, h = render_target.hSrc;
    if (w < 1 || h < 1) {
        *width = *height = 0;
        return;
    }
    uint32_t aw = 0, ah = 0;
    HostFrameAspect(static_cast<uint32_t>(w), static_cast<uint32_t>(h), &aw, &ah);
    *width = w;
    *height = static_cast<int32_t>(static_cast<uint64_t>(w) * ah / aw);
}

bool WindowMultipleFits(uint32_t multiple) {
    int32_t w = 0, h = 0;
    ShownFrameSize(&w, &h);
    if (w < 1 || multiple < 1) return false;
    WindowSizeOf(multiple, &w, &h);
    const HostRect work = HostGetWorkArea();
    const HostRect borders = HostGetWindowBorders();
    const int32_t title = borders.top > 0 ? borders.top : kTitleGuess;
    return w + borders.left + borders.right <= work.right - work.left &&
           h + title + borders.bottom <= work.bottom - work.top;
}

void SetWindowMultiple(uint32_t multiple) {
    if (!HostMainWindowId() || display_kind != kDisplayDibWindow || HostIsIconic() || multiple < 1) return;
    int32_t w = 0, h = 0;
    ShownFrameSize(&w, &h);
    if (w < 1) return;
    if (HostIsZoomed()) HostShowWindow(kShowRestore);
    WindowSizeOf(multiple, &w, &h);
    const HostRect r = HostGetWindowRect();
    const WindowRect placed = OnWorkAreas({r.left, r.top, r.left + w, r.top + h});
    HostMoveWindow({placed.left, placed.top, placed.right, placed.bottom});
    HostInvalidateWindow();
}

WindowRect PlaceOnWorkAreas(const WindowRect& r, const WindowRect* areas, int32_t count, int32_t title) {
    if (!areas || count <= 0) return r;
    const int64_t width = int64_t{r.right} - r.left, height = int64_t{r.bottom} - r.top;
    auto overlap = [](int64_t a0, int64_t a1, int64_t b0, int64_t b1) { return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0)); };
    const int64_t hold = std::min<int64_t>(kTitleHold, std::max<int64_t>(width, 1));
    int32_t best = 0;
    int64_t best_area = -1;
    for (int32_t i = 0; i < count; ++i) {
        const WindowRect& a = areas[i];
        const int64_t title_top = int64_t{r.top} - title;
        if (title_top >= a.top && title_top < a.bottom && overlap(r.left, r.right, a.left, a.right) >= hold) return r;
        const int64_t shared = overlap(r.left, r.right, a.left, a.right) * overlap(title_top, r.bottom, a.top, a.bottom);
        if (shared > best_area) {
            best_area = shared;
            best = i;
        }
    }
    const WindowRect& a = areas[best];
    const int64_t w = std::min<int64_t>(width, int64_t{a.right} - a.left);
    const int64_t h = std::max<int64_t>(1, std::min<int64_t>(height, int64_t{a.bottom} - a.top - title));
    const int64_t left = std::clamp<int64_t>(r.left, a.left, a.right - w);
    const int64_t top = std::clamp<int64_t>(r.top, int64_t{a.top} + title, std::max<int64_t>(int64_t{a.top} + title, a.bottom - h));
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left + w), static_cast<int32_t>(top + h)};
}

void ApplyScalingSettings() {
    if (scale_mode_setting > uint8_t(HostScaleKind::kStretch)) scale_mode_setting = uint8_t(HostScaleKind::kFit);
    if (scale_filter_setting > uint8_t(HostScaleFilter::kLinear)) scale_filter_setting = uint8_t(HostScaleFilter::kNearest);
    if (old_aspect_setting > 1) old_aspect_setting = 0;
    HostScaling s;
    s.kind = static_cast<HostScaleKind>(scale_mode_setting);
    s.filter = static_cast<HostScaleFilter>(scale_filter_setting);
    s.old_aspect = old_aspect_setting != 0;
    HostSetScaling(s);
    redraw_request = 1;
    HostInvalidateWindow();
}


// The desktop's show count of the mouse pointer: shown while not negative.
int32_t ShowCursorCounted(bool show) {
    static int32_t count = 0;
    count += show ? 1 : -1;
    HostShowCursor(count >= 0);
    return count;
}

namespace {

// The smallest window the user may drag to: the frame plus the window's own
// pixels; a free window, which shows the frame scaled, the smallest frame.
void UpdateMinimumWindowSize() {
    const int32_t w = render_target.wSrc, h = render_target.hSrc;
    const uint32_t mode = video_mode_selection.window_sizing_mode;
    if (w < 1 || h < 1 || mode == 4) HostSetMinimumWindowSize(0, 0);
    else if (mode == 1) HostSetMinimumWindowSize(kSmallestWidth + frame_width, kSmallestHeight + frame_height);
    else HostSetMinimumWindowSize(w + frame_width, h + frame_height);
}

// Nearest whole number of frames in a dragged size; never less than one
// frame, which the minimum window size keeps the user from going below anyway.
uint32_t NearestMultiple(int32_t unit, int32_t size, int32_t frame) {
    int64_t inside = static_cast<int64_t>(size) - frame;
    if (inside < 0) inside = 0;
    uint32_t n = static_cast<uint32_t>((static_cast<uint64_t>(unit) / 2 + static_cast<uint64_t>(inside)) /
                                       static_cast<uint64_t>(unit));
    const uint32_t most = static_cast<uint32_t>((INT32_MAX - (frame > 0 ? frame : 0)) / unit);
    if (n > most) n = most;
    return n < 1 ? 1 : n;
}

bool MovesLeft(uint32_t edge) { return edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT; }
bool MovesRight(uint32_t edge) { return edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT; }
bool MovesTop(uint32_t edge) { return edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT; }
bool MovesBottom(uint32_t edge) {
    return edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
}

void OnSize() {
    if (video_mode_selection.window_sizing_mode != 4) return;
    if (display_kind != kDisplayDibWindow || HostIsIconic()) return;
    if (display_state_flags & (kDisplaySuspending | kDisplayRestoring)) return;
    int32_t w, h;
    GetMainClientSize(&w, &h);
    if (w < 1 || h < 1 || !video_mode_selection.set_mode_handler) return;
    VideoModeRecord request = active_mode_request;
    request.width = static_cast<uint32_t>(w - 1);
    request.height = static_cast<uint32_t>(h - 1);
    video_mode_selection.set_mode_handler(request);
}

void OnSizing(uint32_t edge, WindowRect* rect) {
    if (free_scale == 1 || !rect) return;
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    if (W < 1 || H < 1) return;
    const uint32_t mode = video_mode_selection.window_sizing_mode;
    if (mode == 0) {
        FitSizingRectExactly(edge, rect, W, H, frame_width, frame_height);
    } else if (mode == 2 || mode == 3) {
        SnapSizingRect(edge, rect, W, H, frame_width, frame_height, FromHost(HostGetWorkArea()));
        uint32_t mx = static_cast<uint32_t>(rect->right - rect->left - frame_width) / static_cast<uint32_t>(W);
        uint32_t my = static_cast<uint32_t>(rect->bottom - rect->top - frame_height) / static_cast<uint32_t>(H);
        // An edge that was not dragged may still be below one frame (a window
        // sized freely before); a multiple of 0 would fit it to nothing.
        if (mx < 1) mx = 1;
        if (my < 1) my = 1;
        RememberSnapMultiples(FrameKey(W, H), mx, my);
    }
}

intptr_t OnSysCommand(uint32_t window, uintptr_t command, intptr_t lParam) {
    switch (command & 0xFFF0) {
    case SC_KEYMENU:
        if (video_mode_selection.noKeyMenu) return 0;
        // The desktop's own handling opens the menu bar from the keyboard.
        return HostDefWindowProc(window, WM_SYSCOMMAND, static_cast<uint32_t>(command),
                                 static_cast<uint32_t>(lParam));
    case SC_MINIMIZE:
        if (!(video_mode_selection.keepRunningMinimised && display_kind == kDisplayDibWindow)) {
            MinimiseDisplay(true);
            return 0;
        }
        break;
    case SC_SCREENSAVE:
        if (f_ms_since_start() < screensaver_deadline) return 0;
        f_log_msg("WIN: Screensaver activating");
        minimise_request = 1;
        break;
    case SC_MONITORPOWER:
        if (f_ms_since_start() < poweroff_deadline) return 0;
        f_log_msg("WIN: Monitor low-power activating");
        minimise_request = 1;
        break;
    default: break;
    }
    // The desktop has already done its part by the time the game hears of it.
    return 0;
}

void OnSetCursor(uint32_t hit_test) {
    if (hit_test == HTCLIENT && display_kind == kDisplayDirectDraw) {
        if (cursor_show_count >= 0) cursor_show_count = ShowCursorCounted(false);
    } else if (cursor_show_count < 0) {
        cursor_show_count = ShowCursorCounted(true);
    }
}

} // namespace

// --- Start-up and shut-down steps -------------------------------------------------------
bool CheckDisplayDepth() {
    screen_bpp = HostGetScreenBitsPerPixel();
    // 0: no display at all, which the window class step reports in its own words.
    return screen_bpp == 0 || screen_bpp > 7;
}

void InitIdleDeadlines() {
    // SDL does not tell the desktop's own timeouts, so the defaults serve.
    const uint32_t screensaver_s = 300;
    const uint32_t poweroff_s = 2 * screensaver_s;
    screensaver_timeout_ms = screensaver_s * 1000;
    poweroff_timeout_ms = poweroff_s * 1000;
    PushIdleDeadlines();
}

void PushIdleDeadlines() {
    const uint32_t now = f_ms_since_start();
    screensaver_deadline = now + screensaver_timeout_ms;
    poweroff_deadline = now + poweroff_timeout_ms;
    // The desktop tells the game nothing before its saver starts, so it is
    // held off until the game's own idle time has passed.
    HostHoldScreenSaver(screensaver_timeout_ms);
}

void RegisterWindowClassesAndMenu() {
    ComputeFrameSize();
    RegisterWindowClasses();
}

void RegisterWindowClasses() {
    // The window's class is SDL's video: without it no window can be made.
    if (!HostInitVideo()) f_log_msg_and_exit("Could not register window class");
}

bool CreateMainWindow() {
    ApplyScalingSettings();
    int32_t x = window_placement.x, y = window_placement.y;
    int32_t w = window_placement.width, h = window_placement.height;
    if (window_request_width > 0 && window_request_height > 0) {
        w = window_request_width + frame_width;
        h = window_request_height + frame_height;
    }
    // A first start without -window=WxH, or -window=Nx: sized by the first
    // frame it shows.
    const bool sized = window_request_width > 0 && window_request_height > 0;
    window_size_pending = (!window_placement.valid && !sized) || window_request_multiple != 0;
    if (window_placement.valid && x != kHostDefaultPosition && y != kHostDefaultPosition) {
        // A place stored on a display that is gone, or with the title bar
        // off the screen, is moved where the player can take hold of it.
        const WindowRect placed = OnWorkAreas({x, y, x + w, y + h});
        x = placed.left, y = placed.top, w = placed.right - placed.left, h = placed.bottom - placed.top;
    }
    return HostCreateMainWindow(app_info.title, x, y, w, h, window_placement.maximised != 0) != 0;
}

void HideMainWindow() { HostShowWindow(kShowHide); }

void StoreMainWindowPlacement() {
    if (!HostMainWindowId()) return;
    const HostRect r = HostGetWindowRect();
    const bool zoomed = HostIsZoomed();
    window_placement.valid = 1;
    window_placement.maximised = zoomed ? 1 : 0;
    if (zoomed || HostIsIconic()) return;
    window_placement.x = r.left;
    window_placement.y = r.top;
    window_placement.width = r.right - r.left;
    window_placement.height = r.bottom - r.top;
}

void DestroyMainWindowAndMenu() { HostDestroyMainWindow(); }

// --- Frame size and styles ------------------------------------------------------------------
void ComputeFrameSize() {
    // The desktop draws its frame and caption outside the SDL window, so only
    // the menu bar is the window's own.
    frame_width = 0;
    frame_height = video_mode_selection.noMenuBar ? 0 : MenuBarHeight();
    UpdateMinimumWindowSize();
}

void GetMainClientSize(int32_t* width, int32_t* height) {
    const HostRect r = HostGetWindowRect();
    int32_t w = r.right - r.left, h = r.bottom - r.top;
    if (window_style_mode != 2) {
        w -= frame_width;
        h -= frame_height;
    }
    if (width) *width = w;
    if (height) *height = h;
}

void SetWindowFullScreenStyle(bool full_screen, bool cover) {
    if (!full_screen) {
        if (window_style_mode == 2 && window_placement.valid) {
            HostShowWindow(kShowHide);
            HostSetWindowStyle(false);
            const WindowRect placed =
                OnWorkAreas({window_placement.x, window_placement.y, window_placement.x + window_placement.width,
                             window_placement.y + window_placement.height});
            HostMoveWindow({placed.left, placed.top, placed.right, placed.bottom});
            FitWindowToFrame();
        } else if (window_style_mode == 2) {
            // Never a window before: it comes out of the full screen centred.
            HostShowWindow(kShowHide);
            HostSetWindowStyle(false);
            window_size_pending = true;
        }
        HostSetWindowStyle(false);
        BuildMenuBar();
        // Sized before it shows, from the frame the display opener set.
        if (window_size_pending) SizeNewWindow(window_style_mode == 2 || !window_placement.valid);
        window_style_mode = 1;
        HostShowWindow(kShowShow);
        HostRaiseWindow();
        HostInvalidateWindow();
        return;
    }
    if (window_style_mode == 1) {
        const HostRect r = HostGetWindowRect();
        window_placement.x = r.left;
        window_placement.y = r.top;
        window_placement.width = r.right - r.left;
        window_placement.height = r.bottom - r.top;
        window_placement.valid = 1;
    }
    RemoveMenuBar();
    HostSetWindowStyle(true);
    window_style_mode = 2;
    if (cover) {
        HostCoverScreen();
        if (!HostIsZoomed()) HostShowWindow(kShowShow);
    }
}

void FitWindowToFrame() {
    UpdateMinimumWindowSize();
    if (free_scale == 1 || !HostMainWindowId() || HostIsZoomed() || HostIsIconic()) return;
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    // Before a display is open there is no frame to fit to.
    if (W < 1 || H < 1) return;
    uint32_t mx = 1, my = 1;
    const uint32_t mode = video_mode_selection.window_sizing_mode;
    if (mode == 2 || (mode == 3 && free_scale == 0)) SnapMultiplesFor(FrameKey(W, H), &mx, &my);
    HostRect r = HostGetWindowRect();
    r.right = r.left + static_cast<int32_t>(static_cast<uint32_t>(W) * mx + static_cast<uint32_t>(frame_width));
    r.bottom = r.top + static_cast<int32_t>(static_cast<uint32_t>(H) * my + static_cast<uint32_t>(frame_height));
    HostMoveWindow(r);
    HostInvalidateWindow();
}

// --- Sizing arithmetic --------------------------------------------------------------------------
void SnapSizingRect(uint32_t edge, WindowRect* r, int32_t W, int32_t H, int32_t fw, int32_t fh,
                    const WindowRect& work) {
    if (!r || W < 1 || H < 1) return;
    if (MovesLeft(edge) || MovesRight(edge)) {
        uint32_t n = NearestMultiple(W, r->right - r->left, fw);
        int32_t w = static_cast<int32_t>(static_cast<uint32_t>(W) * n + static_cast<uint32_t>(fw));
        if (MovesLeft(edge)) {
            for (; n > 1 && r->right - w < work.left; --n) w -= W;
            r->left = r->right - w;
        } else {
            for (; n > 1 && r->left + w > work.right; --n) w -= W;
            r->right = r->left + w;
        }
    }
    if (MovesTop(edge) || MovesBottom(edge)) {
        uint32_t n = NearestMultiple(H, r->bottom - r->top, fh);
        int32_t h = static_cast<int32_t>(static_cast<uint32_t>(H) * n + static_cast<uint32_t>(fh));
        if (MovesTop(edge)) {
            for (; n > 1 && r->bottom - h < work.top; --n) h -= H;
            r->top = r->bottom - h;
        } else {
            for (; n > 1 && r->top + h > work.bottom; --n) h -= H;
            r->bottom = r->top + h;
        }
    }
}

void FitSizingRectExactly(uint32_t edge, WindowRect* r, int32_t W, int32_t H, int32_t fw, int32_t fh) {
    if (!r) return;
    if (MovesLeft(edge)) r->left = r->right - fw - W;
    if (MovesRight(edge)) r->right = r->left + W + fw;
    if (MovesTop(edge)) r->top = r->bottom - fh - H;
    if (MovesBottom(edge)) r->bottom = r->top + H + fh;
}

void RememberSnapMultiples(uint32_t key, uint32_t mx, uint32_t my) {
    if (snap_preset_count > kMaxSnapPresets) snap_preset_count = kMaxSnapPresets;
    if (mx == 1 && my == 1) {
        // The plain size needs no entry: the last entry fills each hole.
        for (uint32_t i = 0; i < snap_preset_count;) {
            if (snap_presets[i].key == key) snap_presets[i] = snap_presets[--snap_preset_count];
            else ++i;
        }
        return;
    }
    const uint32_t multiples = (mx & 0xFFFF) | my << 16;
    bool found = false;
    for (uint32_t i = 0; i < snap_preset_count; ++i) {
        if (snap_presets[i].key != key) continue;
        snap_presets[i].multiples = multiples;
        found = true;
    }
    if (!found && snap_preset_count < kMaxSnapPresets) snap_presets[snap_preset_count++] = {key, multiples};
}

void SnapMultiplesFor(uint32_t key, uint32_t* mx, uint32_t* my) {
    uint32_t multiples = 1 | 1u << 16;
    const uint32_t count = snap_preset_count < kMaxSnapPresets ? snap_preset_count : kMaxSnapPresets;
    for (uint32_t i = 0; i < count; ++i)
        if (snap_presets[i].key == key) multiples = snap_presets[i].multiples;
    if (mx) *mx = multiples & 0xFFFF;
    if (my) *my = multiples >> 16;
}

// --- Window procedure ------------------------------------------------------------------------------
intptr_t MainWindowProc(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // The window is going away: nothing of the game may run any more.
    if (shutting_down) return 0;
    switch (message) {
    case WM_SIZE:
        redraw_request = 1;
        OnSize();
        return 0;
    case WM_SETFOCUS: ReadKeyboardState(); return 0;
    case WM_KILLFOCUS: ClearHeldKeys(); return 0;
    case WM_PAINT:
        redraw_request = 1;
        if (display_kind == kDisplayDirectDraw) return 1;
        PaintDisplayWindow();
        return 0;
    case WM_CLOSE:
        // The window stays until the game has shut down.
        HostMenuBarCloseRequested();
        RequestClose(1, wParam != kCloseWithoutAsking);
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
    case WM_DEVMODECHANGE:
        screen_bpp = HostGetScreenBitsPerPixel();
        ComputeFrameSize();
        FitWindowToFrame();
        RebuildVideoModeList();
        return 0;
    case WM_ACTIVATEAPP:
        // Coming back also clears a pause taken from the menu.
        app_paused = wParam == 0 ? 1 : 0;
        return 0;
    case WM_SETCURSOR: OnSetCursor(static_cast<uint32_t>(lParam) & 0xFFFF); return 1;
    case WM_CHAR:
    case WM_DEADCHAR:
        if (!menu_loop_active) PutTypedChar(static_cast<uint8_t>(wParam));
        return 0;
    case WM_COMMAND: return HandleMenuCommand(wParam, lParam);
    case WM_SYSCOMMAND: return OnSysCommand(window, wParam, lParam);
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        // The keyboard is read through the hook; the desktop's default turns
        // F10, Alt alone and Alt with a letter into the keyboard menu command.
        return HostDefWindowProc(window, message, static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
    case WM_INITMENU: BuildMenuBar(); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // The game takes no mouse input; a click only brings the window forward.
        HostRaiseWindow();
        return 0;
    case WM_ENTERMENULOOP: menu_loop_active = 1; return 0;
    case WM_EXITMENULOOP:
        menu_loop_active = 0;
        ReleaseHeldKeys();
        return 0;
    case WM_SIZING: OnSizing(static_cast<uint32_t>(wParam), reinterpret_cast<WindowRect*>(lParam)); return 1;
    default: return 0;
    }
}

// The main window: its frame, style, idle deadlines and sizing arithmetic.
#pragma once
#include <cstdint>

// A window rectangle in desktop pixels, the window's frame included.
struct WindowRect {
    int32_t left, top, right, bottom;
};

// Pixels the window adds around the game's frame: the menu bar, unless the
// video mode selection has none.
extern int32_t frame_width;
extern int32_t frame_height;
extern uint8_t window_style_mode; // 0 before the first style change, 1 windowed, 2 full screen
extern int32_t screen_bpp;        // bits per pixel of the desktop
// Bit 0 while another application is active; bit 2 the menu's Pause. The game
// pauses while it is non-zero.
extern uint8_t app_paused;
// Set when the window lost its picture (exposed, resized, a dialog was over
// it): loops that draw only when something moves draw the next frame anyway.
extern uint8_t redraw_request;
extern uint8_t menu_loop_active; // 1 while a menu of the main window is open
extern int32_t cursor_show_count;
// Counts one show (+1) or hide (-1) of the mouse pointer, which is seen while
// the count is not negative; returns the count.
int32_t ShowCursorCounted(bool show);
// Idle deadlines on the f_ms_since_start clock: keys and joysticks push them
// forward; before them the window refuses the screen saver and monitor power-off.
extern uint32_t screensaver_timeout_ms;
extern uint32_t poweroff_timeout_ms;
extern uint32_t screensaver_deadline;
extern uint32_t poweroff_deadline;

// Start-up and shut-down steps of the window.
bool CheckDisplayDepth(); // false: fewer than 8 bits per pixel
void InitIdleDeadlines();
void RegisterWindowClassesAndMenu();
bool CreateMainWindow();
void HideMainWindow();
void StoreMainWindowPlacement();
void DestroyMainWindowAndMenu();

void RegisterWindowClasses();
void ComputeFrameSize();
// The display opener calls this with false before it shows a window display and
// with true when it takes the full screen (cover: over the whole desktop).
void SetWindowFullScreenStyle(bool full_screen, bool cover);
// Sizes the window so that its client area is the frame times the remembered multiples.
void FitWindowToFrame();
// The window procedure. WM_SIZING passes a WindowRect* in lParam, which it may change.
intptr_t MainWindowProc(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Pushes both idle deadlines a full timeout past now (user activity).
void PushIdleDeadlines();
// The client area's size: the window less the menu bar while it is shown.
void GetMainClientSize(int32_t* width, int32_t* height);

// How the picture fills the window and the full screen: the player's
// settings "Scale Mode" (HostScaleKind), "Scale Filter" (HostScaleFilter)
// and "Scale 4:3" (1: 320x200 and 640x400 shown at 4:3), and the switches
// -scale=, -filter= and -aspect=. kSettingUnset until one of them gives it.
constexpr uint8_t kSettingUnset = 0xFF;
extern uint8_t scale_mode_setting;
extern uint8_t scale_filter_setting;
extern uint8_t old_aspect_setting;
// Gives unset settings their defaults and hands them to the presenter; the
// window is painted again.
void ApplyScalingSettings();
// -window=WxH: the client area's size at start; -window=Nx: N times the
// first frame (0: neither given).
extern int32_t window_request_width, window_request_height;
extern uint32_t window_request_multiple;
// The frame's size at 1x as the window shows it (the 4:3 look makes the low
// modes' rows taller); 0 x 0 before a display is open.
void ShownFrameSize(int32_t* width, int32_t* height);
// Whether a window N times the shown frame fits the desktop's work area.
bool WindowMultipleFits(uint32_t multiple);
// Sizes the window so that its client area is N times the shown frame,
// kept on the work area.
void SetWindowMultiple(uint32_t multiple);
// A window rectangle moved (and, when larger, shrunk) so that it lies on one
// of the work areas with its title bar (title pixels above the rectangle):
// unchanged when its title bar is on one already.
WindowRect PlaceOnWorkAreas(const WindowRect& rect, const WindowRect* areas, int32_t count, int32_t title);

// The window sizing arithmetic, for a frame of W x H pixels and the window
// frame fw x fh. SnapSizingRect moves the dragged edges (WMSZ_*) to whole
// multiples of the frame inside the work area; FitSizingRectExactly moves them
// so that the client area is exactly the frame.
void SnapSizingRect(uint32_t edge, WindowRect* rect, int32_t W, int32_t H, int32_t fw, int32_t fh,
                    const WindowRect& work_area);
void FitSizingRectExactly(uint32_t edge, WindowRect* rect, int32_t W, int32_t H, int32_t fw, int32_t fh);
// Remembers the multiples mx x my for the frame key (1 x 1 forgets it).
void RememberSnapMultiples(uint32_t key, uint32_t mx, uint32_t my);
// The multiples remembered for the frame key; 1 x 1 when none.
void SnapMultiplesFor(uint32_t key, uint32_t* mx, uint32_t* my);

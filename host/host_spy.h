// The two small windows of the start-up and of diagnosis: the splash picture
// shown while the program loads, and the Spy window listing the log.
//
// Both live on the main thread. The Spy window never runs a loop of its own:
// its owner draws it from the message pump (HostDrawSpyWindow), and what the
// user does arrives as window messages for its id in the ordinary queue:
//   WM_COMMAND  wParam = control id   a button was pressed
//   WM_SIZE                           the window was resized, moved, minimised or restored
//   WM_CLOSE                          the caption's close button or the desktop's close
#pragma once
#include <cstdint>

#include "host/host.h"

// --- Splash window -------------------------------------------------------------------
// Shows a borderless window that takes no input, centred on the desktop,
// holding the picture (0x00RRGGBB, row after row, copied). False when no
// window can be shown (no display, or SDL's dummy driver unless dialog windows
// are forced). A second call replaces the first window.
bool HostCreateSplashWindow(const char* title, const uint32_t* pixels, int32_t width, int32_t height);
void HostDestroySplashWindow();
bool HostSplashWindowExists();
// Where the splash window stands, in desktop pixels; all zero without one.
HostRect HostSplashWindowRect();

// --- Spy window ----------------------------------------------------------------------
struct HostSpyWindow;

// The controls of the Spy window, placed in dialog units as its template has them.
struct HostSpyLayout {
    int16_t width, height;                       // client area
    uint32_t list_id;                            // the line list (fills the rest of the window when resized)
    int16_t list_x, list_y, list_w, list_h;
    const char* list_column;                     // the list's one column title
    int16_t row_height;                          // pixels
    uint32_t figures_id;                         // sunken centred text
    int16_t figures_x, figures_y, figures_w, figures_h;
    uint32_t button_ids[2];
    const char* button_texts[2];
    int16_t button_x[2], button_y, button_w, button_h;
};

// Opens the window at place (outer rectangle in desktop pixels) or, with null,
// at the desktop's choice in the template's size, with a caption strip of
// caption_height pixels inside a sizing frame of frame pixels, then puts it in
// the state HostSpyWindowState reports (bit 0 maximised, bit 1 minimised;
// the place stays the one it is restored to). Null when it cannot be shown.
HostSpyWindow* HostOpenSpyWindow(const char* title, const HostSpyLayout& layout, const HostRect* place,
                                 uint32_t state, int32_t caption_height, int32_t frame);
void HostCloseSpyWindow(HostSpyWindow* spy);
uint32_t HostSpyWindowId(const HostSpyWindow* spy);
// Outer rectangle in desktop pixels, and its state: bit 0 maximised, bit 1
// minimised. The state is the last one asked for or reported by the desktop,
// so a desktop that cannot maximise or minimise (SDL's dummy driver) still
// keeps the user's choice.
HostRect HostSpyWindowRect(const HostSpyWindow* spy);
uint32_t HostSpyWindowState(const HostSpyWindow* spy);
void HostSetSpyText(HostSpyWindow* spy, const char* figures);

// The caption strip: rows_per_half rows of the inactive caption, then the
// active one, width pixels each (0x00RRGGBB), copied. Each button lies in
// [left, right) of its row (0, 0 for none): close, maximise, minimise.
struct HostCaptionButtons {
    int32_t close_left, close_right;
    int32_t maximise_left, maximise_right;
    int32_t minimise_left, minimise_right;
};
void HostSetSpyCaption(HostSpyWindow* spy, const uint32_t* pixels, int32_t width, int32_t rows_per_half,
                       const HostCaptionButtons& buttons);

// The lines to list: count lines, line(i) gives line i's Windows-1252 text and
// its colour (0x00RRGGBB). With scroll_to_end the list shows its last line.
struct HostSpyLines {
    int32_t count;
    const char* (*line)(int32_t index, uint32_t* rgb, void* user);
    void* user;
    bool scroll_to_end;
};
// Draws one frame and turns what the user did since the last one into messages.
void HostDrawSpyWindow(HostSpyWindow* spy, const HostSpyLines& lines);

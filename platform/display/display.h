// Services of the display: detection and the video mode list, surfaces, the
// render target's blit operations and the display's error text.
#pragma once
#include <cstdint>

#include "host/host_display.h"
#include "platform/display/render_target.h"

// --- Display kinds and video modes --------------------------------------------------
// DisplayKind: the same numbers name a sort of mode in a request and what a
// listed mode or the open display really is.
using DisplayKind = uint8_t;
constexpr DisplayKind kDisplayAnyCompatible = 0;
constexpr DisplayKind kDisplayAnyWindowed = 1;
constexpr DisplayKind kDisplayAnyFullScreen = 2;
constexpr DisplayKind kDisplayDibWindow = 4;
constexpr DisplayKind kDisplayDirectDraw = 5;

// The first eight fields of a VideoModeRecord, as a surface is asked for.
struct SurfaceRequest {
    uint8_t surfaceKind; // 1 video memory, 2 non-local video memory, 3 (or 0) system memory
    uint32_t width;
    uint32_t height;
    uint8_t depth; // 0: the open display's depth, format and masks
    uint8_t formatGiven;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
};

struct VideoModeRecord {
    uint8_t surfaceKind; // 0 in listed modes and requests
    uint32_t width;      // request: 0 = any
    uint32_t height;     // request: 0 = any
    uint8_t depth;       // 8, 16 or 32; request: 0 = any
    uint8_t formatGiven; // request: 1 = the masks must match
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    DisplayKind kind;
    uint8_t exclusive;       // listed full-screen modes 1; request: 1 = only those
    uint8_t displaySurfaces; // flip chain length (0 for a window)
    uint8_t workSurfaces;    // surfaces the game draws into
};

inline SurfaceRequest AsSurfaceRequest(const VideoModeRecord& m) {
    return {m.surfaceKind, m.width, m.height, m.depth, m.formatGiven, m.redMask, m.greenMask, m.blueMask};
}

struct VideoModeSelection {
    uint8_t fullScreenOnly;
    uint8_t noMenuBar;
    uint8_t noKeyMenu;
    uint8_t noAltEnter;
    uint8_t noReboot;
    uint8_t keepRunningMinimised;
    uint32_t depthsOffered; // bit i: a menu item for 8 x (i + 1) bits per pixel
    uint32_t depthsEnabled; // bit i: that item can be chosen
    uint32_t window_sizing_mode;
    void (*toggle_handler)();
    bool (*mode_filter)(const VideoModeRecord& mode); // null: every mode
    void (*set_mode_handler)(const VideoModeRecord& mode);
};

// The open display (its kind is display_kind, 0 before the first open) and the
// request last passed to the display opener.
extern VideoModeRecord current_video_mode;
extern VideoModeRecord active_mode_request;
extern uint8_t& display_kind;
extern VideoModeSelection video_mode_selection;
// The sorted list; rebuilt by every list build.
extern VideoModeRecord* video_mode_list;
extern uint32_t video_mode_count;

// Detection results. p_iddraw2 is the display object every display call uses;
// null when there is no full-screen display.
extern HostDdObject* p_iddraw;
extern HostDdObject* p_iddraw2;
extern int16_t direct3d_found;

void DetectDisplay();
void ShutdownDisplay();
void RebuildVideoModeList();
// Rebuilds the list, then copies up to max listed modes that match the request
// (all of them for a null request) in list order; returns how many.
uint32_t FindVideoModes(const VideoModeRecord* request, VideoModeRecord* out, uint32_t max);
bool SetVideoModeSelection(const VideoModeSelection* selection);
// True when a comes before b in the list: full screen first, then deeper, then larger.
bool CompareVideoModes(const VideoModeRecord& a, const VideoModeRecord& b);
uint32_t GetDisplayCaps(DisplayKind kind);
const char* GetDisplayKindName(DisplayKind kind);
// Local video memory total and free, non-local total and free, in bytes.
bool GetVideoMemoryInfo(uint32_t out[4]);
int GetDisplayKind();
// kind, exclusive, displaySurfaces and workSurfaces of active_mode_request, as
// one little-endian word (the stored "Last VideoMode").
uint32_t ActiveModeRequestBytes();

// --- Surfaces ----------------------------------------------------------------------------
struct render_data {
    uint8_t surfaceKind;
    uint32_t width;
    uint32_t height;
    uint8_t depth;
    uint8_t formatGiven;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    uint8_t* pixels; // first pixel while locked
    int32_t pitch;   // bytes per row while locked
    // displayKind 5: the driver's surface; a memory surface: its first pixel.
    void* surface;
    int32_t bufferPitch; // bytes per row of a memory buffer
    uint32_t displayKind; // 5 driver surface, 4 memory surface, 0 not in use
    uint8_t restored;     // contents were lost; the owner clears it
    render_data* prev;    // newer
    render_data* next;    // older
};

// Display slots (front, first and second back buffer) and work slots.
extern render_data* render_data1;
extern render_data* render_data2;
extern render_data* render_data3;
extern render_data* work_surfaces[3];
// Head of the surface list: the newest record.
extern render_data* render_data1c;
// The primary surface's pixel format, read when a display deeper than 8 bits opens.
extern HostDdPixelFormat primary_pixel_format;

render_data* CreateSurface(const SurfaceRequest* request);
render_data* CreateSurfaceRecord(const SurfaceRequest* request, bool as_directdraw);
bool DestroySurface(render_data* record);
void LinkSurface(render_data* record);
void UnlinkSurface(render_data* record);
// chain 0: off-screen surface; 1: primary; n >= 2: primary with n - 1 back buffers.
bool CreateDirectDrawSurface(render_data* record, uint32_t chain);
void GetBackBuffers(const VideoModeRecord& mode);
bool ReleaseDirectDrawSurface(render_data* record);
bool LockDirectDrawSurface(render_data* record);
bool UnlockDirectDrawSurface(render_data* record);
// Null: work surface 0 into render_target.
bool f_ddsurf_lock(render_data* record);
bool f_ddsurf_unlock(render_data* record);
// Group 1 display slots, group 3 work slots.
render_data* f_get_render_data(int32_t group, int32_t index);
bool SetSurfaceColorKey(render_data* record, uint32_t key);

// --- Blits ---------------------------------------------------------------------------------
struct BlitRect {
    int32_t left, top, right, bottom;
};

struct BlitRequest {
    render_data* dest;
    const BlitRect* destRect; // null: the whole surface
    render_data* src;
    // Driver blits: the source rectangle. Memory copies read only its left and
    // top as the source point. Null: the whole surface or the origin.
    const BlitRect* srcRect;
    uint32_t operation; // the render_target slot to run
};

extern HostDdBltFx blit_fx[6];

void SetupDirectDrawBlits();
bool f_do_blt_ddraw(BlitRequest* request);
bool BlitColourKeyed(BlitRequest* request);
bool BlitBlended(BlitRequest* request);
bool f_do_blt_bmp(BlitRequest* request);

// --- Pixel format ----------------------------------------------------------------------------
struct PixelFormat16 {
    uint32_t pixel_format_code; // red bits x 256 + green bits x 16 + blue bits; 0 at 8 bits
    uint32_t red_shift, red_bits, red_mask;
    uint32_t green_shift, green_bits, green_mask;
    uint32_t blue_shift, blue_bits, blue_mask;
};
// 565 until a display says otherwise.
extern PixelFormat16 pixel_format;

// --- Errors --------------------------------------------------------------------------------
extern const char* last_display_error;
extern uint8_t quiet_display_errors;
extern char ddraw_err_msg[64];

// True for success; otherwise records the failure's text and returns false.
bool RecordDisplayResult(uint32_t result);
const char* GetDisplayErrorText();

// --- Opening, closing and presenting -----------------------------------------------
// display_state_flags: set while the display is being suspended, restored,
// opened or closed. The window ignores sizing while suspending or restoring.
constexpr uint8_t kDisplaySuspending = 0x1;
constexpr uint8_t kDisplayRestoring = 0x2;
constexpr uint8_t kDisplayOpening = 0x4;
constexpr uint8_t kDisplayClosing = 0x8;
extern uint8_t display_state_flags;
// Times of the last 256 presented frames (f_ms_since_start) and the slot to write next.
extern uint32_t flip_tstamps[256];
extern uint8_t flip_tstamp_index;

// Opens the first listed mode that matches the request, closing the open
// display first. A failed open may leave no display open.
bool OpenDisplay(const VideoModeRecord* request);
// resizing: the next display is of the same kind, so the full screen keeps
// exclusive mode and its display mode.
void CloseDisplay(bool resizing);
// The window display's part of the opener: its bitmap, work surfaces and
// display record for the mode (which takes the masks of a 16- or 32-bit bitmap).
void CreateDibDisplay(VideoModeRecord& mode);
// Shows the window display's frame stretched over the main window.
bool PaintDibToWindow();
// The main window's paint handler.
void PaintDisplayWindow();
// Null presents the finished frame (work surface 0); a request runs one blit operation.
bool f_flip_multi(BlitRequest* request);
// Flips the full screen's flip chain.
bool f_flip_render_data1();
// Frames presented in the last 1000 ms.
uint32_t f_get_fps();
void WaitVerticalBlank();
bool f_is_iconic();

// --- Suspension, switching and lost surfaces ----------------------------------------------
// Whether the sound output was open when the display was suspended.
extern uint8_t sound_was_on;

// Gives the screen back (leaves the full screen's exclusive mode, minimises
// the window, closes the sound) and, when asked, waits for the user to
// restore the window and takes the display back. Dialogs pass false and call
// ResumeDisplay when they close.
void MinimiseDisplay(bool wait_for_restore);
void ResumeDisplay();
// Alt+Enter or a lost primary surface: the game's toggle handler, or minimise
// an exclusive display, or switch between window and full screen.
void HandleDisplaySwitch();
// A screen saver or monitor power request: waits for the next paint.
void WaitWhileMinimised();
int IsPrimarySurfaceLost();
void RestoreSurface(render_data* record);
// Restores every driver surface (and, with set_mode, exclusive mode and the
// display mode first); restored surfaces are flagged.
void RestoreDisplaySurfaces(bool set_mode);

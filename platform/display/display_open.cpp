// Opening and closing the display, the window display's bitmap, and
// presenting finished frames.
#include <cstring>

#include "host/host.h"
#include "platform/clock.h"
#include "platform/display/display.h"
#include "platform/display/display_internal.h"
#include "platform/display/display_palette.h"
#include "platform/log.h"
#include "platform/main_window.h"
#include "platform/memory.h"
#include "platform/sound/sound.h"
#include "platform/startup_hooks.h"

// Opens a display mode either as a bitmap painted into the window or as an exclusive DirectDraw
// screen, takes it down again, and shows finished frames on it. OpenDisplay picks a mode, closes
// what was open and builds the new records; render_data1 then tells the other functions which kind
// is open, and null means none. Frames drawn in work_surfaces[0] reach the screen through
// f_flip_multi, by a paint of the window or by a copy to the back buffer and a flip. The opening
// and closing bits here mark a change in progress.
uint8_t display_state_flags = 0;
// A ring of the latest 256 flip times. The uint8_t index wraps from 255 to 0 by itself, so the
// array has to keep 256 slots for StampFlip to stay in bounds.
uint32_t flip_tstamps[256] = {};
uint8_t flip_tstamp_index = 0;

namespace {

bool (*present_routine)() = nullptr;
bool opened_before = false;

// The window display: every work surface, one under the other, in one
// bitmap, so that painting needs no copy.
uint8_t* dib_bits = nullptr;
uint32_t dib_row_bytes = 0;
HostPaletteEntry dib_colour_table[256];

uint32_t OpenKind() { return render_data1 ? render_data1->displayKind : 0; }

// The memset leaves surface and pixels null, which Blacken and DiscardRecord take as no surface
// and not locked.
render_data* NewRecord(const VideoModeRecord& mode, uint8_t surface_kind, uint32_t kind) {
    auto* record = static_cast<render_data*>(f_malloc(sizeof(render_data)));
    memset(record, 0, sizeof *record);
    record->surfaceKind = surface_kind;
    record->width = mode.width;
    record->height = mode.height;
    record->depth = mode.depth;
    record->formatGiven = mode.formatGiven;
    record->redMask = mode.redMask;
    record->greenMask = mode.greenMask;
    record->blueMask = mode.blueMask;
    record->displayKind = kind;
    return record;
}

// Back-buffer records are not in the surface list: their surfaces go with the primary.
void DiscardRecord(render_data*& record) {
    if (!record) return;
    if (record->pixels && record->displayKind == kDisplayDirectDraw) UnlockDirectDrawSurface(record);
    f_free(record);
    record = nullptr;
}

// So that the screen is black, not the last frame, while the display goes.
void Blacken(render_data* slot) {
    // A slot already locked is skipped, as is one without a surface or whose lock fails. The size
    // comes from render_data1, so this has to run before CloseDisplay destroys that record.
    if (!slot || slot->pixels || !slot->surface || !f_ddsurf_lock(slot)) return;
    const uint32_t row_bytes = uint32_t{render_data1->depth} * render_data1->width / 8;
    for (uint32_t y = 0; y < render_data1->height; ++y) memset(slot->pixels + size_t(y) * slot->pitch, 0, row_bytes);
    f_ddsurf_unlock(slot);
}

void StampFlip() { flip_tstamps[flip_tstamp_index++] = f_ms_since_start(); }

// The pointer has to match too, because the work surfaces of the window display carry the same
// kind.
bool IsWindowDisplayRecord(const render_data* record) {
    return record && record == render_data1 && record->displayKind == kDisplayDibWindow;
}

// Undoes a half-made full screen and returns false for OpenDisplay to pass on. The two driver
// calls bypass RecordDisplayResult, so the recorded text still names the failure that led here.
bool FailExclusiveMode() {
    if (p_iddraw_pal) HostDdPaletteRelease(p_iddraw_pal);
    p_iddraw_pal = nullptr;
    // Nothing is open now: the desktop gets its screen back, so that the
    // window display the caller may try next is not left under exclusive mode.
    HostDdSetCooperativeLevel(p_iddraw2, DDSCL_NORMAL);
    HostDdRestoreDisplayMode(p_iddraw2);
    display_state_flags &= ~kDisplayOpening;
    return false;
}

} // namespace

void CreateDibDisplay(VideoModeRecord& mode) {
    // Rounds the width up to a multiple of 4, so that 8-bit rows also end on the 4-byte boundary a
    // DIB needs: 638 becomes 640.
    const uint32_t rounded = (mode.width + 3) & ~3u;
    const uint64_t row_bytes = uint64_t{mode.depth} * rounded / 8;
    const uint64_t surface_bytes = row_bytes * mode.height;
    // 64-bit arithmetic keeps the product whole for the range check below. 640 by 480 at 8 bits is
    // 307200 bytes a surface, so three take 921600; a count of 0 gives 0 and ends in the fatal
    // message.
    const uint64_t bytes = surface_bytes * mode.workSurfaces;
    if (mode.depth == 8) {
        SetDibColourTable(display_palette);
    } else {
        mode.formatGiven = 1;
        if (mode.depth == 16) mode.redMask = 0xF800, mode.greenMask = 0x07E0, mode.blueMask = 0x001F;
        else mode.redMask = 0xFF0000, mode.greenMask = 0xFF00, mode.blueMask = 0xFF;
    }
    // A bitmap past 32 bits could not be made on the machine the game was made for.
    if (bytes == 0 || bytes > 0xFFFFFFFFu) f_log_msg_and_exit("Could not create DIBSection");
    dib_bits = static_cast<uint8_t*>(f_malloc(static_cast<uint32_t>(bytes)));
    if (!dib_bits) f_log_msg_and_exit("Could not create DIBSection");
    memset(dib_bits, 0, size_t(bytes));
    dib_row_bytes = static_cast<uint32_t>(row_bytes);

    for (uint32_t i = 0; i < mode.workSurfaces; ++i) {
        render_data* work = NewRecord(mode, 3, kDisplayDibWindow);
        work->surface = dib_bits + i * surface_bytes;
        work->bufferPitch = static_cast<int32_t>(row_bytes);
        LinkSurface(work);
        work_surfaces[i] = work;
    }
    // The window's own record shows the top of the bitmap: locking it gives
    // the picture the window paints.
    render_data1 = NewRecord(mode, 1, kDisplayDibWindow);
    // Shares its memory with work_surfaces[0], so a frame drawn there is already in the bitmap to
    // be painted.
    render_data1->surface = dib_bits;
    render_data1->bufferPitch = static_cast<int32_t>(row_bytes);
    LinkSurface(render_data1);

    for (auto& slot : render_target.blit_cb) slot = nullptr;
    render_target.blit_cb[1] = f_do_blt_bmp;
    present_routine = PaintDibToWindow;
}

uint32_t ExclusiveLevel() {
    const uint32_t level = DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE;
    return video_mode_selection.noReboot ? level : level | DDSCL_ALLOWREBOOT;
}

void SetDibColourTable(const PaletteEntry* entries) {
    for (int i = 0; i < 256; ++i) dib_colour_table[i] = {entries[i].red, entries[i].green, entries[i].blue, 0};
}

bool OpenDisplay(const VideoModeRecord* given) {
    const VideoModeRecord request = given ? *given : VideoModeRecord{};
    display_state_flags |= kDisplayOpening;
    VideoModeRecord mode;
    // Runs before anything is closed, so a request that matches no mode leaves the present display
    // open.
    if (FindVideoModes(&request, &mode, 1) == 0) {
        display_state_flags &= ~kDisplayOpening;
        return false;
    }
    if (render_target.pixels) f_ddsurf_unlock(nullptr);
    // The kind of the display really open, so that a failed open is never taken for one.
    const bool same_kind = OpenKind() == mode.kind;

    // 0 means the default counts: one surface to draw in and, on a full screen, a primary plus one
    // back buffer. 1 takes the caller's counts, and other values keep those FindVideoModes put in
    // the mode.
    if (request.exclusive == 0) {
        mode.workSurfaces = 1;
        mode.displaySurfaces = mode.kind == kDisplayDirectDraw ? 2 : 0;
    } else if (request.exclusive == 1) {
        mode.displaySurfaces = request.displaySurfaces;
        mode.workSurfaces = request.workSurfaces;
    }
    // There are three slots of each; a full screen always has its primary.
    if (mode.displaySurfaces > 3) mode.displaySurfaces = 3;
    if (mode.workSurfaces > 3) mode.workSurfaces = 3;
    if (mode.kind == kDisplayDirectDraw && mode.displaySurfaces < 1) mode.displaySurfaces = 1;

    if (!opened_before) {
        opened_before = true;
        DestroySplash();
    }
    render_target.wSrc = static_cast<int32_t>(mode.width);
    render_target.hSrc = static_cast<int32_t>(mode.height);
    bits_per_pixel = mode.depth;
    // 8, 16 and 32 bits give 0, 1 and 2, the shift from pixels to bytes.
    pixel_shift = mode.depth >> 4;
    active_mode_request = request;
    current_video_mode = mode;

    CloseDisplay(same_kind);

    if (mode.kind == kDisplayDibWindow) {
        CreateDibDisplay(current_video_mode);
        SetWindowFullScreenStyle(false, false);
        FitWindowToFrame();
    } else {
        SetWindowFullScreenStyle(true, true);
        // With the same kind, CloseDisplay(true) has kept the exclusive level, so only the mode
        // needs setting.
        if (!same_kind) {
            if (!RecordDisplayResult(HostDdSetCooperativeLevel(p_iddraw2, ExclusiveLevel()))) return FailExclusiveMode();
        }
        if (!RecordDisplayResult(HostDdSetDisplayMode(p_iddraw2, mode.width, mode.height, mode.depth)))
            return FailExclusiveMode();
        render_data** slots[3] = {&render_data1, &render_data2, &render_data3};
        for (uint32_t i = 0; i < 3; ++i)
            *slots[i] = i < mode.displaySurfaces ? NewRecord(mode, 1, kDisplayDirectDraw) : nullptr;
        // A failed chain is only recorded; it shows later as failed presents.
        CreateDirectDrawSurface(render_data1, mode.displaySurfaces);
        LinkSurface(render_data1);
        GetBackBuffers(mode);
        // Needs render_data1 and current_video_mode in place, and returns at once unless the depth
        // is 8. CloseDisplay released the old palette, so a new one is made and attached to the
        // slots.
        SetDirectDrawPalette();
        // Above 8 bits the masks come from the primary surface, since a 16-bit screen may be 5-6-5
        // or 5-5-5. They go into current_video_mode, not the local mode, so the work surfaces
        // below are described from the former.
        if (mode.depth > 8) {
            RecordDisplayResult(HostDdGetPixelFormat(static_cast<HostDdSurface*>(render_data1->surface),
                                                     &primary_pixel_format));
            current_video_mode.redMask = primary_pixel_format.redMask;
            current_video_mode.greenMask = primary_pixel_format.greenMask;
            current_video_mode.blueMask = primary_pixel_format.blueMask;
            current_video_mode.formatGiven = 1;
        }
        SetupDirectDrawBlits();
        present_routine = nullptr;
    }

    UpdatePixelFormat();

    if (mode.kind != kDisplayDibWindow) {
        SurfaceRequest work = AsSurfaceRequest(current_video_mode);
        work.surfaceKind = 3;
        for (uint32_t i = 0; i < current_video_mode.workSurfaces; ++i) {
            work_surfaces[i] = CreateSurfaceRecord(&work, true);
            if (!work_surfaces[i]) {
                display_state_flags &= ~kDisplayOpening;
                return false;
            }
        }
    }
    HostRaiseWindow();
    display_state_flags &= ~kDisplayOpening;
    if (!same_kind) f_sound_restart();
    return true;
}

void CloseDisplay(bool resizing) {
    // The closing bit makes a nested call return at once.
    if ((display_state_flags & kDisplayClosing) || !render_data1) return;
    display_state_flags |= kDisplayClosing;
    const uint32_t kind = render_data1->displayKind;

    // The render target may point into work surface 0.
    render_target.pixels = nullptr;
    render_target.pitch = 0;
    render_data* slots[3] = {render_data1, render_data2, render_data3};
    for (int i = 0; i < 3; ++i) {
        DestroySurface(work_surfaces[i]);
        work_surfaces[i] = nullptr;
        if (kind == kDisplayDirectDraw) Blacken(slots[i]);
    }
    DiscardRecord(render_data2);
    DiscardRecord(render_data3);
    DestroySurface(render_data1);
    render_data1 = nullptr;
    for (auto& slot : render_target.blit_cb) slot = nullptr;
    present_routine = nullptr;

    f_log_msg("VID: %s%s", resizing ? "Resizing display " : "Closing display ",
              kind == kDisplayDibWindow ? "(DIBSection)" : "(DirectDraw)");
    // Freed only after the records that point into it have been destroyed.
    if (kind == kDisplayDibWindow && dib_bits) {
        f_free(dib_bits);
        dib_bits = nullptr;
        dib_row_bytes = 0;
    }
    if (kind == kDisplayDirectDraw) {
        // A resize keeps the exclusive level and the current mode, so the desktop does not come
        // back between two full-screen modes.
        if (!resizing && p_iddraw2) {
            RecordDisplayResult(HostDdSetCooperativeLevel(p_iddraw2, DDSCL_NORMAL));
            RecordDisplayResult(HostDdRestoreDisplayMode(p_iddraw2));
        }
        if (p_iddraw_pal) HostDdPaletteRelease(p_iddraw_pal);
        p_iddraw_pal = nullptr;
    }
    display_state_flags &= ~kDisplayClosing;
}

bool PaintDibToWindow() {
    if (!dib_bits || !render_data1) return false;
    HostFrame frame{};
    frame.pixels = dib_bits;
    frame.pitch = static_cast<int32_t>(dib_row_bytes);
    // A view drawer narrows the target while it draws; never read past the bitmap.
    frame.width = render_target.wSrc > 0 && uint32_t(render_target.wSrc) < render_data1->width
                      ? uint32_t(render_target.wSrc) : render_data1->width;
    frame.height = render_target.hSrc > 0 && uint32_t(render_target.hSrc) < render_data1->height
                       ? uint32_t(render_target.hSrc) : render_data1->height;
    frame.depth = render_data1->depth;
    frame.redMask = current_video_mode.redMask;
    frame.greenMask = current_video_mode.greenMask;
    frame.blueMask = current_video_mode.blueMask;
    frame.palette = dib_colour_table;
    frame.full_screen = false;
    // Without a window the stretch sizes stay at 0. A client area under one pixel leaves nothing
    // to show and counts as success.
    if (HostMainWindowId()) {
        int32_t w = 0, h = 0;
        GetMainClientSize(&w, &h);
        // The picture is placed in the whole client area as on the full
        // screen (whole multiples, else the largest that keeps its shape,
        // black around it), so a window of the frame's size shows it 1:1.
        if (w < 1 || h < 1) return true;
        frame.stretch_width = uint32_t(w);
        frame.stretch_height = uint32_t(h);
    }
    HostPresentFrame(frame);
    return true;
}

void PaintDisplayWindow() {
    if (!HostMainWindowId()) return;
    if (IsWindowDisplayRecord(render_data1)) {
        PaintDibToWindow();
        return;
    }
    static const uint32_t black = 0;
    HostFrame frame{};
    frame.pixels = reinterpret_cast<const uint8_t*>(&black);
    frame.pitch = 4;
    frame.width = frame.height = 1;
    frame.depth = 32;
    HostPresentFrame(frame);
}

bool f_flip_multi(BlitRequest* request) {
    BlitRequest present{nullptr, nullptr, work_surfaces[0], nullptr, 1};
    if (!request) {
        if (OpenKind() == kDisplayDirectDraw) {
            // With a single display surface there is no back buffer to fill, so nothing is copied,
            // stamped or flipped.
            if (current_video_mode.displaySurfaces < 2 || !render_data2) return false;
            present.dest = render_data2;
            // The flip is tried even if the copy failed, but success needs both.
            const bool copied = render_target.blit_cb[1] && render_target.blit_cb[1](&present);
            StampFlip();
            const bool flipped =
                RecordDisplayResult(HostDdFlip(static_cast<HostDdSurface*>(render_data1->surface), DDFLIP_WAIT));
            return copied && flipped;
        }
        if (OpenKind() != kDisplayDibWindow) return false;
        StampFlip();
        // Making render_data1 the destination sends this to present_routine below; the frame is
        // already in the bitmap, so no blit is made.
        present.dest = render_data1;
        request = &present;
    }
    if (IsWindowDisplayRecord(request->dest)) return present_routine && present_routine();
    // Guards the table index: operations 0 to 5 are accepted, and a slot left null counts as
    // failure.
    if (request->operation >= 6 || !render_target.blit_cb[request->operation]) return false;
    return render_target.blit_cb[request->operation](request);
}

bool f_flip_render_data1() {
    // Stamped before the flip, so a failed flip counts as a frame too.
    StampFlip();
    HostDdSurface* primary =
        OpenKind() == kDisplayDirectDraw ? static_cast<HostDdSurface*>(render_data1->surface) : nullptr;
    return RecordDisplayResult(HostDdFlip(primary, DDFLIP_WAIT));
}

uint32_t f_get_fps() {
    // Unsigned, as the game compares: in the first second nothing counts.
    const uint32_t since = f_ms_since_start() - 1000u;
    // Starts from a full ring and takes away the stamps older than a second, which caps the answer
    // at 256. At 5000 ms since is 4000: a stamp of 3999 drops out, one of 4000 counts. At 400 ms
    // the subtraction wraps to 4294966696, above the stamps made so far, and the result is 0.
    uint32_t frames = 256;
    for (uint32_t stamp : flip_tstamps)
        if (stamp < since) --frames;
    return frames;
}

void WaitVerticalBlank() {
    // Stepped for every kind of display; only a full screen then blocks until the vertical blank
    // begins.
    HostStepSteppedClock();
    if (OpenKind() == kDisplayDirectDraw && p_iddraw2)
        RecordDisplayResult(HostDdWaitForVerticalBlank(p_iddraw2, DDWAITVB_BLOCKBEGIN));
}

bool f_is_iconic() { return HostIsIconic(); }

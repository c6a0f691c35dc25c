// The frame contract every screen follows: lock, draw into render_target,
// unlock, present. On an accelerated full screen play frames go straight into
// the back buffer; everything else is drawn into work surface 0.
#include <cstring>

#include "platform/display/display.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "render/frame.h"
#include "render/section_cache.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "render/video_mode.h"

int32_t frame_lock_mode = 0;
int32_t menu_frame_active = 0;
uint8_t screen_fill_colour = 0;

namespace {

bool FullScreen() { return active_mode_request.exclusive == 1; }

// The surface the last full-screen lock took.
render_data* LockedFullScreenSurface() {
    if (frame_lock_mode == 1) return f_get_render_data(1, 1);
    if (frame_lock_mode == 2) return f_get_render_data(3, 0);
    return nullptr;
}

} // namespace

bool f_lock_surfaces() {
    if (active_mode_request.exclusive == 0) {
        frame_lock_mode = 3;
        return f_ddsurf_lock(nullptr);
    }
    if (!FullScreen()) {
        frame_lock_mode = 0;
        return false;
    }
    // Menu frames never read video memory.
    frame_lock_mode = display_accelerated && hardware_acceleration_setting && !menu_frame_active ? 1 : 2;
    render_data* record = LockedFullScreenSurface();
    // A null record would ask for the work surface under the render target.
    if (!record || !f_ddsurf_lock(record)) return false;
    render_target.pixels = record->pixels;
    render_target.pitch = record->pitch;
    return true;
}

bool f_unlock_surfaces() {
    if (!FullScreen()) return f_ddsurf_unlock(nullptr);
    render_data* record = LockedFullScreenSurface();
    if (!record || !f_ddsurf_unlock(record)) {
        f_log_msg("Could not unlock backbuffer");
        return false;
    }
    render_target.pixels = nullptr;
    render_target.pitch = 0;
    return true;
}

void f_do_blit_flip() {
    // Every presented frame paces a test run's input script.
    TestModeFramePresented();
    if (!FullScreen()) {
        f_flip_multi(nullptr);
        return;
    }
    if (frame_lock_mode == 2) {
        BlitRequest copy{f_get_render_data(1, 1), nullptr, f_get_render_data(3, 0), nullptr, 1};
        if (copy.dest && copy.src && render_target.blit_cb[1]) render_target.blit_cb[1](&copy);
    }
    f_flip_render_data1();
}

void ClearScreenAndFlip() {
    if (!f_lock_surfaces()) return;
    const int32_t w = render_target.wSrc, h = render_target.hSrc, pitch = render_target.pitch;
    if (pitch == w) {
        memset(render_target.pixels, screen_fill_colour, size_t(pitch) * h);
    } else {
        // Every byte of a deeper pixel gets the colour byte: 0 is black at any depth.
        const size_t row_bytes = size_t(w) * (bits_per_pixel / 8);
        for (int32_t y = 0; y < h; ++y)
            memset(render_target.pixels + ptrdiff_t(y) * pitch, screen_fill_colour, row_bytes);
    }
    f_unlock_surfaces();
    f_do_blit_flip();
}

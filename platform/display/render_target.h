// The record every drawing routine works through: the locked work surface
// (or a view of it) and the blit operations the open display allows.
#pragma once
#include <cstdint>

struct BlitRequest;
using BlitOperation = bool (*)(BlitRequest* request);

struct RenderTarget {
    // Slots 0 to 5, indexed by a request's operation number; slot 1 is the
    // plain copy (blit_cb1). Empty slots are null.
    BlitOperation blit_cb[6];
    int32_t hSrc;   // clip height: rows drawing may use
    int32_t wSrc;   // clip width
    int32_t pitch;  // bytes per row of the locked surface; 0 when not locked
    uint8_t* pixels; // first pixel of the locked surface; null when not locked
};

extern RenderTarget render_target;
// Drawing depth: 8 or 16 (32 only for a 32-bit window display).
extern int32_t bits_per_pixel;
// bits_per_pixel >> 4: turns a pixel count into a byte count.
extern int32_t pixel_shift;

// The blit operations of the render target's slots: the driver's blits on
// the full-screen display, and the memory copy of the window display.
#include <algorithm>
#include <cstring>

#include "platform/display/display.h"

HostDdBltFx blit_fx[6];

namespace {

HostDdSurface* DriverSurface(const render_data* record) {
    return record && record->displayKind == kDisplayDirectDraw ? static_cast<HostDdSurface*>(record->surface)
                                                                : nullptr;
}

bool DriverBlit(BlitRequest* request, uint32_t flags, int fx) {
    if (!request) return false;
    HostDdRect dest_rect, src_rect;
    if (request->destRect)
        dest_rect = {request->destRect->left, request->destRect->top, request->destRect->right,
                     request->destRect->bottom};
    if (request->srcRect)
        src_rect = {request->srcRect->left, request->srcRect->top, request->srcRect->right, request->srcRect->bottom};
    return RecordDisplayResult(HostDdBlt(DriverSurface(request->dest), request->destRect ? &dest_rect : nullptr,
                                         DriverSurface(request->src), request->srcRect ? &src_rect : nullptr, flags,
                                         &blit_fx[fx]));
}

bool IsMemorySurface(const render_data* record) {
    return record && record->displayKind == kDisplayDibWindow && record->surface;
}

} // namespace

void SetupDirectDrawBlits() {
    for (HostDdBltFx& fx : blit_fx) {
        fx = HostDdBltFx{};
        fx.size = sizeof fx;
    }
    render_target.blit_cb[0] = nullptr;
    render_target.blit_cb[1] = f_do_blt_ddraw;
    render_target.blit_cb[2] = BlitColourKeyed;
    render_target.blit_cb[3] = BlitBlended;
    render_target.blit_cb[5] = nullptr;
}

bool f_do_blt_ddraw(BlitRequest* request) { return DriverBlit(request, DDBLT_WAIT, 1); }

bool BlitColourKeyed(BlitRequest* request) { return DriverBlit(request, DDBLT_WAIT | DDBLT_KEYSRC, 2); }

bool BlitBlended(BlitRequest* request) {
    blit_fx[3].alphaDestConstBitDepth = 8;
    blit_fx[3].alphaDestConst = 20;
    return DriverBlit(request, DDBLT_WAIT | DDBLT_ALPHADESTCONSTOVERRIDE, 3);
}

// A memory copy between two memory surfaces. Rows and columns are clipped to
// both surfaces, so a copy from a larger surface or to a point near an edge
// stays inside the buffers.
bool f_do_blt_bmp(BlitRequest* request) {
    if (!request || !IsMemorySurface(request->dest) || !IsMemorySurface(request->src)) return false;
    render_data* dest = request->dest;
    render_data* src = request->src;
    uint32_t shift = dest->depth >> 4;
    int64_t dest_w = dest->width, dest_h = dest->height;
    // The source row's bytes counted in destination pixels.
    int64_t src_w = (int64_t{src->width} * src->depth / 8) >> shift, src_h = src->height;
    auto* to = static_cast<uint8_t*>(dest->surface);
    auto* from = static_cast<const uint8_t*>(src->surface);

    int64_t dx, dy, sx, sy, cols, rows;
    if (!request->destRect) {
        dx = dy = sx = sy = 0;
        cols = dest_w;
        rows = src_h;
    } else {
        dx = request->destRect->left;
        dy = request->destRect->top;
        cols = int64_t{request->destRect->right} - request->destRect->left;
        rows = int64_t{request->destRect->bottom} - request->destRect->top;
        sx = request->srcRect ? request->srcRect->left : 0;
        sy = request->srcRect ? request->srcRect->top : 0;
    }
    // Cut what lies before either top-left corner, then what runs past either far edge.
    int64_t cut_x = std::max({int64_t{0}, -dx, -sx}), cut_y = std::max({int64_t{0}, -dy, -sy});
    dx += cut_x, sx += cut_x, cols -= cut_x;
    dy += cut_y, sy += cut_y, rows -= cut_y;
    cols = std::min({cols, dest_w - dx, src_w - sx});
    rows = std::min({rows, dest_h - dy, src_h - sy});
    if (cols <= 0 || rows <= 0) return true;

    size_t row_bytes = size_t(cols) << shift;
    uint8_t* out = to + size_t(dy) * dest->bufferPitch + (size_t(dx) << shift);
    const uint8_t* in = from + size_t(sy) * src->bufferPitch + (size_t(sx) << shift);
    if (!request->destRect && size_t(dest->bufferPitch) == row_bytes && size_t(src->bufferPitch) == row_bytes) {
        memmove(out, in, row_bytes * size_t(rows));
        return true;
    }
    // Within one surface, rows moving down are copied from the bottom up.
    bool upwards = dest == src && dy > sy;
    for (int64_t i = 0; i < rows; ++i) {
        size_t y = size_t(upwards ? rows - 1 - i : i);
        memmove(out + y * dest->bufferPitch, in + y * src->bufferPitch, row_bytes);
    }
    return true;
}

// Turning finished frames into screen pixels: the colour conversion, where a
// frame lands in the output, and the offscreen presenter used without a window.
#include <algorithm>
#include <cstring>

#include "host/host_display.h"
#include "host/host_internal.h"

namespace {

HostOffscreenPresenter default_presenter;
HostPresenter* presenter = nullptr;

struct Channel {
    uint32_t mask, shift, max;
};

Channel ChannelOf(uint32_t mask) {
    Channel c{mask, 0, 0};
    if (!mask) return c;
    while (!(mask & (1u << c.shift))) ++c.shift;
    c.max = mask >> c.shift;
    return c;
}

// Scales a channel value to 0..255 with rounding, so the top of every channel is 255.
uint32_t To8(const Channel& c, uint32_t pixel) {
    if (!c.max) return 0;
    uint32_t v = (pixel & c.mask) >> c.shift;
    return static_cast<uint32_t>((uint64_t{v} * 255 + c.max / 2) / c.max);
}

uint32_t Argb(const Channel& r, const Channel& g, const Channel& b, uint32_t pixel) {
    return 0xFF000000u | To8(r, pixel) << 16 | To8(g, pixel) << 8 | To8(b, pixel);
}

// The 16-bit table is rebuilt only when the masks change.
struct Table16 {
    uint32_t red = 0, green = 0, blue = 0;
    bool built = false;
    uint32_t argb[65536];
};
Table16 table16;

const uint32_t* Lookup16(uint32_t red, uint32_t green, uint32_t blue) {
    if (!table16.built || table16.red != red || table16.green != green || table16.blue != blue) {
        Channel r = ChannelOf(red), g = ChannelOf(green), b = ChannelOf(blue);
        for (uint32_t p = 0; p < 65536; ++p) table16.argb[p] = Argb(r, g, b, p);
        table16.red = red, table16.green = green, table16.blue = blue;
        table16.built = true;
    }
    return table16.argb;
}

} // namespace

HostFitRect HostFitFrame(const HostFrame& frame, uint32_t ow, uint32_t oh) {
    HostFitRect r{0, 0, int32_t(ow), int32_t(oh)};
    if (frame.width == 0 || frame.height == 0) return r;
    if (!frame.full_screen) {
        if (frame.stretch_width) r.width = int32_t(std::min(frame.stretch_width, ow));
        if (frame.stretch_height) r.height = int32_t(std::min(frame.stretch_height, oh));
        return r;
    }
    uint32_t factor = std::min(ow / frame.width, oh / frame.height);
    uint64_t w, h;
    if (factor > 0) {
        w = uint64_t{frame.width} * factor;
        h = uint64_t{frame.height} * factor;
    } else {
        // A frame larger than the desktop is shrunk to fit, keeping its shape.
        if (uint64_t{ow} * frame.height <= uint64_t{oh} * frame.width) {
            w = ow;
            h = uint64_t{frame.height} * ow / frame.width;
        } else {
            h = oh;
            w = uint64_t{frame.width} * oh / frame.height;
        }
    }
    r.width = int32_t(w);
    r.height = int32_t(h);
    r.x = int32_t((ow - w) / 2);
    r.y = int32_t((oh - h) / 2);
    return r;
}

bool HostConvertFrame(const HostFrame& f, uint32_t* out, size_t out_pitch) {
    if (!f.pixels || !out) return false;
    switch (f.depth) {
    case 8: {
        if (!f.palette) return false;
        uint32_t lut[256];
        for (int i = 0; i < 256; ++i)
            lut[i] = 0xFF000000u | uint32_t(f.palette[i].red) << 16 | uint32_t(f.palette[i].green) << 8 |
                     f.palette[i].blue;
        for (uint32_t y = 0; y < f.height; ++y) {
            const uint8_t* in = f.pixels + size_t(y) * f.pitch;
            uint32_t* row = out + y * out_pitch;
            for (uint32_t x = 0; x < f.width; ++x) row[x] = lut[in[x]];
        }
        return true;
    }
    case 16: {
        bool given = f.redMask | f.greenMask | f.blueMask;
        const uint32_t* lut = Lookup16(given ? f.redMask : 0xF800, given ? f.greenMask : 0x07E0,
                                       given ? f.blueMask : 0x001F);
        for (uint32_t y = 0; y < f.height; ++y) {
            const uint8_t* in = f.pixels + size_t(y) * f.pitch;
            uint32_t* row = out + y * out_pitch;
            for (uint32_t x = 0; x < f.width; ++x) {
                uint16_t p;
                std::memcpy(&p, in + 2 * x, 2);
                row[x] = lut[p];
            }
        }
        return true;
    }
    case 32: {
        bool given = f.redMask | f.greenMask | f.blueMask;
        Channel r = ChannelOf(given ? f.redMask : 0xFF0000), g = ChannelOf(given ? f.greenMask : 0xFF00),
                b = ChannelOf(given ? f.blueMask : 0xFF);
        bool plain = r.mask == 0xFF0000 && g.mask == 0xFF00 && b.mask == 0xFF;
        for (uint32_t y = 0; y < f.height; ++y) {
            const uint8_t* in = f.pixels + size_t(y) * f.pitch;
            uint32_t* row = out + y * out_pitch;
            for (uint32_t x = 0; x < f.width; ++x) {
                uint32_t p;
                std::memcpy(&p, in + 4 * x, 4);
                row[x] = plain ? 0xFF000000u | (p & 0xFFFFFF) : Argb(r, g, b, p);
            }
        }
        return true;
    }
    default:
        return false;
    }
}

void HostOffscreenPresenter::GetDesktopMode(uint32_t* width, uint32_t* height, uint32_t* depth) {
    *width = desktop_width;
    *height = desktop_height;
    *depth = desktop_depth;
}

bool HostOffscreenPresenter::Present(const HostFrame& frame) {
    std::vector<uint32_t> pixels(size_t(frame.width) * frame.height);
    if (!HostConvertFrame(frame, pixels.data(), frame.width)) return false;
    last_pixels.swap(pixels);
    last_width = frame.width;
    last_height = frame.height;
    last_full_screen = frame.full_screen;
    ++frames_presented;
    return true;
}

void HostSetPresenter(HostPresenter* p) { presenter = p; }

HostPresenter* HostGetPresenter() { return presenter ? presenter : &default_presenter; }

bool HostPresentFrame(const HostFrame& frame) {
    HostNoteLastFrame(frame);
    return HostGetPresenter()->Present(frame);
}

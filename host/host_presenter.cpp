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

namespace {

// Pixels converted per step: the loops over a fixed count become vector code.
constexpr uint32_t kChunk = 16;

// 5- and 6-bit channel values to 0..255, rounded exactly as To8 rounds them
// ((v x 255 + max / 2) / max), in 16-bit arithmetic.
inline uint16_t Widen5(uint16_t v) { return static_cast<uint16_t>(static_cast<uint16_t>(v * 527 + 23) >> 6); }
inline uint16_t Widen6(uint16_t v) { return static_cast<uint16_t>(static_cast<uint16_t>(v * 259 + 33) >> 6); }

// kChunk pixels of the two usual 16-bit layouts.
template <bool is555>
void Convert16(const uint8_t* in, uint32_t* out) {
    uint16_t pixels[kChunk];
    uint32_t argb[kChunk];
    memcpy(pixels, in, sizeof pixels);
    for (uint32_t x = 0; x < kChunk; ++x) {
        const uint16_t p = pixels[x];
        const uint16_t r = Widen5(is555 ? (p >> 10) & 31 : p >> 11);
        const uint16_t g = is555 ? Widen5((p >> 5) & 31) : Widen6((p >> 5) & 63);
        const uint16_t b = Widen5(p & 31);
        argb[x] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    memcpy(out, argb, sizeof argb);
}

// 0x00RRGGBB pixels: the alpha byte set.
void ConvertPlain32(const uint8_t* in, uint32_t* out) {
    uint32_t pixels[kChunk];
    memcpy(pixels, in, sizeof pixels);
    for (uint32_t x = 0; x < kChunk; ++x) pixels[x] = 0xFF000000u | (pixels[x] & 0xFFFFFF);
    memcpy(out, pixels, sizeof pixels);
}

// Every row in whole chunks; a row's last few pixels go through a chunk of
// their own, so no read or write passes the row's end.
template <uint32_t bytes, class Convert>
void ConvertRows(const HostFrame& f, uint32_t* out, size_t out_pitch, Convert convert) {
    for (uint32_t y = 0; y < f.height; ++y) {
        const uint8_t* in = f.pixels + size_t(y) * f.pitch;
        uint32_t* row = out + y * out_pitch;
        uint32_t x = 0;
        for (; x + kChunk <= f.width; x += kChunk) convert(in + bytes * x, row + x);
        if (x == f.width) continue;
        uint8_t tail_in[kChunk * bytes] = {};
        uint32_t tail_out[kChunk];
        memcpy(tail_in, in + bytes * x, size_t(f.width - x) * bytes);
        convert(tail_in, tail_out);
        memcpy(row + x, tail_out, size_t(f.width - x) * 4);
    }
}

} // namespace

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
        const uint32_t red = given ? f.redMask : 0xF800, green = given ? f.greenMask : 0x07E0,
                       blue = given ? f.blueMask : 0x001F;
        if (red == 0xF800 && green == 0x07E0 && blue == 0x001F) {
            ConvertRows<2>(f, out, out_pitch, Convert16<false>);
            return true;
        }
        if (red == 0x7C00 && green == 0x03E0 && blue == 0x001F) {
            ConvertRows<2>(f, out, out_pitch, Convert16<true>);
            return true;
        }
        const uint32_t* lut = Lookup16(red, green, blue);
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
        if (r.mask == 0xFF0000 && g.mask == 0xFF00 && b.mask == 0xFF) {
            ConvertRows<4>(f, out, out_pitch, ConvertPlain32);
            return true;
        }
        for (uint32_t y = 0; y < f.height; ++y) {
            const uint8_t* in = f.pixels + size_t(y) * f.pitch;
            uint32_t* row = out + y * out_pitch;
            for (uint32_t x = 0; x < f.width; ++x) {
                uint32_t p;
                std::memcpy(&p, in + 4 * x, 4);
                row[x] = Argb(r, g, b, p);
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

// The moving glass panel behind the pause menu: a frame area seen through
// two drifting plasma patterns that bend and dim it, inside wobbling edges,
// and the plasma table it reads, built once at start-up.
#include <cstdlib>
#include <cstring>

#include "frontend/glass_panel.h"
#include "frontend/overlay_menus.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "render/render.h"

// Draws an animated pane straight into the current render target, and offers a clipped black fill
// beside it. InitPlasmaTable has to fill plasma_table before DrawGlassPanel runs, which picks the
// pixel type and mixing rule for the screen depth and hands both to ShadeArea. There two moving
// readings of the table choose which nearby pixel is shown and, through this ramp, how it is
// shaded. The ramp climbs and falls again, so a sum that wraps from 31 to 0 causes no jump in
// shade.
const uint8_t glass_ramp[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0};

namespace {

constexpr int32_t kArea = 170;
constexpr int32_t kInsetRows = 180;
constexpr int32_t kInside = 160;

// The mask repeats the table every 1024 steps, and the unsigned index lets a growing time value
// overflow without a jump.
int32_t S(uint32_t i) { return sine_table[i & 1023]; }

// Clears each channel's lowest bit, for example 0x07E0 becomes 0x07C0, so halving a sum cannot
// push a bit into the channel below.
uint32_t WithoutLowestBit(uint32_t mask) { return mask & (mask << 1); }

// Twice the ramp value at the channel's top bits, so the grey is a grey in
// every 16-bit format.
uint32_t GreyChannel(uint32_t value, uint32_t shift, uint32_t bits, uint32_t mask) {
    // Doubled, a value up to 15 fills five bits: 15 gives 30, which a six-bit channel shifts up to
    // 60.
    const uint32_t v = bits >= 5 ? (2 * value) << (bits - 5) : (2 * value) >> (5 - bits);
    return (v << shift) & mask;
}

// Works in place without a copy of the frame. The displacements a / 4 and b / 4 are never
// negative, so each source pixel lies at or beyond the current one in scan order and is still
// unshaded; going through rows or columns backwards would read shaded pixels.
template <class Pixel, class Shade>
void ShadeArea(int32_t left, int32_t top, uint32_t t, Shade shade) {
    const int32_t W = render_target.wSrc, H = render_target.hSrc, pitch = render_target.pitch;
    uint8_t* pixels = render_target.pixels;
    int32_t inset[kInsetRows];
    for (int32_t k = 0; k < kInsetRows; ++k) inset[k] = S(4 * t + 8 * static_cast<uint32_t>(k)) / 16384 + 4;
    const int32_t* R = inset;
    const int32_t* T = inset; // the column insets are the first 170 of the same values
    // The multiples of 128 move a pattern by whole table rows, the other term along a row; the
    // mask at the lookup wraps negative offsets too.
    const int32_t A = S(2 * t + 256) / 512 + 128 * (S(t) / 2048);
    const int32_t B = S(t) / 1024 + 128 * (S(4 * t + 256) / 1024);
    for (int32_t y = 0; y < kArea; ++y) {
        const int32_t fy = top + y;
        if (fy < 0 || fy >= H) continue;
        // Rows 8 to 161 reach one column further right.
        const int32_t last = R[y] + kInside - (y >= 8 && y <= 161 ? 0 : 1);
        Pixel* row = reinterpret_cast<Pixel*>(pixels + ptrdiff_t(fy) * pitch);
        for (int32_t x = R[y] + 1; x <= last && x < kArea; ++x) {
            if (!(T[x] < y && y < T[x] + kInside)) continue;
            const int32_t fx = left + x;
            const int32_t a = plasma_table[static_cast<uint32_t>(A + 128 * y + x) & 16383];
            const int32_t b = plasma_table[static_cast<uint32_t>(B + 128 * y + x) & 16383];
            const int32_t sx = fx + b / 4, sy = fy + a / 4;
            if (fx < 0 || sx >= W || sy >= H) continue;
            const Pixel source = reinterpret_cast<const Pixel*>(pixels + ptrdiff_t(sy) * pitch)[sx];
            row[fx] = shade(glass_ramp[(a + b) & 31], source);
        }
    }
}

} // namespace

// Phases are masked after the unsigned cast, so negative ones wrap correctly: for i = 0, -768
// becomes 256.
void InitPlasmaTable() {
    for (int32_t i = 0; i < 128; ++i) {
        for (int32_t j = 0; j < 128; ++j) {
            const uint32_t X = static_cast<uint32_t>(16 * i - 768) & 1023;
            const uint32_t Y = static_cast<uint32_t>(16 * j - 768) & 1023;
            const uint32_t V = static_cast<uint32_t>(std::abs(64 - i) * std::abs(64 - j) / 32) & 1023;
            plasma_table[128 * i + j] = static_cast<uint8_t>(std::abs(S(V) + S(X) + S(Y)) / 9362);
        }
    }
}

void FillBlackRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    uint8_t* pixels = render_target.pixels;
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    if (!pixels || width <= 0 || height <= 0) return;
    // Clips to the target: x = -10 with width 30 fills columns 0 to 19.
    const int32_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    const int32_t x1 = x + width > W ? W : x + width, y1 = y + height > H ? H : y + height;
    if (x0 >= x1 || y0 >= y1) return;
    const int32_t bytes = bits_per_pixel == 16 ? 2 : 1;
    for (int32_t r = y0; r < y1; ++r)
        memset(pixels + ptrdiff_t(r) * render_target.pitch + x0 * bytes, 0, size_t(x1 - x0) * bytes);
}

void DrawGlassPanel(uint32_t t) {
    if (!render_target.pixels || render_target.wSrc <= 0 || render_target.hSrc <= 0) return;
    const int32_t left = render_target.wSrc / 2 - 80, top = render_target.hSrc / 2 - 85;
    if (bits_per_pixel == 8) {
        ShadeArea<uint8_t>(left, top, t, [](uint8_t shade, uint8_t source) { return shade_table[shade][source]; });
    } else if (bits_per_pixel == 16) {
        const PixelFormat16& f = pixel_format;
        const uint32_t mask =
            WithoutLowestBit(f.red_mask) | WithoutLowestBit(f.green_mask) | WithoutLowestBit(f.blue_mask);
        uint32_t grey[16];
        for (uint32_t k = 0; k < 16; ++k)
            grey[k] = (GreyChannel(k, f.red_shift, f.red_bits, f.red_mask) |
                       GreyChannel(k, f.green_shift, f.green_bits, f.green_mask) |
                       GreyChannel(k, f.blue_shift, f.blue_bits, f.blue_mask)) & mask;
        ShadeArea<uint16_t>(left, top, t, [&](uint8_t shade, uint16_t source) {
            return static_cast<uint16_t>((grey[shade] + (source & mask)) >> 1);
        });
    }
}

// Shield globes drawn over the picture already in the frame: the lens, the
// ring of light bands and the ripple of coloured contours.
#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/display/display.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/colour_tables16.h"
#include "render/palette.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"

// Treats each globe as a half sphere over an ellipse and maps its screen pixels to texture or
// picture positions through a perspective divide. Each effect first has EffectBox accept the size
// and position, then walks pixel offsets from the centre, scales them to sphere units and takes
// the height from a root table. The lens copies the picture through a buffer, while the ring and
// ripple change pixels in place, moved by game_ticks. The render target must be locked, and
// plasma_table and shield_plasma filled, before the drawing calls.
uint8_t plasma_table[128 * 128];
// InitGame fills it from the library.
uint8_t shield_plasma[kShieldPlasmaSize];

namespace {

// Integer roots, rounded down, built at compile time. The root only climbs with i, so it carries
// over between entries; the last, 2047, gives 45.
constexpr std::array<uint8_t, 2048> MakeSqrtTable() {
    std::array<uint8_t, 2048> t{};
    int root = 0;
    for (int i = 0; i < 2048; ++i) {
        while ((root + 1) * (root + 1) <= i) ++root;
        t[i] = static_cast<uint8_t>(root);
    }
    return t;
}
constexpr std::array<uint8_t, 2048> kSqrt = MakeSqrtTable();

// The largest half-size the per-column tables and the lens buffer allow.
constexpr int32_t kMaxHalfSize = 128;
// Counts whole boxes of 2W by 2H pixels, so a lens of the largest half-size both ways, 256 x 256,
// does not fit and is not drawn.
constexpr int32_t kLensBufferPixels = 32768;

struct Box {
    int32_t W, H;
};

// Half-width and half-height, or nothing when the effect is off the view or
// outside what the tables hold.
bool EffectBox(int32_t cx, int32_t cy, int32_t xs, int32_t ys, int32_t R, Box* box) {
    // A radius of 45 gives squares up to 2025, still inside the 2048 roots; scales below 1 would
    // break the divisions that follow.
    if (R < 1 || R > 45 || xs < 1 || ys < 1) return false;
    // The scales are sphere units per pixel times 256, so a larger scale makes a smaller globe: R
    // 40 with xs 128 is 80 pixels to each side.
    const int32_t W = R * 256 / xs, H = R * 256 / ys;
    if (W > kMaxHalfSize || H > kMaxHalfSize) return false;
    const RenderTarget& t = render_target;
    if (!t.pixels) return false;
    if (int64_t{cx} + W < 0 || int64_t{cx} - W >= t.wSrc || int64_t{cy} + H < 0 || int64_t{cy} - H >= t.hSrc) return false;
    *box = {W, H};
    return true;
}

// Adds channel by channel without shifting them down. A carry out of a channel makes the sum
// exceed its mask, and the minimum then pins it to full: with red mask 0xF800, 0x8000 + 0x9000
// becomes 0xF800.
uint32_t AddSaturated(uint32_t p, uint32_t add) {
    const PixelFormat16& f = pixel_format;
    uint32_t out = 0;
    for (uint32_t mask : {f.red_mask, f.green_mask, f.blue_mask}) out |= std::min((p & mask) + (add & mask), mask);
    return out;
}

// The visible part of the box: column offsets [k0, k1), row offsets [j0, j1).
struct Visible {
    int32_t k0, k1, j0, j1;
};
// With cx 10 and W 40 the columns start at -10 instead of -40. A box that only touches the edge
// gives an empty range, so the loops do nothing.
Visible VisiblePart(int32_t cx, int32_t cy, const Box& b) {
    const RenderTarget& t = render_target;
    return {static_cast<int32_t>(std::max<int64_t>(-b.W, -int64_t{cx})),
            static_cast<int32_t>(std::min<int64_t>(b.W, int64_t{t.wSrc} - cx)),
            static_cast<int32_t>(std::max<int64_t>(-b.H, -int64_t{cy})),
            static_cast<int32_t>(std::min<int64_t>(b.H, int64_t{t.hSrc} - cy))};
}

// Does no clipping; callers must pass a position inside the render target.
uint8_t* PixelAt(int32_t x, int32_t y) {
    return render_target.pixels + static_cast<intptr_t>(y) * render_target.pitch + (static_cast<intptr_t>(x) << pixel_shift);
}

// The shape every shield effect shares, from the player record; the wobble is
// stepped by every call. whole(v) turns a 16.16 difference into pixels.
} // namespace

const uint8_t (&sqrt_table)[2048] = *reinterpret_cast<const uint8_t(*)[2048]>(kSqrt.data());

// D is the viewing distance here and must be positive, which also keeps the divisor d above zero.
void DrawLensEffect(int32_t cx, int32_t cy, int32_t xs, int32_t ys, int32_t R, int32_t D) {
    Box b;
    if (!EffectBox(cx, cy, xs, ys, R, &b) || 4 * b.W * b.H > kLensBufferPixels || D <= 0) return;
    const RenderTarget& t = render_target;
    const bool wide = bits_per_pixel == 16;
    static uint16_t buffer[kLensBufferPixels];
    int32_t tx_of[2 * kMaxHalfSize];
    // The offset is shifted by W to index from 0, and the size limit keeps that below 256.
    for (int32_t k = -b.W; k < b.W; ++k) tx_of[k + b.W] = xs * k / 256;
    const PixelFormat16& f = pixel_format;
    uint16_t* out = buffer;
    // Every read is made before the first write, so the lens sees the picture as it was.
    for (int32_t j = -b.H; j < b.H; ++j) {
        const int32_t ty = ys * j / 256;
        for (int32_t k = -b.W; k < b.W; ++k) {
            const int32_t tx = tx_of[k + b.W];
            const int32_t z2 = R * R - tx * tx - ty * ty;
            const bool inside = z2 >= 0;
            int64_t sx = int64_t{cx} + k, sy = int64_t{cy} + j;
            // Pixels outside the ellipse read themselves and go back unchanged. Inside, the pull
            // depends on height: with R, D 40 and xs 256, column offset 24 on the middle row has
            // root 32 and d 72, so it reads offset 26.
            if (inside) {
                const int32_t d = D + kSqrt[z2];
                sx = int64_t{cx} + 2 * D * tx / d;
                sy = int64_t{cy} + 2 * D * ty / d;
            }
            // Reads that fall off the target leave 0, so a lens near the edge shows pixel value 0
            // there.
            uint32_t value = 0;
            if (sx >= 0 && sx < t.wSrc && sy >= 0 && sy < t.hSrc) {
                const uint8_t* src = PixelAt(static_cast<int32_t>(sx), static_cast<int32_t>(sy));
                value = wide ? *reinterpret_cast<const uint16_t*>(src) : *src;
                if (inside) {
                    if (wide) {
                        // Takes about a quarter of full red away and adds about an eighth of green
                        // and a third of blue. Masking each step keeps its low bits out of the
                        // neighbouring channel.
                        const uint32_t red_step = f.red_mask & (f.red_mask >> 2);
                        const uint32_t red = value & f.red_mask;
                        const uint32_t green = std::min((value & f.green_mask) + (f.green_mask & (f.green_mask >> 3)), f.green_mask);
                        const uint32_t blue = std::min((value & f.blue_mask) + (f.blue_mask & (f.blue_mask / 3)), f.blue_mask);
                        value = (red > red_step ? red - red_step : 0) | green | blue;
                    } else {
                        const int32_t dist = kSqrt[std::min(tx * tx + ty * ty, 2047)];
                        // The tint is strongest in the middle: with R 40, distance 10 gives level
                        // 12, the rim 0, and the centre's 16 is cut to 15.
                        const int32_t s = std::clamp((R - dist) * 16 / R, 0, 15);
                        value = cyan_tint_table[s][value];
                    }
                }
            }
            *out++ = static_cast<uint16_t>(value);
        }
    }
    // Only the visible part is written back, but the buffer holds the whole box, so its rows are
    // still indexed from -H and -W.
    const Visible v = VisiblePart(cx, cy, b);
    for (int32_t j = v.j0; j < v.j1; ++j) {
        const uint16_t* row = buffer + (j + b.H) * 2 * b.W;
        for (int32_t k = v.k0; k < v.k1; ++k) {
            uint8_t* p = PixelAt(cx + k, cy + j);
            if (wide)
                *reinterpret_cast<uint16_t*>(p) = row[k + b.W];
            else
                *p = static_cast<uint8_t>(row[k + b.W]);
        }
    }
}

// Only the sign of D counts: it selects the front or back half, which differ in colours and phase
// and scroll in opposite directions.
void DrawRingEffect(int32_t cx, int32_t cy, int32_t xs, int32_t ys, int32_t R, int32_t D) {
    Box b;
    if (!EffectBox(cx, cy, xs, ys, R, &b)) return;
    const uint32_t T = static_cast<uint32_t>(game_ticks);
    const bool front = D >= 0;
    const uint32_t m = front ? T & 255 : (T + 16) & 255;
    const int32_t phi = front ? static_cast<int32_t>(T >> 2) : -static_cast<int32_t>(T >> 2);
    const int32_t K = front ? (sine_table[(4 * T) & 1023] + sine_table[(T + 256) & 1023]) / 4096 + 50
                            : (sine_table[T & 1023] + sine_table[(4 * T + 256) & 1023]) / 4096 + 50;
    uint8_t M[256] = {};
    for (int32_t i = 2; i < 256; ++i) {
        // Distance from the moving position m, folded on a circle of 128, so two bands are lit
        // across the 256 values. With m 250 and i 2, 248 becomes 120, then 8, and the front colour
        // is 44.
        int32_t v = (i - static_cast<int32_t>(m) < 0 ? static_cast<int32_t>(m) - i : i - static_cast<int32_t>(m)) & 127;
        if (v > 64) v = 128 - v;
        if (front)
            M[i] = v <= 13 ? static_cast<uint8_t>(40 + v / 2) : 0;
        else
            M[i] = v <= 14 ? static_cast<uint8_t>(42 + v / 3) : 0;
    }
    const bool wide = bits_per_pixel == 16;
    uint32_t G[256];
    if (wide) {
        // In 16-bit frames unlit pixels still gain one step of red and green; in 8-bit frames they
        // stay untouched.
        const uint32_t faint = (1u << pixel_format.red_shift) | (1u << pixel_format.green_shift);
        for (int i = 0; i < 256; ++i) G[i] = M[i] ? palette16[M[i]] : faint;
    }
    const Visible v = VisiblePart(cx, cy, b);
    for (int32_t j = v.j0; j < v.j1; ++j) {
        const int32_t ty = (ys * j) >> 8;
        for (int32_t k = v.k0; k < v.k1; ++k) {
            const int32_t tx = xs * k / 256;
            const int32_t z2 = R * R - tx * tx - ty * ty;
            if (z2 < 0) continue;
            const int32_t d = K + kSqrt[z2];
            // The mask also wraps negative offsets: -8 becomes 120, so the index stays within 0 to
            // 16383.
            const int32_t u = (64 * tx / d) & 127;
            const int32_t w = (64 * ty / d + phi) & 127;
            const uint8_t band = shield_plasma[w * 128 + u];
            uint8_t* p = PixelAt(cx + k, cy + j);
            if (wide) {
                uint16_t* q = reinterpret_cast<uint16_t*>(p);
                *q = static_cast<uint16_t>(AddSaturated(*q, G[band]));
            } else if (M[band]) {
                *p = M[band];
            }
        }
    }
}

// As with the ring, D gives only the side; the front uses colours 80 to 83, the back 82 to 85.
void DrawRippleEffect(int32_t cx, int32_t cy, int32_t xs, int32_t ys, int32_t R, int32_t D) {
    Box b;
    if (!EffectBox(cx, cy, xs, ys, R, &b)) return;
    const uint32_t T = static_cast<uint32_t>(game_ticks);
    const bool front = D >= 0;
    const int32_t base = front ? 80 : 82;
    // Added to both coordinates, so the pattern slides diagonally, the two sides in opposite
    // directions. Unsigned wrap is harmless because only the low seven bits are used.
    const uint32_t o = front ? T : 0u - T;
    const int32_t K = sine_table[(8 * T) & 1023] / 1024 + 80;
    const int32_t S = sine_table[(4 * T) & 1023] / 8192 + 40;
    const bool wide = bits_per_pixel == 16;
    const Visible v = VisiblePart(cx, cy, b);
    for (int32_t j = v.j0; j < v.j1; ++j) {
        const int32_t ty = ys * j / 256;
        for (int32_t k = v.k0; k < v.k1; ++k) {
            const int32_t tx = xs * k / 256;
            const int32_t z2 = R * R - tx * tx - ty * ty;
            if (z2 < 0) continue;
            const int32_t d = K + kSqrt[z2];
            const uint32_t u = static_cast<uint32_t>(2 * S * tx / d) + o;
            const uint32_t w = static_cast<uint32_t>(2 * S * ty / d) + o;
            const uint8_t band = plasma_table[(w & 127) * 128 + (u & 127)];
            // Just the plasma values 0 to 3 are drawn, which leaves thin contours with the picture
            // showing between them.
            if (band > 3) continue;
            uint8_t* p = PixelAt(cx + k, cy + j);
            if (wide) {
                uint16_t* q = reinterpret_cast<uint16_t*>(p);
                *q = static_cast<uint16_t>(((*q >> 1) & half_mask) + palette16_half[base + band]);
            } else {
                *p = blend_table[base + band][*p];
            }
        }
    }
}


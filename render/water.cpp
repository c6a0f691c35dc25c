// Under the water line every row is redrawn: a copy of the picture a few rows
// lower, bent sideways and up and down by two slow waves, or (every other row
// in 8 bits) a water colour taken from the row above with moving light
// patches. The 16 rows under the surface get lighter towards it.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/display/display.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"

int32_t water_wave[1024] = {63};
uint8_t water_remap[256];
int32_t water_remap_key = 255;
uint32_t water_tint16[64];

namespace {

constexpr int32_t kBand = 16;
constexpr int32_t kFirstWaterColour = 177;
constexpr int32_t kLastWaterColour = 239;

void BuildWaterWave() {
    for (int32_t i = 0; i < 1024; ++i) water_wave[i] = sine_table[(4 * i) & 1023] / 65 + 128;
}

// Each colour to the water colour of the nearest luminance, darkened by lv.
void BuildWaterRemap(int32_t lv) {
    water_remap_key = lv;
    for (int32_t j = 0; j < 256; ++j) {
        if (j >= kFirstWaterColour && j <= kLastWaterColour) {
            water_remap[j] = static_cast<uint8_t>(j >> 1);
            continue;
        }
        int32_t L = luminance64_table[j] - lv;
        int32_t candidate;
        if (L < 0) {
            L = 0;
            candidate = kLastWaterColour;
        } else {
            candidate = std::max(kFirstWaterColour, kLastWaterColour - L);
        }
        for (int32_t k = kFirstWaterColour; k <= kLastWaterColour; ++k)
            if (std::abs(L - luminance64_table[k]) < std::abs(L - luminance64_table[candidate])) candidate = k;
        water_remap[j] = static_cast<uint8_t>(candidate / 2);
    }
}

uint32_t Channel(int32_t value, uint32_t bits, uint32_t shift) {
    return (static_cast<uint32_t>(value) >> (16 - bits)) << shift;
}

void BuildWaterTint() {
    int32_t G = 46080, B = 76800, green_step = -128, blue_step = -42;
    const PixelFormat16& f = pixel_format;
    for (int32_t n = 0; n < 64; ++n) {
        G = std::max(G + green_step, 15300);
        const int32_t R = G / 2;
        B = std::clamp(B + blue_step, 30600, 65025);
        green_step -= 96;
        blue_step -= 64;
        const uint32_t colour = Channel(R, f.red_bits, f.red_shift) + Channel(G, f.green_bits, f.green_shift) +
                                Channel(B, f.blue_bits, f.blue_shift);
        water_tint16[n] = ((colour >> 1) & half_mask) * 0x10001u;
    }
}

// Adds to one colour field of a 16-bit pixel, stopping at the field's top.
uint32_t AddToField(uint32_t pixel, uint32_t shift, uint32_t mask, int32_t add) {
    const uint32_t top = mask >> shift;
    const uint32_t field = std::min<uint32_t>(((pixel & mask) >> shift) + static_cast<uint32_t>(add), top);
    return (pixel & ~mask) | field << shift;
}

// Where a group of four columns (or the row's tail) copies from: the row
// further down its wave takes it to and the sideways shift.
struct GroupSource {
    int32_t row;
    int32_t offset;
};

// The wave of column group g and where it copies from. wb and wa are its two
// waves: the slow one down the rows (b) and the fast one across (a).
inline GroupSource SourceOf(int32_t r, int32_t height, int32_t wb, int32_t wa) {
    return GroupSource{std::min(r + 5 + (wb >> 8), height - 1), wa >> 8};
}

// The n pixels (n <= 8) a group copies, from column first + offset of the
// source row on, the columns clamped to the row. All are read before any is
// written: on the view's last row a group copies from its own row.
template <typename Pixel>
void TakeGroup(const Pixel* source, int32_t first, int32_t n, int32_t offset, int32_t width, Pixel* taken) {
    const int32_t from = first + offset;
    if (n == 4 && from >= 0 && from + 4 <= width) {
        memcpy(taken, source + from, 4 * sizeof(Pixel));
        return;
    }
    for (int32_t i = 0; i < n; ++i) taken[i] = source[std::clamp(from + i, 0, width - 1)];
}

// The 8-bit copy rows: each group of four columns a copy from further down.
void CopyRow8(uint8_t* pixels, int32_t pitch, int32_t r, int32_t width, int32_t height, int32_t tail, int32_t b,
              int32_t a) {
    uint8_t* row = pixels + r * pitch;
    for (int32_t g = 0; g <= tail; ++g) {
        const GroupSource from = SourceOf(r, height, water_wave[(b + g) & 1023], water_wave[(a + 4 * g) & 1023]);
        const int32_t first = 4 * g, n = g < tail ? 4 : width - first;
        uint8_t taken[8];
        TakeGroup(pixels + from.row * pitch, first, n, from.offset, width, taken);
        if (n == 4) memcpy(row + first, taken, 4);
        else memcpy(row + first, taken, static_cast<size_t>(n));
    }
}

// A 16-bit row: each group of four columns copied from further down, halved
// and the water's tint of its wave added; in the band under the surface
// (dist rows above its end, 0 outside it) lightened towards the surface.
void TintRow16(uint8_t* pixels, int32_t pitch, int32_t r, int32_t width, int32_t height, int32_t tail, int32_t b,
               int32_t a, int32_t dist) {
    auto* row = reinterpret_cast<uint16_t*>(pixels + r * pitch);
    const PixelFormat16 f = pixel_format;
    const uint32_t half = half_mask;
    constexpr uint64_t kEveryPixel = 0x0001000100010001u;
    const uint64_t half_pixels = (half & 0x7FFF) * kEveryPixel;
    int32_t g = 0;
    if (dist <= 0) {
        // Below the band: the whole groups as words, the source read in place
        // where it lies within the row (a word is read before it is written).
        const auto* base = reinterpret_cast<const uint8_t*>(pixels);
        for (; g < tail; ++g) {
            const int32_t wb = water_wave[(b + g) & 1023], wa = water_wave[(a + 4 * g) & 1023];
            const GroupSource from = SourceOf(r, height, wb, wa);
            const uint32_t tint = water_tint16[std::clamp((wb + wa + 2048) >> 7, 0, 63)] & 0xFFFF;
            const int32_t column = 4 * g + from.offset;
            if (column < 0 || column + 4 > width || tint >= 0x8000) break;
            uint64_t four;
            memcpy(&four, base + from.row * pitch + column * 2, 8);
            four = tint * kEveryPixel + ((four >> 1) & half_pixels);
            memcpy(row + 4 * g, &four, 8);
        }
    }
    for (; g <= tail; ++g) {
        const int32_t wb = water_wave[(b + g) & 1023], wa = water_wave[(a + 4 * g) & 1023];
        const GroupSource from = SourceOf(r, height, wb, wa);
        const int32_t first = 4 * g, n = g < tail ? 4 : width - first;
        uint16_t taken[8];
        TakeGroup(reinterpret_cast<const uint16_t*>(pixels + from.row * pitch), first, n, from.offset, width, taken);
        const uint32_t tint = water_tint16[std::clamp((wb + wa + 2048) >> 7, 0, 63)] & 0xFFFF;
        if (dist <= 0 && n == 4 && tint < 0x8000) {
            // Four pixels in one word: a half never reaches bit 15, so with a
            // tint below it no pixel carries into the next.
            uint64_t four;
            memcpy(&four, taken, 8);
            four = tint * kEveryPixel + ((four >> 1) & half_pixels);
            memcpy(row + first, &four, 8);
            continue;
        }
        for (int32_t i = 0; i < n; ++i) {
            uint32_t p = tint + ((uint32_t{taken[i]} >> 1) & half);
            if (dist > 0) {
                p = AddToField(p, f.red_shift, f.red_mask, dist / 2);
                p = AddToField(p, f.green_shift, f.green_mask, dist);
                p = AddToField(p, f.blue_shift, f.blue_mask, dist);
            }
            row[first + i] = static_cast<uint16_t>(p);
        }
    }
}

} // namespace

void DrawWaterBelow(int32_t water_level, int32_t camera_x, int32_t camera_y, int32_t light_level) {
    if (!render_target.pixels) return;
    const int32_t width = render_target.wSrc, height = render_target.hSrc, pitch = render_target.pitch;
    if (width <= 0 || height <= 0 || (bits_per_pixel != 8 && bits_per_pixel != 16)) return;
    const bool wide = bits_per_pixel == 16;
    // The lighting keeps the ambient level within 0..127.
    const int32_t ambient = std::clamp(light_level, 0, 127);

    if (water_wave[0] == 63) BuildWaterWave();
    if (!wide) {
        const int32_t lv = 64 - ambient;
        if (lv != water_remap_key) BuildWaterRemap(lv);
    } else {
        BuildWaterTint();
    }

    int32_t s = water_level / 65536 - camera_y / 65536;
    int32_t band = kBand;
    if (s < 0) {
        band = kBand + s;
        s = 0;
    } else if (s >= height) {
        return;
    }
    uint8_t* const pixels = render_target.pixels;
    const int32_t T = game_ticks;
    const int32_t V = std::min(sine_table[T & 1023] / 128 + (260 - ambient) * 256, 60160);

    if (low_detail_option) {
        for (int32_t r = s & ~1; r < height; r += 2) {
            uint8_t* row = pixels + r * pitch;
            if (wide)
                std::fill_n(reinterpret_cast<uint16_t*>(row), width, palette16[V >> 8]);
            else
                memset(row, V >> 8, static_cast<size_t>(width));
        }
        return;
    }

    // The layers came from the video-memory section cache: the 8-bit copy rows
    // are left as drawn.
    const bool copy_rows = !AcceleratedRoadInUse();
    const int32_t camera_px = camera_x / 65536;
    // Groups of four while they end at least 8 columns before the row's end;
    // the last 5 to 8 columns form the tail.
    const int32_t tail = std::max(0, (width - 8 + 3) / 4);
    for (int32_t r = s; r < height; ++r) {
        const int32_t depth = r - s;
        const int32_t b = WrapAdd(depth, T) & 255;
        const int32_t a = (WrapAdd(WrapAdd(WrapMul(8, T), camera_px), -(sine_table[(4 * depth) & 1023] / 128)) / 4) & 255;
        const bool in_band = r < s + band;
        const int32_t dist = s + band - r;
        if (wide) {
            TintRow16(pixels, pitch, r, width, height, tail, b, a, in_band ? dist : 0);
            continue;
        }
        if (!(r & 1)) {
            if (copy_rows) CopyRow8(pixels, pitch, r, width, height, tail, b, a);
            continue;
        }
        // A light row: water colours from the row above, two columns a colour.
        uint8_t* row = pixels + r * pitch;
        const uint8_t* above = row - pitch;
        for (int32_t g = 0; g <= tail; ++g) {
            const int32_t wave = water_wave[(b + g) & 1023] + water_wave[(a + 4 * g) & 1023];
            const int32_t lift = in_band ? wave + V - 1024 * dist : wave + V;
            auto colour = [&](int32_t column) {
                const int32_t c = (lift >> 9) + water_remap[above[column]];
                return static_cast<uint8_t>(in_band ? std::max(kFirstWaterColour, c) : c & 255);
            };
            const int32_t first = 4 * g;
            if (g < tail) {
                row[first] = row[first + 1] = colour(first);
                row[first + 2] = row[first + 3] = colour(first + 2);
            } else {
                memset(row + first, colour(first), static_cast<size_t>(width - first));
            }
        }
    }
}

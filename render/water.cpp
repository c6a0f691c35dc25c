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

// One group of four columns (or the row's tail): its wave, source row and sideways shift.
struct Group {
    int32_t first, end; // columns first .. end - 1
    int32_t wave;
    int32_t source_row;
    int32_t offset;
};

template <typename Pixel>
void CopyGroup(const Pixel* source, Pixel* destination, const Group& g, int32_t width) {
    // Read the whole group before writing: on the view's last row it copies onto itself.
    Pixel taken[8];
    const int32_t n = g.end - g.first;
    const int32_t from = g.first + g.offset;
    if (n == 4 && from >= 0 && from + 4 <= width) {
        memcpy(taken, source + from, 4 * sizeof(Pixel));
        memcpy(destination + g.first, taken, 4 * sizeof(Pixel));
        return;
    }
    for (int32_t i = 0; i < n; ++i) taken[i] = source[std::clamp(g.first + g.offset + i, 0, width - 1)];
    for (int32_t i = 0; i < n; ++i) destination[g.first + i] = taken[i];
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
    const PixelFormat16& f = pixel_format;
    constexpr uint64_t kEveryPixel = 0x0001000100010001u;
    const uint64_t half_pixels = (half_mask & 0x7FFF) * kEveryPixel;
    for (int32_t r = s; r < height; ++r) {
        const int32_t depth = r - s;
        const int32_t b = WrapAdd(depth, T) & 255;
        const int32_t a = (WrapAdd(WrapAdd(WrapMul(8, T), camera_px), -(sine_table[(4 * depth) & 1023] / 128)) / 4) & 255;
        const bool in_band = r < s + band;
        const int32_t dist = s + band - r;
        uint8_t* row = pixels + r * pitch;
        const bool light_row = !wide && (r & 1);
        if (!wide && !light_row && !copy_rows) continue;
        for (int32_t g = 0; g <= tail; ++g) {
            const int32_t wb = water_wave[(b + g) & 1023];
            const int32_t wa = water_wave[(a + 4 * g) & 1023];
            Group grp{4 * g, g < tail ? 4 * g + 4 : width, wb + wa, std::min(r + 5 + (wb >> 8), height - 1), wa >> 8};
            if (light_row) {
                const uint8_t* above = row - pitch;
                const int32_t lift = in_band ? grp.wave + V - 1024 * dist : grp.wave + V;
                auto colour = [&](int32_t column) {
                    const int32_t c = (lift >> 9) + water_remap[above[column]];
                    return static_cast<uint8_t>(in_band ? std::max(kFirstWaterColour, c) : c & 255);
                };
                if (g < tail) {
                    row[grp.first] = row[grp.first + 1] = colour(grp.first);
                    row[grp.first + 2] = row[grp.first + 3] = colour(grp.first + 2);
                } else {
                    memset(row + grp.first, colour(grp.first), static_cast<size_t>(grp.end - grp.first));
                }
            } else if (!wide) {
                CopyGroup(pixels + grp.source_row * pitch, row, grp, width);
            } else {
                auto* out = reinterpret_cast<uint16_t*>(row);
                CopyGroup(reinterpret_cast<const uint16_t*>(pixels + grp.source_row * pitch), out, grp, width);
                const uint32_t tint = water_tint16[std::clamp((grp.wave + 2048) >> 7, 0, 63)] & 0xFFFF;
                if (!in_band && grp.end - grp.first == 4 && tint < 0x8000) {
                    // Four pixels in one word: a half never reaches bit 15, so
                    // with a tint below it no pixel carries into the next.
                    uint64_t four;
                    memcpy(&four, out + grp.first, 8);
                    four = tint * kEveryPixel + ((four >> 1) & half_pixels);
                    memcpy(out + grp.first, &four, 8);
                    continue;
                }
                for (int32_t x = grp.first; x < grp.end; ++x) {
                    uint32_t p = tint + ((out[x] >> 1) & half_mask);
                    if (in_band) {
                        p = AddToField(p, f.red_shift, f.red_mask, dist / 2);
                        p = AddToField(p, f.green_shift, f.green_mask, dist);
                        p = AddToField(p, f.blue_shift, f.blue_mask, dist);
                    }
                    out[x] = static_cast<uint16_t>(p);
                }
            }
        }
    }
}

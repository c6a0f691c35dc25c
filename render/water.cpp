// Under the water line every row is redrawn: a copy of the picture a few rows
// lower, bent sideways and up and down by two slow waves, or (every other row
// in 8 bits) a water colour taken from the row above with moving light
// patches. The 16 rows under the surface get lighter towards it.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define PELL2_X86 1
#endif

#include "host/host_vector.h"
#include "platform/display/display.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/colour_tables16.h"
#include "render/palette.h"
#include "render/section_cache.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "render/water.h"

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

constexpr uint64_t kEveryPixel = 0x0001000100010001u;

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

// How far the waves move a group (wave >> 8), down the rows and across.
struct WaveReach {
    int32_t least, most;
};
WaveReach ReachOf() {
    const auto [least, most] = std::minmax_element(std::begin(water_wave), std::end(water_wave));
    return WaveReach{*least >> 8, *most >> 8};
}

// The groups [lo, hi) of a row whose sources lie inside the view whatever
// their waves (the wave indices not wrapping, the source row never clamped,
// the columns within the row); none (lo == hi == tail) where that fails.
struct PlainGroups {
    int32_t lo, hi;
};
PlainGroups PlainGroupsOf(const WaveReach& reach, int32_t r, int32_t width, int32_t height, int32_t tail, int32_t b,
                          int32_t a) {
    if (b + tail > 1024 || a + 4 * tail > 1024 || r + 5 + reach.most >= height || reach.most > width - 4)
        return PlainGroups{tail, tail};
    const int32_t lo = std::clamp((3 - reach.least) / 4, 0, tail);
    return PlainGroups{lo, std::clamp((width - 4 - reach.most) / 4 + 1, lo, tail)};
}

// The 8-bit copy rows: each group of four columns a copy from further down;
// those of [lo, hi) straight from their source, without the clamps.
void CopyRow8(uint8_t* pixels, int32_t pitch, int32_t r, int32_t width, int32_t height, int32_t tail, int32_t b,
              int32_t a, const PlainGroups& plain) {
    uint8_t* row = pixels + r * pitch;
    const uint8_t* below = pixels + (r + 5) * pitch;
    for (int32_t g = plain.lo; g < plain.hi; ++g) {
        const int32_t wb = water_wave[b + g], wa = water_wave[a + 4 * g];
        memcpy(row + 4 * g, below + (wb >> 8) * pitch + 4 * g + (wa >> 8), 4);
    }
    for (int32_t g = 0; g <= tail; ++g) {
        if (g == plain.lo) g = plain.hi;
        const GroupSource from = SourceOf(r, height, water_wave[(b + g) & 1023], water_wave[(a + 4 * g) & 1023]);
        const int32_t first = 4 * g, n = g < tail ? 4 : width - first;
        uint8_t taken[8];
        TakeGroup(pixels + from.row * pitch, first, n, from.offset, width, taken);
        if (n == 4) memcpy(row + first, taken, 4);
        else memcpy(row + first, taken, static_cast<size_t>(n));
    }
}

// An 8-bit light row's whole groups 0..tail, two columns a colour: the
// water colour of the pixel above lifted by the group's waves and base (the
// band's lift is at least the first water colour). Returns tail.
template <bool kInBand>
int32_t LightGroups8(uint8_t* row, const uint8_t* above, const int32_t* wave_b, const int32_t* wave_a, int32_t tail,
                     int32_t base) {
    for (int32_t g = 0; g < tail; ++g) {
        const int32_t lift = (wave_b[g] + wave_a[4 * g] + base) >> 9;
        const auto colour = [&](int32_t column) {
            const int32_t c = lift + water_remap[above[column]];
            return static_cast<uint8_t>(kInBand ? std::max(kFirstWaterColour, c) : c & 255);
        };
        const uint8_t left = colour(4 * g), right = colour(4 * g + 2);
        const uint8_t four[4] = {left, left, right, right};
        memcpy(row + 4 * g, four, 4);
    }
    return tail;
}

// One colour channel of the format, for four pixels in a word.
struct FourFields {
    uint32_t shift;
    uint64_t mask; // the channel's mask in every pixel
    uint64_t top;  // its largest value, in the low bits of every pixel
};

// A pixel's field raised by add (at most 16), stopping at its top, as
// AddToField does, in all four pixels of a word. A pixel's field lifted
// above its top sets bit 15 of its lane in over, which picks the top.
uint64_t LightenFour(uint64_t four, const FourFields& f, int32_t add) {
    const uint64_t field = ((four >> f.shift) & f.top) + static_cast<uint64_t>(add) * kEveryPixel;
    const uint64_t over = ((field + 0x7FFF * kEveryPixel - f.top) >> 15) & kEveryPixel;
    const uint64_t pick_top = over * 0xFFFF;
    const uint64_t lifted = (field & ~pick_top) | (f.top & pick_top);
    return (four & ~f.mask) | lifted << f.shift;
}

// What the rows of one frame's 16-bit water share: the tints' words, whether
// any has bit 15, and how far the waves move a group (wave >> 8, for both
// the rows down and the columns across).
struct Water16 {
    uint64_t tint_words[64];
    bool tints_low;
    int32_t least_shift, most_shift;
    // Whether every channel's field, lifted, stays inside its own pixel, so
    // the band's pixels can be lightened four at a time.
    bool fields_fit;
    FourFields red, green, blue;
};
Water16 water16;

FourFields FieldsOf(uint32_t shift, uint32_t mask) {
    return FourFields{shift, (mask & 0xFFFF) * kEveryPixel, ((mask & 0xFFFF) >> shift) * kEveryPixel};
}

// A field inside the pixel's 16 bits, with no bits below its shift, that
// the band's lift of at most 16 cannot carry out of.
bool FieldFits(uint32_t shift, uint32_t mask) {
    return shift < 16 && mask <= 0xFFFF && (mask >> shift) << shift == mask && (mask >> shift) < 0x4000;
}

void BuildWater16() {
    water16.tints_low = true;
    for (int32_t n = 0; n < 64; ++n) {
        water16.tint_words[n] = (water_tint16[n] & 0xFFFF) * kEveryPixel;
        water16.tints_low = water16.tints_low && (water_tint16[n] & 0x8000) == 0;
    }
    const auto [least, most] = std::minmax_element(std::begin(water_wave), std::end(water_wave));
    water16.least_shift = *least >> 8;
    water16.most_shift = *most >> 8;
    const PixelFormat16& f = pixel_format;
    water16.fields_fit = FieldFits(f.red_shift, f.red_mask) && FieldFits(f.green_shift, f.green_mask) &&
                         FieldFits(f.blue_shift, f.blue_mask);
    water16.red = FieldsOf(f.red_shift, f.red_mask);
    water16.green = FieldsOf(f.green_shift, f.green_mask);
    water16.blue = FieldsOf(f.blue_shift, f.blue_mask);
}

// The band's lightening of one pixel: each channel raised, stopping at its top.
uint32_t Lighten(uint32_t p, const PixelFormat16& f, int32_t dist) {
    p = AddToField(p, f.red_shift, f.red_mask, dist / 2);
    p = AddToField(p, f.green_shift, f.green_mask, dist);
    return AddToField(p, f.blue_shift, f.blue_mask, dist);
}

#ifdef PELL2_X86
// One channel of eight pixels raised by add, stopping at its top, as
// AddToField does: the field's top is below 2^14 (FieldFits), so the signed
// minimum serves.
__m128i LightenEight(__m128i p, const FourFields& f, int32_t add) {
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(f.shift));
    const __m128i top = _mm_set1_epi16(static_cast<int16_t>(f.top & 0xFFFF));
    const __m128i field = _mm_and_si128(_mm_srl_epi16(p, shift), top);
    const __m128i lifted = _mm_min_epi16(_mm_add_epi16(field, _mm_set1_epi16(static_cast<int16_t>(add))), top);
    const __m128i mask = _mm_set1_epi16(static_cast<int16_t>(f.mask & 0xFFFF));
    return _mm_or_si128(_mm_andnot_si128(mask, p), _mm_sll_epi16(lifted, shift));
}

// A row's groups g..hi whose sources lie within the row, two a step: each
// copied from further down, halved, tinted and, in the band, lightened by
// dist. Returns the first group not drawn.
template <bool kBand>
int32_t TintGroups(uint16_t* row, const uint8_t* below, int32_t pitch, const int32_t* wave_b, const int32_t* wave_a,
                   int32_t g, int32_t hi, int32_t dist) {
    const Water16& w = water16;
    const __m128i half = _mm_set1_epi16(static_cast<int16_t>(half_mask & 0x7FFF));
    for (; g + 2 <= hi; g += 2) {
        const int32_t wb0 = wave_b[g], wa0 = wave_a[4 * g], wb1 = wave_b[g + 1], wa1 = wave_a[4 * g + 4];
        uint64_t four0, four1;
        memcpy(&four0, below + (wb0 >> 8) * pitch + (4 * g + (wa0 >> 8)) * 2, 8);
        memcpy(&four1, below + (wb1 >> 8) * pitch + (4 * g + 4 + (wa1 >> 8)) * 2, 8);
        const __m128i v = _mm_set_epi64x(static_cast<int64_t>(four1), static_cast<int64_t>(four0));
        const uint64_t t0 = w.tint_words[std::clamp((wb0 + wa0 + 2048) >> 7, 0, 63)];
        const uint64_t t1 = w.tint_words[std::clamp((wb1 + wa1 + 2048) >> 7, 0, 63)];
        // Tint and half are clear of bit 15: no lane carries into the next.
        __m128i p = _mm_add_epi16(_mm_set_epi64x(static_cast<int64_t>(t1), static_cast<int64_t>(t0)),
                                  _mm_and_si128(_mm_srli_epi16(v, 1), half));
        if (kBand) {
            p = LightenEight(p, w.red, dist / 2);
            p = LightenEight(p, w.green, dist);
            p = LightenEight(p, w.blue, dist);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * g), p);
    }
    return g;
}
#endif

// A 16-bit row: each group of four columns copied from further down, halved
// and the water's tint of its wave added; in the band under the surface
// (dist rows above its end, 0 outside it) lightened towards the surface.
void TintRow16(uint8_t* pixels, int32_t pitch, int32_t r, int32_t width, int32_t height, int32_t tail, int32_t b,
               int32_t a, int32_t dist) {
    auto* row = reinterpret_cast<uint16_t*>(pixels + r * pitch);
    const uint64_t half_pixels = (half_mask & 0x7FFF) * kEveryPixel;
    // Group g, in full: a whole group below the band whose source lies
    // within the row and whose tint leaves bit 15 clear is one word (a half
    // never reaches bit 15, so no pixel carries into the next), its source
    // read in place (a word is read before it is written); any other group
    // takes the clamped copy, whole groups as words while no pixel can carry
    // into the next, the rest pixel by pixel.
    const Water16& w = water16;
    auto group = [&](int32_t g) {
        const int32_t wb = water_wave[(b + g) & 1023], wa = water_wave[(a + 4 * g) & 1023];
        const GroupSource from = SourceOf(r, height, wb, wa);
        const int32_t tint_row = std::clamp((wb + wa + 2048) >> 7, 0, 63);
        const uint32_t tint = water_tint16[tint_row] & 0xFFFF;
        const int32_t first = 4 * g, column = first + from.offset;
        if (dist <= 0 && g < tail && tint < 0x8000 && column >= 0 && column + 4 <= width) {
            uint64_t four;
            memcpy(&four, pixels + from.row * pitch + column * 2, 8);
            four = w.tint_words[tint_row] + ((four >> 1) & half_pixels);
            memcpy(row + first, &four, 8);
            return;
        }
        const int32_t n = g < tail ? 4 : width - first;
        uint16_t taken[8];
        TakeGroup(reinterpret_cast<const uint16_t*>(pixels + from.row * pitch), first, n, from.offset, width, taken);
        if (n == 4 && tint < 0x8000 && w.fields_fit) {
            // In the band the four at once too, each channel raised in its
            // own lane.
            uint64_t four;
            memcpy(&four, taken, 8);
            four = w.tint_words[tint_row] + ((four >> 1) & half_pixels);
            if (dist > 0) {
                four = LightenFour(four, w.red, dist / 2);
                four = LightenFour(four, w.green, dist);
                four = LightenFour(four, w.blue, dist);
            }
            memcpy(row + first, &four, 8);
            return;
        }
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t p = tint + ((uint32_t{taken[i]} >> 1) & half_mask);
            row[first + i] = static_cast<uint16_t>(dist > 0 ? Lighten(p, pixel_format, dist) : p);
        }
    };
    // Where every group is such a word whatever its waves, without the
    // tests: tints all clear of bit 15, the wave indices not wrapping, the
    // source row never clamped and the columns [lo, hi) whose sources stay
    // within the row.
    int32_t lo = tail, hi = tail;
    if (dist <= 0 && w.tints_low && b + tail <= 1024 && a + 4 * tail <= 1024 && r + 5 + w.most_shift < height &&
        w.most_shift <= width - 4) {
        lo = std::clamp((3 - w.least_shift) / 4, 0, tail);
        hi = std::clamp((width - 4 - w.most_shift) / 4 + 1, lo, tail);
    }
    const int32_t* wave_b = water_wave + b;
    const int32_t* wave_a = water_wave + a;
    const uint8_t* below = pixels + (r + 5) * pitch;
    int32_t g = 0;
#ifdef PELL2_X86
    // The same groups two a step in vector lanes, the band's too, with the
    // fields lightened in their lanes.
    if ((dist <= 0 || w.fields_fit) && w.tints_low && b + tail <= 1024 && a + 4 * tail <= 1024 &&
        r + 5 + w.most_shift < height && w.most_shift <= width - 4 &&
        HostPixelVectorLevel() != HostVectorLevel::kPlain) {
        const int32_t vector_lo = std::clamp((3 - w.least_shift) / 4, 0, tail);
        const int32_t vector_hi = std::clamp((width - 4 - w.most_shift) / 4 + 1, vector_lo, tail);
        for (; g < vector_lo; ++g) group(g);
        g = dist > 0 ? TintGroups<true>(row, below, pitch, wave_b, wave_a, g, vector_hi, dist)
                     : TintGroups<false>(row, below, pitch, wave_b, wave_a, g, vector_hi, dist);
        for (; g <= tail; ++g) group(g);
        return;
    }
#endif
    for (; g < lo; ++g) group(g);
    for (; g < hi; ++g) {
        const int32_t wb = wave_b[g], wa = wave_a[4 * g];
        uint64_t four;
        memcpy(&four, below + (wb >> 8) * pitch + (4 * g + (wa >> 8)) * 2, 8);
        four = w.tint_words[std::clamp((wb + wa + 2048) >> 7, 0, 63)] + ((four >> 1) & half_pixels);
        memcpy(row + 4 * g, &four, 8);
    }
    for (; g <= tail; ++g) group(g);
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
        BuildWater16();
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
    const WaveReach reach = ReachOf();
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
            if (copy_rows) CopyRow8(pixels, pitch, r, width, height, tail, b, a, PlainGroupsOf(reach, r, width, height, tail, b, a));
            continue;
        }
        // A light row: water colours from the row above, two columns a colour.
        uint8_t* row = pixels + r * pitch;
        const uint8_t* above = row - pitch;
        int32_t g = 0;
        if (b + tail <= 1024 && a + 4 * tail <= 1024) {
            // The whole groups, their wave indices not wrapping.
            if (in_band) g = LightGroups8<true>(row, above, water_wave + b, water_wave + a, tail, V - 1024 * dist);
            else g = LightGroups8<false>(row, above, water_wave + b, water_wave + a, tail, V);
        }
        for (; g <= tail; ++g) {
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

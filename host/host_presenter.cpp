// Turning finished frames into screen pixels: the colour conversion, where a
// frame lands in the output, and the offscreen presenter used without a window.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <immintrin.h>
#define PELL2_X86 1
#endif

#include "host/host_display.h"
#include "host/host_internal.h"
#include "host/host_vector.h"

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

// --- 8 bits through the palette -------------------------------------------------------

using Lut8 = uint32_t[256];

void ConvertRows8Plain(const HostFrame& f, const Lut8& lut, uint32_t* out, size_t out_pitch) {
    for (uint32_t y = 0; y < f.height; ++y) {
        const uint8_t* in = f.pixels + size_t(y) * f.pitch;
        uint32_t* row = out + y * out_pitch;
        for (uint32_t x = 0; x < f.width; ++x) row[x] = lut[in[x]];
    }
}

// Two pixels at a time: entry (b << 8 | a) holds the pair (a, b), a in the
// low word. Built from a palette that held for two frames running, so a
// palette stepped every frame (a fade) never pays for it.
struct PairTable {
    uint32_t built_from[256];
    uint32_t seen_last[256];
    bool built = false, seen = false;
    std::unique_ptr<uint64_t[]> pairs;

    // The table for lut, or null when the pairs would not pay yet.
    const uint64_t* For(const Lut8& lut) {
        if (built && memcmp(built_from, lut, sizeof built_from) == 0) return pairs.get();
        const bool steady = seen && memcmp(seen_last, lut, sizeof seen_last) == 0;
        memcpy(seen_last, lut, sizeof seen_last);
        seen = true;
        if (!steady) return nullptr;
        if (!pairs) pairs.reset(new uint64_t[65536]);
        for (uint32_t b = 0; b < 256; ++b) {
            const uint64_t high = uint64_t{lut[b]} << 32;
            uint64_t* row = pairs.get() + (b << 8);
            for (uint32_t a = 0; a < 256; ++a) row[a] = high | lut[a];
        }
        memcpy(built_from, lut, sizeof built_from);
        built = true;
        return pairs.get();
    }
};
PairTable pair_table;

void ConvertRows8Pairs(const HostFrame& f, const uint64_t* pairs, const Lut8& lut, uint32_t* out, size_t out_pitch) {
    const uint32_t width = f.width, height = f.height;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = f.pixels + size_t(y) * f.pitch;
        uint32_t* row = out + y * out_pitch;
        uint32_t x = 0;
        for (; x + 8 <= width; x += 8) {
            uint64_t v;
            memcpy(&v, in + x, 8);
            const uint64_t p0 = pairs[v & 0xFFFF], p1 = pairs[(v >> 16) & 0xFFFF];
            const uint64_t p2 = pairs[(v >> 32) & 0xFFFF], p3 = pairs[v >> 48];
            memcpy(row + x, &p0, 8);
            memcpy(row + x + 2, &p1, 8);
            memcpy(row + x + 4, &p2, 8);
            memcpy(row + x + 6, &p3, 8);
        }
        for (; x < width; ++x) row[x] = lut[in[x]];
    }
}

#ifdef PELL2_X86
__m128i LoadWord(const uint32_t* p) {
    int v;
    memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

// Four looked-up pixels gathered in a register, so the texture takes whole
// 16-byte stores.
__m128i Gather4(const Lut8& lut, const uint8_t* in) {
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(LoadWord(&lut[in[0]]), LoadWord(&lut[in[1]])),
                              _mm_unpacklo_epi32(LoadWord(&lut[in[2]]), LoadWord(&lut[in[3]])));
}

void ConvertRows8Sse2(const HostFrame& f, const Lut8& lut, uint32_t* out, size_t out_pitch) {
    for (uint32_t y = 0; y < f.height; ++y) {
        const uint8_t* in = f.pixels + size_t(y) * f.pitch;
        uint32_t* row = out + y * out_pitch;
        uint32_t x = 0;
        for (; x + 8 <= f.width; x += 8) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), Gather4(lut, in + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 4), Gather4(lut, in + x + 4));
        }
        for (; x < f.width; ++x) row[x] = lut[in[x]];
    }
}

// Two pairs, each looked up by the index of the 16-bit word it stands for.
[[gnu::always_inline]] inline __m128i TwoPairs(const uint64_t* pairs, uint32_t first, uint32_t second) {
    const __m128d low = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairs + first)));
    return _mm_castpd_si128(_mm_loadh_pd(low, reinterpret_cast<const double*>(pairs + second)));
}

// The pairs sixteen pixels a step, in two 32-byte stores.
__attribute__((target("avx2"))) void ConvertRows8PairsAvx2(const HostFrame& f, const uint64_t* pairs, const Lut8& lut,
                                                          uint32_t* out, size_t out_pitch) {
    const uint32_t width = f.width, height = f.height;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = f.pixels + size_t(y) * f.pitch;
        uint32_t* row = out + y * out_pitch;
        uint32_t x = 0;
        for (; x + 16 <= width; x += 16) {
            // Four pixels a 32-bit load: its low word by a zero extension and
            // its high one by a shift, where a 64-bit load took two more
            // shifts and masks per pair.
            uint32_t a, b, c, d;
            memcpy(&a, in + x, 4);
            memcpy(&b, in + x + 4, 4);
            memcpy(&c, in + x + 8, 4);
            memcpy(&d, in + x + 12, 4);
            const __m128i p0 = TwoPairs(pairs, uint16_t(a), a >> 16);
            const __m128i p1 = TwoPairs(pairs, uint16_t(b), b >> 16);
            const __m128i p2 = TwoPairs(pairs, uint16_t(c), c >> 16);
            const __m128i p3 = TwoPairs(pairs, uint16_t(d), d >> 16);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), _mm256_set_m128i(p1, p0));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x + 8), _mm256_set_m128i(p3, p2));
        }
        for (; x < width; ++x) row[x] = lut[in[x]];
    }
}

// --- 16 bits by arithmetic ------------------------------------------------------------
// A 5-bit channel v scales to (v * 255 + 15) / 31, a 6-bit one to (v * 255 +
// 31) / 63, rounded as the table's; both are (v * m + a) >> 6 exactly
// (checked for every value by the presenter's tests). Green, wanted in the
// high byte of its word, is ((v * m + a) << 2) & 0xFF00: the same bits, as
// v * m + a stays below 2^14.
struct Scale {
    int16_t m, a;
};
constexpr Scale kScale5{527, 23}, kScale6{259, 33};

constexpr bool ScalesExactly(Scale s, int32_t max) {
    for (int32_t v = 0; v <= max; ++v) {
        const int32_t want = (v * 255 + max / 2) / max;
        if (((v * s.m + s.a) >> 6) != want || (((v * 4 * s.m + 4 * s.a) & 0xFFFF) & 0xFF00) != want << 8) return false;
    }
    return true;
}
static_assert(ScalesExactly(kScale5, 31) && ScalesExactly(kScale6, 63));

// The layout of a 16-bit pixel the arithmetic handles: 565, or 555 with bit 15 unused.
struct Layout16 {
    int red_shift, green_shift, green_max;
    Scale green;
};
constexpr Layout16 k565{11, 5, 63, kScale6}, k555{10, 5, 31, kScale5};

// The multipliers are hidden from the compiler, which would otherwise turn
// each multiply into shifts and adds: more work on the ports the shifts and
// shuffles share, which are what bound these loops.
[[gnu::always_inline]] inline __m128i Opaque(__m128i v) {
    asm("" : "+x"(v));
    return v;
}

// The constants of a layout, in lanes.
struct Lanes16 {
    __m128i k31, green_max, alpha, m5, a5, mg, ag;
};

Lanes16 LanesOf(const Layout16& l) {
    return {_mm_set1_epi16(31),
            _mm_set1_epi16(int16_t(l.green_max)),
            _mm_set1_epi16(int16_t(0xFF00)),
            Opaque(_mm_set1_epi16(kScale5.m)),
            _mm_set1_epi16(kScale5.a),
            Opaque(_mm_set1_epi16(int16_t(4 * l.green.m))),
            _mm_set1_epi16(int16_t(4 * l.green.a))};
}

// Eight pixels to (green << 8 | blue) and (0xFF00 | red) words.
void Split16(__m128i v, const Layout16& l, const Lanes16& k, __m128i* gb, __m128i* ar) {
    const __m128i r = _mm_and_si128(_mm_srli_epi16(v, l.red_shift), k.k31);
    const __m128i g = _mm_and_si128(_mm_srli_epi16(v, l.green_shift), k.green_max);
    const __m128i b = _mm_and_si128(v, k.k31);
    const __m128i r8 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(r, k.m5), k.a5), 6);
    const __m128i b8 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(b, k.m5), k.a5), 6);
    const __m128i g8 = _mm_and_si128(_mm_add_epi16(_mm_mullo_epi16(g, k.mg), k.ag), k.alpha);
    *gb = _mm_or_si128(g8, b8);
    *ar = _mm_or_si128(r8, k.alpha);
}

void ConvertRows16Sse2(const HostFrame& f, const Layout16& l, const uint32_t* lut, uint32_t* out, size_t out_pitch) {
    const Lanes16 k = LanesOf(l);
    for (uint32_t y = 0; y < f.height; ++y) {
        const uint8_t* in = f.pixels + size_t(y) * f.pitch;
        uint32_t* row = out + y * out_pitch;
        uint32_t x = 0;
        for (; x + 8 <= f.width; x += 8) {
            __m128i gb, ar;
            Split16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * x)), l, k, &gb, &ar);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_unpacklo_epi16(gb, ar));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 4), _mm_unpackhi_epi16(gb, ar));
        }
        for (; x < f.width; ++x) {
            uint16_t p;
            memcpy(&p, in + 2 * x, 2);
            row[x] = lut[p];
        }
    }
}

// Sixteen pixels of a 565 or 555 layout to their 32-bit pixels, in two 32-byte stores.
struct Avx2Factors {
    __m256i m5, a5, mg, ag;
};

template <bool is555>
__attribute__((target("avx2"))) inline void Convert16Avx2(const uint8_t* in, uint32_t* out, const Avx2Factors& k) {
    const __m256i k31 = _mm256_set1_epi16(31), green_max = _mm256_set1_epi16(is555 ? 31 : 63);
    const __m256i alpha = _mm256_set1_epi16(int16_t(0xFF00));
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    // 565's red is the top five bits: the shift leaves nothing else.
    const __m256i r = is555 ? _mm256_and_si256(_mm256_srli_epi16(v, 10), k31) : _mm256_srli_epi16(v, 11);
    const __m256i g = _mm256_and_si256(_mm256_srli_epi16(v, 5), green_max);
    const __m256i b = _mm256_and_si256(v, k31);
    const __m256i r8 = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(r, k.m5), k.a5), 6);
    const __m256i b8 = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(b, k.m5), k.a5), 6);
    const __m256i g8 = _mm256_and_si256(_mm256_add_epi16(_mm256_mullo_epi16(g, k.mg), k.ag), alpha);
    const __m256i gb = _mm256_or_si256(g8, b8);
    const __m256i ar = _mm256_or_si256(r8, alpha);
    // The unpacks work within each half: pixels 0-3 and 8-11, then 4-7 and 12-15.
    const __m256i lo = _mm256_unpacklo_epi16(gb, ar), hi = _mm256_unpackhi_epi16(gb, ar);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
}

// Thirty-two pixels a step. A frame has few runs of sixteen pixels of one
// colour, so every step is worked out: testing for them cost more than they saved.
template <bool is555>
__attribute__((target("avx2"))) void ConvertRows16Avx2(const HostFrame& f, const uint32_t* lut, uint32_t* out,
                                                       size_t out_pitch) {
    const Layout16& l = is555 ? k555 : k565;
    Avx2Factors k{_mm256_set1_epi16(kScale5.m), _mm256_set1_epi16(kScale5.a), _mm256_set1_epi16(int16_t(4 * l.green.m)),
                  _mm256_set1_epi16(int16_t(4 * l.green.a))};
    asm("" : "+x"(k.m5), "+x"(k.mg)); // hidden, as Opaque does
    const uint32_t width = f.width, height = f.height;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = f.pixels + size_t(y) * f.pitch;
        uint32_t* row = out + y * out_pitch;
        uint32_t x = 0;
        for (; x + 32 <= width; x += 32) {
            Convert16Avx2<is555>(in + 2 * x, row + x, k);
            Convert16Avx2<is555>(in + 2 * x + 32, row + x + 16, k);
        }
        for (; x + 16 <= width; x += 16) Convert16Avx2<is555>(in + 2 * x, row + x, k);
        for (; x < width; ++x) {
            uint16_t p;
            memcpy(&p, in + 2 * x, 2);
            row[x] = lut[p];
        }
    }
}
#endif

void ConvertRows16Plain(const HostFrame& f, const uint32_t* lut, uint32_t* out, size_t out_pitch) {
    for (uint32_t y = 0; y < f.height; ++y) {
        const uint8_t* in = f.pixels + size_t(y) * f.pitch;
        uint32_t* row = out + y * out_pitch;
        for (uint32_t x = 0; x < f.width; ++x) {
            uint16_t p;
            std::memcpy(&p, in + 2 * x, 2);
            row[x] = lut[p];
        }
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
        const HostVectorLevel level = HostPixelVectorLevel();
        if (level == HostVectorLevel::kPlain) {
            ConvertRows8Plain(f, lut, out, out_pitch);
            return true;
        }
        // The pairs are read as one little-endian word.
        const uint64_t* pairs = std::endian::native == std::endian::little ? pair_table.For(lut) : nullptr;
#ifdef PELL2_X86
        if (pairs && level == HostVectorLevel::kAvx2) ConvertRows8PairsAvx2(f, pairs, lut, out, out_pitch);
        else if (pairs) ConvertRows8Pairs(f, pairs, lut, out, out_pitch);
        else ConvertRows8Sse2(f, lut, out, out_pitch);
#else
        if (pairs) ConvertRows8Pairs(f, pairs, lut, out, out_pitch);
        else ConvertRows8Plain(f, lut, out, out_pitch);
#endif
        return true;
    }
    case 16: {
        bool given = f.redMask | f.greenMask | f.blueMask;
        const uint32_t red = given ? f.redMask : 0xF800, green = given ? f.greenMask : 0x07E0,
                       blue = given ? f.blueMask : 0x001F;
        const uint32_t* lut = Lookup16(red, green, blue);
#ifdef PELL2_X86
        const Layout16* layout = blue != 0x001F ? nullptr
                                 : red == 0xF800 && green == 0x07E0 ? &k565
                                 : red == 0x7C00 && green == 0x03E0 ? &k555
                                                                    : nullptr;
        const HostVectorLevel level = HostPixelVectorLevel();
        if (layout && level == HostVectorLevel::kAvx2) {
            if (layout == &k555) ConvertRows16Avx2<true>(f, lut, out, out_pitch);
            else ConvertRows16Avx2<false>(f, lut, out, out_pitch);
            return true;
        }
        if (layout && level == HostVectorLevel::kSse2) {
            ConvertRows16Sse2(f, *layout, lut, out, out_pitch);
            return true;
        }
#endif
        ConvertRows16Plain(f, lut, out, out_pitch);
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

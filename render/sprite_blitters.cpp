// The sprite blitters: run-length sprite images drawn into render_target in
// ten pixel rules, each normal and mirrored, for 8-bit and 16-bit frames.
//
// One row walker serves all forty members. Clipping is decided once per call
// as a range of visible image columns and rows; runs are cut against that
// range, so no pixel is tested against the frame's edges.
#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/host_vector.h"
#include "platform/display/render_target.h"
#include "render/colour_tables16.h"
#include "render/palette.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "render/sprite_blitters.h"
#include "render/sprite_colours.h"

namespace {

// Past the codes of one row, its 0x80 included.
const uint8_t* SkipRow(const uint8_t* p) {
    for (;;) {
        uint8_t c = *p++;
        if (c == kSpriteRowEnd) return p;
        if (c > kSpriteRowEnd) p += c & 0x7F;
    }
}

// out[n - 1 - j] = in[j], eight bytes a step as reversed words.
void CopyReversed(uint8_t* out, const uint8_t* in, int32_t n) {
    int32_t j = 0;
    for (; j + 8 <= n; j += 8) {
        uint64_t w;
        memcpy(&w, in + j, 8);
        w = __builtin_bswap64(w);
        memcpy(out + n - j - 8, &w, 8);
    }
    for (; j < n; ++j) out[n - 1 - j] = in[j];
}

struct Plain8;
// Whether a rule leaves each image byte as it is in an 8-bit frame.
template <class Pixel, class Rule>
constexpr bool kCopiesBytes = std::is_same_v<Pixel, uint8_t> && std::is_same_v<Rule, Plain8>;

// Calls run(dst, src, n) for each visible run: its n image bytes from src,
// its first pixel at dst, the others to the right of it, or to the left when
// mirrored.
template <class Pixel, bool kMirrored, class Run>
void WalkSprite(const uint8_t* image, int32_t x, int32_t y, const Run& run) {
    const RenderTarget& t = render_target;
    if (!t.pixels) return;
    uint32_t header = SpriteImageHeader(image);
    int64_t w = header & 0x7FFF, h = header >> 16;

    // Image columns k and rows r that land inside the frame. Mirrored drawing
    // puts column k at x - k. Both edges are cut, so an image wider than the
    // frame is clipped on both sides.
    int64_t k_lo, k_hi;
    if (!kMirrored) {
        k_lo = std::max<int64_t>(0, -int64_t{x});
        k_hi = std::min<int64_t>(w, int64_t{t.wSrc} - x);
    } else {
        k_lo = std::max<int64_t>(0, int64_t{x} - t.wSrc + 1);
        k_hi = std::min<int64_t>(w, int64_t{x} + 1);
    }
    int64_t r_lo = std::max<int64_t>(0, -int64_t{y});
    int64_t r_hi = std::min<int64_t>(h, int64_t{t.hSrc} - y);
    if (k_lo >= k_hi || r_lo >= r_hi) return;

    // The format has no row index: rows above the frame are walked through.
    const uint8_t* p = image + 4;
    for (int64_t r = 0; r < r_lo; ++r) p = SkipRow(p);

    const int32_t lo = static_cast<int32_t>(k_lo), hi = static_cast<int32_t>(k_hi);
    uint8_t* line = t.pixels + (y + r_lo) * static_cast<int64_t>(t.pitch);
    for (int64_t r = r_lo; r < r_hi; ++r, line += t.pitch) {
        Pixel* row = reinterpret_cast<Pixel*>(line);
        int32_t k = 0;
        for (;;) {
            uint8_t c = *p++;
            if (c == kSpriteRowEnd) break;
            if (c < kSpriteRowEnd) {
                k += c;
            } else {
                int32_t n = c & 0x7F;
                int32_t a = std::max(k, lo), b = std::min(k + n, hi);
                if (a < b) run(kMirrored ? row + (x - a) : row + (x + a), p + (a - k), b - a);
                p += n;
                k += n;
            }
            // Past the far edge (right, or left when mirrored) the rest of the
            // row cannot show; a row longer than the width stops here too.
            if (k >= hi) {
                p = SkipRow(p);
                break;
            }
        }
    }
}

// Rule: a functor made once per call from the parameter, giving the new
// target pixel from the image byte s and the target pixel d.
template <class Pixel, bool kMirrored, class Rule>
void DrawSprite(const uint8_t* image, int32_t x, int32_t y, const Rule& rule) {
    WalkSprite<Pixel, kMirrored>(image, x, y, [&](Pixel* dst, const uint8_t* src, int32_t n) {
        if (!kMirrored) {
            // A plain 8-bit run is the image's bytes as they are.
            if constexpr (kCopiesBytes<Pixel, Rule>) memcpy(dst, src, static_cast<size_t>(n));
            else
                for (int32_t j = 0; j < n; ++j) dst[j] = rule(src[j], dst[j]);
        } else {
            // A plain 8-bit run is the image's bytes in reverse.
            if constexpr (kCopiesBytes<Pixel, Rule>) CopyReversed(dst - (n - 1), src, n);
            else
                for (int32_t j = 0; j < n; ++j) *(dst - j) = rule(src[j], *(dst - j));
        }
    });
}

// --- 16-bit runs of kept colours -----------------------------------------------------------
//
// An Op gives the new pixel from the image byte's kept colour c (palette16)
// and the target pixel d, one at a time (One) and eight at a time (Eight);
// kColour: it uses c; kFrame: it uses d.

#if defined(__SSE2__)
// The eight 16-bit lanes in reverse order.
inline __m128i Reverse8(__m128i v) {
    v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
}
#endif

// Pixel j of a run at dst[j], or dst[-j] when mirrored, from colours c[j]. Runs
// of eight or more go eight pixels a step, the last step ending on the run's
// last pixel and so overlapping the one before: it is worked out before any
// pixel is stored, so a pixel stored twice gets the same value both times.
// Runs of four to seven go as two such steps of four.
template <bool kMirrored, class Op>
inline void Run16(uint16_t* dst, const uint16_t* c, int32_t n, const Op& op, bool vector) {
#if defined(__SSE2__)
    if (vector && n >= 8) {
        auto at = [dst](int32_t j) { return reinterpret_cast<__m128i*>(kMirrored ? dst - j - 7 : dst + j); };
        auto step = [&](int32_t j) {
            __m128i colour = _mm_setzero_si128(), pixels = _mm_setzero_si128();
            if constexpr (Op::kColour) {
                colour = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + j));
                if (kMirrored) colour = Reverse8(colour);
            }
            if constexpr (Op::kFrame) pixels = _mm_loadu_si128(at(j));
            return op.Eight(colour, pixels);
        };
        const int32_t last = n - 8;
        const __m128i tail = step(last);
        for (int32_t j = 0; j < last; j += 8) _mm_storeu_si128(at(j), step(j));
        _mm_storeu_si128(at(last), tail);
        return;
    }
    if (vector && n >= 4) {
        // Four pixels in the low lanes, twice, the same way.
        auto at = [dst](int32_t j) { return reinterpret_cast<__m128i*>(kMirrored ? dst - j - 3 : dst + j); };
        auto step = [&](int32_t j) {
            __m128i colour = _mm_setzero_si128(), pixels = _mm_setzero_si128();
            if constexpr (Op::kColour) {
                colour = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + j));
                if (kMirrored) colour = _mm_shufflelo_epi16(colour, _MM_SHUFFLE(0, 1, 2, 3));
            }
            if constexpr (Op::kFrame) pixels = _mm_loadl_epi64(at(j));
            return op.Eight(colour, pixels);
        };
        const __m128i tail = step(n - 4);
        _mm_storel_epi64(at(0), step(0));
        _mm_storel_epi64(at(n - 4), tail);
        return;
    }
#else
    (void)vector;
#endif
    for (int32_t j = 0; j < n; ++j) {
        uint16_t* q = kMirrored ? dst - j : dst + j;
        *q = op.One(Op::kColour ? c[j] : 0, *q);
    }
}

struct CopyOp {
    static constexpr bool kColour = true, kFrame = false;
    uint16_t One(uint16_t c, uint16_t) const { return c; }
#if defined(__SSE2__)
    __m128i Eight(__m128i c, __m128i) const { return c; }
#endif
};
// The colour's half and the pixel's half (Translucent16 with palette16_half
// made from palette16).
struct HalvesOp {
    static constexpr bool kColour = true, kFrame = true;
    uint16_t half;
    uint16_t One(uint16_t c, uint16_t d) const { return static_cast<uint16_t>(((c >> 1) & half) + ((d >> 1) & half)); }
#if defined(__SSE2__)
    __m128i Eight(__m128i c, __m128i d) const {
        const __m128i m = _mm_set1_epi16(static_cast<int16_t>(half));
        return _mm_add_epi16(_mm_and_si128(_mm_srli_epi16(c, 1), m), _mm_and_si128(_mm_srli_epi16(d, 1), m));
    }
#endif
};
// The colour's half on a fixed half tint (Tinted16).
struct TintOp {
    static constexpr bool kColour = true, kFrame = false;
    uint16_t tint, half;
    uint16_t One(uint16_t c, uint16_t) const { return static_cast<uint16_t>(tint + ((c >> 1) & half)); }
#if defined(__SSE2__)
    __m128i Eight(__m128i c, __m128i) const {
        return _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(tint)),
                             _mm_and_si128(_mm_srli_epi16(c, 1), _mm_set1_epi16(static_cast<int16_t>(half))));
    }
#endif
};
struct FillOp {
    static constexpr bool kColour = false, kFrame = false;
    uint16_t colour;
    uint16_t One(uint16_t, uint16_t) const { return colour; }
#if defined(__SSE2__)
    __m128i Eight(__m128i, __m128i) const { return _mm_set1_epi16(static_cast<int16_t>(colour)); }
#endif
};
struct ShadowOp {
    static constexpr bool kColour = false, kFrame = true;
    uint16_t half;
    uint16_t One(uint16_t, uint16_t d) const { return static_cast<uint16_t>((d >> 1) & half); }
#if defined(__SSE2__)
    __m128i Eight(__m128i, __m128i d) const {
        return _mm_and_si128(_mm_srli_epi16(d, 1), _mm_set1_epi16(static_cast<int16_t>(half)));
    }
#endif
};

// The pixel's quarter under a ramp colour (BrightnessRamp16).
struct QuarterOp {
    static constexpr bool kColour = true, kFrame = true;
    uint16_t quarter;
    uint16_t One(uint16_t c, uint16_t d) const { return static_cast<uint16_t>(((d >> 2) & quarter) + c); }
#if defined(__SSE2__)
    __m128i Eight(__m128i c, __m128i d) const {
        return _mm_add_epi16(_mm_and_si128(_mm_srli_epi16(d, 2), _mm_set1_epi16(static_cast<int16_t>(quarter))), c);
    }
#endif
};
// One channel of a grey added to the pixel's, stopped at its top (Additive16).
struct AddChannelOp {
    static constexpr bool kColour = true, kFrame = true;
    uint16_t mask;
    uint16_t One(uint16_t c, uint16_t d) const {
        const uint32_t v = d & mask, g = c & mask;
        return static_cast<uint16_t>(d - v + std::min<uint32_t>(v + g, mask));
    }
#if defined(__SSE2__)
    __m128i Eight(__m128i c, __m128i d) const {
        const __m128i m = _mm_set1_epi16(static_cast<int16_t>(mask)), top = _mm_set1_epi16(INT16_MIN);
        const __m128i v = _mm_and_si128(d, m);
        // A sum past 16 bits is past the mask too; the lanes' unsigned minimum
        // is the signed one with the top bits flipped.
        const __m128i sum = _mm_adds_epu16(v, _mm_and_si128(c, m));
        const __m128i least = _mm_xor_si128(_mm_min_epi16(_mm_xor_si128(sum, top), _mm_xor_si128(m, top)), top);
        return _mm_add_epi16(_mm_sub_epi16(d, v), least);
    }
#endif
};

bool VectorRuns() { return HostPixelVectorLevel() != HostVectorLevel::kPlain; }

// A 16-bit blit from the image's colours under table, kept; false, drawing
// nothing, when they are not kept.
template <bool kMirrored, class Op>
bool DrawSpriteColours(const uint8_t* image, int32_t x, int32_t y, const uint16_t* table, const Op& op) {
    const uint16_t* colours = SpriteImageColours16(image, table);
    if (!colours) return false;
    const bool vector = VectorRuns();
    WalkSprite<uint16_t, kMirrored>(image, x, y, [colours, image, op, vector](uint16_t* dst, const uint8_t* src, int32_t n) {
        Run16<kMirrored>(dst, colours + (src - image), n, op, vector);
    });
    return true;
}

// A 16-bit blit whose rule reads no image colour.
template <bool kMirrored, class Op>
void DrawSpriteShape(const uint8_t* image, int32_t x, int32_t y, const Op& op) {
    const bool vector = VectorRuns();
    WalkSprite<uint16_t, kMirrored>(image, x, y, [op, vector](uint16_t* dst, const uint8_t*, int32_t n) {
        Run16<kMirrored>(dst, nullptr, n, op, vector);
    });
}

// --- 8-bit pixel rules ---------------------------------------------------------------------

struct Plain8 {
    uint8_t operator()(uint8_t s, uint8_t) const { return s; }
};
struct ColourOffset8 {
    uint8_t offset;
    uint8_t operator()(uint8_t s, uint8_t) const { return static_cast<uint8_t>(s + offset); }
};
struct Translucent8 {
    uint8_t operator()(uint8_t s, uint8_t d) const { return blend_table[s][d]; }
};
struct SolidColour8 {
    uint8_t colour;
    uint8_t operator()(uint8_t, uint8_t) const { return colour; }
};
struct Lookup8 {
    const uint8_t* table;
    uint8_t operator()(uint8_t s, uint8_t) const { return table[s]; }
};
struct Shadow8 {
    uint8_t operator()(uint8_t, uint8_t d) const { return brightness_table[36][d]; }
};
struct BrightnessRamp8 {
    const uint8_t* ramp;
    // At most (31 + 127) >> 3 = 19, inside the 32-colour ramp.
    uint8_t operator()(uint8_t s, uint8_t d) const { return ramp[(luminance32_table[d] + (s & 0x7F)) >> 3]; }
};

// Brightness rows 128..181 repeat row 127; a larger row reads the last one.
const uint8_t* BrightnessRow8(int32_t p) { return brightness_table[std::min(p & 0xFF, 181)]; }

// --- 16-bit pixel rules --------------------------------------------------------------------

struct Plain16 {
    uint16_t operator()(uint8_t s, uint16_t) const { return palette16[s]; }
};
struct ColourOffset16 {
    uint8_t offset;
    uint16_t operator()(uint8_t s, uint16_t) const { return palette16[static_cast<uint8_t>(s + offset)]; }
};
struct Translucent16 {
    uint32_t half;
    uint16_t operator()(uint8_t s, uint16_t d) const {
        return static_cast<uint16_t>(palette16_half[s] + ((d >> 1) & half));
    }
};
struct SolidColour16 {
    uint16_t colour;
    uint16_t operator()(uint8_t, uint16_t) const { return colour; }
};
struct Tinted16 {
    uint32_t tint; // half of the tint colour
    uint16_t operator()(uint8_t s, uint16_t) const { return static_cast<uint16_t>(tint + palette16_half[s]); }
};
struct Lookup16 {
    const uint16_t* table;
    uint16_t operator()(uint8_t s, uint16_t) const { return table[s]; }
};
struct Shadow16 {
    uint32_t half;
    uint16_t operator()(uint8_t, uint16_t d) const { return static_cast<uint16_t>((d >> 1) & half); }
};
struct BrightnessRamp16 {
    const uint16_t* ramp;
    uint32_t quarter;
    // The ramp position is the intensity in the low seven bits, as in 8-bit
    // drawing; a byte below 128 does not reach into the ramp before it.
    uint16_t operator()(uint8_t s, uint16_t d) const {
        return static_cast<uint16_t>(((d >> 2) & quarter) + ramp[s & 0x7F]);
    }
};
struct Additive16 {
    uint32_t mask; // one channel
    uint16_t operator()(uint8_t s, uint16_t d) const {
        // The channel's sum, stopped at its top, in place of the channel:
        // without a branch, which the image's colours would make unforeseeable.
        const uint32_t v = d & mask, g = grey16_table[s] & mask;
        return static_cast<uint16_t>(d - v + std::min(v + g, mask));
    }
};
struct Remapped16 {
    const uint8_t* remap;
    uint16_t operator()(uint8_t s, uint16_t) const { return palette16[remap[s]]; }
};

// brightness16_table has 64 rows, one per two brightness steps.
const uint16_t* BrightnessRow16(int32_t p) { return brightness16_table[std::clamp(p >> 1, 0, 63)]; }

// The translucent and tinted blits from kept colours, where palette16_half is
// the colours' halves (it always is, but for tables a test sets by hand).
template <bool kMirrored>
bool DrawTranslucentColours(const uint8_t* image, int32_t x, int32_t y) {
    return half_mask <= 0xFFFF && SpriteColourHalvesFollow() &&
           DrawSpriteColours<kMirrored>(image, x, y, palette16, HalvesOp{static_cast<uint16_t>(half_mask)});
}
// The colour tables of the other rules, made for each blit: kept colours are
// found by the table's colours, whatever made them.
struct ColourTable {
    uint16_t colours[256];
};
ColourTable OffsetTable(int32_t offset) {
    ColourTable t;
    for (int i = 0; i < 256; ++i) t.colours[i] = palette16[static_cast<uint8_t>(i + offset)];
    return t;
}
ColourTable RampTable(int32_t ramp) {
    ColourTable t;
    const uint16_t* r = ramp16_table[ramp & 3];
    for (int i = 0; i < 256; ++i) t.colours[i] = r[i & 0x7F];
    return t;
}
ColourTable GreyTable() {
    ColourTable t;
    for (int i = 0; i < 256; ++i) t.colours[i] = static_cast<uint16_t>(grey16_table[i]);
    return t;
}
ColourTable RemapTable(int32_t player) {
    ColourTable t;
    const uint8_t* remap = player_remap[player & 31];
    for (int i = 0; i < 256; ++i) t.colours[i] = palette16[remap[i]];
    return t;
}

template <bool kMirrored>
bool DrawRampColours(const uint8_t* image, int32_t x, int32_t y, int32_t ramp) {
    return DrawSpriteColours<kMirrored>(image, x, y, RampTable(ramp).colours,
                                        QuarterOp{static_cast<uint16_t>(quarter_mask)});
}
// A grey's channel past 16 bits would be cut from the kept colours.
template <bool kMirrored>
bool DrawAdditiveColours(const uint8_t* image, int32_t x, int32_t y, int32_t channel_mask) {
    return static_cast<uint32_t>(channel_mask) <= 0xFFFF &&
           DrawSpriteColours<kMirrored>(image, x, y, GreyTable().colours,
                                        AddChannelOp{static_cast<uint16_t>(channel_mask)});
}

template <bool kMirrored>
bool DrawTintedColours(const uint8_t* image, int32_t x, int32_t y, int32_t tint) {
    const auto half = static_cast<uint16_t>((palette16[tint & 0xFF] >> 1) & half_mask);
    return half_mask <= 0xFFFF && SpriteColourHalvesFollow() &&
           DrawSpriteColours<kMirrored>(image, x, y, palette16, TintOp{half, static_cast<uint16_t>(half_mask)});
}

} // namespace

// --- The members ---------------------------------------------------------------------------

void DrawSpritePlain8(const uint8_t* image, int32_t x, int32_t y, int32_t) {
    DrawSprite<uint8_t, false>(image, x, y, Plain8{});
}
void DrawSpritePlainMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t) {
    DrawSprite<uint8_t, true>(image, x, y, Plain8{});
}
void DrawSpriteColourOffset8(const uint8_t* image, int32_t x, int32_t y, int32_t offset) {
    DrawSprite<uint8_t, false>(image, x, y, ColourOffset8{static_cast<uint8_t>(offset)});
}
void DrawSpriteColourOffsetMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t offset) {
    DrawSprite<uint8_t, true>(image, x, y, ColourOffset8{static_cast<uint8_t>(offset)});
}
void DrawSpriteTranslucent8(const uint8_t* image, int32_t x, int32_t y, int32_t) {
    DrawSprite<uint8_t, false>(image, x, y, Translucent8{});
}
void DrawSpriteTranslucentMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t) {
    DrawSprite<uint8_t, true>(image, x, y, Translucent8{});
}
void DrawSpriteSolidColour8(const uint8_t* image, int32_t x, int32_t y, int32_t colour) {
    DrawSprite<uint8_t, false>(image, x, y, SolidColour8{static_cast<uint8_t>(colour)});
}
void DrawSpriteSolidColourMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t colour) {
    DrawSprite<uint8_t, true>(image, x, y, SolidColour8{static_cast<uint8_t>(colour)});
}
// Row: the tint colour; column: the image colour.
void DrawSpriteTinted8(const uint8_t* image, int32_t x, int32_t y, int32_t tint) {
    DrawSprite<uint8_t, false>(image, x, y, Lookup8{blend_table[tint & 0xFF]});
}
void DrawSpriteTintedMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t tint) {
    DrawSprite<uint8_t, true>(image, x, y, Lookup8{blend_table[tint & 0xFF]});
}
void DrawSpriteColourMapped8(const uint8_t* image, int32_t x, int32_t y, int32_t row) {
    DrawSprite<uint8_t, false>(image, x, y, Lookup8{BrightnessRow8(row)});
}
void DrawSpriteColourMappedMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t row) {
    DrawSprite<uint8_t, true>(image, x, y, Lookup8{BrightnessRow8(row)});
}
void DrawSpriteShadow8(const uint8_t* image, int32_t x, int32_t y, int32_t) {
    DrawSprite<uint8_t, false>(image, x, y, Shadow8{});
}
void DrawSpriteShadowMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t) {
    DrawSprite<uint8_t, true>(image, x, y, Shadow8{});
}
void DrawSpriteBrightnessRamp8(const uint8_t* image, int32_t x, int32_t y, int32_t ramp) {
    DrawSprite<uint8_t, false>(image, x, y, BrightnessRamp8{ramp_colours[ramp & 3]});
}
void DrawSpriteBrightnessRampMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t ramp) {
    DrawSprite<uint8_t, true>(image, x, y, BrightnessRamp8{ramp_colours[ramp & 3]});
}
void DrawSpriteRemapped8(const uint8_t* image, int32_t x, int32_t y, int32_t player) {
    DrawSprite<uint8_t, false>(image, x, y, Lookup8{player_remap[player & 31]});
}
void DrawSpriteRemappedMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t player) {
    DrawSprite<uint8_t, true>(image, x, y, Lookup8{player_remap[player & 31]});
}
void f_nullsub_1(const uint8_t*, int32_t, int32_t, int32_t) {}

void DrawSpritePlain16(const uint8_t* image, int32_t x, int32_t y, int32_t) {
    if (!DrawSpriteColours<false>(image, x, y, palette16, CopyOp{})) DrawSprite<uint16_t, false>(image, x, y, Plain16{});
}
void DrawSpritePlainMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t) {
    if (!DrawSpriteColours<true>(image, x, y, palette16, CopyOp{})) DrawSprite<uint16_t, true>(image, x, y, Plain16{});
}
void DrawSpriteColourOffset16(const uint8_t* image, int32_t x, int32_t y, int32_t offset) {
    if (!DrawSpriteColours<false>(image, x, y, OffsetTable(offset).colours, CopyOp{}))
        DrawSprite<uint16_t, false>(image, x, y, ColourOffset16{static_cast<uint8_t>(offset)});
}
void DrawSpriteColourOffsetMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t offset) {
    if (!DrawSpriteColours<true>(image, x, y, OffsetTable(offset).colours, CopyOp{}))
        DrawSprite<uint16_t, true>(image, x, y, ColourOffset16{static_cast<uint8_t>(offset)});
}
void DrawSpriteTranslucent16(const uint8_t* image, int32_t x, int32_t y, int32_t) {
    if (!DrawTranslucentColours<false>(image, x, y)) DrawSprite<uint16_t, false>(image, x, y, Translucent16{half_mask});
}
void DrawSpriteTranslucentMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t) {
    if (!DrawTranslucentColours<true>(image, x, y)) DrawSprite<uint16_t, true>(image, x, y, Translucent16{half_mask});
}
void DrawSpriteSolidColour16(const uint8_t* image, int32_t x, int32_t y, int32_t colour) {
    DrawSpriteShape<false>(image, x, y, FillOp{palette16[colour & 0xFF]});
}
void DrawSpriteSolidColourMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t colour) {
    DrawSpriteShape<true>(image, x, y, FillOp{palette16[colour & 0xFF]});
}
void DrawSpriteTinted16(const uint8_t* image, int32_t x, int32_t y, int32_t tint) {
    if (!DrawTintedColours<false>(image, x, y, tint))
        DrawSprite<uint16_t, false>(image, x, y, Tinted16{(palette16[tint & 0xFF] >> 1) & half_mask});
}
void DrawSpriteTintedMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t tint) {
    if (!DrawTintedColours<true>(image, x, y, tint))
        DrawSprite<uint16_t, true>(image, x, y, Tinted16{(palette16[tint & 0xFF] >> 1) & half_mask});
}
void DrawSpriteColourMapped16(const uint8_t* image, int32_t x, int32_t y, int32_t row) {
    if (!DrawSpriteColours<false>(image, x, y, BrightnessRow16(row), CopyOp{}))
        DrawSprite<uint16_t, false>(image, x, y, Lookup16{BrightnessRow16(row)});
}
void DrawSpriteColourMappedMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t row) {
    if (!DrawSpriteColours<true>(image, x, y, BrightnessRow16(row), CopyOp{}))
        DrawSprite<uint16_t, true>(image, x, y, Lookup16{BrightnessRow16(row)});
}
void DrawSpriteShadow16(const uint8_t* image, int32_t x, int32_t y, int32_t) {
    DrawSpriteShape<false>(image, x, y, ShadowOp{static_cast<uint16_t>(half_mask)});
}
void DrawSpriteShadowMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t) {
    DrawSpriteShape<true>(image, x, y, ShadowOp{static_cast<uint16_t>(half_mask)});
}
void DrawSpriteBrightnessRamp16(const uint8_t* image, int32_t x, int32_t y, int32_t ramp) {
    if (!DrawRampColours<false>(image, x, y, ramp))
        DrawSprite<uint16_t, false>(image, x, y, BrightnessRamp16{ramp16_table[ramp & 3], quarter_mask});
}
void DrawSpriteBrightnessRampMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t ramp) {
    if (!DrawRampColours<true>(image, x, y, ramp))
        DrawSprite<uint16_t, true>(image, x, y, BrightnessRamp16{ramp16_table[ramp & 3], quarter_mask});
}
void DrawSpriteAdditive16(const uint8_t* image, int32_t x, int32_t y, int32_t channel_mask) {
    if (!DrawAdditiveColours<false>(image, x, y, channel_mask))
        DrawSprite<uint16_t, false>(image, x, y, Additive16{static_cast<uint32_t>(channel_mask)});
}
void DrawSpriteAdditiveMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t channel_mask) {
    if (!DrawAdditiveColours<true>(image, x, y, channel_mask))
        DrawSprite<uint16_t, true>(image, x, y, Additive16{static_cast<uint32_t>(channel_mask)});
}
void DrawSpriteRemapped16(const uint8_t* image, int32_t x, int32_t y, int32_t player) {
    if (!DrawSpriteColours<false>(image, x, y, RemapTable(player).colours, CopyOp{}))
        DrawSprite<uint16_t, false>(image, x, y, Remapped16{player_remap[player & 31]});
}
void DrawSpriteRemappedMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t player) {
    if (!DrawSpriteColours<true>(image, x, y, RemapTable(player).colours, CopyOp{}))
        DrawSprite<uint16_t, true>(image, x, y, Remapped16{player_remap[player & 31]});
}

// --- The slots -----------------------------------------------------------------------------

namespace {

using BlitterSet = SpriteBlitter[kSpriteBlitterSlots];

constexpr BlitterSet kBlitters8 = {
    DrawSpriteTranslucent8,         DrawSpriteTinted8,
    DrawSpriteSolidColour8,         DrawSpriteColourOffset8,
    DrawSpriteColourMapped8,        DrawSpriteShadow8,
    DrawSpriteBrightnessRamp8,      DrawSpritePlain8,
    f_nullsub_1,                    DrawSpriteRemapped8,
    DrawSpriteTranslucentMirrored8, DrawSpriteTintedMirrored8,
    DrawSpriteSolidColourMirrored8, DrawSpriteColourOffsetMirrored8,
    DrawSpriteColourMappedMirrored8, DrawSpriteShadowMirrored8,
    DrawSpriteBrightnessRampMirrored8, DrawSpritePlainMirrored8,
    f_nullsub_1,                    DrawSpriteRemappedMirrored8,
};

constexpr BlitterSet kBlitters16 = {
    DrawSpriteTranslucent16,         DrawSpriteTinted16,
    DrawSpriteSolidColour16,         DrawSpriteColourOffset16,
    DrawSpriteColourMapped16,        DrawSpriteShadow16,
    DrawSpriteBrightnessRamp16,      DrawSpritePlain16,
    DrawSpriteAdditive16,            DrawSpriteRemapped16,
    DrawSpriteTranslucentMirrored16, DrawSpriteTintedMirrored16,
    DrawSpriteSolidColourMirrored16, DrawSpriteColourOffsetMirrored16,
    DrawSpriteColourMappedMirrored16, DrawSpriteShadowMirrored16,
    DrawSpriteBrightnessRampMirrored16, DrawSpritePlainMirrored16,
    DrawSpriteAdditiveMirrored16,    DrawSpriteRemappedMirrored16,
};

} // namespace

// The 8-bit set until the first selection, so no slot is ever empty.
SpriteBlitter sprite_blitters[kSpriteBlitterSlots] = {
    DrawSpriteTranslucent8,         DrawSpriteTinted8,
    DrawSpriteSolidColour8,         DrawSpriteColourOffset8,
    DrawSpriteColourMapped8,        DrawSpriteShadow8,
    DrawSpriteBrightnessRamp8,      DrawSpritePlain8,
    f_nullsub_1,                    DrawSpriteRemapped8,
    DrawSpriteTranslucentMirrored8, DrawSpriteTintedMirrored8,
    DrawSpriteSolidColourMirrored8, DrawSpriteColourOffsetMirrored8,
    DrawSpriteColourMappedMirrored8, DrawSpriteShadowMirrored8,
    DrawSpriteBrightnessRampMirrored8, DrawSpritePlainMirrored8,
    f_nullsub_1,                    DrawSpriteRemappedMirrored8,
};

void SelectSpriteBlitters(int32_t depth) {
    const BlitterSet& set = depth == 8 ? kBlitters8 : kBlitters16;
    std::copy(std::begin(set), std::end(set), sprite_blitters);
}


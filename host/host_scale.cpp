// Scaling finished frames to the screen: where a frame lands for each scale
// kind, and the software scaler (nearest or linear) the presenter uses when
// no graphics card scales for it.
#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#define PELL2_X86 1
#endif

#include "host/host_display.h"
#include "host/host_vector.h"

namespace {

HostScaling scaling;

// --- Where each output pixel samples the frame ----------------------------------------
// Pixel centres line up: output pixel x of n covers frame positions
// (x + 1/2) * size / n. Nearest takes the frame pixel that position lies in;
// linear blends the two frame pixels whose centres lie around it, the weight
// of the second in 256ths (none at the frame's edges, which repeat).
struct Taps {
    uint32_t size = 0, out = 0;
    HostScaleFilter filter = HostScaleFilter::kNearest;
    std::vector<uint32_t> first, second;
    std::vector<uint16_t> weight;
    // Per output pixel the two weights, each four times (a channel each):
    // 256 - weight, then weight, as the vector loops multiply them.
    std::vector<uint16_t> lanes;

    const Taps& For(uint32_t from, uint32_t to, HostScaleFilter f) {
        if (from == size && to == out && f == filter && first.size() == to) return *this;
        size = from, out = to, filter = f;
        first.resize(to);
        second.resize(to);
        weight.resize(to);
        for (uint32_t i = 0; i < to; ++i) {
            if (f == HostScaleFilter::kNearest) {
                const uint64_t at = (2 * uint64_t{i} + 1) * from / (2 * uint64_t{to});
                first[i] = second[i] = uint32_t(std::min<uint64_t>(at, from - 1));
                weight[i] = 0;
                continue;
            }
            // In 256ths of a frame pixel, from the first pixel's centre.
            const int64_t at = int64_t((2 * uint64_t{i} + 1) * from * 256 / (2 * uint64_t{to})) - 128;
            if (at <= 0) {
                first[i] = second[i] = 0;
                weight[i] = 0;
            } else if (uint64_t(at >> 8) >= from - 1) {
                first[i] = second[i] = from - 1;
                weight[i] = 0;
            } else {
                first[i] = uint32_t(at >> 8);
                second[i] = first[i] + 1;
                weight[i] = uint16_t(at & 0xFF);
            }
        }
        lanes.resize(f == HostScaleFilter::kLinear ? size_t(to) * 8 : 0);
        for (size_t i = 0; i < lanes.size() / 8; ++i)
            for (int k = 0; k < 4; ++k) {
                lanes[8 * i + k] = uint16_t(256 - weight[i]);
                lanes[8 * i + 4 + k] = weight[i];
            }
        return *this;
    }
};

Taps columns, rows;

// Both pixels blended per channel: (a * (256 - w) + b * w + 128) >> 8. Two
// channels a multiply, in the two halves of a word; no half carries into
// the other, as 255 * 256 + 128 stays below 2^16.
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t v = 256 - w;
    const uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
    const uint32_t ag = ((a >> 8 & 0xFF00FFu) * v + (b >> 8 & 0xFF00FFu) * w + 0x800080u) & 0xFF00FF00u;
    return rb | ag;
}

void ColumnsNearest(const uint32_t* in, uint32_t* out, const Taps& t) {
    const uint32_t* at = t.first.data();
    const uint32_t n = t.out;
    uint32_t x = 0;
    for (; x + 4 <= n; x += 4) {
        out[x] = in[at[x]];
        out[x + 1] = in[at[x + 1]];
        out[x + 2] = in[at[x + 2]];
        out[x + 3] = in[at[x + 3]];
    }
    for (; x < n; ++x) out[x] = in[at[x]];
}

void ColumnsLinearPlain(const uint32_t* in, uint32_t* out, const Taps& t) {
    for (uint32_t x = 0; x < t.out; ++x) out[x] = Blend(in[t.first[x]], in[t.second[x]], t.weight[x]);
}

#ifdef PELL2_X86
// A frame row's channels widened to 16 bits, one pixel more at the end (the
// last again): the pixel pair of an output pixel is then one 16-byte load
// at its first pixel, whether or not the second is that one's neighbour (a
// pair at the edge has the weight 0 for its second).
std::vector<uint16_t> widened;

const uint16_t* Widen(const uint32_t* in, uint32_t n) {
    widened.resize((size_t(n) + 2) * 4);
    const __m128i zero = _mm_setzero_si128();
    uint32_t x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(widened.data() + 4 * x), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(widened.data() + 4 * x + 8), _mm_unpackhi_epi8(v, zero));
    }
    for (; x < n + 1; ++x) {
        const uint32_t p = in[x < n ? x : n - 1];
        for (int c = 0; c < 4; ++c) widened[4 * size_t(x) + c] = uint16_t(p >> (8 * c) & 0xFF);
    }
    return widened.data();
}

// Two output pixels a step: each one's pair multiplied by its two weights,
// the halves added.
void ColumnsLinearSse2(const uint32_t* in, uint32_t* out, const Taps& t) {
    const __m128i round = _mm_set1_epi16(128);
    const uint16_t* wide = Widen(in, t.size);
    const uint32_t* first = t.first.data();
    const uint16_t* lanes = t.lanes.data();
    auto product = [&](uint32_t x) {
        return _mm_mullo_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(wide + 4 * size_t(first[x]))),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + 8 * size_t(x))));
    };
    uint32_t x = 0;
    for (; x + 2 <= t.out; x += 2) {
        const __m128i pa = product(x), pb = product(x + 1);
        const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(pa, pb), _mm_unpackhi_epi64(pa, pb));
        const __m128i v = _mm_srli_epi16(_mm_add_epi16(sum, round), 8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(v, v));
    }
    for (; x < t.out; ++x) out[x] = Blend(in[first[x]], in[t.second[x]], t.weight[x]);
}

// Four output pixels a step: x and x + 2 in the low half, x + 1 and x + 3 in
// the high one, so that adding the halves of each pair leaves x and x + 1
// in the low half of the sum and x + 2 and x + 3 in the high one.
__attribute__((target("avx2"))) void ColumnsLinearAvx2(const uint32_t* in, uint32_t* out, const Taps& t) {
    const __m256i round = _mm256_set1_epi16(128);
    const uint16_t* wide = Widen(in, t.size);
    const uint32_t* first = t.first.data();
    const uint16_t* lanes = t.lanes.data();
    auto pixels = [&](uint32_t x) { return reinterpret_cast<const __m128i*>(wide + 4 * size_t(first[x])); };
    auto weights = [&](uint32_t x) { return reinterpret_cast<const __m128i*>(lanes + 8 * size_t(x)); };
    uint32_t x = 0;
    for (; x + 4 <= t.out; x += 4) {
        const __m256i pa = _mm256_mullo_epi16(_mm256_loadu2_m128i(pixels(x + 2), pixels(x)),
                                              _mm256_loadu2_m128i(weights(x + 2), weights(x)));
        const __m256i pb = _mm256_mullo_epi16(_mm256_loadu2_m128i(pixels(x + 3), pixels(x + 1)),
                                              _mm256_loadu2_m128i(weights(x + 3), weights(x + 1)));
        const __m256i sum = _mm256_add_epi16(_mm256_unpacklo_epi64(pa, pb), _mm256_unpackhi_epi64(pa, pb));
        const __m256i v = _mm256_srli_epi16(_mm256_add_epi16(sum, round), 8);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(packed));
    }
    for (; x < t.out; ++x) out[x] = Blend(in[first[x]], in[t.second[x]], t.weight[x]);
}
#endif

void ColumnsLinear(const uint32_t* in, uint32_t* out, const Taps& t) {
#ifdef PELL2_X86
    if (HostPixelVectorLevel() == HostVectorLevel::kAvx2) {
        ColumnsLinearAvx2(in, out, t);
        return;
    }
    if (HostPixelVectorLevel() != HostVectorLevel::kPlain) {
        ColumnsLinearSse2(in, out, t);
        return;
    }
#endif
    ColumnsLinearPlain(in, out, t);
}

void RowsBlendPlain(const uint32_t* a, const uint32_t* b, uint32_t* out, uint32_t n, uint32_t w) {
    for (uint32_t x = 0; x < n; ++x) out[x] = Blend(a[x], b[x], w);
}

#ifdef PELL2_X86
// Two rows blended four pixels a step, each channel widened to 16 bits.
void RowsBlendSse2(const uint32_t* a, const uint32_t* b, uint32_t* out, uint32_t n, uint32_t w) {
    const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(128);
    const __m128i wb = _mm_set1_epi16(int16_t(w)), wa = _mm_set1_epi16(int16_t(256 - w));
    uint32_t x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const __m128i lo = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), wa),
                                        _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wb)),
                          round),
            8);
        const __m128i hi = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), wa),
                                        _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), wb)),
                          round),
            8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    }
    for (; x < n; ++x) out[x] = Blend(a[x], b[x], w);
}
#endif

#ifdef PELL2_X86
// Eight pixels a step.
__attribute__((target("avx2"))) void RowsBlendAvx2(const uint32_t* a, const uint32_t* b, uint32_t* out, uint32_t n,
                                                   uint32_t w) {
    const __m256i zero = _mm256_setzero_si256(), round = _mm256_set1_epi16(128);
    const __m256i wb = _mm256_set1_epi16(int16_t(w)), wa = _mm256_set1_epi16(int16_t(256 - w));
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
        const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
        // The unpacks work within each half; the pack puts them back in place.
        const __m256i lo = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(pa, zero), wa),
                                              _mm256_mullo_epi16(_mm256_unpacklo_epi8(pb, zero), wb)),
                             round),
            8);
        const __m256i hi = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(pa, zero), wa),
                                              _mm256_mullo_epi16(_mm256_unpackhi_epi8(pb, zero), wb)),
                             round),
            8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(lo, hi));
    }
    for (; x < n; ++x) out[x] = Blend(a[x], b[x], w);
}
#endif

void RowsBlend(const uint32_t* a, const uint32_t* b, uint32_t* out, uint32_t n, uint32_t w) {
#ifdef PELL2_X86
    if (HostPixelVectorLevel() == HostVectorLevel::kAvx2) {
        RowsBlendAvx2(a, b, out, n, w);
        return;
    }
    if (HostPixelVectorLevel() != HostVectorLevel::kPlain) {
        RowsBlendSse2(a, b, out, n, w);
        return;
    }
#endif
    RowsBlendPlain(a, b, out, n, w);
}

// The frame's rows widened to the output's width, two at a time: the linear
// scaler's output rows move down the frame, each blending two of them.
struct WideRows {
    std::vector<uint32_t> pixels[2];
    int64_t row[2] = {-1, -1};

    void Reset(uint32_t width) {
        for (int i = 0; i < 2; ++i) {
            pixels[i].resize(width);
            row[i] = -1;
        }
    }
    const uint32_t* Get(const uint32_t* src, size_t pitch, uint32_t y, const Taps& t) {
        for (int i = 0; i < 2; ++i)
            if (row[i] == y) return pixels[i].data();
        // The slot of the row further up gives way.
        const int slot = row[0] == -1 ? 0 : row[1] == -1 ? 1 : (row[0] < row[1] ? 0 : 1);
        ColumnsLinear(src + size_t(y) * pitch, pixels[slot].data(), t);
        row[slot] = y;
        return pixels[slot].data();
    }
};
WideRows wide;

} // namespace

void HostSetScaling(const HostScaling& s) { scaling = s; }

const HostScaling& HostGetScaling() { return scaling; }

void HostFrameAspect(uint32_t width, uint32_t height, uint32_t* aw, uint32_t* ah) {
    const bool old_mode = (width == 320 && height == 200) || (width == 640 && height == 400);
    *aw = scaling.old_aspect && old_mode ? 4 : width;
    *ah = scaling.old_aspect && old_mode ? 3 : height;
}

HostFitRect HostFitFrame(const HostFrame& frame, uint32_t ow, uint32_t oh) {
    HostFitRect r{0, 0, int32_t(ow), int32_t(oh)};
    if (frame.width == 0 || frame.height == 0) return r;
    // A window shows its frame as the full screen does, within the client
    // area it names.
    if (!frame.full_screen) {
        if (frame.stretch_width) ow = std::min(frame.stretch_width, ow);
        if (frame.stretch_height) oh = std::min(frame.stretch_height, oh);
    }
    uint32_t aw, ah;
    HostFrameAspect(frame.width, frame.height, &aw, &ah);
    uint64_t w = ow, h = oh;
    if (scaling.kind != HostScaleKind::kStretch) {
        uint64_t factor = 0;
        if (scaling.kind == HostScaleKind::kInteger) {
            // Whole steps of the width; the height follows the shape shown
            // (whole steps too, but for the 4:3 look of the low modes).
            factor = std::min<uint64_t>(ow / frame.width, uint64_t{oh} * aw / (uint64_t{ah} * frame.width));
            w = uint64_t{frame.width} * factor;
            h = w * ah / aw;
        }
        if (factor == 0) {
            // As large as fits, its shape kept; a frame too large for whole
            // steps is shrunk so.
            if (uint64_t{ow} * ah <= uint64_t{oh} * aw) {
                w = ow;
                h = uint64_t{ow} * ah / aw;
            } else {
                h = oh;
                w = uint64_t{oh} * aw / ah;
            }
        }
    }
    r.width = int32_t(std::max<uint64_t>(w, 1));
    r.height = int32_t(std::max<uint64_t>(h, 1));
    r.x = int32_t((ow - std::min<uint64_t>(w, ow)) / 2);
    r.y = int32_t((oh - std::min<uint64_t>(h, oh)) / 2);
    return r;
}

HostRowSpan HostScaledRows(uint32_t src_h, uint32_t dst_h, HostScaleFilter filter, uint32_t first, uint32_t count) {
    if (count == 0 || src_h == 0 || dst_h == 0 || first >= src_h) return {0, 0};
    const Taps& t = rows.For(src_h, dst_h, filter);
    const uint32_t end = std::min(first + count, src_h);
    // A linear row reads the frame row above the one it starts at too.
    const uint32_t from = filter == HostScaleFilter::kLinear && first > 0 ? first - 1 : first;
    const uint32_t begin = uint32_t(std::lower_bound(t.first.begin(), t.first.end(), from) - t.first.begin());
    const uint32_t stop = uint32_t(std::lower_bound(t.first.begin(), t.first.end(), end) - t.first.begin());
    return {begin, stop - begin};
}

void HostScalePixels(const uint32_t* src, size_t src_pitch, uint32_t sw, uint32_t sh, uint32_t* out,
                     size_t out_pitch, uint32_t dw, uint32_t dh, HostScaleFilter filter, HostRowSpan span) {
    if (!src || !out || sw == 0 || sh == 0 || dw == 0 || dh == 0) return;
    const uint32_t end = std::min(span.first + span.count, dh);
    const Taps& across = columns.For(sw, dw, filter);
    const Taps& down = rows.For(sh, dh, filter);
    if (filter == HostScaleFilter::kNearest) {
        for (uint32_t y = span.first; y < end; ++y) {
            uint32_t* row = out + size_t(y) * out_pitch;
            // Rows from the same frame row are copies of the first.
            if (y > span.first && down.first[y] == down.first[y - 1])
                memcpy(row, row - out_pitch, size_t(dw) * 4);
            else
                ColumnsNearest(src + size_t(down.first[y]) * src_pitch, row, across);
        }
        return;
    }
    wide.Reset(dw);
    for (uint32_t y = span.first; y < end; ++y) {
        uint32_t* row = out + size_t(y) * out_pitch;
        const uint32_t* a = wide.Get(src, src_pitch, down.first[y], across);
        if (down.weight[y] == 0) {
            memcpy(row, a, size_t(dw) * 4);
            continue;
        }
        const uint32_t* b = wide.Get(src, src_pitch, down.second[y], across);
        RowsBlend(a, b, row, dw, down.weight[y]);
    }
}

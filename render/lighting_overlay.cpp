// Applies a view's light cells to its pixels: each pixel takes the light of
// its 8 x 8 block's four corners, interpolated, through the brightness table
// (8 bits, with a small ordered offset) or the wide light tables (16 bits,
// with an 8 x 8 ordered dither).
//
// The overlay touches every lit pixel of the frame, so it works a band of
// blocks at a time: each block's corners are read and its interpolation set
// up once; blocks left alone are passed over and runs of black blocks
// cleared row by row. In 16 bits the pixels of a run of lit blocks are lit
// sixteen or eight at a time in vector registers from the light tables' own
// formula; in 8 bits a run of blocks of one light level is looked up two
// pixels at a time in a table of pairs made from its two rows of the
// brightness table. The plain path, block by block, gives the same bytes.
// In 8 bits a band whose unlit pixels and light cells are those of the last
// frame's is given last frame's lit pixels back (a player standing in a dusk
// view).
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#define PELL2_X86 1
#endif

#include "host/host_vector.h"
#include "platform/display/display.h"
#include "platform/display/render_target.h"
#include "render/colour_tables_internal.h"
#include "render/light_grid.h"
#include "render/lighting_overlay.h"
#include "render/palette.h"
#include "render/render_types.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "render/tile_layers.h"
#include "render/viewports.h"

const uint8_t light_dither_matrix[8][8] = {
    {0, 11, 2, 14, 0, 12, 3, 15}, {7, 3, 10, 6, 8, 4, 11, 7}, {1, 13, 0, 12, 2, 14, 1, 12},
    {9, 5, 8, 4, 10, 6, 9, 5},    {0, 11, 3, 14, 0, 11, 3, 14}, {8, 4, 10, 6, 7, 3, 10, 6},
    {2, 13, 1, 12, 2, 13, 0, 12}, {9, 6, 9, 5, 9, 5, 8, 4},
};
uint32_t light_dither_565[8][8];
uint32_t light_dither_555[8][8];

namespace {

constexpr int32_t kUnchanged = 64;
constexpr int32_t kBlock = 8;

// Offsets are kept apart from each other's sign: a(v) = v, or -v - 1 below 0.
int32_t Spread(int32_t v) { return v >= 0 ? v : -v - 1; }

struct Corners {
    int32_t tl, tr, bl, br;
};
static_assert(sizeof(Corners) == 16);

// L(x, y) in 8.8: row y starts at tl << 8 + y dy and steps by dx + y dxy.
struct Interpolation {
    int32_t dx, dy, dxy;
    explicit Interpolation(const Corners& c)
        : dx((c.tr - c.tl) << 5), dy((c.bl - c.tl) << 5), dxy((c.tl + c.br - c.tr - c.bl) * 4) {}
};

// One row of a block, a pair of pixels at a time: the even pixel with its
// offset, the odd one with its own, the light stepping on by step a pixel.
// A whole row (width kBlock) has a fixed count, so it is laid out unrolled.
template <int32_t kWidth>
void LightRow8(uint8_t* p, int32_t light, int32_t step, int32_t even, int32_t odd, int32_t w = kWidth) {
    const int32_t width = kWidth ? kWidth : w;
    for (int32_t x = 0; x < width; x += 2, light += 2 * step) {
        p[x] = brightness_table[(light >> 8) + even][p[x]];
        if (kWidth || x + 1 < width) p[x + 1] = brightness_table[((light + step) >> 8) + odd][p[x + 1]];
    }
}

void LightBlock8(uint8_t* block, int32_t pitch, int32_t w, int32_t h, const Corners& c) {
    const Interpolation in(c);
    const int32_t s = Spread(in.dx) + Spread(in.dy) + 0x200;
    for (int32_t y = 0; y < h; ++y) {
        // The 2 x 2 pattern follows the rows still to draw, as the band is walked.
        const bool even_left = ((h - y) & 1) == 0;
        const int32_t even = even_left ? 0 : ((s >> 1) * 3) >> 8, odd = even_left ? s >> 8 : s >> 9;
        const int32_t light = (c.tl << 8) + y * in.dy;
        const int32_t step = in.dx + y * in.dxy;
        uint8_t* p = block + y * pitch;
        if (w == kBlock) LightRow8<kBlock>(p, light, step, even, odd);
        else LightRow8<0>(p, light, step, even, odd, w);
    }
}

// The dither of one block, each channel's part on its own.
struct Dither16 {
    int16_t red[kBlock][kBlock], green[kBlock][kBlock], blue[kBlock][kBlock];
    explicit Dither16(const uint32_t (&words)[kBlock][kBlock]) {
        for (int32_t y = 0; y < kBlock; ++y)
            for (int32_t x = 0; x < kBlock; ++x) {
                red[y][x] = static_cast<int16_t>(words[y][x] >> 20 & 0x3FF);
                green[y][x] = static_cast<int16_t>(words[y][x] >> 10 & 0x3FF);
                blue[y][x] = static_cast<int16_t>(words[y][x] & 0x3FF);
            }
    }
};

// One channel at light level i: the light table's entry plus the dither.
// Every term stays below 2^15, so the sums fit the 16-bit lanes.
inline int16_t LitChannel(int16_t i, int16_t whiten, int16_t value, int16_t dither) {
    const int16_t v = static_cast<int16_t>(((i * value) >> 1) + whiten);
    return static_cast<int16_t>((v < kLightTableCap ? v : kLightTableCap) + dither);
}

// Eight pixels of a block row. light is L at the row's first pixel, step its
// change per pixel; L stays within 0 .. 127 << 8 inside a block, so it is
// exact in 16 bits even where x * step alone is not.
template <bool is555>
void LightRow16(uint16_t* pixels, int32_t light, int32_t step, const Dither16& d, int32_t y) {
    uint16_t out[kBlock];
    for (int32_t x = 0; x < kBlock; ++x) {
        const auto L = static_cast<uint16_t>(light + x * step);
        const auto i = static_cast<int16_t>(L >> 9);
        const auto above = static_cast<int16_t>(i - 31);
        const auto whiten = static_cast<int16_t>(i > 32 ? (above * above) >> 1 : 0);
        const uint16_t v = pixels[x];
        const auto r = static_cast<int16_t>(is555 ? (v >> 10) & 31 : v >> 11);
        const auto g = static_cast<int16_t>(is555 ? (v >> 5) & 31 : (v >> 6) & 31);
        const auto b = static_cast<int16_t>(v & 31);
        const int16_t lr = LitChannel(i, whiten, r, d.red[y][x]);
        const int16_t lg = LitChannel(i, whiten, g, d.green[y][x]);
        const int16_t lb = LitChannel(i, whiten, b, d.blue[y][x]);
        // The fields' top bits: 5 of red and blue, 5 (555) or 6 (565) of green.
        out[x] = is555 ? static_cast<uint16_t>((lr >> 4) << 10 | (lg >> 4) << 5 | lb >> 4)
                       : static_cast<uint16_t>((lr >> 4) << 11 | (lg >> 3) << 5 | lb >> 4);
    }
    memcpy(pixels, out, sizeof out);
}

template <bool is555>
void LightBlock16(uint8_t* block, int32_t pitch, int32_t w, int32_t h, const Corners& c, const Dither16& d) {
    const Interpolation in(c);
    for (int32_t y = 0; y < h; ++y) {
        const int32_t light = (c.tl << 8) + y * in.dy;
        const int32_t step = in.dx + y * in.dxy;
        auto* p = reinterpret_cast<uint16_t*>(block + y * pitch);
        if (w == kBlock) {
            LightRow16<is555>(p, light, step, d, y);
        } else {
            // A block cut by the view's edge: its row is lit in a copy.
            uint16_t row[kBlock] = {};
            memcpy(row, p, static_cast<size_t>(w) * 2);
            LightRow16<is555>(row, light, step, d, y);
            memcpy(p, row, static_cast<size_t>(w) * 2);
        }
    }
}

template <int bits, bool is555>
void LightViewPlain(int32_t width, int32_t height) {
    const int32_t pitch = render_target.pitch;
    const Dither16 dither(is555 ? light_dither_555 : light_dither_565);
    for (int32_t band = 0; kBlock * band < height; ++band) {
        const int32_t h = std::min(kBlock, height - kBlock * band);
        const uint8_t* top = light_grid + (band + 2) * kLightGridPitch + 2;
        const uint8_t* bottom = top + kLightGridPitch;
        uint8_t* row = render_target.pixels + kBlock * band * pitch;
        for (int32_t col = 0; kBlock * col < width; ++col) {
            // Cells past 127 (primed from a damaged level value) would leave the tables.
            const Corners c{std::min<int32_t>(top[col], 127), std::min<int32_t>(top[col + 1], 127),
                            std::min<int32_t>(bottom[col], 127), std::min<int32_t>(bottom[col + 1], 127)};
            if (c.tl == kUnchanged && c.tr == kUnchanged && c.bl == kUnchanged && c.br == kUnchanged) continue;
            const int32_t w = std::min(kBlock, width - kBlock * col);
            uint8_t* block = row + kBlock * col * (bits / 8);
            if ((c.tl | c.tr | c.bl | c.br) == 0) {
                // A whole row of a block is one fixed-size store.
                if (w == kBlock)
                    for (int32_t y = 0; y < h; ++y) memset(block + y * pitch, 0, kBlock * (bits / 8));
                else
                    for (int32_t y = 0; y < h; ++y) memset(block + y * pitch, 0, static_cast<size_t>(w * (bits / 8)));
            } else if (bits == 16) {
                LightBlock16<is555>(block, pitch, w, h, c, dither);
            } else {
                LightBlock8(block, pitch, w, h, c);
            }
        }
    }
}

// --- Bands ---------------------------------------------------------------------------------

constexpr int32_t kMaxBlocks = kLightGridPitch;
constexpr int32_t kMaxLanes = kMaxBlocks * kBlock;

enum class BlockKind : uint8_t { kLeft, kBlack, kFlat, kLit };

// One band's blocks, each worked out once: left alone, black, of one light
// level all over (flat), or lit by interpolation.
struct Band {
    int32_t blocks = 0, h = 0;
    BlockKind kind[kMaxBlocks];
    Corners corners[kMaxBlocks];
    int32_t width[kMaxBlocks];
};

// How many flat blocks of each level the view had, counted as its bands are
// read: the level most of them share is the one whose pairs the next frame
// makes (the cells change little from frame to frame).
struct FlatCounts {
    int32_t count[128] = {};
    int32_t blocks = 0;
    void Clear() {
        memset(count, 0, sizeof count);
        blocks = 0;
    }
    // The level at least half the blocks had, or -1.
    int32_t Common() const {
        int32_t best = -1;
        for (int32_t c = 1; c < 128; ++c)
            if (c != kUnchanged && count[c] > 0 && (best < 0 || count[c] > count[best])) best = c;
        return best >= 0 && 2 * count[best] >= blocks ? best : -1;
    }
};

// A band whose every corner is 64 is left as drawn without looking at its blocks.
bool BandLeftAlone(int32_t band, int32_t width) {
    static const uint8_t unchanged[kLightGridPitch] = {
#define PELL2_64x8 64, 64, 64, 64, 64, 64, 64, 64
#define PELL2_64x32 PELL2_64x8, PELL2_64x8, PELL2_64x8, PELL2_64x8
        PELL2_64x32, PELL2_64x32, PELL2_64x32, PELL2_64x32
#undef PELL2_64x32
#undef PELL2_64x8
    };
    const uint8_t* top = light_grid + (band + 2) * kLightGridPitch + 2;
    const size_t corners = static_cast<size_t>((width + kBlock - 1) / kBlock + 1);
    return memcmp(top, unchanged, corners) == 0 && memcmp(top + kLightGridPitch, unchanged, corners) == 0;
}

// Whether a band's corners, n on its top edge and n on its bottom, are all one value.
// (Each equal to the next, and the bottom to the top.)
bool UniformBand(const uint8_t* top, const uint8_t* bottom, int32_t n) {
    return memcmp(top, top + 1, static_cast<size_t>(n - 1)) == 0 && memcmp(top, bottom, static_cast<size_t>(n)) == 0;
}

void ReadBand(Band* b, int32_t band, int32_t width, int32_t height, FlatCounts* flats) {
    b->h = std::min(kBlock, height - kBlock * band);
    b->blocks = (width + kBlock - 1) / kBlock;
    flats->blocks += b->blocks;
    const uint8_t* top = light_grid + (band + 2) * kLightGridPitch + 2;
    const uint8_t* bottom = top + kLightGridPitch;
    if (b->blocks > 0 && UniformBand(top, bottom, b->blocks + 1)) {
        // Away from the lights a dusk band is one level from end to end.
        const int32_t c = std::min<int32_t>(top[0], 127);
        const BlockKind kind = c == kUnchanged ? BlockKind::kLeft : c == 0 ? BlockKind::kBlack : BlockKind::kFlat;
        for (int32_t col = 0; col < b->blocks; ++col) {
            b->corners[col] = Corners{c, c, c, c};
            b->width[col] = kBlock;
            b->kind[col] = kind;
        }
        b->width[b->blocks - 1] = width - kBlock * (b->blocks - 1);
        flats->count[c] += b->blocks;
        return;
    }
    int32_t col = 0;
#ifdef PELL2_X86
    // Sixteen blocks a step: their corners, kinds and widths in lanes.
    const __m128i top_cell = _mm_set1_epi8(127), left = _mm_set1_epi8(kUnchanged), zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1), lit = _mm_set1_epi8(static_cast<char>(BlockKind::kLit));
    for (; col + 16 <= b->blocks; col += 16) {
        const auto cells = [](const uint8_t* at, __m128i cap) {
            return _mm_min_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), cap);
        };
        const __m128i tl = cells(top + col, top_cell), tr = cells(top + col + 1, top_cell);
        const __m128i bl = cells(bottom + col, top_cell), br = cells(bottom + col + 1, top_cell);
        const __m128i flat =
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(tl, tr), _mm_cmpeq_epi8(tl, bl)), _mm_cmpeq_epi8(tl, br));
        // kLit (3), less one when flat, one more when black or left, one more when left.
        const __m128i is_left = _mm_cmpeq_epi8(tl, left);
        const __m128i black_or_left = _mm_or_si128(_mm_cmpeq_epi8(tl, zero), is_left);
        __m128i kind = _mm_sub_epi8(lit, _mm_and_si128(flat, one));
        kind = _mm_sub_epi8(kind, _mm_and_si128(_mm_and_si128(flat, black_or_left), one));
        kind = _mm_sub_epi8(kind, _mm_and_si128(_mm_and_si128(flat, is_left), one));
        static_assert(sizeof(BlockKind) == 1 && static_cast<int>(BlockKind::kLeft) == 0 &&
                      static_cast<int>(BlockKind::kBlack) == 1 && static_cast<int>(BlockKind::kFlat) == 2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b->kind + col), kind);
        // Each block's four corners as bytes tl, tr, bl, br, then as words.
        const __m128i top_pairs[2] = {_mm_unpacklo_epi8(tl, tr), _mm_unpackhi_epi8(tl, tr)};
        const __m128i bottom_pairs[2] = {_mm_unpacklo_epi8(bl, br), _mm_unpackhi_epi8(bl, br)};
        for (int32_t half = 0; half < 2; ++half) {
            const __m128i quads[2] = {_mm_unpacklo_epi16(top_pairs[half], bottom_pairs[half]),
                                      _mm_unpackhi_epi16(top_pairs[half], bottom_pairs[half])};
            for (int32_t q = 0; q < 2; ++q) {
                const __m128i lo = _mm_unpacklo_epi8(quads[q], zero), hi = _mm_unpackhi_epi8(quads[q], zero);
                Corners* at = b->corners + col + 8 * half + 4 * q;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_unpacklo_epi16(lo, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 1), _mm_unpackhi_epi16(lo, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 2), _mm_unpacklo_epi16(hi, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 3), _mm_unpackhi_epi16(hi, zero));
            }
        }
        for (int32_t k = 0; k < 16; ++k) b->width[col + k] = kBlock;
        alignas(16) uint8_t levels[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(levels), tl);
        for (auto flats_left = static_cast<uint32_t>(_mm_movemask_epi8(flat)); flats_left; flats_left &= flats_left - 1)
            ++flats->count[levels[std::countr_zero(flats_left)]];
    }
    if (col == b->blocks) {
        b->width[col - 1] = width - kBlock * (col - 1);
        return;
    }
#endif
    // Flat blocks are counted a run of one level at a time.
    int32_t run_level = 0, run = 0;
    for (; col < b->blocks; ++col) {
        const Corners c{std::min<int32_t>(top[col], 127), std::min<int32_t>(top[col + 1], 127),
                        std::min<int32_t>(bottom[col], 127), std::min<int32_t>(bottom[col + 1], 127)};
        b->corners[col] = c;
        b->width[col] = std::min(kBlock, width - kBlock * col);
        const bool flat = c.tl == c.tr && c.tl == c.bl && c.tl == c.br;
        b->kind[col] = flat && c.tl == kUnchanged ? BlockKind::kLeft
                       : flat && c.tl == 0        ? BlockKind::kBlack
                       : flat                     ? BlockKind::kFlat
                                                  : BlockKind::kLit;
        if (!flat) continue;
        if (c.tl != run_level) {
            flats->count[run_level] += run;
            run_level = c.tl;
            run = 0;
        }
        ++run;
    }
    flats->count[run_level] += run;
}

// The blocks from col on while pred holds: their end.
template <class Pred>
int32_t RunEnd(const Band& b, int32_t col, Pred pred) {
    while (col < b.blocks && pred(col)) ++col;
    return col;
}

// Runs of black blocks, a row of the run at a time.
void ClearBlackRuns(const Band& b, uint8_t* row, int32_t pitch, int32_t bytes_per_pixel) {
    for (int32_t col = 0; col < b.blocks;) {
        if (b.kind[col] != BlockKind::kBlack) {
            ++col;
            continue;
        }
        const int32_t end = RunEnd(b, col, [&](int32_t c) { return b.kind[c] == BlockKind::kBlack; });
        int32_t bytes = 0;
        for (int32_t c = col; c < end; ++c) bytes += b.width[c] * bytes_per_pixel;
        uint8_t* p = row + kBlock * col * bytes_per_pixel;
        for (int32_t y = 0; y < b.h; ++y) memset(p + y * pitch, 0, static_cast<size_t>(bytes));
        col = end;
    }
}

// --- 8 bits --------------------------------------------------------------------------------

// A flat block of light c: its even and odd pixels take rows c and c + 2 of
// the brightness table on rows with an even count of rows left in the band,
// rows c + 3 and c + 1 on the others (the plain path's pattern for a block
// without gradient).
struct FlatRows {
    int32_t even, odd;
};
FlatRows FlatRowsOf(int32_t c, bool even_left) {
    constexpr int32_t s = 0x200; // no gradient
    return even_left ? FlatRows{c, c + (s >> 8)} : FlatRows{c + (((s >> 1) * 3) >> 8), c + (s >> 9)};
}

// Pixel pairs of one light level: entry (b << 8 | a) holds a through the
// even row and b through the odd row, as one little-endian word. Made for
// the level most of a view shows, kept while the table's rows stay as they were.
struct PairRows {
    int32_t level = -1;
    uint8_t rows[4][256];
    uint16_t pairs[2][65536]; // [0]: rows with an even count left
};
PairRows pair_rows;

void FillPairs(uint16_t* out, const uint8_t* even, const uint8_t* odd) {
    for (int32_t b = 0; b < 256; ++b) {
        const auto high = static_cast<uint16_t>(odd[b] << 8);
        for (int32_t a = 0; a < 256; ++a) out[b << 8 | a] = static_cast<uint16_t>(high | even[a]);
    }
}

// The pair tables of level c, made or found; false when c's rows lie past the table.
bool PrepareLevelPairs(int32_t c) {
    if (c < 0 || c + 3 >= 182) return false;
    const uint8_t(*rows)[256] = &brightness_table[c];
    if (pair_rows.level == c && memcmp(pair_rows.rows, rows, sizeof pair_rows.rows) == 0) return true;
    memcpy(pair_rows.rows, rows, sizeof pair_rows.rows);
    for (int even_left = 0; even_left < 2; ++even_left) {
        const FlatRows r = FlatRowsOf(c, even_left == 0);
        FillPairs(pair_rows.pairs[even_left], brightness_table[r.even], brightness_table[r.odd]);
    }
    pair_rows.level = c;
    return true;
}

void LightFlatRow8(uint8_t* p, int32_t n, const uint8_t* even, const uint8_t* odd) {
    int32_t x = 0;
    for (; x + 2 <= n; x += 2) {
        p[x] = even[p[x]];
        p[x + 1] = odd[p[x + 1]];
    }
    if (x < n) p[x] = even[p[x]];
}

// Eight pixels (four pairs, from an even one) looked up.
[[gnu::always_inline]] inline uint64_t LightEight(uint64_t v, const uint16_t* pairs) {
    return uint64_t{pairs[v & 0xFFFF]} | uint64_t{pairs[(v >> 16) & 0xFFFF]} << 16 |
           uint64_t{pairs[(v >> 32) & 0xFFFF]} << 32 | uint64_t{pairs[v >> 48]} << 48;
}

#ifdef PELL2_X86
// Sixteen pixels at p looked up, given the sixteen before them (in, out):
// as those when the same, else two runs of eight (the second as the first
// when the same).
[[gnu::always_inline]] inline void LightSixteen(uint8_t* p, const uint16_t* pairs, __m128i* last_in, __m128i* last_out) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, *last_in)) != 0xFFFF) {
        uint64_t lo, hi;
        memcpy(&lo, p, 8);
        memcpy(&hi, p + 8, 8);
        // Each pair's lit word put straight into its lane.
        __m128i out = _mm_cvtsi32_si128(pairs[lo & 0xFFFF]);
        out = _mm_insert_epi16(out, pairs[(lo >> 16) & 0xFFFF], 1);
        out = _mm_insert_epi16(out, pairs[(lo >> 32) & 0xFFFF], 2);
        out = _mm_insert_epi16(out, pairs[lo >> 48], 3);
        out = _mm_insert_epi16(out, pairs[hi & 0xFFFF], 4);
        out = _mm_insert_epi16(out, pairs[(hi >> 16) & 0xFFFF], 5);
        out = _mm_insert_epi16(out, pairs[(hi >> 32) & 0xFFFF], 6);
        out = _mm_insert_epi16(out, pairs[hi >> 48], 7);
        *last_in = v;
        *last_out = out;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), *last_out);
}

// Sixteen pixels a step, each pair's lit word loaded straight into its lane.
// No compare with the group before: on frames of tiles most groups differ
// from it, and the compare's missed branches cost what the repeats save.
__attribute__((target("avx2"))) int32_t LightFlatRowPairsAvx2(uint8_t* p, int32_t n, const uint16_t* pairs) {
    int32_t x = 0;
    const auto four = [pairs](uint64_t q) {
        __m128i out = _mm_cvtsi32_si128(pairs[q & 0xFFFF]);
        out = _mm_insert_epi16(out, pairs[(q >> 16) & 0xFFFF], 1);
        out = _mm_insert_epi16(out, pairs[(q >> 32) & 0xFFFF], 2);
        return _mm_insert_epi16(out, pairs[q >> 48], 3);
    };
    for (; x + 16 <= n; x += 16) {
        uint64_t lo, hi;
        memcpy(&lo, p + x, 8);
        memcpy(&hi, p + x + 8, 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x), _mm_unpacklo_epi64(four(lo), four(hi)));
    }
    return x;
}
#endif

void LightFlatRowPairs(uint8_t* p, int32_t n, const uint16_t* pairs, const uint8_t* even) {
    int32_t x = 0;
#ifdef PELL2_X86
    if (HostPixelVectorLevel() == HostVectorLevel::kAvx2) {
        x = LightFlatRowPairsAvx2(p, n, pairs);
    } else {
        // Sixteen pixels as the sixteen before them (the dark runs of a dusk
        // frame) come out as those did, tested in one compare.
        __m128i last_in = _mm_setzero_si128(), last_out = _mm_set1_epi16(static_cast<int16_t>(pairs[0]));
        for (; x + 16 <= n; x += 16) LightSixteen(p + x, pairs, &last_in, &last_out);
    }
#endif
    // Eight pixels as the eight before them (a run of one colour, a pattern)
    // come out as those did.
    uint64_t last_in = 0, last_out = uint64_t{pairs[0]} * 0x0001000100010001u;
    for (; x + 8 <= n; x += 8) {
        uint64_t v;
        memcpy(&v, p + x, 8);
        if (v != last_in) {
            last_in = v;
            last_out = LightEight(v, pairs);
        }
        memcpy(p + x, &last_out, 8);
    }
    for (; x + 2 <= n; x += 2) {
        uint16_t v;
        memcpy(&v, p + x, 2);
        v = pairs[v];
        memcpy(p + x, &v, 2);
    }
    if (x < n) p[x] = even[p[x]];
}

// A run of n pixels of flat level c, its rows of the band from the top.
void LightFlatRun8(uint8_t* p, int32_t n, int32_t h, int32_t pitch, int32_t c, int32_t paired_level) {
    for (int32_t y = 0; y < h; ++y, p += pitch) {
        const bool even_left = ((h - y) & 1) == 0;
        const FlatRows r = FlatRowsOf(c, even_left);
        if (c == paired_level) LightFlatRowPairs(p, n, pair_rows.pairs[even_left ? 0 : 1], brightness_table[r.even]);
        else LightFlatRow8(p, n, brightness_table[r.even], brightness_table[r.odd]);
    }
}

#ifdef PELL2_X86
// A whole block of a gradient, eight pixels of a row a step: each pixel's
// entry of the brightness table, (row << 8) + pixel, worked out in 16-bit
// lanes, then looked up one by one. L stays within 0 .. 127 << 8 inside a
// block (exact in 16 bits, as in the 16-bit path) and the row with its offset
// below 182, so the entry fits a lane.
void LightBlock8Lanes(uint8_t* block, int32_t pitch, int32_t h, const Corners& c) {
    const Interpolation in(c);
    const int32_t s = Spread(in.dx) + Spread(in.dy) + 0x200;
    const __m128i x = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    __m128i light = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(c.tl << 8)),
                                  _mm_mullo_epi16(x, _mm_set1_epi16(static_cast<int16_t>(in.dx))));
    const __m128i step = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(in.dy)),
                                       _mm_mullo_epi16(x, _mm_set1_epi16(static_cast<int16_t>(in.dxy))));
    // The even and odd pixels' offsets on rows with an even count left, and on the others.
    const auto pair = [](int32_t even, int32_t odd) {
        return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(odd) << 16 | static_cast<uint32_t>(even)));
    };
    const __m128i offsets[2] = {pair(0, s >> 8), pair(((s >> 1) * 3) >> 8, s >> 9)};
    const uint8_t* table = &brightness_table[0][0];
    alignas(16) uint16_t entry[kBlock];
    for (int32_t y = 0; y < h; ++y, block += pitch, light = _mm_add_epi16(light, step)) {
        const __m128i level = _mm_add_epi16(_mm_srli_epi16(light, 8), offsets[(h - y) & 1]);
        uint64_t bytes;
        memcpy(&bytes, block, 8);
        const __m128i v = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<int64_t>(bytes)), _mm_setzero_si128());
        _mm_store_si128(reinterpret_cast<__m128i*>(entry), _mm_or_si128(_mm_slli_epi16(level, 8), v));
        uint64_t out = 0;
#pragma GCC unroll 8
        for (int32_t k = 0; k < kBlock; ++k) out |= uint64_t{table[entry[k]]} << (8 * k);
        memcpy(block, &out, 8);
    }
}
#endif

void LightBand8(const Band& b, uint8_t* row, int32_t pitch, int32_t paired_level) {
    ClearBlackRuns(b, row, pitch, 1);
    for (int32_t col = 0; col < b.blocks;) {
        const BlockKind kind = b.kind[col];
        if (kind == BlockKind::kLit) {
#ifdef PELL2_X86
            if (b.width[col] == kBlock) LightBlock8Lanes(row + kBlock * col, pitch, b.h, b.corners[col]);
            else
#endif
                LightBlock8(row + kBlock * col, pitch, b.width[col], b.h, b.corners[col]);
            ++col;
            continue;
        }
        if (kind != BlockKind::kFlat) {
            ++col;
            continue;
        }
        // A run of flat blocks of one level, a row at a time.
        const int32_t c = b.corners[col].tl;
        const int32_t end =
            RunEnd(b, col, [&](int32_t k) { return b.kind[k] == BlockKind::kFlat && b.corners[k].tl == c; });
        int32_t n = 0;
        for (int32_t k = col; k < end; ++k) n += b.width[k];
        LightFlatRun8(row + kBlock * col, n, b.h, pitch, c, paired_level);
        col = end;
    }
}

// --- Bands kept from the frames before -------------------------------------------------------

#ifdef PELL2_X86
// Whether the n pixels at p are those at before, p given those at after when
// they are. Stops at the first 128 bytes that differ; the tail goes through
// memcmp. The copy follows the compare so the row is still in the cache.
__attribute__((target("avx2"))) bool PutBackIfSameAvx2(uint8_t* p, const uint8_t* before, const uint8_t* after,
                                                       size_t n) {
    size_t x = 0;
    for (; x + 128 <= n; x += 128) {
        const auto* a = reinterpret_cast<const __m256i*>(p + x);
        const auto* b = reinterpret_cast<const __m256i*>(before + x);
        __m256i d = _mm256_xor_si256(_mm256_loadu_si256(a), _mm256_loadu_si256(b));
        for (int32_t i = 1; i < 4; ++i)
            d = _mm256_or_si256(d, _mm256_xor_si256(_mm256_loadu_si256(a + i), _mm256_loadu_si256(b + i)));
        if (!_mm256_testz_si256(d, d)) return false;
    }
    if (x < n && memcmp(p + x, before + x, n - x) != 0) return false;
    x = 0;
    for (; x + 32 <= n; x += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + x),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(after + x)));
    if (x < n) memcpy(p + x, after + x, n - x);
    return true;
}
#endif

bool PutBackIfSame(uint8_t* p, const uint8_t* before, const uint8_t* after, size_t n) {
#ifdef PELL2_X86
    if (HostPixelVectorLevel() == HostVectorLevel::kAvx2) return PutBackIfSameAvx2(p, before, after, n);
#endif
    if (memcmp(p, before, n) != 0) return false;
    memcpy(p, after, n);
    return true;
}

// A band's lit pixels are a function of its unlit pixels, its light cells and
// the brightness table alone. A player standing in a dusk view changes few
// bands from one frame to the next, so each view keeps its last unlit and lit
// bands and their cells: a band whose pixels and cells are as they were is
// compared and copied instead of looked up pixel by pixel.
class KeptBands {
public:
    // The kept bands of the view at pixels (width x height, pitch apart).
    static KeptBands& Of(uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) {
        for (KeptBands& v : views_)
            if (v.pixels_ == pixels && v.pitch_ == pitch && v.width_ == width && v.height_ == height) return v;
        KeptBands& v = views_[next_];
        next_ = (next_ + 1) % kViews;
        v.Reset(pixels, pitch, width, height);
        return v;
    }

    // Every view's bands forgotten when the brightness table is not the one
    // they were lit through; checked on each frame that reuses or keeps bands.
    static void CheckTable() {
        static uint8_t table[sizeof brightness_table];
        static bool table_kept = false;
        if (table_kept && memcmp(table, brightness_table, sizeof table) == 0) return;
        memcpy(table, brightness_table, sizeof table);
        table_kept = true;
        for (KeptBands& v : views_) v.seen_.assign(v.seen_.size(), false);
    }

    // The frame starts, the view's main layer at pixel (x, y). A view whose
    // main layer moved since its last frame (scrolling) finds none of its
    // bands as they were: it neither compares nor keeps them, and forgets
    // those it kept, so the first frame it stands still keeps them afresh.
    void BeginFrame(int32_t x, int32_t y) {
        moved_ = positioned_ && (x != x_ || y != y_);
        positioned_ = true;
        x_ = x;
        y_ = y;
        if (moved_) seen_.assign(seen_.size(), false);
    }
    // Whether this frame's bands are compared and kept. A frame that found
    // none of its kept bands as they were (far layers scrolling by
    // themselves) rests it for 15 frames, so such a view pays for the
    // keeping one frame in sixteen.
    bool Active() const { return rest_ == 0 && !moved_; }
    void EndFrame() {
        if (rest_ > 0) --rest_;
        else if (tried_ > 0 && reused_ == 0) rest_ = 15;
        tried_ = reused_ = 0;
    }

    // Band k (rows from row, h of them) put back as it was lit last time,
    // when its pixels and cells are the same; false when it is to be lit.
    bool Reuse(int32_t k, uint8_t* row, int32_t h, const uint8_t* top) {
        if (!seen_[k]) return false;
        ++tried_;
        if (memcmp(Cells(k), top, cells_) != 0 ||
            memcmp(Cells(k) + cells_, top + kLightGridPitch, cells_) != 0)
            return false;
        // Each row compared and, when the same, given its lit pixels while it
        // is at hand; a row that differs puts the rows before it back.
        const auto n = static_cast<size_t>(width_);
        for (int32_t y = 0; y < h; ++y) {
            if (!PutBackIfSame(row + y * pitch_, Row(before_, k, y), Row(after_, k, y), n)) {
                for (int32_t r = 0; r < y; ++r) memcpy(row + r * pitch_, Row(before_, k, r), n);
                return false;
            }
        }
        ++reused_;
        return true;
    }

    // Band k before it is lit, and after.
    void KeepUnlit(int32_t k, const uint8_t* row, int32_t h, const uint8_t* top) {
        memcpy(Cells(k), top, cells_);
        memcpy(Cells(k) + cells_, top + kLightGridPitch, cells_);
        for (int32_t y = 0; y < h; ++y) memcpy(Row(before_, k, y), row + y * pitch_, static_cast<size_t>(width_));
    }
    void KeepLit(int32_t k, const uint8_t* row, int32_t h) {
        for (int32_t y = 0; y < h; ++y) memcpy(Row(after_, k, y), row + y * pitch_, static_cast<size_t>(width_));
        seen_[k] = true;
    }

private:
    static constexpr int32_t kViews = 4;
    static KeptBands views_[kViews];
    static int32_t next_;

    void Reset(uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) {
        pixels_ = pixels;
        pitch_ = pitch;
        width_ = width;
        height_ = height;
        cells_ = static_cast<size_t>((width + kBlock - 1) / kBlock + 1);
        const auto bands = static_cast<size_t>((height + kBlock - 1) / kBlock);
        before_.assign(bands * kBlock * static_cast<size_t>(width), 0);
        after_.assign(before_.size(), 0);
        cells_kept_.assign(bands * 2 * cells_, 0);
        seen_.assign(bands, false);
        rest_ = tried_ = reused_ = 0;
        moved_ = positioned_ = false;
    }
    uint8_t* Row(std::vector<uint8_t>& rows, int32_t k, int32_t y) {
        return rows.data() + (static_cast<size_t>(kBlock) * k + y) * width_;
    }
    uint8_t* Cells(int32_t k) { return cells_kept_.data() + static_cast<size_t>(k) * 2 * cells_; }

    const uint8_t* pixels_ = nullptr;
    int32_t pitch_ = 0, width_ = 0, height_ = 0;
    size_t cells_ = 0;
    int32_t rest_ = 0, tried_ = 0, reused_ = 0;
    int32_t x_ = 0, y_ = 0;
    bool moved_ = false, positioned_ = false;
    std::vector<uint8_t> before_, after_, cells_kept_;
    std::vector<bool> seen_;
};
KeptBands KeptBands::views_[KeptBands::kViews];
int32_t KeptBands::next_ = 0;

// --- 16 bits -------------------------------------------------------------------------------
#ifdef PELL2_X86

// The light L at each pixel of a band row is L0 + y dL, both laid out a lane
// per pixel of the band's lit blocks (exact in 16 bits, as in the plain path).
struct BandLanes {
    int16_t light[kMaxLanes], step[kMaxLanes];
};

// L0 = (tl << 8) + x dx and dL = dy + x dxy for the eight pixels x of a block,
// worked out together.
void FillLanes(const Band& b, BandLanes* lanes) {
    const __m128i x = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    for (int32_t col = 0; col < b.blocks; ++col) {
        if (b.kind[col] != BlockKind::kLit && b.kind[col] != BlockKind::kFlat) continue;
        const Corners& c = b.corners[col];
        const Interpolation in(c);
        const __m128i light = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(c.tl << 8)),
                                            _mm_mullo_epi16(x, _mm_set1_epi16(static_cast<int16_t>(in.dx))));
        const __m128i step = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(in.dy)),
                                           _mm_mullo_epi16(x, _mm_set1_epi16(static_cast<int16_t>(in.dxy))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes->light + kBlock * col), light);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes->step + kBlock * col), step);
    }
}

// The dither of each block row, its eight values twice over.
struct DitherLanes {
    int16_t red[kBlock][16], green[kBlock][16], blue[kBlock][16];
    explicit DitherLanes(const Dither16& d) {
        for (int32_t y = 0; y < kBlock; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                red[y][x] = d.red[y][x % kBlock];
                green[y][x] = d.green[y][x % kBlock];
                blue[y][x] = d.blue[y][x % kBlock];
            }
    }
};

// One channel: min(((i c) >> 1) + whiten, cap) + dither, as LitChannel.
__m128i LitLanes(__m128i i, __m128i whiten, __m128i c, __m128i dither) {
    const __m128i v = _mm_add_epi16(_mm_srai_epi16(_mm_mullo_epi16(i, c), 1), whiten);
    return _mm_add_epi16(_mm_min_epi16(v, _mm_set1_epi16(kLightTableCap)), dither);
}

// Eight pixels of a row of lit blocks.
template <bool is555>
__m128i LightLanes8(__m128i v, __m128i light, const int16_t* dr, const int16_t* dg, const int16_t* db) {
    const __m128i k31 = _mm_set1_epi16(31);
    const __m128i i = _mm_srli_epi16(light, 9);
    const __m128i above = _mm_sub_epi16(i, _mm_set1_epi16(31));
    const __m128i whiten = _mm_and_si128(_mm_srai_epi16(_mm_mullo_epi16(above, above), 1), _mm_cmpgt_epi16(i, _mm_set1_epi16(32)));
    const __m128i r = is555 ? _mm_and_si128(_mm_srli_epi16(v, 10), k31) : _mm_srli_epi16(v, 11);
    const __m128i g = is555 ? _mm_and_si128(_mm_srli_epi16(v, 5), k31) : _mm_and_si128(_mm_srli_epi16(v, 6), k31);
    const __m128i b = _mm_and_si128(v, k31);
    const __m128i lr = LitLanes(i, whiten, r, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dr)));
    const __m128i lg = LitLanes(i, whiten, g, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dg)));
    const __m128i lb = LitLanes(i, whiten, b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(db)));
    return is555 ? _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(lr, 4), 10), _mm_slli_epi16(_mm_srli_epi16(lg, 4), 5)),
                                _mm_srli_epi16(lb, 4))
                 : _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(lr, 4), 11), _mm_slli_epi16(_mm_srli_epi16(lg, 3), 5)),
                                _mm_srli_epi16(lb, 4));
}

template <bool is555>
void LightSpan16Sse2(uint16_t* p, const int16_t* light, const int16_t* step, int32_t n, int32_t y, const DitherLanes& d) {
    const __m128i ys = _mm_set1_epi16(static_cast<int16_t>(y));
    for (int32_t x = 0; x < n; x += kBlock) {
        const __m128i L = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(light + x)),
                                        _mm_mullo_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(step + x)), ys));
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x), LightLanes8<is555>(v, L, d.red[y], d.green[y], d.blue[y]));
    }
}

__attribute__((target("avx2"))) __m256i LitLanes(__m256i i, __m256i whiten, __m256i c, __m256i dither) {
    const __m256i v = _mm256_add_epi16(_mm256_srai_epi16(_mm256_mullo_epi16(i, c), 1), whiten);
    return _mm256_add_epi16(_mm256_min_epi16(v, _mm256_set1_epi16(kLightTableCap)), dither);
}

template <bool is555>
__attribute__((target("avx2"))) void LightSpan16Avx2(uint16_t* p, const int16_t* light, const int16_t* step, int32_t n,
                                                     int32_t y, const DitherLanes& d) {
    const __m256i ys = _mm256_set1_epi16(static_cast<int16_t>(y));
    const __m256i k31 = _mm256_set1_epi16(31), k32 = _mm256_set1_epi16(32);
    const __m256i dr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d.red[y]));
    const __m256i dg = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d.green[y]));
    const __m256i db = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d.blue[y]));
    int32_t x = 0;
    // Sixteen pixels as the sixteen before them under the same light (a run of
    // one colour at one level) come out as those did: the dither repeats too.
    __m256i last_in = _mm256_setzero_si256(), last_light = _mm256_set1_epi16(-1), last_out = last_in;
    for (; x + 16 <= n; x += 16) {
        const __m256i L = _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(light + x)),
                                           _mm256_mullo_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(step + x)), ys));
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x));
        const __m256i same = _mm256_and_si256(_mm256_cmpeq_epi16(v, last_in), _mm256_cmpeq_epi16(L, last_light));
        if (_mm256_movemask_epi8(same) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + x), last_out);
            continue;
        }
        last_in = v;
        last_light = L;
        const __m256i i = _mm256_srli_epi16(L, 9);
        const __m256i above = _mm256_sub_epi16(i, k31);
        const __m256i whiten = _mm256_and_si256(_mm256_srai_epi16(_mm256_mullo_epi16(above, above), 1), _mm256_cmpgt_epi16(i, k32));
        const __m256i r = is555 ? _mm256_and_si256(_mm256_srli_epi16(v, 10), k31) : _mm256_srli_epi16(v, 11);
        const __m256i g = is555 ? _mm256_and_si256(_mm256_srli_epi16(v, 5), k31) : _mm256_and_si256(_mm256_srli_epi16(v, 6), k31);
        const __m256i b = _mm256_and_si256(v, k31);
        const __m256i lr = LitLanes(i, whiten, r, dr), lg = LitLanes(i, whiten, g, dg), lb = LitLanes(i, whiten, b, db);
        const __m256i out =
            is555 ? _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_srli_epi16(lr, 4), 10), _mm256_slli_epi16(_mm256_srli_epi16(lg, 4), 5)),
                                    _mm256_srli_epi16(lb, 4))
                  : _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_srli_epi16(lr, 4), 11), _mm256_slli_epi16(_mm256_srli_epi16(lg, 3), 5)),
                                    _mm256_srli_epi16(lb, 4));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + x), out);
        last_out = out;
    }
    if (x < n) LightSpan16Sse2<is555>(p + x, light + x, step + x, n - x, y, d);
}

// A run of lit whole blocks (n pixels, a multiple of 8) of one row y.
template <bool is555>
void LightSpan16(uint16_t* p, const int16_t* light, const int16_t* step, int32_t n, int32_t y, const DitherLanes& d,
                 HostVectorLevel level) {
    if (level == HostVectorLevel::kAvx2) LightSpan16Avx2<is555>(p, light, step, n, y, d);
    else LightSpan16Sse2<is555>(p, light, step, n, y, d);
}

template <bool is555>
void LightBand16(const Band& b, BandLanes* lanes, uint8_t* row, int32_t pitch, const Dither16& dither,
                 const DitherLanes& d, HostVectorLevel level) {
    ClearBlackRuns(b, row, pitch, 2);
    FillLanes(b, lanes);
    const auto lit = [&](int32_t col) {
        return (b.kind[col] == BlockKind::kLit || b.kind[col] == BlockKind::kFlat) && b.width[col] == kBlock;
    };
    for (int32_t col = 0; col < b.blocks;) {
        if (!lit(col)) {
            // A lit block cut by the view's edge takes the plain path.
            if (b.kind[col] == BlockKind::kLit || b.kind[col] == BlockKind::kFlat)
                LightBlock16<is555>(row + kBlock * col * 2, pitch, b.width[col], b.h, b.corners[col], dither);
            ++col;
            continue;
        }
        const int32_t end = RunEnd(b, col, lit);
        const int32_t first = kBlock * col, n = kBlock * (end - col);
        uint8_t* p = row + first * 2;
        for (int32_t y = 0; y < b.h; ++y, p += pitch)
            LightSpan16<is555>(reinterpret_cast<uint16_t*>(p), lanes->light + first, lanes->step + first, n, y, d, level);
        col = end;
    }
}

#endif // PELL2_X86

template <int bits, bool is555>
void LightViewFast(int32_t width, int32_t height, HostVectorLevel level) {
    (void)level;
    const int32_t pitch = render_target.pitch;
    static Band band;
    static FlatCounts flats;
    if constexpr (bits == 8) {
        // The pairs of the level most blocks shared last time; they are read
        // as one little-endian word.
        const int32_t common = flats.Common();
        const int32_t paired = std::endian::native == std::endian::little && common >= 0 && PrepareLevelPairs(common)
                                   ? common
                                   : -1;
        flats.Clear();
        KeptBands& kept = KeptBands::Of(render_target.pixels, pitch, width, height);
        kept.BeginFrame(layer_x[kMainLayer] >> 16, layer_y[kMainLayer] >> 16);
        if (kept.Active()) KeptBands::CheckTable();
        for (int32_t k = 0; kBlock * k < height; ++k) {
            if (BandLeftAlone(k, width)) {
                flats.blocks += (width + kBlock - 1) / kBlock;
                continue;
            }
            uint8_t* row = render_target.pixels + kBlock * k * pitch;
            const uint8_t* top = light_grid + (k + 2) * kLightGridPitch + 2;
            const int32_t blocks = (width + kBlock - 1) / kBlock;
            const int32_t h = std::min(kBlock, height - kBlock * k);
            const bool uniform = UniformBand(top, top + kLightGridPitch, blocks + 1);
            const int32_t c = std::min<int32_t>(top[0], 127);
            // A band cleared whole costs less than its comparison.
            const bool keep = kept.Active() && !(uniform && c == 0);
            if (keep && kept.Reuse(k, row, h, top)) {
                // Counted as if lit, so the next frame pairs the same level.
                if (uniform) {
                    flats.blocks += blocks;
                    flats.count[c] += blocks;
                }
                continue;
            }
            if (keep) kept.KeepUnlit(k, row, h, top);
            if (uniform) {
                // One level from end to end (a dusk band away from the lights):
                // one run of the whole width, or cleared.
                flats.blocks += blocks;
                flats.count[c] += blocks;
                if (c == 0)
                    for (int32_t y = 0; y < h; ++y) memset(row + y * pitch, 0, static_cast<size_t>(width));
                else if (c != kUnchanged)
                    LightFlatRun8(row, width, h, pitch, c, paired);
            } else {
                ReadBand(&band, k, width, height, &flats);
                LightBand8(band, row, pitch, paired);
            }
            if (keep) kept.KeepLit(k, row, h);
        }
        kept.EndFrame();
    } else {
#ifdef PELL2_X86
        static BandLanes lanes;
        // The lanes of a band of one level c from end to end: L = c << 8 throughout.
        static BandLanes flat_lanes;
        static int32_t flat_lanes_level = -1;
        const Dither16 dither(is555 ? light_dither_555 : light_dither_565);
        const DitherLanes d(dither);
        for (int32_t k = 0; kBlock * k < height; ++k) {
            if (BandLeftAlone(k, width)) continue;
            uint8_t* row = render_target.pixels + kBlock * k * pitch;
            const uint8_t* top = light_grid + (k + 2) * kLightGridPitch + 2;
            const int32_t blocks = (width + kBlock - 1) / kBlock;
            if (UniformBand(top, top + kLightGridPitch, blocks + 1)) {
                // One level from end to end (a dusk band away from the lights):
                // its blocks need not be read, nor their lanes worked out.
                const int32_t c = std::min<int32_t>(top[0], 127);
                const int32_t h = std::min(kBlock, height - kBlock * k);
                if (c == kUnchanged) continue;
                if (c == 0) {
                    for (int32_t y = 0; y < h; ++y) memset(row + y * pitch, 0, static_cast<size_t>(width) * 2);
                    continue;
                }
                if (flat_lanes_level != c) {
                    std::fill(std::begin(flat_lanes.light), std::end(flat_lanes.light), static_cast<int16_t>(c << 8));
                    std::fill(std::begin(flat_lanes.step), std::end(flat_lanes.step), int16_t{0});
                    flat_lanes_level = c;
                }
                const int32_t whole = width / kBlock, n = kBlock * whole;
                for (int32_t y = 0; y < h && n > 0; ++y)
                    LightSpan16<is555>(reinterpret_cast<uint16_t*>(row + y * pitch), flat_lanes.light, flat_lanes.step, n, y,
                                       d, level);
                // A block cut by the view's edge takes the plain path.
                if (n < width) LightBlock16<is555>(row + n * 2, pitch, width - n, h, Corners{c, c, c, c}, dither);
                continue;
            }
            ReadBand(&band, k, width, height, &flats);
            LightBand16<is555>(band, &lanes, row, pitch, dither, d, level);
        }
        flats.Clear();
#else
        // Without vector registers there is no other path.
        LightViewPlain<bits, is555>(width, height);
#endif
    }
}

template <int bits, bool is555>
void LightView(int32_t width, int32_t height) {
    const HostVectorLevel level = HostPixelVectorLevel();
    if (level == HostVectorLevel::kPlain) LightViewPlain<bits, is555>(width, height);
    else LightViewFast<bits, is555>(width, height, level);
}

} // namespace

void BuildLightDitherTable() {
    const auto& M = light_dither_matrix;
    for (int32_t k = 0; k < 8; ++k)
        for (int32_t j = 0; j < 8; ++j) {
            const uint32_t b = (M[k][j] + 3) & 15;
            const uint32_t g = (M[(k - 3) & 7][(j + 1) & 7] - 7) & 15;
            const uint32_t e = (M[(k - 3) & 7][(j + 3) & 7] - 4) & 15;
            light_dither_555[k][j] = b | g << 10 | e << 20;
            // Green has one bit more in 565, so it takes half the dither.
            light_dither_565[k][j] = b | (g >> 1) << 10 | e << 20;
        }
}

void DrawLightingOverlay() {
    if (!light_grid || !render_target.pixels || (bits_per_pixel != 8 && bits_per_pixel != 16)) return;
    const ptrdiff_t origin = light_grid - light_grid_store;
    if (origin < 0 || origin >= kLightGridRows * kLightGridPitch) return;
    // Blocks whose corners would lie past the store stay as drawn.
    const int32_t first_row = static_cast<int32_t>(origin / kLightGridPitch);
    const int32_t first_col = static_cast<int32_t>(origin % kLightGridPitch);
    const int32_t width = std::min(render_target.wSrc, (kLightGridPitch - 3 - first_col) * 8);
    const int32_t height = std::min(render_target.hSrc, (kLightGridRows - 3 - first_row) * 8);
    if (width <= 0 || height <= 0) return;
    if (bits_per_pixel == 8)
        LightView<8, false>(width, height);
    else if (pixel_format.green_bits == 5)
        LightView<16, true>(width, height);
    else
        LightView<16, false>(width, height);
}

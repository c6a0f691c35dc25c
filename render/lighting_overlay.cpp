// Applies a view's light cells to its pixels: each pixel takes the light of
// its 8 x 8 block's four corners, interpolated, through the brightness table
// (8 bits, with a small ordered offset) or the wide light tables (16 bits,
// with an 8 x 8 ordered dither).
//
// The overlay touches every lit pixel of the frame, so it works a block row
// at a time: in 16 bits the eight pixels of a row are lit together from the
// light tables' own formula, which the compiler turns into vector
// instructions; in 8 bits each pixel is one lookup in a row of the table.
#include <algorithm>
#include <cstring>

#include "platform/display/display.h"
#include "render/colour_tables_internal.h"
#include "render/render.h"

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
void LightView(int32_t width, int32_t height) {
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
    if (bits_per_pixel == 8)
        LightView<8, false>(width, height);
    else if (pixel_format.green_bits == 5)
        LightView<16, true>(width, height);
    else
        LightView<16, false>(width, height);
}

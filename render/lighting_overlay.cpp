// Applies a view's light cells to its pixels: each pixel takes the light of
// its 8 x 8 block's four corners, interpolated, through the brightness table
// (8 bits, with a small ordered offset) or the wide light tables (16 bits,
// with an 8 x 8 ordered dither).
#include <algorithm>
#include <cstring>

#include "platform/display/display.h"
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

void LightBlock8(uint8_t* block, int32_t pitch, int32_t w, int32_t h, const Corners& c) {
    const Interpolation in(c);
    const int32_t s = Spread(in.dx) + Spread(in.dy) + 0x200;
    for (int32_t y = 0; y < h; ++y) {
        // The 2 x 2 pattern follows the rows still to draw, as the band is walked.
        const bool even_left = ((h - y) & 1) == 0;
        const int32_t offset[2] = {even_left ? 0 : ((s >> 1) * 3) >> 8, even_left ? s >> 8 : s >> 9};
        int32_t light = (c.tl << 8) + y * in.dy;
        const int32_t step = in.dx + y * in.dxy;
        uint8_t* p = block + y * pitch;
        for (int32_t x = 0; x < w; ++x, light += step) p[x] = brightness_table[(light >> 8) + offset[x & 1]][p[x]];
    }
}

void LightBlock16(uint8_t* block, int32_t pitch, int32_t w, int32_t h, const Corners& c, bool is555) {
    const Interpolation in(c);
    const uint32_t(*dither)[8] = is555 ? light_dither_555 : light_dither_565;
    for (int32_t y = 0; y < h; ++y) {
        int32_t light = (c.tl << 8) + y * in.dy;
        const int32_t step = in.dx + y * in.dxy;
        auto* p = reinterpret_cast<uint16_t*>(block + y * pitch);
        for (int32_t x = 0; x < w; ++x, light += step) {
            const int32_t row = light >> 9;
            const uint32_t v = p[x];
            uint32_t sum;
            if (is555) {
                sum = dither[y][x] + light_wide_r[row][(v >> 10) & 31] + light_wide_g[row][(v >> 5) & 31] +
                      light_wide_b[row][v & 31];
                p[x] = static_cast<uint16_t>(((sum >> 24) & 31) << 10 | ((sum >> 14) & 31) << 5 | ((sum >> 4) & 31));
            } else {
                sum = dither[y][x] + light_wide_r[row][v >> 11] + light_wide_g[row][(v >> 6) & 31] +
                      light_wide_b[row][v & 31];
                p[x] = static_cast<uint16_t>((sum >> 24) << 11 | ((sum >> 13) & 63) << 5 | ((sum >> 4) & 31));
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
    const int32_t pitch = render_target.pitch;
    const bool wide = bits_per_pixel == 16;
    const int32_t bytes = wide ? 2 : 1;
    const bool is555 = pixel_format.green_bits == 5;

    for (int32_t band = 0; 8 * band < height; ++band) {
        const int32_t h = std::min(8, height - 8 * band);
        const uint8_t* top = light_grid + (band + 2) * kLightGridPitch + 2;
        const uint8_t* bottom = top + kLightGridPitch;
        uint8_t* row = render_target.pixels + 8 * band * pitch;
        for (int32_t col = 0; 8 * col < width; ++col) {
            // Cells past 127 (primed from a damaged level value) would leave the tables.
            const Corners c{std::min<int32_t>(top[col], 127), std::min<int32_t>(top[col + 1], 127),
                            std::min<int32_t>(bottom[col], 127), std::min<int32_t>(bottom[col + 1], 127)};
            if (c.tl == kUnchanged && c.tr == kUnchanged && c.bl == kUnchanged && c.br == kUnchanged) continue;
            const int32_t w = std::min(8, width - 8 * col);
            uint8_t* block = row + 8 * col * bytes;
            if ((c.tl | c.tr | c.bl | c.br) == 0) {
                for (int32_t y = 0; y < h; ++y) memset(block + y * pitch, 0, static_cast<size_t>(w * bytes));
            } else if (wide) {
                LightBlock16(block, pitch, w, h, c, is555);
            } else {
                LightBlock8(block, pitch, w, h, c);
            }
        }
    }
}

// The light cells of each view: every frame they decay towards the view's
// ambient level, the light sources are painted in, and the cells are smoothed
// before the overlay applies them to the picture.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/light_grid.h"
#include "render/particles.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "render/viewports.h"

uint8_t* light_grid = light_grid_store;
int32_t light_grid_width = 0;
int32_t light_grid_height = 0;
uint8_t light_smooth_table[636] = {0xFF};
uint8_t light_decay_map[128];
int32_t menu_light_count = 0;

namespace {

constexpr int32_t kUnchanged = kLightCellUnchanged;
// Two players share the store by halves, three or four by quarters.
constexpr int32_t kLowerPartRow = 35;
constexpr int32_t kRightPartColumn = 64;

// The ambient level light_decay_map was built for; none yet.
int32_t decay_map_level = INT32_MIN;

// Cells stay within 0..127: the decay map and the overlay's tables end there.
uint8_t Cell(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 127)); }

bool Inside(int32_t col, int32_t row) {
    return col >= 0 && col <= light_grid_width && row >= 0 && row <= light_grid_height;
}

uint8_t& At(int32_t col, int32_t row) { return light_grid[row * kLightGridPitch + col]; }

template <typename F>
void Span(int32_t row, int32_t first, int32_t last, F&& apply) {
    if (row < 0 || row > light_grid_height) return;
    first = std::max(first, 0);
    last = std::min(last, light_grid_width);
    for (int32_t c = first; c <= last; ++c) apply(At(c, row));
}

// A midpoint circle filled by spans. Rows met twice (the centre row at the
// start, the top and bottom rows while y holds) get the shape applied twice.
template <typename F>
void Disc(int32_t cx, int32_t cy, int32_t r, F&& apply) {
    int32_t x = 0, y = r, sum = 0;
    do {
        Span(cy + y, cx - x, cx + x, apply);
        Span(cy - y, cx - x, cx + x, apply);
        Span(cy - x, cx - y, cx + y, apply);
        Span(cy + x, cx - y, cx + y, apply);
        sum += 2 * x + 1;
        if (sum > r) {
            sum -= 2 * y + 2;
            --y;
        }
        ++x;
    } while (2 * y + 2 >= 2 * x + 1);
}

void BuildSmoothTable() {
    for (int32_t s = 0; s < 636; ++s) {
        int32_t v = s / 5;
        // Near-neutral light settles on exactly unchanged.
        light_smooth_table[s] = static_cast<uint8_t>(v >= 60 && v <= 67 ? kUnchanged : v);
    }
}

void BuildDecayMap(int32_t e) {
    for (int32_t i = 0; i < 128; ++i) {
        int32_t v = i < e - 4 ? i + 4 : (i <= e + 6 ? e : i - 6);
        light_decay_map[i] = static_cast<uint8_t>(v);
    }
    decay_map_level = e;
}

// Where the view's cells lie in the store: rows 0 or 35, columns 0 or 64,
// chosen by where the view sits on the screen.
void ChooseGridOrigin(bool menu, int32_t origin_x, int32_t origin_y, bool split_vertical, int32_t* row, int32_t* col) {
    *row = *col = 0;
    if (menu || local_player_count <= 1) return;
    const bool right = origin_x >= viewport_width;
    const bool lower = origin_y >= viewport_height;
    if (local_player_count == 2) {
        if (split_vertical)
            *col = right ? kRightPartColumn : 0;
        else
            *row = lower ? kLowerPartRow : 0;
        return;
    }
    *row = lower ? kLowerPartRow : 0;
    *col = right ? kRightPartColumn : 0;
}

// Top to bottom and left to right, each cell from its neighbours above and to
// the left as already smoothed; the left one is carried along the row.
//
// Each cell waits on the one to its left, so the rows are walked four at a
// time, each a column behind the one above it: a cell's upper neighbour is
// then already smoothed and its lower one not yet, as row by row, and the
// four chains of look-ups overlap.
void SmoothCells() {
    const int32_t W = light_grid_width, H = light_grid_height;
    constexpr int32_t P = kLightGridPitch;
    // One cell of a row: from the row above (smoothed), below (not yet), the
    // cell before it (carried) and itself and the one after it.
    const auto smooth = [](uint8_t* r, int32_t j, uint8_t left) {
        const uint8_t v = light_smooth_table[r[j - P] + r[j + P] + left + r[j] + r[j + 1]];
        r[j] = v;
        return v;
    };
    // A row whose cells, and the row above (smoothed) and below, are all one
    // level that smoothing keeps (most of a dusk view away from its lights)
    // comes out as it was.
    const auto settled = [W](const uint8_t* r) {
        const uint8_t v = r[0];
        const auto even = [](const uint8_t* from, int32_t n) { return n <= 1 || memcmp(from, from + 1, static_cast<size_t>(n - 1)) == 0; };
        return v <= 127 && light_smooth_table[5 * v] == v && even(r, W) && r[-P + 1] == v && even(r - P + 1, W - 2) &&
               r[P + 1] == v && even(r + P + 1, W - 2);
    };
    int32_t i = 1;
    while (i < H) {
        if (W >= 3 && settled(light_grid + i * P)) {
            ++i;
            continue;
        }
        if (i + 4 > H) {
            uint8_t* row = light_grid + i * P;
            uint8_t left = row[0];
            for (int32_t j = 1; j < W - 1; ++j) left = smooth(row, j, left);
            ++i;
            continue;
        }
        // Four rows together, each a few cells behind the one above.
        uint8_t* r0 = light_grid + i * P;
        uint8_t *r1 = r0 + P, *r2 = r1 + P, *r3 = r2 + P;
        uint8_t l0 = r0[0], l1 = r1[0], l2 = r2[0], l3 = r3[0];
        // t is the top row's column; row k is at t - k.
        for (int32_t t = 1; t < W - 1 + 3; ++t) {
            if (t >= 4 && t < W - 1) {
                l0 = smooth(r0, t, l0);
                l1 = smooth(r1, t - 1, l1);
                l2 = smooth(r2, t - 2, l2);
                l3 = smooth(r3, t - 3, l3);
                continue;
            }
            if (t < W - 1) l0 = smooth(r0, t, l0);
            if (t - 1 >= 1 && t - 1 < W - 1) l1 = smooth(r1, t - 1, l1);
            if (t - 2 >= 1 && t - 2 < W - 1) l2 = smooth(r2, t - 2, l2);
            if (t - 3 >= 1 && t - 3 < W - 1) l3 = smooth(r3, t - 3, l3);
        }
        i += 4;
    }
}

} // namespace

void BlendLightDisc(int32_t cx, int32_t cy, int32_t r, int32_t v) {
    Disc(cx, cy, r, [v](uint8_t& c) { c = Cell((v + c) / 2); });
}

void LiftLightDisc(int32_t cx, int32_t cy, int32_t r, int32_t v) {
    Disc(cx, cy, r, [v](uint8_t& c) { c = Cell(std::min(kUnchanged, c + v)); });
}

void AddLightDisc(int32_t cx, int32_t cy, int32_t r, int32_t v) {
    Disc(cx, cy, r, [v](uint8_t& c) { c = Cell(c + v); });
}

void FlickerLightDisc(int32_t cx, int32_t cy, int32_t r, int32_t, int32_t floor) {
    Disc(cx, cy, r, [floor](uint8_t& c) {
        const uint32_t d = RandomDraw();
        if (c < kUnchanged)
            c = Cell(std::max(std::min(c + static_cast<int32_t>(d & 15) - 4, kUnchanged), floor));
        else
            c = Cell(c + static_cast<int32_t>(d & 7) - 4);
    });
}

void AddPointLightAt(int32_t vx, int32_t vy, int32_t v) {
    const int32_t px = (WrapAdd(vx, 16 * kPx) >> 16) + 4;
    const int32_t py = (WrapAdd(vy, 16 * kPx) >> 16) + 4;
    const int32_t cx = px / 8, cy = py / 8, fx = px & 7, fy = py & 7;
    int32_t add[4];
    if (v >= 0) {
        add[0] = v + fx + fy;
        add[1] = v - fx + fy + 8;
        add[2] = v + fx - fy + 8;
        add[3] = v - fx - fy + 16;
    } else {
        add[0] = v - fx - fy;
        add[1] = v + fx - fy - 8;
        add[2] = v - fx + fy - 8;
        add[3] = v + fx + fy - 16;
    }
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t col = cx + (k & 1), row = cy + (k >> 1);
        if (Inside(col, row)) At(col, row) = Cell(At(col, row) + add[k]);
    }
}

void AddSparkleRingAt(int32_t vx, int32_t vy, int32_t s) {
    const int32_t a = s <= 31 ? WrapMul(WrapSub(32, s), 8) : (s < 2769 ? 8 : WrapSub(WrapMul(s, 8), 22136));
    const int32_t T = game_ticks;
    const int32_t bx = WrapAdd(vx, 24 * kPx);
    const int32_t by = WrapAdd(vy, 24 * kPx);
    for (int32_t k = 1; k <= 16; ++k) {
        const int32_t ph = 32 * (k - 1);
        const int32_t w = sine_table[WrapAdd(ph, T) & 0x3FF] / 2048;
        const int32_t f = w >= 0 ? WrapAdd(w, a) : WrapSub(w, a);
        const int32_t angle = WrapAdd(4 * ph, WrapMul(k, T)) & 0x3FF;
        const int32_t col = WrapAdd(WrapMul(sine_table[angle], f), bx) >> 19;
        const int32_t row = WrapAdd(WrapMul(sine_table[(angle + 256) & 0x3FF], f), by) >> 19;
        if (Inside(col, row)) At(col, row) = Cell(At(col, row) + 12 + 4 * k);
    }
}

bool BeginViewLighting(bool menu, int32_t origin_x, int32_t origin_y, bool split_vertical) {
    if (!render_target.pixels || render_target.wSrc <= 0 || render_target.hSrc <= 0) return false;
    int32_t row0, col0;
    ChooseGridOrigin(menu, origin_x, origin_y, split_vertical, &row0, &col0);
    light_grid = light_grid_store + row0 * kLightGridPitch + col0;
    // The beam may write one column past the last; keep every cell in the store.
    light_grid_width = std::min(render_target.wSrc / 8 + 4, kLightGridPitch - 2 - col0);
    light_grid_height = std::min(render_target.hSrc / 8 + 4, kLightGridRows - 1 - row0);
    if (light_smooth_table[0] == 0xFF) BuildSmoothTable();
    return true;
}

void DecayLightCells(int32_t e) {
    if (e != decay_map_level) BuildDecayMap(e);
    const int32_t W = light_grid_width, H = light_grid_height;
    const auto e8 = static_cast<uint8_t>(e);
    for (int32_t i = 0; i <= H; ++i) {
        uint8_t* row = light_grid + i * kLightGridPitch;
        // light_decay_map's rule worked out: up by 4 to e, down by 6 to it,
        // e within that; sixteen cells a step in byte lanes (the compiler
        // leaves the loop as it is at this optimisation level).
        int32_t j = 0;
#if defined(__SSE2__)
        const __m128i top = _mm_set1_epi8(127), four = _mm_set1_epi8(4), six = _mm_set1_epi8(6);
        const __m128i level = _mm_set1_epi8(static_cast<char>(e8));
        for (; j + 16 <= W + 1; j += 16) {
            auto* at = reinterpret_cast<__m128i*>(row + j);
            const __m128i c = _mm_min_epu8(_mm_loadu_si128(at), top);
            const __m128i up = _mm_min_epu8(_mm_add_epi8(c, four), level);
            _mm_storeu_si128(at, _mm_max_epu8(up, _mm_subs_epu8(c, six)));
        }
#endif
        for (; j <= W; ++j) {
            const uint8_t c = std::min<uint8_t>(row[j], 127);
            const uint8_t up = std::min<uint8_t>(static_cast<uint8_t>(c + 4), e8);
            const uint8_t down = c > 6 ? static_cast<uint8_t>(c - 6) : 0;
            row[j] = std::max(up, down);
        }
    }
}

void LightGlowAround(int32_t ox, int32_t oy, int32_t e) {
    // Only the cells within the glow's reach are walked (a full house has 32
    // players for every view); each is still tested as before.
    const auto floor8 = [](int32_t v) { return v >= 0 ? v / 8 : -((7 - v) / 8); };
    const int32_t i_first = std::max(0, -floor8(254 + oy)), i_last = std::min(light_grid_height, floor8(254 - oy));
    const int32_t j_first = std::max(0, -floor8(63 + ox)), j_last = std::min(light_grid_width, floor8(63 - ox));
    for (int32_t i = i_first; i <= i_last; ++i) {
        const int32_t dy = 8 * i + oy;
        if (dy < -254 || dy > 254) continue;
        for (int32_t j = j_first; j <= j_last; ++j) {
            const int32_t dx = 8 * j + ox;
            if (dx < -63 || dx > 63) continue;
            const int32_t d = dx * dx + dy * dy;
            if (d >= 3200) continue;
            uint8_t& cell = At(j, i);
            int32_t o = cell;
            if (o <= kUnchanged) o = std::min(kUnchanged, o + kUnchanged - d / 64);
            cell = Cell(std::max(o, e));
        }
    }
}


void LightBeamRow(int32_t row, int32_t col, bool rightwards, int32_t intensity) {
    if (row < 0 || row > light_grid_height) return;
    const int32_t first = std::max(rightwards ? col : 0, 0);
    const int32_t last = std::min(rightwards ? light_grid_width + 1 : col - 1, light_grid_width + 1);
    const uint8_t v = Cell(intensity);
    for (int32_t c = first; c <= last; ++c) At(c, row) = v;
}

void DarkenLightCells(int32_t radius) {
    const int32_t q = render_target.wSrc > 320
                          ? WrapMul(2, WrapMul(radius, radius))
                          : (radius >= 40 ? WrapSub(WrapMul(radius, radius), 800) : WrapMul(radius, radius) / 2);
    const int32_t ci = light_grid_height / 2, cj = light_grid_width / 2;
    for (int32_t i = 0; i <= light_grid_height; ++i)
        for (int32_t j = 0; j <= light_grid_width; ++j)
            if ((i - ci) * (i - ci) + (j - cj) * (j - cj) < q) At(j, i) = 0;
}

void FillLightCells(int32_t v) {
    const uint8_t c = Cell(v);
    for (int32_t i = 0; i < light_grid_height; ++i)
        for (int32_t j = 0; j < light_grid_width; ++j) At(j, i) = c;
}

void SmoothLightCells() { SmoothCells(); }

// A menu screen is dimmed to half and lit around its light records: a small
// disc for kind 1, a soft ellipse for the others.
void LightMenuParticles(int32_t count) {
    const int32_t W = light_grid_width, H = light_grid_height;
    const int32_t edge = std::min(H, render_target.hSrc / 8 + 2);
    for (int32_t j = 0; j <= W; ++j) At(j, edge) = 110;
    for (int32_t i = 0; i <= H; ++i)
        for (int32_t j = 0; j <= W; ++j) At(j, i) = Cell((At(j, i) >> 1) + 32);
    for (int32_t n = 0; n < count; ++n) {
        const Particle& p = particles[n];
        if (p.type == 1) {
            BlendLightDisc(WrapAdd(p.x, 4 * kPx) / (8 * kPx) + 2, WrapAdd(p.y, 4 * kPx) / (8 * kPx) + 2, 1, 110);
            continue;
        }
        int32_t hshift = 17, vshift = 15, cap = 82;
        if (p.type == 3) {
            vshift = 17;
            cap = 64 + p.size;
        } else if (render_target.wSrc > 400) {
            hshift = 17 + p.size / 2;
            if (p.type == 0) vshift = 15 + p.size;
        }
        // A size byte this large spreads the light past the screen anyway.
        hshift = std::min(hshift, 31);
        vshift = std::min(vshift, 31);
        for (int32_t i = 0; i <= H; ++i) {
            const int32_t dy = WrapSub(WrapMul(8 * i - 16, kPx), p.y) >> vshift;
            if (dy <= -255 || dy >= 255) continue;
            for (int32_t j = 0; j <= W; ++j) {
                const int32_t dx = WrapSub(WrapMul(8 * j - 16, kPx), p.x) >> hshift;
                if (dx < -63 || dx > 63) continue;
                const int32_t q = (dx * dx + dy * dy) / 64;
                if (q >= 50) continue;
                const int32_t c = At(j, i) + (50 - q) / 2;
                At(j, i) = Cell(c <= 63 ? kUnchanged : std::min(c, cap));
            }
        }
    }
}


// Works out, nearest layer first, which rows of every grid tile can be seen
// through the solid pixels of the nearer layers, so hidden rows are not drawn.
#include <cstring>

#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"

uint8_t occlusion_forced_off = 0;

namespace {

// 26 words cover the view and the last tile's spill; the rest stay 0 so tiles
// past the view's right edge find nothing uncovered.
constexpr int kStripWords = 32;
uint32_t coverage_strip[32][kStripWords];
uint32_t strip_template[kStripWords];
uint32_t summary_row[kStripWords];

uint32_t MaskRow(uint32_t v, int row) {
    const uint8_t* p = tile_transparency[v];
    if (!p) return tileset.opaque[v] ? 0xFFFFFFFFu : 0;
    p += 4 * row;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Covers the strip row under mask m placed at bit base; true when any of it was uncovered.
bool CoverRow(uint32_t* row, int base, uint32_t m) {
    int w = base >> 5, s = base & 31;
    uint32_t lo = m << s, hi = s ? m >> (32 - s) : 0;
    bool hit = (row[w] & lo) || (row[w + 1] & hi);
    row[w] &= ~lo;
    row[w + 1] &= ~hi;
    return hit;
}

// MergeCoverageShiftN as one routine with a variable shift.
void MergeCoverage(uint32_t incoming, uint32_t tc, uint32_t tn, int ty, int base, uint32_t* part1, uint32_t* part2) {
    int u = 32 - ty;
    uint32_t p = 0xFFFFFFFFu;
    if (tc) {
        p = incoming;
        for (int k = 0; k < u; ++k) p = (p << 1) | (CoverRow(coverage_strip[k], base, MaskRow(tc, ty + k)) ? 0 : 1);
    }
    *part1 = p;
    p = 0xFFFFFFFFu;
    if (ty && tn)
        for (int k = 0; k < ty; ++k) p = (p << 1) | (CoverRow(coverage_strip[u + k], base, MaskRow(tn, k)) ? 0 : 1);
    *part2 = p;
}

uint32_t ShiftLeft(uint32_t v, int n) { return n >= 32 ? 0 : v << n; }

} // namespace

void OcclusionPass() {
    int32_t columns = (view_width + 255) >> 7;
    if (columns > 8) columns = 8;
    if (occlusion_forced_off) {
        for (auto& layer : layer_vis)
            for (auto& row : layer)
                for (uint32_t& m : row) m = 0xFFFFFFFFu;
        return;
    }
    memset(strip_template, 0, sizeof strip_template);
    // Every column of the view, down to single pixels: a view narrowed by the
    // inset need not be a multiple of 8 wide, and a tile seen only in its last
    // columns must still count as visible.
    for (int32_t x = 0; x < view_width && x < 640; ++x) strip_template[1 + (x >> 5)] |= 1u << (x & 31);

    bool handled[kLayerCount] = {};
    int32_t bands = (view_height + 31) >> 5;
    int32_t clip = render_target.hSrc - view_top;
    for (int32_t b = 0; b < bands && b < 31; ++b) {
        int32_t live = clip - 32 * b;
        for (int k = 0; k < 32; ++k) {
            if (k < live) memcpy(coverage_strip[k], strip_template, sizeof strip_template);
            else memset(coverage_strip[k], 0, sizeof strip_template);
        }
        memcpy(summary_row, strip_template, sizeof summary_row);
        for (int i = 0; i < kLayerCount; ++i) {
            if (!layer_has_tiles[i] || (low_detail_option && i != 2 && i != 3 && i != 7)) continue;
            handled[i] = true;
            int32_t px = layer_x[i] >> 16;
            int first = (px & 127) >> 5;
            int ty = (layer_y[i] >> 16) & 31, u = 32 - ty;
            uint32_t* vis = layer_vis[i][b];
            uint32_t* next_vis = layer_vis[i][b + 1];
            for (int j = 0; j < columns; ++j) {
                uint32_t gc = layer_grid[i][b][j], gn = layer_grid[i][b + 1][j];
                if (gc == 0 && gn == 0) continue;
                bool flag_c[4] = {}, flag_n[4] = {};
                for (int k = j == 0 ? first : 0; k < 4; ++k) {
                    int t = 4 * j + k;
                    auto value = [](uint32_t g, int k) -> uint32_t {
                        uint64_t slot = uint64_t{g} * 4 + k;
                        return g && slot < tile_groups_size / 2 ? tile_groups[slot] & (kTileValues - 1) : 0;
                    };
                    uint32_t tc = value(gc, k), tn = value(gn, k);
                    if (!hardware_acceleration_setting) {
                        if (tc && tile_types[tc & 0x3FF] == 1) tc = 0, flag_c[k] = true;
                        if (tn && tile_types[tn & 0x3FF] == 1) tn = 0, flag_n[k] = true;
                    }
                    int base = -(px & 127) + 32 * t + 32;
                    int w = base >> 5, s = base & 31;
                    uint32_t cols_lo = 0xFFFFFFFFu << s, cols_hi = s ? 0xFFFFFFFFu >> (32 - s) : 0;
                    if (!(summary_row[w] & cols_lo) && !(summary_row[w + 1] & cols_hi)) {
                        vis[t] = ShiftLeft(vis[t], u);
                        next_vis[t] = 0;
                    } else if (tc == 0 && tn == 0) {
                        vis[t] = 0;
                    } else if (tc && tn && tileset.opaque[tc] && tileset.opaque[tn]) {
                        uint32_t h = 0;
                        for (int row = 0; row < 32; ++row)
                            h = (h << 1) | (CoverRow(coverage_strip[row], base, 0xFFFFFFFFu) ? 0 : 1);
                        summary_row[w] &= ~cols_lo;
                        summary_row[w + 1] &= ~cols_hi;
                        vis[t] = ShiftLeft(vis[t], u) | (~h >> ty);
                        next_vis[t] = ~h & ((1u << ty) - 1);
                    } else {
                        uint32_t p1, p2;
                        MergeCoverage(~vis[t], tc, tn, ty, base, &p1, &p2);
                        vis[t] = ~p1;
                        next_vis[t] = ~p2;
                    }
                }
                // Translucent tiles cover nothing and are always drawn whole.
                for (int k = 0; k < 4; ++k) {
                    if (flag_c[k]) vis[4 * j + k] = 0xFFFFFFFFu;
                    if (flag_n[k]) next_vis[4 * j + k] = 0xFFFFFFFFu;
                }
            }
        }
    }
    // The bits gathered for the top rows of the row after the last band move to the top.
    int32_t last = bands < 31 ? bands : 31;
    for (int i = 0; i < kLayerCount; ++i) {
        if (!handled[i]) continue;
        int u = 32 - ((layer_y[i] >> 16) & 31);
        for (int t = 0; t < 4 * columns; ++t) layer_vis[i][last][t] = ShiftLeft(layer_vis[i][last][t], u);
    }
}

// Works out, nearest layer first, which rows of every grid tile can be seen
// through the solid pixels of the nearer layers, so hidden rows are not drawn.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "render/occlusion.h"
#include "render/render_types.h"
#include "render/row_fade.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "render/tile_layer_draw.h"
#include "render/tile_layers.h"
#include "resources/resources.h"

uint8_t occlusion_forced_off = 0;
uint8_t occlusion_layers_kept = 0;

namespace {

// 26 words cover the view and the last tile's spill; the rest stay 0 so tiles
// past the view's right edge find nothing uncovered. The strip is kept a
// word column at a time: the 32 band rows of one column of 32 pixels lie
// together, so a tile's rows are covered in one pass over both its columns.
constexpr int kStripWords = 32;
constexpr int kBandRows = 32;
uint32_t coverage_strip[kStripWords][kBandRows];
uint32_t strip_template[kStripWords];
uint32_t summary_row[kStripWords];

// The tile's 32 rows of solid-pixel mask (little-endian words at the head
// of its transparency record) into out; whole rows for an opaque tile without
// a record. Always all 32, so the copy is one fixed-size move.
void MaskRows(uint32_t v, uint32_t* out) {
    const uint8_t* p = tile_transparency[v];
    if (!p) {
        for (int k = 0; k < kBandRows; ++k) out[k] = tileset.opaque[v] ? 0xFFFFFFFFu : 0;
        return;
    }
    if constexpr (std::endian::native == std::endian::little) {
        memcpy(out, p, kBandRows * 4);
        return;
    }
    for (int k = 0; k < kBandRows; ++k, p += 4)
        out[k] = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Bit 31 - k: the bit of band row k in a row mask.
struct RowBits {
    uint32_t bit[kBandRows];
    constexpr RowBits() : bit() {
        for (int k = 0; k < kBandRows; ++k) bit[k] = 0x80000000u >> k;
    }
};
constexpr RowBits kRowBits;

// Covers every band row k of the strip under masks[k] placed at strip bit
// base (a mask of 0 leaves its row alone). Returns bit 31 - k set where row k
// found nothing uncovered under its mask. A row whose bit is set in
// test_only (a translucent tile's, which covers nothing) is tested as a
// whole row and leaves the strip as it is. The masks are read into a copy of
// their own first, so the two strip columns are worked on in place in vector
// steps.
uint32_t CoverRows(int base, const uint32_t* row_masks, uint32_t test_only = 0) {
    uint32_t masks[kBandRows], keep[kBandRows];
    memcpy(masks, row_masks, sizeof masks);
    if (test_only) {
        for (int k = 0; k < kBandRows; ++k) {
            const uint32_t test = (test_only & kRowBits.bit[k]) ? 0xFFFFFFFFu : 0;
            masks[k] |= test;
            keep[k] = test;
        }
    } else {
        memset(keep, 0, sizeof keep);
    }
    uint32_t* lo_word = coverage_strip[base >> 5];
    uint32_t* hi_word = coverage_strip[(base >> 5) + 1];
    const int s = base & 31;
    uint32_t hidden = 0;
    for (int k = 0; k < kBandRows; ++k) {
        // The mask's part in the second word; none when s is 0.
        const uint32_t lo = masks[k] << s, hi = (masks[k] >> 1) >> (31 - s);
        const uint32_t hit = (lo_word[k] & lo) | (hi_word[k] & hi);
        lo_word[k] &= ~lo | keep[k];
        hi_word[k] &= ~hi | keep[k];
        hidden |= hit == 0 ? kRowBits.bit[k] : 0;
    }
    return hidden;
}

uint32_t ShiftLeft(uint32_t v, int n) { return n >= 32 ? 0 : v << n; }

// MergeCoverageShiftN as one routine with a variable shift: the current
// tile's rows ty.. over band rows 0 .. u - 1 and the next tile's rows 0 ..
// ty - 1 over band rows u .. 31, in one pass. Each part is its incoming bits
// shifted on by one bit per row, 1 where the row is hidden. A translucent
// tile (tc_translucent, tn_translucent) covers nothing; its rows are hidden
// where nearer layers cover them whole.
void MergeCoverage(uint32_t incoming, uint32_t tc, uint32_t tn, int ty, int base, bool tc_translucent,
                   bool tn_translucent, uint32_t* part1, uint32_t* part2) {
    const int u = 32 - ty;
    const bool next = ty && tn;
    // Both tiles' rows one after the other: band row k is row ty + k of the pair.
    uint32_t rows[2 * kBandRows];
    if (tc && !tc_translucent) MaskRows(tc, rows);
    else memset(rows, 0, kBandRows * 4);
    if (next && !tn_translucent) MaskRows(tn, rows + kBandRows);
    else memset(rows + kBandRows, 0, kBandRows * 4);
    // Band rows 0 .. u - 1 are bits 31 .. ty, the rest bits ty - 1 .. 0.
    const uint32_t test_only = (tc && tc_translucent ? 0xFFFFFFFFu << ty : 0) |
                               (next && tn_translucent ? (1u << ty) - 1 : 0);
    const uint32_t hidden = CoverRows(base, rows + ty, test_only);
    *part1 = tc ? ShiftLeft(incoming, u) | hidden >> ty : 0xFFFFFFFFu;
    *part2 = next ? 0xFFFFFFFFu << ty | (hidden & ((1u << ty) - 1)) : 0xFFFFFFFFu;
}

// Whether layer i takes part in the pass.
bool LayerInPass(int i) { return layer_has_tiles[i] && !(low_detail_option && i != 2 && i != 3 && i != 7); }

// The pass runs nearest layer first, each band's coverage strip carried from
// one layer to the next, so the masks of the nearest layers that did not move
// or change (a player standing: all but a layer that scrolls by itself) are
// those of the last frame, and so is the strip they leave for the next layer.
// The strip of every band is kept as it was before a chosen layer, the
// resume layer; a frame whose view, and whose layers nearer than the resume
// layer, are as they were starts there from the kept strips. What the pass
// reads of a layer: its position, the grid cells in view, their tile values,
// and of each value its type, solidity and mask record (an animated tile's
// slot changes these as it steps). The masks of those layers are kept too,
// so masks written by anyone else since make the pass start from the top.
class OcclusionCache {
public:
    // The layer to start the pass at: kLayerCount when nothing changed,
    // 0 for a pass from the top. Reads this frame's inputs.
    int Start(int32_t columns, int32_t bands) {
        BuildView(columns, bands);
        const bool view_same = kept_ && view_ == last_view_;
        last_view_.swap(view_);
        first_changed_ = 0;
        // A view whose nearest layer moved (scrolling) starts from the top
        // without its tiles being read: only that layer's position is kept,
        // to tell the next frame whether it still moves.
        int nearest = 0;
        while (nearest < kLayerCount && !LayerInPass(nearest)) ++nearest;
        const bool scrolled = nearest < kLayerCount && !last_layers_[nearest].empty() &&
                              last_layers_[nearest][0] != Position(nearest);
        if (!view_same || scrolled) {
            for (auto& layer : last_layers_) layer.clear();
            if (nearest < kLayerCount) last_layers_[nearest].push_back(Position(nearest));
            kept_ = true;
            resume_ = 0;
            return 0;
        }
        // Every layer's inputs are read (and kept for the next frame), nearest first.
        first_changed_ = kLayerCount;
        for (int i = 0; i < kLayerCount; ++i) {
            BuildLayer(i, columns, bands);
            if (layers_[i] != last_layers_[i] && first_changed_ == kLayerCount) first_changed_ = i;
            last_layers_[i].swap(layers_[i]);
        }
        // The masks of the layers kept must be as the pass left them.
        int start = resume_ <= first_changed_ ? resume_ : 0;
        if (start > 0 && memcmp(output_, layer_vis, sizeof layer_vis[0] * start) != 0) start = 0;
        if (first_changed_ == kLayerCount && start > 0 &&
            memcmp(output_[start], layer_vis[start], sizeof layer_vis[0] * (kLayerCount - start)) == 0)
            return kLayerCount;
        return start;
    }

    // The layer before which a pass starting at start keeps each band's strip:
    // where the changes began, as the next frame will likely find them
    // (kLayerCount: after the last, when only masks written by others
    // changed).
    int KeepBefore(int start) const { return std::max(start, first_changed_); }

    void KeepStrip(int32_t band) { memcpy(strips_[band], coverage_strip, sizeof coverage_strip); }
    void KeepSummary(int32_t band) { memcpy(summaries_[band], summary_row, sizeof summary_row); }
    void RestoreStrip(int32_t band) {
        memcpy(coverage_strip, strips_[band], sizeof coverage_strip);
        memcpy(summary_row, summaries_[band], sizeof summary_row);
    }

    // After a pass: the layer its strips were kept before (0: none).
    void Ran(int resume) {
        resume_ = resume;
        memcpy(output_, layer_vis, sizeof output_);
    }

    void Forget() {
        kept_ = false;
        resume_ = 0;
    }

private:
    void BuildView(int32_t columns, int32_t bands) {
        view_.clear();
        view_.push_back(uint64_t(uint32_t(view_width)) << 32 | uint32_t(view_height));
        view_.push_back(uint64_t(uint32_t(render_target.hSrc)) << 32 | uint32_t(view_top));
        view_.push_back(uint64_t{hardware_acceleration_setting} << 16 | uint64_t{low_detail_option} << 8 |
                        uint64_t(uint32_t(bands)));
        view_.push_back(uint64_t(uint32_t(tile_groups_size)) << 32 | uint32_t(columns));
        view_.push_back(reinterpret_cast<uintptr_t>(tile_groups));
        for (int i = 0; i < kLayerCount; ++i) view_.push_back(LayerInPass(i));
    }

    static uint64_t Position(int i) { return uint64_t(uint32_t(layer_x[i] >> 16)) << 32 | uint32_t(layer_y[i] >> 16); }

    // Layer i's position, the four tile values of every cell in view, then
    // what the pass reads of each value among them.
    void BuildLayer(int i, int32_t columns, int32_t bands) {
        std::vector<uint64_t>& key = layers_[i];
        key.clear();
        if (!LayerInPass(i)) return;
        key.push_back(Position(i));
        uint64_t seen[kTileValues / 64] = {};
        for (int32_t b = 0; b <= bands && b < kGridRows; ++b)
            for (int32_t j = 0; j < columns; ++j) {
                const uint32_t g = layer_grid[i][b][j];
                uint64_t cell = 0;
                for (int k = 0; g && k < 4; ++k) {
                    const uint64_t slot = uint64_t{g} * 4 + k;
                    const uint32_t v = slot < tile_groups_size / 2 ? tile_groups[slot] & (kTileValues - 1) : 0;
                    cell |= uint64_t{v} << (16 * k);
                    seen[v >> 6] |= uint64_t{1} << (v & 63);
                }
                key.push_back(uint64_t{g});
                key.push_back(cell);
            }
        for (uint32_t w = 0; w < kTileValues / 64; ++w)
            for (uint64_t bits = seen[w]; bits; bits &= bits - 1) {
                const uint32_t v = w * 64 + uint32_t(std::countr_zero(bits));
                key.push_back(uint64_t{v} | uint64_t{tileset.opaque[v]} << 16 | uint64_t{tile_types[v & 0x3FF]} << 24);
                key.push_back(reinterpret_cast<uintptr_t>(tile_transparency[v]));
            }
    }

    std::vector<uint64_t> view_, last_view_;
    std::vector<uint64_t> layers_[kLayerCount], last_layers_[kLayerCount];
    bool kept_ = false;
    int resume_ = 0, first_changed_ = 0;
    uint32_t strips_[kGridRows][kStripWords][kBandRows];
    uint32_t summaries_[kGridRows][kStripWords];
    uint32_t output_[kLayerCount][kGridRows][kGridSections * kSectionTiles];
};
OcclusionCache occlusion_cache;

// The masks of layers start and farther worked out; keep > start keeps each
// band's strip before layer keep (kLayerCount: after the last).
void RunOcclusionPass(int32_t columns, int start, int keep);

} // namespace

void ForgetOcclusion() {
    occlusion_cache.Forget();
    ForgetTileDrawMemory();
}

void OcclusionPass() {
    int32_t columns = (view_width + 255) >> 7;
    if (columns > 8) columns = 8;
    if (occlusion_forced_off) {
        for (auto& layer : layer_vis)
            for (auto& row : layer)
                for (uint32_t& m : row) m = 0xFFFFFFFFu;
        occlusion_cache.Forget();
        occlusion_layers_kept = 0;
        return;
    }
    const int32_t bands = (view_height + 31) >> 5;
    const int start = occlusion_cache.Start(columns, bands);
    occlusion_layers_kept = static_cast<uint8_t>(start);
    if (start == kLayerCount) return;
    const int keep = occlusion_cache.KeepBefore(start);
    RunOcclusionPass(columns, start, keep);
    occlusion_cache.Ran(keep);
}

namespace {

void RunOcclusionPass(int32_t columns, int start, int keep) {
    memset(strip_template, 0, sizeof strip_template);
    // Every column of the view, down to single pixels: a view narrowed by the
    // inset need not be a multiple of 8 wide, and a tile seen only in its last
    // columns must still count as visible.
    const int32_t columns_in_view = view_width < 0 ? 0 : view_width < 640 ? view_width : 640;
    for (int32_t w = 0; w < columns_in_view >> 5; ++w) strip_template[1 + w] = 0xFFFFFFFFu;
    if (columns_in_view & 31) strip_template[1 + (columns_in_view >> 5)] = (1u << (columns_in_view & 31)) - 1;

    bool handled[kLayerCount] = {};
    int32_t bands = (view_height + 31) >> 5;
    int32_t clip = render_target.hSrc - view_top;
    for (int32_t b = 0; b < bands && b < 31; ++b) {
        if (start > 0) {
            occlusion_cache.RestoreStrip(b);
        } else {
            const int32_t live = clip - 32 * b;
            uint32_t rows_in_view[kBandRows];
            for (int k = 0; k < kBandRows; ++k) rows_in_view[k] = k < live ? 0xFFFFFFFFu : 0;
            for (int w = 0; w < kStripWords; ++w)
                for (int k = 0; k < kBandRows; ++k) coverage_strip[w][k] = strip_template[w] & rows_in_view[k];
            memcpy(summary_row, strip_template, sizeof summary_row);
        }
        for (int i = start; i < kLayerCount; ++i) {
            if (i == keep && keep > start) {
                occlusion_cache.KeepStrip(b);
                occlusion_cache.KeepSummary(b);
            }
            if (!LayerInPass(i)) continue;
            handled[i] = true;
            int32_t px = layer_x[i] >> 16;
            int first = (px & 127) >> 5;
            int ty = (layer_y[i] >> 16) & 31, u = 32 - ty;
            uint32_t* vis = layer_vis[i][b];
            uint32_t* next_vis = layer_vis[i][b + 1];
            for (int j = 0; j < columns; ++j) {
                uint32_t gc = layer_grid[i][b][j], gn = layer_grid[i][b + 1][j];
                if (gc == 0 && gn == 0) continue;
                for (int k = j == 0 ? first : 0; k < 4; ++k) {
                    int t = 4 * j + k;
                    auto value = [](uint32_t g, int k) -> uint32_t {
                        uint64_t slot = uint64_t{g} * 4 + k;
                        return g && slot < tile_groups_size / 2 ? tile_groups[slot] & (kTileValues - 1) : 0;
                    };
                    uint32_t tc = value(gc, k), tn = value(gn, k);
                    // Translucent tiles cover nothing; their rows are drawn where
                    // the nearer layers leave any of them to be seen.
                    bool tc_translucent = false, tn_translucent = false;
                    if (!hardware_acceleration_setting) {
                        tc_translucent = tc && tile_types[tc & 0x3FF] == kTranslucentTile;
                        tn_translucent = tn && tile_types[tn & 0x3FF] == kTranslucentTile;
                    }
                    int base = -(px & 127) + 32 * t + 32;
                    int w = base >> 5, s = base & 31;
                    uint32_t cols_lo = 0xFFFFFFFFu << s, cols_hi = s ? 0xFFFFFFFFu >> (32 - s) : 0;
                    if (!(summary_row[w] & cols_lo) && !(summary_row[w + 1] & cols_hi)) {
                        vis[t] = ShiftLeft(vis[t], u);
                        next_vis[t] = 0;
                    } else if (tc == 0 && tn == 0) {
                        vis[t] = 0;
                    } else if (tc && tn && !tc_translucent && !tn_translucent && tileset.opaque[tc] &&
                               tileset.opaque[tn]) {
                        uint32_t masks[kBandRows];
                        for (uint32_t& m : masks) m = 0xFFFFFFFFu;
                        const uint32_t h = CoverRows(base, masks);
                        summary_row[w] &= ~cols_lo;
                        summary_row[w + 1] &= ~cols_hi;
                        vis[t] = ShiftLeft(vis[t], u) | (~h >> ty);
                        next_vis[t] = ~h & ((1u << ty) - 1);
                    } else {
                        uint32_t p1, p2;
                        MergeCoverage(~vis[t], tc, tn, ty, base, tc_translucent, tn_translucent, &p1, &p2);
                        vis[t] = ~p1;
                        next_vis[t] = ~p2;
                    }
                }
            }
        }
        if (keep == kLayerCount && keep > start) {
            occlusion_cache.KeepStrip(b);
            occlusion_cache.KeepSummary(b);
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

} // namespace

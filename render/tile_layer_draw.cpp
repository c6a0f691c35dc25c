// Drawing the tile layers of one view, farthest first, with each layer's
// sprites after it, on the software road.
//
// A layer is drawn as a grid of sections (groups of four tiles, 128 x 32
// pixels) laid from the view's top-left corner: grid rows down the view, the
// sections of a row across it, the tiles of a section, and for each tile the
// rows its visibility mask asks for, copied whole or along its run lists.
#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/host_vector.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "render/colour_tables16.h"
#include "render/occlusion.h"
#include "render/palette.h"
#include "render/render_types.h"
#include "render/row_fade.h"
#include "render/section_cache.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "render/sprite_list.h"
#include "render/sprite_list_draw.h"
#include "render/textured_background.h"
#include "render/tile_layer_draw.h"
#include "render/tile_layers.h"
#include "render/viewports.h"
#include "resources/resources.h"

int32_t view_width;
int32_t view_left;
int32_t view_top;
int32_t view_player;
int32_t layer_offset_x[kLayerCount];
int32_t layer_offset_y[kLayerCount];
uint32_t layer_vis[kLayerCount][kGridRows][kGridSections * kSectionTiles];

namespace {

constexpr int kTileShift = 5; // 32 px a side
constexpr int kTileSize = 1 << kTileShift;
constexpr int kSectionShift = 7; // four tiles across
constexpr int kSectionWidth = 1 << kSectionShift;
static_assert(kSectionWidth == kSectionTiles * kTileSize);
// Bit 31 of a visibility mask, shifted to the tile row at hand: draw it.
constexpr uint32_t kRowSeen = 0x80000000u;

uint8_t low_detail_seen = 0;
int32_t grid_columns = 0;
int32_t grid_rows = 0;

// A tile value's record read bytewise: the records are packed without alignment.
bool Opaque(uint32_t v) { return tileset.opaque[v & (kTileValues - 1)] != 0; }
// A mirrored tile is of the type of the tile it mirrors.
bool Translucent(uint32_t v) { return tile_types[v & (kMirroredTile - 1)] == kTranslucentTile; }

template <class Pixel>
const Pixel* TilePixels(uint32_t v);
template <>
const uint8_t* TilePixels<uint8_t>(uint32_t v) {
    return tile_images[v];
}
template <>
const uint16_t* TilePixels<uint16_t>(uint32_t v) {
    if (!tile16_copies[v]) MakeTile16(v);
    return tile16_copies[v];
}

// Whether the copies and blends take their plain paths (tests compare the
// two), set for each view drawn.
bool plain_copies = false;

// Bit k of a 16-bit word, for lane k of a masked copy.
struct LaneBits {
    uint16_t bit[16];
    constexpr LaneBits() : bit() {
        for (int k = 0; k < 16; ++k) bit[k] = static_cast<uint16_t>(1u << k);
    }
};
constexpr LaneBits kLaneBits;

// --- Run lists ---------------------------------------------------------------------------------

// Calls run (from, to) for the columns [from, to) that each run of one row's
// list copies, in order. A run reaching past the row's end, or of length 0,
// ends at the row's end, and a length of 0 also ends the list.
template <class Run>
void ForEachRun(const uint8_t* runs, uint32_t pairs, Run run) {
    uint32_t x = 0;
    for (uint32_t p = 0; p < pairs && x < kTileSize; ++p) {
        x += runs[2 * p];
        const uint32_t length = runs[2 * p + 1] % kTileSize;
        const uint32_t end = length == 0 || x + length > kTileSize ? kTileSize : x + length;
        if (x < end) run(static_cast<int>(x), static_cast<int>(end));
        x = end;
        if (length == 0) break;
    }
}

// The columns one row's run list copies, as bits (bit k = column k).
uint32_t RunColumns(const uint8_t* runs, uint32_t pairs) {
    uint32_t columns = 0;
    ForEachRun(runs, pairs, [&](int from, int to) {
        const int width = to - from;
        columns |= (width == kTileSize ? ~0u : (1u << width) - 1) << from;
    });
    return columns;
}

// The image row's pixels of the columns set in bits over the destination
// row; the others are left as they are. Every lane is worked out without a
// branch: 16-bit pixels sixteen lanes at a time against one bit each (vector
// steps), 8-bit pixels as 64-bit words whose bytes each test their own bit.
void CopyColumns(uint16_t* dest, const uint16_t* image, uint32_t bits) {
    if (bits == ~0u) {
        memcpy(dest, image, kTileSize * sizeof(uint16_t));
        return;
    }
    for (int part = 0; part < kTileSize; part += 16, bits >>= 16) {
        const auto b = static_cast<uint16_t>(bits);
        if (b == 0) continue;
        uint16_t out[16];
        for (int k = 0; k < 16; ++k) {
            const uint16_t m = (b & kLaneBits.bit[k]) ? 0xFFFF : 0;
            out[k] = static_cast<uint16_t>((image[part + k] & m) | (dest[part + k] & ~m));
        }
        memcpy(dest + part, out, sizeof out);
    }
}

#if defined(__SSE2__)
// Sixteen pixels a step: the sixteen bits spread a byte each and tested
// against each byte's own bit.
void CopyColumnsSse2(uint8_t* dest, const uint8_t* image, uint32_t bits) {
    const __m128i lane_bit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    for (int k = 0; k < kTileSize; k += 16, bits >>= 16) {
        if ((bits & 0xFFFF) == 0) continue;
        // Bytes 0-7 take the low byte of the sixteen bits, 8-15 the high one.
        __m128i b = _mm_cvtsi32_si128(static_cast<int>(bits & 0xFFFF));
        b = _mm_unpacklo_epi8(b, b);
        b = _mm_unpacklo_epi16(b, b);
        b = _mm_unpacklo_epi32(b, b);
        const __m128i m = _mm_cmpeq_epi8(_mm_and_si128(b, lane_bit), lane_bit);
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image + k));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + k), _mm_or_si128(_mm_and_si128(m, s), _mm_andnot_si128(m, d)));
    }
}
#endif

void CopyColumns(uint8_t* dest, const uint8_t* image, uint32_t bits) {
#if defined(__SSE2__)
    if (!plain_copies && bits != ~0u) return CopyColumnsSse2(dest, image, bits);
#endif
    // Bit k in the byte of the word that holds pixel k.
    constexpr uint64_t kByteBits =
        std::endian::native == std::endian::little ? 0x8040201008040201u : 0x0102040810204080u;
    if (bits == ~0u) {
        memcpy(dest, image, kTileSize);
        return;
    }
    // Byte k of the word is 0x80 where bit k of the byte spread over it is set
    // (no byte carries into the next), and 0xFF after the last steps.
    for (int k = 0; k < kTileSize; k += 8, bits >>= 8) {
        const uint64_t spread = (bits & 0xFF) * 0x0101010101010101u;
        if (spread == 0) continue;
        const uint64_t t = spread & kByteBits;
        const uint64_t m = (((t + 0x7F7F7F7F7F7F7F7Fu) & 0x8080808080808080u) >> 7) * 0xFF;
        uint64_t d, s;
        memcpy(&d, dest + k, 8);
        memcpy(&s, image + k, 8);
        d = (s & m) | (d & ~m);
        memcpy(dest + k, &d, 8);
    }
}

// Row n's solid-pixel mask at the head of a transparency record (bit k = column k).
uint32_t RowMask(const uint8_t* record, int n) {
    uint32_t mask;
    memcpy(&mask, record + 4 * n, 4);
    if constexpr (std::endian::native != std::endian::little) mask = __builtin_bswap32(mask);
    return mask;
}

// Per tile value, the transparency record whose 32 row masks were found to
// give the very columns its run lists copy: those rows are read from the
// masks, one word each, and any other record's from its runs. Forgotten with
// the occlusion pass's memory (a new level, tileset or video mode).
const uint8_t* masks_checked[kTileValues];
bool masks_match[kTileValues];

bool MasksMatchRuns(uint32_t v, const uint8_t* record) {
    if (masks_checked[v] == record) return masks_match[v];
    bool match = true;
    const uint8_t* runs = record + kTransparencyMaskSize;
    for (int n = 0; n < kTileSize; ++n) {
        const uint32_t pairs = *runs++;
        match = match && RowMask(record, n) == RunColumns(runs, pairs);
        runs += 2 * pairs;
    }
    masks_checked[v] = record;
    masks_match[v] = match;
    return match;
}

// One row's runs copied one by one, cut to columns lo .. hi - 1.
template <class Pixel>
void CopyRunsClipped(Pixel* dest, const Pixel* image, const uint8_t* runs, uint32_t pairs, int lo, int hi) {
    ForEachRun(runs, pairs, [&](int from, int to) {
        const int a = std::max(from, lo), b = std::min(to, hi);
        if (a < b) memcpy(dest + a, image + a, (b - a) * sizeof(Pixel));
    });
}

// --- Tiles -------------------------------------------------------------------------------------

// The part of a piece (a grid row, a section, a tile) that is drawn: its rows
// or columns from .. to - 1.
struct Span {
    int from, to;
};

// Every member of the tile-drawer family: tile rows rows.from .. rows.to - 1
// drawn from dest's first row, columns lo .. hi - 1 at their own columns of
// dest (the tile's unclipped left edge). mask is already shifted to row
// rows.from.
template <class Pixel>
void DrawTileRows(uint32_t v, uint8_t* dest, int32_t pitch, uint32_t mask, Span rows, int lo, int hi) {
    const Pixel* image = TilePixels<Pixel>(v);
    const uint8_t* record = tile_transparency[v];
    if (!image || rows.from >= rows.to || lo >= hi) return;
    // A tile cut by the view's edge must not touch the columns beyond it, which
    // may lie outside the frame; a whole one is copied in whole words.
    const bool whole = lo == 0 && hi == kTileSize;
    if (Opaque(v) || !record) {
        for (int n = rows.from; n < rows.to; ++n, mask <<= 1, dest += pitch) {
            if (!(mask & kRowSeen)) continue;
            const Pixel* row = image + n * kTileSize;
            if (whole) memcpy(dest, row, kTileSize * sizeof(Pixel));
            else memcpy(reinterpret_cast<Pixel*>(dest) + lo, row + lo, (hi - lo) * sizeof(Pixel));
        }
        return;
    }
    // A whole tile whose masks match its runs copies the columns of each
    // row's mask, without walking the runs.
    if (whole && MasksMatchRuns(v, record)) {
        for (int n = rows.from; n < rows.to; ++n, mask <<= 1, dest += pitch)
            if (mask & kRowSeen) CopyColumns(reinterpret_cast<Pixel*>(dest), image + n * kTileSize, RowMask(record, n));
        return;
    }
    // Each row's list is a run count and that many (skip, length) pairs.
    const uint8_t* runs = record + kTransparencyMaskSize;
    for (int n = 0; n < rows.to; ++n) {
        const uint32_t pairs = *runs++;
        if (n >= rows.from) {
            if (mask & kRowSeen) {
                Pixel* out = reinterpret_cast<Pixel*>(dest);
                const Pixel* row = image + n * kTileSize;
                if (whole) CopyColumns(out, row, RunColumns(runs, pairs));
                else CopyRunsClipped(out, row, runs, pairs, lo, hi);
            }
            mask <<= 1;
            dest += pitch;
        }
        runs += 2 * pairs;
    }
}

void BlendPixel(uint8_t* d, uint8_t s) { *d = blend_table[s][*d]; }
void BlendPixel(uint16_t* d, uint8_t s) { *d = static_cast<uint16_t>(palette16_dim[s] + ((*d >> 2) & quarter_mask)); }

// Whether row 0 of the blend table leaves every colour as it is, as the
// tileset's tables make it: set for each view drawn.
bool blend_row0_keeps = false;

bool BlendRowZeroKeepsColours() {
    for (int i = 0; i < 256; ++i)
        if (blend_table[0][i] != i) return false;
    return true;
}

// Every pixel of the row looked up, index 0 too where that leaves the colour
// (blend row 0), else chosen without a branch: a tile's holes cost no
// mispredicted jumps.
void BlendSpan(uint8_t* row, const uint8_t* image, int lo, int hi) {
    if (blend_row0_keeps) {
        for (int x = lo; x < hi; ++x) row[x] = blend_table[image[x]][row[x]];
        return;
    }
    for (int x = lo; x < hi; ++x) {
        const uint8_t s = image[x], d = row[x];
        const uint8_t b = blend_table[s][d];
        row[x] = s ? b : d;
    }
}

// Most of a translucent tile is holes (index 0, which leaves the pixel as it
// is): sixteen columns of holes are passed over in one test.
void BlendRow(uint8_t* row, const uint8_t* image, int lo, int hi) {
#if defined(__SSE2__)
    for (int part = 0; part < kTileSize; part += 16) {
        const int a = std::max(lo, part), b = std::min(hi, part + 16);
        if (a >= b) continue;
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image + part));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(s, _mm_setzero_si128())) == 0xFFFF) continue;
        BlendSpan(row, image, a, b);
    }
#else
    BlendSpan(row, image, lo, hi);
#endif
}

void BlendRow(uint16_t* row, const uint8_t* image, int lo, int hi) {
    const uint32_t quarter = quarter_mask;
    for (int x = lo; x < hi; ++x) {
        const uint8_t s = image[x];
        const uint16_t d = row[x];
        const auto b = static_cast<uint16_t>(palette16_dim[s] + ((d >> 2) & quarter));
        row[x] = s ? b : d;
    }
}

// mask is shifted to row rows.from, as DrawTileRows's: the rows that nearer
// layers cover whole are not blended.
template <class Pixel>
void DrawTranslucentTile(uint8_t* dest, int32_t pitch, uint32_t v, uint32_t mask, Span rows, int lo, int hi) {
    const uint8_t* image = tile_images[v];
    if (!image) return;
    for (int n = rows.from; n < rows.to; ++n, dest += pitch, mask <<= 1) {
        if (!(mask & kRowSeen)) continue;
        Pixel* row = reinterpret_cast<Pixel*>(dest);
        if (!plain_copies) {
            BlendRow(row, image + n * kTileSize, lo, hi);
            continue;
        }
        for (int x = lo; x < hi; ++x)
            if (uint8_t s = image[n * kTileSize + x]) BlendPixel(&row[x], s);
    }
}

// --- Sections and the grid ---------------------------------------------------------------------

// Calls piece (index, at, span) for the pieces of size pixels laid from at =
// start (start <= 0) over a view extent pixels long, at most count of them:
// a first one cut before the view when it starts outside it, whole ones
// while they fit, and a last one cut at the view's end. In a view shorter
// than a piece the first one is cut at both ends.
template <class Piece>
void ForEachPiece(int32_t start, int32_t size, int32_t extent, int count, Piece piece) {
    int i = 0;
    int32_t at = start;
    if (at < 0) {
        piece(i++, at, Span{-at, std::min(size, extent - at)});
        at += size;
    }
    for (; at <= extent - size && i < count; at += size) piece(i++, at, Span{0, size});
    if (at < extent && i < count) piece(i, at, Span{0, extent - at});
}

// The four tiles of one grid cell, side by side; dest is the section's
// unclipped top-left pixel on the first of its rows drawn.
template <class Pixel>
void DrawSection(uint32_t cell, const uint32_t* masks, uint8_t* dest, int32_t pitch, Span rows, Span columns) {
    if (cell == 0) return;
    for (int k = 0; k < kSectionTiles; ++k, dest += kTileSize * sizeof(Pixel)) {
        const int lo = std::clamp(columns.from - k * kTileSize, 0, kTileSize);
        const int hi = std::clamp(columns.to - k * kTileSize, 0, kTileSize);
        if (lo >= hi) continue;
        const uint64_t slot = uint64_t{cell} * kSectionTiles + k;
        if (masks[k] == 0 || slot >= tile_groups_size / 2) continue;
        const uint32_t v = tile_groups[slot] & (kTileValues - 1);
        if (v == 0) continue;
        if (Translucent(v) && !hardware_acceleration_setting)
            DrawTranslucentTile<Pixel>(dest, pitch, v, masks[k] << rows.from, rows, lo, hi);
        else
            DrawTileRows<Pixel>(v, dest, pitch, masks[k] << rows.from, rows, lo, hi);
    }
}

// Low detail keeps the main layer, the one in front of it and the farthest.
bool LayerSkipped(int i) {
    const bool kept = i == kMainLayer - 1 || i == kMainLayer || i == kLayerCount - 1;
    return !layer_has_tiles[i] || (low_detail_option && !kept);
}

// The grid of layer L: its rows down the view, the sections of each row across it.
template <class Pixel>
void DrawLayerGrid(int L, uint8_t* frame, int32_t pitch) {
    ForEachPiece(layer_offset_y[L], kTileSize, view_height, kGridRows, [&](int r, int32_t y, Span rows) {
        uint8_t* row_dest = frame + (view_top + y + rows.from) * pitch;
        ForEachPiece(layer_offset_x[L], kSectionWidth, view_width, kGridSections, [&](int j, int32_t x, Span columns) {
            uint8_t* dest = row_dest + (view_left + x) * static_cast<int32_t>(sizeof(Pixel));
            DrawSection<Pixel>(layer_grid[L][r][j], layer_vis[L][r] + kSectionTiles * j, dest, pitch, rows, columns);
        });
    });
}

// --- Sprites the nearer layers cover ------------------------------------------------------------

// Whether layer L is drawn from its grid of tiles (not the textured floor, not
// left out by low detail).
bool LayerGridDrawn(int L) { return layer_has_tiles[L] && !(layer_textured[L] && textured_background_option) && !LayerSkipped(L); }

// Bit c of word w of row y: view pixel (32 w + c, y) gets a solid pixel of a
// layer nearer than the one at hand, drawn after that layer's sprites.
constexpr int kCoverWords = kMaxTileView / 32;
uint32_t cover_rows[kMaxTileViewHeight][kCoverWords];

// Bits lo .. hi - 1 (0 <= lo < hi <= 32).
uint32_t BitRange(int lo, int hi) { return (hi == 32 ? ~0u : (1u << hi) - 1) & (~0u << lo); }

// Columns bits (bit c: column x + c, x > -32) of one view row covered.
inline void CoverRow(uint32_t* row, int32_t x, uint32_t bits) {
    if (x < 0) {
        row[0] |= bits >> -x;
        return;
    }
    const int32_t w = x >> 5, s = x & 31;
    if (w < kCoverWords) row[w] |= bits << s;
    if (s && w + 1 < kCoverWords) row[w + 1] |= bits >> (32 - s);
}

// Adds what layer L's grid draws opaquely, as DrawLayerGrid draws it: the
// rows the visibility masks leave (a row they hide is covered already), the
// solid pixels of each (a tile's whole rows, or its run lists), cut to the
// view. Translucent tiles blend and cover nothing.
template <class Pixel>
void CoverWithLayer(int L) {
    ForEachPiece(layer_offset_y[L], kTileSize, view_height, kGridRows, [&](int r, int32_t y, Span rows) {
        ForEachPiece(layer_offset_x[L], kSectionWidth, view_width, kGridSections, [&](int j, int32_t x, Span columns) {
            const uint32_t cell = layer_grid[L][r][j];
            if (cell == 0) return;
            const uint32_t* masks = layer_vis[L][r] + kSectionTiles * j;
            for (int k = 0; k < kSectionTiles; ++k) {
                const int lo = std::clamp(columns.from - k * kTileSize, 0, kTileSize);
                const int hi = std::clamp(columns.to - k * kTileSize, 0, kTileSize);
                if (lo >= hi || masks[k] == 0) continue;
                const uint64_t slot = uint64_t{cell} * kSectionTiles + k;
                if (slot >= tile_groups_size / 2) continue;
                const uint32_t v = tile_groups[slot] & (kTileValues - 1);
                if (v == 0 || (Translucent(v) && !hardware_acceleration_setting) || !TilePixels<Pixel>(v)) continue;
                const uint32_t columns_drawn = BitRange(lo, hi);
                const int32_t left = x + k * kTileSize;
                uint32_t mask = masks[k] << rows.from;
                uint32_t (*cover)[kCoverWords] = cover_rows + y;
                const uint8_t* record = tile_transparency[v];
                if (Opaque(v) || !record) {
                    for (int n = rows.from; n < rows.to; ++n, mask <<= 1)
                        if (mask & kRowSeen) CoverRow(cover[n], left, columns_drawn);
                    continue;
                }
                if (MasksMatchRuns(v, record)) {
                    for (int n = rows.from; n < rows.to; ++n, mask <<= 1)
                        if (mask & kRowSeen) CoverRow(cover[n], left, RowMask(record, n) & columns_drawn);
                    continue;
                }
                const uint8_t* runs = record + kTransparencyMaskSize;
                for (int n = 0; n < rows.to; ++n) {
                    const uint32_t pairs = *runs++;
                    if (n >= rows.from) {
                        if (mask & kRowSeen) CoverRow(cover[n], left, RunColumns(runs, pairs) & columns_drawn);
                        mask <<= 1;
                    }
                    runs += 2 * pairs;
                }
            }
        });
    });
}

// Whether every pixel of columns x0 .. x1 - 1 of rows y0 .. y1 - 1 (inside
// the view) is covered.
bool BoxCovered(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t w0 = x0 >> 5, w1 = (x1 - 1) >> 5;
    const uint32_t first = ~0u << (x0 & 31), last = ~0u >> (31 - ((x1 - 1) & 31));
    for (int32_t y = y0; y < y1; ++y) {
        const uint32_t* row = cover_rows[y];
        if (w0 == w1) {
            if ((row[w0] & first & last) != (first & last)) return false;
            continue;
        }
        if ((row[w0] & first) != first || (row[w1] & last) != last) return false;
        for (int32_t w = w0 + 1; w < w1; ++w)
            if (row[w] != ~0u) return false;
    }
    return true;
}

// The render target's box cut to what the blitters can touch (they draw
// nothing beyond it), in view pixels; false when it is not wholly inside the
// view, where nothing covers it.
bool BoxInView(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
    *x0 = std::max(*x0, 0) - view_left, *y0 = std::max(*y0, 0) - view_top;
    *x1 = std::min(*x1, render_target.wSrc) - view_left, *y1 = std::min(*y1, render_target.hSrc) - view_top;
    return *x0 < *x1 && *y0 < *y1 && *x0 >= 0 && *y0 >= 0 && *x1 <= view_width && *y1 <= view_height;
}

// Whether view pixel (x, y) is covered.
bool PixelCovered(int32_t x, int32_t y) { return (cover_rows[y][x >> 5] >> (x & 31)) & 1; }

// Whether what entry e blits lies under the covered pixels. Its corner at
// (e.x, e.y), where a blit starts (top left, or top right mirrored), cut to
// the render target, is tested first: most entries that show are told
// without their image being read.
bool EntryCovered(const SpriteListEntry& e) {
    const int32_t cx = std::clamp(e.x, 0, std::max(render_target.wSrc - 1, 0)) - view_left;
    const int32_t cy = std::max(e.y, 0) - view_top;
    if (cx < 0 || cy < 0 || cx >= view_width || cy >= view_height || !PixelCovered(cx, cy)) return false;
    const uint8_t* image = SpriteEntryImage(e);
    int32_t x0, y0, x1, y1;
    return image && SpriteEntryBox(e, image, &x0, &y0, &x1, &y1) && BoxInView(&x0, &y0, &x1, &y1) &&
           BoxCovered(x0, y0, x1, y1);
}

// Per view, the frames its search for covered sprites still rests: one that
// finds none (as a view whose sprites all show) looks again 16 frames on.
constexpr uint8_t kCoverRest = 15;
uint8_t cover_rest[32];

// Marks in sprite_covered the view's image sprites that the solid pixels of
// nearer layers hide whole, nearest layer first, the cover growing a layer
// at a time. Commands drawn by hooks may read pixels they do not write (a
// ripple, a lens): from the nearest layer holding one of them farther,
// nothing is passed over. Returns whether any entry was marked.
template <class Pixel>
bool MarkCoveredSprites() {
    sprite_covered_count = 0;
    if (occlusion_forced_off || sprite_count <= 0) return false;
    uint8_t& rest = cover_rest[view_player & 31];
    if (rest > 0) {
        --rest;
        return false;
    }
    rest = kCoverRest;
    // The layers whose sprites may be passed over: nearer than any hooked entry.
    const SpriteLayerLists& lists = sprite_layer_lists;
    int farthest = kLayerCount - 1;
    uint8_t layer_used = 0;
    for (int L = 0; L < kLayerCount; ++L)
        for (int32_t k = 0; k < lists.count[L]; ++k) {
            const uint8_t n = sprite_list[lists.entry[L][k]].command & 31;
            // The blurred glow blends each pixel with itself, as the blits do.
            const bool hooked = n == kSpriteRotated || n == kSpriteRotatedRamp ||
                                (n >= kSpritePlayerLens && n <= kSpriteObjectRoutine) || n == kSpriteScaledPicture ||
                                n == kSpriteBentColumn;
            if (hooked) farthest = std::min(farthest, L - 1);
            else layer_used |= static_cast<uint8_t>(1u << L);
        }
    while (farthest > 0 && !(layer_used & (1u << farthest))) --farthest;
    // The nearest layer's sprites are drawn last; something must lie nearer.
    int first_grid = 0;
    while (first_grid < farthest && !LayerGridDrawn(first_grid)) ++first_grid;
    if (farthest <= 0 || first_grid >= farthest) return false;
    for (int32_t y = 0; y < view_height; ++y) memset(cover_rows[y], 0, sizeof cover_rows[y]);
    memset(sprite_covered, 0, sizeof sprite_covered);
    bool any = false;
    for (int L = first_grid; L <= farthest; ++L) {
        if (L > first_grid && (layer_used & (1u << L)))
            for (int32_t k = 0; k < lists.count[L]; ++k) {
                const int32_t i = lists.entry[L][k];
                if (!EntryCovered(sprite_list[i])) continue;
                sprite_covered[i] = 1;
                ++sprite_covered_count;
                any = true;
                rest = 0;
            }
        if (L < farthest && LayerGridDrawn(L)) CoverWithLayer<Pixel>(L);
    }
    return any;
}

template <class Pixel>
void DrawTileLayersDepth(uint8_t* frame, int32_t pitch) {
    GatherSpriteLayers(view_player);
    sprite_covered_in_use = MarkCoveredSprites<Pixel>();
    for (int L = kLayerCount - 1; L >= 0; --L) {
        if (layer_has_tiles[L]) {
            if (layer_textured[L] && textured_background_option) DrawTexturedBackground(7, view_player);
            else if (!LayerSkipped(L)) DrawLayerGrid<Pixel>(L, frame, pitch);
        }
        DrawSpriteListLayer(L, view_player);
    }
    sprite_covered_in_use = false;
    ReleaseSpriteLayers();
}

// The cells of every drawn layer's grid, from the layer's map at its position.
void FillGrids() {
    for (int i = 0; i < kLayerCount; ++i) {
        layer_offset_x[i] = -((layer_x[i] >> 16) & (kSectionWidth - 1));
        layer_offset_y[i] = -((layer_y[i] >> 16) & (kTileSize - 1));
        if (LayerSkipped(i) || !layer_rows[i]) continue;
        // The layer's tile row and section column at the view's top-left corner.
        int32_t row0 = layer_y[i] >> (16 + kTileShift);
        int32_t col0 = layer_x[i] >> (16 + kSectionShift);
        int32_t height = static_cast<int32_t>(layer_height[i]);
        int32_t groups = static_cast<int32_t>(layer_groups_per_row[i]);
        if (layer_wrap_y[i] && height > 0) {
            while (row0 < 0) row0 += height;
            row0 %= height;
        }
        if (layer_wrap_x[i] && groups > 0) {
            while (col0 < 0) col0 += groups;
            col0 %= groups;
        }
        uint32_t lr = static_cast<uint32_t>(row0);
        for (int r = 0; r < grid_rows; ++r) {
            uint32_t lc = static_cast<uint32_t>(col0);
            for (int j = 0; j < grid_columns; ++j) {
                layer_grid[i][r][j] = lc < layer_groups_per_row[i] && lr < layer_height[i] ? layer_rows[i][lr][lc] : 0;
                ++lc;
                if (layer_wrap_x[i] && lc == layer_groups_per_row[i]) lc = 0;
            }
            ++lr;
            if (layer_wrap_y[i] && lr == layer_height[i]) lr = 0;
        }
    }
}

} // namespace

void DrawTileLayers(int32_t player, const ViewRect& view) {
    int32_t n = view_inset;
    view_width = (view.right - view.left - n) & ~1;
    view_height = (view.bottom - view.top - n / 2) & ~1;
    view_left = view.left + n / 2;
    view_top = view.top + n / 4;
    view_player = player;
    // The tables hold 8 grid columns and 32 rows: views up to 640 x 960.
    if (view_width > kMaxTileView) view_width = kMaxTileView;
    if (view_height > kMaxTileViewHeight) view_height = kMaxTileViewHeight;
    if (view_width < 0) view_width = 0;
    if (view_height < 0) view_height = 0;
    // A view starting anywhere in a section or a tile row reaches into one more.
    grid_columns = (view_width + 2 * kSectionWidth - 1) >> kSectionShift;
    grid_rows = ((view_height + 2 * kTileSize - 1) >> kTileShift) + 1;
    if (grid_columns > kGridSections) grid_columns = kGridSections;
    if (grid_rows > kGridRows) grid_rows = kGridRows;

    if (low_detail_option != low_detail_seen) {
        low_detail_seen = low_detail_option;
        memset(layer_grid, 0, sizeof layer_grid);
    }
    FillGrids();
    OcclusionPass();

    if (AcceleratedRoadInUse()) {
        CreateSectionCache();
        DrawLayersAccelerated(player);
        return;
    }
    FreeSectionCache();
    if (!render_target.pixels) return;
    plain_copies = HostPixelVectorLevel() == HostVectorLevel::kPlain;
    blend_row0_keeps = bits_per_pixel != 16 && BlendRowZeroKeepsColours();
    if (bits_per_pixel == 16)
        DrawTileLayersDepth<uint16_t>(render_target.pixels, render_target.pitch);
    else
        DrawTileLayersDepth<uint8_t>(render_target.pixels, render_target.pitch);
}

void ForgetTileDrawMemory() {
    memset(masks_checked, 0, sizeof masks_checked);
    memset(cover_rest, 0, sizeof cover_rest);
}

void DrawTileLayers8(uint8_t* frame, int32_t pitch) { DrawTileLayersDepth<uint8_t>(frame, pitch); }
void DrawTileLayers16(uint8_t* frame, int32_t pitch) { DrawTileLayersDepth<uint16_t>(frame, pitch); }

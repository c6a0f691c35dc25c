// Drawing the tile layers of one view, farthest first, with each layer's
// sprites after it, on the software road.
#include <bit>
#include <cstring>

#include "game/game.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/section_cache.h"
#include "resources/resources.h"

int32_t view_width;
int32_t view_left;
int32_t view_top;
int32_t view_player;
int32_t layer_offset_x[kLayerCount];
int32_t layer_offset_y[kLayerCount];
uint32_t layer_vis[kLayerCount][32][32];

namespace {

uint8_t low_detail_seen = 0;
int32_t grid_columns = 0;
int32_t grid_rows = 0;

// A tile value's record read bytewise: the records are packed without alignment.
bool Opaque(uint32_t v) { return tileset.opaque[v & (kTileValues - 1)] != 0; }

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

// Bit k of a 16-bit word, for lane k of a masked copy.
struct LaneBits {
    uint16_t bit[16];
    constexpr LaneBits() : bit() {
        for (int k = 0; k < 16; ++k) bit[k] = static_cast<uint16_t>(1u << k);
    }
};
constexpr LaneBits kLaneBits;

// The columns one row's run list copies, as bits (bit k = column k). A run
// reaching past column 31 or of length 0 ends at the row's end.
uint32_t RunColumns(const uint8_t* runs, uint32_t pairs) {
    uint32_t columns = 0;
    uint32_t x = 0;
    for (uint32_t p = 0; p < pairs && x < 32; ++p) {
        x += runs[2 * p];
        const uint32_t length = runs[2 * p + 1] & 31;
        const uint32_t end = length == 0 || x + length > 32 ? 32 : x + length;
        if (x < end) columns |= (end - x == 32 ? ~0u : (1u << (end - x)) - 1) << x;
        x = end;
        if (length == 0) break;
    }
    return columns;
}

// The image row's pixels of the columns set in bits over the destination
// row; the others are left as they are. Every lane is worked out without a
// branch: 16-bit pixels sixteen lanes at a time against one bit each (vector
// steps), 8-bit pixels as 64-bit words whose bytes each test their own bit.
void CopyColumns(uint16_t* dest, const uint16_t* image, uint32_t bits) {
    if (bits == ~0u) {
        memcpy(dest, image, 32 * sizeof(uint16_t));
        return;
    }
    for (int part = 0; part < 32; part += 16, bits >>= 16) {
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

void CopyColumns(uint8_t* dest, const uint8_t* image, uint32_t bits) {
    // Bit k in the byte of the word that holds pixel k.
    constexpr uint64_t kByteBits =
        std::endian::native == std::endian::little ? 0x8040201008040201u : 0x0102040810204080u;
    if (bits == ~0u) {
        memcpy(dest, image, 32);
        return;
    }
    // Byte k of the word is 0x80 where bit k of the byte spread over it is set
    // (no byte carries into the next), and 0xFF after the last steps.
    for (int k = 0; k < 32; k += 8, bits >>= 8) {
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

// One row's runs copied one by one, cut to columns lo .. hi - 1.
template <class Pixel>
void CopyRunsClipped(Pixel* dest, const Pixel* image, const uint8_t* runs, uint32_t pairs, int lo, int hi) {
    int x = 0;
    for (uint32_t p = 0; p < pairs && x < 32; ++p) {
        x += runs[2 * p];
        const int length = runs[2 * p + 1] & 31;
        const int end = length == 0 || x + length > 32 ? 32 : x + length;
        const int a = x < lo ? lo : x, b = end > hi ? hi : end;
        if (a < b) memcpy(dest + a, image + a, (b - a) * sizeof(Pixel));
        x = end;
        if (length == 0) break;
    }
}

// Every member of the tile-drawer family: tile rows first .. first + count - 1
// drawn from dest's first row, columns lo .. hi - 1 at their own columns of
// dest (the tile's unclipped left edge). mask is already shifted to row first.
template <class Pixel>
void DrawTileRows(uint32_t v, uint8_t* dest, int32_t pitch, uint32_t mask, int first, int count, int lo, int hi) {
    const Pixel* image = TilePixels<Pixel>(v);
    const uint8_t* record = tile_transparency[v];
    if (!image || count <= 0 || lo >= hi) return;
    // A tile cut by the view's edge must not touch the columns beyond it, which
    // may lie outside the frame; a whole one is copied in whole words.
    const bool whole = lo == 0 && hi == 32;
    if (Opaque(v) || !record) {
        for (int n = first; n < first + count; ++n, mask <<= 1, dest += pitch) {
            if (!(mask & 0x80000000u)) continue;
            if (whole) memcpy(dest, image + n * 32, 32 * sizeof(Pixel));
            else memcpy(reinterpret_cast<Pixel*>(dest) + lo, image + n * 32 + lo, (hi - lo) * sizeof(Pixel));
        }
        return;
    }
    const uint8_t* runs = record + 128;
    for (int n = 0; n < first + count; ++n) {
        const uint32_t pairs = *runs++;
        if (n >= first) {
            if (mask & 0x80000000u) {
                if (whole) CopyColumns(reinterpret_cast<Pixel*>(dest), image + n * 32, RunColumns(runs, pairs));
                else CopyRunsClipped(reinterpret_cast<Pixel*>(dest), image + n * 32, runs, pairs, lo, hi);
            }
            mask <<= 1;
            dest += pitch;
        }
        runs += 2 * pairs;
    }
}

void BlendPixel(uint8_t* d, uint8_t s) { *d = blend_table[s][*d]; }
void BlendPixel(uint16_t* d, uint8_t s) { *d = static_cast<uint16_t>(palette16_dim[s] + ((*d >> 2) & quarter_mask)); }

template <class Pixel>
void DrawTranslucentTile(uint8_t* dest, int32_t pitch, uint32_t v, int first, int count, int lo, int hi) {
    const uint8_t* image = tile_images[v];
    if (!image) return;
    for (int n = first; n < first + count; ++n, dest += pitch) {
        Pixel* row = reinterpret_cast<Pixel*>(dest);
        for (int x = lo; x < hi; ++x)
            if (uint8_t s = image[n * 32 + x]) BlendPixel(&row[x], s);
    }
}

template <class Pixel>
void DrawSection(uint32_t cell, const uint32_t* masks, uint8_t* dest, int32_t pitch, int vmode, int vamount,
                 int hmode, int hamount, int32_t x) {
    if (cell == 0) return;
    int first = 0, count = 32;
    if (vmode < 0) first = vamount, count = 32 - vamount;
    if (vmode > 0) count = vamount;
    for (int k = 0; k < 4; ++k, x += 32, dest += 32 * sizeof(Pixel)) {
        if (hmode != 0 && x >= view_width) break;
        if (hmode != 0 && x < -31) continue;
        uint64_t slot = uint64_t{cell} * 4 + k;
        if (masks[k] == 0 || slot >= tile_groups_size / 2) continue;
        uint32_t v = tile_groups[slot] & (kTileValues - 1);
        if (v == 0) continue;
        int h = hamount - 32 * k;
        int lo = 0, hi = 32;
        if (hmode < 0 && h >= 1) lo = h > 32 ? 32 : h;
        if (hmode > 0 && h <= 31) hi = h < 0 ? 0 : h;
        if (tile_types[v & 0x3FF] == 1 && !hardware_acceleration_setting)
            DrawTranslucentTile<Pixel>(dest, pitch, v, first, count, lo, hi);
        else
            DrawTileRows<Pixel>(v, dest, pitch, masks[k] << first, first, count, lo, hi);
    }
}

bool LayerSkipped(int i) {
    return !layer_has_tiles[i] || (low_detail_option && i != 2 && i != 3 && i != 7);
}

template <class Pixel>
void DrawTileLayersDepth(uint8_t* frame, int32_t pitch) {
    for (int L = kLayerCount - 1; L >= 0; --L) {
        if (layer_has_tiles[L]) {
            if (layer_textured[L] && textured_background_option) {
                DrawTexturedBackground(7, view_player);
            } else if (!LayerSkipped(L)) {
                uint8_t* base = frame + (view_top + layer_offset_y[L]) * pitch +
                                (view_left + layer_offset_x[L]) * static_cast<int32_t>(sizeof(Pixel));
                auto draw_row = [&](int r, uint8_t* dest, int vmode, int vamount) {
                    int32_t x = layer_offset_x[L];
                    int j = 0;
                    auto section = [&](int hmode, int hamount) {
                        DrawSection<Pixel>(layer_grid[L][r][j], layer_vis[L][r] + 4 * j, dest, pitch, vmode, vamount,
                                           hmode, hamount, x);
                        x += 128, ++j, dest += 128 * sizeof(Pixel);
                    };
                    if (x < 0) section(-1, -x);
                    while (x <= view_width - 128 && j < 8) section(0, 0);
                    if (x < view_width && j < 8) section(1, view_width - x);
                };
                int r = 0, y = 0;
                if (layer_offset_y[L] < 0) {
                    draw_row(0, base - layer_offset_y[L] * pitch, -1, -layer_offset_y[L]);
                    y = layer_offset_y[L] + 32;
                    r = 1;
                }
                for (; y <= view_height - 32 && r < 32; y += 32, ++r) draw_row(r, base + (y - layer_offset_y[L]) * pitch, 0, 0);
                if (y < view_height && r < 32) draw_row(r, base + (y - layer_offset_y[L]) * pitch, 1, view_height - y);
            }
        }
        DrawSpriteListLayer(L, view_player);
    }
}

void FillGrids() {
    for (int i = 0; i < kLayerCount; ++i) {
        layer_offset_x[i] = -((layer_x[i] >> 16) & 127);
        layer_offset_y[i] = -((layer_y[i] >> 16) & 31);
        if (LayerSkipped(i) || !layer_rows[i]) continue;
        int32_t row0 = layer_y[i] >> 21;
        int32_t col0 = layer_x[i] >> 23;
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
    grid_columns = (view_width + 255) >> 7;
    grid_rows = ((view_height + 63) >> 5) + 1;
    if (grid_columns > 8) grid_columns = 8;
    if (grid_rows > 32) grid_rows = 32;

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
    if (bits_per_pixel == 16)
        DrawTileLayersDepth<uint16_t>(render_target.pixels, render_target.pitch);
    else
        DrawTileLayersDepth<uint8_t>(render_target.pixels, render_target.pitch);
}

void DrawTileLayers8(uint8_t* frame, int32_t pitch) { DrawTileLayersDepth<uint8_t>(frame, pitch); }
void DrawTileLayers16(uint8_t* frame, int32_t pitch) { DrawTileLayersDepth<uint16_t>(frame, pitch); }

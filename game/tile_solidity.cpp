// Tile solidity: every collision of players and objects with the level goes
// through these tests of the main layer's tile masks. A test that looks at a
// non-empty tile records the tile's event type in last_touched_event.
#include <algorithm>
#include <climits>
#include <cstring>

#include "game/anim_frames.h"
#include "game/event_map.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_grid.h"
#include "game/tile_events.h"
#include "game/tile_solidity.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/resources.h"

uint32_t last_touched_event = 0;

// Per event type: 0 lets HorizontalRunSolidFiltered pass through the tile.
const int32_t pass_event_flags[32] = {9, 1, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0,
                                      1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

namespace {

// Row y (0..31) of a tile's mask; the records lie unaligned in the tileset's stream.
uint32_t MaskRow(uint32_t tile, uint32_t y) {
    const auto* mask = reinterpret_cast<const uint8_t*>(tile_masks[tile & (kTileValues - 1)]);
    if (!mask) return 0;
    uint32_t bits;
    memcpy(&bits, mask + 4 * y, sizeof bits);
    return bits;
}

// Outside the level: a negative pixel compares as a large unsigned value.
bool PixelOutside(int32_t px, int32_t py) {
    return static_cast<uint32_t>(px) > static_cast<uint32_t>(level_state.level_max_px_x) ||
           static_cast<uint32_t>(py) > static_cast<uint32_t>(level_state.level_max_px_y);
}

// The mask bit of an inside pixel, recording the event type of a non-empty tile.
int32_t PixelBit(int32_t px, int32_t py, bool skip_pass_tiles) {
    const uint32_t tile = MainLayerTileAt(static_cast<uint32_t>(px) >> 5, static_cast<uint32_t>(py) >> 5);
    if (tile == 0) return 0;
    last_touched_event = GetEventType(px >> 5, py >> 5);
    if (skip_pass_tiles && (last_touched_event == tile_event::ONE_WAY_FLOOR || last_touched_event == tile_event::VINE ||
                            last_touched_event == tile_event::HOOK))
        return 0;
    return static_cast<int32_t>((MaskRow(tile, py & 31) >> (px & 31)) & 1);
}

// Bits b..e (inclusive, 0..31) of a mask row.
uint32_t BitRange(int64_t b, int64_t e) {
    if (e < b) return 0;
    const uint64_t upto = (uint64_t{2} << e) - 1;
    return static_cast<uint32_t>(upto & ~((uint64_t{1} << b) - 1));
}

int32_t HorizontalRun(int32_t x, int32_t length, int32_t y, bool filtered) {
    const int32_t row = y / 32;
    if (row < 0 || row > level_state.level_max_tile_y) return 0;
    const uint32_t mask_row = static_cast<uint32_t>(y) & 31;
    int64_t at = x, left = length;
    for (;;) {
        const int64_t column = at / 32;
        // Every further tile lies right of the level as well.
        if (column > level_state.level_max_tile_x) return 0;
        const int64_t b = at & 31, e = b + left;
        bool clear = column < 0;
        uint32_t tile = 0;
        if (!clear) {
            tile = MainLayerTileAt(static_cast<uint32_t>(column), static_cast<uint32_t>(row));
            if (tile == 0) {
                clear = true;
            } else {
                last_touched_event = GetEventType(static_cast<int>(column), row);
                const uint32_t t = last_touched_event;
                if (filtered && t >= 1 && t <= 28 && pass_event_flags[t] == 0) clear = true;
            }
        }
        if (!clear) {
            const uint32_t bits = MaskRow(tile, mask_row);
            if (e > 30) {
                if (bits & BitRange(b, 31)) return 1;
            } else {
                return (bits & BitRange(b, e)) ? 1 : 0;
            }
        } else if (e <= 30) {
            return 0;
        }
        // The run goes on in the next tile; a run that ends exactly on its
        // first pixel does not test that pixel.
        left = e - 32;
        if (left <= 0) return 0;
        at += 32 - b;
    }
}

} // namespace

uint32_t MainLayerTileAt(uint32_t column, uint32_t row) {
    uint16_t** rows = layer_rows[kMainLayer];
    if (!rows || !tile_groups) return 0;
    if (row >= level_info.layer_height[kMainLayer] || column >= level_info.layer_width[kMainLayer]) return 0;
    const uint32_t group = rows[row][column >> 2];
    const uint64_t entry = uint64_t{4} * group + (column & 3);
    if (entry >= tile_groups_size / 2) return 0;
    return tile_groups[entry];
}

int32_t IsSolidAt(int32_t x, int32_t y) {
    const int32_t px = x >> 16, py = y >> 16;
    if (PixelOutside(px, py)) return -2;
    return PixelBit(px, py, false);
}

int32_t IsSolidAtSkippingPassTiles(int32_t x, int32_t y) {
    // This test rounds toward zero, so the pixel row and column just above and
    // left of the level still count as inside.
    const int32_t px = x / 65536, py = y / 65536;
    if (PixelOutside(px, py)) return -2;
    return PixelBit(px, py, true);
}

int32_t HorizontalRunSolid(int32_t x, int32_t length, int32_t y) { return HorizontalRun(x, length, y, false); }

int32_t HorizontalRunSolidFiltered(int32_t x, int32_t length, int32_t y) { return HorizontalRun(x, length, y, true); }

int32_t FreeVerticalRun(int32_t x, int32_t y, int32_t limit) {
    const int32_t column = x / 32;
    if (column < 0 || column > level_state.level_max_tile_x) return 0;
    const uint32_t bit = static_cast<uint32_t>(x) & 31;
    const int64_t end = int64_t{y} + limit;
    int64_t cached_row = -1;
    uint32_t tile = 0;
    // Rows of tile row -1 and above are free; row 0 starts at pixel -31, as the rows round toward zero.
    for (int64_t i = std::max<int64_t>(y, -31); i <= end; ++i) {
        const int64_t row = i / 32;
        // Every further row lies below the level and is free.
        if (row > level_state.level_max_tile_y) break;
        if (row != cached_row) {
            cached_row = row;
            tile = MainLayerTileAt(static_cast<uint32_t>(column), static_cast<uint32_t>(row));
            if (tile) last_touched_event = GetEventType(column, static_cast<int>(row));
        }
        if (tile && ((MaskRow(tile, static_cast<uint32_t>(i & 31)) >> bit) & 1))
            return static_cast<int32_t>(i - y + 1);
    }
    return WrapAdd(limit, 1);
}

int32_t DropObjectToFloor(int slot) {
    // Callers drop objects other than the one being updated too.
    ObjectMoved(slot);
    GameObject& o = objects[slot];
    const AnimFrame& f = FrameRecord(o.frame);
    const int32_t dx = WrapMul(f.hot_x + f.width / 2, kPx), dy = WrapMul(f.height + f.hot_y, kPx);
    for (;;) {
        const int32_t solid = IsSolidAt(WrapAdd(o.x, dx), WrapAdd(o.y, dy));
        if (solid == -2) return -2;
        if (solid) return 1;
        // Falling past the largest position counts as falling out of the level.
        if (o.y > INT32_MAX - 0x40000) return 0;
        o.y += 0x40000;
        if (o.y > level_state.level_max_y) return 0;
    }
}

int32_t PlaceObjectOnFloor(int slot) {
    ObjectMoved(slot);
    GameObject& o = objects[slot];
    o.frame = FirstFrameOfAnim(o.anim);
    const AnimFrame& f = FrameRecord(o.frame);
    o.y = WrapSub(o.y, 15 * kPx);
    const int32_t dx = WrapMul(f.hot_x + f.width / 2, kPx), dy = WrapMul(f.hot_y - f.ref_a_y, kPx);
    while (o.y < level_state.level_max_y) {
        const int32_t solid = IsSolidAt(WrapAdd(o.x, dx), WrapAdd(o.y, dy));
        if (solid == -2) return -2;
        if (solid) return 1;
        o.y += kPx;
    }
    return 0;
}

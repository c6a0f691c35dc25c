// Stand-in for the one-pixel solidity test until the gameplay core's tile
// tests replace this file: the main layer's tiles and the tileset's masks,
// with the level's bounds from level_state.
#include <cstring>

#include "game/game.h"
#include "render/render.h"
#include "resources/resources.h"

uint32_t last_touched_event = 0;

namespace {

uint32_t EventTypeAt(uint32_t column, uint32_t row) {
    if (!event_map.rows || column >= static_cast<uint32_t>(event_map.width) ||
        row >= static_cast<uint32_t>(event_map.height))
        return 0;
    return event_map.rows[row][column] & EVENT_TYPE_MASK;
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
    // Negative pixels compare as large unsigned values: outside.
    const uint32_t px = static_cast<uint32_t>(x >> 16), py = static_cast<uint32_t>(y >> 16);
    if (px > static_cast<uint32_t>(level_state.level_max_px_x) || py > static_cast<uint32_t>(level_state.level_max_px_y))
        return -2;
    const uint32_t tile = MainLayerTileAt(px >> 5, py >> 5);
    if (tile == 0) return 0;
    last_touched_event = EventTypeAt(px >> 5, py >> 5);
    const auto* mask = reinterpret_cast<const uint8_t*>(tile_masks[tile & (kTileValues - 1)]);
    if (!mask) return 0;
    // The mask records sit unaligned in the tileset's stream.
    uint32_t row_bits;
    memcpy(&row_bits, mask + 4 * (py & 31), sizeof row_bits);
    return static_cast<int32_t>((row_bits >> (px & 31)) & 1);
}

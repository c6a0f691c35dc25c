// A main layer of empty tiles with one solid floor row, installed in the
// game's tile tables and level bounds for headless scenarios and benchmarks.
// The tables point back to nothing when it goes.
#pragma once
#include <cstdint>
#include <vector>

#include "game/game_state.h"
#include "render/render.h"
#include "resources/resources.h"

// Builds a level's main layer in its own storage and points the global tables at it, so it must
// outlive every use of them. A lookup goes from a row pointer to a group number in the map, then
// to one of four tiles, then to that tile's mask. One instance at a time: a second takes over the
// tables, and either destructor clears them.
struct FlatFloorLayer {
    uint32_t masks[2][32];
    std::vector<uint16_t> groups = std::vector<uint16_t>(4, 0);
    std::vector<uint16_t> map;
    std::vector<uint16_t*> rows;

    // Width must be a multiple of 4 and floor_row below height, since the map is indexed
    // unchecked.
    FlatFloorLayer(uint32_t width, uint32_t height, uint32_t floor_row) {
        constexpr int32_t kTile = 0x200000;
        for (uint32_t y = 0; y < 32; ++y) masks[0][y] = 0, masks[1][y] = 0xFFFFFFFFu;
        tile_masks[0] = masks[0];
        tile_masks[1] = masks[1];
        const uint16_t full[4] = {1, 1, 1, 1};
        // Group 0 stays four empty tiles; group 1 becomes four solid ones.
        groups.insert(groups.end(), full, full + 4);
        const uint32_t per_row = width / 4;
        map.assign(per_row * height, 0);
        for (uint32_t g = 0; g < per_row; ++g) map[floor_row * per_row + g] = 1;
        // Taken only after the map has its final size, as reallocation would leave these pointers
        // dangling.
        for (uint32_t y = 0; y < height; ++y) rows.push_back(map.data() + y * per_row);
        layer_rows[kMainLayer] = rows.data();
        tile_groups = groups.data();
        // Size in bytes: 8 entries give 16.
        tile_groups_size = static_cast<uint32_t>(groups.size() * 2);
        level_info.layer_width[kMainLayer].set(width);
        level_info.layer_height[kMainLayer].set(height);
        level_state.level_max_tile_x = width - 1;
        level_state.level_max_tile_y = height - 1;
        level_state.level_max_px_x = width * 32 - 1;
        level_state.level_max_px_y = height * 32 - 1;
        level_state.level_max_x = static_cast<int32_t>(width * kTile - kPx);
        level_state.level_max_y = static_cast<int32_t>(height * kTile - kPx);
        level_state.water_level = NO_WATER;
        level_state.gravity = 0x4000;
    }
    ~FlatFloorLayer() {
        layer_rows[kMainLayer] = nullptr;
        tile_groups = nullptr;
        tile_groups_size = 0;
        tile_masks[0] = tile_masks[1] = nullptr;
    }
    // A copy's pointers would still lead into the original's storage.
    FlatFloorLayer(const FlatFloorLayer&) = delete;
    FlatFloorLayer& operator=(const FlatFloorLayer&) = delete;
};

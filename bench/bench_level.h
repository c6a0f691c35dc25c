// The level the tile benchmarks draw: eight repeating 64 x 40 layers, far ones
// solid, near ones sparser and with holes, published in the renderer's tables
// for the benchmark's lifetime.
#pragma once
#include <cstring>
#include <vector>

#include "render/render.h"
#include "resources/resources.h"
#include "tools/writer.h"

// Builds its tiles, tile groups and layer maps in vectors it owns, then points the renderer's
// global tables at that storage. A layer row holds group numbers, each group names four tiles, and
// each tile supplies an image with its transparency record. The destructor clears those pointers
// before the vectors are freed.
struct BenchLevel {
    struct Tile {
        Bytes image = Bytes(kTileImageSize, 0);
        Bytes record;
    };
    std::vector<Tile> tiles = std::vector<Tile>(9);
    // Group 0 is four times tile 0, whose image stays all zero; map cells left at 0 refer to it.
    std::vector<uint16_t> groups = std::vector<uint16_t>(4, 0);
    std::vector<uint16_t> maps[kLayerCount];
    std::vector<uint16_t*> rows[kLayerCount];

    BenchLevel() {
        for (int v = 1; v <= 8; ++v) {
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    // From tile 5 on, holes are 4 x 4 blocks: in tile 5, x = 4, y = 0 gives (1 + 0
                    // + 5) % 3 = 0, a hole.
                    bool hole = v >= 5 && ((x / 4 + y / 4 + v) % 3 == 0);
                    tiles[v].image[y * 32 + x] = hole ? 0 : static_cast<uint8_t>(16 * v + (x ^ y) % 16);
                }
            tileset.opaque[v] = v < 5;
        }
        for (Tile& t : tiles) t.record = TileTransparencyRecord(t.image);
        for (int v = 0; v <= 8; ++v)
            tile_images[v] = tiles[v].image.data(), tile_transparency[v] = tiles[v].record.data();
        level_info = LevelInfo{};
        for (int i = 0; i < kLayerCount; ++i) {
            const uint32_t w = 64, h = 40, gpr = w / 4;
            maps[i].assign(gpr * h, 0);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t g = 0; g < gpr; ++g) {
                    // Layer 7 fills every cell, layers 3 to 6 every second and layers 0 to 2 every
                    // third.
                    if (i < 7 && (g + y + i) % (i < 3 ? 3 : 2) != 0) continue;
                    // The number the next four entries will have: the first group pushed finds
                    // size 4 and gets 1.
                    maps[i][y * gpr + g] = static_cast<uint16_t>(groups.size() / 4);
                    for (int k = 0; k < 4; ++k)
                        groups.push_back(static_cast<uint16_t>(i == 7 ? 1 : 1 + (g + k + i) % 8));
                }
            for (uint32_t y = 0; y < h; ++y) rows[i].push_back(maps[i].data() + y * gpr);
            layer_rows[i] = rows[i].data();
            layer_has_tiles[i] = 1;
            layer_width[i] = w;
            layer_groups_per_row[i] = gpr;
            layer_height[i] = h;
            layer_wrap_x[i] = layer_wrap_y[i] = 1;
            layer_textured[i] = 0;
            layer_x[i] = (37 + 13 * i) << 16;
            layer_y[i] = (11 + 7 * i) << 16;
        }
        // Taken only now, because push_back may move the storage while groups grows.
        tile_groups = groups.data();
        // In bytes, two per entry.
        tile_groups_size = static_cast<uint32_t>(groups.size() * 2);
    }
    ~BenchLevel() {
        for (int i = 0; i < kLayerCount; ++i) layer_rows[i] = nullptr, layer_has_tiles[i] = 0;
        tile_groups = nullptr;
        tile_groups_size = 0;
        memset(tile_images, 0, sizeof tile_images);
        memset(tile_transparency, 0, sizeof tile_transparency);
        DiscardTile16Copies();
    }
};

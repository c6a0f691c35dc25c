// The same 640 x 480 view of eight filled layers on the emulated full screen,
// drawn into the locked back buffer by the section cache (sections blitted
// from the cache's surfaces) and by the software road, in 8 and 16 bits.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "game/game.h"
#include "host/host_display.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/section_cache.h"
#include "resources/resources.h"

namespace {

struct Tile {
    std::vector<uint8_t> image = std::vector<uint8_t>(kTileImageSize, 0);
    std::vector<uint8_t> record;
};

// Mask rows, then the (skip, length) runs of solid pixels of every row.
void Finish(Tile* t) {
    t->record.assign(128, 0);
    for (int y = 0; y < 32; ++y) {
        uint32_t m = 0;
        for (int x = 0; x < 32; ++x)
            if (t->image[y * 32 + x]) m |= 1u << x;
        for (int b = 0; b < 4; ++b) t->record[4 * y + b] = static_cast<uint8_t>(m >> (8 * b));
    }
    for (int y = 0; y < 32; ++y) {
        std::vector<uint8_t> pairs;
        int end = 0;
        for (int x = 0; x < 32;) {
            if (!t->image[y * 32 + x]) {
                ++x;
                continue;
            }
            int s = x;
            while (x < 32 && t->image[y * 32 + x]) ++x;
            pairs.push_back(static_cast<uint8_t>(s - end));
            pairs.push_back(static_cast<uint8_t>(x - s));
            end = x;
        }
        t->record.push_back(static_cast<uint8_t>(pairs.size() / 2));
        t->record.insert(t->record.end(), pairs.begin(), pairs.end());
    }
}

// The level of the tile-layer benchmark: far layers solid, near ones sparser
// and with holes, all repeating.
struct BenchLevel {
    std::vector<Tile> tiles = std::vector<Tile>(9);
    std::vector<uint16_t> groups = std::vector<uint16_t>(4, 0);
    std::vector<uint16_t> maps[kLayerCount];
    std::vector<uint16_t*> rows[kLayerCount];

    BenchLevel() {
        for (int v = 1; v <= 8; ++v) {
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    bool hole = v >= 5 && ((x / 4 + y / 4 + v) % 3 == 0);
                    tiles[v].image[y * 32 + x] = hole ? 0 : static_cast<uint8_t>(16 * v + (x ^ y) % 16);
                }
            tileset.opaque[v] = v < 5;
        }
        for (Tile& t : tiles) Finish(&t);
        for (int v = 0; v <= 8; ++v)
            tile_images[v] = tiles[v].image.data(), tile_transparency[v] = tiles[v].record.data();
        level_info = LevelInfo{};
        for (int i = 0; i < kLayerCount; ++i) {
            const uint32_t w = 64, h = 40, gpr = w / 4;
            maps[i].assign(gpr * h, 0);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t g = 0; g < gpr; ++g) {
                    if (i < 7 && (g + y + i) % (i < 3 ? 3 : 2) != 0) continue;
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
        tile_groups = groups.data();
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

// road 1: the section cache; road 0: the software road into the same back buffer.
void BM_SectionCacheView(benchmark::State& state) {
    const auto depth = static_cast<uint8_t>(state.range(0));
    const bool cached = state.range(1) != 0;
    if (!memPoolExists()) CreateMemoryPool();
    ResetPlatformSwitches();
    sound_enabled = 0;
    HostOffscreenPresenter screen;
    HostSetPresenter(&screen);
    DetectDisplay();
    VideoModeRecord request{};
    request.kind = kDisplayAnyFullScreen;
    request.width = 640;
    request.height = 480;
    request.depth = depth;
    SelectVideoMode(-1);
    video_mode_selection.mode_filter = nullptr;
    SetVideoModeSelection(&video_mode_selection);
    if (!SetVideoMode(&request) || !display_accelerated) {
        state.SkipWithError("no accelerated full screen");
        ShutdownDisplay();
        HostSetPresenter(nullptr);
        return;
    }
    {
        BenchLevel level;
        hardware_acceleration_setting = 1;
        view_inset = 0;
        const ViewRect view{0, 0, 640, 480};
        for (auto _ : state) {
            // Both roads draw into the back buffer; the grids, masks and
            // occlusion pass are the same work on both.
            display_accelerated = 1;
            if (!f_lock_surfaces()) {
                state.SkipWithError("the back buffer cannot be locked");
                break;
            }
            display_accelerated = cached ? 1 : 0;
            DrawTileLayers(0, view);
            benchmark::DoNotOptimize(render_target.pixels);
            display_accelerated = 1;
            f_unlock_surfaces();
        }
        FreeSectionCache();
        hardware_acceleration_setting = 0;
    }
    ShutdownDisplay();
    HostSetPresenter(nullptr);
}
BENCHMARK(BM_SectionCacheView)
    ->ArgNames({"depth", "cached"})
    ->Args({8, 1})
    ->Args({8, 0})
    ->Args({16, 1})
    ->Args({16, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace

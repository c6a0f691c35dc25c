// A 640 x 480 view lit by a dark grid with bright patches, the whole view
// lighting of a dark level around a player, and water over the lower half,
// in 8 and 16 bits.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_game.h"
#include "game/effect_drawing.h"
#include "game/game_state.h"
#include "game/light_sources.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

// Times three drawing routines that take their input from globals rather than arguments. Each
// benchmark puts up a View, which lends its own pixel buffer to render_target for as long as it
// lives, then fills in the light grid, player or water level its routine needs before the loop
// starts. The changed player and level values are saved and put back, and the light grid is
// levelled to 64, so that the next benchmark doesn't inherit this one's scene.
constexpr int kWidth = 640, kHeight = 480;

// Must outlive every draw call, since render_target only borrows the vector's storage; the
// destructor clears that pointer before the vector frees it.
struct View {
    std::vector<uint8_t> pixels;
    explicit View(int depth) : pixels(static_cast<size_t>(kWidth * kHeight * depth / 8)) {
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 640);
        render_target.pixels = pixels.data();
        render_target.pitch = kWidth * depth / 8;
        render_target.wSrc = kWidth;
        render_target.hSrc = kHeight;
        bits_per_pixel = depth;
        // Gives 0 at 8 bits and 1 at 16, so that a column shifted left by it is a byte offset; the
        // pitch is likewise 640 or 1280 bytes.
        pixel_shift = depth >> 4;
    }
    ~View() {
        render_target.pixels = nullptr;
        bits_per_pixel = 8;
        pixel_shift = 0;
    }
};

void BM_DrawLightingOverlay(benchmark::State& state) {
    BenchGame game;
    View view(static_cast<int>(state.range(0)));
    BuildLightDitherTable();
    light_grid = light_grid_store;
    // Dark, with a few lit rings and unchanged patches: every kind of block.
    for (int i = 0; i < kLightGridRows; ++i)
        for (int j = 0; j < kLightGridPitch; ++j) {
            // Squared distance from cell (30, 40) over 8. Twenty columns away it is 400 / 8 = 50,
            // which stores 50; from 100 on, the 16-column stripes decide: cell (0, 0) gives 312
            // and stores 64, cell (0, 16) gives 184 and stores 0.
            const int d = ((i - 30) * (i - 30) + (j - 40) * (j - 40)) / 8;
            light_grid_store[i * kLightGridPitch + j] = static_cast<uint8_t>(d < 100 ? 100 - d : (j / 16) % 3 == 0 ? 64 : 0);
        }
    for (auto _ : state) {
        DrawLightingOverlay();
        benchmark::ClobberMemory();
    }
    memset(light_grid_store, 64, sizeof light_grid_store);
}
BENCHMARK(BM_DrawLightingOverlay)->Arg(8)->Arg(16);

void BM_DrawViewLighting(benchmark::State& state) {
    BenchGame game;
    View view(static_cast<int>(state.range(0)));
    BuildLightDitherTable();
    const Player saved = players[0];
    players[0] = Player{};
    players[0].active = 1;
    // The middle of the 640 x 480 view in 16.16 fixed point, the camera being left as Player{}
    // sets it.
    players[0].x = 320 * 65536;
    players[0].y = 240 * 65536;
    players[0].light_on = 1;
    const int32_t saved_water = level_state.water_level;
    // Keeps water out of the measured lighting.
    level_state.water_level = NO_WATER;
    for (auto _ : state) {
        DrawViewLighting(0);
        benchmark::ClobberMemory();
    }
    players[0] = saved;
    level_state.water_level = saved_water;
    memset(light_grid_store, 64, sizeof light_grid_store);
}
BENCHMARK(BM_DrawViewLighting)->Arg(8)->Arg(16);

void BM_DrawWater(benchmark::State& state) {
    BenchGame game;
    View view(static_cast<int>(state.range(0)));
    half_mask = 0x7BEF;
    const Player saved = players[0];
    players[0] = Player{};
    players[0].light_level = 64;
    const int32_t saved_water = level_state.water_level;
    // Row 240 in fixed point, half of the 480 rows down.
    level_state.water_level = 240 * 65536;
    for (auto _ : state) {
        DrawWater(0);
        // Moves the clock on so that successive draws don't all show the same tick.
        ++game_ticks;
        benchmark::ClobberMemory();
    }
    game_ticks = 0;
    players[0] = saved;
    level_state.water_level = saved_water;
}
BENCHMARK(BM_DrawWater)->Arg(8)->Arg(16);

} // namespace

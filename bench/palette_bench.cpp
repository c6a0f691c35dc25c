// Cost of rebuilding the colour tables at a palette change (level load, menu
// entry) and of the palette effect that runs once per drawn frame.
#include <benchmark/benchmark.h>

#include "bench/bench_game.h"
#include "game/effect_drawing.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "render/render.h"
#include "render/view_effects.h"

namespace {

// A level-like palette: ramps of 8 shades of many hues.
void LoadRampPalette() {
    for (int i = 0; i < 256; ++i) {
        // The top five bits of the index pick one of 32 hues and the low three a shade from 1 to
        // 8, so no ramp starts at black. Index 83 gives hue 10 and shade 4: red 530 % 256 = 18,
        // halved to 9, green 202 to 101, blue 230 to 115.
        int hue = i >> 3, shade = (i & 7) + 1;
        game_palette[i] = {uint8_t((hue * 53 % 256) * shade / 8), uint8_t((hue * 97 % 256) * shade / 8),
                           uint8_t((hue * 151 % 256) * shade / 8), 0};
    }
    for (int i = 0; i < 256; ++i) tileset_palette[i] = game_palette[i];
}

void BM_BuildTilesetColourTables(benchmark::State& state) {
    BenchGame game;
    for (auto _ : state) {
        // Reloaded inside the timed loop, so the result includes writing both 256-entry palettes
        // as well as the build.
        LoadRampPalette();
        BuildTilesetColourTables();
        benchmark::DoNotOptimize(blend_table[100][100]);
    }
}
BENCHMARK(BM_BuildTilesetColourTables)->Unit(benchmark::kMillisecond);

void BM_BuildPaletteTables16(benchmark::State& state) {
    BenchGame game;
    LoadRampPalette();
    // The depth is a global that outlives this benchmark, so it is put back after the loop.
    int32_t saved = bits_per_pixel;
    bits_per_pixel = 16;
    for (auto _ : state) {
        BuildPaletteTables();
        benchmark::DoNotOptimize(brightness16_table[40][100]);
    }
    bits_per_pixel = saved;
}
BENCHMARK(BM_BuildPaletteTables16)->Unit(benchmark::kMicrosecond);

void BM_SetPaletteAndFillColourLut(benchmark::State& state) {
    BenchGame game;
    for (auto _ : state) {
        LoadRampPalette();
        SetPaletteAndFillColourLut();
        benchmark::DoNotOptimize(colour_lut[12345]);
    }
}
BENCHMARK(BM_SetPaletteAndFillColourLut)->Unit(benchmark::kMillisecond);

void BM_StepPaletteEffect(benchmark::State& state) {
    BenchGame game;
    LoadRampPalette();
    int32_t saved_bits = bits_per_pixel, saved_mode = game_mode;
    PlayerViewEffects saved_fx = player_view_effects[0];
    bits_per_pixel = 8;
    game_mode = kSinglePlayerMode;
    // The counter starts at 1 and rises by one per iteration, so it stays below this end for over
    // a billion iterations.
    player_view_effects[0].palette_fx_end = 1 << 30;
    int32_t t = 1;
    for (auto _ : state) {
        // Set afresh before each step, so the sequence doesn't depend on what the step does to the
        // counter.
        player_view_effects[0].palette_fx_counter = t++;
        StepPaletteEffect();
        benchmark::DoNotOptimize(game_palette[100]);
    }
    bits_per_pixel = saved_bits;
    game_mode = saved_mode;
    player_view_effects[0] = saved_fx;
}
BENCHMARK(BM_StepPaletteEffect)->Unit(benchmark::kMicrosecond);

} // namespace

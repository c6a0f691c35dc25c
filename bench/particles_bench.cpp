// A full particle pool (1024 records of the pixel, dot, smoke, drip and spark
// kinds) drawn into a 640 x 480 view, and moved one tick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_frame.h"
#include "bench/bench_game.h"
#include "game/effect_drawing.h"
#include "game/game_state.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

// Every record in use, spread over the view, of the five kinds that draw pixels directly.
void FillPool() {
    ClearParticles();
    const uint8_t kinds[] = {kParticlePixels, kParticleDot, kParticleTranslucentDot, kParticleDrip, kParticleSpark};
    for (int i = 0; i < kParticleCount; ++i) {
        Particle& p = particles[i];
        p.type = kinds[i % 5];
        p.x = ((i * 97) % 630) * 65536;
        p.y = ((i * 53) % 470) * 65536;
        p.dx = ((i % 7) - 3) * 0x4000;
        p.dy = ((i % 5) - 2) * 0x4000;
        p.size = static_cast<uint8_t>(i & 3);
        p.seen = 1;
        for (int k = 0; k < 9; ++k) p.data[k] = static_cast<uint8_t>(40 + (i + k) % 8);
        if (p.type == kParticleTranslucentDot) p.data[0] = static_cast<uint8_t>(64 + i % 8);
    }
}

void BM_DrawFullParticlePool(benchmark::State& state) {
    BenchGame game;
    const int depth = static_cast<int>(state.range(0));
    BenchFrame frame(depth);
    std::memset(players, 0, sizeof players);
    FillPool();
    for (auto _ : state) {
        DrawParticles(0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticleCount);
    ClearParticles();
    particles_drawn = 0;
}
BENCHMARK(BM_DrawFullParticlePool)->Arg(8)->Arg(16);

// One tick of the full pool over an empty level (the pool is refilled by a
// 32 KB copy before each tick, which is timed with it).
void BM_UpdateFullParticlePool(benchmark::State& state) {
    BenchGame game;
    const LevelState saved_level = level_state;
    level_state = LevelState{};
    level_state.gravity = 0x4000;
    level_state.water_level = NO_WATER;
    level_state.level_max_px_x = 640 - 1;
    level_state.level_max_px_y = 480 - 1;
    SeedRandom(0);
    FillPool();
    std::vector<Particle> start(particles, particles + kParticleCount);
    for (auto _ : state) {
        std::memcpy(particles, start.data(), sizeof particles);
        UpdateParticles();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticleCount);
    ClearParticles();
    level_state = saved_level;
}
BENCHMARK(BM_UpdateFullParticlePool);

} // namespace

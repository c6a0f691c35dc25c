// One frame of the difficulty screen's shatter transition at 640 x 480: 204
// turning triangles stepped and filled, at 8 and 16 bits. A 70 Hz tick is 14.3 ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_frame.h"
#include "bench/bench_game.h"
#include "frontend/episodes.h"
#include "platform/platform.h"

namespace {

void BM_ShatterFrame(benchmark::State& state) {
    BenchGame game;
    BenchFrame frame(static_cast<int>(state.range(0)));
    std::vector<uint8_t> pictures[3];
    for (int d = 0; d < 3; ++d) {
        pictures[d].resize(65536);
        for (int i = 0; i < 65536; ++i) pictures[d][i] = static_cast<uint8_t>((i * (d + 3)) % 251 + 1);
        difficulty_pictures[d] = pictures[d].data();
    }
    std::vector<ShatterTriangle> mesh(kShatterSlots), animated(kShatterSlots);
    shatter_mesh = mesh.data();
    shatter_triangles = animated.data();
    shatter_seed_source = [] { return 1u; };
    BuildPictureMesh();
    int32_t difficulty = 0, frames = 0;
    for (auto _ : state) {
        // A new transition every 20 frames, so every frame has moving triangles.
        if (++frames == 20) {
            frames = 0;
            difficulty = (difficulty + 1) % 3;
        }
        StepPictureShatter(difficulty);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    shatter_mesh = shatter_triangles = nullptr;
    for (auto& p : difficulty_pictures) p = nullptr;
}
BENCHMARK(BM_ShatterFrame)->Arg(8)->Arg(16);

} // namespace

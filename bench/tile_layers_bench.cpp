// A 640 x 480 view of a level with all eight layers filled, drawn through the
// software road with the occlusion pass, in 8 and 16 bits.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_frame.h"
#include "bench/bench_game.h"
#include "bench/bench_level.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"

namespace {

void BM_DrawTileLayers(benchmark::State& state) {
    BenchGame game;
    const int depth = static_cast<int>(state.range(0));
    BenchLevel level;
    BenchFrame frame(depth);
    view_inset = 0;
    for (auto _ : state) {
        DrawTileLayers(0, ViewRect{0, 0, 640, 480});
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_DrawTileLayers)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace

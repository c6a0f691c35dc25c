// A 640 x 480 view of a level with all eight layers filled, drawn through the
// software road with the occlusion pass, in 8 and 16 bits.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_level.h"
#include "game/game.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"

namespace {

void BM_DrawTileLayers(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    const int bytes = depth / 8;
    BenchLevel level;

    std::vector<uint8_t> pixels(640 * 480 * bytes);
    RenderTarget saved = render_target;
    render_target = RenderTarget{};
    render_target.pixels = pixels.data();
    render_target.pitch = 640 * bytes;
    render_target.wSrc = 640;
    render_target.hSrc = 480;
    bits_per_pixel = depth;
    pixel_shift = depth >> 4;
    view_inset = 0;
    for (auto _ : state) {
        DrawTileLayers(0, ViewRect{0, 0, 640, 480});
        benchmark::DoNotOptimize(pixels.data());
    }
    render_target = saved;
}
BENCHMARK(BM_DrawTileLayers)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace

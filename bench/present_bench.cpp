// Cost of presenting one finished 640 x 480 frame through the offscreen
// presenter: the window display's paint (8- and 16-bit) and the full
// screen's copy to the back buffer and flip (8-bit).
#include <benchmark/benchmark.h>

#include "bench/bench_display.h"
#include "host/host_display.h"
#include "platform/display/display.h"
#include "platform/display/display_palette.h"
#include "platform/platform.h"

static void BM_PresentFrame(benchmark::State& state) {
    const auto kind = static_cast<DisplayKind>(state.range(0));
    const auto depth = static_cast<uint8_t>(state.range(1));
    BenchDisplay display;
    const VideoModeRecord request = BenchDisplay::Request(kind, depth);
    if (!OpenDisplay(&request)) {
        state.SkipWithError("no such mode");
        return;
    }
    PaletteEntry palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), 0};
    SetDisplayPalette(palette, 0);
    f_ddsurf_lock(nullptr);
    for (int32_t y = 0; y < render_target.hSrc; ++y)
        for (int32_t x = 0; x < render_target.pitch; ++x)
            render_target.pixels[y * render_target.pitch + x] = uint8_t(x ^ y);
    f_ddsurf_unlock(nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(f_flip_multi(nullptr));
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_PresentFrame)
    ->ArgNames({"kind", "depth"})
    ->Args({kDisplayAnyWindowed, 8})
    ->Args({kDisplayAnyWindowed, 16})
    ->Args({kDisplayAnyFullScreen, 8})
    ->Unit(benchmark::kMicrosecond);

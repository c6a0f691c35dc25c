// The pause menu's glass panel at 8 and 16 bits, and one whole main menu
// frame at 640 x 480 (background, texts, version line, the two lights, the
// status bar and the present through the offscreen presenter). A 70 Hz tick
// is 14.3 ms.
#include <benchmark/benchmark.h>

#include "bench/bench_display.h"
#include "bench/bench_frame.h"
#include "bench/bench_game.h"
#include "frontend/frontend.h"
#include "frontend/glass_panel.h"
#include "frontend/main_menu.h"
#include "frontend/overlay_menus.h"
#include "host/host.h"
#include "host/host_display.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

void BM_GlassPanel(benchmark::State& state) {
    BenchGame game;
    BenchFrame frame(static_cast<int>(state.range(0)));
    for (size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = static_cast<uint8_t>(i * 7);
    InitPlasmaTable();
    uint32_t t = 0;
    for (auto _ : state) {
        DrawGlassPanel(t++);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_GlassPanel)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

uint32_t bench_ms = 1000000;

void BM_MainMenuFrame(benchmark::State& state) {
    BenchGame game;
    BenchDisplay display;
    const VideoModeRecord request = BenchDisplay::Request(kDisplayAnyWindowed, static_cast<uint8_t>(state.range(0)));
    if (!OpenDisplay(&request)) {
        state.SkipWithError("no such mode");
        return;
    }
    // Every read of the clock moves it on, so the frame's wait for the next tick ends at once.
    HostSetTimeSource([] { return bench_ms += 15; });
    StartMillisecondClock();
    for (int i = 0; i < 256 * 256; ++i) background_texture[i] = static_cast<uint8_t>(i * 13 % 224);
    StartMenuTextEffect(1);
    for (auto _ : state) DrawMainMenu();
    EndMenuTextEffect();
    HostSetTimeSource(nullptr);
    StartMillisecondClock();
}
BENCHMARK(BM_MainMenuFrame)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace

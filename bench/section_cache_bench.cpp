// The same 640 x 480 view of eight filled layers on the emulated full screen,
// drawn into the locked back buffer by the section cache (sections blitted
// from the cache's surfaces) and by the software road, in 8 and 16 bits.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_display.h"
#include "bench/bench_game.h"
#include "bench/bench_level.h"
#include "game/chat_commands.h"
#include "host/host_display.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/section_cache.h"
#include "resources/resources.h"

namespace {

// road 1: the section cache; road 0: the software road into the same back buffer.
void BM_SectionCacheView(benchmark::State& state) {
    BenchGame game;
    const auto depth = static_cast<uint8_t>(state.range(0));
    const bool cached = state.range(1) != 0;
    BenchDisplay display;
    VideoModeRecord request = BenchDisplay::Request(kDisplayAnyFullScreen, depth);
    SelectVideoMode(-1);
    video_mode_selection.mode_filter = nullptr;
    SetVideoModeSelection(&video_mode_selection);
    if (!SetVideoMode(&request) || !display_accelerated) {
        state.SkipWithError("no accelerated full screen");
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
}
BENCHMARK(BM_SectionCacheView)
    ->ArgNames({"depth", "cached"})
    ->Args({8, 1})
    ->Args({8, 0})
    ->Args({16, 1})
    ->Args({16, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace

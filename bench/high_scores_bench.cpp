// The drawing of a high-score frame (the bands the scroll brings in, the
// menu background, the receding list, the menu light) and of a credits frame
// (every cell: background strips, tiles, the scrolling window and, while
// ending, the wipe) at 640 x 480 with the demo data. A 70 Hz tick is 14.3 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_demo_folder.h"
#include "bench/bench_frame.h"
#include "bench/bench_game.h"
#include "frontend/frontend.h"
#include "frontend/high_scores.h"
#include "frontend/screens.h"
#include "game/light_sources.h"
#include "host/host.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

uint32_t bench_ms = 1000000;

// The demo data set's folder, and a clock that the benchmark moves.
struct DemoFolder {
    bool entered = false;
    std::string error;
    DemoFolder() {
        entered = BenchDemoFolder::Enter(&error);
        HostSetTimeSource([] { return bench_ms; });
        StartMillisecondClock();
    }
    ~DemoFolder() {
        HostSetTimeSource(nullptr);
        StartMillisecondClock();
    }
};

void BM_DrawHighScoreFrame(benchmark::State& state) {
    BenchGame game;
    DemoFolder folder;
    if (!folder.entered) {
        state.SkipWithError(folder.error.c_str());
        return;
    }
    BenchFrame frame(static_cast<int>(state.range(0)));
    LoadAnimationSet(anim_set::MENUFONT, 0);
    LoadMenuTextures();
    LoadMenuPalette();
    BuildPaletteTables();
    LoadHighScores();
    score_scroll = 20 * kScrollPerEntry;
    particles[0] = Particle{};
    particles[0].x = 32 << 16;
    particles[0].y = 16 << 16;
    for (auto _ : state) {
        // The glide's speed on a screen of 480: a band comes in every 80 frames.
        score_scroll -= 13;
        if (score_scroll < kScrollPerEntry) score_scroll = 20 * kScrollPerEntry;
        UpdateHighScoreTexture();
        DrawMenuBackground();
        DrawMenuTitle(nullptr);
        DrawHighScoreList();
        DrawViewLighting(-1);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    FreeHighScores();
}
BENCHMARK(BM_DrawHighScoreFrame)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_DrawCreditsFrame(benchmark::State& state) {
    BenchGame game;
    DemoFolder folder;
    if (!folder.entered) {
        state.SkipWithError(folder.error.c_str());
        return;
    }
    BenchFrame frame(8);
    credits = CreditsState{};
    credits.palette_progress = -1;
    LoadCreditsScreen();
    credits.scroll_start = static_cast<int32_t>(bench_ms / 50);
    if (state.range(0)) {
        credits.target_page = credits.to_page = kEndingFirstPage;
        credits.progress = 0x8000;
    }
    for (auto _ : state) {
        bench_ms += 14;
        DrawCreditsCells(bench_ms);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    EndCreditsScreen();
}
// 0 resting, 1 ending (the wipe drawn over every cell).
BENCHMARK(BM_DrawCreditsFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

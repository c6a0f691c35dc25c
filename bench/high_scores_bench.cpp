// The drawing of a high-score frame (the bands the scroll brings in, the
// menu background, the receding list, the menu light) and of a credits frame
// (every cell: background strips, tiles, the scrolling window and, while
// ending, the wipe) at 640 x 480 with the demo data. A 70 Hz tick is 14.3 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_frame.h"
#include "frontend/frontend.h"
#include "frontend/high_scores.h"
#include "frontend/screens.h"
#include "host/host.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tools/demo/anims_art.h"
#include "tools/demo/media_parts.h"
#include "tools/writer.h"

namespace {

uint32_t bench_ms = 1000000;

// The demo's data library and a library of its menu font in a folder of
// their own, made the working folder for the run.
struct DemoFolder {
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path path = std::filesystem::temp_directory_path() / "pell2_high_scores_bench";
    DemoFolder() {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        std::filesystem::current_path(path);
        std::vector<LibraryResource> resources;
        std::vector<LibraryAlias> aliases;
        demo_media::BuildLibraryResources(&resources, &aliases);
        Bytes data, anims;
        std::string error;
        BuildDataLibrary(resources, aliases, &data, &error);
        WriteFileBytes(kDataLibraryName, data, &error);
        auto source = std::make_unique<AnimLibrarySource>();
        source->sets[61] = demo_anims::BuildMenuFontSet();
        BuildAnimationLibrary(*source, &anims, &error);
        WriteFileBytes(kAnimLibraryName, anims, &error);
        AcceptAnimationLibrary(anims.data(), anims.size());
        CreateMemoryPool();
        HostSetTimeSource([] { return bench_ms; });
        StartMillisecondClock();
        ResetGameResources();
    }
    ~DemoFolder() {
        ResetGameResources();
        CloseDataLibrary();
        CloseAnimationLibrary();
        DestroyMemoryPool();
        HostSetTimeSource(nullptr);
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }
};

void BM_DrawHighScoreFrame(benchmark::State& state) {
    DemoFolder folder;
    BenchFrame frame(static_cast<int>(state.range(0)));
    LoadAnimationSet(61, 0);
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
    DemoFolder folder;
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

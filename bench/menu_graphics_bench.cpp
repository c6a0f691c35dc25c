// The menus' per-frame drawing at 640 x 480: the textured background at 8
// and 16 bits, and a text transition frame with 2048 letters (the spring
// effect with its shadows, and the zoom effects' scaled letters). A 70 Hz
// tick is 14.3 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_frame.h"
#include "bench/bench_game.h"
#include "frontend/frontend.h"
#include "host/host.h"
#include "platform/platform.h"
#include "render/render.h"
#include "tools/writer.h"

namespace {

void FillMenuTextures() {
    uint32_t seed = 99;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (auto& v : menu_texture_16) v = static_cast<uint8_t>(next() % 200);
    for (int i = 0; i < 1024; ++i) menu_texture_32[i] = static_cast<uint8_t>(i % 5 == 0 ? 212 : next() % 200);
    for (int i = 0; i < 256 * 256; ++i) background_texture[i] = static_cast<uint8_t>(i % 11 == 0 ? 230 : next() % 224);
}

void BM_MenuBackground(benchmark::State& state) {
    BenchGame game;
    BenchFrame frame(static_cast<int>(state.range(0)));
    FillMenuTextures();
    for (auto _ : state) {
        DrawMenuBackground();
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_MenuBackground)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

uint32_t bench_ms = 1000000;

// 2048 letters of 8 x 10 pixels in 4-bit intensities, over the screen.
struct LetterPage {
    std::vector<Bytes> images;
    LetterPage() {
        for (int k = 0; k < 16; ++k) {
            std::vector<uint8_t> pixels(80);
            for (int i = 0; i < 80; ++i) pixels[i] = static_cast<uint8_t>((i + k) % 7 == 0 ? 0 : (i + k) % 13 + 1);
            images.push_back(EncodeSpriteImage(pixels.data(), 8, 10, 0, false));
        }
    }
    void Record() const {
        BeginTextRecording();
        for (int k = 0; k < kMaxRecordedLetters; ++k)
            sprite_blitters[kBlitPlain](images[k % 16].data(), (k % 64) * 10, (k / 64) * 14 + 10, 0);
    }
};

void BM_TextEffectSpringFrame(benchmark::State& state) {
    BenchGame game;
    BenchFrame frame(static_cast<int>(state.range(0)));
    HostSetTimeSource([] { return bench_ms; });
    SelectSpriteBlitters(bits_per_pixel);
    LetterPage page;
    StartMenuTextEffect(2);
    for (auto _ : state) {
        page.Record();
        PlayMenuTextEffect();
        // One tick per frame; the spring restarts before it settles.
        bench_ms += 15;
        if (bench_ms % 900 < 15) StartMenuTextEffect(2);
    }
    EndMenuTextEffect();
    HostSetTimeSource(nullptr);
}
BENCHMARK(BM_TextEffectSpringFrame)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_TextEffectZoomFrame(benchmark::State& state) {
    BenchGame game;
    BenchFrame frame(static_cast<int>(state.range(0)));
    LetterPage page;
    StartMenuTextEffect(8);
    for (auto _ : state) {
        // Effect 8 half-way: every letter at twice its size about the centre.
        for (int k = 0; k < kMaxRecordedLetters; ++k)
            DrawScaledLetter(page.images[k % 16].data(), 320 + ((k % 64) * 10 - 320) / 2,
                             240 + ((k / 64) * 14 - 230) / 2, 512, 0);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    EndMenuTextEffect();
}
BENCHMARK(BM_TextEffectZoomFrame)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace

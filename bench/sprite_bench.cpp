// Cost of the sprite blitters: a 32 x 32 and a 64 x 64 frame drawn whole into
// a 320 x 200 frame in every mode, at both depths. Items are frame pixels.
//
// BM_SpriteRunLengths: what a run's length that the processor cannot foresee
// costs. 64 different images, each row two runs of 50 pixels together, drawn
// plain into a 640 x 480 frame: with every run 25 pixels long, and with the
// two lengths of a row drawn at random (1..49). Both draw the same pixels in
// the same number of runs; the difference between their "ns_per_run" is what
// an unforeseen end of a run loop costs on this processor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_frame.h"
#include "bench/bench_game.h"
#include "render/render.h"
#include "tools/writer.h"

namespace {

// A sprite-like picture: a filled disc with a ragged edge and a few holes,
// colours 128..255 so that every mode (the brightness ramp too) has work.
Bytes SpriteOfSize(uint32_t size) {
    std::vector<uint8_t> pixels(size * size, 0);
    int32_t r = static_cast<int32_t>(size) / 2;
    for (int32_t y = 0; y < int32_t(size); ++y)
        for (int32_t x = 0; x < int32_t(size); ++x) {
            int32_t dx = x - r, dy = y - r;
            bool inside = dx * dx + dy * dy < r * r - (x * 7 % 5) * r;
            bool hole = (x / 4 + y / 4) % 7 == 0;
            if (inside && !hole) pixels[y * size + x] = static_cast<uint8_t>(128 + (x * 3 + y * 5) % 128);
        }
    return EncodeSpriteImage(pixels.data(), size, size, 0, false);
}

struct Frame {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(320 * 200 * 2, 0x33);
    void Install(int depth) {
        render_target = RenderTarget{};
        render_target.wSrc = 320;
        render_target.hSrc = 200;
        render_target.pitch = 320 * depth / 8;
        render_target.pixels = pixels.data();
        bits_per_pixel = depth;
        pixel_shift = depth >> 4;
    }
};

void PrepareTables() {
    static bool done = false;
    if (done) return;
    done = true;
    for (int i = 0; i < 256; ++i)
        game_palette[i] = {uint8_t(i * 53), uint8_t(i * 97), uint8_t(i * 151), 0};
    for (int i = 0; i < 256; ++i) tileset_palette[i] = game_palette[i];
    BuildTilesetColourTables();
    int32_t saved = bits_per_pixel;
    bits_per_pixel = 16;
    BuildPaletteTables();
    bits_per_pixel = saved;
}

void BM_Blitter(benchmark::State& state, int32_t slot, int32_t parameter, int depth, uint32_t size) {
    BenchGame game;
    PrepareTables();
    Bytes image = SpriteOfSize(size);
    Frame frame;
    frame.Install(depth);
    SelectSpriteBlitters(depth);
    SpriteBlitter draw = sprite_blitters[slot];
    bool mirrored = slot >= kBlitMirrored;
    int32_t x = 100 + (mirrored ? int32_t(size) - 1 : 0);
    for (auto _ : state) {
        draw(image.data(), x, 60, parameter);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size * size);
    SelectSpriteBlitters(8);
    render_target = RenderTarget{};
}

// 64 images of 96 x 24 whose rows are a skip of 4, a run, a skip of 4 and a
// run, the two runs 50 pixels together.
std::vector<Bytes> RunLengthImages(bool varied) {
    constexpr uint32_t kWidth = 96, kHeight = 24;
    uint32_t seed = 2024;
    std::vector<Bytes> images;
    for (int n = 0; n < 64; ++n) {
        std::vector<uint8_t> pixels(kWidth * kHeight, 0);
        for (uint32_t y = 0; y < kHeight; ++y) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t first = varied ? 1 + (seed >> 16) % 49 : 25;
            uint8_t* row = &pixels[y * kWidth];
            for (uint32_t x = 0; x < first; ++x) row[4 + x] = static_cast<uint8_t>(1 + (x + y + n) % 250);
            for (uint32_t x = 0; x < 50 - first; ++x) row[8 + first + x] = static_cast<uint8_t>(1 + (x * 3 + n) % 250);
        }
        images.push_back(EncodeSpriteImage(pixels.data(), kWidth, kHeight, 0, false));
    }
    return images;
}

void BM_SpriteRunLengths(benchmark::State& state) {
    BenchGame game;
    PrepareTables();
    const int depth = static_cast<int>(state.range(0));
    const bool varied = state.range(1) != 0;
    const std::vector<Bytes> images = RunLengthImages(varied);
    BenchFrame frame(depth);
    SelectSpriteBlitters(depth);
    const SpriteBlitter draw = sprite_blitters[kBlitPlain];
    // Spread over the frame, as a sprite list's images are.
    auto draw_all = [&] {
        for (size_t n = 0; n < images.size(); ++n)
            draw(images[n].data(), static_cast<int32_t>(n % 6 * 100), static_cast<int32_t>(n / 6 * 40), 0);
    };
    draw_all();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        draw_all();
        benchmark::ClobberMemory();
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double runs = 64.0 * 24 * 2;
    state.SetItemsProcessed(state.iterations() * 64 * 24 * 50);
    if (state.iterations() > 0) state.counters["ns_per_run"] = ns / static_cast<double>(state.iterations()) / runs;
    SelectSpriteBlitters(8);
}
BENCHMARK(BM_SpriteRunLengths)->ArgNames({"depth", "varied"})->ArgsProduct({{8, 16}, {0, 1}});

struct BenchMode {
    const char* name;
    int32_t slot;
    int32_t parameter;
};

const BenchMode kModes[] = {
    {"Plain", kBlitPlain, 0},
    {"PlainMirrored", kBlitPlainMirrored, 0},
    {"ColourOffset", kBlitColourOffset, 16},
    {"Translucent", kBlitTranslucent, 0},
    {"SolidColour", kBlitSolidColour, 15},
    {"Tinted", kBlitTinted, 20},
    {"ColourMapped", kBlitColourMapped, 40},
    {"Shadow", kBlitShadow, 0},
    {"BrightnessRamp", kBlitBrightnessRamp, 1},
    {"Additive", kBlitAdditive, 0x07E0},
    {"Remapped", kBlitRemapped, 3},
};

const bool registered = [] {
    for (int depth : {8, 16})
        for (const BenchMode& m : kModes) {
            if (depth == 8 && m.slot == kBlitAdditive) continue; // draws nothing in 8-bit frames
            for (uint32_t size : {32u, 64u}) {
                std::string name = std::string("BM_Sprite") + m.name + std::to_string(depth) + "/" +
                                   std::to_string(size);
                benchmark::RegisterBenchmark(name.c_str(), BM_Blitter, m.slot, m.parameter, depth, size);
            }
        }
    return true;
}();

} // namespace

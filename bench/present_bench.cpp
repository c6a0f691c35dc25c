// Cost of presenting one finished 640 x 480 frame: through the offscreen
// presenter (the window display's paint in 8 and 16 bits, the full screen's
// copy to the back buffer and flip in 8 bits); the conversion of a frame into
// screen pixels alone, beside a memcpy of the converted bytes; and the whole
// present into a window of SDL's dummy driver (conversion, texture upload,
// the renderer's copy), beside the same memcpy; and the frame scaled to a
// 1920 x 1080 full screen by the presenter itself (as with SDL's software
// renderer), beside a memcpy of the 1920 x 1080 output.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_display.h"
#include "bench/bench_game.h"
#include "bench/bench_reference.h"
#include "host/host.h"
#include "host/host_display.h"
#include "platform/display/display.h"
#include "platform/display/display_palette.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;

void BM_PresentFrame(benchmark::State& state) {
    BenchGame game;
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

// A 640 x 480 frame of the given depth (16 bits: 565) with a varied picture:
// runs of one colour and noise, as a drawn frame has.
struct BenchHostFrame {
    std::vector<uint8_t> pixels;
    HostPaletteEntry palette[256];
    HostFrame frame{};

    explicit BenchHostFrame(uint32_t depth) : pixels(size_t{kWidth} * kHeight * depth / 8) {
        uint32_t state = 1;
        for (size_t i = 0; i < pixels.size(); ++i) {
            state = state * 1103515245u + 12345u;
            pixels[i] = (i / 64) % 3 ? uint8_t(i / 640) : uint8_t(state >> 16);
        }
        for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), 0};
        frame.pixels = pixels.data();
        frame.pitch = int32_t(kWidth * depth / 8);
        frame.width = kWidth;
        frame.height = kHeight;
        frame.depth = depth;
        if (depth == 16) frame.redMask = 0xF800, frame.greenMask = 0x07E0, frame.blueMask = 0x001F;
        frame.palette = palette;
    }
};

// A memcpy of the bytes a conversion writes: 640 x 480 words.
struct CopyOfConvertedBytes {
    std::vector<uint32_t> from = std::vector<uint32_t>(size_t{kWidth} * kHeight, 1);
    std::vector<uint32_t> to = std::vector<uint32_t>(size_t{kWidth} * kHeight);
    void operator()() {
        memcpy(to.data(), from.data(), to.size() * 4);
        benchmark::DoNotOptimize(to.data());
    }
};

void BM_ConvertFrame(benchmark::State& state) {
    BenchGame game;
    BenchHostFrame source(static_cast<uint32_t>(state.range(0)));
    std::vector<uint32_t> out(size_t{kWidth} * kHeight);
    TimeAgainstReference(
        state, [&] { benchmark::DoNotOptimize(HostConvertFrame(source.frame, out.data(), kWidth)); },
        CopyOfConvertedBytes());
}
BENCHMARK(BM_ConvertFrame)->Arg(8)->Arg(16)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The whole present into a 640 x 480 window of SDL's dummy driver.
void BM_PresentToWindow(benchmark::State& state) {
    BenchGame game;
    BenchHostFrame source(static_cast<uint32_t>(state.range(0)));
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (!HostCreateMainWindow("bench", kHostDefaultPosition, kHostDefaultPosition, kWidth, kHeight, false)) {
        state.SkipWithError("no window");
        return;
    }
    // Every row differs from the last frame's, as when the view scrolls: the
    // presenter converts and copies only rows that changed.
    TimeAgainstReference(
        state,
        [&] {
            for (uint32_t y = 0; y < kHeight; ++y) source.pixels[size_t(y) * source.frame.pitch] ^= 1;
            benchmark::DoNotOptimize(HostPresentFrame(source.frame));
        },
        CopyOfConvertedBytes());
    HostDestroyMainWindow();
    HostSetPresenter(nullptr);
}
BENCHMARK(BM_PresentToWindow)->Arg(8)->Arg(16)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The 640 x 480 8-bit frame on a 1920 x 1080 full screen of SDL's dummy
// driver (whose renderer is the software one): the presenter converts the
// rows that changed and scales them into the window's pixels, 1440 x 1080
// with bars on both sides. Every row changes, as when the view scrolls.
void BM_PresentScaled(benchmark::State& state) {
    BenchGame game;
    constexpr uint32_t kOutWidth = 1920, kOutHeight = 1080;
    const HostScaling before = HostGetScaling();
    HostScaling scaling;
    scaling.kind = HostScaleKind::kFit;
    scaling.filter = static_cast<HostScaleFilter>(state.range(0));
    HostSetScaling(scaling);
    BenchHostFrame source(8);
    source.frame.full_screen = true;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (!HostCreateMainWindow("bench", 0, 0, kOutWidth, kOutHeight, false)) {
        HostSetScaling(before);
        state.SkipWithError("no window");
        return;
    }
    struct CopyOfOutput {
        std::vector<uint32_t> from = std::vector<uint32_t>(size_t{kOutWidth} * kOutHeight, 1);
        std::vector<uint32_t> to = std::vector<uint32_t>(size_t{kOutWidth} * kOutHeight);
        void operator()() {
            memcpy(to.data(), from.data(), to.size() * 4);
            benchmark::DoNotOptimize(to.data());
        }
    };
    TimeAgainstReference(
        state,
        [&] {
            for (uint32_t y = 0; y < kHeight; ++y) source.pixels[size_t(y) * source.frame.pitch] ^= 1;
            benchmark::DoNotOptimize(HostPresentFrame(source.frame));
        },
        CopyOfOutput());
    HostDestroyMainWindow();
    HostSetPresenter(nullptr);
    HostSetScaling(before);
}
BENCHMARK(BM_PresentScaled)
    ->ArgName("linear")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

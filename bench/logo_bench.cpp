// One frame of the animated logo screen at 640 x 480 with 1500 balls in the
// formation: the floor texture and shadows, one tick of the physics, the
// background, the floor in perspective and the balls through the depth row.
// Also its parts on their own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/bench_frame.h"
#include "bench/bench_game.h"
#include "frontend/logo_screen.h"
#include "platform/platform.h"
#include "tools/demo/media_parts.h"

namespace {

constexpr uint32_t kBalls = 1500;
constexpr int32_t kElapsed = 1050;
constexpr int kLogoPool = 14; // the logo screen's own

// The screen's state at tick 1050 with 1500 balls: a grid of targets over the
// floor's middle, thrown, swirled and gathered tick by tick as the show does.
class LogoScene {
public:
    LogoScene() : frame_(8) {
        dump_ = demo_media::BallsDump();
        ReadBallsDump(dump_.data(), uint32_t(dump_.size()), &logo_balls_dump, nullptr, 0);
        logo_sprite_cache = static_cast<uint8_t**>(memPoolAlloc(kLogoPool, kLogoSpriteCacheSize * sizeof(uint8_t*)));
        std::fill_n(logo_sprite_cache, kLogoSpriteCacheSize, nullptr);
        std::fill(std::begin(logo_bulge_maps), std::end(logo_bulge_maps), nullptr);
        balls_.resize(kBalls);
        for (uint32_t i = 0; i < kBalls; ++i) {
            LogoBall& b = balls_[i];
            b.colour_base = i % 7 == 0 ? 160 : 128;
            b.diameter = static_cast<uint8_t>(12 + i % 4);
            b.target_x = static_cast<int16_t>((int32_t(i % 50) - 25) * 10 * 32);
            b.target_y = static_cast<int16_t>((int32_t(i / 50) - 15) * 10 * 32);
            b.x = b.y = b.z = 1000;
        }
        InstallLogoBalls(balls_.data(), kBalls * sizeof(LogoBall));
        SeedRandom(1);
        logo_swirl = logo_formation = logo_inspect = 0;
        logo_growth = 1;
        logo_phase = 0;
        SetLogoFrameSize(640, 480);
        BuildLogoSineTable();
        BuildLogoShadowLut();
        PrebuildLogoBallSprites();
        SetupLogoFloor();
        for (int32_t elapsed = 0; elapsed <= kElapsed; ++elapsed) Frame(elapsed, elapsed ? 1 : 0);
    }
    ~LogoScene() {
        logo_balls = nullptr;
        logo_ball_count = logo_launched = 0;
        logo_sprite_cache = nullptr;
        logo_floor = nullptr;
        logo_balls_dump = BallsDump{};
        std::fill(std::begin(logo_bulge_maps), std::end(logo_bulge_maps), nullptr);
        memPoolFree(kLogoPool);
    }

    // The camera, the floor texture and the simulation of one frame.
    static void Frame(int32_t elapsed, int32_t ticks) {
        int32_t launch = 0;
        float f = 0;
        RunLogoCameraScript(elapsed, &launch, &f);
        LaunchLogoBalls(launch, f);
        BuildLogoCameraMatrix();
        BuildLogoFloorTexture();
        StepLogoBalls(ticks, elapsed);
        logo_light.x = logo_camera.lx;
        logo_light.y = logo_camera.ly;
        logo_light.z = logo_camera.lz;
        ProjectLogoVertex(&logo_light);
    }

private:
    BenchFrame frame_;
    Bytes dump_;
    std::vector<LogoBall> balls_;
};

void BM_LogoFrame(benchmark::State& state) {
    BenchGame game;
    LogoScene scene;
    for (auto _ : state) {
        LogoScene::Frame(kElapsed, 1);
        DrawLogoBackground();
        DrawLogoFloor();
        DrawLogoBalls();
        benchmark::ClobberMemory();
    }
    state.counters["visible"] = logo_row_counts[kLogoMaxHeight];
}
BENCHMARK(BM_LogoFrame)->Unit(benchmark::kMillisecond);

void BM_LogoFloor(benchmark::State& state) {
    BenchGame game;
    LogoScene scene;
    for (auto _ : state) {
        DrawLogoFloor();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LogoFloor)->Unit(benchmark::kMillisecond);

void BM_LogoBallsSimulation(benchmark::State& state) {
    BenchGame game;
    LogoScene scene;
    for (auto _ : state) {
        BuildLogoFloorTexture();
        StepLogoBalls(1, kElapsed);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LogoBallsSimulation)->Unit(benchmark::kMillisecond);

void BM_LogoBallsDrawing(benchmark::State& state) {
    BenchGame game;
    LogoScene scene;
    for (auto _ : state) {
        DrawLogoBalls();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LogoBallsDrawing)->Unit(benchmark::kMillisecond);

} // namespace

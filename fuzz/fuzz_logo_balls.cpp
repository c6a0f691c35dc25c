// "kvLogo.Balls" is outside input. Input: the resource, up to 16 whole 40-byte
// records and a part of one more; they take the show from the first throw to
// the formation, with their shadows, in a few long frames on the game's narrow
// screen, 320 x 200. There is a frame in each part of the camera's path (the
// swirl, its release, the formation, the end); the input's length modulo 4
// picks the one that is drawn, so each view is drawn for a quarter of the
// inputs, and a frame's drawing costs as much as all the motion.
//
// Each ball moves and is drawn from its own record, so a few balls reach all
// the code that hundreds do; the count is kept small because every ball costs
// 1200 ticks of motion and its drawing in every frame drawn.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "frontend/logo_screen.h"
#include "platform/platform.h"
#include "render/render.h"
#include "tools/demo/media_parts.h"

namespace {

struct FuzzFatal {};

constexpr uint32_t kMostBalls = 16;
constexpr int32_t kWidth = 320, kHeight = 200;
// At 130 half the balls are thrown, the rest follow, as in the show.
struct Frame {
    int32_t elapsed;
    int32_t view; // -1: not drawn
};
constexpr Frame kFrames[] = {{130, -1}, {260, 0}, {640, 1}, {900, 2}, {1201, 3}};

std::vector<uint8_t> frame(size_t(kWidth) * kHeight);
Bytes dump;
uint8_t clean_floor[sizeof logo_floor_texture];

bool Setup() {
    SetFatalHook([](const char*) { throw FuzzFatal{}; });
    CreateMemoryPool();
    dump = demo_media::BallsDump();
    render_target = RenderTarget{};
    render_target.pixels = frame.data();
    render_target.pitch = kWidth;
    render_target.wSrc = kWidth;
    render_target.hSrc = kHeight;
    bits_per_pixel = 8;
    SetLogoFrameSize(kWidth, kHeight);
    BuildLogoSineTable();
    BuildLogoShadowLut();
    BuildLogoFloorTexture();
    memcpy(clean_floor, logo_floor_texture, sizeof clean_floor);
    // The sphere data and the sprites made from it do not depend on the input:
    // read once, and a sprite is built the first time an input needs it and
    // kept, as the show keeps it from frame to frame.
    if (!ReadBallsDump(dump.data(), uint32_t(dump.size()), &logo_balls_dump, nullptr, 0)) abort();
    logo_sprite_cache = static_cast<uint8_t**>(memPoolAlloc(14, kLogoSpriteCacheSize * sizeof(uint8_t*)));
    std::fill_n(logo_sprite_cache, kLogoSpriteCacheSize, nullptr);
    std::fill(std::begin(logo_bulge_maps), std::end(logo_bulge_maps), nullptr);
    return true;
}

} // namespace

// Made before the first input, so that the time limit of an input covers its
// own work only, also on a busy machine.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= (kMostBalls + 1) * sizeof(LogoBall)) return 0;
    // The screen uses the records where they were loaded, exactly as large as the resource.
    std::unique_ptr<uint8_t[]> records(new uint8_t[std::max<size_t>(size, 1)]);
    if (size) memcpy(records.get(), data, size);
    try {
        InstallLogoBalls(records.get(), uint32_t(size));
        for (uint32_t i = 0; i < logo_ball_count; ++i) logo_balls[i].x = logo_balls[i].y = logo_balls[i].z = 1000;
        logo_swirl = logo_formation = logo_inspect = 0;
        logo_growth = 1;
        logo_phase = 0;
        SeedRandom(static_cast<uint32_t>(size));
        // The floor as a frame starts with it; the shadows of all the frames
        // then fall on it, which only darkens it further within its ramp.
        memcpy(logo_floor_texture, clean_floor, sizeof clean_floor);
        int32_t previous = 0;
        for (const auto& [elapsed, view] : kFrames) {
            int32_t launch = 0;
            float f = 0;
            RunLogoCameraScript(elapsed, &launch, &f);
            LaunchLogoBalls(launch, f);
            BuildLogoCameraMatrix();
            StepLogoBalls(elapsed - previous, elapsed);
            logo_light.x = logo_camera.lx;
            logo_light.y = logo_camera.ly;
            logo_light.z = logo_camera.lz;
            ProjectLogoVertex(&logo_light);
            if (view == static_cast<int32_t>(size % 4)) DrawLogoBalls();
            previous = elapsed;
        }
    } catch (const FuzzFatal&) {
    }
    logo_balls = nullptr;
    logo_ball_count = logo_launched = 0;
    return 0;
}

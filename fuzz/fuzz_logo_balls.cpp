// "kvLogo.Balls" is outside input. Input: the resource, any size: its whole
// 40-byte records (at most 1500) take the show from the first throw to the
// formation, with their shadows and drawing, in a few long frames.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "frontend/logo_screen.h"
#include "platform/platform.h"
#include "render/render.h"
#include "tools/demo/media_parts.h"

namespace {

struct FuzzFatal {};

std::vector<uint8_t> frame(640 * 480);
Bytes dump;

bool Setup() {
    SetFatalHook([](const char*) { throw FuzzFatal{}; });
    CreateMemoryPool();
    dump = demo_media::BallsDump();
    render_target = RenderTarget{};
    render_target.pixels = frame.data();
    render_target.pitch = 640;
    render_target.wSrc = 640;
    render_target.hSrc = 480;
    bits_per_pixel = 8;
    SetLogoFrameSize(640, 480);
    BuildLogoSineTable();
    BuildLogoShadowLut();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = Setup();
    (void)ready;
    if (size > 1501 * sizeof(LogoBall)) return 0;
    // The screen uses the records where they were loaded, exactly as large as the resource.
    std::unique_ptr<uint8_t[]> records(new uint8_t[std::max<size_t>(size, 1)]);
    if (size) memcpy(records.get(), data, size);
    try {
        memPoolFree(14);
        ReadBallsDump(dump.data(), uint32_t(dump.size()), &logo_balls_dump, nullptr, 0);
        logo_sprite_cache = static_cast<uint8_t**>(memPoolAlloc(14, kLogoSpriteCacheSize * sizeof(uint8_t*)));
        std::fill_n(logo_sprite_cache, kLogoSpriteCacheSize, nullptr);
        std::fill(std::begin(logo_bulge_maps), std::end(logo_bulge_maps), nullptr);
        InstallLogoBalls(records.get(), uint32_t(size));
        for (uint32_t i = 0; i < logo_ball_count; ++i) logo_balls[i].x = logo_balls[i].y = logo_balls[i].z = 1000;
        logo_swirl = logo_formation = logo_inspect = 0;
        logo_growth = 1;
        logo_phase = 0;
        SeedRandom(static_cast<uint32_t>(size));
        int32_t previous = 0;
        for (int32_t elapsed : {0, 1, 130, 260, 400, 520, 640, 760, 900, 1100, 1201}) {
            int32_t launch = 0;
            float f = 0;
            RunLogoCameraScript(elapsed, &launch, &f);
            LaunchLogoBalls(launch, f);
            BuildLogoCameraMatrix();
            BuildLogoFloorTexture();
            StepLogoBalls(elapsed - previous, elapsed);
            logo_light.x = logo_camera.lx;
            logo_light.y = logo_camera.ly;
            logo_light.z = logo_camera.lz;
            ProjectLogoVertex(&logo_light);
            DrawLogoBalls();
            previous = elapsed;
        }
    } catch (const FuzzFatal&) {
    }
    logo_balls = nullptr;
    logo_ball_count = logo_launched = 0;
    return 0;
}

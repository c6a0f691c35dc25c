// "Balls.Dump" is outside input. Input: the resource. When it reads, a sprite
// of every size is built from its maps (each at another light direction),
// every shadow mask is laid across the floor texture's edges, and balls of
// every screen size are drawn, cut by each edge of the frame.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frontend/logo_screen.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

struct FuzzFatal {};

std::vector<uint8_t> frame(640 * 480);
std::vector<LogoBall> balls(120);
// The floor does not depend on the input; the shadows are laid on a copy of
// it, which costs far less than building it afresh.
uint8_t clean_floor[sizeof logo_floor_texture];

bool Setup() {
    SetFatalHook([](const char*) { throw FuzzFatal{}; });
    CreateMemoryPool();
    render_target = RenderTarget{};
    render_target.pixels = frame.data();
    render_target.pitch = 640;
    render_target.wSrc = 640;
    render_target.hSrc = 480;
    bits_per_pixel = 8;
    SetLogoFrameSize(640, 480);
    BuildLogoShadowLut();
    BuildLogoFloorTexture();
    memcpy(clean_floor, logo_floor_texture, sizeof clean_floor);
    logo_camera = LogoCamera{0, 0, 0, 0, 0, -500, 0, 0, -300};
    BuildLogoCameraMatrix();
    // Two balls of each screen size 1..60 at Z = 500 (half a pixel a unit):
    // one across the left and top edges, one across the right and bottom.
    for (uint32_t i = 0; i < balls.size(); ++i) {
        LogoBall& b = balls[i];
        const int32_t size = int32_t(i / 2) + 1;
        b.diameter = static_cast<uint8_t>(2 * size);
        b.colour_base = 128;
        const float half = float(size) / 2;
        const float left = i % 2 ? 640.0f - half : -half, top = i % 2 ? 480.0f - half : -half;
        b.x = 2 * (left + half - 320);
        b.y = 2 * (240 - half - top);
        b.z = 0;
    }
    InstallLogoBalls(balls.data(), uint32_t(balls.size() * sizeof(LogoBall)));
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
    if (size > 0xFFFFFFFFu || !ReadBallsDump(data, uint32_t(size), &logo_balls_dump, nullptr, 0)) return 0;
    try {
        memPoolFree(14);
        logo_sprite_cache = static_cast<uint8_t**>(memPoolAlloc(14, kLogoSpriteCacheSize * sizeof(uint8_t*)));
        std::fill_n(logo_sprite_cache, kLogoSpriteCacheSize, nullptr);
        std::fill(std::begin(logo_bulge_maps), std::end(logo_bulge_maps), nullptr);
        for (int32_t n = 1; n < kLogoSpriteSizes; ++n) BuildLogoBallSprite((n % kLogoLightIndexes) * kLogoSpriteSizes + n);
        memcpy(logo_floor_texture, clean_floor, sizeof clean_floor);
        for (int32_t K = 1; K <= 64; ++K) {
            LayLogoShadowMask(K, -K / 2, 100);
            LayLogoShadowMask(K, 100, -K / 2);
        }
        logo_launched = logo_ball_count;
        StepLogoBalls(0, 0);
        logo_light.screen_x = 320;
        DrawLogoBalls();
    } catch (const FuzzFatal&) {
    }
    logo_balls_dump = BallsDump{};
    return 0;
}

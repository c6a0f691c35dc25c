// The logo screen's balls: thrown in from the floor's corners, caught in a
// rising swirl that speeds up until it lets go, then pulled by damped springs
// to their places in the logo. Every frame also projects them, sorts the
// visible ones by their top row and lays their shadows on the floor texture.
// All of it runs in single precision, step by step as written, so the show
// plays the same everywhere.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "frontend/logo_screen.h"
#include "platform/platform.h"
#include "platform/wrap32.h"

LogoBall* logo_balls = nullptr;
uint32_t logo_ball_count = 0;
uint32_t logo_launched = 0;
uint8_t logo_swirl = 0;
uint8_t logo_formation = 0;
float logo_growth = 1.0f;
int32_t logo_phase = 0;
float logo_sine32[32];
int32_t logo_swirl_phase[kLogoMaxBalls];
float logo_swirl_height[kLogoMaxBalls];
float logo_swirl_radius[kLogoMaxBalls];
int32_t logo_row_counts[kLogoMaxHeight + 1];
int16_t logo_sort_list[kLogoMaxBalls];
uint8_t logo_ball_visible[kLogoMaxBalls];
uint8_t logo_shadow_lut[32][16];

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kFloor = static_cast<float>(kLogoFloorZ);

float HalfCosineStep(float t) { return (1 - std::cos(kPi * t)) / 2; }

void ThrowBall(uint32_t i) {
    LogoBall& b = logo_balls[i];
    const float sx = (i & 1) ? -1.0f : 1.0f, sy = (i & 2) ? -1.0f : 1.0f;
    b.x = 512 * sx;
    b.y = 512 * sy;
    b.z = kFloor - 2 * static_cast<float>(b.diameter);
    const float r1 = LogoRandomFraction();
    const float r2 = LogoRandomFraction();
    // Fanned out over the floor by the ball's number, a little jitter on top.
    const float a = static_cast<float>(i & 31) * 0.025806451612903226f + 0.785398163f - 0.4f + r1 * 0.025806451612f;
    const float v = (r2 + 0.5f) * 4.0f;
    b.dx = -v * sx * std::sin(a);
    b.dy = -v * sy * std::cos(a);
    b.dz = -3 * v;
}

int16_t ClampS16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

// Projection and visibility of one launched ball (step 1).
bool ProjectBall(LogoBall& b, int32_t w, int32_t h) {
    const float(&m)[3][3] = logo_matrix;
    const float X = m[0][0] * b.x + m[0][1] * b.y + m[0][2] * b.z - logo_camera.cx;
    const float Y = m[1][0] * b.x + m[1][1] * b.y + m[1][2] * b.z - logo_camera.cy;
    const float Z = m[2][0] * b.x + m[2][1] * b.y + m[2][2] * b.z - logo_camera.cz;
    const float s = logo_scale_x / Z;
    const float screen_x = logo_half_width + s * X;
    const float screen_y = logo_half_height - (logo_scale_y / Z) * Y;
    const float d = static_cast<float>(b.diameter) * s;
    // Behind the camera (and at its plane) a ball has no size.
    const int32_t diameter = d >= 0 ? LogoTrunc(std::min(d, static_cast<float>(kLogoMaxScreenDiameter))) : 0;
    const int32_t left = LogoTrunc(screen_x - d / 2), top = LogoTrunc(screen_y - d / 2);
    b.depth_key = static_cast<uint16_t>(std::clamp(LogoTrunc(4 * Z + 32768), 0, 65535));
    b.screen_diameter = static_cast<int16_t>(diameter);
    b.left = ClampS16(left);
    b.top = ClampS16(top);
    return diameter >= 1 && left < w && top < h && int64_t{left} + diameter - 1 >= 0 &&
           int64_t{top} + diameter - 1 >= 0;
}

} // namespace

uint32_t InstallLogoBalls(void* records, uint32_t size) {
    logo_balls = static_cast<LogoBall*>(records);
    logo_ball_count = records ? std::min<uint32_t>(size / sizeof(LogoBall), kLogoMaxBalls) : 0;
    logo_launched = 0;
    return logo_ball_count;
}

void BuildLogoSineTable() {
    for (int i = 0; i < 32; ++i) logo_sine32[i] = static_cast<float>(std::sin(i * std::numbers::pi / 16));
}

void BuildLogoShadowLut() {
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 16; ++j) logo_shadow_lut[i][j] = static_cast<uint8_t>(192 + (i * j >> 4));
}

float LogoRandomFraction() { return static_cast<float>(RandomDraw() >> 9) / 8388608.0f; }

void LaunchLogoBalls(int32_t launch, float f) {
    if (logo_launched < logo_ball_count) {
        const float wanted = 2.0f * static_cast<float>(logo_ball_count) * f;
        const uint32_t target = static_cast<uint32_t>(std::clamp<int64_t>(LogoTrunc(wanted), 0, logo_ball_count));
        for (uint32_t i = logo_launched; i < target; ++i) ThrowBall(i);
        // Set also when it falls behind: a late frame may hold balls back again.
        logo_launched = target;
    }
    if (launch == 1 && !logo_swirl) {
        for (uint32_t i = 0; i < logo_ball_count; ++i) {
            logo_swirl_phase[i] = static_cast<int32_t>((RandomDraw() & 0x7FFF) << 8);
            logo_swirl_height[i] = -600 * LogoRandomFraction() - 60;
            logo_swirl_radius[i] = 250 + 50 * LogoRandomFraction();
        }
        logo_swirl = 1;
    }
}

void StepLogoBalls(int32_t ticks, int32_t elapsed) {
    const int32_t w = logo_frame_width, h = logo_frame_height;
    const uint32_t launched = std::min(logo_launched, logo_ball_count);

    // 1. Projection, visibility, row buckets and shadows.
    std::fill(std::begin(logo_row_counts), std::end(logo_row_counts), 0);
    for (uint32_t i = 0; i < launched; ++i) {
        LogoBall& b = logo_balls[i];
        const bool visible = ProjectBall(b, w, h);
        logo_ball_visible[i] = visible ? 1 : 0;
        if (visible) ++logo_row_counts[std::max<int32_t>(0, b.top)];
        CastLogoBallShadow(b);
    }

    // 2. Counting sort by top row; within a row the higher index comes first.
    for (int32_t y = 1; y < kLogoMaxHeight; ++y) logo_row_counts[y] += logo_row_counts[y - 1];
    logo_row_counts[kLogoMaxHeight] = logo_row_counts[kLogoMaxHeight - 1];
    for (uint32_t i = 0; i < launched; ++i)
        if (logo_ball_visible[i])
            logo_sort_list[--logo_row_counts[std::max<int32_t>(0, logo_balls[i].top)]] = static_cast<int16_t>(i);

    // 3. The swirl narrows and rises as it turns faster, then lets go.
    float D = 1, E = 0, B = 1, inverse_B = 1, k2 = 0;
    if (logo_swirl) {
        const float e = logo_growth;
        const float a = std::min(e / 64, 1.0f);
        const float e5 = static_cast<float>(std::pow(double(e), 5));
        float b = 80000 / e5;
        b = b > 1 ? 1 : (b < 0 ? 0 : b);
        B = HalfCosineStep(b);
        inverse_B = 1 / B;
        if (a > 0.18f) {
            logo_swirl = 0;
            for (uint32_t i = 0; i < launched; ++i) {
                logo_balls[i].dx *= 0.5f;
                logo_balls[i].dy *= 0.5f;
            }
        }
        const float cg = std::clamp(1.2f - std::sqrt(e) / 8, 0.0f, 1.0f);
        const float g = HalfCosineStep(cg);
        D = g * g;
        const float k = 1 - g * g;
        k2 = 2 * k * a * a;
    }

    // 4. The springs toward the logo tighten over 475 ticks.
    if (elapsed > 700) {
        logo_formation = 1;
        const float t = std::clamp(static_cast<float>(elapsed - 700) / 475, 0.0f, 1.0f);
        const float wv = 1 - 0.1f * (1 - std::cos(kPi * t));
        D = wv * wv;
        E = (1 - wv * wv) / 32;
    }

    // 5. Physics, tick by tick.
    for (uint32_t i = 0; i < launched; ++i) {
        LogoBall& b = logo_balls[i];
        const float J = static_cast<float>(b.diameter);
        const float radius = logo_swirl_radius[i] * B, height = logo_swirl_height[i] * inverse_B + kFloor;
        const int32_t p = WrapAdd(logo_phase, logo_swirl_phase[i]) >> 16;
        for (int32_t t = 0; t < ticks; ++t) {
            b.dz += 0.3f;
            b.x += b.dx;
            b.y += b.dy;
            b.z += b.dz;
            if (b.z + J / 2 >= kFloor) {
                b.dx *= 0.7f;
                b.dy *= 0.7f;
                b.dz = -0.7f * b.dz;
                b.z = kFloor - (J + b.z - kFloor);
            }
            if (logo_swirl) {
                b.dx = D * b.dx + (radius * logo_sine32[p & 31] - b.x) * k2;
                b.dy = D * b.dy + (radius * logo_sine32[(p + 8) & 31] - b.y) * k2;
                b.dz = D * b.dz + (height - b.z) * k2;
            } else if (logo_formation) {
                b.dx = D * b.dx + (static_cast<float>(b.target_x) / 32 - b.x) * E;
                b.dy = D * b.dy + (static_cast<float>(b.target_y) / 32 - b.y) * E;
                b.dz = D * b.dz + (-40 - b.z) * E;
            }
        }
    }

    // 6. The swirl turns on, faster each tick.
    for (int32_t t = 0; t < ticks; ++t) {
        logo_phase = WrapAdd(logo_phase, LogoTrunc(logo_growth * 5347.7378f));
        logo_growth *= 1.0042044f;
    }
}

void CastLogoBallShadow(const LogoBall& b) {
    const float lx = logo_camera.lx, ly = logo_camera.ly, lz = logo_camera.lz;
    // A ball above the light casts nothing.
    if (!(b.z >= lz)) return;
    const float J = static_cast<float>(b.diameter);
    const float zb = b.z + J / 2;
    const float S = J * (1 + (kFloor - zb) / (kFloor - lz));
    if (!(S >= 1 && S <= 128)) return;
    const float q = (zb - kFloor) / (lz - zb);
    const float px = b.x + q * (b.x - lx) - S / 2, py = b.y + q * (b.y - ly) - S / 2;
    const int32_t K = LogoTrunc(S / 2);
    const int32_t col0 = LogoTrunc(px) / 8 + 63, row0 = 63 - LogoTrunc(py) / 8;
    if (col0 + K <= 0 || row0 + K <= 0 || col0 > 126 || row0 > 126 || K <= 0) return;
    LayLogoShadowMask(K, col0, row0);
}

void LayLogoShadowMask(int32_t K, int32_t col0, int32_t row0) {
    if (K <= 0 || K >= kLogoSpriteSizes) return;
    const uint8_t* spans = logo_balls_dump.spans[K];
    const uint8_t* shades = logo_balls_dump.shades[K];
    if (!spans || !shades) return;
    for (int32_t j = 0; j < K; ++j) {
        const int32_t first = spans[2 * j], length = spans[2 * j + 1];
        const int64_t row = int64_t{row0} + j;
        if (row > 126) break;
        if (row >= 0) {
            uint8_t* texels = logo_floor_texture + row * kLogoTextureSide;
            for (int32_t k = 0; k < length; ++k) {
                const int64_t col = int64_t{col0} + first + k;
                if (col < 0 || col > 126) continue;
                // Shades above 15 count as 15, the lightest.
                texels[col] = logo_shadow_lut[(texels[col] - 192) & 31][std::min<uint8_t>(shades[k], 15)];
            }
        }
        shades += length;
    }
}

// The logo screen's camera: the script of keyframes it eases through, the
// view matrix from its three angles, and the projection of world points onto
// the frame that the floor, the balls and their shadows are drawn with.
#include "frontend/logo_camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Each frame's view is built in steps over shared globals: the script or a jump fills logo_camera,
// BuildLogoCameraMatrix turns its angles into logo_matrix, and ProjectLogoVertex combines both
// with the scale and centre left by SetLogoFrameSize. Changed angles therefore have no effect
// until the matrix is rebuilt, while a changed position counts at once. The keyframe times must
// rise strictly, since the script divides by the gap between neighbours.
const LogoKeyframe logo_keyframes[kLogoKeyframeCount] = {
    {0, 0, -34, 0, -40, 0, -42, -574, 0, -300, -300},
    {500, 1, -30, 18, 209, 0, 95, -829, 0, 300, -300},
    {800, 0, -41, -11, -33, -144, -225, -766, 0, 100, -200},
    {950, 0, -8, -4, -6, 16, 0, -269, -800, 0, -100},
    {1200, 0, -18, 9, 28, -80, 39, -478, 800, 0, -100},
};

LogoCamera logo_camera;
float logo_matrix[3][3];
float logo_scale_x = 250;
float logo_scale_y = 250;
float logo_half_width = 320;
float logo_half_height = 240;
int32_t logo_frame_width = 0;
int32_t logo_frame_height = 0;
int32_t logo_shade_divisor = 20;
LogoVertex logo_light;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The order must match KeyframeValue entry for entry, as the two are paired by index; i must stay
// within 0..8.
float* CameraValue(int32_t i) {
    float* values[] = {&logo_camera.a1, &logo_camera.a2, &logo_camera.a3, &logo_camera.cx, &logo_camera.cy,
                       &logo_camera.cz, &logo_camera.lx, &logo_camera.ly, &logo_camera.lz};
    return values[i];
}

const float* KeyframeValue(const LogoKeyframe& k, int32_t i) {
    const float* values[] = {&k.a1, &k.a2, &k.a3, &k.cx, &k.cy, &k.cz, &k.lx, &k.ly, &k.lz};
    return values[i];
}

constexpr int32_t kCameraValues = 9;

// Rewrites columns c1 and c2 of every row from their old values.
void TurnColumns(float angle, int c1, int c2) {
    if (angle == 0) return;
    const double radians = double(angle) * std::numbers::pi / 180.0;
    const float co = static_cast<float>(std::cos(radians)), si = static_cast<float>(std::sin(radians));
    for (auto& row : logo_matrix) {
        // Both old values are read first, because the second result still needs the first column
        // unturned.
        const float first = row[c1], second = row[c2];
        row[c1] = co * first - si * second;
        row[c2] = co * second + si * first;
    }
}

} // namespace

// The slope is zero at f = 0 and f = 1, so movement slows to rest at each keyframe.
float LogoEase(float a, float b, float f) { return a + (b - a) * (1 - std::cos(kPi * f)) / 2; }

// At elapsed 650, k is 2 and progress is 1 - 150/300 = 0.5, so cx lies midway between 0 and -144,
// at -72.
bool RunLogoCameraScript(int32_t elapsed, int32_t* launch, float* f) {
    // Elapsed ticks never go below 0, so the search starts at the first segment's end.
    int32_t k = 1;
    while (k < kLogoKeyframeCount && logo_keyframes[k].time <= elapsed) ++k;
    float progress;
    if (k == kLogoKeyframeCount) {
        k = kLogoKeyframeCount - 1;
        // From tick 1200 on, the view holds just short of the last keyframe.
        progress = 0.99f;
    } else {
        progress = 1.0f - static_cast<float>(logo_keyframes[k].time - elapsed) /
                              static_cast<float>(logo_keyframes[k].time - logo_keyframes[k - 1].time);
    }
    for (int32_t i = 0; i < kCameraValues; ++i)
        *CameraValue(i) = LogoEase(*KeyframeValue(logo_keyframes[k - 1], i), *KeyframeValue(logo_keyframes[k], i), progress);
    *launch = logo_keyframes[k].launch;
    *f = progress;
    return logo_keyframes[k].time < elapsed;
}

void JumpLogoCameraToKeyframe(int32_t k) {
    if (k < 0 || k >= kLogoKeyframeCount) return;
    for (int32_t i = 0; i < kCameraValues; ++i) *CameraValue(i) = *KeyframeValue(logo_keyframes[k], i);
}

// Restarting from identity keeps turns from piling up over frames. Each turn multiplies on the
// right, so a point is turned by a3 first and a1 last.
void BuildLogoCameraMatrix() {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) logo_matrix[r][c] = r == c ? 1.0f : 0.0f;
    TurnColumns(logo_camera.a1, 1, 2);
    TurnColumns(logo_camera.a2, 2, 0);
    TurnColumns(logo_camera.a3, 0, 1);
}

void ProjectLogoVertex(LogoVertex* v) {
    const float(&m)[3][3] = logo_matrix;
    // The position is subtracted after the turn, so it is measured along the view's axes.
    const float X = m[0][0] * v->x + m[0][1] * v->y + m[0][2] * v->z - logo_camera.cx;
    const float Y = m[1][0] * v->x + m[1][1] * v->y + m[1][2] * v->z - logo_camera.cy;
    const float Z = m[2][0] * v->x + m[2][1] * v->y + m[2][2] * v->z - logo_camera.cz;
    v->screen_x = logo_half_width + logo_scale_x * X / Z;
    // Minus, because screen rows count downward.
    v->screen_y = logo_half_height - logo_scale_y * Y / Z;
    v->inv_z = 1.0f / Z;
    // Divided by Z, texture coordinates run linearly across the screen, as the floor's edge steps
    // require.
    v->u_over_z = v->u / Z;
    v->v_over_z = v->v / Z;
}

void SetLogoFrameSize(int32_t w, int32_t h) {
    logo_frame_width = std::clamp(w, 0, kLogoMaxWidth);
    logo_frame_height = std::clamp(h, 0, kLogoMaxHeight);
    // Width 640 gives 20; the minimum of 1 keeps the divisor from being zero.
    logo_shade_divisor = std::max(w / 32, 1);
    const bool narrow = w == 320;
    logo_scale_x = narrow ? 125.0f : 250.0f;
    logo_scale_y = narrow ? 104.1666f : 250.0f;
    logo_half_width = static_cast<float>(w) / 2;
    logo_half_height = static_cast<float>(h) / 2;
}

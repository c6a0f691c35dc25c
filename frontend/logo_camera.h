// The logo screen's camera: the scripted keyframes, the camera and the light
// they move, and the projection of world points onto the frame that the
// floor, the balls and their shadows are drawn with (logo_camera.cpp).
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

// One point of the camera script: angles in degrees, the camera position and
// the light, reached at time (logo ticks); launch 1 throws the balls in on the
// way to it.
struct LogoKeyframe {
    int32_t time;
    int32_t launch;
    float a1, a2, a3;
    float cx, cy, cz;
    float lx, ly, lz;
};
static_assert(sizeof(LogoKeyframe) == 44);
static_assert(offsetof(LogoKeyframe, launch) == 4);
static_assert(offsetof(LogoKeyframe, a1) == 8);
static_assert(offsetof(LogoKeyframe, cx) == 20);
static_assert(offsetof(LogoKeyframe, lx) == 32);
static_assert(offsetof(LogoKeyframe, lz) == 40);

// The camera values the script and the debug keys move.
struct LogoCamera {
    float a1, a2, a3;
    float cx, cy, cz;
    float lx, ly, lz;
};

// A world point with its texture position (half-texels: 0..256 spans the
// 128-texel texture once); ProjectLogoVertex fills the last five.
struct LogoVertex {
    float x, y, z;
    float u, v;
    float screen_x, screen_y;
    float inv_z, u_over_z, v_over_z;
};
static_assert(sizeof(LogoVertex) == 40);

constexpr int32_t kLogoKeyframeCount = 5;
// The screen runs at 640 x 480 or 320 x 200.
constexpr int32_t kLogoMaxWidth = 640;
constexpr int32_t kLogoMaxHeight = 480;

// Float to integer as the processor converts: toward zero (or to the nearest,
// ties to even), and the integer indefinite value for NaN and anything out of
// range, so a ball at the camera plane gives a defined, far-away position.
inline int32_t LogoTrunc(float v) {
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(v);
}
inline int32_t LogoRound(float v) {
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return INT32_MIN;
    const float r = std::nearbyint(v);
    if (!(r < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(r);
}

extern const LogoKeyframe logo_keyframes[kLogoKeyframeCount];
extern LogoCamera logo_camera;
extern float logo_matrix[3][3];
// Screen scale and centre of the projection, from the frame size.
extern float logo_scale_x;
extern float logo_scale_y;
extern float logo_half_width;
extern float logo_half_height;
// The frame the screen draws into (its tables hold at most 640 x 480).
extern int32_t logo_frame_width;
extern int32_t logo_frame_height;
// w / 32: light index of a ball from its column relative to the light.
extern int32_t logo_shade_divisor;
// The light, projected like the floor's corners.
extern LogoVertex logo_light;

// a + (b - a)(1 - cos(pi f)) / 2.
float LogoEase(float a, float b, float f);
// Sets logo_camera from the script at elapsed ticks; launch and f are what
// the balls' launcher gets. True once the show is over (elapsed past 1200).
bool RunLogoCameraScript(int32_t elapsed, int32_t* launch, float* f);
// Camera angles, position and light jump to keyframe k.
void JumpLogoCameraToKeyframe(int32_t k);
void BuildLogoCameraMatrix();
void ProjectLogoVertex(LogoVertex* v);
// Step 6 of the start: the projection's scale and centre and the shade
// divisor for a frame of w x h.
void SetLogoFrameSize(int32_t w, int32_t h);

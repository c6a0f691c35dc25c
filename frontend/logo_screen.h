// The animated logo screen's parts: the camera script and palette, the
// polygon rasteriser of the floor, the ball simulation and the ball drawing.
// The screen itself is ShowLogoScreen (frontend.h); tests, the benchmark and
// the fuzz targets drive the parts through this header.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/display/display_palette.h"

// --- Records ----------------------------------------------------------------------------------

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

// A convex polygon of up to four vertices over a 128 x 128 texture.
struct LogoPolygon {
    const uint8_t* texture;
    int32_t vertex_count;
    LogoVertex* vertices[4];
};

// The record of "kvLogo.Balls": the first two bytes and the targets come from
// the file, the rest is the screen's own working state.
struct LogoBall {
    uint8_t colour_base;      // first palette index of the ball's 32-entry ramp
    uint8_t diameter;         // world diameter J
    uint16_t depth_key;       // smaller is nearer
    int16_t top;              // screen row of the top
    int16_t left;             // screen column of the left edge
    int16_t screen_diameter;  // pixels, 0..60
    uint8_t unused[2];
    float x, y, z;
    float dx, dy, dz;
    int16_t target_x;         // place in the logo, 1/32 units
    int16_t target_y;
};
static_assert(sizeof(LogoBall) == 40);
static_assert(offsetof(LogoBall, depth_key) == 2);
static_assert(offsetof(LogoBall, top) == 4);
static_assert(offsetof(LogoBall, left) == 6);
static_assert(offsetof(LogoBall, screen_diameter) == 8);
static_assert(offsetof(LogoBall, x) == 12);
static_assert(offsetof(LogoBall, y) == 16);
static_assert(offsetof(LogoBall, z) == 20);
static_assert(offsetof(LogoBall, dx) == 24);
static_assert(offsetof(LogoBall, dy) == 28);
static_assert(offsetof(LogoBall, dz) == 32);
static_assert(offsetof(LogoBall, target_x) == 36);
static_assert(offsetof(LogoBall, target_y) == 38);

// One ball being drawn, row by row.
struct ActiveBallSpan {
    int16_t x;              // first screen column drawn, never negative
    uint8_t colour_base;
    uint8_t rows_left;
    uint8_t columns_cut;    // columns of the sprite left of the frame
    uint8_t visible_width;
    uint16_t depth_key;
    const uint8_t* spans;   // (first column, length) of the current row
    const uint8_t* bulge;
    const uint8_t* sprite;
};

// "Balls.Dump" as read: the stored offsets kept as they are, with the
// addresses they give beside them.
constexpr uint32_t kBallsDumpOffsets = 321;
constexpr uint32_t kBallsDumpHeaderValues = 449;
constexpr int32_t kLogoSpriteSizes = 128;
constexpr int32_t kLogoLightIndexes = 64;
constexpr int32_t kLogoMapSide = 64;
// A map is read at a sample, its right neighbour and the two below; the last
// column's right neighbour is the next row's first sample.
constexpr uint32_t kLogoMapSamples = (kLogoMapSide + 1) * kLogoMapSide + 1;
struct BallsDump {
    uint32_t offsets[kBallsDumpOffsets];
    uint32_t byte_counts[kLogoSpriteSizes];
    const uint8_t* height_map;                      // 16.16 values, little-endian, unaligned
    const uint8_t* shading_maps[kLogoLightIndexes]; // shade bytes
    const uint8_t* spans[kLogoSpriteSizes];         // size n: n rows of (first column, length)
    const uint8_t* shades[kLogoSpriteSizes];        // size n: the shadow shade of every span pixel
};

// --- Limits and constants -----------------------------------------------------------------------

constexpr uint32_t kLogoTickMs = 15;
constexpr int32_t kLogoKeyframeCount = 5;
constexpr int32_t kLogoShowEnd = 1200;
constexpr int32_t kLogoFadeStart = 1126;
constexpr int32_t kLogoSoundSet = 65;
// The per-ball arrays, the sort list and the row buckets hold this many
// balls and rows; the screen runs at 640 x 480 or 320 x 200.
constexpr uint32_t kLogoMaxBalls = 1500;
constexpr int32_t kLogoMaxWidth = 640;
constexpr int32_t kLogoMaxHeight = 480;
constexpr int32_t kLogoFloorZ = 70;
constexpr int32_t kLogoTextureSide = 128;
constexpr int32_t kLogoSpriteCacheSize = kLogoLightIndexes * kLogoSpriteSizes;
constexpr int32_t kLogoPrebuiltSizes = 36;
constexpr int32_t kLogoMaxScreenDiameter = 60;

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

// --- Camera script, palette and the screen (logo_screen.cpp) ------------------------------------

struct LogoRgb {
    int32_t r, g, b;
};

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
// The palette the screen builds, and the buffer the fade hands to the display.
extern PaletteEntry logo_palette[256];
extern PaletteEntry logo_display_palette[256];
extern uint8_t logo_floor_texture[kLogoTextureSide * kLogoTextureSide];
// Debug key I: the script, the launching, the cues, the fade and the end stop.
extern uint8_t logo_inspect;
// 0 before the opening sound, 1..7 the next cue, 8 all played.
extern int32_t logo_sound_step;

// a + (b - a)(1 - cos(pi f)) / 2.
float LogoEase(float a, float b, float f);
// Entries base .. base + n - 1 of logo_palette run from c1 to c2.
void SetPaletteGradient(int32_t base, int32_t n, LogoRgb c1, LogoRgb c2);
// 32 entries of logo_palette: from the ball base colour up to the ball's
// colour (entry 20), then on to (almost) white.
void SetLogoBallRamp(int32_t base, LogoRgb colour);
// The whole logo palette: background, three ball ramps, floor.
void BuildLogoPalette();
// Every byte of logo_palette moved toward 255 by level / 65536 into
// logo_display_palette, which then goes to the display.
void SetLogoPaletteFade(int32_t level);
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
// The checkered floor, borders at index 192.
void BuildLogoFloorTexture();
// Rows from index 16 at the top to nearly 80 at the bottom.
void DrawLogoBackground();
// The debug keys: one event from the key queue, then the held keys of a frame.
void ApplyLogoKeyEvent(uint16_t event);
void ApplyLogoHeldKeys();
// The sound cue of the step due at elapsed, if any (sound on only).
void StepLogoSoundCues(int32_t elapsed);

// --- Polygon rasteriser and debug digits (logo_raster.cpp) --------------------------------------

// The floor polygon of the running screen, taken from pool 14.
extern LogoPolygon* logo_floor;
// The floor's vertices as the floor table gives them (the polygon points at a
// copy in pool 14).
extern const LogoVertex logo_floor_vertices[4];

LogoPolygon* SetupLogoFloor();
void DrawLogoFloor();
void RasterizeTexturedPolygon(const LogoPolygon& polygon);
void DrawDebugDigits(int32_t x, int32_t y, const char* text, int32_t colour);

// --- Ball simulation (logo_balls.cpp) ------------------------------------------------------------

extern LogoBall* logo_balls;
extern uint32_t logo_ball_count;
extern uint32_t logo_launched;
extern uint8_t logo_swirl;
extern uint8_t logo_formation;
extern float logo_growth;
extern int32_t logo_phase;
extern float logo_sine32[32];
extern int32_t logo_swirl_phase[kLogoMaxBalls];
extern float logo_swirl_height[kLogoMaxBalls];
extern float logo_swirl_radius[kLogoMaxBalls];
// Per row 0..479 the first place of the row's balls in the sort list; the
// last counter holds the count of visible balls.
extern int32_t logo_row_counts[kLogoMaxHeight + 1];
extern int16_t logo_sort_list[kLogoMaxBalls];
extern uint8_t logo_ball_visible[kLogoMaxBalls];
extern uint8_t logo_shadow_lut[32][16];

// Takes the records of "kvLogo.Balls" (used in place): size / 40 of them, at
// most 1500. Returns the count.
uint32_t InstallLogoBalls(void* records, uint32_t size);
void BuildLogoSineTable();
void BuildLogoShadowLut();
// A random fraction 0 <= r < 1 from the game's generator.
float LogoRandomFraction();
void LaunchLogoBalls(int32_t launch, float f);
void StepLogoBalls(int32_t ticks, int32_t elapsed);
// The soft shadow of a launched ball on logo_floor_texture.
void CastLogoBallShadow(const LogoBall& ball);
// The shadow mask of size K (1..127) of "Balls.Dump" with its top-left
// corner at texture column col0 and row row0, clipped to rows and columns 0..126.
void LayLogoShadowMask(int32_t K, int32_t col0, int32_t row0);

// --- Ball drawing (logo_ball_draw.cpp) -----------------------------------------------------------

extern BallsDump logo_balls_dump;
extern uint8_t** logo_sprite_cache;
extern uint8_t* logo_bulge_maps[kLogoSpriteSizes];

// Checks "Balls.Dump" and fills out; false with the reason in error when an
// offset, a byte count or a span leaves the resource or its maps.
bool ReadBallsDump(const uint8_t* data, uint32_t size, BallsDump* out, char* error, size_t error_size);
int32_t LogoSpriteKey(int32_t size, int32_t dx);
uint8_t* BuildLogoBallSprite(int32_t key);
void PrebuildLogoBallSprites();
void DrawLogoBalls();

// The animated logo screen's parts: the palette, the polygon rasteriser of
// the floor, the ball simulation and the ball drawing, over the camera of
// logo_camera.h.
// The screen itself is ShowLogoScreen (frontend.h); tests, the benchmark and
// the fuzz targets drive the parts through this header.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "frontend/logo_camera.h"
#include "platform/display/display_palette.h"
#include "resources/anim_sets.h"

// --- Records ----------------------------------------------------------------------------------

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
constexpr int32_t kLogoShowEnd = 1200;
constexpr int32_t kLogoFadeStart = 1126;
// The per-ball arrays, the sort list and the row buckets hold this many
// balls and rows; the screen runs at 640 x 480 or 320 x 200.
constexpr uint32_t kLogoMaxBalls = 1500;
constexpr int32_t kLogoFloorZ = 70;
constexpr int32_t kLogoTextureSide = 128;
constexpr int32_t kLogoSpriteCacheSize = kLogoLightIndexes * kLogoSpriteSizes;
constexpr int32_t kLogoPrebuiltSizes = 36;
constexpr int32_t kLogoMaxScreenDiameter = 60;

// --- Palette and the screen (logo_screen.cpp) ----------------------------------------------------

struct LogoRgb {
    int32_t r, g, b;
};

// The palette the screen builds, and the buffer the fade hands to the display.
extern PaletteEntry logo_palette[256];
extern PaletteEntry logo_display_palette[256];
// 0 before the opening sound, 1..7 the next cue, 8 all played.
extern int32_t logo_sound_step;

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
// Rows from index 16 at the top to nearly 80 at the bottom.
void DrawLogoBackground();
// The debug keys: one event from the key queue, then the held keys of a frame.
void ApplyLogoKeyEvent(uint16_t event);
void ApplyLogoHeldKeys();
// The sound cue of the step due at elapsed, if any (sound on only).
void StepLogoSoundCues(int32_t elapsed);

// --- Polygon rasteriser and debug digits (logo_raster.cpp) --------------------------------------

// The floor polygon of the running screen, taken from pool 14, and its texture.
extern LogoPolygon* logo_floor;
extern uint8_t logo_floor_texture[kLogoTextureSide * kLogoTextureSide];
// The floor's vertices as the floor table gives them (the polygon points at a
// copy in pool 14).
extern const LogoVertex logo_floor_vertices[4];

// The checkered floor, borders at index 192.
void BuildLogoFloorTexture();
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

// Debug key I: the script, the launching, the cues, the fade and the end stop.
extern uint8_t logo_inspect;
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

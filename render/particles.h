// Particles: one pool for every view.
#pragma once
#include <cstddef>
#include <cstdint>

// Particle kinds (the type byte); 0 marks a free record. Tile fragments are
// 64..255, of which 64 and 65 are spawned; 8..63 neither move nor draw.
enum ParticleType : uint8_t {
    kParticleFree = 0,
    kParticlePixels = 1,          // up to 3 x 3 pixels of an exploded frame
    kParticleDot = 2,             // falling fire dot that smokes
    kParticleTranslucentDot = 3,  // rising smoke, fading
    kParticleDrip = 4,
    kParticleSpark = 5,           // drawn as a streak along its speed
    kParticleText = 6,            // floating score
    kParticleSnowflake = 7,
    kParticleTileFragment = 64,   // flung sideways
    kParticleTileFragmentSlow = 65,
};

struct Particle {
    int32_t x;          // 16.16 world position
    int32_t y;
    int32_t dx;         // 16.16 per tick
    int32_t dy;
    int32_t parameter;  // tile value of a tile fragment
    uint8_t type;       // ParticleType
    uint8_t size;       // size or variant
    uint8_t seen;       // 1 at spawn, +1 per view that draws it, 0 after each update
    // Pixels: colours of the 3 x 3 block, row-major (0 is not drawn, but for
    // the first). Dots, drips, sparks: byte 0 colour, which also ages. Text: a
    // NUL-ended decimal number. Snowflake: variant 0..7, melt counter, fall
    // counter. Tile fragment: byte 0 the quarter.
    uint8_t data[9];
};
static_assert(sizeof(Particle) == 32);
static_assert(offsetof(Particle, x) == 0);
static_assert(offsetof(Particle, y) == 4);
static_assert(offsetof(Particle, dx) == 8);
static_assert(offsetof(Particle, dy) == 12);
static_assert(offsetof(Particle, parameter) == 16);
static_assert(offsetof(Particle, type) == 20);
static_assert(offsetof(Particle, size) == 21);
static_assert(offsetof(Particle, seen) == 22);
static_assert(offsetof(Particle, data) == 23);

// One pool for every view.
constexpr int32_t kParticleCount = 1024;
extern Particle particles[kParticleCount];
// Spawners scan upwards from here; every record below it is in use.
extern int32_t particle_search_start;
// Set by DrawParticles, cleared at the end of UpdateParticles.
extern int32_t particles_drawn;

// Empties the whole pool (between games).
void ClearParticles();
// A particle at (x, y) (16.16). Type 3 starts at colour 71, type 4 at colour
// 32 with a random upward speed; other types take only position and type and
// keep the rest of the record they reuse. Nothing when the pool is full.
void AddParticle(int32_t x, int32_t y, int32_t type);
// The four 16 x 16 quarters of tile value tile at tile (tile_x, tile_y) of the
// main layer; mode 0 bursts apart (type 64), mode 1 slides (type 65), others
// spawn nothing.
void SpawnTileFragments(int32_t tile_x, int32_t tile_y, uint32_t tile, int32_t mode);
// A spark thrown towards direction (-1 or 1; 0 spawns nothing).
void SpawnSparkParticle(int32_t x, int32_t y, int32_t direction);
void SpawnSparkParticleWithVelocity(int32_t x, int32_t y, int32_t dx, int32_t dy);
// The points floating up and away; numbers above 99999999 show as 99999999.
void SpawnScoreParticle(int32_t x, int32_t y, uint32_t points);
void SpawnSnowflakeParticle(int32_t x, int32_t y);
// Bursts sprite frame, drawn at (x, y) (16.16) facing direction, into
// pixels: mode 0 pixel blocks, mode 2 faster ones, mode 1 falling fire dots;
// other modes nothing. ExplodeFrameToPixels (game/effect_drawing.h) bursts
// an object's.
void ExplodeFrameAt(int32_t x, int32_t y, int32_t frame, int32_t direction, int32_t mode);
// What the particles' motion reads of the level, filled by UpdateParticles
// (game/effect_drawing.h): its gravity, its water line (16.16 y) and its
// solid pixels (1 solid, as IsSolidAt).
struct ParticleWorld {
    int32_t gravity;
    int32_t water_level;
    int32_t (*is_solid_at)(int32_t x, int32_t y);
};
// One game tick: moves every particle and frees the ones no view drew since
// the last update, if a view was drawn.
void MoveParticles(const ParticleWorld& world);
// Every particle into a view whose camera is at (camera_x, camera_y) (16.16;
// render_target is the view); DrawParticles (game/effect_drawing.h) gives a
// player's camera.
void DrawParticlesAt(int32_t camera_x, int32_t camera_y);
// Dot shapes at view pixel (x, y), clipped to the view: shape 0 one pixel, 1
// two across, 2 a 2 x 2 square, 3 a blob of rows of 3, 5 and 3 pixels (from
// x - 1 in the middle row). The solid dot's shape is size & 3; the
// translucent dot's is colour & 3, so a fading dot shrinks as it goes.
void DrawSolidDot(int32_t x, int32_t y, int32_t size, int32_t colour);
void DrawTranslucentDot(int32_t x, int32_t y, int32_t size, int32_t colour);

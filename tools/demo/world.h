// The demo world's parts: the noise the tiles are drawn with, the tileset,
// and the levels built on it. Everything here is deterministic:
// integer arithmetic and seeded hashes only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo/demo_canvas.h"
#include "tools/writer.h"

namespace demo_world {

// --- Drawing -------------------------------------------------------------------------------

using demo::Bayer;
using demo::Canvas;
using demo::Hash;

// Smooth value noise 0..255 on a lattice of cell pixels that repeats every
// period pixels (a multiple of cell) both ways.
int Noise(int x, int y, int cell, int period, uint32_t seed);
// Three octaves of it, cells cell, cell / 2, cell / 4.
int Fractal(int x, int y, int cell, int period, uint32_t seed);

// A seeded generator for the levels' small choices.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed ? seed : 1) {}
    uint32_t Next();
    int Below(int n) { return n > 0 ? static_cast<int>(Next() % static_cast<uint32_t>(n)) : 0; }
    bool Chance(int percent) { return Below(100) < percent; }

private:
    uint32_t state_;
};

// --- Tileset -------------------------------------------------------------------------------

// Tile numbers, filled while the tileset is drawn. Pictures cut into tiles
// are grids of tile values, row after row.
struct Grid {
    int width = 0, height = 0;
    std::vector<uint16_t> tiles;
    uint16_t At(int x, int y) const { return tiles[size_t(y) * width + x]; }
};
struct AnimatedFrames {
    std::vector<uint16_t> frames;
};
struct DemoTiles {
    // Outdoor ground (slopes rise to the right; mirrored they fall).
    uint16_t grass = 0, grass_end = 0; // grass_end: the ground's left end, mirrored the right
    uint16_t dirt[3] = {};
    uint16_t dirt_to_rock = 0;
    uint16_t slope45 = 0, slope22_low = 0, slope22_high = 0;
    // Rock and caves; the cave pieces are drawn over the cave's back wall.
    uint16_t rock[4] = {};
    uint16_t cave_back[2] = {};
    uint16_t cave_floor = 0, cave_ceiling = 0, cave_wall = 0; // wall: rock on the left, mirrored on the right
    uint16_t cave_slope45 = 0;
    uint16_t cave_corner = 0; // a rock corner: air below and to the right
    // Masonry.
    uint16_t brick = 0, brick_top = 0, brick_back = 0, brick_window = 0, basin_back = 0, stone_block = 0;
    uint16_t plank = 0, pillar = 0, stone_slope45 = 0;
    uint16_t plank_on_brick = 0, plank_on_basin = 0; // planks in front of those back walls
    // Decoration (never solid).
    uint16_t tuft[2] = {}, flower = 0, flower_sway = 0, mushroom = 0, fern = 0;
    uint16_t stalagmite = 0, stalactite = 0, vine = 0, sign = 0, bones = 0;
    // Animation frames (static tiles) of the animated tiles.
    AnimatedFrames torch, crystal, pond_surface, pond_body, waterfall, flowers;
    // Backdrops.
    Grid texture;      // 8 x 8: the textured background's picture
    Grid dusk_sky;     // 20 x 16 dusk gradient with stars and the moon
    Grid mountains;    // far range, 32 wide
    Grid hills;        // wooded hills, 32 wide
    Grid clouds;       // cumulus clouds, 32 wide
    Grid castle;       // distant castle silhouettes, 32 wide
    Grid fog;          // translucent mist, 16 wide
    Grid bushes;       // dark foreground foliage, 32 wide
    Grid trunk;        // a foreground tree trunk, 2 wide
    Grid column;       // a foreground stone column, 2 wide
    Grid exit_gate;    // the exit's gate, 2 wide and 3 high
    // Tile numbers with a type of their own in the levels.
    std::vector<uint16_t> translucent; // type 1
    std::vector<uint16_t> caption;     // type 4: shown in the window's caption strip
};

bool BuildDemoTileset(TilesetDescription* out, DemoTiles* tiles, std::string* error);

// --- Levels --------------------------------------------------------------------------------

LevelDescription BuildDemoLevel1(const DemoTiles& tiles);
LevelDescription BuildDemoLevel2(const DemoTiles& tiles);
// The playable episodes' levels; level is the index the texts table gives
// them (after kDemoLevelFiles), next the level their exit leads to. Tiles
// where the builder put two events on one tile are added to *clashes.
LevelDescription BuildMeadowTrail(const DemoTiles& tiles, int level, const std::string& next, std::string* clashes);
LevelDescription BuildCastleClimb(const DemoTiles& tiles, int level, const std::string& next, std::string* clashes);
// The levels after them in kDemoLevelFiles, in its order. Tiles where the
// builder put two events on one tile are added to *clashes ("<title> x,y").
std::vector<LevelDescription> BuildDemoObjectLevels(const DemoTiles& tiles, std::string* clashes);

// False, naming them, when some object type that the event map can place
// (32-255, a template with a procedure) is placed in none of the levels.
bool EveryObjectTypePlaced(const std::vector<const LevelDescription*>& levels, std::string* error);

} // namespace demo_world

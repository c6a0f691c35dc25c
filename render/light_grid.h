// The light grid: light shapes on the cells of a view and the view's lighting.
#pragma once
#include <cstdint>

// The current view's part of light_grid_store: cell (2, 2) is the light at the
// view's top-left pixel, rows of kLightGridPitch cells; kLightCellUnchanged,
// 0 black, 127 the brightest.
constexpr int32_t kLightCellUnchanged = 64;
extern uint8_t* light_grid;
// The last column and row of the current view's cells: view size / 8 + 4.
extern int32_t light_grid_width;
extern int32_t light_grid_height;
// Sums of five cells to their smoothed value; its first byte is 0xFF until built.
extern uint8_t light_smooth_table[636];
// Moves a cell one frame towards the ambient level it was built for.
extern uint8_t light_decay_map[128];
// Particles that light a menu screen (0: no menu lighting).
extern int32_t menu_light_count;

// Light shapes on the current view's cells (centre and radius in cells),
// clipped to columns 0..light_grid_width and rows 0..light_grid_height.
void BlendLightDisc(int32_t cx, int32_t cy, int32_t r, int32_t v);   // cell = (v + cell) / 2
void LiftLightDisc(int32_t cx, int32_t cy, int32_t r, int32_t v);    // cell = min(64, cell + v)
void AddLightDisc(int32_t cx, int32_t cy, int32_t r, int32_t v);     // cell = cell + v
// Each cell wanders by a random step; cells below 64 stay within floor..64.
void FlickerLightDisc(int32_t cx, int32_t cy, int32_t r, int32_t unused, int32_t floor);
// A light of value v at (vx, vy), a world position's 16.16 offset from the
// view's camera, spread over four cells by its position inside them.
void AddPointLightAt(int32_t vx, int32_t vy, int32_t v);
// Sixteen wobbling points of rising brightness circling (vx, vy), an offset
// from the camera as above, radius by s.
void AddSparkleRingAt(int32_t vx, int32_t vy, int32_t s);

// The steps of a view's lighting, as DrawViewLighting (game/light_sources.h)
// takes them. First light_grid is pointed at the view's cells: the part of
// the store that the view's origin on the screen picks (the whole of it for a
// menu screen); false, and nothing to light, without a picture.
bool BeginViewLighting(bool menu, int32_t origin_x, int32_t origin_y, bool split_vertical);
// Every cell one frame towards the ambient level e.
void DecayLightCells(int32_t e);
// Around a player whose glow centre lies (-ox - 16, -oy - 16) pixels from the
// view's camera: cells at least unchanged, and at least the ambient level e.
void LightGlowAround(int32_t ox, int32_t oy, int32_t e);
// The close-range hit's beam: the cells of row from col to the view's edge
// in its direction, set to intensity.
void LightBeamRow(int32_t row, int32_t col, bool rightwards, int32_t intensity);
// Black within radius of the view's centre.
void DarkenLightCells(int32_t radius);
// A paused or prompting game: every cell to v.
void FillLightCells(int32_t v);
// Each cell from its neighbours, top to bottom and left to right.
void SmoothLightCells();
// A menu screen dimmed to half and lit around the first count particles.
void LightMenuParticles(int32_t count);

// The light grid: light shapes on the cells of a view and the view's lighting.
#pragma once
#include <cstdint>

// The current view's part of light_grid_store: cell (2, 2) is the light at the
// view's top-left pixel, rows of kLightGridPitch cells; 64 = unchanged, 0
// black, 127 the brightest.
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
// A light of value v at world position (x, y) (16.16) spread over four cells
// by its position inside them; camera of the view player.
void AddPointLight(int32_t view_player, int32_t x, int32_t y, int32_t v);
// Sixteen wobbling points of rising brightness circling (x, y), radius by s.
void AddSparkleRing(int32_t view_player, int32_t x, int32_t y, int32_t s);

// n >= 0: decays, lights and smooths the cells of local player n's view and
// applies them to render_target (the view). n < 0: a menu screen lit by the
// first -n particles.
void DrawViewLighting(int32_t n);

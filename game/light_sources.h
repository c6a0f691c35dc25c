// The light sources of a view as the game's records give them, painted into
// the renderer's light cells (render/light_grid.h).
#pragma once
#include <cstdint>

// A light of value v at world position (x, y) (16.16) spread over four cells
// by its position inside them; camera of the view player.
void AddPointLight(int32_t view_player, int32_t x, int32_t y, int32_t v);
// Sixteen wobbling points of rising brightness circling (x, y), radius by s.
void AddSparkleRing(int32_t view_player, int32_t x, int32_t y, int32_t s);

// n >= 0: decays, lights and smooths the cells of local player n's view and
// applies them to render_target (the view). n < 0: a menu screen lit by the
// first -n particles.
void DrawViewLighting(int32_t n);

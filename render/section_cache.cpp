#include "render/render.h"

// Placeholder until the tile section cache lands.
void DrawTileFragment(int32_t, int32_t, uint32_t, uint32_t) {}

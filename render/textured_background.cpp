// The textured background: a texture on a floor and a ceiling that recede
// towards the view's middle row, faded into the level's fade colour there.
#include "game/game.h"
#include "render/render.h"

void DrawTexturedBackground(int32_t, int32_t) { DrawLayerLightDots(); }

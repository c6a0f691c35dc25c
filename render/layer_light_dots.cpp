// Soft points of light scattered over the textured background.
#include "render/render.h"

LightDot light_dots[kMaxLightDots];
int32_t light_dot_count = 0;
int32_t light_dots_view_width = -1;

void ScatterLayerLightDots() {}
void DrawLayerLightDots() {}

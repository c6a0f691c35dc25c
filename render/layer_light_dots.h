// Light dots over the textured background.
#pragma once
#include <cstdint>

// Light dots over the textured background (layer 7's light-dot flag).
struct LightDot {
    int16_t x, y;
    int16_t x_factor, y_factor;
    uint8_t brightness;
};
constexpr int32_t kMaxLightDots = 80;
extern LightDot light_dots[kMaxLightDots];
extern int32_t light_dot_count;
extern int32_t light_dots_view_width;
void ScatterLayerLightDots();
void DrawLayerLightDots();

// Soft points of light over the textured background that drift with the
// main layer's scroll, faster the farther they are from the middle row.
#include <algorithm>
#include <cstring>

#include "platform/display/display.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "render/layer_light_dots.h"
#include "render/palette.h"
#include "render/row_fade.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "render/tile_layer_draw.h"
#include "render/tile_layers.h"

LightDot light_dots[kMaxLightDots];
int32_t light_dot_count = 0;
int32_t light_dots_view_width = -1;

void ScatterLayerLightDots() {
    if (!layer_light_dots[7]) return;
    BuildBackgroundRowFade();
    light_dots_view_width = view_width;
    int32_t count = std::min(view_width / 8, kMaxLightDots);
    light_dot_count = 0;
    if (count <= 0 || view_height <= 0) return;
    // Views too small to have a faded row would never finish: they get no dots.
    bool any = false;
    for (int32_t y = 0; y < view_height && y < kMaxViewHeight; ++y) any |= background_row_fade[y] <= 55;
    if (!any) return;
    // A generator stuck on zeros (never seeded) would draw the same row for
    // ever; a cap far above what any seeded table needs ends it.
    for (uint32_t attempt = 0; light_dot_count < count && attempt < 1u << 20; ++attempt) {
        int32_t row = static_cast<int32_t>((RandomDraw() & 0x3FFF) % static_cast<uint32_t>(view_height));
        int32_t f = background_row_fade[row];
        if (f > 55) continue;
        LightDot& d = light_dots[light_dot_count++];
        d.y = static_cast<int16_t>(row);
        d.x = static_cast<int16_t>((RandomDraw() & 0x3FFF) % static_cast<uint32_t>(view_width));
        uint32_t xf = ((RandomDraw() & 63) * static_cast<uint32_t>(layer_x_speed[3]) * static_cast<uint32_t>(f + 32)) >> 16;
        d.x_factor = static_cast<int16_t>(xf);
        d.y_factor = static_cast<int16_t>(d.x_factor / 4);
        d.brightness = static_cast<uint8_t>(((RandomDraw() & 255) * static_cast<uint32_t>(64 - f)) >> 6);
    }
}

namespace {

// One axis: the dot's pixel and the 8-bit fraction; the stored position
// follows whole view sizes so it stays near the view.
int32_t Place(int16_t* stored, int32_t scroll, int16_t factor, int32_t size, int32_t* fraction) {
    int64_t o = (int64_t{scroll} * factor) >> 16;
    int32_t p = static_cast<int32_t>(*stored + (o >> 16));
    *fraction = static_cast<int32_t>((o >> 8) & 255);
    int32_t s = *stored;
    while (p < 0) p += size, s += size;
    while (p >= size) p -= size, s -= size;
    *stored = static_cast<int16_t>(s);
    return p;
}

void Brighten(uint8_t* p, int32_t w, bool wide, bool is555) {
    if (!wide) {
        *p = brightness_table[64 + w][*p];
        return;
    }
    if (w <= 0) return;
    uint16_t v;
    memcpy(&v, p, 2);
    int32_t half = w >> 1;
    int32_t b = std::min((v & 31) + half, 31);
    if (is555) {
        int32_t g = std::min(((v >> 5) & 31) + half, 31), r = std::min(((v >> 10) & 31) + half, 31);
        v = static_cast<uint16_t>(r << 10 | g << 5 | b);
    } else {
        int32_t g = std::min(((v >> 5) & 63) + w, 63), r = std::min((v >> 11) + half, 31);
        v = static_cast<uint16_t>(r << 11 | g << 5 | b);
    }
    memcpy(p, &v, 2);
}

} // namespace

void DrawLayerLightDots() {
    if (!layer_light_dots[7]) return;
    if (light_dots_view_width != view_width) ScatterLayerLightDots();
    if (!render_target.pixels || view_width <= 1 || view_height <= 1) return;
    const bool wide = bits_per_pixel == 16;
    const int32_t bytes = wide ? 2 : 1;
    const int32_t pitch = render_target.pitch;
    const bool is555 = pixel_format.green_bits == 5;
    uint8_t* origin = render_target.pixels + view_top * pitch + view_left * bytes;
    for (int32_t i = 0; i < light_dot_count; ++i) {
        LightDot& d = light_dots[i];
        int32_t g, h;
        int32_t px = Place(&d.x, layer_x[3], d.x_factor, view_width, &g);
        if (px == view_width - 1) continue;
        int32_t py = Place(&d.y, layer_y[3], d.y_factor, view_height, &h);
        if (py == view_height - 1) continue;
        int32_t b = d.brightness;
        uint8_t* p = origin + py * pitch + px * bytes;
        Brighten(p, (b * (256 - g) * (256 - h)) >> 18, wide, is555);
        Brighten(p + bytes, (b * g * (256 - h)) >> 18, wide, is555);
        Brighten(p + pitch, (b * (256 - g) * h) >> 18, wide, is555);
        Brighten(p + pitch + bytes, (b * g * h) >> 18, wide, is555);
    }
}

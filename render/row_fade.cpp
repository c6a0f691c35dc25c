// The fade profile of the textured background and the layer light dots over
// the rows of a view, and the 16.16 product.
#include <algorithm>

#include "render/row_fade.h"
#include "render/sine_table.h"

int32_t background_row_fade[kMaxViewHeight];
int32_t background_row_fade_height = 0;
int32_t view_height = 0;

void BuildBackgroundRowFade() {
    if (view_height == background_row_fade_height) return;
    background_row_fade_height = view_height;

    // Views are at most the screen's height; anything taller gets the profile
    // of the tallest view the table holds.
    int32_t H = std::clamp(view_height, 0, kMaxViewHeight);
    int32_t half = H / 2;

    uint32_t t[kMaxViewHeight / 2];
    for (int32_t k = 0; k < half; ++k) {
        uint32_t d = static_cast<uint32_t>(half - k);
        uint32_t q = (d * 65536u) / static_cast<uint32_t>(H);
        t[k] = static_cast<uint32_t>((uint64_t(q * q) * 4928u) >> 32);
    }

    // A running average spreads the fade towards the middle.
    uint32_t a = half > 0 ? t[0] : 0;
    for (int32_t k = 0; k < half; ++k) {
        a = (a + t[k]) / 2;
        background_row_fade[k] = static_cast<int32_t>(std::min<uint32_t>(a / 8, 63));
    }

    // The lower half mirrors the upper. An odd height's middle row takes the
    // row above it; a single row is clear.
    for (int32_t y = half; y < H; ++y) {
        int32_t mirror = std::min(H - 1 - y, half - 1);
        background_row_fade[y] = mirror >= 0 ? background_row_fade[mirror] : 63;
    }
}

int32_t MultiplyFixed(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t(a) * b) >> 16); }

#include "tools/demo/demo_palette.h"

// Placeholder: a 6 x 6 x 6 cube from entry 10.
void DemoPalette(uint8_t out[256][4]) {
    for (int i = 0; i < 256; ++i) {
        out[i][0] = out[i][1] = out[i][2] = out[i][3] = 0;
    }
    for (int i = 0; i < 216; ++i) {
        out[10 + i][0] = static_cast<uint8_t>(51 * (i / 36));
        out[10 + i][1] = static_cast<uint8_t>(51 * (i / 6 % 6));
        out[10 + i][2] = static_cast<uint8_t>(51 * (i % 6));
    }
}

uint8_t DemoColour(uint8_t r, uint8_t g, uint8_t b) {
    int cube = (r + 25) / 51 * 36 + (g + 25) / 51 * 6 + (b + 25) / 51;
    return static_cast<uint8_t>(10 + cube);
}

// The one check of a sprite image's bytes, made as the animation library
// reads them.
#include "resources/sprite_image.h"

uint32_t SpriteImageSize(const uint8_t* image, uint32_t available) {
    if (!image || available < 4) return 0;
    uint32_t header = SpriteImageHeader(image);
    uint32_t w = header & 0x7FFF, h = header >> 16;
    if (w == 0 || h == 0) return 0;
    uint32_t at = 4;
    for (uint32_t r = 0; r < h; ++r) {
        uint32_t k = 0;
        for (;;) {
            if (at >= available) return 0;
            uint8_t c = image[at++];
            if (c == kSpriteRowEnd) break;
            uint32_t n = c & 0x7F;
            if (c > kSpriteRowEnd) {
                if (n > available - at) return 0;
                at += n;
            }
            k += n;
            if (k > w) return 0;
        }
    }
    return at;
}

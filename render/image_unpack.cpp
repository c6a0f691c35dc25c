// Image unpacking: sprite images into plain 8-bit buffers for the code that
// needs a frame's pixels at known addresses (scaling, blurring, particles,
// letter effects, a few menu screens).
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "render/image_unpack.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "resources/sprite_image.h"

namespace {

enum class Transparent { kZero, kKeep };

// Row r, image column k lands at buffer[r * pitch + k], or at the mirrored
// column w - 1 - k. Columns at or beyond the row's limit (the width, or the
// pitch when that is smaller) are never written: a row that describes more
// pixels than that is cut, so it cannot spill into the next row.
template <Transparent kTransparent, bool kMirrored>
void Unpack(const uint8_t* image, uint8_t* buffer, int32_t pitch) {
    uint32_t header = SpriteImageHeader(image);
    int32_t w = header & 0x7FFF, h = header >> 16;
    if (pitch == 0) pitch = w;
    const int32_t limit = std::min(w, pitch);
    const uint8_t* p = image + 4;
    for (int32_t r = 0; r < h; ++r) {
        uint8_t* row = buffer + static_cast<ptrdiff_t>(r) * pitch;
        int32_t k = 0;
        for (;;) {
            uint8_t c = *p++;
            if (c == kSpriteRowEnd) break;
            int32_t n = c & 0x7F;
            int32_t visible = std::clamp(limit - k, 0, n);
            if (c > kSpriteRowEnd) {
                if (!kMirrored) memcpy(row + k, p, visible);
                else
                    for (int32_t j = 0; j < visible; ++j) row[w - 1 - (k + j)] = p[j];
                p += n;
            } else if (kTransparent == Transparent::kZero) {
                memset(row + k, 0, visible);
            }
            k += n;
        }
        // The rest of a short row is transparent too.
        if (kTransparent == Transparent::kZero && k < limit) memset(row + k, 0, limit - k);
    }
}

} // namespace

void UnpackRleImage(const uint8_t* image, uint8_t* buffer) {
    Unpack<Transparent::kZero, false>(image, buffer, 0);
}

void UnpackRleImageOver(const uint8_t* image, uint8_t* buffer) {
    Unpack<Transparent::kKeep, false>(image, buffer, 0);
}

void UnpackRleImageMirrored(const uint8_t* image, uint8_t* buffer) {
    Unpack<Transparent::kKeep, true>(image, buffer, 0);
}

void UnpackRleImageNibblePairs(const uint8_t* image, uint8_t* buffer) {
    UnpackRleImageOver(image, buffer);
    uint32_t header = SpriteImageHeader(image);
    uint32_t n = (header & 0x7FFF) * (header >> 16);
    // Whole groups of four, one more than fit the image: the pass reads one
    // byte past its last group, so transparent pixels take the caller's fill.
    uint32_t end = 4 * (n / 4 + 1);
    for (uint32_t i = 0; i < end; ++i)
        buffer[i] = static_cast<uint8_t>((buffer[i] & 0x0F) | (buffer[i + 1] & 0x0F) << 4);
}

void UnpackRleImagePitch128(const uint8_t* image, uint8_t* buffer) {
    Unpack<Transparent::kZero, false>(image, buffer, 128);
}

void UnpackRleImageOverPitch128(const uint8_t* image, uint8_t* buffer) {
    Unpack<Transparent::kKeep, false>(image, buffer, 128);
}

void UnpackRleImageOverPitch256(const uint8_t* image, uint8_t* buffer) {
    Unpack<Transparent::kKeep, false>(image, buffer, 256);
}

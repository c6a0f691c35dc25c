// Frozen objects glow as a soft blur of their shape. Blurring costs a pass
// over every pixel, so the last eight blurred images are kept.
#include <algorithm>
#include <cstring>

#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "render/blurred_frames.h"
#include "render/colour_tables16.h"
#include "render/image_unpack.h"
#include "render/palette.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "resources/resources.h"
#include "resources/sprite_image.h"

uint32_t blur_keys[kBlurCacheSize];
uint32_t blur_ages[kBlurCacheSize];
uint8_t* blur_images[kBlurCacheSize];

namespace {

// The key's terms overlap for tall or wide frames, so each entry also keeps
// the size it was made for: a key that matches another size is not a hit.
uint32_t blur_sizes[kBlurCacheSize];

uint32_t BlurKey(uint32_t width, uint32_t height, uint32_t frame, bool mirrored) {
    return width + height * 256u + frame * 65536u + (mirrored ? 1u << 30 : 0u);
}

} // namespace

void BlurFrameImage(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination) {
    for (int32_t i = 0; i < height; ++i) {
        const uint8_t* row = source + static_cast<ptrdiff_t>(i) * width;
        uint8_t* out = destination + static_cast<ptrdiff_t>(i) * width;
        for (int32_t j = 0; j < width; ++j) {
            uint32_t sum = 0;
            // Rows and columns 0..3 get no up or left neighbour, while down and
            // right count to the edge: kept, it is part of the glow's look.
            if (i > 3) sum += luminance_table[row[j - 3 * width]];
            if (j > 3) sum += luminance_table[row[j - 3]];
            if (j < width - 3) sum += luminance_table[row[j + 3]];
            if (i < height - 3) sum += luminance_table[row[j + 3 * width]];
            out[j] = static_cast<uint8_t>(sum >> 2);
        }
    }
}

void FreeBlurCache() {
    for (int k = 0; k < kBlurCacheSize; ++k) {
        if (blur_images[k]) memFree(blur_images[k]);
        blur_images[k] = nullptr;
        blur_keys[k] = 0;
        blur_sizes[k] = 0;
        blur_ages[k] = 65536;
    }
}

void DrawBlurredFrame(int32_t x, int32_t y, int32_t frame, int32_t mirrored) {
    if (frame < 1 || frame >= static_cast<int32_t>(kFrameSlots)) return;
    const uint8_t* source = frame_table[frame].image;
    if (!source) return;
    // The image's own size: that is what the unpacking writes.
    const int32_t w = SpriteImageWidth(source), h = SpriteImageHeight(source);
    const RenderTarget& t = render_target;
    const int32_t left = mirrored ? x - w + 1 : x;
    if (left + w < 0 || left >= t.wSrc || y + h < 0) return;
    const uint32_t key = BlurKey(w, h, frame, mirrored != 0);
    const uint32_t size = static_cast<uint32_t>(w) | static_cast<uint32_t>(h) << 16;
    if (y >= t.hSrc) return;

    uint8_t* image = nullptr;
    for (int k = 0; k < kBlurCacheSize; ++k) {
        if (blur_keys[k] == key && blur_sizes[k] == size && blur_images[k]) {
            blur_ages[k] = 0;
            image = blur_images[k];
            break;
        }
        ++blur_ages[k];
    }
    if (!image) {
        const uint32_t bytes = static_cast<uint32_t>(w) * h + 128;
        uint8_t* scratch = static_cast<uint8_t*>(memPoolReserve(0, bytes));
        if (!scratch) return;
        memset(scratch, 0, bytes);
        if (mirrored) UnpackRleImageMirrored(source, scratch);
        else UnpackRleImageOver(source, scratch);
        int victim = 0;
        for (int k = 1; k < kBlurCacheSize; ++k)
            if (blur_ages[k] > blur_ages[victim]) victim = k;
        blur_keys[victim] = key;
        blur_sizes[victim] = size;
        blur_ages[victim] = 0;
        if (blur_images[victim]) memFree(blur_images[victim]);
        image = static_cast<uint8_t*>(memAlloc(1, bytes));
        memset(image, 0, bytes);
        blur_images[victim] = image;
        BlurFrameImage(scratch, w, h, image);
    }

    const int32_t top = std::max(y, 0);
    const int32_t rows = y + h > t.hSrc ? t.hSrc - top : h + std::min(y, 0);
    const int32_t first = std::max(left, 0);
    int32_t columns = left < 0 ? left + w : w;
    if (first + columns > t.wSrc) columns = t.wSrc - first;
    if (rows <= 0 || columns <= 0) return;
    const uint8_t* src = image + static_cast<ptrdiff_t>(std::max(-y, 0)) * w + std::max(-left, 0);
    uint8_t* dst_row = t.pixels + static_cast<ptrdiff_t>(top) * t.pitch;
    for (int32_t r = 0; r < rows; ++r, src += w, dst_row += t.pitch) {
        if (bits_per_pixel == 16) {
            uint16_t* d = reinterpret_cast<uint16_t*>(dst_row) + first;
            for (int32_t c = 0; c < columns; ++c)
                if (uint8_t v = src[c]) d[c] = static_cast<uint16_t>(((d[c] & even_mask) + glow16_ramp[v]) >> 1);
        } else {
            uint8_t* d = dst_row + first;
            // The grey ramp has no entry for 255, the brightest a blur can reach.
            for (int32_t c = 0; c < columns; ++c)
                if (uint8_t v = src[c]) d[c] = blend_table[grey_ramp_by_index[std::min<uint8_t>(v, 254)]][d[c]];
        }
    }
}

// The icy glow of frozen sprites and its cache.
#pragma once
#include <cstdint>

// The last eight blurred images, by key (0 = empty); the oldest is replaced.
constexpr int32_t kBlurCacheSize = 8;
extern uint32_t blur_keys[kBlurCacheSize];
extern uint32_t blur_ages[kBlurCacheSize];
extern uint8_t* blur_images[kBlurCacheSize];

// The icy glow of a frozen sprite at a sprite-list position (for a mirrored
// entry x is the rightmost column).
void DrawBlurredFrame(int32_t x, int32_t y, int32_t frame, int32_t mirrored);
// Brightness 0..255 per pixel of a width x height unpacked frame, from the
// four pixels three steps away; always divided by four.
void BlurFrameImage(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination);
void FreeBlurCache();

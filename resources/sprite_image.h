// The sprite image format of the animation library: what its reader checks
// and the renderer's blitters and decoders walk.
#pragma once
#include <cstdint>

// A sprite image is a u32 header (bits 0-14 width, bit 15 translucent, bits
// 16-31 height) followed by one row of codes per line, top first: 0x00-0x7F
// skips that many pixels, 0x81-0xFF copies the (code & 0x7F) bytes that follow,
// 0x80 ends the row.
constexpr uint32_t kSpriteTranslucentFlag = 0x8000;
constexpr uint8_t kSpriteRowEnd = 0x80;

// The header is not aligned in the image data.
inline uint32_t SpriteImageHeader(const uint8_t* image) {
    return uint32_t(image[0]) | uint32_t(image[1]) << 8 | uint32_t(image[2]) << 16 | uint32_t(image[3]) << 24;
}
inline int32_t SpriteImageWidth(const uint8_t* image) { return SpriteImageHeader(image) & 0x7FFF; }
inline int32_t SpriteImageHeight(const uint8_t* image) { return SpriteImageHeader(image) >> 16; }
// The bytes a well-formed image takes: width and height at least 1, every row
// ended by 0x80 and describing no more than the width, all within available
// bytes. 0 for anything else. The blitters and decoders trust what passed.
uint32_t SpriteImageSize(const uint8_t* image, uint32_t available);

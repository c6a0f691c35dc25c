// Sprite images unpacked into plain 8-bit buffers.
#pragma once
#include <cstdint>

// Sprite images into plain 8-bit buffers of h rows. "Over" decoders leave
// transparent pixels as the buffer holds them; the others write them as 0.
// Nothing is written past a row's width (or the pitch, when that is smaller).
void UnpackRleImage(const uint8_t* image, uint8_t* buffer);           // pitch w, every byte written
void UnpackRleImageOver(const uint8_t* image, uint8_t* buffer);       // pitch w
void UnpackRleImageMirrored(const uint8_t* image, uint8_t* buffer);   // pitch w, rows reversed, over
// As UnpackRleImageOver, then each byte becomes its own low nibble with its
// right-hand neighbour's low nibble above it. The buffer must hold
// 4 x (w x h / 4 + 1) + 1 bytes.
void UnpackRleImageNibblePairs(const uint8_t* image, uint8_t* buffer);
void UnpackRleImagePitch128(const uint8_t* image, uint8_t* buffer);     // zeros up to column w - 1 only
void UnpackRleImageOverPitch128(const uint8_t* image, uint8_t* buffer);
void UnpackRleImageOverPitch256(const uint8_t* image, uint8_t* buffer);

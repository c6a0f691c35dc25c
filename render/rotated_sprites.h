// Turned and scaled sprites and the hanging vine.
#pragma once
#include <cstdint>

// One turned and scaled frame as its rasteriser fills it. Corners in the order
// top-left, top-right, bottom-right, bottom-left of the unturned frame; x, y
// are 16.16 view positions, u, v 16.16 texture positions.
struct RotatedQuad {
    int32_t du_dx;           // texture step per screen pixel to the right
    int32_t dv_dx;
    int32_t mode_parameter;  // brightness_table row (colour mapped) or tint colour
    const uint8_t* texels;   // unpacked frame: rows of 128 bytes, a zero row below
    int32_t texel_rows;      // rows the texture holds; rows beyond read as transparent
    struct Corner {
        int32_t x, y, u, v;
    } corner[4];
};

// Sprite-list entry index (commands 3 and 4). Only frames unpacked by
// UnpackAnimFrames (128-byte rows) may be queued with these commands.
void DrawRotatedSprite(int32_t entry);
void RotateSpritePlain8(const RotatedQuad& quad);
void RotateSpritePlain16(const RotatedQuad& quad);
void RotateSpriteColourMapped8(const RotatedQuad& quad);
void RotateSpriteColourMapped16(const RotatedQuad& quad);
void RotateSpriteTinted8(const RotatedQuad& quad);
void RotateSpriteTinted16(const RotatedQuad& quad);
void RotateSpriteFrozen8(const RotatedQuad& quad);
void RotateSpriteFrozen16(const RotatedQuad& quad);
void RotateSpriteBrightnessRamp8(const RotatedQuad& quad);
void RotateSpriteBrightnessRamp16(const RotatedQuad& quad);
// A hanging vine from its origin (x, y) in view pixels: swing and length are
// the vine object's aux3 and aux2 (DrawBentColumn, game/effect_drawing.h).
void DrawVine(int32_t x, int32_t y, int32_t swing, int32_t length);

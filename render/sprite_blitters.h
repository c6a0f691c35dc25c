// The sprite blitters of both drawing depths (the images they draw: resources/sprite_image.h).
#pragma once
#include <cstdint>

#include "resources/sprite_image.h"

// Every slot has this form; Plain, Translucent and Shadow ignore the parameter.
using SpriteBlitter = void (*)(const uint8_t* image, int32_t x, int32_t y, int32_t param);

// Slot numbers: the normal member of a mode, and the mirrored one 10 above it.
// Mirrored drawing puts the image's first column at x and grows leftwards.
enum SpriteBlitterSlot : int32_t {
    kBlitTranslucent = 0,
    kBlitTinted = 1,
    kBlitSolidColour = 2,    // parameter: palette index of the fill
    kBlitColourOffset = 3,   // parameter: signed offset added to each index
    kBlitColourMapped = 4,   // parameter: brightness row
    kBlitShadow = 5,
    kBlitBrightnessRamp = 6, // parameter: ramp 0..3
    kBlitPlain = 7,
    kBlitAdditive = 8,       // parameter: a channel mask of the 16-bit format
    kBlitRemapped = 9,       // parameter: player 0..31
    kBlitMirrored = 10,
    kBlitTranslucentMirrored = kBlitTranslucent + kBlitMirrored,
    kBlitTintedMirrored = kBlitTinted + kBlitMirrored,
    kBlitSolidColourMirrored = kBlitSolidColour + kBlitMirrored,
    kBlitColourOffsetMirrored = kBlitColourOffset + kBlitMirrored,
    kBlitColourMappedMirrored = kBlitColourMapped + kBlitMirrored,
    kBlitShadowMirrored = kBlitShadow + kBlitMirrored,
    kBlitBrightnessRampMirrored = kBlitBrightnessRamp + kBlitMirrored,
    kBlitPlainMirrored = kBlitPlain + kBlitMirrored,
    kBlitAdditiveMirrored = kBlitAdditive + kBlitMirrored,
    kBlitRemappedMirrored = kBlitRemapped + kBlitMirrored,
};
constexpr int32_t kSpriteBlitterSlots = 20;

// Filled for the drawing depth; callers name a slot, never a depth. Front-end
// effects may re-point a slot until the next SelectSpriteBlitters.
extern SpriteBlitter sprite_blitters[kSpriteBlitterSlots];
// Depth 8 installs the 8-bit members, any other value the 16-bit ones.
void SelectSpriteBlitters(int32_t depth);

// The members. Each draws into render_target, clipped to wSrc x hSrc; an image
// wholly outside draws nothing. Parameters outside their tables are brought
// into them (the row or index is masked or clamped).
void DrawSpritePlain8(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpritePlainMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteColourOffset8(const uint8_t* image, int32_t x, int32_t y, int32_t offset);
void DrawSpriteColourOffsetMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t offset);
void DrawSpriteTranslucent8(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteTranslucentMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteSolidColour8(const uint8_t* image, int32_t x, int32_t y, int32_t colour);
void DrawSpriteSolidColourMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t colour);
void DrawSpriteTinted8(const uint8_t* image, int32_t x, int32_t y, int32_t tint);
void DrawSpriteTintedMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t tint);
void DrawSpriteColourMapped8(const uint8_t* image, int32_t x, int32_t y, int32_t row);
void DrawSpriteColourMappedMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t row);
void DrawSpriteShadow8(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteShadowMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteBrightnessRamp8(const uint8_t* image, int32_t x, int32_t y, int32_t ramp);
void DrawSpriteBrightnessRampMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t ramp);
void DrawSpriteRemapped8(const uint8_t* image, int32_t x, int32_t y, int32_t player);
void DrawSpriteRemappedMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t player);
// Additive drawing exists only in 16-bit frames; this fills its 8-bit slots.
void f_nullsub_1(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);

void DrawSpritePlain16(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpritePlainMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteColourOffset16(const uint8_t* image, int32_t x, int32_t y, int32_t offset);
void DrawSpriteColourOffsetMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t offset);
void DrawSpriteTranslucent16(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteTranslucentMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteSolidColour16(const uint8_t* image, int32_t x, int32_t y, int32_t colour);
void DrawSpriteSolidColourMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t colour);
void DrawSpriteTinted16(const uint8_t* image, int32_t x, int32_t y, int32_t tint);
void DrawSpriteTintedMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t tint);
void DrawSpriteColourMapped16(const uint8_t* image, int32_t x, int32_t y, int32_t row);
void DrawSpriteColourMappedMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t row);
void DrawSpriteShadow16(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteShadowMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteBrightnessRamp16(const uint8_t* image, int32_t x, int32_t y, int32_t ramp);
void DrawSpriteBrightnessRampMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t ramp);
void DrawSpriteAdditive16(const uint8_t* image, int32_t x, int32_t y, int32_t channel_mask);
void DrawSpriteAdditiveMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t channel_mask);
void DrawSpriteRemapped16(const uint8_t* image, int32_t x, int32_t y, int32_t player);
void DrawSpriteRemappedMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t player);

// A plain, slow model of sprite drawing for tests: the image decoded pixel by
// pixel, each pixel rule written out from the colour tables, and a drawing
// loop that tests every pixel against the frame. Blitter and tool tests
// compare the real drawing with it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "render/render.h"
#include "tests/support/test_frame.h"

struct SpritePixel {
    int32_t column, row;
    uint8_t value;
};

// The copied pixels of a well-formed image, by their column and row.
inline std::vector<SpritePixel> DecodeSpritePixels(const uint8_t* image) {
    std::vector<SpritePixel> pixels;
    int32_t h = SpriteImageHeight(image);
    const uint8_t* p = image + 4;
    for (int32_t r = 0; r < h; ++r) {
        int32_t k = 0;
        for (uint8_t c = *p++; c != 0x80; c = *p++) {
            if (c < 0x80) {
                k += c;
                continue;
            }
            for (int n = c & 0x7F; n > 0; --n) pixels.push_back({k++, r, *p++});
        }
    }
    return pixels;
}

// The new target pixel of a mode (the normal slot number) for image byte s
// over target pixel d, with the parameter's range rules of the blitters.
inline uint32_t ReferenceSpriteRule(int32_t mode, int depth, uint8_t s, uint32_t d, int32_t p) {
    if (depth == 8) {
        switch (mode) {
        case kBlitPlain: return s;
        case kBlitColourOffset: return (s + p) & 0xFF;
        case kBlitTranslucent: return blend_table[s][d];
        case kBlitSolidColour: return p & 0xFF;
        case kBlitTinted: return blend_table[p & 0xFF][s];
        case kBlitColourMapped: return brightness_table[std::min(p & 0xFF, 181)][s];
        case kBlitShadow: return brightness_table[36][d];
        case kBlitBrightnessRamp: return ramp_colours[p & 3][(luminance32_table[d] + (s & 0x7F)) >> 3];
        case kBlitAdditive: return d;
        case kBlitRemapped: return player_remap[p & 31][s];
        }
    } else {
        switch (mode) {
        case kBlitPlain: return palette16[s];
        case kBlitColourOffset: return palette16[(s + p) & 0xFF];
        case kBlitTranslucent: return (palette16_half[s] + ((d >> 1) & half_mask)) & 0xFFFF;
        case kBlitSolidColour: return palette16[p & 0xFF];
        case kBlitTinted: return (((palette16[p & 0xFF] >> 1) & half_mask) + palette16_half[s]) & 0xFFFF;
        case kBlitColourMapped: return brightness16_table[std::clamp(p >> 1, 0, 63)][s];
        case kBlitShadow: return (d >> 1) & half_mask;
        case kBlitBrightnessRamp: return (((d >> 2) & quarter_mask) + ramp16_table[p & 3][s & 0x7F]) & 0xFFFF;
        case kBlitAdditive: {
            uint32_t m = static_cast<uint32_t>(p), v = d & m, g = grey16_table[s] & m;
            return (v + g <= m ? d + g : d - v + m) & 0xFFFF;
        }
        case kBlitRemapped: return palette16[player_remap[p & 31][s]];
        }
    }
    return d;
}

// Draws every pixel that falls inside the frame, one at a time.
inline void ReferenceDrawSprite(TestFrame* frame, const uint8_t* image, int32_t mode, bool mirrored, int32_t x,
                                int32_t y, int32_t p) {
    for (const SpritePixel& px : DecodeSpritePixels(image)) {
        int64_t tx = mirrored ? int64_t{x} - px.column : int64_t{x} + px.column;
        int64_t ty = int64_t{y} + px.row;
        if (tx < 0 || ty < 0 || tx >= frame->width() || ty >= frame->height()) continue;
        int cx = static_cast<int>(tx), cy = static_cast<int>(ty);
        frame->Set(cx, cy, ReferenceSpriteRule(mode, frame->bits(), px.value, frame->Get(cx, cy), p));
    }
}

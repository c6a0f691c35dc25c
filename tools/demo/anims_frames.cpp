// Frames of the demo animation library from drawn canvases.
#include "tools/demo/anims_art.h"

namespace demo_anims {

namespace {

void Place(const Canvas& c, const Anchor& anchor, AnimFrameSource* f) {
    int w = c.width, h = c.height;
    f->width = uint16_t(w);
    f->height = uint16_t(h);
    switch (anchor.kind) {
    case Anchor::kCentre:
        f->hot_x = int16_t(-w / 2);
        f->hot_y = int16_t(-h / 2);
        break;
    case Anchor::kFeet:
        f->hot_x = int16_t(-w / 2);
        f->hot_y = int16_t(anchor.feet - h);
        break;
    case Anchor::kTopLeft:
        f->hot_x = 0;
        f->hot_y = 0;
        break;
    case Anchor::kTopCentre:
        f->hot_x = int16_t(-w / 2);
        f->hot_y = 0;
        break;
    }
    // The solid tests take the foot as hot spot y minus point A's y: the
    // bottom row of the picture.
    f->ref_a_x = int16_t(w / 2);
    f->ref_a_y = int16_t(-h);
    // The gun spot lies at the position + hot spot - point B.
    f->ref_b_x = int16_t(f->hot_x - anchor.gun_x);
    f->ref_b_y = int16_t(f->hot_y - anchor.gun_y);
}

} // namespace

AnimFrameSource MakeFrame(const Canvas& c, const Anchor& anchor, bool mask) {
    AnimFrameSource f;
    Place(c, anchor, &f);
    f.image = EncodeSpriteImage(c.pixels.data(), uint32_t(c.width), uint32_t(c.height), 0, false);
    if (mask) f.mask = BuildFrameMask(c.pixels.data(), uint32_t(c.width), uint32_t(c.height), 0);
    return f;
}

AnimFrameSource MakeOpaqueFrame(const Canvas& c, const Anchor& anchor) {
    AnimFrameSource f;
    Place(c, anchor, &f);
    f.image = EncodeSpriteImage(c.pixels.data(), uint32_t(c.width), uint32_t(c.height), -1, false);
    return f;
}

uint8_t RampFor(uint32_t seed) {
    static const uint8_t kRamps[] = {kRampOrange, kRampRed,   kRampYellow, kRampGreen, kRampPurple, kRampBlue,
                                     kRampTeal,   kRampPink,  kRampNavy,   kRampBrick, kRampLeaf,   kRampBrown,
                                     kRampStone,  kRampGrass, kRampSand,   kRampCave};
    return kRamps[Mix32(seed, 17) % (sizeof kRamps)];
}

} // namespace demo_anims

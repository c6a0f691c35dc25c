// The player characters: the two heroes, their frog and bird forms, the
// second hero's idle scene, the faces of the lives counter and the menu's
// character pictures. Whatever a player's colour remap may draw keeps to
// palette entries below 96: the remap leaves the entries above unset.
#include <algorithm>
#include <cmath>

#include "tools/demo/set_plans.h"
#include "tools/demo/anims_art.h"

namespace demo_anims {
namespace {

constexpr int kPell = 54, kRusk = 85, kRusk2 = 86, kBird = 8, kChuck = 21, kFrog = 46;
constexpr double kPi = 3.14159265358979323846;

// The heroes' colours: fur, clothes and belly ramps from the remapped 16..47.
struct HeroLook {
    uint8_t fur, clothes, belly;
    bool long_ears;
};
HeroLook LookOf(int set) {
    // Capture-the-flag teams recolour ramps 1 and 2 of the first hero and
    // ramps 0 and 2 of the second: those are their fur and clothes.
    if (set == kRusk) return {kRampOrange, kRampGrey, kRampYellow, false};
    return {kRampRed, kRampGrey, kRampYellow, true};
}

constexpr uint8_t kGun = kRampTeal; // below 96, left alone by the remap

// One pose of a hero; all lengths in pixels of a 40 x 48 figure facing right.
struct Pose {
    double leg = 0;      // leg swing, -1..1
    double arm = 0;      // gun arm angle: 0 forward, -1 up, 1 down (in quarter turns)
    int crouch = 0;      // pixels the body sinks
    int bob = 0;         // pixels the whole figure rises
    double tilt = 0;     // turn of the whole figure (radians, for spins and falls)
    bool gun = true;
    bool arms_up = false; // hanging or holding on
    bool swim = false;    // lying level
    bool mouth = false;   // open mouth
    bool eyes_shut = false;
    bool ducking = false; // crouched low
};

constexpr int kHeroW = 40, kHeroH = 48, kHeroFeet = 20;

void DrawHeroBody(Canvas& c, const HeroLook& look, const Pose& p, int* gun_x, int* gun_y) {
    int base = kHeroH - 1 - p.bob; // feet row
    int hip_y = base - 12 + p.crouch;
    int cx = 19;
    // Legs: two thick strokes swinging about the hip.
    for (int side = -1; side <= 1; side += 2) {
        double swing = p.leg * side;
        int fx = cx + int(std::lround(swing * 8)) + side;
        int fy = base - (std::abs(swing) > 0.6 ? 2 : 0);
        c.Line(cx + side * 2, hip_y, fx, fy - 2, Shade(look.fur, side > 0 ? 4 : 6), 4);
        c.Ellipse(fx + 2, fy - 1, 4, 2, Shade(kRampBrown, side > 0 ? 3 : 5)); // shoe
    }
    // Body and belly.
    int body_y = hip_y - 7;
    c.Ball(cx, body_y, 7, 9 - p.crouch / 3, look.fur);
    c.Ellipse(cx + 2, body_y + 2, 4, 6 - p.crouch / 3, Shade(look.belly, 2));
    // Head with ears, eyes and muzzle.
    int hy = body_y - 13 + p.crouch / 2;
    int hx = cx + 2;
    if (look.long_ears) {
        c.Line(hx - 3, hy - 5, hx - 6, hy - 16, Shade(look.fur, 3), 4);
        c.Line(hx + 2, hy - 5, hx + 3, hy - 17, Shade(look.fur, 2), 4);
        c.Line(hx + 3, hy - 7, hx + 3, hy - 14, Shade(look.belly, 3), 1);
    } else {
        c.Ball(hx - 6, hy - 6, 4, 4, look.fur);
        c.Ball(hx + 4, hy - 7, 4, 4, look.fur);
    }
    c.Ball(hx, hy, 8, 7, look.fur);
    c.Ellipse(hx + 5, hy + 3, 4, 3, Shade(look.belly, 1)); // muzzle
    c.Ellipse(hx + 8, hy + 1, 1, 1, kDemoNearBlack);        // nose
    if (p.eyes_shut) {
        c.Line(hx + 1, hy - 2, hx + 5, hy - 2, kDemoNearBlack);
    } else {
        c.Ellipse(hx + 3, hy - 2, 2, 3, kDemoWhite);
        c.Set(hx + 4, hy - 2, kDemoNearBlack);
        c.Set(hx + 4, hy - 1, kDemoNearBlack);
    }
    if (p.mouth) c.Ellipse(hx + 6, hy + 5, 2, 1, Shade(kRampFire, 6));
    // Clothes: a band round the head and one round the waist.
    c.Line(hx - 7, hy - 4, hx + 5, hy - 5, Shade(look.clothes, 2), 2);
    c.Line(cx - 7, hip_y - 1, cx + 7, hip_y - 1, Shade(look.clothes, 3), 2);
    // Arms.
    int sx = cx + 2, sy = body_y - 3;
    if (p.arms_up) {
        c.Line(sx - 4, sy, sx - 6, hy - 10, Shade(look.fur, 2), 3);
        c.Line(sx + 2, sy, sx + 4, hy - 10, Shade(look.fur, 2), 3);
    }
    if (p.gun) {
        double a = p.arm * kPi / 2;
        int ex = sx + int(std::lround(8 * std::cos(a))), ey = sy + int(std::lround(8 * std::sin(a)));
        c.Line(sx, sy, ex, ey, Shade(look.fur, 2), 3);
        int mx = ex + int(std::lround(7 * std::cos(a))), my = ey + int(std::lround(7 * std::sin(a)));
        c.Line(ex, ey, mx, my, Shade(kGun, 3), 4);
        c.Line(ex, ey, mx, my, Shade(kGun, 1), 1);
        *gun_x = mx;
        *gun_y = my;
    } else {
        c.Line(sx, sy, sx + 6, sy + 6, Shade(look.fur, 2), 3);
        *gun_x = sx + 8;
        *gun_y = sy;
    }
}

// The pose of each hero animation (offsets of the set) at a frame.
Pose HeroPose(int anim, int frame, int frames) {
    Pose p;
    double t = frames > 1 ? double(frame) / frames : 0;
    double wave = std::sin(2 * kPi * t);
    switch (anim) {
    case 1: case 2: p.crouch = 2; p.bob = 4; break;                            // airboard
    case 3: case 15: p.crouch = 6 - frame * 2 > 0 ? 6 - frame * 2 : 0; break; // landing
    case 5: p.tilt = -kPi / 2 * std::min(1.0, frame / 8.0); p.gun = false; p.eyes_shut = frame > 6;
        p.mouth = frame < 6; break;                                             // death
    case 6: case 7: case 8: p.crouch = frame == 0 && anim == 6 ? 4 : 9; p.ducking = true;
        p.arm = anim == 8 ? 0 : 0.2; break;                                     // crouching
    case 11: p.arms_up = true; p.gun = false; p.leg = 0.4 * wave; break;        // hand over hand
    case 12: p.bob = int(6 * std::abs(wave)); p.arm = -0.8; p.mouth = true; break;
    case 13: case 61: p.leg = 0.5; p.arm = 0.3; p.bob = 2; break;               // falling
    case 14: p.leg = 0.1; p.crouch = 4; p.arm = 0.8; break;                     // stomp
    case 16: case 57: p.arm = 0; break;
    case 17: case 18: p.arm = -1; break;
    case 19: p.tilt = 2 * kPi * t; p.gun = false; break;                        // transformation
    case 21: case 23: p.arms_up = true; p.arm = -1; break;
    case 24: case 25: case 26: case 27: p.arms_up = true; p.gun = anim != 24 && anim != 25; p.leg = 0.2 * wave;
        break;
    case 28: case 29: case 30: p.bob = 4 + int(2 * wave); p.leg = 0.3; break;   // hovering
    case 31: case 67: case 75: case 92: p.tilt = 2 * kPi * t; p.crouch = 5; p.gun = false; break;
    case 32: p.tilt = -0.3; p.mouth = true; p.gun = false; break;               // hurt
    case 33: case 34: case 35: case 36: case 37: p.bob = int(2 * std::abs(wave)); p.gun = frame % 8 < 4;
        p.eyes_shut = frame % 9 == 8; p.arm = 0.9; break;                       // idle
    case 38: case 39: p.leg = 0.6; p.arm = 0; break;
    case 42: p.leg = 0.2; p.bob = 3; p.arm = 0.4; break;
    case 43: p.tilt = 0.15 * wave; p.arm = -0.5; p.mouth = true; break;          // balancing
    case 44: case 45: p.arms_up = true; p.gun = false; break;
    case 47: p.arm = -0.6; p.tilt = frame ? -0.1 : 0; break;                    // looking up
    case 55: case 68: case 70: case 71: p.leg = wave; p.bob = int(std::abs(wave) * 2); break;
    case 56: p.leg = 0.5 * wave; p.tilt = 0.2; p.gun = false; break;            // pushing
    case 58: case 59: case 60: p.leg = wave; p.crouch = 3; p.tilt = 0.2; break;
    case 63: p.leg = 0.8 - 0.1 * frame; p.arm = 0.2; p.bob = frame; break;      // forward jump
    case 72: case 73: case 74: p.leg = 0.7; p.tilt = -0.2; break;               // skidding
    case 77: case 79: p.arm = -1; p.tilt = 0.3 * wave; p.leg = 0.5; break;      // special move
    case 81: case 82: case 83: case 84: case 85: p.swim = true; p.leg = wave; p.gun = false; break;
    case 86: p.arms_up = true; p.gun = false; p.mouth = true; break;            // held
    case 87: case 88: case 89: case 90: case 91: p.tilt = 2 * kPi * t; p.bob = 4; p.gun = false; break;
    default: p.leg = 0.15 * wave; break;                                        // standing
    }
    return p;
}

AnimFrameSource HeroFrame(const HeroLook& look, int anim, int frame, int frames) {
    Pose p = HeroPose(anim, frame, frames);
    Canvas c(kHeroW, kHeroH);
    int gx = 0, gy = 0;
    DrawHeroBody(c, look, p, &gx, &gy);
    if (anim == 1 || anim == 2) {
        // The airboard under the feet; the turn shows it edge-on.
        int half = anim == 2 ? std::max(2, 14 - 4 * std::abs(3 - frame)) : 14;
        c.Rect(19 - half, kHeroH - 3, 19 + half, kHeroH - 2, Shade(kRampFire, 2));
        c.Rect(19 - half, kHeroH - 1, 19 + half, kHeroH - 1, Shade(kRampFire, 5));
    }
    if (p.swim) c = c.Rotated(-kPi / 2.3);
    if (p.tilt != 0) c = c.Rotated(p.tilt);
    c.Outline(kDemoOutline);
    // Position: 20 px above the feet, in the middle of the figure.
    Anchor a{Anchor::kFeet, kHeroFeet, gx - kHeroW / 2, gy - (kHeroH - kHeroFeet)};
    return MakeFrame(c, a);
}

// A small star.
Canvas Sparkleish() {
    Canvas c(16, 16);
    c.Polygon({8, 0, 10, 6, 16, 6, 11, 10, 13, 16, 8, 12, 3, 16, 5, 10, 0, 6, 6, 6}, Shade(kRampYellow, 1));
    c.Outline(kDemoOutline);
    return c;
}

// --- Frog -----------------------------------------------------------------------------------

AnimFrameSource FrogFrame(int anim, int frame, int frames) {
    Canvas c(32, 28);
    double t = frames > 1 ? double(frame) / frames : 0;
    int jump = 0, stretch = 0;
    if (anim == 5 || anim == 11) stretch = (anim == 5 ? 2 - frame : int(3 * std::sin(kPi * t))) * 2;
    if (anim == 4 || anim == 0) jump = 2;
    int by = 20 - stretch / 2;
    // Back legs, body, head, eyes.
    c.Ellipse(9, 24 - jump, 6, 3 + stretch / 2, Shade(kRampGreen, 4));
    c.Ball(15, by, 10, 6 + stretch / 3, kRampGreen);
    c.Ellipse(16, by + 3, 7, 3, Shade(kRampYellow, 1));
    c.Ball(20, by - 7, 3, 3, kRampGreen);
    c.Ball(12, by - 7, 3, 3, kRampGreen);
    c.Ellipse(21, by - 8, 1, 1, kDemoNearBlack);
    c.Ellipse(13, by - 8, 1, 1, kDemoNearBlack);
    c.Line(17, by + 1, 24, by + 1, kDemoNearBlack);
    c.Ellipse(22, 25, 4, 2, Shade(kRampGreen, 3)); // front foot
    if (anim == 7 || anim == 8 || anim == 9) {
        // The tongue: diagonal, forward or up, longer on later frames.
        int len = 4 + 3 * (frame % 4);
        int dx = anim == 9 ? 0 : len, dy = anim == 8 ? 0 : -len;
        c.Line(24, by + 1, std::min(31, 24 + dx), std::max(0, by + 1 + dy), Shade(kRampPink, 2), 2);
    }
    if (anim == 1) c = c.Rotated(0.3 * (frame + 1));
    if (anim == 3 || anim == 10) {
        // Transformation: sparkles round a frog that grows out of a puff.
        for (int i = 0; i < 6; ++i) {
            uint32_t r = Mix32(anim * 100 + frame, i);
            c.Set(int(r % 32), int((r >> 8) % 28), Shade(kRampYellow, 0));
        }
    }
    c.Outline(kDemoOutline);
    return MakeFrame(c, Anchor{Anchor::kFeet, kHeroFeet, 12, 0});
}

// --- Birds ----------------------------------------------------------------------------------

struct BirdLook {
    uint8_t body, beak;
};

Canvas BirdPicture(const BirdLook& look, int frame, int frames, bool perched) {
    Canvas c(28, 24);
    double t = frames > 1 ? double(frame) / frames : 0;
    int flap = perched ? 0 : int(std::lround(6 * std::sin(2 * kPi * t)));
    c.Ball(13, 13, 8, 6, look.body);
    c.Ball(20, 8, 5, 5, look.body);
    c.Polygon({24, 7, 27, 9, 24, 10}, Shade(look.beak, 2));
    c.Ellipse(21, 7, 1, 1, kDemoWhite);
    c.Set(22, 7, kDemoNearBlack);
    c.Polygon({5, 12, 0, 9, 2, 15}, Shade(look.body, 4)); // tail
    c.Polygon({9, 12, 17, 12, 13, 12 - 6 - flap}, Shade(look.body, 2));
    if (perched) {
        c.Line(11, 19, 11, 23, Shade(look.beak, 3));
        c.Line(15, 19, 15, 23, Shade(look.beak, 3));
    }
    return c;
}

Canvas CagePicture(bool open) {
    Canvas c(32, 40);
    c.Rect(2, 36, 29, 39, Shade(kRampBrown, 4));
    c.Ellipse(16, 8, 13, 7, Shade(kRampYellow, 3));
    c.Ellipse(16, 8, 11, 5, 0);
    for (int x = 4; x <= 28; x += 4)
        if (!open || x < 12 || x > 20) c.Line(x, 8, x, 36, Shade(kRampYellow, 2));
    c.Line(16, 0, 16, 2, Shade(kRampYellow, 2));
    return c;
}

} // namespace

AnimSetSource BuildHeroSet(int set) {
    AnimSetSource s;
    HeroLook look = LookOf(set);
    for (int anim = 0; anim < kSetPlans[set].animations; ++anim) {
        AnimSource a;
        int frames = FramesOf(set, anim);
        for (int f = 0; f < frames; ++f) a.frames.push_back(HeroFrame(look, anim, f, frames));
        s.animations.push_back(std::move(a));
    }
    return s;
}

AnimSetSource BuildHeroExtraSet() {
    // RUSK2: +0 catching the bird (held frames 0..3), +1 eating it, +2 the
    // bird that visits, +3 the thing that flies over during an idle scene.
    AnimSetSource s;
    HeroLook look = LookOf(kRusk);
    BirdLook bird{kRampBlue, kRampFire};
    AnimSource catching, eating, visitor, flyer;
    for (int f = 0; f < FramesOf(kRusk2, 0); ++f) {
        Pose p;
        p.gun = false;
        p.arms_up = f >= 2;
        p.mouth = f == 3;
        Canvas c(kHeroW, kHeroH);
        int gx, gy;
        DrawHeroBody(c, look, p, &gx, &gy);
        if (f >= 2) c.Blit(BirdPicture(bird, 0, 1, true), 18, 0);
        c.Outline(kDemoOutline);
        catching.frames.push_back(MakeFrame(c, Anchor{Anchor::kFeet, kHeroFeet}));
    }
    for (int f = 0; f < FramesOf(kRusk2, 1); ++f) {
        Pose p;
        p.gun = false;
        p.mouth = f % 4 < 2;
        p.eyes_shut = f > 22;
        p.bob = f > 22 ? 2 : 0;
        Canvas c(kHeroW, kHeroH);
        int gx, gy;
        DrawHeroBody(c, look, p, &gx, &gy);
        if (f < 20) {
            Canvas b = BirdPicture(bird, 0, 1, true);
            int keep = 28 - f; // the bird disappears bite by bite
            for (int y = 0; y < b.height; ++y)
                for (int x = keep; x < b.width; ++x) b.Set(x, y, 0);
            c.Blit(b, 20, 6);
        }
        c.Outline(kDemoOutline);
        eating.frames.push_back(MakeFrame(c, Anchor{Anchor::kFeet, kHeroFeet}));
    }
    for (int f = 0; f < FramesOf(kRusk2, 2); ++f) {
        Canvas b = BirdPicture(bird, f, 8, false);
        b.Outline(kDemoOutline);
        visitor.frames.push_back(MakeFrame(b, Anchor{}));
    }
    for (int f = 0; f < FramesOf(kRusk2, 3); ++f) {
        Canvas c(36, 20);
        c.Ellipse(18, 10, 15, 6, Shade(kRampGrey, 2));
        c.Ellipse(18, 8, 6, 4, Shade(kRampBlue, 1));
        c.Line(2 + 8 * f, 4, 10 + 8 * f, 4, Shade(kRampGrey, 0));
        c.Outline(kDemoOutline);
        flyer.frames.push_back(MakeFrame(c, Anchor{}));
    }
    s.animations = {catching, eating, visitor, flyer};
    return s;
}

AnimSetSource BuildFrogSet() {
    AnimSetSource s;
    for (int anim = 0; anim < kSetPlans[kFrog].animations; ++anim) {
        AnimSource a;
        int frames = FramesOf(kFrog, anim);
        for (int f = 0; f < frames; ++f) a.frames.push_back(FrogFrame(anim, f, frames));
        s.animations.push_back(std::move(a));
    }
    return s;
}

AnimSetSource BuildBirdSet(int set) {
    // +0 swoop, +1 charge, +3/+4 the cage closed and open, +5 death, +6..+8
    // feathers, +9 flying, +10 hurt, +11..+18 perched.
    AnimSetSource s;
    BirdLook look = set == kChuck ? BirdLook{kRampRed, kRampYellow} : BirdLook{kRampBlue, kRampFire};
    for (int anim = 0; anim < kSetPlans[set].animations; ++anim) {
        AnimSource a;
        for (int f = 0; f < FramesOf(set, anim); ++f) {
            Canvas c(1, 1);
            if (anim == 3 || anim == 4) {
                c = CagePicture(anim == 4);
                if (anim == 3) c.Blit(BirdPicture(look, 0, 1, true), 2, 12);
            } else if (anim >= 6 && anim <= 8) {
                c = Canvas(10, 10);
                c.Line(1, 8, 8, 1, Shade(look.body, anim - 5), 2);
                c = c.Rotated(f * kPi / 4);
            } else {
                bool perched = anim >= 11;
                c = BirdPicture(look, f, 8, perched);
                if (anim == 0) c = c.Rotated(-0.6);
                if (anim == 5 || anim == 10) c = c.Rotated(kPi * f / (anim == 5 ? 4 : 8));
                if (perched && (anim + f) % 5 == 0) c = c.Rotated(0.25);
            }
            c.Outline(kDemoOutline);
            a.frames.push_back(MakeFrame(c, Anchor{Anchor::kCentre, 0, 12, -2}));
        }
        s.animations.push_back(std::move(a));
    }
    (void)kBird;
    return s;
}

AnimSetSource BuildFacesSet() {
    // The lives counter's face of each form: +0 bird, +1 other, +2 frog,
    // +3 the first hero, +4 the second. Drawn with its lower-left corner at
    // the position.
    AnimSetSource s;
    for (int anim = 0; anim <= 4; ++anim) {
        AnimSource a;
        for (int f = 0; f < 8; ++f) {
            Canvas c(28, 28);
            if (anim == 0) {
                c.Blit(BirdPicture({kRampBlue, kRampFire}, f, 8, false), 0, 2);
            } else if (anim == 2) {
                c.Ball(14, 17, 11, 8, kRampGreen);
                c.Ball(8, 9, 4, 4, kRampGreen);
                c.Ball(20, 9, 4, 4, kRampGreen);
                c.Ellipse(8, 8, 1, 1, kDemoNearBlack);
                c.Ellipse(20, 8, 1, 1, kDemoNearBlack);
                c.Line(8, 21, 20, 21, kDemoNearBlack);
            } else {
                HeroLook look = LookOf(anim == 4 ? kRusk : kPell);
                if (anim == 1) look = {kRampTeal, kRampGrey, kRampYellow, false};
                Canvas big(kHeroW, kHeroH);
                Pose p;
                p.gun = false;
                p.eyes_shut = f == 7;
                p.mouth = f >= 4 && f <= 5;
                int gx, gy;
                DrawHeroBody(big, look, p, &gx, &gy);
                // Only the head and ears.
                for (int y = 0; y < 28; ++y)
                    for (int x = 0; x < 28; ++x) c.Set(x, y, big.At(x + 7, y + (look.long_ears ? 0 : 4)));
            }
            c.Outline(kDemoOutline);
            AnimFrameSource fr = MakeFrame(c, Anchor{Anchor::kTopLeft});
            fr.hot_y = int16_t(-c.height);
            a.frames.push_back(fr);
        }
        s.animations.push_back(std::move(a));
    }
    return s;
}

namespace {

// A hero standing, drawn at twice the size: the menus' and the continue
// screen's pictures.
Canvas BigHero(int set, const Pose& p) {
    Canvas c(kHeroW, kHeroH);
    int gx, gy;
    DrawHeroBody(c, LookOf(set), p, &gx, &gy);
    if (p.tilt != 0) c = c.Rotated(p.tilt);
    c.Outline(kDemoOutline);
    return c.Scaled(2);
}

// A picture on a round backdrop that fades from lit (0) to dim (steps - 1).
Canvas Highlighted(const Canvas& picture, int step, int steps, uint8_t ramp) {
    Canvas c(picture.width + 8, picture.height + 8);
    int dim = std::clamp(step * 6 / std::max(1, steps - 1), 0, 6);
    c.Ellipse(c.width / 2, c.height / 2, c.width / 2 - 1, c.height / 2 - 1, Shade(ramp, 7));
    c.Ellipse(c.width / 2, c.height / 2, c.width / 2 - 3, c.height / 2 - 3, Shade(ramp, 1 + dim));
    c.Blit(picture, 4, 4);
    return c;
}

// A frame of the menu set, which is drawn with the menu palette: kept off the
// entries that palette gives to the save preview's grey ramp.
AnimFrameSource MenuFrame(Canvas c, const Anchor& anchor) {
    for (uint8_t& p : c.pixels) p = OffPreviewRamp(p);
    return MakeFrame(c, anchor);
}

} // namespace

Canvas HeroIconPicture() {
    // The first hero with his gun raised, on a sky-blue disc.
    Canvas c(64, 64);
    c.Ellipse(31, 31, 31, 31, kDemoOutline);
    c.Ball(31, 31, 29, 29, kRampBlue);
    Canvas hero(kHeroW, kHeroH);
    Pose p;
    p.arm = -0.3;
    int gx, gy;
    DrawHeroBody(hero, LookOf(kPell), p, &gx, &gy);
    hero.Outline(kDemoOutline);
    c.Blit(hero, 32 - kHeroW / 2, 60 - kHeroH);
    return c;
}

AnimSetSource BuildMenuSet() {
    // +0 portraits (frame 0 the first hero, 1 the second), +1 the nine colour
    // swatches, +2/+3 difficulty pictures of each hero (frame = difficulty),
    // +4 the lock, +5 the loading screen's language mark (frame 2), +6 game
    // mode pictures, +7/+8 name plates (lit on the side of their hero), +9/+10
    // the character screen's portraits (lit at their hero's end).
    AnimSetSource s;
    s.animations.resize(11);
    auto small = [](int set) {
        Canvas c(kHeroW, kHeroH);
        Pose p;
        p.arm = 0.8;
        int gx, gy;
        DrawHeroBody(c, LookOf(set), p, &gx, &gy);
        c.Outline(kDemoOutline);
        return c;
    };
    for (int set : {kPell, kRusk}) s.animations[0].frames.push_back(MenuFrame(small(set), Anchor{}));
    static const uint8_t kSwatchRamps[9] = {16, 24, 32, 40, 48, 64, 72, 80, 88};
    for (uint8_t ramp : kSwatchRamps) {
        Canvas c(12, 16);
        for (int y = 0; y < 16; ++y) c.Rect(0, y, 11, y, Shade(ramp, y / 2));
        c.Outline(kDemoNearBlack);
        s.animations[1].frames.push_back(MenuFrame(c, Anchor{}));
    }
    // The difficulty pictures are cut into a mesh of triangles over their
    // first 144 x 192 texels for the shatter between them.
    // Drawn with the menu palette: no ramp of the save preview's entries (128..143).
    static const uint8_t kDifficultyRamps[4] = {kRampGreen, kRampYellow, kRampRed, kRampPink};
    for (int hero = 0; hero < 2; ++hero)
        for (int d = 0; d < 4; ++d) {
            Canvas c(144, 192);
            c.Ellipse(72, 100, 70, 90, Shade(kDifficultyRamps[d], 6));
            c.Ellipse(72, 100, 66, 86, Shade(kDifficultyRamps[d], 3));
            Pose p;
            p.mouth = d > 0;
            p.arm = d == 2 ? -1 : d == 1 ? 0 : 0.8;
            p.tilt = d == 2 ? 0.15 : 0;
            c.Blit(BigHero(hero ? kRusk : kPell, p), 32, 60);
            for (int star = 0; star <= std::min(d, 2); ++star)
                c.Blit(Sparkleish(), 72 - 24 * std::min(d, 2) / 2 + 24 * star - 8, 20);
            s.animations[2 + hero].frames.push_back(MenuFrame(c, Anchor{}));
        }
    {
        Canvas lock(14, 16);
        lock.Ellipse(7, 5, 5, 5, Shade(kRampStone, 2));
        lock.Ellipse(7, 5, 3, 3, 0);
        lock.Rect(1, 7, 12, 15, Shade(kRampYellow, 2));
        lock.Rect(6, 10, 7, 13, kDemoNearBlack);
        s.animations[4].frames.push_back(MenuFrame(lock, Anchor{}));
    }
    for (int f = 0; f < 3; ++f) {
        Canvas flag(36, 24);
        flag.Rect(0, 0, 35, 7, Shade(kRampRed, 2));
        flag.Rect(0, 8, 35, 15, kDemoWhite);
        flag.Rect(0, 16, 35, 23, Shade(kRampBlue, 3));
        flag.Outline(kDemoNearBlack);
        s.animations[5].frames.push_back(MenuFrame(flag, Anchor{Anchor::kTopLeft}));
    }
    static const char* const kModes[6] = {"1P", "CO", "VS", "RACE", "GEMS", "FLAG"};
    for (int m = 0; m < 6; ++m) {
        Canvas t = TextPicture(kModes[m], 3, RampFor(m + 3), kDemoNearBlack);
        Canvas c(t.width + 16, t.height + 16);
        c.Ellipse(c.width / 2, c.height / 2, c.width / 2 - 1, c.height / 2 - 1, Shade(kRampNavy, 5));
        c.Blit(t, 8, 8);
        s.animations[6].frames.push_back(MenuFrame(c, Anchor{}));
    }
    for (int hero = 0; hero < 2; ++hero)
        for (int f = 0; f < 4; ++f) {
            int dim = hero ? 3 - f : f;
            Canvas t = TextPicture(hero ? "RUSK" : "PELL", 3, dim < 2 ? kRampYellow : kRampStone, kDemoNearBlack);
            Canvas c(t.width + 16, t.height + 12);
            c.Rect(0, 0, c.width - 1, c.height - 1, Shade(kRampWood, 2 + dim));
            c.Blit(t, 8, 6);
            c.Outline(kDemoNearBlack);
            s.animations[7 + hero].frames.push_back(MenuFrame(c, Anchor{}));
        }
    for (int hero = 0; hero < 2; ++hero)
        for (int f = 0; f < 10; ++f) {
            int dim = hero ? 9 - f : f;
            Pose p;
            p.gun = dim < 3;
            p.mouth = dim == 0;
            p.bob = f % 2;
            p.eyes_shut = dim == 9;
            s.animations[9 + hero].frames.push_back(
                MenuFrame(Highlighted(BigHero(hero ? kRusk : kPell, p), dim, 10, kRampNavy), Anchor{}));
        }
    return s;
}

AnimSetSource BuildContinueSet() {
    // +0 the first hero says yes, +1 waits, +2 says no; +3..+5 the second
    // hero. Drawn over the whole screen in 320 x 200 units, placed by the
    // hot spot: the hero stands in the lower middle.
    AnimSetSource s;
    for (int hero = 0; hero < 2; ++hero)
        for (int kind = 0; kind < 3; ++kind) {
            AnimSource a;
            for (int f = 0; f < 8; ++f) {
                Pose p;
                double t = f / 8.0;
                if (kind == 0) { // yes: jumps with the gun up
                    p.bob = int(std::lround(6 * std::sin(kPi * t)));
                    p.arm = -1;
                    p.mouth = true;
                } else if (kind == 1) { // waits
                    p.bob = f % 4 == 0;
                    p.arm = 0.8;
                    p.eyes_shut = f == 7;
                } else { // no: sinks over
                    p.tilt = -0.2 * f;
                    p.gun = false;
                    p.eyes_shut = f > 3;
                }
                AnimFrameSource fr = MakeFrame(BigHero(hero ? kRusk : kPell, p), Anchor{Anchor::kTopLeft});
                fr.hot_x = 120;
                fr.hot_y = 80;
                a.frames.push_back(fr);
            }
            s.animations.push_back(std::move(a));
        }
    return s;
}

} // namespace demo_anims

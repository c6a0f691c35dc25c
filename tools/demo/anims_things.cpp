// Things: the pickups, the shots and their effects, platforms, springs,
// poles, signs and the other scenery sets.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "resources/anim_sets.h"
#include "tools/demo/set_plans.h"
#include "tools/demo/anims_art.h"

namespace demo_anims {
namespace {

// Draws the animation frames of the demo's ammunition, pickup and scenery sets in code, with no
// image data. The three Build functions return an AnimSetSource; ammunition and pickups loop over
// the animation numbers of their plan, while the scenery sets add theirs one by one in number
// order. For each frame Animation calls a picture function with the frame index and a time t from
// 0 up to but not including 1, outlines the canvas unless told not to, and hands it to MakeFrame.
// The boss bar and the vine's column skip that path and push their frames directly. The pictures
// depend on their arguments and constant tables alone, so no state passes from one frame to the
// next.
constexpr double kPi = 3.14159265358979323846;

// The phase stops short of 1, since a cyclic picture at 1 would repeat frame 0: with 8 frames the
// last one gets 7/8 = 0.875. A single frame, or a count of zero, gives 0 and avoids the division.
double Phase(int frame, int frames) { return frames > 1 ? double(frame) / frames : 0; }

// --- Shared shapes ----------------------------------------------------------------------------

// A gem turning about its upright axis.
Canvas Gem(int size, uint8_t ramp, double t) {
    // One cycle is half a turn, since the absolute cosine goes from full width through edge-on at
    // t = 0.5 and back, so the loop closes without a jump. For size 16 the half width is 7 at t =
    // 0 and round(7 * 0.707) = 5 at t = 0.25. The lower bound of 1 keeps a sliver in view when the
    // gem is edge-on.
    Canvas c(size, size);
    int half = std::max(1, int(std::lround((size / 2 - 1) * std::abs(std::cos(kPi * t)))));
    int cx = size / 2, top = 1, mid = size * 2 / 5, bottom = size - 2;
    // The whole outline goes down in a middle shade first; the lit upper left and the dark lower
    // right triangles then cover parts of it, so this order matters. A lower shade number is the
    // brighter one.
    c.Polygon({cx - half, mid, cx, top, cx + half, mid, cx, bottom}, Shade(ramp, 3));
    c.Polygon({cx - half, mid, cx, top, cx, mid}, Shade(ramp, 1));
    c.Polygon({cx, mid, cx + half, mid, cx, bottom}, Shade(ramp, 5));
    c.Set(cx - half / 2, mid - 1, kDemoWhite);
    return c;
}

// A coin seen turning: an ellipse whose width follows the turn.
Canvas Coin(int size, uint8_t ramp, double t) {
    Canvas c(size, size);
    // Same turn as in Gem: half a revolution per cycle, with a radius of at least 1.
    int rx = std::max(1, int(std::lround((size / 2 - 1) * std::abs(std::cos(kPi * t)))));
    c.Ellipse(size / 2, size / 2, rx, size / 2 - 1, Shade(ramp, 4));
    // The inner face needs a radius of rx - 2 and the stroke a little more room, so both drop out
    // as the coin narrows: at rx = 3 the face is 1 px in radius and the stroke is gone, and at rx
    // = 2 a plain edge remains.
    if (rx > 2) c.Ellipse(size / 2, size / 2, rx - 2, size / 2 - 3, Shade(ramp, 1));
    if (rx > 3) c.Line(size / 2, size / 3, size / 2, size * 2 / 3, Shade(ramp, 4));
    return c;
}

Canvas Crate(int size, uint8_t ramp) {
    Canvas c(size, size);
    c.Rect(0, 0, size - 1, size - 1, Shade(ramp, 2));
    c.Rect(2, 2, size - 3, size - 3, Shade(ramp, 3));
    c.Line(2, 2, size - 3, size - 3, Shade(ramp, 1), 2);
    c.Line(2, size - 3, size - 3, 2, Shade(ramp, 1), 2);
    // The dark bars at top and bottom come last so that they lie over the outer panel in an even
    // edge.
    c.Rect(0, 0, size - 1, 1, Shade(ramp, 5));
    c.Rect(0, size - 2, size - 1, size - 1, Shade(ramp, 5));
    return c;
}

// As wide as it is tall: a resting barrel stands on the two corners 12 px
// either side of its middle.
Canvas Barrel(int size) {
    Canvas c(size, size);
    int w = c.width;
    c.Ellipse(w / 2, size / 2, w / 2 - 1, size / 2 - 1, Shade(kRampStone, 3));
    // The straight body covers the middle three fifths of the ellipse, which leaves the ellipse
    // showing as the rounded top and bottom. The two hoops must follow the body or it would hide
    // them.
    c.Rect(1, size / 5, w - 2, size * 4 / 5, Shade(kRampStone, 2));
    c.Rect(1, size / 3, w - 2, size / 3 + 1, Shade(kRampStone, 5));
    c.Rect(1, size * 2 / 3, w - 2, size * 2 / 3 + 1, Shade(kRampStone, 5));
    return c;
}

// A small explosion, bursting over the animation.
Canvas Burst(int size, uint8_t ramp, double t, uint32_t seed) {
    // Eight sparks fly outwards while the core shrinks. For size 40 the spark ring grows from r =
    // 6 at t = 0 to 13 at t = 0.5, while the core falls from 13 to 7; at the start the core
    // therefore hides the sparks.
    Canvas c(size, size);
    int r = std::max(2, int(std::lround(size / 2.0 * (0.3 + 0.7 * t))));
    int core = std::max(1, int(std::lround(size / 3.0 * (1.0 - t))));
    for (int i = 0; i < 8; ++i) {
        // The sparks sit 45 degrees apart. The seed adds 0 to 6 radians to all of them, which
        // turns the whole ring without changing its spacing.
        double a = 2 * kPi * i / 8 + seed % 7;
        int x = size / 2 + int(std::lround(std::cos(a) * (r - 2)));
        int y = size / 2 + int(std::lround(std::sin(a) * (r - 2)));
        // With t below 1 the shade runs from 2 to 5, so the sparks darken as they travel.
        c.Ellipse(x, y, std::max(1, size / 10), std::max(1, size / 10), Shade(ramp, 2 + int(t * 4)));
    }
    // Past t = 0.8 the core is left out altogether; its radius is held to at least 1, so without
    // this test a dot would stay in the middle to the end.
    if (t < 0.8) c.Ball(size / 2, size / 2, core, core, ramp);
    return c;
}

Canvas Puff(int size, uint8_t ramp, double t, uint32_t seed) {
    Canvas c(size, size);
    for (int i = 0; i < 5; ++i) {
        // Each blob's start and drift come from the seed and its index, not from t, so a blob
        // keeps its own path through the frames instead of jumping about.
        uint32_t r = Mix32(seed, i);
        int rad = std::max(1, int(std::lround(size / 5.0 * (1.0 - 0.6 * t))));
        // The start is scattered by -3 to 3 px and the drift factor is -2 to 2. The shift by 8
        // comes before the cast to int, so the value is not negative and the remainder stays
        // within 0 to 4.
        int x = size / 2 + int(r % 7) - 3 + int(std::lround((int(r >> 8) % 5 - 2) * t * size / 8));
        // Screen rows count downwards, so subtracting the time term makes the blobs rise, by
        // nearly a fifth of the size over the animation.
        int y = size / 2 + int((r >> 4) % 7) - 3 - int(std::lround(t * size / 5));
        c.Ellipse(x, y, rad, rad, Shade(ramp, 1 + int(t * 4)));
    }
    return c;
}

Canvas Sparkle(int size, uint8_t ramp, double t) {
    Canvas c(size, size);
    // The arms grow to full length at t = 0.5 and shrink again. Raising t to at least 0.15 gives
    // the first frame a visible star: for size 12 its arm is round(5 * 0.454) = 2 px instead of
    // the bare minimum of 1.
    int r = std::max(1, int(std::lround((size / 2 - 1) * std::sin(kPi * std::max(0.15, t)))));
    c.Line(size / 2 - r, size / 2, size / 2 + r, size / 2, Shade(ramp, 1));
    c.Line(size / 2, size / 2 - r, size / 2, size / 2 + r, Shade(ramp, 1));
    c.Line(size / 2 - r / 2, size / 2 - r / 2, size / 2 + r / 2, size / 2 + r / 2, Shade(ramp, 3));
    c.Line(size / 2 - r / 2, size / 2 + r / 2, size / 2 + r / 2, size / 2 - r / 2, Shade(ramp, 3));
    c.Set(size / 2, size / 2, kDemoWhite);
    return c;
}

// The weapon signs of icons, crates and monitors: 0 blaster .. 8 rings.
uint8_t WeaponRamp(int weapon) {
    static const uint8_t kRamps[9] = {kRampYellow, kRampGreen, kRampTeal, kRampPurple, kRampRed,
                                      kRampOrange, kRampBrick, kRampBlue, kRampPink};
    // The clamp keeps the table lookup in range, so a weapon number below 0 gets the first ramp
    // and one above 8 the last.
    return kRamps[std::clamp(weapon, 0, 8)];
}

// Draws a sign centred on x, y and reaching about size / 2 from there, with a radius of at least
// 2. Weapons 1, 3 and 7, and numbers outside the list, share the ball and differ by their ramp.
// Just the ice crystal uses t.
void WeaponSign(Canvas& c, int x, int y, int size, int weapon, double t) {
    uint8_t ramp = WeaponRamp(weapon);
    int r = std::max(2, size / 2);
    switch (weapon) {
    case 0: // a little gun
        c.Rect(x - r, y - r / 3, x + r, y + r / 4, Shade(kRampStone, 2));
        c.Rect(x - r, y, x - r / 3, y + r, Shade(kRampStone, 4));
        c.Rect(x + r - 1, y - r / 3, x + r, y, Shade(ramp, 0));
        break;
    case 2: // an ice crystal
        for (int i = 0; i < 3; ++i) {
            // Three lines through the centre, 60 degrees apart, turn by 60 degrees over a full
            // cycle, so the crystal ends on its starting look and the loop is seamless.
            double a = kPi * i / 3 + t * kPi / 3;
            c.Line(x - int(r * std::cos(a)), y - int(r * std::sin(a)), x + int(r * std::cos(a)),
                   y + int(r * std::sin(a)), Shade(ramp, 1));
        }
        break;
    case 4: // a rocket
        c.Polygon({x - r, y - 2, x + r - 2, y - 2, x + r, y, x + r - 2, y + 2, x - r, y + 2}, Shade(ramp, 2));
        break;
    case 5: // a flame
        c.Polygon({x - r / 2, y + r, x + r / 2, y + r, x + r / 3, y - r / 3, x, y - r, x - r / 3, y}, Shade(kRampFire, 2));
        c.Ellipse(x, y + r / 2, r / 3, r / 3, Shade(kRampFire, 0));
        break;
    case 6: // dynamite
        c.Rect(x - r / 2, y - r / 2, x + r / 2, y + r, Shade(kRampRed, 2));
        c.Line(x, y - r / 2, x + r / 2, y - r, Shade(kRampSand, 1));
        break;
    case 8: // a ring
        c.Ellipse(x, y, r, r, Shade(ramp, 2));
        // Index 0 cuts the hole, and it also clears whatever was drawn below. In a powered
        // AmmoIcon the size is 10, so r = 5 and the hole of radius 3 goes through the yellow halo
        // too.
        c.Ellipse(x, y, r - 2, r - 2, 0);
        break;
    default: // a ball with a glint
        c.Ball(x, y, r, r, ramp);
        break;
    }
}

Canvas AmmoIcon(int weapon, bool powered, double t) {
    Canvas c(16, 16);
    // The halo lies under the sign and pulses twice per cycle: its shade is 5 at t = 0, 4 at t =
    // 0.125 and 3, the brightest, at t = 0.25. It must be drawn first or it would cover the sign.
    if (powered) c.Ellipse(8, 8, 7, 7, Shade(kRampYellow, 5 - int(2 * std::abs(std::sin(2 * kPi * t)))));
    WeaponSign(c, 8, 8, 10, weapon, t);
    return c;
}

// A negative weapon stands for no weapon, and the screen then shows a turning blue gem of half the
// monitor's size.
Canvas Monitor(int size, int weapon, double t) {
    Canvas c(size, size);
    c.Rect(0, 0, size - 1, size - 1, Shade(kRampStone, 4));
    c.Rect(3, 3, size - 4, size - 7, Shade(kRampNavy, 6));
    c.Rect(size / 3, size - 5, size * 2 / 3, size - 2, Shade(kRampStone, 2));
    if (weapon >= 0) WeaponSign(c, size / 2, size / 2 - 2, size / 3, weapon, t);
    else c.Blit(Gem(size / 2, kRampBlue, t), size / 4, size / 4 - 2);
    // A bright line along the top of the screen flickers on twice per cycle, for t from 0 to 1/8
    // and from 1/2 to 5/8.
    if (int(t * 8) % 4 == 0) c.Line(4, 4, size - 5, 4, Shade(kRampBlue, 0));
    return c;
}

// PickupPicture casts a number from 0 to 11 to this type, so the count of entries must stay in
// step with the 12 there. Reordering the entries changes which food a pickup shows.
enum Food { kApple, kBanana, kCherry, kCarrot, kCake, kDonut, kIce, kGrapes, kPie, kCheese, kDrink, kCandy };

Canvas FoodPicture(Food food, int size, double t) {
    // Part of the drawing scales with the size, but many offsets are plain pixel counts, such as
    // the grape at row 13, and fit the 16 px canvas that PickupPicture asks for. Another size
    // needs those numbers checked.
    Canvas c(size, size);
    int s = size, m = size / 2;
    // Rounding leaves just -1, 0 or 1, so the food bobs by one pixel either way. Each coordinate
    // that belongs to the food has to include bob, or that part would stand still while the rest
    // moves.
    int bob = int(std::lround(std::sin(2 * kPi * t)));
    switch (food) {
    case kApple:
        c.Ball(m, m + 1 + bob, m - 2, m - 3, kRampRed);
        c.Line(m, 3 + bob, m + 1, 0 + bob, Shade(kRampWood, 3));
        c.Ellipse(m + 3, 2 + bob, 2, 1, Shade(kRampLeaf, 2));
        break;
    case kBanana:
        // A row of small ellipses follows half a sine wave. For size 16 there are 12 of them, the
        // arch is 4 px high at the middle, and the shade steps from 1 to 3 from left to right.
        for (int i = 0; i < s - 4; ++i)
            c.Ellipse(2 + i, m + bob + int(std::lround(-m / 2.0 * std::sin(kPi * i / (s - 4)))), 1, 2,
                      Shade(kRampYellow, 1 + i * 3 / s));
        break;
    case kCherry:
        c.Ball(m - 3, s - 5 + bob, 3, 3, kRampRed);
        c.Ball(m + 3, s - 4 + bob, 3, 3, kRampRed);
        c.Line(m - 3, s - 8 + bob, m + 1, 2 + bob, Shade(kRampLeaf, 3));
        c.Line(m + 3, s - 7 + bob, m + 1, 2 + bob, Shade(kRampLeaf, 3));
        break;
    case kCarrot:
        c.Polygon({m - 3, 4 + bob, m + 3, 4 + bob, m, s - 1 + bob}, Shade(kRampOrange, 2));
        c.Line(m, 4 + bob, m - 2, bob, Shade(kRampLeaf, 2), 2);
        c.Line(m, 4 + bob, m + 2, bob, Shade(kRampLeaf, 1), 2);
        break;
    case kCake:
        c.Rect(2, m + bob, s - 3, s - 2 + bob, Shade(kRampSand, 2));
        c.Rect(2, m + bob, s - 3, m + 2 + bob, Shade(kRampPink, 1));
        c.Line(m, m - 4 + bob, m, m - 1 + bob, Shade(kRampRed, 1), 2);
        c.Set(m, m - 5 + bob, Shade(kRampFire, int(t * 8) % 3));
        break;
    case kDonut:
        c.Ellipse(m, m + bob, m - 2, m - 3, Shade(kRampWood, 2));
        c.Ellipse(m, m - 1 + bob, m - 3, m - 5, Shade(kRampPink, 1));
        c.Ellipse(m, m + bob, 2, 2, 0);
        break;
    case kIce:
        c.Polygon({m - 3, m + bob, m + 3, m + bob, m, s - 1 + bob}, Shade(kRampWood, 2));
        c.Ball(m, m - 2 + bob, 4, 4, kRampPink);
        break;
    case kGrapes:
        // Six grapes stand in two rows of three, 3 px apart, the second row one pixel further left
        // and 4 px lower. The seventh hangs below them.
        for (int i = 0; i < 6; ++i) c.Ball(m - 3 + (i % 3) * 3 - (i / 3), 5 + (i / 3) * 4 + bob, 2, 2, kRampPurple);
        c.Ball(m, 13 + bob, 2, 2, kRampPurple);
        break;
    case kPie:
        c.Ellipse(m, m + 2 + bob, m - 1, m / 2, Shade(kRampWood, 2));
        c.Ellipse(m, m + 1 + bob, m - 3, m / 2 - 2, Shade(kRampBrick, 3));
        break;
    case kCheese:
        c.Polygon({2, s - 3 + bob, s - 3, s - 3 + bob, s - 3, m + bob}, Shade(kRampYellow, 2));
        c.Ellipse(m + 2, s - 5 + bob, 1, 1, Shade(kRampYellow, 4));
        break;
    case kDrink:
        c.Rect(m - 3, 4 + bob, m + 3, s - 2 + bob, Shade(kRampTeal, 2));
        c.Rect(m - 3, 4 + bob, m + 3, 6 + bob, Shade(kRampStone, 1));
        c.Line(m + 1, 4 + bob, m + 3, bob, Shade(kRampRed, 2));
        break;
    case kCandy:
        c.Ball(m, m + bob, 4, 4, RampFor(uint32_t(t * 0) + 9));
        c.Polygon({m - 4, m + bob, 1, m - 3 + bob, 1, m + 3 + bob}, Shade(kRampPink, 2));
        c.Polygon({m + 4, m + bob, s - 2, m - 3 + bob, s - 2, m + 3 + bob}, Shade(kRampPink, 2));
        break;
    }
    return c;
}

// Calls draw once per frame before it returns, so a draw function need not outlive the call. A
// frame count of zero gives an animation without frames.
AnimSource Animation(int frames, const std::function<Canvas(int, double)>& draw, Anchor anchor = Anchor{},
                     bool outline = true) {
    AnimSource a;
    for (int f = 0; f < frames; ++f) {
        Canvas c = draw(f, Phase(f, frames));
        // The outline follows the finished picture, so it goes round the final shape, including
        // one that the picture function has rotated. Pictures whose pixels are not ordinary
        // colours, such as GlowGem, pass false here.
        if (outline) c.Outline(kDemoOutline);
        a.frames.push_back(MakeFrame(c, anchor));
    }
    return a;
}

// --- AMMO -------------------------------------------------------------------------------------

// The icons of the weapons (HUD and pickups): animation -> weapon, powered.
struct IconUse {
    int anim, weapon;
    bool powered;
};
// Weapon 6 has no entry: its icon is animation 59, which AmmoPicture draws on a taller canvas to
// make room for the burning fuse.
const IconUse kAmmoIcons[] = {
    {18, 0, true}, {19, 0, true}, {24, 1, true}, {25, 1, false}, {28, 2, true}, {29, 2, false},
    {33, 3, true}, {34, 3, false}, {48, 4, true}, {49, 4, false}, {56, 5, true}, {57, 5, false},
    {61, 7, true}, {62, 7, false}, {67, 8, true}, {68, 8, false},
};

Canvas AmmoPicture(int anim, int f, double t) {
    uint32_t seed = Mix32(anim, 1);
    // The table is searched before the switch, so a number listed in it wins over a case with the
    // same number.
    for (const IconUse& u : kAmmoIcons)
        if (u.anim == anim) return AmmoIcon(u.weapon, u.powered, t);
    switch (anim) {
    case 0: case 77: return Burst(40, kRampFire, t, seed);
    case 3: case 5: case 71: case 80: return Burst(28, kRampFire, t, seed);
    case 4: return Burst(20, kRampYellow, t, seed);
    case 7: return Burst(20, kRampPurple, t, seed);
    case 82: return Burst(24, kRampTeal, t, seed);
    case 2: case 53: case 72: return Puff(20, kRampGrey, t, seed);
    case 6: case 21: case 22: case 31: case 32: case 51: case 64: case 65: return Sparkle(12, RampFor(anim), t);
    case 1: {
        Canvas c(14, 14);
        c.Ball(7, 8, 5, 5, kRampCave);
        c.Line(7, 3, 9, 0, Shade(kRampFire, f % 3));
        return c;
    }
    case 59: {
        Canvas c(16, 20);
        WeaponSign(c, 8, 10, 14, 6, t);
        // The spark sits just past the end of the fuse. WeaponSign gets size 14, so r = 7 and the
        // fuse runs from (8, 7) to (11, 3); the spark is at (12, 2). Moving the sign means moving
        // this pixel with it.
        c.Set(12, 2, Shade(kRampFire, f % 3));
        return c;
    }
    case 13: case 55: case 58: { // flames
        Canvas c(16, 20);
        // The two flanks move in opposite directions while the tip stays at (8, 0). At lick = 3
        // they stand at x = 14 and 2, a wide flame; at lick = -3 both are at x = 8, a narrow one.
        int lick = int(3 * std::sin(2 * kPi * t));
        c.Polygon({3, 19, 13, 19, 11 + lick, 6, 8, 0, 5 - lick, 8}, Shade(kRampFire, anim == 58 ? 1 : 3));
        c.Ellipse(8, 15, 3, 3, Shade(kRampFire, 0));
        return c;
    }
    case 15: { // muzzle flash
        Canvas c(12, 12);
        c.Polygon({0, 3, 11, 6, 0, 8}, Shade(kRampFire, 1 + f % 2));
        c.Ellipse(3, 6, 2, 2, kDemoWhite);
        return c;
    }
    case 45: case 50: { // missiles
        Canvas c(16, 8);
        c.Rect(2, 2, 11, 5, Shade(kRampStone, anim == 50 ? 0 : 2));
        c.Polygon({11, 1, 15, 4, 11, 6}, Shade(kRampRed, 2));
        c.Line(0, 3, 1, 3 + (f & 1), Shade(kRampFire, 1));
        return c;
    }
    case 60: case 63: { // laser beam
        Canvas c(20, 6);
        c.Rect(0, 2, 19, 3, Shade(kRampBlue, anim == 63 ? 0 : 1));
        c.Rect(2, 1, 17, 4, Shade(kRampBlue, 3));
        c.Rect(0, 2, 19, 3, Shade(kRampBlue, 0));
        return c;
    }
    case 81: { // the ring shot
        Canvas c(16, 16);
        // The radius runs 3, 4, 5, 6, 7 and starts over. The hole is 2 px smaller, so the band
        // keeps its thickness, and the largest ring reaches column 15, the last one of the canvas.
        int r = 3 + f % 5;
        c.Ellipse(8, 8, r, r, Shade(kRampPink, 1));
        c.Ellipse(8, 8, r - 2, r - 2, 0);
        return c;
    }
    case 78: case 79: { // debris
        Canvas c(8, 8);
        c.Polygon({0, 1, 6, 0, 7, 5, 2, 7}, Shade(anim == 78 ? kRampWood : kRampStone, 2));
        return c.Rotated(2 * kPi * t);
    }
    default:
        break;
    }
    // Two groups of five, 35 to 39 and 40 to 44, share one table because their bases are 5 apart.
    // Animation 42 gives (42 - 35) % 5 = 2, the sideways dart, in the brighter shade of the second
    // group.
    if (anim >= 35 && anim <= 44) {
        // Seeking shots: a dart pointing down, diagonally down, sideways, up
        // or diagonally up (offsets 0-4 from each base).
        static const double kAngles[5] = {kPi / 2, kPi / 4, 0, -kPi / 2, -kPi / 4};
        Canvas c(14, 14);
        c.Polygon({1, 5, 9, 5, 9, 2, 13, 7, 9, 12, 9, 9, 1, 9}, Shade(kRampPurple, anim >= 40 ? 0 : 2));
        // The dart is drawn pointing right. The angles in the table count downwards as positive,
        // as screen rows do, and are negated for the call.
        return c.Rotated(-kAngles[(anim - 35) % 5]);
    }
    // Every other shot: a glowing ball of its own colour.
    Canvas c(10, 10);
    // The ball swells by one pixel in one frame out of four.
    int r = 3 + (f % 4 == 1);
    c.Ball(5, 5, r, r, RampFor(anim + 50));
    c.Set(4, 4, kDemoWhite);
    return c;
}

// --- PICKUPS ----------------------------------------------------------------------------------

Canvas PickupPicture(int anim, int f, double t) {
    // Fixed numbers are handled here first, then the two ranges of weapon crates and monitors, and
    // whatever is left becomes food. A new picture therefore needs a case of its own, or its
    // number falls through to the food.
    switch (anim) {
    case 0: { // the big diamond
        Canvas c = Gem(28, kRampTeal, t);
        if (f % 4 == 0) c.Set(8, 8, kDemoWhite);
        return c;
    }
    case 22: case 35: return Gem(16, kRampRed, t);
    case 36: { // the airboard and floating things
        Canvas c(32, 10);
        c.Ellipse(16, 5, 14, 3, Shade(kRampFire, 2));
        c.Rect(4, 6, 28, 7, Shade(kRampFire, 5));
        return c;
    }
    case 44: case 45: case 46: case 47: { // gem shards
        Canvas c(8, 8);
        c.Polygon({0, 4, 4, 0, 7, 5, 3, 7}, Shade(RampFor(anim + 7), 2));
        return c.Rotated(2 * kPi * t);
    }
    case 1: case 2: return Coin(14, kRampStone, t);
    case 37: return Coin(18, kRampYellow, t);
    case 82: case 84: return Coin(18, kRampStone, t);
    case 3: case 52: return Barrel(24);
    case 5: return Crate(28, kRampWood);
    case 34: {
        Canvas c = Crate(28, kRampWood);
        // The 14 px gem lies centred on the 28 px crate: (28 - 14) / 2 = 7 on both axes.
        c.Blit(Gem(14, kRampRed, t), 7, 7);
        return c;
    }
    case 6: case 7: case 8: case 9: case 93: case 94: { // pieces of barrels and crates
        Canvas c(10, 10);
        // Numbers below 10 are stone coloured and 93 and 94 are wood. The shade follows from the
        // number as well: 6 gives 3, 7 gives 4, 8 gives 1.
        c.Polygon({0, 2, 8, 0, 9, 6, 3, 9}, Shade(anim < 10 ? kRampStone : kRampWood, 1 + anim % 4));
        return c.Rotated(2 * kPi * t);
    }
    case 4: return Puff(16, kRampGrey, t, Mix32(anim));
    case 86: return Sparkle(16, kRampYellow, t);
    case 10: case 31: case 51: return Monitor(28, -1, t);
    // The remainder turns the number into a weapon sign: 68 % 9 = 5 is the flame and 70 % 9 = 7
    // the blue ball.
    case 68: case 70: return Monitor(28, int(anim % 9), t);
    case 14: { // the checkpoint post
        Canvas c(20, 40);
        c.Rect(9, 8, 11, 39, Shade(kRampWood, 3));
        int wave = int(2 * std::sin(2 * kPi * t));
        c.Polygon({11, 8, 19, 11 + wave, 11, 16}, Shade(kRampGreen, 2));
        return c;
    }
    case 28: { // the exit's signpost: a green board with the word and an arrow that nudges on
        Canvas c(36, 44);
        c.Rect(16, 18, 19, 43, Shade(kRampWood, 3));
        c.Rect(0, 0, 35, 22, Shade(kRampGreen, 6));
        c.Rect(1, 1, 34, 21, Shade(kRampGreen, 3));
        const Canvas word = TextPicture("EXIT", 1, kRampYellow, Shade(kRampYellow, 7));
        c.Blit(word, (c.width - word.width) / 2, 3);
        // The arrow rests for two frames and then stands 2 px further right for two. Its tip moves
        // from column 27 to 29 and stays on the board, which ends at 35.
        const int n = f % 4 < 2 ? 0 : 2;
        c.Polygon({7 + n, 15, 21 + n, 15, 21 + n, 13, 27 + n, 16, 21 + n, 19, 21 + n, 17, 7 + n, 17}, kDemoWhite);
        return c;
    }
    case 29: case 30: return AmmoIcon(0, false, t);
    case 33: { // an extra life: a heart with a star
        Canvas c(18, 18);
        c.Ball(5, 6, 4, 4, kRampRed);
        c.Ball(12, 6, 4, 4, kRampRed);
        c.Polygon({1, 7, 16, 7, 9, 16}, Shade(kRampRed, 3));
        c.Set(5, 4, kDemoWhite);
        c.Ellipse(13, 3, 1 + f % 2, 1 + f % 2, Shade(kRampYellow, 0));
        return c;
    }
    case 41: { // the heart of the energy counter
        Canvas c(14, 13);
        // One frame in four has lobes a pixel larger. At radius 4 they reach columns 0 and 13, the
        // outer columns of the canvas, so a stronger beat needs a wider one.
        int beat = f % 4 == 0 ? 1 : 0;
        c.Ball(4, 4, 3 + beat, 3 + beat, kRampRed);
        c.Ball(9, 4, 3 + beat, 3 + beat, kRampRed);
        c.Polygon({1, 5, 12, 5, 6, 12}, Shade(kRampRed, 3));
        return c;
    }
    case 87: { // the shield
        Canvas c(18, 18);
        c.Ellipse(9, 9, 8, 8, Shade(kRampBlue, 2 + f % 3));
        c.Ellipse(9, 9, 6, 6, Shade(kRampBlue, 5));
        c.Ellipse(7, 6, 2, 2, kDemoWhite);
        return c;
    }
    default:
        break;
    }
    if (anim >= 54 && anim <= 58) {
        Canvas c = Crate(24, kRampBrown);
        // Crates 54 to 58 carry the signs of weapons 1 to 5; the monitors 60 to 67 below carry 1
        // to 8, by the same kind of offset.
        WeaponSign(c, 12, 12, 10, anim - 53, t);
        return c;
    }
    if (anim >= 60 && anim <= 67) return Monitor(28, anim - 59, t);
    // The rest: food of many kinds.
    return FoodPicture(Food(Mix32(anim, 5) % 12), 16, t);
}

// --- The other sets -------------------------------------------------------------------------

Canvas Platform(int set, double t) {
    // All platforms share a canvas of 64 by 16 px. A set without a case here comes back blank.
    Canvas c(64, 16);
    switch (set) {
    case anim_set::FRUITPLAT:
        c.Ellipse(32, 8, 30, 6, Shade(kRampOrange, 3));
        c.Ellipse(32, 6, 26, 3, Shade(kRampOrange, 1));
        c.Ellipse(20, 2, 5, 2, Shade(kRampLeaf, 2));
        c.Ellipse(44, 2, 5, 2, Shade(kRampLeaf, 2));
        break;
    case anim_set::BOLLPLAT:
        for (int i = 0; i < 4; ++i) c.Ball(8 + i * 16, 8, 7, 7, kRampStone);
        break;
    case anim_set::GRASSPLAT:
        c.Rect(2, 5, 61, 15, Shade(kRampBrown, 4));
        c.Rect(0, 2, 63, 6, Shade(kRampGrass, 2));
        for (int x = 1; x < 63; x += 3) c.Set(x, 1, Shade(kRampGrass, 1));
        break;
    case anim_set::PINKPLAT:
        for (int i = 0; i < 5; ++i) c.Ball(8 + i * 12, 9 - (i % 2) * 2, 8, 6, kRampPink);
        break;
    case anim_set::SONICPLAT:
        c.Rect(0, 2, 63, 13, Shade(kRampStone, 2));
        c.Rect(0, 2, 63, 4, Shade(kRampStone, 0));
        // The lights stand 12 px apart and move 0 to 11 px during a cycle, so each one arrives
        // where its neighbour began and the row seems to run on without end.
        for (int x = 4; x < 64; x += 12) c.Ellipse(x + int(t * 12) % 12, 9, 2, 2, Shade(kRampBlue, 1));
        break;
    case anim_set::SPIKEPLAT:
        c.Rect(0, 0, 63, 8, Shade(kRampStone, 3));
        for (int x = 0; x < 64; x += 8) c.Polygon({x, 9, x + 7, 9, x + 3, 15}, Shade(kRampStone, 1));
        break;
    default:
        break;
    }
    return c;
}

Canvas SpikeBall(int size, double t) {
    Canvas c(size, size);
    int m = size / 2;
    for (int i = 0; i < 8; ++i) {
        // A cycle turns the ball by 45 degrees, exactly the gap between two of its eight spikes,
        // so the last frame leads back into the first.
        double a = 2 * kPi * i / 8 + t * kPi / 4;
        c.Polygon({m + int((m / 2) * std::cos(a + 0.3)), m + int((m / 2) * std::sin(a + 0.3)),
                   m + int((m - 1) * std::cos(a)), m + int((m - 1) * std::sin(a)),
                   m + int((m / 2) * std::cos(a - 0.3)), m + int((m / 2) * std::sin(a - 0.3))},
                  Shade(kRampStone, 1));
    }
    // The ball goes on last to hide the roots of the spikes. For size 32 the roots lie 8 px from
    // the centre, the ball's radius is 10 and the tips reach 15.
    c.Ball(m, m, m * 2 / 3, m * 2 / 3, kRampStone);
    return c;
}

Canvas ChainLink() {
    Canvas c(8, 8);
    c.Ellipse(4, 4, 3, 3, Shade(kRampStone, 2));
    c.Ellipse(4, 4, 1, 1, 0);
    return c;
}

Canvas Pole(int set) {
    Canvas c(24, 96);
    switch (set) {
    case anim_set::CARROTPOLE:
        c.Polygon({4, 10, 19, 10, 12, 95}, Shade(kRampOrange, 2));
        c.Line(12, 10, 6, 0, Shade(kRampLeaf, 2), 3);
        c.Line(12, 10, 17, 0, Shade(kRampLeaf, 1), 3);
        break;
    case anim_set::PSYCHPOLE:
        // The colour changes after each 8 rows, which gives 12 bands over the 96 rows.
        for (int y = 0; y < 96; ++y) c.Rect(8, y, 15, y, Shade(RampFor(y / 8), 2));
        c.Ball(12, 6, 6, 6, kRampPink);
        break;
    case anim_set::DIAMPOLE:
        c.Rect(9, 10, 14, 95, Shade(kRampStone, 2));
        c.Blit(Gem(20, kRampTeal, 0.1), 2, 0);
        break;
    case anim_set::JUNGLEPOLE:
        c.Rect(8, 0, 15, 95, Shade(kRampWood, 3));
        for (int y = 4; y < 96; y += 14) c.Ellipse(16, y, 5, 2, Shade(kRampLeaf, 2));
        break;
    default: // a small tree
        c.Rect(9, 30, 14, 95, Shade(kRampWood, 3));
        c.Ball(12, 16, 11, 15, kRampLeaf);
        break;
    }
    return c;
}

Canvas Spring(int anim, double t) {
    // Vertical springs +0, +5, +7 and their squeezed looks +2, +3, +4;
    // sideways ones +1, +6, +8. Stronger springs are bluer.
    bool sideways = anim == 1 || anim == 6 || anim == 8;
    // The squeezed look +2 goes with spring +0, +3 with +5 and +4 with +7, and the ramp choice
    // below gives both looks of a pair the same colour. Changing one side of a pair means changing
    // the other.
    bool squeezed = anim >= 2 && anim <= 4;
    uint8_t ramp = anim == 0 || anim == 1 || anim == 2 ? kRampBlue : anim == 5 || anim == 6 || anim == 3 ? kRampGreen
                                                                                                           : kRampRed;
    Canvas c(24, 20);
    // A resting spring sways between rows 2 and 6, while a squeezed one is held at 12.
    int top = squeezed ? 12 : 4 + int(std::lround(2 * std::sin(2 * kPi * t)));
    // The coils fill the space between plate and foot at a fixed step of 3 rows, so fewer fit when
    // it is squeezed: with top = 4 there are four, at rows 6, 9, 12 and 15; with top = 12 just
    // two, at 14 and 17.
    for (int y = top + 2; y < 18; y += 3) c.Line(5, y, 18, y + 1, Shade(kRampStone, 1), 2);
    c.Rect(2, top, 21, top + 2, Shade(ramp, 2));
    c.Rect(4, 18, 19, 19, Shade(kRampStone, 4));
    // Both kinds are drawn upright, and the sideways ones are turned by a quarter at the very end,
    // so a change to the drawing above reaches all nine.
    return sideways ? c.Rotated(-kPi / 2) : c;
}

Canvas Sign(const std::string& text, uint8_t ramp, double t, bool spinning) {
    Canvas words = TextPicture(text, 1, kRampYellow, kDemoNearBlack);
    // The board grows with the text but is not narrower than 32 px.
    Canvas c(std::max(32, words.width + 8), 32);
    int w = c.width;
    // A spinning board narrows and widens as Gem does; a fixed one ignores t and keeps its full
    // width.
    int half = spinning ? std::max(1, int(std::lround((w / 2 - 1) * std::abs(std::cos(kPi * t))))) : w / 2 - 1;
    c.Rect(w / 2 - 1, 16, w / 2 + 1, 31, Shade(kRampWood, 3));
    c.Rect(w / 2 - half, 2, w / 2 + half, 16, Shade(ramp, 3));
    // The words are not squeezed along with the board, so they appear just while it is wide
    // enough. For a 40 px text the canvas is 48 px, the half width goes up to 23, and the words
    // need at least 22.
    if (half >= words.width / 2 + 2) c.Blit(words, (w - words.width) / 2, 5);
    return c;
}

// Gem ring pictures are drawn through the brightness-ramp rule: the index
// above 128 is the glow added to the background's brightness.
Canvas GlowGem(double t) {
    Canvas c(16, 16);
    Canvas shape = Gem(16, kRampRed, t);
    // Gem's palette indices become glow values by their low three bits, which hold the shade.
    // Shades 1, 3 and 5 give 182, 172 and 162, so bright facets glow more, and no shade leaves the
    // range 152 to 187. Index 0 is empty and is left alone.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (uint8_t p = shape.At(x, y)) c.Set(x, y, uint8_t(128 + 24 + (7 - (p & 7)) * 5));
    return c;
}

// The vine's column: one full-width row after another; bytes with bit 7
// set are holes the drawing skips, so the leaves use entries below 128.
Canvas VineColumn() {
    constexpr uint8_t kHole = 255;
    Canvas c(16, 32, kHole);
    for (int y = 0; y < 32; ++y) {
        // The sine has a period of 32 rows, the height of the canvas, so the stem joins up when
        // columns are stacked.
        int x = 7 + int(std::lround(1.5 * std::sin(2 * kPi * y / 32)));
        c.Rect(x - 1, y, x + 1, y, Shade(kRampLeaf, 3 + (y % 8 == 0)));
    }
    for (int leaf = 0; leaf < 2; ++leaf) {
        int y = 8 + leaf * 16;
        int dir = leaf ? 1 : -1;
        // The leaves point left at row 8 and right at row 24. Each tapers from four rows next to
        // the stem (y - 2 to y + 1 at i = 1) to a single row at i = 5.
        for (int i = 1; i <= 5; ++i) c.Rect(7 + dir * i, y - 2 + i / 2, 7 + dir * i, y + 1 - i / 3, Shade(kRampLeaf, 1 + i / 2));
    }
    return c;
}

AnimSetSource ThingSet(int set) {
    AnimSetSource s;
    // Each animation takes its frame count from the set table.
    auto add = [&](const std::function<Canvas(int, double)>& draw, Anchor anchor = Anchor{}, bool outline = true) {
        // The number of animations added so far is the index of the next one, and it selects the
        // frame count. The order of the add calls is therefore the numbering of the set: inserting
        // one in the middle shifts all that follow. Animations pushed directly count as well.
        s.animations.push_back(Animation(FramesOf(set, int(s.animations.size())), draw, anchor, outline));
    };
    switch (set) {
    case anim_set::BIGBOX: add([](int, double) { return Crate(64, kRampWood); }); break;
    case anim_set::BIGROCK: add([](int, double) {
            Canvas c(64, 60);
            c.Ball(32, 32, 30, 27, kRampCave);
            return c;
        });
        break;
    case anim_set::BIGTREE: add([](int, double) {
            Canvas c(64, 96);
            c.Rect(26, 48, 37, 95, Shade(kRampWood, 3));
            c.Ball(32, 30, 30, 28, kRampLeaf);
            return c;
        });
        break;
    case anim_set::BIRD3D: case anim_set::PELL3D: case anim_set::RUSK3D:
        add([set](int, double t) {
            Canvas c(32, 32);
            c.Ball(16, 16, 14, 14, set == anim_set::BIRD3D ? kRampBlue : set == anim_set::PELL3D ? kRampRed : kRampOrange);
            return c.Rotated(2 * kPi * t);
        });
        break;
    case anim_set::FRUITPLAT: case anim_set::BOLLPLAT: case anim_set::GRASSPLAT: case anim_set::PINKPLAT: case anim_set::SONICPLAT: case anim_set::SPIKEPLAT:
        add([set](int, double t) { return Platform(set, t); });
        add([](int, double) { return ChainLink(); });
        break;
    case anim_set::SPIKEBOLL: case anim_set::SPIKEBOLL3D:
        add([](int, double t) { return SpikeBall(32, t); });
        add([](int, double) { return ChainLink(); });
        break;
    case anim_set::BONUS:
        add([](int, double t) { return Sign("BONUS", kRampPurple, t, true); }, Anchor{Anchor::kFeet, 16});
        add([](int, double t) { return Sign("BONUS", kRampPurple, t, false); }, Anchor{Anchor::kFeet, 16});
        break;
    case anim_set::WARP10: case anim_set::WARP20: case anim_set::WARP50: case anim_set::WARP100: {
        std::string price = set == anim_set::WARP10 ? "10" : set == anim_set::WARP20 ? "20" : set == anim_set::WARP50 ? "50" : "100";
        add([price](int, double t) {
            Canvas c = Sign(price, kRampYellow, 0, false);
            // The coin goes below the board, which ends at row 16, and beside the post. The sign
            // is drawn with a time of 0 and stands still while the coin turns.
            c.Blit(Coin(12, kRampYellow, t), 1, 18);
            return c;
        }, Anchor{Anchor::kFeet, 16});
        break;
    }
    case anim_set::BOSS: {
        // The boss's energy bar and, as the next frame, its 140-pixel fill.
        AnimSource a;
        Canvas bar(160, 14);
        bar.Rect(0, 0, 159, 13, Shade(kRampStone, 5));
        bar.Rect(1, 1, 158, 12, Shade(kRampStone, 2));
        bar.Rect(9, 2, 150, 11, kDemoNearBlack);
        Canvas skull = TextPicture("!", 1, kRampRed, kDemoNearBlack);
        bar.Blit(skull, 3, 2);
        AnimFrameSource f = MakeFrame(bar, Anchor{Anchor::kTopLeft});
        // Half the width to the left centres the bar, and -70 does the same for the fill. On the
        // bar the fill then covers columns 10 to 149, inside the dark slot from 9 to 150, with a
        // pixel of slot showing at each end. The widths and hot spots have to change together.
        f.hot_x = -80;
        a.frames.push_back(f);
        Canvas fill(140, 8);
        // The shade is the distance from row 3, so the fill is brightest there and darkens towards
        // both edges.
        for (int y = 0; y < 8; ++y) fill.Rect(0, y, 139, y, Shade(kRampRed, std::abs(3 - y)));
        AnimFrameSource g = MakeFrame(fill, Anchor{Anchor::kTopLeft});
        g.hot_x = -70;
        g.hot_y = 3;
        a.frames.push_back(g);
        s.animations.push_back(std::move(a));
        break;
    }
    case anim_set::BRIDGE:
        // Seven kinds of bridge; each hangs its planks one after another,
        // cycling through the frames, each plank as wide as its frame. A
        // player on the bridge stands 24 px above it: the planks' top rows lie
        // just under his feet.
        for (int kind = 0; kind < 7; ++kind)
            add([kind](int f, double) {
                // The mask keeps the lookup within the four widths for whatever frame count the
                // table gives, and the widths repeat after four frames.
                static const int kWidths[4] = {16, 14, 16, 12};
                Canvas c(kWidths[f & 3], 10);
                int w = c.width;
                uint8_t ramp = kind < 4 ? kRampWood : kind == 4 ? kRampStone : kind == 5 ? kRampLeaf : kRampBrick;
                // The shades cycle through 2, 3 and 4 from plank to plank, and the kind sets where
                // the cycle starts: kind 0 begins with 2, kind 1 with 3.
                c.Rect(0, 1, w - 1, 8, Shade(ramp, 2 + (kind + f) % 3));
                c.Rect(0, 1, w - 1, 2, Shade(ramp, 1));
                c.Set(2, 5, kDemoNearBlack);
                c.Set(w - 3, 5, kDemoNearBlack);
                return c;
            }, Anchor{Anchor::kFeet, 6});
        break;
    case anim_set::CARROTPOLE: case anim_set::PSYCHPOLE: case anim_set::DIAMPOLE: case anim_set::JUNGLEPOLE: case anim_set::SMALTREE:
        // Drawn turned as they fall: a plain texture no wider than 127 pixels.
        add([set](int, double) { return Pole(set); }, Anchor{Anchor::kFeet, 0});
        break;
    case anim_set::COMMON:
        add([](int, double t) { return Puff(20, kRampBlue, t, 3); });
        add([](int f, double) {
            Canvas c(14, 14);
            // The bubble grows 2, 4, 6 and then stays at 6, which still fits the canvas of 14 px.
            // The hole is one pixel smaller, leaving a thin wall; this picture and the next go
            // without an outline.
            int r = 2 + 2 * f;
            c.Ellipse(7, 7, std::min(r, 6), std::min(r, 6), Shade(kRampBlue, 1));
            c.Ellipse(7, 7, std::min(r, 6) - 1, std::min(r, 6) - 1, 0);
            c.Set(5, 5, kDemoWhite);
            return c;
        }, Anchor{}, false);
        add([](int f, double) {
            Canvas c(12, 12);
            c.Ellipse(6, 6, 3 + f % 2, 3 + f % 2, Shade(kRampTeal, 1));
            c.Ellipse(6, 6, 2 + f % 2, 2 + f % 2, 0);
            return c;
        }, Anchor{}, false);
        add([](int, double t) {
            Canvas c(24, 16);
            for (int i = 0; i < 5; ++i) {
                // Five jets rise and fall, each a tenth of a cycle ahead of the one on its left.
                // The limit of 1.0 ends a jet at height 0, since the sine would turn negative
                // beyond it. At t = 0.3 the middle one has its full 12 px.
                int x = 2 + i * 5, h = int(std::lround(12 * std::sin(kPi * std::min(1.0, t + i * 0.1))));
                // The offset i - 2 leans the outer jets away from the centre one, from -2 px at
                // the left to 2 px at the right.
                c.Line(x, 15, x + (i - 2), 15 - h, Shade(kRampBlue, 1 + i % 3), 2);
            }
            return c;
        }, Anchor{Anchor::kFeet, 0});
        break;
    case anim_set::DESTSCEN:
        for (int kind = 0; kind < 5; ++kind)
            add([kind](int f, double) {
                Canvas c(32, 32);
                if (kind == 4) { // the frozen look
                    c.Rect(0, 0, 31, 31, Shade(kRampTeal, 1));
                    c.Line(4, 4, 12, 12, kDemoWhite);
                    return c;
                }
                uint8_t ramp = kind == 0 ? kRampSand : kind == 3 ? kRampBrick : kRampStone;
                c.Rect(0, 0, 31, 31, Shade(ramp, 2));
                c.Rect(2, 2, 29, 29, Shade(ramp, 3));
                // The frame index is the number of cracks, so frame 0 is the undamaged block and
                // each later frame adds one crack to those before it.
                for (int i = 0; i < f; ++i) c.Line(4 + 7 * i, 0, 16, 16 + i * 4, Shade(ramp, 6)); // cracks
                return c;
            }, Anchor{Anchor::kTopLeft});
        break;
    case anim_set::DOOR:
        add([](int f, double) {
            Canvas c(32, 48);
            c.Rect(0, 0, 31, 47, Shade(kRampWood, 4));
            // The left edge of the panel moves 3 px per frame, to 2, 5, 8 and so on, and uncovers
            // the darker wood behind it. The knob is drawn at a fixed place.
            c.Rect(2 + f * 3, 2, 29, 45, Shade(kRampWood, 2));
            c.Ellipse(24, 26, 2, 2, Shade(kRampYellow, 1));
            return c;
        }, Anchor{Anchor::kFeet, 0});
        break;
    case anim_set::FLARE:
        add([](int, double t) {
            Canvas c(24, 24);
            int r = 6 + int(std::lround(4 * std::sin(2 * kPi * t)));
            c.Ball(12, 12, r, r, kRampFire);
            return c;
        });
        break;
    case anim_set::FLAG: {
        // +0 the pointer (turned; a plain texture), +1 base marks, +3 and +7
        // the two teams' flags, +4 and +8 their HUD icons, +5 and +6 the base.
        const uint8_t team[2] = {kRampRed, kRampBlue};
        // Shared by both teams, with which as the index into team. The edge at the pole stays put
        // and the free edge moves up and down by at most 2 px.
        auto flag = [team](int which, double t) {
            Canvas c(24, 32);
            c.Rect(2, 0, 3, 31, Shade(kRampStone, 2));
            int wave = int(std::lround(2 * std::sin(2 * kPi * t)));
            c.Polygon({4, 1, 22, 3 + wave, 22, 13 + wave, 4, 12}, Shade(team[which], 2));
            c.ShadeRows(team[which], 1, 4, Shade(team[which], 2));
            return c;
        };
        add([team](int f, double) {
            Canvas c(20, 12);
            // Even frames show the first team's colour and odd ones the second's; the base marks
            // after it work the same way.
            c.Polygon({0, 2, 12, 2, 12, 0, 19, 6, 12, 11, 12, 9, 0, 9}, Shade(team[f & 1], 1));
            return c;
        });
        add([team](int f, double) {
            Canvas c(40, 8);
            c.Rect(0, 2, 39, 7, Shade(team[f & 1], 3));
            return c;
        }, Anchor{Anchor::kTopCentre});
        add([](int, double t) { return Sparkle(16, kRampYellow, t); });
        add([flag](int, double t) { return flag(0, t); }, Anchor{Anchor::kFeet, 0});
        add([team](int f, double) {
            Canvas c(14, 12);
            c.Rect(1, 0, 1, 11, Shade(kRampStone, 2));
            c.Rect(2, 1, 12, 6 + f % 2, Shade(team[0], 2));
            return c;
        });
        add([](int, double t) {
            Canvas c(48, 12);
            c.Rect(0, 4, 47, 11, Shade(kRampStone, 3));
            // An 8 px light runs along the base. Its left end stays below 40, so its right end
            // reaches column 46 at most, within the 48 px.
            c.Rect(int(t * 40), 5, int(t * 40) + 7, 6, Shade(kRampYellow, 0));
            return c;
        }, Anchor{Anchor::kTopCentre});
        add([](int, double t) { return Burst(32, kRampYellow, t, 9); });
        add([flag](int, double t) { return flag(1, t); }, Anchor{Anchor::kFeet, 0});
        add([team](int f, double) {
            Canvas c(14, 12);
            c.Rect(1, 0, 1, 11, Shade(kRampStone, 2));
            c.Rect(2, 1, 12, 6 + f % 2, Shade(team[1], 2));
            return c;
        });
        break;
    }
    // Drawn without an outline, because that would write a palette index among pixels that stand
    // for amounts of glow.
    case anim_set::GEMRING: add([](int, double t) { return GlowGem(t); }, Anchor{}, false); break;
    case anim_set::PINBALL:
        for (int kind = 0; kind < 6; ++kind)
            add([kind](int f, double) {
                if (kind >= 4) { // paddles: +4 left, +5 right
                    Canvas c(40, 12);
                    c.Polygon({2, 2, 37, 5, 37, 8, 2, 10}, Shade(kRampStone, 1 + f % 2));
                    c.Ball(5, 6, 4, 4, kRampRed);
                    // The left paddle is the master and the right one its mirror image, so the red
                    // pivot ends up at the opposite end.
                    return kind == 5 ? c.MirroredX() : c;
                }
                Canvas c(32, 32);
                uint8_t ramp = kind < 2 ? kRampRed : kRampBlue;
                c.Ball(16, 16, 15 - (f == 1), 15 - (f == 1), ramp);
                // The even kinds light up their centre in odd frames; the odd kinds keep it at
                // shade 2. Both kinds of a colour shrink by a pixel in frame 1.
                c.Ellipse(16, 16, 8, 8, Shade(kRampYellow, (kind % 2 == 0 && f % 2) ? 0 : 2));
                return c;
            });
        break;
    case anim_set::ROCK: add([](int, double) {
            Canvas c(48, 48);
            c.Ball(24, 24, 22, 22, kRampCave);
            c.Ellipse(30, 16, 3, 2, Shade(kRampCave, 5));
            c.Ellipse(16, 30, 4, 3, Shade(kRampCave, 5));
            return c;
        });
        break;
    case anim_set::SNOW:
        // Eight flake variants; later variants are the flake melting away.
        add([](int f, double) {
            Canvas c(5, 5);
            if (f < 4) {
                c.Line(0, 2, 4, 2, Shade(kRampGrey, f));
                c.Line(2, 0, 2, 4, Shade(kRampGrey, f));
                c.Set(2, 2, kDemoWhite);
            } else {
                // From frame 4 on the flake is a small patch at the bottom: 3 by 2 px in frames 4
                // and 5, 2 by 2 in frame 6 and 2 by 1 in frame 7, a shade darker each time.
                c.Rect(1, 3, 3 - (f > 5), 3 + (f < 7), Shade(kRampGrey, f - 3));
            }
            return c;
        }, Anchor{Anchor::kTopLeft}, false);
        break;
    case anim_set::SPRING:
        for (int anim = 0; anim < 9; ++anim) add([anim](int, double t) { return Spring(anim, t); }, Anchor{Anchor::kFeet, 0});
        break;
    case anim_set::STEAM:
        add([](int, double t) {
            Canvas c(24, 48);
            for (int i = 0; i < 6; ++i) {
                // Six puffs share one path, a sixth of a cycle apart, and the remainder sends a
                // puff that reaches the top back to the bottom. After a full cycle each one is
                // where it began, so the steam loops smoothly.
                double u = std::fmod(t + i / 6.0, 1.0);
                // A puff widens, darkens and climbs with u: at u = 0 it sits at row 44 with radii
                // of 3, and at u = 0.5 at row 24 with radii of 6 and 5.
                c.Ellipse(12 + int(3 * std::sin(7 * u + i)), 44 - int(40 * u), 3 + int(6 * u), 3 + int(4 * u),
                          Shade(kRampGrey, 1 + int(u * 5)));
            }
            return c;
        }, Anchor{Anchor::kFeet, 0});
        break;
    case anim_set::VINE: {
        add([](int, double t) {
            Canvas c(12, 12);
            c.Ellipse(6, 6, 5, 3 + int(t * 2), Shade(kRampLeaf, 2));
            return c;
        });
        AnimSource column;
        // Goes round Animation, so the column gets no outline and has a single frame. VineColumn
        // marks its holes with 255 and not 0, which is why it takes MakeOpaqueFrame here.
        column.frames.push_back(MakeOpaqueFrame(VineColumn(), Anchor{Anchor::kTopCentre}));
        s.animations.push_back(std::move(column));
        break;
    }
    default:
        break; // sets that hold only sounds
    }
    return s;
}

} // namespace

AnimSetSource BuildAmmoSet() {
    AnimSetSource s;
    // The plan gives the number of animations and AmmoPicture has a picture for any number, with
    // the glowing ball as its fallback, so a longer plan needs no change here. The number is
    // captured by value for each animation.
    for (int anim = 0; anim < kSetPlans[anim_set::AMMO].animations; ++anim)
        s.animations.push_back(
            Animation(FramesOf(anim_set::AMMO, anim), [anim](int f, double t) { return AmmoPicture(anim, f, t); }));
    return s;
}

AnimSetSource BuildPickupsSet() {
    AnimSetSource s;
    // Works as BuildAmmoSet does; here the numbers without a picture of their own turn into food.
    for (int anim = 0; anim < kSetPlans[anim_set::PICKUPS].animations; ++anim)
        s.animations.push_back(
            Animation(FramesOf(anim_set::PICKUPS, anim), [anim](int f, double t) { return PickupPicture(anim, f, t); }));
    return s;
}

// Makes ThingSet, which is local to this file, available to callers. A set number without a case
// there yields a set without animations, not an error.
AnimSetSource BuildThingSet(int set) { return ThingSet(set); }

} // namespace demo_anims

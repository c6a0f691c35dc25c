// Enemies, bosses and side characters: round-bodied creatures drawn from a
// handful of body plans, each set in its own colours, with the odd things
// they throw, shoot or leave behind.
#include <cmath>

#include "tools/demo/set_plans.h"
#include "tools/demo/anims_art.h"

namespace demo_anims {
namespace {

// Draws every frame of a creature set with code, from the plan's body kind, size and ramp.
// BuildCreatureSet walks the animations and frames of one set and calls CreatureFrame for each.
// That fills a Look with the frame's phase, mood and seed, then paints either a prop or the body
// plan's own draw function onto a Canvas, outlines it and hands it on with its anchor. Nothing is
// carried from one frame to the next: motion comes from sines of the phase, so a loop closes by
// itself. Later strokes cover earlier ones, so the order of the calls inside a draw function is
// part of the picture.
constexpr double kPi = 3.14159265358979323846;

// The body plans, sizes, colours and frame counts live in the set table.
using enum Body;

// Things the creatures throw, fire or drop, by set and animation.
enum Prop { kNoProp, kFireball, kOrb, kBone, kSkull, kCup, kHat, kBanana, kSplat, kBomb, kCopter, kBrick,
            // The position in this list matters: splat and smoke feed the enum value into their
            // pattern, so inserting or reordering entries changes how those two look.
            kBoomerang, kMissile, kChainLink, kSmoke, kScrap, kShell, kSmokeRing, kSpell, kCannon, kTarget,
            kBolt, kMini, kHull };
// One row per animation that shows a thing instead of the creature. The first matching row wins,
// so a second row for the same set and animation has no effect.
struct PropUse {
    int set, anim;
    Prop prop;
};
// clang-format off
const PropUse kProps[] = {
    {7, 3, kFireball},   {14, 4, kOrb},      {20, 6, kSmokeRing}, {27, 4, kFireball}, {27, 17, kBolt},
    {51, 0, kCup},       {51, 1, kHat},      {51, 3, kOrb},       {59, 1, kBomb},     {59, 3, kCopter},
    {63, 0, kBanana},    {63, 1, kSplat},    {71, 4, kBrick},     {74, 0, kOrb},      {76, 0, kNoProp},
    {79, 0, kBone},      {79, 1, kSkull},    {82, 0, kMissile},   {82, 1, kChainLink}, {82, 2, kHull},
    {82, 4, kSmoke},     {82, 5, kChainLink}, {82, 6, kCannon},   {82, 7, kTarget},   {95, 5, kSmoke},
    {97, 3, kBoomerang}, {99, 4, kShell},    {101, 1, kMini},     {101, 4, kMini},    {101, 6, kOrb},
    {101, 7, kMini},     {108, 3, kSpell},
};
// clang-format on

Prop PropOf(int set, int anim) {
    // Nine animations in a row share one prop, so a range stands in for nine table rows. It is
    // tested before the table and would hide rows inside the range; animation 0 of this set is
    // outside it and still finds its orb below.
    if (set == 74 && anim >= 6 && anim <= 14) return kScrap;
    for (const PropUse& p : kProps)
        if (p.set == set && p.anim == anim) return p.prop;
    // No row means the creature itself is drawn.
    return kNoProp;
}

// What a draw function knows about the frame at hand. Only t and frame change within an animation;
// ramp, mood and seed are the same for all its frames, so features chosen by them do not flicker.
struct Look {
    uint8_t ramp;
    // The frame number over the frame count, so it never reaches 1: with 8 frames the last is 7/8,
    // and the step back to 0 is as long as the others.
    double t;   // 0..1 through the animation
    int frame;
    int mood;   // 0 calm, 1 busy, 2 angry, 3 hurt
    uint32_t seed;
};

// Draws one eye. The pupil sits half a radius right of the centre, because the creatures face
// right. When angry, a brow falls by two rows towards the front.
void Eyes(Canvas& c, int x, int y, int r, const Look& k) {
    c.Ellipse(x, y, r, r + 1, kDemoWhite);
    c.Ellipse(x + r / 2, y, std::max(1, r / 2), std::max(1, r / 2), kDemoNearBlack);
    if (k.mood == 2) c.Line(x - r, y - r - 1, x + r, y - r + 1, kDemoNearBlack, 2);
}

// In any mood but calm the mouth opens for two frames and shuts for two, counted in frames and not
// in phase. The minimum of 1 keeps an open mouth of width 3 visible, where w / 4 would give 0.
void Mouth(Canvas& c, int x, int y, int w, const Look& k) {
    if (k.mood >= 1 && k.frame % 4 < 2) c.Ellipse(x, y, w / 2, std::max(1, w / 4), Shade(kRampFire, 6));
    else c.Line(x - w / 2, y, x + w / 2, y, kDemoNearBlack);
}

// A bouncing ball on two feet that keeps its base on the ground. With w and h 48, squash runs from
// -3 to 3: at 3 the radii are 23 and 19 and the centre is row 25, at -3 they are 21 and 21 and the
// centre is row 23, so the lowest row is 44 both times.
void DrawBlob(Canvas& c, const Look& k) {
    int w = c.width, h = c.height;
    int squash = int(std::lround(h / 16.0 * std::sin(2 * kPi * k.t)));
    int rx = w / 2 - 2 + squash / 2, ry = h / 2 - 4 - squash / 2;
    int cy = h - 4 - ry;
    // Feet that take turns.
    int step = int(std::lround(3 * std::sin(2 * kPi * k.t)));
    // The feet come before the body so that it hides their upper parts; the opposite signs of step
    // move them against each other.
    c.Ellipse(w / 2 - rx / 2 + step, h - 3, std::max(2, w / 8), 2, Shade(k.ramp, 5));
    c.Ellipse(w / 2 + rx / 2 - step, h - 3, std::max(2, w / 8), 2, Shade(k.ramp, 5));
    c.Ball(w / 2, cy, rx, ry, k.ramp);
    Eyes(c, w / 2 + rx / 4, cy - ry / 3, std::max(2, rx / 4), k);
    Eyes(c, w / 2 + rx * 3 / 4 - 1, cy - ry / 3, std::max(2, rx / 5), k);
    Mouth(c, w / 2 + rx / 2, cy + ry / 3, std::max(4, rx / 2), k);
    // The seed is fixed per set and animation, so horns stay for a whole animation but may differ
    // between two animations of one set.
    if (k.seed % 3 == 0) { // horns
        c.Polygon({w / 2 - rx / 2, cy - ry + 2, w / 2 - rx / 2 + 3, cy - ry - 5, w / 2 - rx / 2 + 5, cy - ry + 3},
                  Shade(kRampSand, 2));
        c.Polygon({w / 2 + rx / 3, cy - ry + 2, w / 2 + rx / 3 + 3, cy - ry - 5, w / 2 + rx / 3 + 5, cy - ry + 3},
                  Shade(kRampSand, 2));
    }
}

// A four-legged side view with the head on the right. Legs and tail are drawn first, so the body
// covers where they join.
void DrawWalker(Canvas& c, const Look& k) {
    int w = c.width, h = c.height;
    int body_y = h * 3 / 5;
    double swing = std::sin(2 * kPi * k.t);
    for (int leg = 0; leg < 4; ++leg) {
        // Multiplying before dividing by 3 keeps the spacing even: for w = 72 the legs stand at
        // 14, 28, 42 and 57.
        int x = w / 5 + leg * (w * 3 / 5) / 3;
        // Odd and even legs swing in opposite directions, by up to 3 pixels.
        int off = int(std::lround(3 * swing * (leg % 2 ? 1 : -1)));
        c.Line(x, body_y, x + off, h - 2, Shade(k.ramp, 4), 3);
    }
    c.Line(4, body_y - 2, 0, body_y - 8 - int(3 * swing), Shade(k.ramp, 3), 2); // tail
    c.Ball(w / 2 - 2, body_y - 1, w / 2 - 6, h / 5, k.ramp);
    // The head's radius is h / 4, so this leaves 3 columns free on its right for every width.
    int hx = w - h / 4 - 3, hy = body_y - h / 5 - 2;
    c.Ball(hx, hy, h / 4, h / 4, k.ramp);
    c.Polygon({hx - h / 8, hy - h / 5, hx - h / 12, hy - h / 3 - 2, hx, hy - h / 5}, Shade(k.ramp, 2)); // ear
    Eyes(c, hx + h / 12, hy - h / 12, std::max(1, h / 14), k);
    Mouth(c, hx + h / 8, hy + h / 10, std::max(3, h / 8), k);
}

// An upright figure shared by many sets. The set number picks the skin and, at the end, the
// extras, which are drawn last because they sit on the finished head and hands.
void DrawHumanoid(Canvas& c, const Look& k, int set) {
    int w = c.width, h = c.height;
    double swing = std::sin(2 * kPi * k.t);
    int cx = w / 2;
    uint8_t skin = set == 79 ? kRampSand : set == 63 ? kRampBrown : kRampSkin;
    // Legs, robe or body, arms, head.
    c.Line(cx - 3, h * 2 / 3, cx - 3 + int(4 * swing), h - 2, Shade(k.ramp, 5), 3);
    c.Line(cx + 3, h * 2 / 3, cx + 3 - int(4 * swing), h - 2, Shade(k.ramp, 5), 3);
    c.Polygon({cx - w / 4, h * 3 / 4, cx + w / 4, h * 3 / 4, cx + w / 8, h / 3, cx - w / 8, h / 3}, Shade(k.ramp, 2));
    c.ShadeRows(k.ramp, 1, 6, Shade(k.ramp, 2));
    // The factor runs from 0 to 1, so the arm only moves to one side of level: for h = 40 it sinks
    // by up to 5 rows when calm and rises by up to 8 otherwise. The rear arm below goes the other
    // way by half as much.
    int arm = int(std::lround((k.mood >= 1 ? -h / 5.0 : h / 8.0) * (0.5 + 0.5 * swing)));
    c.Line(cx + 2, h * 2 / 5, cx + w / 3, h / 2 + arm, Shade(skin, 3), 3);
    c.Line(cx - 2, h * 2 / 5, cx - w / 3, h / 2 - arm / 2, Shade(skin, 3), 3);
    int hr = std::max(4, h / 7);
    // Puts the chin one row below the shoulders at h / 3, so that head and body always overlap.
    int hy = h / 3 - hr + 1;
    c.Ball(cx + 1, hy, hr, hr, skin);
    Eyes(c, cx + hr / 2 + 1, hy - 1, std::max(1, hr / 3), k);
    Mouth(c, cx + hr / 2, hy + hr / 2, std::max(3, hr / 2), k);
    switch (set) {
    case 51: case 108: // tall hat
        c.Rect(cx - hr, hy - hr - 1, cx + hr + 2, hy - hr, Shade(k.ramp, 6));
        c.Polygon({cx - hr / 2, hy - hr, cx + hr / 2 + 2, hy - hr, cx + 2, hy - hr * 3}, Shade(k.ramp, 6));
        break;
    case 71: // crown
        c.Polygon({cx - hr, hy - hr + 1, cx + hr, hy - hr + 1, cx + hr, hy - hr - 4, cx + hr / 2, hy - hr - 1, cx,
                   hy - hr - 5, cx - hr / 2, hy - hr - 1, cx - hr, hy - hr - 4},
                  Shade(kRampYellow, 1));
        break;
    case 41: case 72: // sword
        // Starts at the very point where the front arm ends, so the blade follows the hand. Change
        // the two together.
        c.Line(cx + w / 3, h / 2 + arm, cx + w / 3 + w / 4, h / 2 + arm - h / 3, Shade(kRampStone, 0), 2);
        break;
    case 26: case 27: // horns and a cape
        c.Polygon({cx - hr, hy - hr / 2, cx - hr - 3, hy - hr - 5, cx - hr / 2, hy - hr}, Shade(kRampSand, 1));
        c.Polygon({cx + hr, hy - hr / 2, cx + hr + 3, hy - hr - 5, cx + hr / 2, hy - hr}, Shade(kRampSand, 1));
        if (set == 27) {
            // Only the outer upper corners move with the flap; the inner corners stay fixed at the
            // shoulders.
            int flap = int(std::lround(w / 6.0 * std::sin(2 * kPi * k.t)));
            c.Polygon({cx - 4, h / 3, 1, h / 6 - flap, 3, h * 2 / 3}, Shade(k.ramp, 5));
            c.Polygon({cx + 4, h / 3, w - 2, h / 6 - flap, w - 4, h * 2 / 3}, Shade(k.ramp, 5));
        }
        break;
    case 37: // hair
        c.Ellipse(cx - hr / 2, hy - hr / 2, hr, hr / 2, Shade(kRampYellow, 2));
        c.Line(cx - hr, hy - hr / 2, cx - hr - 2, hy + hr, Shade(kRampYellow, 2), 3);
        break;
    default:
        break;
    }
}

// Wings first, then the body over their roots. Only the wing tips move: for h = 48 they travel
// between rows 8 and 40.
void DrawFlyer(Canvas& c, const Look& k) {
    int w = c.width, h = c.height;
    int flap = int(std::lround(h / 3.0 * std::sin(2 * kPi * k.t)));
    c.Polygon({w / 2, h / 2, 0, h / 2 - flap, w / 6, h / 2 + 2, w / 3, h / 2 + 4}, Shade(k.ramp, 4));
    c.Polygon({w / 2, h / 2, w - 1, h / 2 - flap, w * 5 / 6, h / 2 + 2, w * 2 / 3, h / 2 + 4}, Shade(k.ramp, 4));
    c.Ball(w / 2, h / 2, w / 6 + 1, h / 4, k.ramp);
    Eyes(c, w / 2 + 2, h / 2 - 2, 1, k);
    c.Polygon({w / 2 - 3, h / 2 - h / 5, w / 2 - 2, h / 2 - h / 3 - 1, w / 2, h / 2 - h / 5}, Shade(k.ramp, 3));
    c.Polygon({w / 2 + 2, h / 2 - h / 5, w / 2 + 4, h / 2 - h / 3 - 1, w / 2 + 5, h / 2 - h / 5}, Shade(k.ramp, 3));
}

void DrawInsect(Canvas& c, const Look& k, bool butterfly) {
    int w = c.width, h = c.height;
    // The absolute value makes two wing beats per loop and keeps the sizes derived from it from
    // going negative.
    double flap = std::abs(std::sin(2 * kPi * k.t));
    if (butterfly) {
        // The wings never fold away completely: for w = 48 the span goes from 7 to 24 pixels. All
        // four wings are scaled by it, which looks like opening and closing.
        int span = std::max(2, int(std::lround(w / 2.0 * (0.3 + 0.7 * flap))));
        c.Ellipse(w / 2 - span / 2, h / 3, span / 2, h / 3, Shade(k.ramp, 2));
        c.Ellipse(w / 2 + span / 2, h / 3, span / 2, h / 3, Shade(k.ramp, 1));
        c.Ellipse(w / 2 - span / 3, h * 2 / 3, span / 3, h / 5, Shade(k.ramp, 4));
        c.Ellipse(w / 2 + span / 3, h * 2 / 3, span / 3, h / 5, Shade(k.ramp, 3));
        c.Line(w / 2, h / 5, w / 2, h - 3, kDemoNearBlack, 2);
        return;
    }
    int wing = std::max(2, int(std::lround(h / 3.0 * flap)));
    c.Ellipse(w / 2 - 2, h / 2 - wing / 2 - 2, w / 5, wing / 2 + 1, Shade(kRampBlue, 0));
    c.Ellipse(w / 2 + 2, h / 2 - wing / 2 - 3, w / 5, wing / 2 + 1, Shade(kRampBlue, 1));
    c.Ball(w / 2, h / 2 + 2, w / 3, h / 4, k.ramp);
    // Stripes every 4 columns, kept inside the body's ends; for w = 48 they stand at 11, 15 and so
    // on to 35. The head follows and covers those it overlaps.
    for (int x = w / 2 - w / 3 + 3; x < w / 2 + w / 3 - 2; x += 4)
        c.Line(x, h / 2 - h / 6 + 3, x, h / 2 + h / 4, kDemoNearBlack);
    c.Ball(w / 2 + w / 3, h / 2, h / 6 + 1, h / 6 + 1, k.ramp);
    c.Set(w / 2 + w / 3 + 1, h / 2 - 1, kDemoNearBlack);
    c.Line(w / 2 + w / 3, h / 2 - h / 6, w / 2 + w / 3 + 3, h / 2 - h / 3, kDemoNearBlack);
}

// Both rear corners of the tail shift by the same amount while its tip inside the body stays put,
// so the tail sways and does not stretch.
void DrawFish(Canvas& c, const Look& k) {
    int w = c.width, h = c.height;
    int wag = int(std::lround(h / 5.0 * std::sin(2 * kPi * k.t)));
    c.Polygon({w / 4, h / 2, 0, h / 5 + wag, 0, h * 4 / 5 + wag}, Shade(k.ramp, 3));
    c.Ball(w / 2 + 2, h / 2, w / 3, h / 3, k.ramp);
    c.Polygon({w / 2 - 3, h / 2 - h / 4, w / 2 + 4, h / 2 - h / 4, w / 2, h / 12}, Shade(k.ramp, 4));
    Eyes(c, w * 3 / 4, h / 2 - 2, 2, k);
    Mouth(c, w - 4, h / 2 + 3, 3, k);
}

// Only the shell takes the set's ramp; head and legs are green in every set.
void DrawTurtle(Canvas& c, const Look& k) {
    int w = c.width, h = c.height;
    double swing = std::sin(2 * kPi * k.t);
    c.Line(w / 3, h - 6, w / 3 + int(2 * swing), h - 1, Shade(kRampGreen, 4), 4);
    c.Line(w * 2 / 3, h - 6, w * 2 / 3 - int(2 * swing), h - 1, Shade(kRampGreen, 4), 4);
    c.Ball(w - w / 6 - 1, h / 2 - 1, w / 7 + 1, h / 6 + 1, kRampGreen);
    Eyes(c, w - w / 6 + 1, h / 2 - 3, std::max(1, w / 20), k);
    c.Ellipse(w / 2 - 2, h * 2 / 3, w / 3 + 1, h / 3 - 2, Shade(k.ramp, 2));
    c.Ellipse(w / 2 - 2, h * 2 / 3, w / 3 - 2, h / 3 - 4, Shade(k.ramp, 4));
    c.Rect(0, h * 2 / 3 + 1, w - 1, h - 7, 0);
    // Drawn after the clearing above, because the strip's lowest row is also the first row
    // cleared.
    c.Rect(w / 2 - 2 - w / 3, h * 2 / 3 - 1, w / 2 - 2 + w / 3, h * 2 / 3 + 1, Shade(kRampSand, 2));
}

void DrawRobot(Canvas& c, const Look& k) {
    int w = c.width, h = c.height;
    double swing = std::sin(2 * kPi * k.t);
    // Clamping the swing at 0 lets this foot lift in one half of the loop and the other foot in
    // the other half, so one is always down.
    c.Rect(w / 3 - 2, h * 3 / 4, w / 3 + 2, h - 1 - int(2 * std::max(0.0, swing)), Shade(k.ramp, 5));
    c.Rect(w * 2 / 3 - 2, h * 3 / 4, w * 2 / 3 + 2, h - 1 - int(2 * std::max(0.0, -swing)), Shade(k.ramp, 5));
    c.Rect(w / 6, h / 4, w * 5 / 6, h * 3 / 4, Shade(k.ramp, 3));
    c.Rect(w / 6 + 2, h / 4 + 2, w * 5 / 6 - 2, h / 2, Shade(k.ramp, 1));
    c.Rect(w / 3, h / 3, w * 2 / 3 + 4, h / 3 + 4, kDemoNearBlack);
    // The light slides 4 pixels either way inside the dark visor: for w = 48 it covers columns 20
    // to 31 of a visor from 16 to 36.
    c.Rect(w / 2 + int(4 * swing), h / 3 + 1, w / 2 + 3 + int(4 * swing), h / 3 + 3, Shade(kRampFire, 1));
    c.Line(w / 2, h / 4, w / 2, h / 10, Shade(k.ramp, 2), 2);
    c.Ellipse(w / 2, h / 10, 2, 2, Shade(kRampRed, 1 + k.frame % 3));
}

void DrawShip(Canvas& c, const Look& k) {
    int w = c.width, h = c.height;
    c.Ellipse(w / 2, h / 2 + 4, w / 2 - 1, h / 6, Shade(k.ramp, 3));
    c.Ball(w / 2, h / 2 - 2, w / 4, h / 5, kRampTeal);
    // A lamp takes on the next frame the shade its right neighbour has now, so the lights seem to
    // run to the left. The pattern repeats every 4 frames.
    for (int i = 0; i < 5; ++i) c.Ellipse(w / 6 + i * w / 6, h / 2 + 5, 2, 2, Shade(kRampYellow, (i + k.frame) % 4));
}

void DrawCaterpillar(Canvas& c, const Look& k) {
    int w = c.width, h = c.height;
    for (int i = 0; i < 5; ++i) {
        // Each segment is one radian ahead of the one behind it, about a sixth of the loop, so the
        // hump travels from the head to the tail.
        int lift = int(std::lround(2 * std::sin(2 * kPi * k.t + i)));
        c.Ball(w / 8 + i * w / 7, h - h / 6 - lift, h / 7, h / 7, k.ramp);
    }
    int hx = w - w / 5, hy = h / 2;
    c.Ball(hx, hy, h / 5, h / 5, k.ramp);
    Eyes(c, hx + 2, hy - 2, 2, k);
    c.Rect(hx - h / 6, hy - h / 5 - h / 6, hx + h / 6, hy - h / 5, Shade(kRampRed, 3)); // a cap
    if (k.mood >= 1) c.Line(hx + 3, hy + 4, hx + h / 3, hy + h / 5, Shade(kRampWood, 3), 2); // the pipe
}

void DrawSpark(Canvas& c, const Look& k) {
    int w = c.width, h = c.height;
    c.Ball(w / 2, h / 2, w / 4, h / 4, k.ramp);
    for (int i = 0; i < 6; ++i) {
        // Over one loop the rays turn by a third of a circle, which is two ray spacings, so the
        // last frame leads into the first without a jump. Another divisor must also give a whole
        // number of spacings.
        double a = 2 * kPi * (i / 6.0 + k.t / 3);
        int x = w / 2 + int(std::lround(std::cos(a) * (w / 2 - 1)));
        int y = h / 2 + int(std::lround(std::sin(a) * (h / 2 - 1)));
        // Bends the ray at its middle by -2 to 2 pixels. The cast comes before the subtraction
        // because the remainder is unsigned and would wrap below zero.
        int mx = (w / 2 + x) / 2 + int(Mix32(k.frame, i) % 5) - 2;
        int my = (h / 2 + y) / 2 + int(Mix32(i, k.frame) % 5) - 2;
        c.Line(w / 2, h / 2, mx, my, Shade(kRampYellow, 0));
        c.Line(mx, my, x, y, Shade(kRampYellow, 1));
    }
}

// Paints one prop and returns it on a canvas of its own size. The default is a square of a third
// of the creature's size, at least 8; several cases replace it with fixed measures, so the caller
// must read the size from the result.
Canvas PropPicture(Prop prop, const Look& k, int size) {
    int s = std::max(8, size / 3);
    Canvas c(s, s);
    // One full turn per loop, for all props that spin.
    double a = 2 * kPi * k.t;
    switch (prop) {
    case kFireball:
        c = Canvas(24, 24);
        c.Ball(12, 12, 9, 9, kRampFire);
        // Steps of 1.3 radians spread five sparks over 5.2 of the circle's 6.28, nearly evenly.
        // Centre 12, distance 9 and radius 2 reach from 1 to 23, just inside the 24 pixels.
        for (int i = 0; i < 5; ++i) {
            double b = a + i * 1.3;
            c.Ellipse(12 + int(9 * std::cos(b)), 12 + int(9 * std::sin(b)), 2, 2, Shade(kRampFire, 3));
        }
        break;
    case kOrb: case kSpell: case kBolt:
        c.Ball(s / 2, s / 2, s / 2 - 1, s / 2 - 1, prop == kSpell ? kRampPurple : prop == kBolt ? kRampBlue : k.ramp);
        c.Ellipse(s / 2 - 1, s / 2 - 1, s / 6, s / 6, kDemoWhite);
        break;
    case kBone:
        c.Line(1, s - 2, s - 2, 1, Shade(kRampSand, 0), 3);
        c = c.Rotated(a);
        break;
    case kSkull:
        c.Ball(s / 2, s / 2 - 1, s / 2 - 1, s / 2 - 2, kRampSand);
        c.Ellipse(s / 3, s / 2 - 1, 1, 1, kDemoNearBlack);
        c.Ellipse(s * 2 / 3, s / 2 - 1, 1, 1, kDemoNearBlack);
        c = c.Rotated(a);
        break;
    case kCup:
        c.Rect(s / 4, s / 4, s * 3 / 4, s - 2, Shade(kRampStone, 1));
        c.Ellipse(s * 3 / 4 + 1, s / 2, 1, 2, Shade(kRampStone, 2));
        c = c.Rotated(a);
        break;
    case kHat:
        c.Rect(1, s * 2 / 3, s - 2, s * 2 / 3 + 1, Shade(k.ramp, 6));
        c.Rect(s / 4, s / 5, s * 3 / 4, s * 2 / 3, Shade(k.ramp, 6));
        c = c.Rotated(a);
        break;
    case kBanana:
        // Half a cosine wave drawn as a row of dots: for s = 16 it goes from row 12 at the left to
        // about row 4 at the right. As s is at least 8, the divisor is never 0.
        for (int i = 0; i < s - 2; ++i)
            c.Ellipse(1 + i, s / 2 + int(std::lround(s / 4.0 * std::cos(kPi * i / (s - 2)))), 1, 1, Shade(kRampYellow, 2));
        c = c.Rotated(a);
        break;
    case kSplat: case kSmoke:
        for (int i = 0; i < 6; ++i) {
            // New places for the six blobs on every frame; the enum value keeps splat and smoke
            // from sharing a pattern on the same frame.
            uint32_t r = Mix32(k.frame + 7 * prop, i);
            // The blobs shrink as the animation runs: for s = 16 the radius is 4 at the start, 2
            // halfway and 1 at the end, never 0.
            int rad = std::max(1, int(s / 4 * (1.0 - k.t * 0.6)));
            c.Ellipse(int(r % uint32_t(s)), int((r >> 8) % uint32_t(s)), rad, rad,
                      prop == kSmoke ? Shade(kRampGrey, 1 + k.frame % 3) : Shade(kRampYellow, 1));
        }
        break;
    case kBomb:
        c.Ball(s / 2, s / 2 + 1, s / 2 - 2, s / 2 - 2, kRampCave);
        c.Line(s / 2, 2, s / 2 + 2, 0, Shade(kRampFire, k.frame % 3));
        break;
    case kCopter:
        c = Canvas(32, 12);
        c.Rect(14, 4, 17, 11, Shade(kRampStone, 2));
        // The cosine shortens the blade to nothing and lengthens it again, which reads as a rotor
        // seen from the side.
        c.Line(16 - int(15 * std::cos(a)), 2, 16 + int(15 * std::cos(a)), 2, Shade(kRampStone, 1), 2);
        break;
    case kBrick:
        c.Rect(0, s / 4, s - 1, s * 3 / 4, Shade(kRampBrick, 3));
        c.Line(0, s / 2, s - 1, s / 2, Shade(kRampBrick, 6));
        c = c.Rotated(a);
        break;
    case kBoomerang:
        c.Polygon({1, s - 2, s / 2, 1, s - 2, s - 2, s / 2, s / 2}, Shade(kRampWood, 2));
        c = c.Rotated(a);
        break;
    case kMissile:
        c = Canvas(24, 10);
        c.Rect(3, 3, 18, 6, Shade(kRampStone, 2));
        c.Polygon({18, 2, 23, 5, 18, 7}, Shade(kRampRed, 2));
        c.Polygon({0, 1, 5, 3, 5, 6, 0, 8}, Shade(kRampRed, 4));
        break;
    case kChainLink:
        c = Canvas(10, 10);
        c.Ellipse(5, 5, 4, 4, Shade(kRampStone, 2));
        // Colour 0 is empty, so this punches the hole in the link. The smoke ring and the target
        // are made the same way.
        c.Ellipse(5, 5, 2, 2, 0);
        break;
    case kScrap:
        // The seed gives each scrap animation one of five shades and keeps it through all frames.
        c.Polygon({1, 2, s - 3, 0, s - 1, s - 4, s / 3, s - 1}, Shade(kRampStone, 1 + k.seed % 5));
        c = c.Rotated(a);
        break;
    case kShell:
        c = Canvas(28, 18);
        c.Ball(14, 12, 12, 8, k.ramp);
        // Cuts the ball down to a dome by emptying the last five rows; the rim must come
        // afterwards, since it uses the first of them.
        c.Rect(0, 13, 27, 17, 0);
        c.Rect(2, 12, 25, 13, Shade(kRampSand, 2));
        break;
    case kSmokeRing:
        c.Ellipse(s / 2, s / 2, s / 2 - 1, s / 3, Shade(kRampGrey, 2 + k.frame % 3));
        c.Ellipse(s / 2, s / 2, s / 2 - 4, s / 3 - 3, 0);
        break;
    case kCannon:
        c = Canvas(24, 24);
        c.Ball(12, 12, 8, 8, kRampStone);
        c.Rect(12, 10, 23, 14, Shade(kRampStone, 4));
        c = c.Rotated(-a);
        break;
    case kTarget:
        c = Canvas(24, 24);
        c.Ellipse(12, 12, 11, 11, Shade(kRampRed, 1));
        c.Ellipse(12, 12, 9, 9, 0);
        c.Line(12, 0, 12, 23, Shade(kRampRed, 1));
        c.Line(0, 12, 23, 12, Shade(kRampRed, 1));
        break;
    case kHull:
        c = Canvas(size, size / 2);
        c.Ellipse(size / 2, size / 4, size / 2 - 1, size / 4 - 1, Shade(k.ramp, 4));
        break;
    case kMini:
    case kNoProp:
        break;
    }
    return c;
}

// Builds one finished frame. It settles look and canvas size first, then draws, then outlines,
// then sets the anchor; frame must lie between 0 and frames - 1.
AnimFrameSource CreatureFrame(const SetPlan& plan, int anim, int frame, int frames) {
    Look k;
    k.ramp = plan.ramp;
    // A single-frame animation stays at phase 0, where the sines are 0 and the body is at rest.
    k.t = frames > 1 ? double(frame) / frames : 0;
    k.frame = frame;
    k.seed = Mix32(uint32_t(plan.set), uint32_t(anim));
    // Animation 0 is calm in every set; the others get one of the four moods from the seed.
    k.mood = anim == 0 ? 0 : int(k.seed % 4);
    if (plan.set == 64) k.ramp = RampFor(anim + 40); // four colourings of the moth
    Prop prop = PropOf(plan.set, anim);
    int h = plan.size, w = plan.size;
    if (plan.body == kWalker || plan.body == kFish || plan.body == kTurtle || plan.body == kCaterpillar ||
        plan.body == kShip)
        w = plan.size * 3 / 2;
    if (plan.body == kHumanoid) w = plan.size * 3 / 4 + 4;
    // Comes after the widening above, so a small copy is square whatever its body plan: size 96
    // gives 32, size 60 gives 24.
    if (prop == kMini) h = w = std::max(24, plan.size / 3);
    // Matters for the widened plans: size 96 would give 144 and is cut to 120.
    w = std::min(w, 120); // every frame stays within a 128-pixel texture row
    Canvas c(w, h);
    // A small copy counts as a creature here: it goes through the normal body drawing, just on the
    // smaller canvas.
    if (prop != kNoProp && prop != kMini) {
        // Replaces the canvas made above, so w and h do not apply to props.
        c = PropPicture(prop, k, plan.size);
    } else {
        switch (plan.body) {
        case kBlob: DrawBlob(c, k); break;
        case kWalker: DrawWalker(c, k); break;
        case kHumanoid: DrawHumanoid(c, k, plan.set); break;
        case kFlyer: DrawFlyer(c, k); break;
        case kInsect: DrawInsect(c, k, false); break;
        case kButterfly: DrawInsect(c, k, true); break;
        case kFish: DrawFish(c, k); break;
        case kTurtle: DrawTurtle(c, k); break;
        case kRobot: DrawRobot(c, k); break;
        case kShip: DrawShip(c, k); break;
        case kCaterpillar: DrawCaterpillar(c, k); break;
        case kSpark: DrawSpark(c, k); break;
        }
        // Hurt, falling or beaten animations lean over.
        if (k.mood == 3) c = c.Rotated(0.25 * std::sin(2 * kPi * k.t));
    }
    // After any leaning, so the rim follows the final shape, and for props and creatures alike.
    c.Outline(kDemoOutline);
    // Shots and thrown things leave from the front, a little above the middle.
    Anchor a{Anchor::kCentre, 0, c.width / 2 - 2, -c.height / 6};
    // Receives the default spot set above and can overwrite it, so it has to come after the anchor
    // is made.
    GunSpotOf(plan.set, anim, &a.gun_x, &a.gun_y);
    return MakeFrame(c, a);
}

} // namespace

// Builds all animations of one set. The set number indexes the plan table unchecked, so it must be
// a valid entry. Animations and frames are appended in order, and their positions are their
// numbers; an animation with no frames still gets an empty entry, so the later ones keep theirs.
AnimSetSource BuildCreatureSet(int set) {
    AnimSetSource s;
    const SetPlan& plan = kSetPlans[set];
    for (int anim = 0; anim < plan.animations; ++anim) {
        AnimSource a;
        int frames = FramesOf(set, anim);
        for (int f = 0; f < frames; ++f) a.frames.push_back(CreatureFrame(plan, anim, f, frames));
        s.animations.push_back(std::move(a));
    }
    return s;
}

} // namespace demo_anims

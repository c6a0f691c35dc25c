// The drawing kit of the demo animation library.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/demo/anims_art.h"

namespace demo_anims {

// Draws shapes into a canvas of palette indexes and turns finished canvases into animation frames.
// Index 0 means empty throughout: Blit skips it, ShadeRows leaves it and Outline fills it only
// beside a shape. Drawing mostly goes through Set, which drops pixels outside, and At reads 0
// there, so shapes may overhang the edge. Width and height are raised to at least 1, and the pixel
// store is sized from them, so those two members must be declared before it. MakeFrame and
// MakeOpaqueFrame share Place for the hot spot and reference points, and differ in how the pixels
// are encoded.
Canvas::Canvas(int width, int height, uint8_t fill)
    : w_(std::max(1, width)), h_(std::max(1, height)), px_(size_t(w_) * h_, fill) {}

uint8_t Canvas::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
    return px_[size_t(y) * w_ + x];
}

void Canvas::Set(int x, int y, uint8_t c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    px_[size_t(y) * w_ + x] = c;
}

// Corners may come in either order and both are included: x from 2 to 4 is three pixels.
void Canvas::Rect(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) Set(x, y, c);
}

// A radius counts from the centre pixel, so 0 or less draws one dot. With both radii 2, ax and ay
// are 5: the pixel (2, 1) gives 500 <= 625 and is drawn, the corner (2, 2) gives 800 and is not.
void Canvas::Ellipse(int cx, int cy, int rx, int ry, uint8_t c) {
    rx = std::max(rx, 0);
    ry = std::max(ry, 0);
    // Inside when (dx / (rx + .5))^2 + (dy / (ry + .5))^2 <= 1, in integers.
    int64_t ax = 2 * rx + 1, ay = 2 * ry + 1;
    for (int dy = -ry; dy <= ry; ++dy)
        for (int dx = -rx; dx <= rx; ++dx)
            if (4 * dx * dx * ay * ay + 4 * dy * dy * ax * ax <= ax * ax * ay * ay) Set(cx + dx, cy + dy, c);
}

void Canvas::Ball(int cx, int cy, int rx, int ry, uint8_t ramp) {
    rx = std::max(rx, 0);
    ry = std::max(ry, 0);
    int64_t ax = 2 * rx + 1, ay = 2 * ry + 1;
    // The light comes from a point up and left of the centre.
    int lx = cx - rx / 3, ly = cy - ry / 3;
    // Roughly the distance from the light to the far edge, and at least 1 because it divides
    // below.
    int reach = std::max(1, std::max(rx, ry) + std::max(rx, ry) / 3);
    for (int dy = -ry; dy <= ry; ++dy)
        for (int dx = -rx; dx <= rx; ++dx) {
            if (4 * dx * dx * ay * ay + 4 * dy * dy * ax * ax > ax * ax * ay * ay) continue;
            int x = cx + dx, y = cy + dy;
            int d = int(std::lround(std::sqrt(double((x - lx) * (x - lx) + (y - ly) * (y - ly)))));
            // The shade grows with the distance from the light. For radii of 9 the light is 3 left
            // and 3 up and reach is 12, so the centre, at rounded distance 4, gets 1 + 20 / 12 =
            // 2.
            Set(x, y, Shade(ramp, 1 + d * 5 / reach));
        }
}

void Canvas::Line(int x0, int y0, int x1, int y1, uint8_t c, int thickness) {
    int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    // One step per pixel of the longer side leaves no gaps. From (0, 0) to (4, 2) the rows are 0,
    // 0, 1, 1, 2; equal end points give 0 steps and one dot, without dividing.
    int steps = std::max(dx, dy);
    int r = (thickness - 1) / 2;
    for (int i = 0; i <= steps; ++i) {
        int x = steps ? x0 + (x1 - x0) * i / steps : x0;
        int y = steps ? y0 + (y1 - y0) * i / steps : y0;
        // Thick lines use a square pen; thickness 4 has r = 1 and covers x - 1 to x + 2.
        if (thickness <= 1) Set(x, y, c);
        else Rect(x - r, y - r, x - r + thickness - 1, y - r + thickness - 1, c);
    }
}

// Takes x, y pairs and closes the shape itself. Fewer than three points draw nothing.
void Canvas::Polygon(const std::vector<int>& xy, uint8_t c) {
    size_t n = xy.size() / 2;
    if (n < 3) return;
    int top = h_, bottom = -1;
    for (size_t i = 0; i < n; ++i) {
        top = std::min(top, xy[2 * i + 1]);
        bottom = std::max(bottom, xy[2 * i + 1]);
    }
    for (int y = std::max(top, 0); y <= std::min(bottom, h_ - 1); ++y) {
        // Crossings of the row's centre line, as 1/2-pixel positions.
        std::vector<int> cross;
        for (size_t i = 0; i < n; ++i) {
            int x0 = xy[2 * i], y0 = xy[2 * i + 1];
            int x1 = xy[2 * ((i + 1) % n)], y1 = xy[2 * ((i + 1) % n) + 1];
            if (y0 == y1) continue;
            int64_t yc = 2 * int64_t(y) + 1;
            int64_t a = 2 * int64_t(std::min(y0, y1)), b = 2 * int64_t(std::max(y0, y1));
            // The doubled row centre is odd and the doubled edge ends are even, so a row never
            // passes exactly through a corner and the crossings come in pairs. Level edges were
            // skipped above, which also keeps the division below from zero.
            if (yc < a || yc >= b) continue;
            int64_t num = (yc - 2 * y0) * (x1 - x0);
            // Doubled x of the crossing: the edge (0, 0) to (4, 8) in row 3 has yc = 7 and gives
            // 28 / 8 = 3, that is 1.5 pixels.
            cross.push_back(int(2 * x0 + num / (y1 - y0)));
        }
        std::sort(cross.begin(), cross.end());
        // Sorted crossings pair up as entry and exit. The start rounds up and the end down:
        // crossings 3 and 8 fill pixels 2 to 4.
        for (size_t i = 0; i + 1 < cross.size(); i += 2)
            for (int x = (cross[i] + 1) / 2; x <= cross[i + 1] / 2; ++x) Set(x, y, c);
    }
    // The outline too, so thin shapes never vanish.
    for (size_t i = 0; i < n; ++i) Line(xy[2 * i], xy[2 * i + 1], xy[2 * ((i + 1) % n)], xy[2 * ((i + 1) % n) + 1], c);
}

void Canvas::ShadeRows(uint8_t ramp, int top, int bottom, uint8_t where) {
    for (int y = 0; y < h_; ++y) {
        // Runs evenly from top to bottom: with 5 rows, shades 1 to 5 put 3 in the middle row. A
        // single row would divide by zero, so it takes top.
        int s = h_ > 1 ? top + (bottom - top) * y / (h_ - 1) : top;
        for (int x = 0; x < w_; ++x) {
            uint8_t& p = px_[size_t(y) * w_ + x];
            if (p != 0 && (where == 0 || p == where)) p = Shade(ramp, s);
        }
    }
}

void Canvas::Outline(uint8_t c) {
    // Neighbours are read from the unchanged picture and results go to the copy; otherwise new
    // outline pixels would count as shape and the colour would spread.
    std::vector<uint8_t> out = px_;
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            if (At(x, y) != 0) continue;
            if (At(x - 1, y) || At(x + 1, y) || At(x, y - 1) || At(x, y + 1)) out[size_t(y) * w_ + x] = c;
        }
    px_ = std::move(out);
}

void Canvas::Blit(const Canvas& src, int x, int y) {
    for (int j = 0; j < src.h_; ++j)
        for (int i = 0; i < src.w_; ++i)
            if (uint8_t p = src.At(i, j)) Set(x + i, y + j, p);
}

// Walks the target pixels and looks up where each came from, so rounding leaves no holes. The size
// stays the same, so corners turned outside are lost; a positive angle in radians turns clockwise
// on screen.
Canvas Canvas::Rotated(double angle) const {
    Canvas out(w_, h_);
    double cs = std::cos(angle), sn = std::sin(angle);
    double cx = (w_ - 1) / 2.0, cy = (h_ - 1) / 2.0;
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            double dx = x - cx, dy = y - cy;
            int sx = int(std::lround(cx + dx * cs + dy * sn));
            int sy = int(std::lround(cy - dx * sn + dy * cs));
            out.Set(x, y, At(sx, sy));
        }
    return out;
}

Canvas Canvas::MirroredX() const {
    Canvas out(w_, h_);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) out.Set(w_ - 1 - x, y, At(x, y));
    return out;
}

Canvas Canvas::Scaled(int factor) const {
    factor = std::max(1, factor);
    Canvas out(w_ * factor, h_ * factor);
    for (int y = 0; y < out.h_; ++y)
        for (int x = 0; x < out.w_; ++x) out.Set(x, y, At(x / factor, y / factor));
    return out;
}

namespace {

// The hot spot is the offset from the position to the top left corner. For kFeet with a 20 x 30
// picture and feet 4 it is (-10, -26), which puts the lower edge at 4.
void Place(const Canvas& c, const Anchor& anchor, AnimFrameSource* f) {
    int w = c.Width(), h = c.Height();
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
    // Continuing that example, -26 - (-30) gives the foot at 4.
    f->ref_a_y = int16_t(-h);
    // The gun spot lies at the position + hot spot - point B.
    f->ref_b_x = int16_t(f->hot_x - anchor.gun_x);
    // Needs the hot spot set above: hot spot -10 and gun 12 store -22, and -10 - (-22) gives 12
    // again.
    f->ref_b_y = int16_t(f->hot_y - anchor.gun_y);
}

} // namespace

AnimFrameSource MakeFrame(const Canvas& c, const Anchor& anchor, bool mask) {
    AnimFrameSource f;
    Place(c, anchor, &f);
    f.image = EncodeSpriteImage(c.Pixels().data(), uint32_t(c.Width()), uint32_t(c.Height()), 0, false);
    if (mask) f.mask = BuildFrameMask(c.Pixels().data(), uint32_t(c.Width()), uint32_t(c.Height()), 0);
    return f;
}

// Passes -1 where MakeFrame passes index 0, and builds no mask.
AnimFrameSource MakeOpaqueFrame(const Canvas& c, const Anchor& anchor) {
    AnimFrameSource f;
    Place(c, anchor, &f);
    f.image = EncodeSpriteImage(c.Pixels().data(), uint32_t(c.Width()), uint32_t(c.Height()), -1, false);
    return f;
}

// Unsigned arithmetic wraps by definition, so equal inputs give equal results everywhere. The two
// inputs have different multipliers, so their order matters.
uint32_t Mix32(uint32_t a, uint32_t b) {
    uint32_t x = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    x *= 0x297A2D39u;
    x ^= x >> 15;
    return x;
}

uint8_t RampFor(uint32_t seed) {
    static const uint8_t kRamps[] = {kRampOrange, kRampRed,   kRampYellow, kRampGreen, kRampPurple, kRampBlue,
                                     kRampTeal,   kRampPink,  kRampNavy,   kRampBrick, kRampLeaf,   kRampBrown,
                                     kRampStone,  kRampGrass, kRampSand,   kRampCave};
    // Entries are single bytes, so sizeof is their count, 16. Adding or moving one changes the
    // colours that existing seeds pick.
    return kRamps[Mix32(seed, 17) % (sizeof kRamps)];
}

} // namespace demo_anims

// The demo tileset, drawn by code: ground, rock and caves, masonry, water,
// decoration, animation frames and the backdrops of the far layers.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>

#include "tools/demo/demo_palette.h"
#include "tools/demo/world.h"

namespace demo_world {
namespace {

using Mask = std::vector<uint32_t>;

// A mask is 32 rows, one word per row, and bit x of row y says whether that pixel is solid. NoMask
// leaves every bit clear.
Mask NoMask() { return Mask(32, 0); }
Mask FullMask() { return Mask(32, 0xFFFFFFFFu); }
// Builds the mask from the picture itself: a pixel is solid when its palette index is not 0. Index
// 0 stands for an empty pixel throughout the drawing code, so clearing a pixel to 0 also removes
// it from the mask.
Mask MaskOf(const Canvas& c) {
    Mask m(32, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (c.At(x, y)) m[y] |= 1u << x;
    return m;
}
// Solid from row first to the bottom. A negative first gives a full mask, and 32 or more gives an
// empty one.
Mask MaskFromRow(int first) {
    Mask m(32, 0);
    for (int y = std::max(first, 0); y < 32; ++y) m[y] = 0xFFFFFFFFu;
    return m;
}
// Solid where y >= surface(x).
template <class Surface>
Mask MaskBelow(Surface surface) {
    // The surface may lie above or below the tile: a negative value makes the whole column solid,
    // and 32 or more leaves it empty. Callers hand the same function to the drawing code, so that
    // picture and collision agree.
    Mask m(32, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (y >= surface(x)) m[y] |= 1u << x;
    return m;
}
Mask MaskAnd(const Mask& a, const Mask& b) {
    Mask m(32, 0);
    for (int y = 0; y < 32; ++y) m[y] = a[y] & b[y];
    return m;
}

// A shade of a ramp chosen by n (0..255) between shades lo and hi, dithered.
uint8_t Tone(uint8_t ramp, int lo, int hi, int n, int x, int y) {
    // Callers add noise and offsets freely to n, so it is clamped here and not at each call.
    n = std::clamp(n, 0, 255);
    // v counts sixteenths of a shade above lo. With lo 3, hi 6 and n 128, v is 24: the shade is 3
    // + 1 = 4, and the remainder 8 raises it to 5 where the Bayer threshold is below 8.
    const int v = n * (hi - lo) * 16 / 256;
    int shade = lo + v / 16;
    if ((v & 15) > Bayer(x, y)) ++shade;
    return Shade(ramp, std::min(shade, hi));
}
// An entry of the blue ramp at position v / 16 (0 lightest), dithered.
uint8_t SkyTone(int v, int x, int y) {
    // v is in sixteenths of an entry, as in Tone, so callers write 16 * entry. The clamp lets a
    // gradient run past either end of the ramp and stay on its last colour.
    v = std::clamp(v, 0, (kSkyLast - kSkyFirst) * 16);
    int i = v / 16;
    if ((v & 15) > Bayer(x, y)) ++i;
    return static_cast<uint8_t>(kSkyFirst + std::min(i, kSkyLast - kSkyFirst));
}
// Periodic one-dimensional noise 0..255.
int Noise1(int x, int cell, int period, uint32_t seed) { return Noise(x, 0, cell, period, seed); }

// Collects tiles, sharing one number between identical pictures with identical masks.
class Sheet {
public:
    // The blank tile is added first, which makes it number 0. Cut and the translucent list rely on
    // that: number 0 means nothing to draw and nothing solid.
    explicit Sheet(TilesetDescription* d) : d_(d) {
        d_->tiles.clear();
        d_->masks.clear();
        Add(Canvas(32, 32), NoMask());
    }
    // The key is the pixels followed by the mask's 32 rows as 128 bytes. Two tiles that look alike
    // but differ in solidity therefore keep separate numbers, while a repeated tile costs nothing.
    uint16_t Add(const Canvas& c, const Mask& mask) {
        Bytes key = c.pixels;
        for (uint32_t row : mask)
            for (int b = 0; b < 4; ++b) key.push_back(static_cast<uint8_t>(row >> (8 * b)));
        auto found = seen_.find(key);
        if (found != seen_.end()) return found->second;
        // The number is the index in both vectors, so tiles and masks must grow together. The
        // total is checked once, at the end of BuildDemoTileset, and not here.
        const uint16_t number = static_cast<uint16_t>(d_->tiles.size());
        d_->tiles.push_back(c.pixels);
        d_->masks.push_back(mask);
        seen_.emplace(std::move(key), number);
        return number;
    }
    // For pictures whose outline is also their collision shape; see brick_top, where the cleared
    // gap is open to walk into.
    uint16_t Solid(const Canvas& c) { return Add(c, MaskOf(c)); }
    uint16_t Decor(const Canvas& c) { return Add(c, NoMask()); }
    // A picture cut into never-solid tiles; empty pieces are tile 0.
    Grid Cut(const Canvas& picture) {
        // Tiles are stored row by row. A width or height that is not a multiple of 32 loses its
        // remainder. Repeats inside the picture share a number through Add, which is what keeps
        // the large backdrops affordable.
        Grid g;
        g.width = picture.width / 32;
        g.height = picture.height / 32;
        for (int ty = 0; ty < g.height; ++ty)
            for (int tx = 0; tx < g.width; ++tx) g.tiles.push_back(Decor(Canvas::FromTile(picture.Tile(tx, ty))));
        return g;
    }

private:
    // Not owned; the description must outlive the sheet.
    TilesetDescription* d_;
    // Maps pixels plus mask to the number already given out for them.
    std::map<Bytes, uint16_t, BytesOrder> seen_;
};

// --- Ground ----------------------------------------------------------------------------------

Canvas Dirt(int variant) {
    Canvas c(32, 32);
    // The noise has period 32, the tile's width, so the left edge continues the right one. Slope
    // uses the same ramp, shades and seed 11, so dirt runs on into the body of a slope without a
    // visible change.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) c.Set(x, y, Tone(kRampBrown, 3, 6, Fractal(x, y, 16, 32, 11), x, y));
    if (variant == 1) {
        // Pebbles, kept off the edges so the tile repeats without seams.
        const int pebbles[3][3] = {{8, 9, 3}, {22, 20, 4}, {12, 25, 2}};
        // Each entry is x, y and radius. The darker ellipse goes first, and a lighter one shifted
        // up and left covers most of it, leaving a shadow at the lower right.
        for (const auto& p : pebbles) {
            c.TightEllipse(p[0], p[1], p[2] + 1, p[2], Shade(kRampStone, 3));
            c.TightEllipse(p[0] - 1, p[1] - 1, p[2], p[2] - 1 > 0 ? p[2] - 1 : 1, Shade(kRampStone, 2));
            c.Set(p[0] - p[2] / 2, p[1] - p[2] / 2, Shade(kRampStone, 0));
            c.Set(p[0] + p[2], p[1] + 1, Shade(kRampBrown, 7));
        }
    } else if (variant == 2) {
        // Roots winding across.
        for (int x = 0; x < 32; ++x) {
            // The noise moves the root at most 5 rows either way, so it stays within rows 7 to 17.
            // Its period of 32 makes the root leave on the right at about the height where it
            // enters on the left.
            const int y = 12 + (Noise1(x, 8, 32, 21) - 128) / 24;
            c.Set(x, y, Shade(kRampWood, 5));
            c.Set(x, y + 1, Shade(kRampWood, 6));
            if (x % 9 == 4) c.Set(x, y + 2, Shade(kRampWood, 6)), c.Set(x + 1, y + 3, Shade(kRampWood, 6));
        }
    }
    return c;
}

// The grass cap over dirt, from the surface row down.
void GrassCap(Canvas* c, int x, int surface) {
    // The noise adds 0 to 3, so the cap is 7 to 10 rows deep below its top row, and one more dark
    // row closes it. The period of 32 keeps the lower edge continuous between neighbouring tiles.
    const int depth = 7 + Noise1(x, 4, 32, 31) / 64;
    // On a slope the surface can be close to row 31, and the cap then runs past the bottom. This
    // relies on Set ignoring points outside the canvas.
    for (int d = 0; d <= depth + 1; ++d) {
        const int y = surface + d;
        if (d == depth + 1) c->Set(x, y, Shade(kRampLeaf, 5));
        else if (d == 0) c->Set(x, y, Shade(kRampGrass, 1));
        else c->Set(x, y, Tone(kRampGreen, 2, 5, d * 256 / (depth + 1) + (Hash(x, y, 5) & 31), x, y));
    }
}

Canvas Grass(bool end) {
    Canvas c = Dirt(0);
    // The notch must be cut before the cap is drawn: a cleared top pixel is what tells the next
    // step to start that column's grass at row 1.
    for (int x = 0; x < 32; ++x) {
        // A notch here and there on the top row.
        if (Hash(x, 0, 41) % 5 == 0) c.Set(x, 0, 0);
        GrassCap(&c, x, c.At(x, 0) ? 0 : 1);
    }
    if (end) {
        // The left end: grass hanging over the edge, the corner rounded off.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // Distance from the point (6, 6), tested only in the 6 x 6 corner. At (0, 0) it is
                // 36 + 36 = 72, more than 36, so the pixel goes; at (3, 3) it is 18 and the pixel
                // stays.
                const int dx = 6 - x, dy = 6 - y;
                if (x < 6 && y < 6 && dx * dx + dy * dy > 36) c.Set(x, y, 0);
            }
        // Drawn after the rounding, so the hanging grass puts back some of the edge. Each column
        // further in ends 3 rows higher, and the hash frays the end by up to 2 rows: column 0 ends
        // near row 17, column 2 near row 11.
        for (int y = 4; y < 18; ++y)
            for (int x = 0; x < 3; ++x)
                if (y < 18 - x * 3 - static_cast<int>(Hash(x, y, 43) % 3))
                    c.Set(x, y, Tone(kRampGreen, 2, 5, (y - 4) * 18, x, y));
    }
    return c;
}

// A slope rising to the right with its surface at surface(x).
template <class Surface>
Canvas Slope(Surface surface, uint8_t rock_ramp, bool grassy) {
    // Two passes: first the body from the surface down, then the surface layer column by column on
    // top of it. Above the surface the pixels stay 0. Pass the same function to MaskBelow, or feet
    // will float or sink.
    Canvas c(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (y < surface(x)) continue;
            c.Set(x, y, grassy ? Tone(kRampBrown, 3, 6, Fractal(x, y, 16, 32, 11), x, y)
                               : Tone(rock_ramp, 2, 5, Fractal(x, y, 16, 32, 17), x, y));
        }
    for (int x = 0; x < 32; ++x) {
        // A surface below the tile has nothing to show in this column.
        const int s = surface(x);
        if (s > 31) continue;
        if (grassy) {
            GrassCap(&c, x, s);
        } else {
            c.Set(x, s, Shade(rock_ramp, 1));
            c.Set(x, s + 1, Shade(kRampLeaf, 3 + static_cast<int>(Hash(x, 1, 7) % 2)));
            if (Hash(x, 2, 7) % 3 == 0) c.Set(x, s + 2, Shade(kRampLeaf, 4));
        }
    }
    return c;
}

// --- Rock and caves --------------------------------------------------------------------------

Canvas Rock(int variant) {
    Canvas c(32, 32);
    // The variants share their body, so they meet without seams; only the cracks differ.
    const uint32_t seed = 54 + variant * 10;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Noise close to its middle value traces thin winding contours, which serve as cracks.
            // A value of 126 is 2 away and gives the darkest shade, 133 is 5 away and gives the
            // softer rim, and 140 is plain rock.
            const int crack = std::abs(Noise(x, y, 8, 32, seed) - 128);
            if (crack < 7) c.Set(x, y, Shade(kRampCave, crack < 3 ? 7 : 6));
            else c.Set(x, y, Tone(kRampCave, 2, 5, Fractal(x, y, 16, 32, 51), x, y));
        }
    return c;
}

Canvas CaveBack(int variant) {
    Canvas c(32, 32);
    // Unlike Rock, the variant changes the body as well as the cracks.
    const uint32_t seed = 71 + variant * 10;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int crack = std::abs(Noise(x, y, 16, 32, seed + 3) - 128);
            if (crack < 3) c.Set(x, y, Shade(kRampCave, 7));
            else c.Set(x, y, Tone(kRampCave, 5, 7, Fractal(x, y, 16, 32, seed), x, y));
        }
    if (variant == 1) {
        // A faint vein of ore.
        for (int x = 6; x < 26; ++x) {
            // The vein stays within 6 rows of row 20. It starts and ends inside the tile, so it
            // needs no matching neighbour.
            const int y = 20 + (Noise1(x, 8, 32, 77) - 128) / 20;
            c.Set(x, y, Shade(kRampTeal, 6));
        }
    }
    return c;
}

// Rock where inside(x, y), the cave's back wall elsewhere; a light rim on the
// rock's edge.
template <class Inside>
Canvas CavePiece(Inside inside, int variant) {
    // The back wall is laid down first and rock is painted over it, so the result has no empty
    // pixels. Solidity is not decided here; the caller supplies the mask.
    Canvas c = CaveBack(variant);
    const Canvas rock = Rock(0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (inside(x, y)) {
                // Looks one pixel past the tile on all sides, so inside must accept -1 and 32.
                // Callers clamp the coordinate they pass to a noise line, so a rock that continues
                // into the next tile gets no rim at the seam.
                const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
                c.Set(x, y, edge ? Shade(kRampCave, 1) : rock.At(x, y));
            }
    return c;
}

// --- Masonry ---------------------------------------------------------------------------------

Canvas Bricks(int first_shade, uint8_t mortar) {
    Canvas c(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Courses are 8 rows high and bricks 16 pixels wide, with odd courses shifted by half
            // a brick.
            const int row = y / 8, shift = row % 2 ? 8 : 0;
            // The wrap at 32 keeps a brick that crosses the tile's edge whole: in course 1, x 24
            // to 31 gives bx 0 to 7 and x 0 to 7 gives bx 8 to 15, all brick 0, so both halves
            // take the same shade.
            const int bx = (x + shift) % 32, brick = bx / 16;
            const int fx = bx % 16, fy = y % 8;
            if (fy == 7 || fx == 15) {
                c.Set(x, y, mortar);
                continue;
            }
            // One of two shades for each brick. With the lit top row and the darker edges, the
            // result spans first_shade - 1 to first_shade + 2, so the 5 used for the back wall
            // already reaches shade 7.
            const int base = first_shade + static_cast<int>(Hash(static_cast<uint32_t>(brick), row, 91) % 2);
            int shade = base;
            if (fy == 0) shade = base - 1;
            else if (fy == 6 || fx == 14) shade = base + 1;
            else if ((Hash(x, y, 93) & 7) == 0) shade = base + 1;
            c.Set(x, y, Shade(kRampBrick, shade));
        }
    return c;
}

Canvas StoneBlock() {
    Canvas c(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The order of the tests settles the corners: the dark right and bottom edges win over
            // the light left and top ones, so the corners at (31, 0) and (0, 31) are dark.
            uint8_t colour = Tone(kRampStone, 2, 4, Fractal(x, y, 8, 32, 101), x, y);
            if (x == 31 || y == 31) colour = Shade(kRampStone, 6);
            else if (x == 0 || y == 0) colour = Shade(kRampStone, 1);
            else if (x == 30 || y == 30) colour = Shade(kRampStone, 5);
            c.Set(x, y, colour);
        }
    return c;
}

Canvas BasinBack() {
    Canvas c(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Blocks of 16 x 16, the second course shifted by 8. Two courses fill the tile, so the
            // pattern repeats downwards as well.
            const int fx = (x + (y / 16) * 8) % 16, fy = y % 16;
            uint8_t colour = Tone(kRampStone, 5, 7, Fractal(x, y, 8, 32, 111), x, y);
            if (fx == 15 || fy == 15) colour = Shade(kRampCave, 7);
            else if (fy < 3 && Noise(x, y, 8, 32, 113) > 150) colour = Shade(kRampLeaf, 6); // moss in the joints
            c.Set(x, y, colour);
        }
    return c;
}

Canvas Plank() {
    Canvas c(32, 32);
    // The board takes rows 2 to 11. Multiplying y by 8 in the noise makes it change quickly from
    // row to row and slowly along x, which gives grain running lengthwise.
    for (int y = 2; y < 12; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t colour = Tone(kRampWood, 1, 4, Noise(x, y * 8, 16, 32, 121), x, y);
            if (y == 2) colour = Shade(kRampWood, 0);
            if (y == 11) colour = Shade(kRampWood, 6);
            if (y == 6 && (Hash(x, y, 123) & 3) == 0) colour = Shade(kRampWood, 5);
            c.Set(x, y, colour);
        }
    for (int nail : {4, 27}) c.Set(nail, 5, Shade(kRampGrey, 2)), c.Set(nail, 6, Shade(kRampGrey, 5));
    // Brackets under the plank.
    for (int k = 0; k < 8; ++k) {
        c.Set(6 + k / 2, 12 + k, Shade(kRampWood, 5));
        c.Set(25 - k / 2, 12 + k, Shade(kRampWood, 5));
    }
    return c;
}

Canvas Pillar(const Canvas& back) {
    // Starts from a copy of the wall behind, so the pillar tile replaces a wall tile. The shades
    // change only with x, so pillars stack; the slightly darker row 0 marks a joint at each tile.
    Canvas c = back;
    for (int y = 0; y < 32; ++y)
        for (int x = 8; x < 24; ++x) {
            const int shade = x < 11 ? 3 : x < 15 ? 1 : x < 19 ? 2 : x < 22 ? 4 : 6;
            c.Set(x, y, Shade(kRampStone, shade + ((y % 32 == 0) ? 1 : 0)));
        }
    return c;
}

Canvas Window(const Canvas& back) {
    Canvas c = back;
    const int cx = 16;
    // Above row 13 the opening is cut to a circle of radius 7 around (16, 13), which makes the
    // arch; below it the sides are straight. In the arch the frame is the ring where the squared
    // distance is 31 to 49.
    for (int y = 6; y < 27; ++y)
        for (int x = 9; x < 23; ++x) {
            const int dx = x - cx, dy = y - 13;
            if (y < 13 && dx * dx + dy * dy > 49) continue;
            const bool frame = x == 9 || x == 22 || y == 26 || (y < 13 && dx * dx + dy * dy > 30);
            c.Set(x, y, frame ? Shade(kRampStone, 3) : SkyTone(46 * 16 + (y - 6) * 12, x, y));
        }
    c.Set(14, 11, kDemoCream);
    c.Set(19, 17, Shade(kRampSand, 1));
    return c;
}

// --- Decoration ------------------------------------------------------------------------------

void Blade(Canvas* c, int x0, int height, int lean, uint8_t ramp) {
    // The sideways shift grows with the square of the height, so the blade stands upright at its
    // root and bends at its tip. With lean 4 and height 8 it is 1 pixel at k = 4 and 3 at k = 7. A
    // height of 0 draws nothing, so the division by height is not reached.
    for (int k = 0; k < height; ++k) {
        const int x = x0 + lean * k * k / (height * height > 0 ? height * height : 1);
        c->Set(x, 31 - k, Shade(ramp, 5 - k * 4 / height));
    }
}

Canvas Tuft(int variant) {
    Canvas c(32, 32);
    // The seed depends only on the variant, and the variant also sets the number of blades and how
    // tall they can grow.
    Random r(131 + variant);
    const int blades = 7 + variant * 3;
    for (int i = 0; i < blades; ++i)
        Blade(&c, 6 + r.Below(20), 6 + r.Below(8 + variant * 4), r.Below(9) - 4, i % 3 ? kRampGreen : kRampGrass);
    return c;
}

Canvas Flower(int sway) {
    Canvas c(32, 32);
    const int stems[3][3] = {{9, 16, 0}, {17, 22, 1}, {24, 13, 2}}; // x, height, colour
    const uint8_t petals[3] = {kRampRed, kRampYellow, kRampPurple};
    Blade(&c, 13, 7, -2, kRampGreen);
    Blade(&c, 21, 6, 2, kRampGreen);
    for (const auto& s : stems) {
        const int top = 31 - s[1];
        // Integer division keeps the stem still: with sway 1 and height 16 the shift is 0 until
        // the topmost pixel, where it becomes 1. The head moves by the full sway, so the two still
        // meet.
        for (int y = 31; y >= top; --y) c.Set(s[0] + sway * (31 - y) / s[1], y, Shade(kRampGreen, 4));
        const int hx = s[0] + sway;
        for (int a = 0; a < 4; ++a) {
            const int dx = a == 0 ? -2 : a == 1 ? 2 : 0, dy = a == 2 ? -2 : a == 3 ? 2 : 0;
            c.TightDisc(hx + dx, top + dy, 1, Shade(petals[s[2]], a == 2 ? 1 : 2));
        }
        c.Set(hx, top, Shade(kRampYellow, 0));
    }
    return c;
}

Canvas Mushroom() {
    Canvas c(32, 32);
    // The stem goes first because the cap shares row 22 with it and must cover it.
    c.Fill(14, 22, 5, 10, Shade(kRampSand, 1));
    c.Fill(17, 22, 2, 10, Shade(kRampSand, 3));
    for (int y = 12; y < 23; ++y)
        for (int x = 7; x < 26; ++x) {
            const int dx = x - 16, dy = y - 22;
            if (dx * dx * 100 + dy * dy * 324 > 8100) continue;
            c.Set(x, y, Shade(kRampRed, y < 15 ? 1 : y > 20 ? 4 : 2 + (x > 20)));
        }
    for (auto [x, y] : {std::pair{11, 18}, {16, 15}, {20, 19}, {14, 20}}) c.TightDisc(x, y, 1, kDemoCream);
    return c;
}

Canvas Fern() {
    Canvas c(32, 32);
    for (int side = -1; side <= 1; side += 2)
        for (int f = 0; f < 3; ++f) {
            // The three fronds on each side get shorter, start 5 rows higher and begin 2 pixels
            // further out. The k * k term curves them upwards: the lowest one has risen 169 / 16 =
            // 10 rows at its tip.
            const int length = 14 - f * 3;
            for (int k = 0; k < length; ++k) {
                const int x = 16 + side * (k + f * 2), y = 31 - f * 5 - k * k / (length + 2);
                c.Set(x, y, Shade(kRampLeaf, 2 + f));
                if (k % 2 == 0) c.Set(x, y - 1, Shade(kRampLeaf, 3 + f)), c.Set(x, y + 1, Shade(kRampLeaf, 4));
            }
        }
    return c;
}

Canvas Stalagmite(bool hanging) {
    Canvas c(32, 32);
    for (int k = 0; k < 26; ++k) {
        // k counts from the wide end to the tip. The half width falls from 7 at k = 0 through 3 at
        // k = 13 to 0 from k = 23, so the last rows are a single pixel.
        const int half = (26 - k) * 7 / 26;
        const int y = hanging ? 6 + k : 31 - k;
        for (int x = 16 - half; x <= 16 + half; ++x)
            c.Set(x, y, Shade(kRampCave, x < 15 ? 1 : x < 18 ? 2 : 4));
    }
    return c;
}

Canvas Vine() {
    Canvas c(32, 32);
    for (int y = 0; y < 32; ++y) {
        // The period of 32 along y lets vine tiles hang below each other without a break. The
        // leaves sit at rows 3, 11, 19 and 27 on alternate sides, and the lowest one ends at row
        // 30, inside the tile.
        const int x = 16 + (Noise1(y, 16, 32, 141) - 128) / 24;
        c.Set(x, y, Shade(kRampLeaf, 4));
        c.Set(x + 1, y, Shade(kRampLeaf, 5));
        if (y % 8 == 3) {
            const int side = (y / 8) % 2 ? 1 : -1;
            c.TightEllipse(x + side * 4, y + 1, 3, 2, Shade(kRampGreen, 3));
            c.Set(x + side * 3, y, Shade(kRampGreen, 1));
        }
    }
    return c;
}

Canvas Sign() {
    Canvas c(32, 32);
    c.Fill(14, 14, 4, 18, Shade(kRampWood, 4));
    c.Fill(14, 14, 1, 18, Shade(kRampWood, 2));
    // An arrow board pointing right.
    for (int y = 4; y < 16; ++y)
        for (int x = 4; x < 30; ++x) {
            // The right end of each row: 24 at the board's top and bottom rows, 29 at rows 9 and
            // 10, which makes the point.
            const int tip = 24 + std::min(y - 4, 15 - y);
            if (x > tip) continue;
            c.Set(x, y, Tone(kRampWood, 1, 3, Noise(x, y * 6, 8, 32, 151), x, y));
        }
    for (int x = 8; x < 22; x += 3) c.Set(x, 10, Shade(kRampWood, 6)), c.Set(x + 1, 10, Shade(kRampWood, 6));
    return c;
}

Canvas Bones() {
    Canvas c(32, 32);
    c.TightDisc(12, 25, 5, kDemoCream);
    c.Fill(9, 28, 7, 3, kDemoCream);
    c.TightDisc(10, 25, 1, kDemoNearBlack);
    c.TightDisc(14, 25, 1, kDemoNearBlack);
    for (int k = 0; k < 10; ++k) c.Set(18 + k, 30 - k / 3, Shade(kRampSand, 1)), c.Set(18 + k, 31 - k / 3, Shade(kRampSand, 3));
    c.TightDisc(18, 30, 1, kDemoCream);
    c.TightDisc(28, 27, 1, kDemoCream);
    return c;
}

// --- Animation frames --------------------------------------------------------------------------

Canvas Torch(int frame) {
    Canvas c(32, 32);
    c.Fill(14, 17, 4, 14, Shade(kRampWood, 4));
    c.Fill(14, 17, 1, 14, Shade(kRampWood, 2));
    c.Fill(12, 15, 8, 3, Shade(kRampGrey, 4));
    c.Fill(12, 15, 8, 1, Shade(kRampGrey, 2));
    // One entry for each frame, so frame must be 0 to 3.
    static const int kHeight[4] = {11, 13, 12, 14};
    static const int kLean[4] = {0, 1, -1, 0};
    const int h = kHeight[frame], lean = kLean[frame];
    // The flame's foot stays at row 14, just above the bowl, and only the tip moves with the
    // height.
    for (int y = 15 - h; y < 15; ++y) {
        const int k = y - (15 - h); // 0 at the tip
        const int half = std::min(4, 1 + k * 5 / h);
        const int cx = 16 + lean * (h - k) / h;
        for (int x = cx - half; x <= cx + half; ++x) {
            // Grows away from the flame's axis and towards the tip, so the lowest shades of the
            // fire ramp lie in the middle near the foot. The two top rows get 3 shades more.
            const int inner = std::abs(x - cx) * 2 + (h - k) / 3;
            c.Set(x, y, Shade(kRampFire, std::clamp(inner / 2 + (k < 2 ? 3 : 0), 0, 6)));
        }
    }
    if (frame % 2) c.Set(16 + lean, 12 - h, Shade(kRampFire, 2)); // a spark
    return c;
}

Canvas Crystal(int frame) {
    Canvas c(32, 32);
    // Rises and falls again, so the loop has no jump. Frames 1 and 3 come out identical, and the
    // sheet gives them one tile.
    static const int kPulse[4] = {0, 1, 2, 1};
    const int p = kPulse[frame];
    const int shards[3][4] = {{16, 8, 5, 0}, {9, 16, 4, 1}, {23, 14, 4, 2}}; // tip x, tip y, half width, tone
    for (const auto& s : shards)
        for (int y = s[1]; y < 32; ++y) {
            // A shard widens by 1 on each side every two rows until it reaches its half width. The
            // left facet is two shades lighter than the right; the right facet of the last shard
            // at full pulse is 3 + 2 + 2 = 7, the end of the ramp.
            const int half = std::min(s[2], (y - s[1]) / 2 + 1);
            for (int x = s[0] - half; x <= s[0] + half; ++x)
                c.Set(x, y, Shade(kRampTeal, std::clamp((x < s[0] ? 1 : 3) + s[3] + p, 0, 7)));
        }
    if (frame == 0) c.Set(15, 12, kDemoWhite), c.Set(16, 11, kDemoWhite);
    if (frame == 2) c.Set(22, 17, kDemoWhite);
    return c;
}

// Water with its crest wave at row 4; frames shift the wave and the glints.
Canvas PondSurface(int frame) {
    Canvas c(32, 32);
    for (int x = 0; x < 32; ++x) {
        // The wave moves 8 pixels a frame, so four frames make 32 and the loop closes. In frame 1,
        // x = 8 has phase 16, tri 16 and its crest at row 5; where the phase is 0 the crest is at
        // row 3.
        const int phase = (x + frame * 8) % 32;
        const int tri = phase < 16 ? phase : 32 - phase; // 0..16
        const int crest = 3 + tri / 6;
        for (int y = crest; y < 32; ++y) {
            uint8_t colour = SkyTone(16 * 6 + (y - crest) * 28, x, y);
            if (y == crest) colour = kDemoWhite;
            else if (y == crest + 1) colour = kSkyFirst + 1;
            c.Set(x, y, colour);
        }
    }
    for (int g = 0; g < 3; ++g) {
        // The modulo wraps a glint that drifts past the right edge, and its second pixel is
        // wrapped separately so that it is not lost at x = 31.
        const int x = (5 + g * 11 + frame * 3) % 32, y = 10 + g * 6;
        c.Set(x, y, kSkyFirst + 2), c.Set((x + 1) % 32, y, kSkyFirst + 2);
    }
    return c;
}

Canvas PondBody(int frame) {
    Canvas c(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Bright lines where the noise is near its middle value, as with the cracks in Rock.
            // The pattern shifts 8 pixels a frame over a period of 32, in step with PondSurface.
            const int caustic = std::abs(Noise(x + frame * 8, y, 16, 32, 161) - 128);
            c.Set(x, y, caustic < 10 ? static_cast<uint8_t>(kSkyFirst + 22) : SkyTone(16 * 30 + y * 8, x, y));
        }
    return c;
}

Canvas Waterfall(int frame) {
    Canvas c(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if ((x < 2 || x > 29) && (Hash(x, (y + 32 - frame * 8) % 32, 171) & 1)) continue;
            // Multiplying x by 4 squeezes the noise into narrow streaks. Subtracting frame * 8
            // moves them down 8 rows a frame, back to the start after four; the 64 keeps the value
            // positive before the modulo. The ragged edge above moves by the same amount.
            const int streak = Noise(x * 4, (y - frame * 8 + 64) % 32, 8, 32, 173);
            uint8_t colour = SkyTone(16 * (4 + (255 - streak) / 16), x, y);
            if (streak > 200) colour = kDemoWhite;
            c.Set(x, y, colour);
        }
    return c;
}

// --- Backdrops -------------------------------------------------------------------------------

// The textured background: soft clouds in the fading part of the blue ramp.
Canvas CloudTexture() {
    Canvas c(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int n = Fractal(x, y, 64, 256, 181);
            // Noise of 70 or less gives 0 and 180 or more gives 27 * 16, the whole of the fade.
            // The index then runs backwards, so dense cloud gets entry 0 and clear parts get entry
            // 27; that is why the dither subtracts.
            const int v = std::clamp((n - 70) * 27 * 16 / 110, 0, 27 * 16);
            int i = 27 - v / 16;
            if ((v & 15) > Bayer(x, y) && i > 0) --i;
            c.Set(x, y, static_cast<uint8_t>(kTextureFadeFirst + i));
        }
    return c;
}

Canvas DuskSky() {
    Canvas c(640, 512); // as wide as the widest view: layer 7 stands still
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 640; ++x) {
            // Each band starts from the colour where the one above ends: the blue falls 22 entries
            // from 58 to 36, which is the blue used for the next mix. The colour depends on y and
            // the dither only, so tiles along a row can share numbers until stars are added.
            uint8_t colour;
            if (y < 320) {
                colour = SkyTone(16 * 58 - y * 16 * 22 / 320, x, y); // deep night to evening blue
            } else if (y < 400) {
                // Runs from 0 to 15 over the band and is compared with the dither threshold, so
                // the second colour gradually takes over from the first.
                const int t = (y - 320) * 16 / 80;
                colour = t > Bayer(x, y) ? Shade(kRampPurple, 5) : SkyTone(16 * 36, x, y);
            } else if (y < 450) {
                const int t = (y - 400) * 16 / 50;
                colour = t > Bayer(x, y) ? Shade(kRampPink, 3) : Shade(kRampPurple, 5);
            } else {
                const int t = (y - 450) * 16 / 62;
                colour = t > Bayer(x, y) ? Shade(kRampOrange, 1) : Shade(kRampPink, 3);
            }
            c.Set(x, y, colour);
        }
    Random r(191);
    for (int i = 0; i < 110; ++i) {
        const int x = r.Below(640), y = r.Below(280);
        c.Set(x, y, i % 4 ? Shade(kRampGrey, 1 + r.Below(3)) : kDemoCream);
        // Every ninth star gets four dim neighbours and looks larger.
        if (i % 9 == 0) {
            c.Set(x - 1, y, Shade(kRampGrey, 3)), c.Set(x + 1, y, Shade(kRampGrey, 3));
            c.Set(x, y - 1, Shade(kRampGrey, 3)), c.Set(x, y + 1, Shade(kRampGrey, 3));
        }
    }
    // The moon.
    c.TightDisc(480, 70, 17, Shade(kRampSand, 0));
    c.TightDisc(486, 66, 15, Shade(kRampSand, 0));
    for (auto [x, y, rr] : {std::tuple{474, 64, 3}, {483, 80, 4}, {472, 78, 2}}) c.TightDisc(x, y, rr, Shade(kRampSand, 2));
    return c;
}

// A silhouette picture: ridge(x) gives the top, paint(x, y, depth) the colour.
template <class Ridge, class Paint>
Canvas Range(int width, int height, Ridge ridge, Paint paint) {
    Canvas c(width, height);
    for (int x = 0; x < width; ++x) {
        // The ridge may lie above the picture. Drawing then starts at row 0, but depth is still
        // counted from the true ridge, so the shading is not shifted. A ridge below the picture
        // draws nothing in that column.
        const int top = ridge(x);
        for (int y = std::max(top, 0); y < height; ++y) c.Set(x, y, paint(x, y, y - top));
    }
    return c;
}

Canvas Mountains() {
    // The three noises take up to 200, 70 and 16 rows off 330, so the ridge stays between rows 44
    // and 330. Their period is the picture's width, so the right edge meets the left.
    auto ridge = [](int x) {
        return 330 - Noise1(x, 256, 1024, 201) * 200 / 255 - Noise1(x, 64, 1024, 202) * 70 / 255 -
               Noise1(x, 16, 1024, 203) * 16 / 255;
    };
    // Shading only near the ridge, so the body below repeats one tile.
    return Range(1024, 768, ridge, [&](int x, int y, int depth) -> uint8_t {
        // Snow only on peaks above row 170 and in the top 12 rows of rock. About a quarter of the
        // pixels are left out to let the rock show through.
        if (depth < 12 && ridge(x) < 170 && (Hash(x, y, 205) & 7) < 6) return depth < 3 ? kDemoWhite : kSkyFirst + 1;
        // Compares the ridge 6 pixels to either side. Adding 1018 is subtracting 6 modulo 1024,
        // which avoids a negative x and keeps the shading continuous across the wrap.
        const int rise = ridge((x + 6) % 1024) - ridge((x + 1018) % 1024); // < 0: rising to the right
        const int lit = rise < 0 && depth < 40 ? 0 : 80;
        // From depth 64 on, n is fixed at 80 + 128 = 208, so only the dither varies there.
        return Tone(kRampNavy, 2, 6, lit + std::min(depth, 64) * 2, x, y);
    });
}

Canvas Hills() {
    auto ridge = [](int x) { return 505 - Noise1(x, 256, 1024, 211) * 90 / 255 - Noise1(x, 64, 1024, 212) * 24 / 255; };
    Canvas c = Range(1024, 1280, ridge, [](int x, int y, int depth) -> uint8_t {
        // Below this depth the tone no longer depends on noise, so the lower part of the tall
        // picture falls into few distinct tiles.
        if (depth >= 96) return Tone(kRampLeaf, 5, 6, 128, x, y);
        return Tone(kRampLeaf, 2, 6, depth * 2 + Fractal(x, y, 32, 1024, 213) / 8, x, y);
    });
    // Trees along the ridge; a tree near the right edge wraps to the left one.
    Random r(215);
    for (int x = 20; x < 1024; x += 34 + r.Below(40)) {
        const int base = ridge(x) + 4, h = 16 + r.Below(16), crown = 10 + r.Below(8);
        // Each tree is drawn on a canvas of its own so that it can be copied with wrapping. Column
        // 32 of it lands on x and its bottom row on base, 4 rows below the ridge, so the trunk is
        // rooted in the hill.
        Canvas tree(64, 128);
        tree.Fill(31, 127 - h, 3, h, Shade(kRampWood, 6));
        for (int k = 0; k < 4; ++k) {
            const int cx = 32 + (k == 1 ? -crown / 2 : k == 2 ? crown / 2 : 0);
            const int cy = 127 - h - (k == 3 ? crown / 2 : 0);
            tree.TightDisc(cx, cy, crown - k, Shade(kRampLeaf, 4 + (k == 3 ? -1 : 0)));
        }
        tree.TightDisc(28, 127 - h - crown / 2, crown / 3, Shade(kRampGreen, 3));
        for (int dx = 0; dx < 64; ++dx)
            for (int dy = 0; dy < 128; ++dy)
                if (uint8_t colour = tree.At(dx, dy)) c.Set((x - 32 + dx + 1024) % 1024, base - 127 + dy, colour);
    }
    return c;
}

Canvas Clouds() {
    Canvas c(1024, 384);
    Random r(221);
    for (int k = 0; k < 7; ++k) {
        const int cx = 70 + k * 140 + r.Below(40), cy = 90 + r.Below(200), size = 18 + r.Below(20);
        // Used as a stencil: the discs and the flat base are merged with the value 1, and the
        // colours are chosen afterwards from the joined outline, so no inner edges show.
        Canvas cloud(256, 128);
        for (int p = 0; p < 6; ++p) {
            const int px = 128 + (p - 3) * size * 2 / 3 + r.Below(9), py = 80 - (p == 2 || p == 3 ? size / 2 : 0);
            cloud.TightDisc(px, py, size - std::abs(p - 2) * 3, 1);
        }
        cloud.Fill(128 - size * 2, 80, size * 4, size / 2, 1);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 256; ++x) {
                if (!cloud.At(x, y)) continue;
                // Nothing two rows higher means the pixel lies in the top two rows of the outline,
                // which are kept white.
                const bool rim = !cloud.At(x, y - 2);
                // Goes from 0 at size rows above row 80 to 96, six entries of the blue ramp, at
                // size rows below it. Each cloud thus uses the same range whatever its size.
                const int shade = rim ? 0 : std::clamp((y - 80 + size) * 16 * 6 / (size * 2), 0, 16 * 6);
                const uint8_t colour = shade < 12 ? kDemoWhite : SkyTone(shade, x, y);
                c.Set((cx - 128 + x + 1024) % 1024, cy - 80 + y, colour);
            }
    }
    return c;
}

Canvas Castle() {
    Canvas c(1024, 640);
    const uint8_t wall = Shade(kRampNavy, 7), edge = Shade(kRampNavy, 6);
    // The hill is lit by the dusk levels' lights: near the blue ramp's dark
    // end every shade of light has a colour of its own. The darkest cave
    // shade has none between it and black, so a light's soft edge on it
    // would show as a hard step.
    const uint8_t ground = kSkyLast - 5;
    auto hill = [](int x) { return 470 - Noise1(x, 256, 1024, 231) * 80 / 255; };
    for (int x = 0; x < 1024; ++x)
        for (int y = hill(x); y < 640; ++y) c.Set(x, y, ground);
    Random r(233);
    for (int k = 0; k < 4; ++k) {
        // The base lies 10 rows below the hill's line under the middle of the wall, so the wall is
        // sunk into the ground there.
        const int x0 = 40 + k * 256 + r.Below(60), w = 120 + r.Below(40), base = hill(x0 + w / 2) + 10;
        const int wall_top = base - 70 - r.Below(30);
        c.Fill(x0, wall_top, w, base - wall_top, wall);
        for (int m = x0; m < x0 + w; m += 12) c.Fill(m, wall_top - 6, 7, 6, wall);
        // The bound is drawn again at every test. t = 2 passes only when Below returns 1 and t = 3
        // never does, so there are two or three towers. Moving the call out of the loop would
        // change the random sequence and everything drawn after it.
        for (int t = 0; t < 2 + r.Below(2); ++t) {
            // Towers stand at the wall's left end, middle and right end, in that order.
            const int tx = x0 + t * (w - 24) / 2, tw = 22 + r.Below(8), top = wall_top - 40 - r.Below(50);
            c.Fill(tx, top, tw, base - top, wall);
            c.Fill(tx, top, 1, base - top, edge);
            // A pointed roof and a lit window or two.
            for (int j = 0; j < 24; ++j) c.Fill(tx + j * tw / 48, top - j, tw - 2 * (j * tw / 48), 1, edge);
            // Both draws are always made, so a skipped window does not stop the other. The lower
            // one is 22 rows down and a shade darker.
            for (int wdw = 0; wdw < 2; ++wdw)
                if (r.Chance(70)) c.Fill(tx + tw / 2 - 2, top + 14 + wdw * 22, 4, 7, Shade(kRampYellow, 1 + wdw));
        }
    }
    return c;
}

Canvas Fog() {
    Canvas c(512, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 512; ++x) {
            // Adds nothing at row 64 and takes up to 64 off towards the edges. The noise must
            // exceed 150 to show at row 64 but 214 at row 0, so the fog thins out and leaves empty
            // tiles.
            const int band = 64 - std::abs(y - 64); // thickest in the middle
            const int n = Fractal(x, y, 64, 512, 241) + band - 64;
            if (n > 150) c.Set(x, y, n > 185 ? static_cast<uint8_t>(kSkyFirst + 2) : static_cast<uint8_t>(kSkyFirst + 6));
        }
    return c;
}

Canvas Bushes() {
    Canvas c(2048, 224);
    Random r(251);
    // The layer keeps row 200 at the bottom of every view, and a standing
    // player's feet are 18 pixels below its middle: in the lowest view (100
    // lines, a split 320 x 200 screen) the leaves stay below row 174.
    for (int k = 0; k < 5; ++k) {
        // The groups are placed so that no leaf or frond reaches the left or right edge, even at
        // the largest random offsets; the picture therefore repeats without any wrapping here.
        const int cx = 150 + k * 400 + r.Below(120);
        for (int b = 0; b < 9; ++b) {
            // The highest leaf is at 199 - 23 = row 176. Larger discs or a higher centre would
            // break the limit above.
            const int bx = cx + r.Below(140) - 70, rr = 12 + r.Below(12), by = 204 - r.Below(6);
            c.TightDisc(bx, by, rr, Shade(kRampLeaf, 7));
            c.TightDisc(bx - rr / 3, by - rr / 3, rr / 3, Shade(kRampLeaf, 6));
        }
        // Fern fronds poking up.
        for (int f = 0; f < 4; ++f) {
            const int fx = cx + r.Below(160) - 80, length = 16 + r.Below(12);
            // The frond bends right by s * s / 90, at most 8 pixels, and is two pixels wide. Its
            // top is at row 214 - 27 = 187 at the highest.
            for (int s = 0; s < length; ++s) c.Set(fx + s * s / 90, 214 - s, kDemoNearBlack), c.Set(fx + s * s / 90 + 1, 214 - s, kDemoNearBlack);
        }
    }
    return c;
}

Canvas Trunk() {
    Canvas c(64, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 12; x < 52; ++x) {
            // Bark ridges running down, lit a little from the left.
            const int ridge = Noise(x * 6, y, 32, 128, 261);
            // Three steps of darkness from left to right. Later tests override this tone: high
            // ridges take the outline colour, and the two outermost columns on each side are near
            // black.
            const int light = x < 22 ? 0 : x < 40 ? 60 : 130;
            uint8_t colour = Tone(kRampWood, 5, 7, ridge / 2 + light, x, y);
            if (ridge > 200) colour = kDemoOutline;
            if (x < 14 || x > 49) colour = kDemoNearBlack;
            c.Set(x, y, colour);
        }
    return c;
}

Canvas Column() {
    Canvas c(64, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 6; x < 58; ++x) {
            // Lightest around x = 24, left of the middle, so the column looks round and lit from
            // the left. The shade reaches 6 at the right edge, and the limits below keep the pair
            // of shades within the ramp.
            int shade = 2 + std::abs(x - 24) / 8;
            // A ring every 64 rows, two light rows over four dark ones. The picture is 128 high,
            // so the rings stay evenly spaced when it repeats.
            if (y % 64 < 6) shade = y % 64 < 2 ? 1 : 5;
            uint8_t colour = Tone(kRampStone, std::min(shade, 6), std::min(shade + 1, 7), Hash(x, y, 271) & 255, x, y);
            if (x < 8 || x > 55) colour = kDemoNearBlack;
            c.Set(x, y, colour);
        }
    return c;
}

// The exit's gate: a green board reading EXIT with an arrow down, on two
// posts. Tiles of the level, not an object, so no game mode leaves it out.
Canvas ExitGate() {
    Canvas c(64, 96);
    for (int x : {6, 54}) {
        c.Fill(x, 24, 4, 72, Shade(kRampWood, 4));
        c.Fill(x, 24, 1, 72, Shade(kRampWood, 2));
    }
    // Each rectangle covers all but the rim of the one before, so they must be drawn from the
    // outside in.
    c.Rect(0, 0, 63, 27, kDemoNearBlack);
    c.Rect(1, 1, 62, 26, Shade(kRampGreen, 5));
    c.Rect(2, 2, 61, 12, Shade(kRampGreen, 4));
    const std::string word = "EXIT";
    const int scale = 2, x0 = (64 - (demo::TextColumns(word) - 1) * scale) / 2, y0 = 4;
    for (size_t i = 0; i < word.size(); ++i)
        for (int col = 0; col < 5; ++col)
            for (int row = 0; row < 7; ++row) {
                if (!demo::FontPixel(word[i], col, row)) continue;
                const int x = x0 + (int(i) * 6 + col) * scale, y = y0 + row * scale;
                // The shadow reaches only to the right and downwards, to cells the loops visit
                // later. A lit cell there is painted over it, so shadows never cut into the
                // letters.
                c.Fill(x + 1, y + 1, scale, scale, kDemoNearBlack);
                c.Fill(x, y, scale, scale, Shade(kRampYellow, 1));
            }
    // The arrow points down at the way out.
    c.Polygon({27, 19, 36, 19, 36, 22, 40, 22, 31, 27, 23, 22, 27, 22}, Shade(kRampYellow, 1));
    return c;
}

// draw is called with 0 to count - 1 and must accept all of them; Torch and Crystal index tables
// of four. Equal frames get the same tile number but keep their places in the list, so the timing
// is unchanged.
AnimatedFrames Frames(Sheet* sheet, int count, Canvas (*draw)(int), bool solid_none = true) {
    AnimatedFrames a;
    for (int f = 0; f < count; ++f) a.frames.push_back(solid_none ? sheet->Decor(draw(f)) : sheet->Solid(draw(f)));
    return a;
}

} // namespace

// Clears and refills both out and t. Tile numbers follow the order of the calls below, so
// inserting a tile shifts the later ones. Returns false with a message in error when there are too
// many tiles; error is not touched on success.
bool BuildDemoTileset(TilesetDescription* out, DemoTiles* t, std::string* error) {
    *t = DemoTiles{};
    out->title = "Demo Tiles";
    DemoPalette(out->palette);
    Sheet sheet(out);

    // Ground: the surface is the tile's top row; slopes meet it at their ends.
    t->grass = sheet.Add(Grass(false), MaskFromRow(1));
    // The picture's own mask leaves out the rounded corner. Combining it with row 1 keeps the
    // standing height equal to the plain grass tile, where the blades on row 0 are not solid.
    t->grass_end = sheet.Add(Grass(true), MaskAnd(MaskOf(Grass(true)), MaskFromRow(1)));
    for (int v = 0; v < 3; ++v) t->dirt[v] = sheet.Add(Dirt(v), FullMask());
    {
        Canvas c = Dirt(0);
        const Canvas rock = Rock(0);
        // The border runs between rows 6 and 21 and has a period of 32. Both parts use the plain
        // variants, so the tile joins dirt above and rock below.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (y > 14 + (Noise1(x, 8, 32, 301) - 128) / 16) c.Set(x, y, rock.At(x, y));
        t->dirt_to_rock = sheet.Add(c, FullMask());
    }
    auto s45 = [](int x) { return 31 - x; };
    auto s22_low = [](int x) { return 31 - x / 2; };
    // Continues s22_low: that one falls from row 31 to row 16, and this one from 15 to 0, so the
    // two tiles side by side form one even slope.
    auto s22_high = [](int x) { return 15 - x / 2; };
    t->slope45 = sheet.Add(Slope(s45, kRampCave, true), MaskBelow(s45));
    t->slope22_low = sheet.Add(Slope(s22_low, kRampCave, true), MaskBelow(s22_low));
    t->slope22_high = sheet.Add(Slope(s22_high, kRampCave, true), MaskBelow(s22_high));

    // Rock and caves.
    for (int v = 0; v < 4; ++v) t->rock[v] = sheet.Add(Rock(v), FullMask());
    for (int v = 0; v < 2; ++v) t->cave_back[v] = sheet.Decor(CaveBack(v));
    // The drawn edge varies between rows 5 and 7, but the mask starts at row 6 all along, so
    // walking on it is level.
    auto floor_line = [](int x) { return 5 + Noise1(x, 8, 32, 311) / 86; };
    auto ceiling_line = [](int x) {
        // Drips at x = 5, 16 and 27, 6 rows long with 3 on either side.
        const int drip = (x % 11 == 5) ? 6 : (x % 11 == 4 || x % 11 == 6) ? 3 : 0;
        return 20 + Noise1(x, 8, 32, 313) / 64 + drip;
    };
    auto wall_line = [](int y) { return 18 + Noise1(y, 8, 32, 315) / 64; };
    t->cave_floor = sheet.Add(CavePiece([&](int x, int y) { return y >= floor_line(std::clamp(x, 0, 31)); }, 0),
                              MaskFromRow(6));
    // The whole tile is solid, including the back wall visible below the drips, so the uneven edge
    // has no effect on collision.
    t->cave_ceiling = sheet.Add(CavePiece([&](int x, int y) { return y < ceiling_line(std::clamp(x, 0, 31)); }, 0),
                                MaskFromRow(0));
    {
        // The same test draws the rock and fills the mask, so collision follows the uneven wall
        // exactly.
        auto inside = [&](int x, int y) { return x < wall_line(std::clamp(y, 0, 31)); };
        // Solid only where the rock is.
        Mask m(32, 0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (inside(x, y)) m[y] |= 1u << x;
        t->cave_wall = sheet.Add(CavePiece(inside, 0), m);
        // Rock only where both the wall and the ceiling, lowered by 4 rows, would have it.
        auto corner = [&](int x, int y) {
            return x < wall_line(std::clamp(y, 0, 31)) && y < ceiling_line(std::clamp(x, 0, 31)) + 4;
        };
        Mask cm(32, 0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (corner(x, y)) cm[y] |= 1u << x;
        t->cave_corner = sheet.Add(CavePiece(corner, 0), cm);
    }
    {
        auto inside = [&](int x, int y) { return y >= s45(x); };
        t->cave_slope45 = sheet.Add(CavePiece(inside, 1), MaskBelow(s45));
    }

    // Masonry.
    t->brick = sheet.Add(Bricks(2, Shade(kRampStone, 5)), FullMask());
    {
        Canvas c = Bricks(2, Shade(kRampStone, 5));
        // The gap takes x 10 to 21. Next to each other, the tiles join their outer parts into
        // blocks 20 wide. The gap is cleared before Solid is called, so it is open in the mask
        // too.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool gap = x >= 10 && x < 22;
                if (gap) c.Set(x, y, 0);
                else c.Set(x, y, y < 2 ? Shade(kRampStone, 1) : Tone(kRampStone, 2, 4, Hash(x, y, 321) & 255, x, y));
            }
        t->brick_top = sheet.Solid(c);
    }
    const Canvas back = Bricks(5, kDemoNearBlack);
    t->brick_back = sheet.Decor(back);
    t->brick_window = sheet.Decor(Window(back));
    t->pillar = sheet.Decor(Pillar(back));
    t->basin_back = sheet.Decor(BasinBack());
    t->stone_block = sheet.Add(StoneBlock(), FullMask());
    {
        // Solid in its top rows only, so a player can stand on it.
        Mask m(32, 0);
        // All three plank tiles share this mask, so the standing height is the same whatever is
        // behind the board. The pictures differ, so each still has its own number.
        for (int y = 2; y < 8; ++y) m[y] = 0xFFFFFFFFu;
        t->plank = sheet.Add(Plank(), m);
        Canvas on_brick = back, on_basin = BasinBack();
        on_brick.Blit(Plank(), 0, 0);
        on_basin.Blit(Plank(), 0, 0);
        t->plank_on_brick = sheet.Add(on_brick, m);
        t->plank_on_basin = sheet.Add(on_basin, m);
    }
    {
        Canvas c = StoneBlock();
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // Cuts the block along the line used for the mask, then lays two light rows on the
                // cut to replace the block's own edge there.
                if (y < s45(x)) c.Set(x, y, 0);
                else if (y <= s45(x) + 1) c.Set(x, y, Shade(kRampStone, 0));
            }
        t->stone_slope45 = sheet.Add(c, MaskBelow(s45));
    }

    // Decoration.
    for (int v = 0; v < 2; ++v) t->tuft[v] = sheet.Decor(Tuft(v));
    t->flower = sheet.Decor(Flower(0));
    t->flower_sway = sheet.Decor(Flower(1));
    t->mushroom = sheet.Decor(Mushroom());
    t->fern = sheet.Decor(Fern());
    t->stalagmite = sheet.Decor(Stalagmite(false));
    t->stalactite = sheet.Decor(Stalagmite(true));
    t->vine = sheet.Decor(Vine());
    t->sign = sheet.Decor(Sign());
    t->exit_gate = sheet.Cut(ExitGate());
    t->bones = sheet.Decor(Bones());

    // Animation frames.
    t->torch = Frames(&sheet, 4, Torch);
    t->crystal = Frames(&sheet, 4, Crystal);
    t->pond_surface = Frames(&sheet, 4, PondSurface);
    t->pond_body = Frames(&sheet, 4, PondBody);
    t->waterfall = Frames(&sheet, 4, Waterfall);
    // The still flower, the right sway and the left sway; the first two reuse the tiles already in
    // the sheet.
    t->flowers.frames = {t->flower, t->flower_sway, sheet.Decor(Flower(-1))};

    // Backdrops.
    t->texture = sheet.Cut(CloudTexture());
    t->dusk_sky = sheet.Cut(DuskSky());
    t->mountains = sheet.Cut(Mountains());
    t->hills = sheet.Cut(Hills());
    t->clouds = sheet.Cut(Clouds());
    t->castle = sheet.Cut(Castle());
    t->fog = sheet.Cut(Fog());
    t->bushes = sheet.Cut(Bushes());
    t->trunk = sheet.Cut(Trunk());
    t->column = sheet.Cut(Column());

    t->translucent = t->waterfall.frames;
    // Tile 0 is skipped because it is the shared blank tile, used wherever a picture is empty and
    // not only in the fog.
    for (uint16_t v : t->fog.tiles)
        if (v) t->translucent.push_back(v);
    t->caption = {t->grass, t->brick, t->torch.frames[0], t->crystal.frames[0], t->flower, t->mushroom};

    // Room is left for the animated tile slots above the static tiles.
    if (out->tiles.size() > 1024 - 32) {
        *error = "the demo tileset has " + std::to_string(out->tiles.size()) + " tiles; at most 992 fit";
        // out and t are already filled at this point, so the caller must go by the return value.
        // The 992 in the message is 1024 - 32 written out and has to change with the test.
        return false;
    }
    return true;
}

} // namespace demo_world

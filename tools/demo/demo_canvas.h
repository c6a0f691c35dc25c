// The demo data's drawing kit: an 8-bit canvas, colours matched to the demo
// palette, the demo's bitmap font and small deterministic hashes. The
// animation library, the films and pictures, and the tileset all draw with it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/writer.h"

namespace demo {

// --- Colours ---------------------------------------------------------------------------------

struct Rgb {
    int r, g, b;
};
Rgb Mix(Rgb a, Rgb b, double t);

// The demo palette entry nearest to a colour (through a 32 x 32 x 32 cache).
uint8_t Colour(Rgb c);
// Ordered dither threshold 0..15 of a pixel (4 x 4).
int Bayer(int x, int y);
// Colour() with the ordered dither at pixel (x, y), so gradients blend.
uint8_t DitheredColour(Rgb c, int x, int y);

// --- Canvas ----------------------------------------------------------------------------------

// An 8-bit picture; index 0 is transparent. Pixels outside read as 0 and
// writes outside are dropped.
struct Canvas {
    Canvas() = default;
    // Never empty: at least 1 x 1.
    Canvas(int w, int h, uint8_t fill = 0);

    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint8_t At(int x, int y) const { return Inside(x, y) ? pixels[size_t(y) * width + x] : 0; }
    void Set(int x, int y, uint8_t c) {
        if (Inside(x, y)) pixels[size_t(y) * width + x] = c;
    }

    // Rectangles: corners (x0, y0) and (x1, y1) both included, in any order ...
    void Rect(int x0, int y0, int x1, int y1, uint8_t c);
    // ... or w x h pixels from (x, y).
    void Fill(int x, int y, int w, int h, uint8_t c);
    // Only the one-pixel edge of the rectangle Rect would fill.
    void Border(int x0, int y0, int x1, int y1, uint8_t c);

    // Ellipses and discs come in three roundings. Ellipse reaches half a pixel
    // past the radii (radius 0 is one pixel), so small ones look round:
    void Ellipse(int cx, int cy, int rx, int ry, uint8_t c);
    // TightEllipse ends exactly at the radii (single-pixel tips; radii of 0 or
    // less draw nothing):
    void TightEllipse(int cx, int cy, int rx, int ry, uint8_t c);
    void TightDisc(int cx, int cy, int r, uint8_t c) { TightEllipse(cx, cy, r, r, c); }
    // FillCircle takes every pixel whose centre lies within radius of (cx, cy).
    void FillCircle(double cx, double cy, double radius, uint8_t c);
    // An Ellipse lit from the upper left: shades 1 (highlight) to 6 of the ramp.
    void Ball(int cx, int cy, int rx, int ry, uint8_t ramp);

    void Line(int x0, int y0, int x1, int y1, uint8_t c, int thickness = 1);
    void Polygon(const std::vector<int>& xy, uint8_t c); // x0, y0, x1, y1, ...

    // Rows shaded down one ramp from shade `top` to shade `bottom`, only over
    // pixels already drawn in colour `where` (or over every drawn pixel, 0).
    void ShadeRows(uint8_t ramp, int top, int bottom, uint8_t where);
    // The rows y0..y1-1 from top to bottom colour, dithered, over the full width.
    void Gradient(int y0, int y1, Rgb top, Rgb bottom);
    // Every transparent pixel next to a drawn one (4 neighbours) takes c.
    void Outline(uint8_t c);

    // Copies another canvas onto this one at (x, y), skipping transparent pixels.
    void Blit(const Canvas& src, int x, int y);
    // The picture turned by the angle (radians, about its centre), nearest pixel.
    Canvas Rotated(double angle) const;
    Canvas MirroredX() const;
    // Every pixel drawn as a factor x factor block.
    Canvas Scaled(int factor) const;

    // The 32 x 32 piece at tile column tile_x, row tile_y, and back.
    Bytes Tile(int tile_x, int tile_y) const;
    static Canvas FromTile(const Bytes& tile);

    int width = 0, height = 0;
    Bytes pixels;
};

// --- Font ------------------------------------------------------------------------------------

// A glyph cell is 11 rows: two for accents over capitals, seven from the
// capital top down to the base line, two for descenders.
constexpr int kGlyphRows = 11;
constexpr int kGlyphBodyTop = 2;
// One glyph of the demo font; width 0 means the code has none. Space is an
// empty glyph 3 wide.
struct Glyph {
    int width = 0;
    bool on[kGlyphRows][8] = {};
};
// Codes are Windows-1252; accented letters are composed from their base.
Glyph GlyphBitmap(int code);

// The same font as a block font: capitals, digits and signs in a fixed 5 x 7
// cell (lower case draws as capitals, characters without a glyph as spaces),
// with heavier dots and dashes that read at large scales. A letter takes 6
// columns with its gap.
bool FontPixel(char c, int column, int row);
int TextColumns(const std::string& text);

// --- Hashes ----------------------------------------------------------------------------------

// Spreads every input bit over the whole word.
uint32_t Scramble(uint32_t h);
// Small deterministic hashes for picking variations and noise lattices.
uint32_t Mix32(uint32_t a, uint32_t b = 0);
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed);

} // namespace demo

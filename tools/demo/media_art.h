// Drawing helpers for the demo set's pictures and films: an 8-bit canvas,
// colours matched to the demo palette with an ordered dither, a small block
// font and masks to build outlined titles from.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/writer.h"

namespace demo_media {

struct Rgb {
    int r, g, b;
};
Rgb Mix(Rgb a, Rgb b, double t);

// The demo palette entry nearest to a colour (through a 32 x 32 x 32 cache).
uint8_t Colour(Rgb c);
// The same with a 4 x 4 ordered dither at pixel (x, y), so gradients blend.
uint8_t DitheredColour(Rgb c, int x, int y);

struct Canvas {
    Canvas(int w, int h, uint8_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    void Set(int x, int y, uint8_t c) {
        if (Inside(x, y)) pixels[size_t(y) * width + x] = c;
    }
    uint8_t Get(int x, int y) const { return Inside(x, y) ? pixels[size_t(y) * width + x] : 0; }
    void FillRect(int x0, int y0, int x1, int y1, uint8_t c); // x1, y1 excluded
    void FillCircle(double cx, double cy, double radius, uint8_t c);
    // The rows y0..y1-1 from top to bottom colour, dithered.
    void Gradient(int y0, int y1, Rgb top, Rgb bottom);

    int width, height;
    Bytes pixels;
};

// A one-bit picture: text, shapes grown for outlines.
struct Mask {
    Mask(int w = 0, int h = 0) : width(w), height(h), on(size_t(w) * h, 0) {}
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && on[size_t(y) * width + x]; }
    void Put(int x, int y) {
        if (x >= 0 && y >= 0 && x < width && y < height) on[size_t(y) * width + x] = 1;
    }
    int width, height;
    std::vector<uint8_t> on;
};

// The 5 x 7 block font: capitals, digits and a little punctuation (other
// characters draw as spaces). A letter takes 6 columns with its gap.
bool FontPixel(char c, int column, int row);
int TextColumns(const std::string& text);
// Each font pixel a scale x scale block, with a margin of pad pixels around.
Mask TextMask(const std::string& text, int scale, int pad = 0);
// Every pixel within radius of a set pixel.
Mask Grow(const Mask& mask, int radius);

// Draws mask pixels at (x, y): the colour of each comes from fill(mask x, mask y).
template <class Fill>
void Stamp(Canvas& canvas, const Mask& mask, int x, int y, Fill fill) {
    for (int my = 0; my < mask.height; ++my)
        for (int mx = 0; mx < mask.width; ++mx)
            if (mask.on[size_t(my) * mask.width + mx]) canvas.Set(x + mx, y + my, fill(mx, my));
}

// A title as the menus and films show it: gradient letters with a dark
// outline and a drop shadow, on index 0 (the demo colours are never 0).
Canvas TitleImage(const std::string& text, int scale, Rgb top_colour, Rgb bottom_colour, Rgb outline_colour);
// Draws the non-zero pixels of image centred on (cx, cy), zoomed (1 = its size).
void StampScaled(Canvas& canvas, const Canvas& image, int cx, int cy, double zoom);
// Plain text in one colour, centred on centre_x.
void DrawCentredText(Canvas& canvas, const std::string& text, int centre_x, int top, int scale, uint8_t colour);

// The picture resource form the screens read: u32 width, u32 height, u32
// unused, 256 palette entries (red, green, blue, flags), then the pixels.
Bytes MenuPicture(const Canvas& canvas, const uint8_t palette[256][4]);

// Small deterministic hash for scattering stars and noise.
uint32_t Hash(uint32_t x);

} // namespace demo_media

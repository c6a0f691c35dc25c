// Drawing helpers for the demo set's pictures and films: masks to build
// outlined titles from the block font, and the menu picture form.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo/demo_canvas.h"
#include "tools/writer.h"

namespace demo_media {

using demo::Canvas;
using demo::Colour;
using demo::DitheredColour;
using demo::FontPixel;
using demo::Mix;
using demo::Rgb;
using demo::TextColumns;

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

// Each font pixel a scale x scale block, with a margin of pad pixels around.
Mask TextMask(const std::string& text, int scale, int pad = 0);
// TextMask for Windows-1252 text: the accented capitals come from the glyph
// font, their accents in the two rows above the capital top, so the capital
// top lies pad + 2 x scale rows down the mask (ASCII draws as TextMask).
Mask AccentedTextMask(const std::string& text, int scale, int pad = 0);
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
uint32_t NoiseHash(uint32_t x);

} // namespace demo_media

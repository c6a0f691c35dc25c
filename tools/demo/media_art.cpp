/*
 * Turns block-font text into one-bit masks, and paints masks and scaled pictures onto palette
 * canvases. A title passes from text to mask to grown outline, then is stamped as shadow, edge and
 * letters, each covering part of the one before, so that order matters. Index 0 counts as empty
 * when one canvas is drawn over another. None of the functions keeps state of its own.
 */
#include "tools/demo/media_art.h"

#include <algorithm>
#include <cmath>

namespace demo_media {

// A character takes 6 font columns, 5 of them drawn. With scale 2 and pad 3 the second character
// starts at x = 3 + 6 * 2 = 15.
Mask TextMask(const std::string& text, int scale, int pad) {
    Mask m(TextColumns(text) * scale + 2 * pad, 7 * scale + 2 * pad);
    for (size_t i = 0; i < text.size(); ++i)
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (FontPixel(text[i], col, row))
                    for (int y = 0; y < scale; ++y)
                        for (int x = 0; x < scale; ++x)
                            m.Put(pad + (static_cast<int>(i) * 6 + col) * scale + x, pad + row * scale + y);
    return m;
}

Mask AccentedTextMask(const std::string& text, int scale, int pad) {
    const int top = pad + 2 * scale;
    Mask m(TextColumns(text) * scale + 2 * pad, 9 * scale + 2 * pad);
    auto put = [&](size_t i, int col, int row) {
        for (int y = 0; y < scale; ++y)
            for (int x = 0; x < scale; ++x)
                m.Put(pad + (static_cast<int>(i) * 6 + col) * scale + x, top + row * scale + y);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, an accented byte would be negative and pass the ASCII test below.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 128) {
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (FontPixel(static_cast<char>(c), col, row)) put(i, col, row);
            continue;
        }
        // Narrow glyphs sit in the middle of the 5-column cell, as the block font's do.
        const demo::Glyph g = demo::GlyphBitmap(c);
        const int shift = (5 - g.width) / 2;
        // Accent rows come out negative here, which puts them in the space that top keeps free
        // above the capitals.
        for (int row = 0; row < demo::kGlyphBodyTop + 7; ++row)
            for (int col = 0; col < g.width; ++col)
                if (g.on[row][col]) put(i, col + shift, row - demo::kGlyphBodyTop);
    }
    return m;
}

// The result has the mask's size and Put drops what falls outside, so the mask needs a margin of
// at least radius. Writing to a second mask keeps new pixels from growing in turn.
Mask Grow(const Mask& mask, int radius) {
    Mask out(mask.width, mask.height);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            if (!mask.At(x, y)) continue;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx)
                    if (dx * dx + dy * dy <= radius * radius) out.Put(x + dx, y + dy);
        }
    return out;
}

// The shadow is the outline moved by shadow, so it reaches border + shadow past the letters, which
// is what pad reserves: 2 + 2 = 4 at scale 4.
Canvas TitleImage(const std::string& text, int scale, Rgb top_colour, Rgb bottom_colour, Rgb outline_colour) {
    const int border = std::max(1, scale / 2);
    const int shadow = std::max(1, scale / 2);
    const int pad = border + shadow;
    Mask letters = TextMask(text, scale, pad);
    Mask outline = Grow(letters, border);
    Canvas image(letters.width, letters.height, 0);
    const uint8_t shadow_colour = Colour({16, 12, 24});
    Stamp(image, outline, shadow, shadow, [&](int, int) { return shadow_colour; });
    const uint8_t edge = Colour(outline_colour);
    Stamp(image, outline, 0, 0, [&](int, int) { return edge; });
    Stamp(image, letters, 0, 0, [&](int x, int y) {
        double t = double(y - pad) / std::max(1, 7 * scale - 1);
        // A lighter band on the upper edge of each letter row gives it some relief.
        Rgb c = Mix(top_colour, bottom_colour, t);
        // True where the pixel border rows higher is not part of a letter.
        if (!letters.At(x, y - border)) c = Mix(c, {255, 255, 255}, 0.45);
        return DitheredColour(c, x, y);
    });
    return image;
}

// Samples the nearest source pixel; at zoom 0.5 that is every second one. The early return also
// keeps zero out of the divisions.
void StampScaled(Canvas& canvas, const Canvas& image, int cx, int cy, double zoom) {
    if (zoom <= 0) return;
    const int w = static_cast<int>(image.width * zoom), h = static_cast<int>(image.height * zoom);
    const int x0 = cx - w / 2, y0 = cy - h / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t p = image.At(static_cast<int>(x / zoom), static_cast<int>(y / zoom));
            if (p) canvas.Set(x0 + x, y0 + y, p);
        }
}

void DrawCentredText(Canvas& canvas, const std::string& text, int centre_x, int top, int scale, uint8_t colour) {
    Mask m = TextMask(text, scale);
    Stamp(canvas, m, centre_x - m.width / 2, top, [&](int, int) { return colour; });
}

// The pixels start at byte 12 + 256 * 4 = 1036.
Bytes MenuPicture(const Canvas& canvas, const uint8_t palette[256][4]) {
    ByteWriter w;
    w.U32(static_cast<uint32_t>(canvas.width));
    w.U32(static_cast<uint32_t>(canvas.height));
    w.U32(0);
    w.Append(palette, 1024);
    w.Append(canvas.pixels);
    return w.Take();
}

// Each step can be undone, so different inputs never share a result; 0 stays 0.
uint32_t NoiseHash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

} // namespace demo_media

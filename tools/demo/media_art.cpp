#include "tools/demo/media_art.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/demo/demo_palette.h"

namespace demo_media {

namespace {

struct Glyph {
    char c;
    const char* rows[7];
};

// clang-format off
const Glyph kFont[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {" ### ", "#    ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "    #", " ### "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {',', {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
    {'\'', {"  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "}},
    {'-', {"     ", "     ", "     ", " ### ", "     ", "     ", "     "}},
    {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
    {'&', {" ##  ", "#  # ", "# #  ", " #   ", "# # #", "#  # ", " ## #"}},
    {'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
    {'(', {"   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "}},
    {')', {" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "}},
    {'<', {"   # ", "  #  ", " #   ", "#    ", " #   ", "  #  ", "   # "}},
    {'>', {" #   ", "  #  ", "   # ", "    #", "   # ", "  #  ", " #   "}},
};
// clang-format on

const Glyph* FindGlyph(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& g : kFont)
        if (g.c == c) return &g;
    return nullptr;
}

struct ColourCacheTable {
    ColourCacheTable() {
        for (int r = 0; r < 32; ++r)
            for (int g = 0; g < 32; ++g)
                for (int b = 0; b < 32; ++b)
                    cells[(r << 10) | (g << 5) | b] = DemoColour(static_cast<uint8_t>(r << 3 | 4),
                                                                 static_cast<uint8_t>(g << 3 | 4),
                                                                 static_cast<uint8_t>(b << 3 | 4));
    }
    std::array<uint8_t, 32768> cells;
};

int Clamp255(int v) { return std::clamp(v, 0, 255); }

} // namespace

Rgb Mix(Rgb a, Rgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {static_cast<int>(std::lround(a.r + (b.r - a.r) * t)), static_cast<int>(std::lround(a.g + (b.g - a.g) * t)),
            static_cast<int>(std::lround(a.b + (b.b - a.b) * t))};
}

uint8_t Colour(Rgb c) {
    // Built on first use: the palette is fixed for the whole run.
    static const ColourCacheTable table;
    return table.cells[(Clamp255(c.r) >> 3 << 10) | (Clamp255(c.g) >> 3 << 5) | (Clamp255(c.b) >> 3)];
}

uint8_t DitheredColour(Rgb c, int x, int y) {
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    int d = (kBayer[y & 3][x & 3] - 8) * 3; // -24..21
    return Colour({c.r + d, c.g + d, c.b + d});
}

void Canvas::FillRect(int x0, int y0, int x1, int y1, uint8_t c) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, width), y1 = std::min(y1, height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) pixels[size_t(y) * width + x] = c;
}

void Canvas::FillCircle(double cx, double cy, double radius, uint8_t c) {
    int y0 = static_cast<int>(std::floor(cy - radius)), y1 = static_cast<int>(std::ceil(cy + radius));
    int x0 = static_cast<int>(std::floor(cx - radius)), x1 = static_cast<int>(std::ceil(cx + radius));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (dx * dx + dy * dy <= radius * radius) Set(x, y, c);
        }
}

void Canvas::Gradient(int y0, int y1, Rgb top, Rgb bottom) {
    y0 = std::max(y0, 0), y1 = std::min(y1, height);
    for (int y = y0; y < y1; ++y) {
        Rgb c = Mix(top, bottom, y1 - y0 > 1 ? double(y - y0) / (y1 - y0 - 1) : 0);
        for (int x = 0; x < width; ++x) pixels[size_t(y) * width + x] = DitheredColour(c, x, y);
    }
}

bool FontPixel(char c, int column, int row) {
    const Glyph* g = FindGlyph(c);
    return g && column >= 0 && column < 5 && row >= 0 && row < 7 && g->rows[row][column] == '#';
}

int TextColumns(const std::string& text) { return text.empty() ? 0 : static_cast<int>(text.size()) * 6 - 1; }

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
        if (!letters.At(x, y - border)) c = Mix(c, {255, 255, 255}, 0.45);
        return DitheredColour(c, x, y);
    });
    return image;
}

void StampScaled(Canvas& canvas, const Canvas& image, int cx, int cy, double zoom) {
    if (zoom <= 0) return;
    const int w = static_cast<int>(image.width * zoom), h = static_cast<int>(image.height * zoom);
    const int x0 = cx - w / 2, y0 = cy - h / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t p = image.Get(static_cast<int>(x / zoom), static_cast<int>(y / zoom));
            if (p) canvas.Set(x0 + x, y0 + y, p);
        }
}

void DrawCentredText(Canvas& canvas, const std::string& text, int centre_x, int top, int scale, uint8_t colour) {
    Mask m = TextMask(text, scale);
    Stamp(canvas, m, centre_x - m.width / 2, top, [&](int, int) { return colour; });
}

Bytes MenuPicture(const Canvas& canvas, const uint8_t palette[256][4]) {
    ByteWriter w;
    w.U32(static_cast<uint32_t>(canvas.width));
    w.U32(static_cast<uint32_t>(canvas.height));
    w.U32(0);
    w.Append(palette, 1024);
    w.Append(canvas.pixels);
    return w.Take();
}

uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

} // namespace demo_media

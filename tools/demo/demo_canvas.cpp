// The demo data's drawing kit.
#include "tools/demo/demo_canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tools/demo/demo_palette.h"

namespace demo {
namespace {

// Draws into 8-bit images of palette indices and supplies the bitmaps of the demo fonts. RGB
// colours become indices through a table of 32 steps per channel that is built once, and the shape
// methods then write those indices into a canvas. Index 0 counts as empty when canvases are
// copied, shaded or outlined. Glyphs come from rows of text, with accented letters put together on
// request from a base letter and a two-row mark. The hashes at the end depend on their arguments
// alone, so anything drawn from them repeats exactly.
struct ColourCacheTable {
    ColourCacheTable() {
        // Each cell stands for a bucket of 8 values per channel and asks for the colour near the
        // bucket's middle: r = 3 gives 3 << 3 | 4 = 28 for the values 24..31. Using the lower
        // bound instead would make every match slightly too dark.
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

// Glyphs are written from the capital top; each row string is the glyph's width.
struct GlyphRows {
    // An int, because the codes run past 127, where a signed char would turn negative and never
    // match.
    int code;
    // Rows left out of an initializer become null, which is how FromRows finds the end. The first
    // seven must be present, since FontPixel reads them without a null check, and all rows of a
    // glyph should be as wide as the first, which sets the width.
    const char* rows[9]; // 7 body rows, then up to 2 descender rows (null: none)
};

// clang-format off
const GlyphRows kGlyphs[] = {
    {'!', {"#", "#", "#", "#", "#", ".", "#"}},
    {'"', {"#.#", "#.#", "...", "...", "...", "...", "..."}},
    {'#', {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."}},
    {'$', {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
    {'&', {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"}},
    {'\'', {"#", "#", ".", ".", ".", ".", "."}},
    {'(', {"..#", ".#.", "#..", "#..", "#..", ".#.", "..#"}},
    {')', {"#..", ".#.", "..#", "..#", "..#", ".#.", "#.."}},
    {'*', {".....", "#.#.#", ".###.", "#####", ".###.", "#.#.#", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {',', {"..", "..", "..", "..", "..", ".#", ".#", "#.", ".."}},
    {'-', {"....", "....", "....", "####", "....", "....", "...."}},
    {'.', {".", ".", ".", ".", ".", ".", "#"}},
    {'/', {"....#", "...#.", "...#.", "..#..", ".#...", ".#...", "#...."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {':', {".", ".", "#", ".", ".", "#", "."}},
    {';', {"..", "..", ".#", "..", "..", ".#", ".#", "#.", ".."}},
    {'<', {"...#", "..#.", ".#..", "#...", ".#..", "..#.", "...#"}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {'>', {"#...", ".#..", "..#.", "...#", "..#.", ".#..", "#..."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'@', {".###.", "#...#", "#.###", "#.#.#", "#.###", "#....", ".###."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'[', {"##", "#.", "#.", "#.", "#.", "#.", "##"}},
    {'\\', {"#....", ".#...", ".#...", "..#..", "...#.", "...#.", "....#"}},
    {']', {"##", ".#", ".#", ".#", ".#", ".#", "##"}},
    // The HUD's counter of the unlimited weapon reads "x^": the font draws it as infinity.
    {'^', {".......", ".......", ".#...#.", "#.#.#.#", "#..#..#", "#.#.#.#", ".#...#."}},
    {'_', {".....", ".....", ".....", ".....", ".....", ".....", ".....", "#####", "....."}},
    {'`', {"#.", ".#", "..", "..", "..", "..", ".."}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'b', {"#....", "#....", "####.", "#...#", "#...#", "#...#", "####."}},
    {'c', {"....", "....", ".###", "#...", "#...", "#...", ".###"}},
    {'d', {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'f', {"..##", ".#..", "####", ".#..", ".#..", ".#..", ".#.."}},
    {'g', {".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
    {'h', {"#....", "#....", "####.", "#...#", "#...#", "#...#", "#...#"}},
    {'i', {"#", ".", "#", "#", "#", "#", "#"}},
    {'j', {"..#", "...", "..#", "..#", "..#", "..#", "..#", "..#", "##."}},
    {'k', {"#...", "#...", "#..#", "#.#.", "##..", "#.#.", "#..#"}},
    {'l', {"#.", "#.", "#.", "#.", "#.", "#.", ".#"}},
    {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#...#"}},
    {'n', {".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#"}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'p', {".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."}},
    {'q', {".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", "....#"}},
    {'r', {"....", "....", "#.##", "##..", "#...", "#...", "#..."}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
    {'t', {".#..", ".#..", "####", ".#..", ".#..", ".#..", "..##"}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#...#", ".####"}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}},
    {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
    {'y', {".....", ".....", "#...#", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
    {'z', {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"}},
    {'{', {"..#", ".#.", ".#.", "#..", ".#.", ".#.", "..#"}},
    {'|', {"#", "#", "#", "#", "#", "#", "#", "#", "."}},
    {'}', {"#..", ".#.", ".#.", "..#", ".#.", ".#.", "#.."}},
    {'~', {".....", ".....", ".#...", "#.#.#", "...#.", ".....", "....."}},
    {127, {"#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"}},
    // Windows-1252 and Latin-1 signs of their own.
    {128, {"..###", ".#...", "####.", ".#...", "####.", ".#...", "..###"}},  // euro
    {133, {".....", ".....", ".....", ".....", ".....", ".....", "#.#.#"}},  // ellipsis
    {145, {".#", "#.", "#.", "..", "..", "..", ".."}},
    {146, {".#", ".#", "#.", "..", "..", "..", ".."}},
    {147, {".#.#", "#.#.", "#.#.", "....", "....", "....", "...."}},
    {148, {".#.#", ".#.#", "#.#.", "....", "....", "....", "...."}},
    {150, {"....", "....", "....", "####", "....", "....", "...."}},
    {151, {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {161, {"#", ".", "#", "#", "#", "#", "#"}},
    {163, {"..##.", ".#..#", ".#...", "###..", ".#...", ".#...", "#####"}},
    {171, {".....", "..#.#", ".#.#.", "#.#..", ".#.#.", "..#.#", "....."}},
    {176, {".#.", "#.#", ".#.", "...", "...", "...", "..."}},
    {187, {".....", "#.#..", ".#.#.", "..#.#", ".#.#.", "#.#..", "....."}},
    {191, {"..#..", ".....", "..#..", ".#...", "#....", "#...#", ".###."}},
    {198, {".####", "#.#..", "#.#..", "#####", "#.#..", "#.#..", "#.###"}},
    {215, {".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "....."}},
    {216, {".###.", "#..##", "#.#.#", "#.#.#", "#.#.#", "##..#", ".###."}},
    {223, {".##..", "#..#.", "#..#.", "#.#..", "#..#.", "#...#", "#.##."}},
    {230, {".....", ".....", "##.#.", "..#.#", ".####", "#.#..", ".#.##"}},
    {247, {".....", "..#..", ".....", "#####", ".....", "..#..", "....."}},
    {248, {".....", ".....", ".###.", "#..##", "#.#.#", "##..#", ".###."}},
};
// clang-format on


// A dotless i for the accented ones.
const GlyphRows kDotlessI = {0, {".", ".", "#", "#", "#", "#", "#"}};

// The values index kAccentRows, so both lists must keep the same order.
enum Accent { kNone, kGrave, kAcute, kCircumflex, kTilde, kDiaeresis, kRing, kCedilla, kCaron };
// Two rows of five columns per accent. The empty strings of the first entry are never indexed,
// because AddAccent returns early for kNone.
const char* const kAccentRows[][2] = {
    {"", ""},           {".#...", "..#.."}, {"...#.", "..#.."}, {"..#..", ".#.#."}, {".#.#.", "#.#.."},
    {".#.#.", "....."}, {"..#..", ".#.#."}, {"..#..", ".##.."}, {".#.#.", "..#.."},
};

struct Composed {
    int code;
    char base; // '\1' for the dotless i
    Accent accent;
};
// Every base other than '\1' needs its own entry in kGlyphs, because GlyphBitmap dereferences the
// lookup without a check. Entries with kNone draw the plain base letter: 208 comes out as a D.
const Composed kComposed[] = {
    {138, 'S', kCaron},      {142, 'Z', kCaron},      {154, 's', kCaron},      {158, 'z', kCaron},
    {159, 'Y', kDiaeresis},  {192, 'A', kGrave},      {193, 'A', kAcute},      {194, 'A', kCircumflex},
    {195, 'A', kTilde},      {196, 'A', kDiaeresis},  {197, 'A', kRing},       {199, 'C', kCedilla},
    {200, 'E', kGrave},      {201, 'E', kAcute},      {202, 'E', kCircumflex}, {203, 'E', kDiaeresis},
    {204, 'I', kGrave},      {205, 'I', kAcute},      {206, 'I', kCircumflex}, {207, 'I', kDiaeresis},
    {208, 'D', kNone},       {209, 'N', kTilde},      {210, 'O', kGrave},      {211, 'O', kAcute},
    {212, 'O', kCircumflex}, {213, 'O', kTilde},      {214, 'O', kDiaeresis},  {217, 'U', kGrave},
    {218, 'U', kAcute},      {219, 'U', kCircumflex}, {220, 'U', kDiaeresis},  {221, 'Y', kAcute},
    {224, 'a', kGrave},      {225, 'a', kAcute},      {226, 'a', kCircumflex}, {227, 'a', kTilde},
    {228, 'a', kDiaeresis},  {229, 'a', kRing},       {231, 'c', kCedilla},    {232, 'e', kGrave},
    {233, 'e', kAcute},      {234, 'e', kCircumflex}, {235, 'e', kDiaeresis},  {236, '\1', kGrave},
    {237, '\1', kAcute},     {238, '\1', kCircumflex}, {239, '\1', kDiaeresis}, {241, 'n', kTilde},
    {242, 'o', kGrave},      {243, 'o', kAcute},      {244, 'o', kCircumflex}, {245, 'o', kTilde},
    {246, 'o', kDiaeresis},  {249, 'u', kGrave},      {250, 'u', kAcute},      {251, 'u', kCircumflex},
    {252, 'u', kDiaeresis},  {253, 'y', kAcute},      {255, 'y', kDiaeresis},  {140, 'O', kNone},
    {156, 'o', kNone},       {240, 'o', kNone},       {254, 'p', kNone},       {222, 'P', kNone},
};

// The block font's own forms: its dots, commas and dashes are heavier, and
// its 6, 9 and > sit differently in the 5-column cell.
// clang-format off
const GlyphRows kBlockGlyphs[] = {
    {'6', {" ### ", "#    ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "    #", " ### "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {',', {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},
    {'\'', {"  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "}},
    {'-', {"     ", "     ", "     ", " ### ", "     ", "     ", "     "}},
    {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
    {'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
    {'>', {" #   ", "  #  ", "   # ", "    #", "   # ", "  #  ", " #   "}},
};
// clang-format on

const GlyphRows* FindGlyph(int code) {
    for (const GlyphRows& g : kGlyphs)
        if (g.code == code) return &g;
    // Null is a normal answer: GlyphBitmap goes on to the composed letters, and FontPixel leaves
    // the cell blank.
    return nullptr;
}

Glyph FromRows(const GlyphRows& g) {
    Glyph b;
    b.width = int(strlen(g.rows[0]));
    // The body starts at kGlyphBodyTop rather than at row 0, which leaves room above for the
    // accents of capitals. Seven-row glyphs stop at the first null row.
    for (int r = 0; r < 9 && g.rows[r]; ++r)
        for (int x = 0; x < b.width && g.rows[r][x]; ++x) b.on[kGlyphBodyTop + r][x] = g.rows[r][x] == '#';
    return b;
}

// Lower-case letters are empty in their top two body rows: their accents go
// there; capitals take theirs in the two rows above the body.
void AddAccent(Glyph* b, Accent accent, bool lower) {
    if (accent == kNone) return;
    // A cedilla starts in the row right below the seven body rows, whatever the case of the
    // letter.
    int at = accent == kCedilla ? kGlyphBodyTop + 7 : lower ? kGlyphBodyTop : 0;
    int shift = (b->width - 5) / 2; // centre the 5-wide mark over narrow letters
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 5; ++x)
            if (kAccentRows[accent][r][x] == '#') {
                // Dots that overhang a narrow letter are pulled onto its edge columns instead of
                // being written outside its width. On the 1-wide dotless i every dot ends up in
                // column 0.
                int cx = std::clamp(x + shift, 0, b->width - 1);
                b->on[at + r][cx] = true;
            }
}

} // namespace

// --- Colours ---------------------------------------------------------------------------------

Rgb Mix(Rgb a, Rgb b, double t) {
    // Keeps the result between the two colours even when the caller's position runs past either
    // end. The rounding below goes to the nearest value: halfway from 10 to 21 is 15.5 and gives
    // 16.
    t = std::clamp(t, 0.0, 1.0);
    return {static_cast<int>(std::lround(a.r + (b.r - a.r) * t)), static_cast<int>(std::lround(a.g + (b.g - a.g) * t)),
            static_cast<int>(std::lround(a.b + (b.b - a.b) * t))};
}

uint8_t Colour(Rgb c) {
    // Built on first use: the palette is fixed for the whole run.
    static const ColourCacheTable table;
    // The bit order must match the one the table was filled with: red on top, then green, then
    // blue. Clamping first keeps the index below 32768 even for the out-of-range values that
    // dithering produces. Inputs 200..207 all fall into step 25.
    return table.cells[(Clamp255(c.r) >> 3 << 10) | (Clamp255(c.g) >> 3 << 5) | (Clamp255(c.b) >> 3)];
}

// An ordered-dither threshold in which each value 0..15 occurs once per 4x4 block. Masking with 3
// repeats the block across the plane and also works for negative coordinates, where % would give a
// negative index.
int Bayer(int x, int y) {
    static const int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return kMatrix[y & 3][x & 3];
}

uint8_t DitheredColour(Rgb c, int x, int y) {
    // The spread is wider than one 8-value step of the colour table, so neighbouring pixels of a
    // flat colour land on different steps. A component of 100 becomes 76 (step 9) at threshold 0
    // and 121 (step 15) at threshold 15.
    int d = (Bayer(x, y) - 8) * 3; // -24..21
    return Colour({c.r + d, c.g + d, c.b + d});
}

// --- Canvas ----------------------------------------------------------------------------------

Canvas::Canvas(int w, int h, uint8_t fill)
    : width(std::max(1, w)), height(std::max(1, h)), pixels(size_t(width) * height, fill) {}

// Both corners are included and may come in either order: (5, 5) to (3, 3) paints 3x3 pixels.
void Canvas::Rect(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) Set(x, y, c);
}

void Canvas::Border(int x0, int y0, int x1, int y1, uint8_t c) {
    Rect(x0, y0, x1, y0, c);
    Rect(x0, y1, x1, y1, c);
    Rect(x0, y0, x0, y1, c);
    Rect(x1, y0, x1, y1, c);
}

// Takes a size instead of a second corner, so a zero or negative width or height paints nothing,
// whereas Rect paints at least one pixel.
void Canvas::Fill(int x0, int y0, int w, int h, uint8_t c) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) Set(x, y, c);
}

void Canvas::Ellipse(int cx, int cy, int rx, int ry, uint8_t c) {
    // Negative radii count as 0, and with both radii 0 the centre pixel is still drawn.
    rx = std::max(rx, 0);
    ry = std::max(ry, 0);
    // Inside when (dx / (rx + .5))^2 + (dy / (ry + .5))^2 <= 1, in integers.
    int64_t ax = 2 * rx + 1, ay = 2 * ry + 1;
    // The half pixel in the radius gives fuller shapes, 2 * rx + 1 pixels wide. With rx = ry = 2
    // the sides are 5: offset (2, 1) gives 500 <= 625 and is filled, while (2, 2) gives 800 and is
    // not, so a 5x5 block loses just its corners.
    for (int dy = -ry; dy <= ry; ++dy)
        for (int dx = -rx; dx <= rx; ++dx)
            if (4 * dx * dx * ay * ay + 4 * dy * dy * ax * ax <= ax * ax * ay * ay) Set(cx + dx, cy + dy, c);
}

// Uses the bare radii, so the outermost rows and columns narrow to a single pixel. With rx = ry =
// 2 the limit is 16: offset (2, 0) reaches 16 and is filled, (2, 1) reaches 20 and is not. Unlike
// Ellipse, a zero radius draws nothing.
void Canvas::TightEllipse(int cx, int cy, int rx, int ry, uint8_t c) {
    if (rx <= 0 || ry <= 0) return;
    const int64_t rr = int64_t{rx} * rx * ry * ry;
    for (int y = -ry; y <= ry; ++y)
        for (int x = -rx; x <= rx; ++x)
            if (int64_t{x} * x * ry * ry + int64_t{y} * y * rx * rx <= rr) Set(cx + x, cy + y, c);
}

void Canvas::FillCircle(double cx, double cy, double radius, uint8_t c) {
    int y0 = static_cast<int>(std::floor(cy - radius)), y1 = static_cast<int>(std::ceil(cy + radius));
    int x0 = static_cast<int>(std::floor(cx - radius)), x1 = static_cast<int>(std::ceil(cx + radius));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Pixels are tested at their centres, so whole-number coordinates mean pixel corners
            // here, not pixels as in Ellipse. A circle at (2, 2) with radius 1 fills the 2x2 block
            // of pixels 1 and 2.
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (dx * dx + dy * dy <= radius * radius) Set(x, y, c);
        }
}

void Canvas::Ball(int cx, int cy, int rx, int ry, uint8_t ramp) {
    rx = std::max(rx, 0);
    ry = std::max(ry, 0);
    int64_t ax = 2 * rx + 1, ay = 2 * ry + 1;
    // The light comes from a point up and left of the centre.
    int lx = cx - rx / 3, ly = cy - ry / 3;
    // Roughly the distance from the light to the far rim: the radius plus the third by which the
    // light is shifted. The minimum of 1 prevents a division by zero for a ball of radius 0.
    int reach = std::max(1, std::max(rx, ry) + std::max(rx, ry) / 3);
    for (int dy = -ry; dy <= ry; ++dy)
        for (int dx = -rx; dx <= rx; ++dx) {
            if (4 * dx * dx * ay * ay + 4 * dy * dy * ax * ax > ax * ax * ay * ay) continue;
            int x = cx + dx, y = cy + dy;
            int d = int(std::lround(std::sqrt(double((x - lx) * (x - lx) + (y - ly) * (y - ly)))));
            // The shade step grows with the distance from the light. For radius 9 the light sits 3
            // up and left and reach is 12: the pixel at the light gets step 1, and the one 6 right
            // and 6 down of the centre is 13 away and gets 1 + 65 / 12 = 6.
            Set(x, y, Shade(ramp, 1 + d * 5 / reach));
        }
}

void Canvas::Line(int x0, int y0, int x1, int y1, uint8_t c, int thickness) {
    int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    // One step per pixel of the longer axis, so the line has no gaps and both ends are drawn.
    // Equal end points give 0 steps, which the loop handles apart to avoid dividing by zero.
    int steps = std::max(dx, dy);
    int r = (thickness - 1) / 2;
    for (int i = 0; i <= steps; ++i) {
        int x = steps ? x0 + (x1 - x0) * i / steps : x0;
        // The offset is truncated towards the start point: (0, 0) to (4, 2) visits rows 0, 0, 1,
        // 1, 2. Drawn from the other end, the same line can therefore touch slightly different
        // pixels.
        int y = steps ? y0 + (y1 - y0) * i / steps : y0;
        // Thick lines stamp a square at each step. An even thickness puts its extra pixel to the
        // right and below: 4 covers offsets -1..2.
        if (thickness <= 1) Set(x, y, c);
        else Rect(x - r, y - r, x - r + thickness - 1, y - r + thickness - 1, c);
    }
}

// Takes a flat list of x, y pairs and closes the shape itself by joining the last point to the
// first. Fewer than three points draw nothing, not even the outline.
void Canvas::Polygon(const std::vector<int>& xy, uint8_t c) {
    size_t n = xy.size() / 2;
    if (n < 3) return;
    int top = height, bottom = -1;
    for (size_t i = 0; i < n; ++i) {
        top = std::min(top, xy[2 * i + 1]);
        bottom = std::max(bottom, xy[2 * i + 1]);
    }
    // Rows are clipped to the canvas, so a shape reaching far above or below it costs no extra
    // scanning.
    for (int y = std::max(top, 0); y <= std::min(bottom, height - 1); ++y) {
        // Crossings of the row's centre line, as 1/2-pixel positions.
        std::vector<int> cross;
        for (size_t i = 0; i < n; ++i) {
            int x0 = xy[2 * i], y0 = xy[2 * i + 1];
            int x1 = xy[2 * ((i + 1) % n)], y1 = xy[2 * ((i + 1) % n) + 1];
            // A horizontal edge never crosses a row's centre line, and its zero height would be a
            // divisor below.
            if (y0 == y1) continue;
            int64_t yc = 2 * int64_t(y) + 1;
            int64_t a = 2 * int64_t(std::min(y0, y1)), b = 2 * int64_t(std::max(y0, y1));
            // In doubled units the centre line is odd and the vertices are even, so a row never
            // passes exactly through a vertex. An edge from y = 2 to y = 5 counts for rows 2, 3
            // and 4, and each row of a closed shape gets an even number of crossings.
            if (yc < a || yc >= b) continue;
            // The doubled x where the edge meets the centre line. For the edge (0, 0) to (4, 4),
            // row 1 has yc = 3, num = 12 and 12 / 4 = 3, which means x = 1.5.
            int64_t num = (yc - 2 * y0) * (x1 - x0);
            cross.push_back(int(2 * x0 + num / (y1 - y0)));
        }
        std::sort(cross.begin(), cross.end());
        // Sorted crossings pair up as entry and exit, so areas that a self-crossing outline covers
        // twice stay unfilled. Crossings 3 and 9 fill pixels 2..4.
        for (size_t i = 0; i + 1 < cross.size(); i += 2)
            for (int x = (cross[i] + 1) / 2; x <= cross[i + 1] / 2; ++x) Set(x, y, c);
    }
    // The outline too, so thin shapes never vanish.
    for (size_t i = 0; i < n; ++i) Line(xy[2 * i], xy[2 * i + 1], xy[2 * ((i + 1) % n)], xy[2 * ((i + 1) % n) + 1], c);
}

void Canvas::ShadeRows(uint8_t ramp, int top, int bottom, uint8_t where) {
    for (int y = 0; y < height; ++y) {
        // Spreads the shade steps evenly from the first row to the last: 1 to 7 over five rows
        // gives 1, 2, 4, 5, 7. A one-row canvas takes the top step, as the divisor would be 0.
        int s = height > 1 ? top + (bottom - top) * y / (height - 1) : top;
        for (int x = 0; x < width; ++x) {
            uint8_t& p = pixels[size_t(y) * width + x];
            // Empty pixels stay empty. A where of 0 recolours everything drawn, and another value
            // restricts the shading to pixels of exactly that index.
            if (p != 0 && (where == 0 || p == where)) p = Shade(ramp, s);
        }
    }
}

void Canvas::Gradient(int y0, int y1, Rgb top, Rgb bottom) {
    // y1 is exclusive. The clipping comes before the blend, so the full colour range is spread
    // over the visible rows only.
    y0 = std::max(y0, 0), y1 = std::min(y1, height);
    for (int y = y0; y < y1; ++y) {
        // Dividing by one less than the row count makes the last row reach the bottom colour
        // exactly. A single row takes the top colour.
        Rgb c = Mix(top, bottom, y1 - y0 > 1 ? double(y - y0) / (y1 - y0 - 1) : 0);
        for (int x = 0; x < width; ++x) pixels[size_t(y) * width + x] = DitheredColour(c, x, y);
    }
}

void Canvas::Outline(uint8_t c) {
    // Results go into a copy while the tests read the unchanged pixels. Writing in place would
    // make each new outline pixel count as drawn, and the outline would spread to the right and
    // downwards.
    std::vector<uint8_t> out = pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (At(x, y) != 0) continue;
            // Only the four direct neighbours count, so the outline stays thin at corners. The
            // canvas does not grow, so a shape touching its edge gets no outline on that side.
            if (At(x - 1, y) || At(x + 1, y) || At(x, y - 1) || At(x, y + 1)) out[size_t(y) * width + x] = c;
        }
    pixels = std::move(out);
}

// Index 0 in the source is transparent: the target keeps what it had there.
void Canvas::Blit(const Canvas& src, int x, int y) {
    for (int j = 0; j < src.height; ++j)
        for (int i = 0; i < src.width; ++i)
            if (uint8_t p = src.At(i, j)) Set(x + i, y + j, p);
}

Canvas Canvas::Rotated(double angle) const {
    Canvas out(width, height);
    double cs = std::cos(angle), sn = std::sin(angle);
    double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double dx = x - cx, dy = y - cy;
            // Walks the target and looks up where each pixel came from, using the inverse
            // rotation. Moving source pixels forward would leave holes through rounding. The angle
            // is in radians, and with y pointing down a positive one turns clockwise. The size
            // stays the same, so corners turned past the edge are lost.
            int sx = int(std::lround(cx + dx * cs + dy * sn));
            int sy = int(std::lround(cy - dx * sn + dy * cs));
            out.Set(x, y, At(sx, sy));
        }
    return out;
}

Canvas Canvas::MirroredX() const {
    Canvas out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.Set(width - 1 - x, y, At(x, y));
    return out;
}

Canvas Canvas::Scaled(int factor) const {
    // Factors below 1 count as 1. Each pixel becomes a factor by factor block of the same index,
    // since averaging palette indices would yield unrelated colours.
    factor = std::max(1, factor);
    Canvas out(width * factor, height * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.Set(x, y, At(x / factor, y / factor));
    return out;
}

// The coordinates count tiles, not pixels: tile (2, 1) starts at pixel (64, 32). The 1024 bytes
// are 32 rows of 32 indices.
Bytes Canvas::Tile(int tile_x, int tile_y) const {
    Bytes tile(1024, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) tile[size_t(y) * 32 + x] = At(tile_x * 32 + x, tile_y * 32 + y);
    return tile;
}

Canvas Canvas::FromTile(const Bytes& tile) {
    Canvas c(32, 32);
    // Replaces the whole pixel buffer while the size stays 32x32, so the tile must hold exactly
    // 1024 bytes.
    c.pixels = tile;
    return c;
}

// --- Font ------------------------------------------------------------------------------------

Glyph GlyphBitmap(int code) {
    // Code 160 is the no-break space, which is as blank and as wide as the ordinary one.
    if (code == ' ' || code == 160) {
        Glyph b;
        b.width = 3;
        return b;
    }
    if (const GlyphRows* g = FindGlyph(code)) return FromRows(*g);
    for (const Composed& c : kComposed)
        if (c.code == code) {
            Glyph b = c.base == '\1' ? FromRows(kDotlessI) : FromRows(*FindGlyph(c.base));
            // The dotless i counts as a lower-case letter, so its accent goes into its two empty
            // top rows.
            AddAccent(&b, c.accent, c.base == '\1' || (c.base >= 'a' && c.base <= 'z'));
            return b;
        }
    // An unknown code gives a default glyph rather than an error.
    return Glyph{};
}

bool FontPixel(char c, int column, int row) {
    if (column < 0 || column >= 5 || row < 0 || row >= 7) return false;
    // The block font has no lower case, so small letters borrow the capitals. This has to come
    // before the lookups below.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const GlyphRows& g : kBlockGlyphs)
        if (g.code == c) return g.rows[row][column] == '#';
    // Keeps to printable ASCII. Bytes above 127 fail one of the two tests whether char is signed
    // or not.
    if (c <= ' ' || c > '~') return false;
    const GlyphRows* g = FindGlyph(c);
    if (!g) return false;
    // Narrow glyphs sit in the middle of the cell.
    const int width = int(strlen(g->rows[0]));
    // A 1-wide '!' gets x = column - 2, so only column 2 can light up. The 7-wide '^' has an
    // offset of -1 and shows just its middle five columns.
    const int x = column - (5 - width) / 2;
    return x >= 0 && x < width && g->rows[row][x] == '#';
}

// Each character takes five columns and a gap, and the last gap is dropped: three characters are
// 17 columns wide.
int TextColumns(const std::string& text) { return text.empty() ? 0 : static_cast<int>(text.size()) * 6 - 1; }

// --- Hashes ----------------------------------------------------------------------------------

uint32_t Scramble(uint32_t h) {
    // Every step can be undone (xor with a right shift, multiplication by an odd number), so
    // different inputs never collide. An input of 0 stays 0, which is why the callers below add
    // offsets.
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// The two different multipliers make the order of the arguments matter, and the offset on b keeps
// (0, 0) from hashing to 0.
uint32_t Mix32(uint32_t a, uint32_t b) { return Scramble(a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u); }

// Depends on position and seed alone, so pixels may be computed in any order and a new seed gives
// a different pattern.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    return Scramble(x * 0x8DA6B343u ^ y * 0xD8163841u ^ (seed + 0x9E3779B9u) * 0xCB1AB31Fu);
}

} // namespace demo

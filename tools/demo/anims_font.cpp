// The demo's own bitmap font and the font sets built from it: FONT (the
// game's large, small and big fonts and two pictures) and MENUFONT (two
// menu fonts and the title logo in two sizes).
#include <algorithm>
#include <cstring>

#include "tools/demo/anims_art.h"

namespace demo_anims {
namespace {

// A glyph cell is 11 rows: two for accents over capitals, seven from the
// capital top down to the base line, two for descenders. Glyphs are written
// from the capital top; each row string is the glyph's width.
struct Glyph {
    int code;
    const char* rows[9]; // 7 body rows, then up to 2 descender rows (null: none)
};

constexpr int kCellRows = 11;
constexpr int kBodyTop = 2;

// clang-format off
const Glyph kGlyphs[] = {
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
    {'^', {"..#..", ".#.#.", "#...#", ".....", ".....", ".....", "....."}},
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
const Glyph kDotlessI = {0, {".", ".", "#", "#", "#", "#", "#"}};

enum Accent { kNone, kGrave, kAcute, kCircumflex, kTilde, kDiaeresis, kRing, kCedilla, kCaron };
const char* const kAccentRows[][2] = {
    {"", ""},           {".#...", "..#.."}, {"...#.", "..#.."}, {"..#..", ".#.#."}, {".#.#.", "#.#.."},
    {".#.#.", "....."}, {"..#..", ".#.#."}, {"..#..", ".##.."}, {".#.#.", "..#.."},
};

struct Composed {
    int code;
    char base; // '\1' for the dotless i
    Accent accent;
};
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

// One glyph as a cell of kCellRows rows; width 0 means no glyph.
struct Bitmap {
    int width = 0;
    bool on[kCellRows][8] = {};
};

const Glyph* FindGlyph(int code) {
    for (const Glyph& g : kGlyphs)
        if (g.code == code) return &g;
    return nullptr;
}

Bitmap FromGlyph(const Glyph& g) {
    Bitmap b;
    b.width = int(strlen(g.rows[0]));
    for (int r = 0; r < 9 && g.rows[r]; ++r)
        for (int x = 0; x < b.width && g.rows[r][x]; ++x) b.on[kBodyTop + r][x] = g.rows[r][x] == '#';
    return b;
}

// Lower-case letters are empty in their top two body rows: their accents go
// there; capitals take theirs in the two rows above the body.
void AddAccent(Bitmap* b, Accent accent, bool lower) {
    if (accent == kNone) return;
    int at = accent == kCedilla ? kBodyTop + 7 : lower ? kBodyTop : 0;
    int shift = (b->width - 5) / 2; // centre the 5-wide mark over narrow letters
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 5; ++x)
            if (kAccentRows[accent][r][x] == '#') {
                int cx = std::clamp(x + shift, 0, b->width - 1);
                b->on[at + r][cx] = true;
            }
}

Bitmap GlyphBitmap(int code) {
    if (code == ' ' || code == 160) {
        Bitmap b;
        b.width = 3;
        return b;
    }
    if (const Glyph* g = FindGlyph(code)) return FromGlyph(*g);
    for (const Composed& c : kComposed)
        if (c.code == code) {
            Bitmap b = c.base == '\1' ? FromGlyph(kDotlessI) : FromGlyph(*FindGlyph(c.base));
            AddAccent(&b, c.accent, c.base == '\1' || (c.base >= 'a' && c.base <= 'z'));
            return b;
        }
    return Bitmap{};
}

struct FontStyle {
    int scale;
    uint8_t ramp;     // body colours, shades 0 (top) to `deepest` (base line)
    int deepest;
    uint8_t outline;  // colour of the one-pixel rim
};

// The glyph's picture: the cell scaled, shaded from the capital top down to
// the base line, and rimmed. Pixels of one glyph stay within one ramp (and
// the rim), so the colour-offset cycling moves the whole glyph to another ramp.
Canvas GlyphCanvas(const Bitmap& b, const FontStyle& st) {
    int s = st.scale;
    Canvas c(b.width * s + 2, kCellRows * s + 2);
    int span = std::max(1, 7 * s - 1);
    for (int r = 0; r < kCellRows; ++r)
        for (int x = 0; x < b.width; ++x) {
            if (!b.on[r][x]) continue;
            for (int dy = 0; dy < s; ++dy) {
                int y = r * s + dy;
                int depth = std::clamp((y - kBodyTop * s) * st.deepest / span, 0, st.deepest);
                for (int dx = 0; dx < s; ++dx) c.Set(1 + x * s + dx, 1 + y, Shade(st.ramp, depth));
            }
        }
    c.Outline(st.outline);
    return c;
}

AnimSource FontAnimation(const FontStyle& st) {
    AnimSource a;
    // Frame n is the glyph of code n + 32; codes without a glyph get a frame
    // without a picture, which the text drawing skips.
    for (int code = 32; code <= 255; ++code) {
        Bitmap b = GlyphBitmap(code);
        if (b.width == 0) {
            AnimFrameSource none;
            none.width = uint16_t(3 * st.scale + 2);
            none.height = uint16_t(kCellRows * st.scale + 2);
            a.frames.push_back(none);
            continue;
        }
        // Glyphs are drawn with their top-left corner 10 pixels above the
        // text's y: the hot spot stays at the corner.
        a.frames.push_back(MakeFrame(GlyphCanvas(b, st), Anchor{Anchor::kTopLeft}, false));
    }
    return a;
}

// A framed plate with a text on it.
Canvas Plate(const std::string& text, int scale, int pad, uint8_t plate_ramp, uint8_t text_ramp) {
    Canvas t = TextPicture(text, scale, text_ramp, Shade(text_ramp, 7));
    Canvas c(t.Width() + 2 * pad, t.Height() + 2 * pad);
    int w = c.Width(), h = c.Height();
    c.Rect(2, 0, w - 3, h - 1, Shade(plate_ramp, 7));
    c.Rect(0, 2, w - 1, h - 3, Shade(plate_ramp, 7));
    c.Rect(2, 2, w - 3, h - 3, Shade(plate_ramp, 4));
    c.Rect(3, 3, w - 4, h / 2, Shade(plate_ramp, 3));
    c.Blit(t, pad, pad);
    return c;
}

} // namespace

Canvas TextPicture(const std::string& text, int scale, uint8_t ramp, uint8_t outline) {
    FontStyle st{scale, ramp, 5, outline};
    int width = 0;
    std::vector<Canvas> glyphs;
    for (unsigned char ch : text) {
        glyphs.push_back(GlyphCanvas(GlyphBitmap(ch), st));
        width += glyphs.back().Width() + scale;
    }
    // Only the rows from the capital top to the base line and its rim.
    int top = kBodyTop * scale, height = 7 * scale + 2;
    Canvas c(std::max(1, width - scale), height);
    int x = 0;
    for (const Canvas& g : glyphs) {
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < g.Width(); ++i)
                if (uint8_t p = g.At(i, top + y)) c.Set(x + i, y, p);
        x += g.Width() + scale;
    }
    return c;
}

AnimSetSource BuildFontSet() {
    AnimSetSource set;
    const FontStyle large{2, kRampSand, 5, Shade(kRampSand, 7)};
    const FontStyle small{1, kRampSand, 4, Shade(kRampSand, 7)};
    const FontStyle big{3, kRampSand, 6, Shade(kRampSand, 7)};
    set.animations = {FontAnimation(large), FontAnimation(small), FontAnimation(big), AnimSource{}};
    // The large font's space is never drawn as a glyph; the pause menu shows
    // that frame as its heading.
    Canvas pause = Plate("PAUSE", 3, 6, kRampNavy, kRampSand);
    set.animations[0].frames[0] = MakeFrame(pause, Anchor{Anchor::kTopLeft}, false);
    // Animation 3: the demo sign, small and large.
    for (int scale : {2, 3})
        set.animations[3].frames.push_back(
            MakeFrame(Plate("DEMO", scale, 3 * scale, kRampBrick, kRampYellow), Anchor{Anchor::kTopLeft}, false));
    return set;
}

AnimSetSource BuildMenuFontSet() {
    AnimSetSource set;
    const FontStyle large{2, kRampYellow, 6, Shade(kRampBrown, 7)};
    const FontStyle small{1, kRampYellow, 5, Shade(kRampBrown, 7)};
    set.animations = {FontAnimation(large), FontAnimation(small), AnimSource{}, AnimSource{}};
    // The title logo for wide screens (2) and narrow ones (3), drawn at the
    // screen's top-left corner over its own shadow.
    for (int a = 2; a <= 3; ++a) {
        int s = a == 2 ? 2 : 1;
        Canvas top = TextPicture("PELL", 5 * s, kRampOrange, Shade(kRampBrick, 7));
        Canvas bottom = TextPicture("HOBBLEFOOT 2", 2 * s + 1, kRampYellow, Shade(kRampBrown, 7));
        int pad = 4 * s;
        Canvas logo(std::max(top.Width(), bottom.Width()) + 2 * pad, top.Height() + bottom.Height() + 3 * pad);
        logo.Blit(top, (logo.Width() - top.Width()) / 2, pad);
        logo.Blit(bottom, (logo.Width() - bottom.Width()) / 2, 2 * pad + top.Height());
        set.animations[a].frames.push_back(MakeFrame(logo, Anchor{Anchor::kTopLeft}, false));
    }
    return set;
}

} // namespace demo_anims

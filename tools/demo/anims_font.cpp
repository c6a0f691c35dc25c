// The font sets drawn with the demo's bitmap font: FONT (the game's large,
// small and big fonts and two pictures) and MENUFONT (two menu fonts and the
// title logo in two sizes).
#include <algorithm>

#include "tools/demo/anims_art.h"

namespace demo_anims {
namespace {

using demo::Glyph;
using demo::GlyphBitmap;
using demo::kGlyphBodyTop;
using demo::kGlyphRows;

struct FontStyle {
    int scale;
    uint8_t ramp;     // body colours, shades 0 (top) to `deepest` (base line)
    int deepest;
    uint8_t outline;  // colour of the one-pixel rim
    bool bold = false; // strokes one pixel wider, for the small size
    int bearing = 0;   // clear columns right of the rim, inside the letter's advance
    int backing = 0;   // rings of near black around the rim: neighbouring letters' rings
                       // meet, so a word stands on a dark band of its own
};

// The glyph's picture: the cell scaled, shaded from the capital top down to
// the base line, and rimmed. Pixels of one glyph stay within one ramp (and
// the rim), so the colour-offset cycling moves the whole glyph to another ramp.
Canvas GlyphCanvas(const Glyph& b, const FontStyle& st) {
    int s = st.scale;
    const int thicken = st.bold ? 1 : 0;
    const int k = st.backing;
    Canvas c(b.width * s + 2 + thicken + st.bearing + 2 * k, kGlyphRows * s + 2 + 2 * k);
    int span = std::max(1, 7 * s - 1);
    for (int r = 0; r < kGlyphRows; ++r)
        for (int x = 0; x < b.width; ++x) {
            if (!b.on[r][x]) continue;
            for (int dy = 0; dy < s; ++dy) {
                int y = r * s + dy;
                int depth = std::clamp((y - kGlyphBodyTop * s) * st.deepest / span, 0, st.deepest);
                // A bold stroke grows to the right, but never into a one-column gap (m, w).
                const bool grows = thicken && !(x + 2 < b.width && !b.on[r][x + 1] && b.on[r][x + 2]);
                for (int dx = 0; dx < s + (grows ? 1 : 0); ++dx)
                    c.Set(1 + k + x * s + dx, 1 + k + y, Shade(st.ramp, depth));
            }
        }
    c.Outline(st.outline);
    for (int ring = 0; ring < k; ++ring) c.Outline(kDemoNearBlack);
    return c;
}

// The signs' letters: over pale sky and clouds a rim of the ramp's own dark
// shade was lost, so it is near black, as the large fonts' backing is.
constexpr FontStyle kSmallFont{1, kRampYellow, 2, kDemoNearBlack, true};

AnimSource FontAnimation(const FontStyle& st) {
    AnimSource a;
    // Frame n is the glyph of code n + 32; codes without a glyph get a frame
    // without a picture, which the text drawing skips.
    for (int code = 32; code <= 255; ++code) {
        Glyph b = GlyphBitmap(code);
        if (b.width == 0) {
            AnimFrameSource none;
            none.width = uint16_t(3 * st.scale + 2);
            none.height = uint16_t(kGlyphRows * st.scale + 2);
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
    Canvas c(t.width + 2 * pad, t.height + 2 * pad);
    int w = c.width, h = c.height;
    c.Rect(2, 0, w - 3, h - 1, Shade(plate_ramp, 7));
    c.Rect(0, 2, w - 1, h - 3, Shade(plate_ramp, 7));
    c.Rect(2, 2, w - 3, h - 3, Shade(plate_ramp, 4));
    c.Rect(3, 3, w - 4, h / 2, Shade(plate_ramp, 3));
    c.Blit(t, pad, pad);
    return c;
}

} // namespace

int SmallFontAdvance(uint8_t code) {
    // The letter spacing is 1; a space or a code without a glyph counts the
    // wave text's 15 for a font other than the menu's.
    const Glyph b = GlyphBitmap(code);
    if (code <= 32 || b.width == 0) return 1 + 15;
    return 1 + b.width * kSmallFont.scale + 2 + (kSmallFont.bold ? 1 : 0);
}

Canvas TextPicture(const std::string& text, int scale, uint8_t ramp, uint8_t outline) {
    FontStyle st{scale, ramp, 5, outline};
    int width = 0;
    std::vector<Canvas> glyphs;
    for (unsigned char ch : text) {
        glyphs.push_back(GlyphCanvas(GlyphBitmap(ch), st));
        width += glyphs.back().width + scale;
    }
    // Only the rows from the capital top to the base line and its rim.
    int top = kGlyphBodyTop * scale, height = 7 * scale + 2;
    Canvas c(std::max(1, width - scale), height);
    int x = 0;
    for (const Canvas& g : glyphs) {
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < g.width; ++i)
                if (uint8_t p = g.At(i, top + y)) c.Set(x + i, y, p);
        x += g.width + scale;
    }
    return c;
}

AnimSetSource BuildFontSet() {
    AnimSetSource set;
    // The in-level fonts are read over bright skies, clouds, dark trunks and
    // dusk: light yellow letters in a rim of the ramp's darkest shade stand
    // out from all of them, and the small one, which the signs use, has
    // strokes two pixels wide. The large and big ones, which the greeting,
    // the gem tally and the score are written in, stand on a dark backing.
    const FontStyle large{2, kRampYellow, 3, Shade(kRampYellow, 7), false, 0, 2};
    const FontStyle& small = kSmallFont;
    const FontStyle big{3, kRampYellow, 3, Shade(kRampYellow, 7), false, 0, 2};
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
    // The menu letters keep a clear margin right of their rim, as printed
    // letters do: a caption set flush with the screen's right edge then ends
    // short of it instead of running into it.
    const FontStyle large{2, kRampYellow, 6, Shade(kRampBrown, 7), false, 3};
    const FontStyle small{1, kRampYellow, 5, Shade(kRampBrown, 7), false, 1};
    set.animations = {FontAnimation(large), FontAnimation(small), AnimSource{}, AnimSource{}};
    // The title logo for wide screens (2) and narrow ones (3), drawn at the
    // screen's top-left corner over its own shadow. With the shadow it stays
    // above the first entry of the lists that start at a quarter of the
    // screen's height (the episode list's plate is a tenth of the height),
    // and on 320 x 200 above the letters of the video page's heading, 34 rows
    // down: 65 rows for 512 x 384, 32 for the narrow one.
    for (int a = 2; a <= 3; ++a) {
        const bool wide = a == 2;
        Canvas top = TextPicture("PELL", wide ? 5 : 2, kRampOrange, Shade(kRampBrick, 7));
        Canvas bottom = TextPicture("HOBBLEFOOT 2", wide ? 2 : 1, kRampYellow, Shade(kRampBrown, 7));
        int pad = wide ? 4 : 1;
        Canvas logo(std::max(top.width, bottom.width) + 2 * pad, top.height + bottom.height + 3 * pad);
        logo.Blit(top, (logo.width - top.width) / 2, pad);
        logo.Blit(bottom, (logo.width - bottom.width) / 2, 2 * pad + top.height);
        set.animations[a].frames.push_back(MakeFrame(logo, Anchor{Anchor::kTopLeft}, false));
    }
    return set;
}

} // namespace demo_anims

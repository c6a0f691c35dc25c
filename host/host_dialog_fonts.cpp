// The fonts of dialogs and captions. The desktop's own sans-serif face is used
// when the machine has it, else the drawing library's built-in font.
#include <imgui.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "host/host.h"
#include "host/host_dialog.h"
#include "host/host_dialog_internal.h"

namespace {

// Every character Windows-1252 can hold.
const ImWchar kCp1252Ranges[] = {
    0x0020, 0x00FF, 0x0152, 0x0153, 0x0160, 0x0161, 0x0178, 0x0178, 0x017D, 0x017E, 0x0192, 0x0192,
    0x02C6, 0x02C6, 0x02DC, 0x02DC, 0x2013, 0x2014, 0x2018, 0x201A, 0x201C, 0x201E, 0x2020, 0x2022,
    0x2026, 0x2026, 0x2030, 0x2030, 0x2039, 0x203A, 0x20AC, 0x20AC, 0x2122, 0x2122, 0,
};

// These paths are probed at run time through Readable, so a machine without the files still gets
// its text from the built-in font.
const char kRegularFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kBoldFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The size of the old 8-point dialog font: 13 pixels from line to line.
constexpr float kTextPixels = 13.0f;
// The caption font is the bold 8-point face, a pixel smaller than the text.
constexpr float kCaptionPixels = 12.0f;

// True for an existing regular file, with links followed; a missing path or a directory gives
// false. AddFace asks first because imgui by default asserts on a font file it cannot open.
bool Readable(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

ImFont* AddFace(ImFontAtlas* atlas, const char* path, float pixels, bool one_to_one) {
    if (!Readable(path)) return nullptr;
    ImFontConfig config;
    if (one_to_one) {
        // Glyphs are copied pixel for pixel into the caption strip.
        config.OversampleH = 1;
        config.OversampleV = 1;
        // Whole-pixel advances keep glyphs on the pixel grid, which DrawGlyph relies on as it
        // copies texels without filtering.
        config.PixelSnapH = true;
    }
    // The atlas keeps the pointer to the ranges, not a copy, and reads it when it is built, so the
    // table must outlive this call.
    return atlas->AddFontFromFileTTF(path, pixels, &config, kCp1252Ranges);
}

ImFont* AddBuiltIn(ImFontAtlas* atlas) {
    ImFontConfig config;
    config.SizePixels = kTextPixels;
    return atlas->AddFontDefault(&config);
}

// --- The caption painter's font ------------------------------------------------------
struct CaptionFont {
    ImFontAtlas atlas;
    ImFont* font = nullptr;
    bool fake_bold = false;
    unsigned char* alpha = nullptr;
    int width = 0, height = 0;
};

// Built on the first call and kept for the life of the process, so the glyph and alpha pointers
// taken from it stay valid.
CaptionFont& TheCaptionFont() {
    static CaptionFont* caption = [] {
        auto* c = new CaptionFont;
        c->font = AddFace(&c->atlas, kBoldFace, kCaptionPixels, true);
        if (!c->font) {
            c->font = AddBuiltIn(&c->atlas);
            c->fake_bold = true;
        }
        // Fetching the texture builds the atlas, so the font must be added before this. The atlas
        // goes on owning the alpha buffer.
        c->atlas.GetTexDataAsAlpha8(&c->alpha, &c->width, &c->height);
        return c;
    }();
    return *caption;
}

// Mixes each colour channel by coverage, where 127 rounds the division to nearest: 192 under 0 at
// alpha 128 gives (192 * 127 + 127) / 255 = 96. The top byte of the result is zero.
uint32_t Blend(uint32_t under, uint32_t over, uint32_t alpha) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
        out |= ((a * (255 - alpha) + b * alpha + 127) / 255) << shift;
    }
    return out;
}

void DrawGlyph(const CaptionFont& cf, const ImFontGlyph& g, uint32_t* pixels, int32_t pitch, int32_t rows,
               int32_t x, int32_t y, uint32_t rgb) {
    // Texture coordinates run from 0 to 1, so multiplying by the atlas size gives texels; the
    // added half rounds away float error before the cast truncates.
    const int ax = static_cast<int>(g.U0 * cf.width + 0.5f), ay = static_cast<int>(g.V0 * cf.height + 0.5f);
    const int gw = static_cast<int>((g.U1 - g.U0) * cf.width + 0.5f);
    const int gh = static_cast<int>((g.V1 - g.V0) * cf.height + 0.5f);
    // Offsets can be negative, and a cast truncates towards zero, so the half takes the sign of
    // the offset to round both ways alike.
    const int dx = x + static_cast<int>(g.X0 + (g.X0 < 0 ? -0.5f : 0.5f));
    const int dy = y + static_cast<int>(g.Y0 + (g.Y0 < 0 ? -0.5f : 0.5f));
    for (int j = 0; j < gh; ++j) {
        const int py = dy + j;
        if (py < 0 || py >= rows) continue;
        for (int i = 0; i < gw; ++i) {
            const int px = dx + i;
            // The pitch counts pixels, not bytes, and serves as the right-hand clipping edge as
            // well.
            if (px < 0 || px >= pitch) continue;
            const uint32_t a = cf.alpha[(ay + j) * cf.width + ax + i];
            if (a) pixels[py * pitch + px] = Blend(pixels[py * pitch + px], rgb, a);
        }
    }
}

// Next code point of a UTF-8 text; broken bytes are skipped.
uint32_t NextCodePoint(const char*& p) {
    // The lead byte tells how many bytes follow and which of its bits count: E2 82 AC has two
    // followers and yields 0x20AC, the euro sign. The caller must not pass a pointer to the
    // terminator, as one byte is consumed unconditionally.
    const unsigned char c = static_cast<unsigned char>(*p++);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
    // Stopping at a byte that is no continuation keeps a cut-off sequence from running past the
    // terminating zero.
    while (extra-- > 0 && (static_cast<unsigned char>(*p) & 0xC0) == 0x80)
        cp = cp << 6 | (static_cast<unsigned char>(*p++) & 0x3F);
    return cp;
}

} // namespace

HostDialogFonts HostAddDialogFonts(ImFontAtlas* atlas) {
    HostDialogFonts fonts{};
    fonts.text = AddFace(atlas, kRegularFace, kTextPixels, false);
    if (!fonts.text) {
        fonts.text = AddBuiltIn(atlas);
        fonts.bold = fonts.heading = fonts.text;
        fonts.bold_is_fake = true;
        return fonts;
    }
    fonts.bold = AddFace(atlas, kBoldFace, kTextPixels, false);
    fonts.heading = AddFace(atlas, kBoldFace, kHeadingPixels, false);
    // One missing face drops both to the text font, so that the single bold_is_fake flag holds for
    // bold and heading alike.
    if (!fonts.bold || !fonts.heading) {
        fonts.bold = fonts.heading = fonts.text;
        fonts.bold_is_fake = true;
    }
    return fonts;
}

void HostDrawCaptionText(uint32_t* pixels, int32_t pitch, int32_t rows, int32_t x, int32_t y, const char* text,
                         uint32_t rgb) {
    if (!pixels || !text || pitch <= 0 || rows <= 0) return;
    const CaptionFont& cf = TheCaptionFont();
    if (!cf.font || !cf.alpha) return;
    const std::string utf8 = HostUtf8FromCp1252(text);
    float pen = static_cast<float>(x);
    for (const char* p = utf8.c_str(); *p;) {
        const ImFontGlyph* g = cf.font->FindGlyph(static_cast<ImWchar>(NextCodePoint(p)));
        if (!g) continue;
        // The pen keeps its fraction between glyphs and is cut to a whole pixel just for drawing.
        const int32_t gx = static_cast<int32_t>(pen);
        DrawGlyph(cf, *g, pixels, pitch, rows, gx, y, rgb);
        if (cf.fake_bold) DrawGlyph(cf, *g, pixels, pitch, rows, gx + 1, y, rgb);
        // The second, shifted copy makes a glyph one pixel wider, so the advance grows with it.
        pen += g->AdvanceX + (cf.fake_bold ? 1.0f : 0.0f);
        if (pen >= static_cast<float>(pitch)) break;
    }
}

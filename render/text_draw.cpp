// Bitmap-font text: fonts are animations of the library, glyph of code ch its
// frame ch - 32. Strings carry a few control bytes (spacing, colour cycling,
// line breaks), and the HUD's messages fly in and out on a wave.
#include <algorithm>
#include <cstring>

#include "platform/display/render_target.h"
#include "render/frame.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "render/sprite_blitters.h"
#include "render/sprite_list.h"
#include "render/text_draw.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

// Observe passes on the x a caller gave, so a watcher sees alignment codes such as 0x8000, not the
// pixel column worked out from them.
TextCallObserver text_call_observer = nullptr;

namespace {

constexpr int32_t kMissingAdvance = 7;  // advance of a space or a code without a glyph
constexpr int32_t kGlyphLift = 10;      // y is this far below the glyph origin line

// The glyph of code ch in font, or null: codes up to 32, fonts and frames
// outside the tables and frames without an image draw nothing.
const AnimFrame* Glyph(int32_t font, uint8_t ch) {
    // Checked before the subtraction below, which would wrap for codes under 32. A space stops
    // here too, so frame 0 of a font is never drawn.
    if (ch <= 32 || font < 0 || font >= static_cast<int32_t>(kAnimRecordSlots)) return nullptr;
    const AnimRecord& a = anim_records[font];
    const uint32_t k = ch - 32u;
    if (!a.frames || k >= a.frame_count) return nullptr;
    // frames holds indexes into frame_table, and index 0 counts as no frame. 'A' (65) reads entry
    // 33 of its font.
    const uint32_t f = a.frames[k];
    if (f < 1 || f >= kFrameSlots || !frame_table[f].image) return nullptr;
    return &frame_table[f];
}

// What param means depends on slot: a colour offset for kBlitColourOffset, while the plain callers
// pass 0.
void DrawGlyph(const AnimFrame& g, int32_t x, int32_t y, int32_t slot, int32_t param) {
    sprite_blitters[slot](g.image, x + g.hot_x, y + g.hot_y - kGlyphLift, param);
}

// 167 and the byte after it set the letter spacing; true when s[0] was that
// pair's first byte, and s then points at its second.
bool TakeSpacing(const uint8_t*& s, int32_t* spacing) {
    if (*s != kTextSpacingCode) return false;
    // s moves on to the second byte so that the caller's ++s passes the pair; '3' (51) gives
    // spacing -3. If the string ends right after 167, s stays put, or that ++s would step over the
    // terminator.
    if (s[1] != 0) *spacing = 48 - *++s;
    return true;
}

// With wSrc 640 and width 100, x 0x8000 gives 320 - 50 = 270 and x 0x1000A gives 640 - 10 - 100 =
// 530. right_margin counts only in the right-aligned case.
int32_t AlignLeftEdge(int32_t x, int32_t width, int32_t right_margin = 0) {
    if (x <= 0x4000) return x;
    if (x <= 0xFFFF) return x - 0x8000 + render_target.wSrc / 2 - width / 2;
    return render_target.wSrc - (x - 0x10000) - width - right_margin;
}

// The '|' cycle: -48 first, then up by 8 skipping -8, back to -48 after 16.
int32_t NextBarOffset(bool started, int32_t offset) {
    // The full cycle is -48, -40, -32, -24, -16, 0, 8, 16. started is needed because offset 0 is
    // both the value before the first '|' and a step of the cycle.
    if (!started || offset == 16) return -48;
    if (offset == -16) return 0;
    return offset + 8;
}

enum class TextStyle { kPlain, kColourMapped, kColourOffset };

// DrawText and its two colour forms: '#' first is skipped (not by the offset
// form) and '|' cycles colours only in the plain form.
int32_t DrawTextStyled(int32_t x, int32_t y, const char* text, int32_t font, TextStyle style, int32_t offset) {
    if (!text) return x;
    const bool bar_cycles = style == TextStyle::kPlain;
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(text);
    int32_t spacing = 1, width = 0;
    // This pass only measures, since centring and right alignment need the whole width before the
    // first glyph is placed.
    for (const uint8_t* s = begin; *s; ++s) {
        if (TakeSpacing(s, &spacing) || (bar_cycles && *s == '|')) continue;
        const AnimFrame* g = Glyph(font, *s);
        width += spacing + (g ? g->width : kMissingAdvance);
    }
    x = AlignLeftEdge(x, width);
    // The measuring pass leaves the string's last spacing behind, so the drawing pass must start
    // again from 1.
    spacing = 1;
    bool cycling = false;
    int32_t cycle = 0;
    const uint8_t* s = begin;
    if (style != TextStyle::kColourOffset && *s == '#') ++s;
    for (; *s; ++s) {
        if (TakeSpacing(s, &spacing)) continue;
        if (bar_cycles && *s == '|') {
            cycle = NextBarOffset(cycling, cycle);
            cycling = true;
            continue;
        }
        const AnimFrame* g = Glyph(font, *s);
        if (!g) {
            x += spacing + kMissingAdvance;
            continue;
        }
        switch (style) {
        case TextStyle::kPlain:
            // The sixth '|' brings the cycle to 0, which draws plain again.
            if (cycle != 0) DrawGlyph(*g, x, y, kBlitColourOffset, cycle);
            else DrawGlyph(*g, x, y, kBlitPlain, 0);
            break;
        case TextStyle::kColourMapped: DrawGlyph(*g, x, y, kBlitColourMapped, 41); break;
        case TextStyle::kColourOffset: DrawGlyph(*g, x, y, kBlitColourOffset, offset); break;
        }
        x += spacing + g->width;
    }
    return x;
}

// A wave or bob of sine_table over divisor; a divisor of 0 holds still.
int32_t Wave(uint32_t phase, int32_t divisor) {
    // The mask wraps the phase over 1024 entries, also for a negative phase cast to unsigned, as
    // 2^32 is a multiple of 1024. A larger divisor makes a smaller swing.
    return divisor == 0 ? 0 : sine_table[phase & 0x3FF] / divisor;
}

void Observe(const char* call, int32_t x, int32_t y, const char* text, int32_t font) {
    if (text_call_observer && text) text_call_observer(call, x, y, text, font);
}

bool IsMenuFont(int32_t font) {
    // Without the test for 0, font 1 would pass for the menu font while the set's first entry is
    // 0.
    return anim_set_first[anim_set::MENUFONT] != 0 && font == static_cast<int32_t>(anim_set_first[anim_set::MENUFONT]) + 1;
}

} // namespace

int32_t DrawText(int32_t x, int32_t y, const char* text, int32_t font) {
    Observe("DrawText", x, y, text, font);
    return DrawTextStyled(x, y, text, font, TextStyle::kPlain, 0);
}

void DrawTextColourMapped(int32_t x, int32_t y, const char* text, int32_t font) {
    Observe("DrawTextColourMapped", x, y, text, font);
    DrawTextStyled(x, y, text, font, TextStyle::kColourMapped, 0);
}

void DrawTextColourOffset(int32_t x, int32_t y, const char* text, int32_t offset, int32_t font) {
    Observe("DrawTextColourOffset", x, y, text, font);
    DrawTextStyled(x, y, text, font, TextStyle::kColourOffset, offset);
}

void DrawTextRightToLeft(int32_t x, int32_t y, const char* text, int32_t font) {
    Observe("DrawTextRightToLeft", x, y, text, font);
    if (!text) return;
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(text);
    // s starts on the terminator and is stepped back before each read, so an empty string draws
    // nothing.
    for (const uint8_t* s = begin + strlen(text); s != begin;) {
        const AnimFrame* g = Glyph(font, *--s);
        if (!g) {
            x -= 8;
            continue;
        }
        // x is the right edge here, so it moves before the glyph is drawn; the extra 1 is the gap
        // between letters.
        x -= g->width + 1;
        DrawGlyph(*g, x, y, kBlitPlain, 0);
    }
}

// Control bytes have no meaning here: each byte is looked up as a glyph, and one without a glyph
// advances 16 in both passes, which must agree for the alignment to hold.
void DrawBobbingText(int32_t x, int32_t y, int32_t phase, int32_t divisor, const char* text, int32_t font) {
    Observe("DrawBobbingText", x, y, text, font);
    if (!text) return;
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(text);
    int32_t width = 0;
    for (const uint8_t* s = begin; *s; ++s) {
        const AnimFrame* g = Glyph(font, *s);
        width += g ? g->width : 16;
    }
    x = AlignLeftEdge(x, width);
    uint32_t p = static_cast<uint32_t>(phase);
    for (const uint8_t* s = begin; *s; ++s) {
        if (const AnimFrame* g = Glyph(font, *s)) {
            DrawGlyph(*g, x, y + Wave(p, divisor), kBlitPlain, 0);
            x += g->width;
        } else {
            x += 16;
        }
        // The phase moves by 8 * (code - 32), so the bob follows the letters and not their
        // positions: 'A' adds 264 and a space nothing.
        p += 8u * *s - 256u;
    }
}

// A first pass finds the widest line, which alone sets the left edge all lines share. The second
// draws, each glyph swaying in x and y by its own phase. Spacing set in one line carries over into
// the next.
void DrawWaveText(int32_t x, int32_t y, int32_t phase, int32_t divisor, const char* text, int32_t font) {
    Observe("DrawWaveText", x, y, text, font);
    if (!text) return;
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(text);
    const int32_t space = IsMenuFont(font) ? 7 : 15;
    int32_t spacing = 1, line = 0, width = 0;
    for (const uint8_t* s = begin; *s; ++s) {
        if (TakeSpacing(s, &spacing) || *s == '#') continue;
        if (*s == '@') {
            line = 0;
            continue;
        }
        const AnimFrame* g = Glyph(font, *s);
        line += spacing + (g ? g->width : space);
        if (line > width) width = line;
    }
    const int32_t left = AlignLeftEdge(x, width, 8);
    x = left;
    y -= kGlyphLift;
    spacing = 1;
    bool cycling = false;
    int32_t offset = 0;
    uint32_t wx = static_cast<uint32_t>(phase), wy = wx;
    for (const uint8_t* s = begin; *s; ++s) {
        const uint8_t ch = *s;
        // The step comes before the byte is handled, so the '#' that starts the cycling does not
        // step it. The first letter after it gets offset 8, or 16 while menu_frame_active is set.
        if (cycling && ch > 32) {
            if (menu_frame_active) offset = offset == 96 ? 0 : offset + 16;
            else offset = offset == 16 ? -48 : offset == -16 ? 0 : offset + 8;
        }
        // The empty branch keeps the spacing pair from being drawn, yet the phases below still
        // advance, by ch, the 167 read before s moved.
        if (TakeSpacing(s, &spacing)) {
        } else if (ch == '@') {
            x = left;
            y += 20;
        } else if (ch == '#') {
            cycling = true;
        } else if (const AnimFrame* g = Glyph(font, ch)) {
            // The glyph origin is already 10 up, so draw without the lift.
            sprite_blitters[cycling ? kBlitColourOffset : kBlitPlain](
                g->image, x + g->hot_x + Wave(wx + 256, divisor), y + g->hot_y + Wave(wy, divisor), offset);
            x += spacing + g->width;
        } else {
            x += spacing + space;
        }
        // The x phase runs twice as fast as the y phase and is read 256 entries, a quarter of the
        // table, ahead.
        wx += 16u * ch - 512u;
        wy += 8u * ch - 256u;
    }
}

int32_t FontRowsBelow(int32_t font) {
    int32_t rows = 0;
    // An int counter, as a uint8_t would never reach 256. Rows start at 0, so a font without
    // glyphs, or with none reaching below y, gives 0.
    for (int ch = 33; ch < 256; ++ch)
        if (const AnimFrame* g = Glyph(font, static_cast<uint8_t>(ch)))
            rows = std::max(rows, g->hot_y - kGlyphLift + static_cast<int32_t>(g->height));
    return rows;
}

void QueueWorldText(int32_t x, int32_t y, const char* text, int32_t font) {
    Observe("QueueWorldText", x, y, text, font);
    if (!text) return;
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(text);
    if (*begin == '#') ++begin;
    int32_t spacing = 1;
    if (x < 0) {
        int32_t width = 0;
        for (const uint8_t* s = begin; *s; ++s) {
            if (TakeSpacing(s, &spacing) || *s == '|') continue;
            const AnimFrame* g = Glyph(font, *s);
            width += g ? spacing + g->width + 1 : spacing + kMissingAdvance;
        }
        // -x is the centre: for x = -100 * 65536 and a width of 40 the text starts at 80 * 65536.
        // A centre at world x 0 cannot be asked for, as 0 is taken as a left edge.
        x = -x - width * 65536 / 2;
        spacing = 1;
    }
    bool cycling = false;
    int32_t offset = 0;
    for (const uint8_t* s = begin; *s; ++s) {
        if (TakeSpacing(s, &spacing)) continue;
        if (*s == '|') {
            offset = NextBarOffset(cycling, offset);
            cycling = true;
            continue;
        }
        const AnimFrame* g = Glyph(font, *s);
        if (!g) {
            x += (spacing + kMissingAdvance) * 65536;
            continue;
        }
        // Glyph returns a pointer into frame_table, so the difference is the frame number the
        // submitter takes.
        const int32_t frame = static_cast<int32_t>(g - frame_table);
        if (world_text_hooks.submit_sprite) {
            if (cycling) world_text_hooks.submit_sprite(x, y, 0, 0, kSpriteColourOffset, offset, frame);
            else world_text_hooks.submit_sprite(x, y, 0, 0, kSpritePlain, 0, frame);
        }
        x += (spacing + g->width + 1) * 65536;
    }
}

void DrawHudLevelText(int32_t t, int32_t slot) {
    // Keeps slot inside level_texts and u within 0 .. 419.
    if (t < -420 || t >= 0 || slot < 0 || slot >= kLevelTextCount) return;
    const int32_t u = t + 420;
    int32_t x = kTextCentred, divisor = 32768;
    if (u < 70) {
        // The text enters 245 pixels right of centre at t = -420 and slows to the centre at t =
        // -350. The divisor grows from 17368 to 32768 meanwhile, so the wave calms as it arrives.
        x = kTextCentred + (t + 350) * (t + 350) / 20;
        divisor = 220 * t + 109768;
    } else if (u >= 350) {
        // The way out mirrors this to the left, from 0 at t = -70 to 238 pixels at t = -1, as the
        // divisor shrinks and the wave swells again.
        x = kTextCentred - (t + 70) * (t + 70) / 20;
        divisor = 17368 - 220 * t;
    }
    char text[kLevelTextSize + 1];
    memcpy(text, level_texts[slot], kLevelTextSize);
    // A text may fill its whole slot with no terminator, hence the extra byte.
    text[kLevelTextSize] = 0;
    // y 10 less the glyph lift puts the origin line on row 0.
    DrawWaveText(x, 10, u * 16, divisor, text, static_cast<int32_t>(anim_set_first[anim_set::FONT]) + 1);
}

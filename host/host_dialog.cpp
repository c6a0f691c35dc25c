// Dialogs drawn with Dear ImGui through SDL's renderer: laid out from their
// templates in dialog units, drawn in the old grey three-dimensional look, over
// the main window or in a borderless window of their own under their painted
// caption.
#include <SDL2/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_dialog.h"
#include "host/host_dialog_internal.h"
#include "host/host_display.h"
#include "host/host_internal.h"
#include "host/imgui_sdl_backends.h"

namespace {

// The desktop's colours of dialogs and their three-dimensional edges.
using namespace host_look;

// These two colours serve the plain caption that DrawCaption paints when there is no caption
// strip; with a strip, the same choice is made by picking one half of the picture.
const ImU32 kCaptionActive = IM_COL32(0, 0, 128, 255);
const ImU32 kCaptionInactive = IM_COL32(128, 128, 128, 255);

// A dialog frame without a sizing border is three pixels wide.
constexpr int32_t kFrame = 3;

// One control of an open dialog: its own copy of the template entry plus the state that changes
// while the dialog is up. SetControlText fills text and underline together, and drawing reads
// those, not the text in t.
struct Control {
    HostDialogControl t;
    std::string text; // UTF-8, mnemonic marks taken out
    // Counts bytes in text, after the marks are gone, so it holds only as long as text is not
    // changed without it.
    int underline = -1; // byte offset of the mnemonic character, or -1
    bool checked = false;
    ImVec2 pos, size; // pixels, from the client area's top left
    // Both ends of low to high can be reached, and low is at the top. ticks is the distance
    // between two marks, not their number; 0 draws none.
    int32_t low = 0, high = 100, ticks = 0, position = 0; // sliders
};

} // namespace

// State of one dialog from HostOpenDialog to HostCloseDialog. It comes in two forms: with a window
// set, it owns that window and its renderer; as an overlay, window is null and the renderer is the
// main window's. Each dialog has a drawing context of its own, which must be made current before
// any ImGui call for it and put back afterwards.
struct HostDialog {
    std::string title; // UTF-8
    std::vector<Control> controls;
    // Goes into every message the dialog posts. It is SDL's id for a window of its own, or a
    // number from next_overlay_id for an overlay.
    uint32_t window_id = 0;
    bool overlay = false;
    SDL_Window* window = nullptr; // a window of its own, or null over the main window
    // Destroyed with the dialog only when window is set; an overlay borrows it from the main
    // window, which goes on using it.
    SDL_Renderer* renderer = nullptr;
    ImGuiContext* context = nullptr;
    HostDialogFonts fonts{};
    int32_t caption_height = 0;
    // Outer size in pixels: the client area plus the frame on both sides, and in height the
    // caption too. A client area of 294 by 176 with a caption of 18 gives 300 by 200.
    int32_t outer_w = 0, outer_h = 0;
    ImVec2 origin{0, 0}; // over the main window: where the dialog's top left is
    // False until the first frame of an overlay has centred it; from then on origin belongs to the
    // user's dragging.
    bool placed = false;
    // Two pictures of the caption in one texture, one above the other: the upper half for the
    // inactive look, the lower for the active one. caption_rows is the height of one half.
    SDL_Texture* caption = nullptr;
    int32_t caption_w = 0, caption_rows = 0;
    // Measured from the left edge of the caption, inside the frame, and set together with the
    // strip.
    int32_t close_left = 0, close_right = 0;
    int focus = -1; // control that has the keyboard focus
    // Keys pressed since the last frame: a press and its release often come
    // between two frames, too quickly for the drawing library to see.
    std::vector<SDL_Keysym> keys;
    int focus_tries = 0; // frames left to ask the desktop for the keyboard focus
};

namespace {

// In the order of opening, so back() is the newest dialog, the one that gets the input and the
// active caption. HostCloseDialog takes a pointer out before it deletes the dialog.
std::vector<HostDialog*> open_dialogs;
// Overlays have no SDL window, so they get made-up ids, counted up from a number far above the
// small ones SDL gives its windows.
uint32_t next_overlay_id = 0x40000000;
bool force_windows = false;
bool windows_on_top = false;
// The first dialog with its own window saves SDL's quit hint and the last one to go puts it back.
int own_windows = 0;
std::string saved_quit_hint;

// --- Texts -------------------------------------------------------------------------
// Turns "&Retry" into "Retry" with R underlined; "&&" is one '&'.
void SetControlText(Control& c, const char* cp1252) {
    // Converting before looking for '&' works because no byte of a longer UTF-8 character can
    // equal '&'. A null text counts as empty.
    const std::string utf8 = HostUtf8FromCp1252(cp1252 ? cp1252 : "");
    // Also called for controls that already have a text, so the old mnemonic has to go first.
    c.underline = -1;
    if (c.t.flags & kControlNoPrefix) {
        c.text = utf8;
        return;
    }
    c.text.clear();
    for (size_t i = 0; i < utf8.size(); ++i) {
        // The first marked letter wins; later marks are dropped but their letters stay. A lone '&'
        // at the very end is kept as a character. "Save && &Exit" becomes "Save & Exit" with
        // underline 7, the offset of the E.
        if (utf8[i] == '&' && i + 1 < utf8.size()) {
            ++i;
            if (utf8[i] != '&' && c.underline < 0) c.underline = static_cast<int>(c.text.size());
        }
        c.text += utf8[i];
    }
}

// A range of bytes with end excluded, pointing into the wrapped string itself, so it must not
// outlive that string or a change to it.
struct Line {
    const char* begin;
    const char* end;
};

// Lines of a text wrapped at words inside width, as static text controls wrap.
std::vector<Line> WrapText(ImFont* font, float size, const std::string& text, float width, bool wrap) {
    // Works paragraph by paragraph between newlines, and inside each one cuts at the wrap
    // position. The outer test is <=, so an empty text still gives one empty line, and "a\n" gives
    // "a" and an empty line after it.
    std::vector<Line> lines;
    const char* p = text.c_str();
    const char* end = p + text.size();
    // The wrap function wants the size as a factor of the font's own size, not in pixels.
    const float scale = size / font->FontSize;
    while (p <= end) {
        const char* para_end = std::find(p, end, '\n');
        const char* q = p;
        do {
            const char* cut = wrap ? font->CalcWordWrapPositionA(scale, q, para_end, width) : para_end;
            // When not even one character fits, the wrap position may not move on; taking one byte
            // by force keeps the loop from standing still. In an empty paragraph the cut stays at
            // para_end and the inner loop ends after one pass.
            if (cut <= q) cut = q + 1 > para_end ? para_end : q + 1;
            // Spaces at the end would push centred and right-aligned lines to the left, and the
            // '\r' of a "\r\n" pair would be drawn as a character.
            const char* line_end = cut;
            while (line_end > q && (line_end[-1] == ' ' || line_end[-1] == '\r')) --line_end;
            lines.push_back({q, line_end});
            q = cut;
            while (q < para_end && *q == ' ') ++q;
        } while (q < para_end);
        // Steps over the newline; after the last paragraph this puts p beyond end, which ends the
        // loop.
        p = para_end + 1;
    }
    return lines;
}

float TextWidth(ImFont* font, float size, const char* b, const char* e) {
    // No width limit and no wrapping: the text is measured as one line. A null e means up to the
    // terminating zero.
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, b, e).x;
}

void DrawTextLine(ImDrawList* dl, const HostDialogFonts& fonts, ImFont* font, float size, ImVec2 at, ImU32 colour,
                  const char* b, const char* e, const ImVec4& clip, bool bold = false) {
    dl->AddText(font, size, at, colour, b, e, 0.0f, &clip);
    // Where the bold font is really a regular one, the text is drawn a second time one pixel to
    // the right to thicken it.
    if (bold && fonts.bold_is_fake) dl->AddText(font, size, ImVec2(at.x + 1, at.y), colour, b, e, 0.0f, &clip);
}

// Draws a control's text in its rectangle: wrapped at words, aligned, clipped,
// with the mnemonic underlined.
void DrawControlText(ImDrawList* dl, const HostDialog& d, const Control& c, ImVec2 at, float width, float height,
                     int align, ImU32 colour = kText) {
    // align is 0 for left, 1 for centred and 2 for right. Lines are one font size apart, and
    // drawing stops at the first line that would start at or below the bottom; whatever sticks out
    // of the rectangle is clipped.
    ImFont* font = d.fonts.text;
    const float size = font->FontSize;
    const ImVec4 clip(at.x, at.y, at.x + width, at.y + height);
    float y = at.y;
    for (const Line& line : WrapText(font, size, c.text, width, true)) {
        const float w = TextWidth(font, size, line.begin, line.end);
        const float x = align == 0 ? at.x : align == 1 ? at.x + (width - w) / 2 : at.x + width - w;
        // Centring can give half pixels, which would blur the glyphs, so x is cut to a whole one.
        const ImVec2 pos(static_cast<float>(static_cast<int>(x)), y);
        DrawTextLine(dl, d.fonts, font, size, pos, colour, line.begin, line.end, clip);
        // The offset counts from the start of the whole text, so the mark is compared with each
        // line's range and only the line that holds it gets the underline.
        const char* mark = c.underline >= 0 ? c.text.c_str() + c.underline : nullptr;
        if (mark && mark >= line.begin && mark < line.end) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character; skipping them makes the
            // underline as wide as the whole character, not its first byte.
            const char* next = mark + 1;
            while (next < line.end && (static_cast<unsigned char>(*next) & 0xC0) == 0x80) ++next;
            const float ux = pos.x + TextWidth(font, size, line.begin, mark);
            const float uw = TextWidth(font, size, mark, next);
            // One pixel below the baseline; the added half puts the line on the middle of a pixel
            // row.
            const float uy = y + font->Ascent + 1;
            dl->AddLine(ImVec2(ux, uy + 0.5f), ImVec2(ux + uw, uy + 0.5f), colour);
        }
        y += size;
        if (y >= at.y + height) break;
    }
}

// --- Three-dimensional edges ----------------------------------------------------------
void HLine(ImDrawList* dl, float x0, float x1, float y, ImU32 c) { dl->AddRectFilled(ImVec2(x0, y), ImVec2(x1, y + 1), c); }
// Like HLine, one pixel thick with the far end excluded, which lets Edge decide which side gets a
// corner.
void VLine(ImDrawList* dl, float x, float y0, float y1, ImU32 c) { dl->AddRectFilled(ImVec2(x, y0), ImVec2(x + 1, y1), c); }

// The filling comes first, as it covers the whole rectangle and would hide the edge.
void SunkenBox(ImDrawList* dl, ImVec2 a, ImVec2 b, ImU32 inside) {
    dl->AddRectFilled(a, b, inside);
    SunkenEdge(dl, a, b);
}

// Sets every second pixel along the four sides, starting from the top and left ends: the mark of
// the control with the focus.
void DottedRect(ImDrawList* dl, ImVec2 a, ImVec2 b) {
    for (float x = a.x; x < b.x; x += 2) {
        dl->AddRectFilled(ImVec2(x, a.y), ImVec2(x + 1, a.y + 1), kText);
        dl->AddRectFilled(ImVec2(x, b.y - 1), ImVec2(x + 1, b.y), kText);
    }
    for (float y = a.y; y < b.y; y += 2) {
        dl->AddRectFilled(ImVec2(a.x, y), ImVec2(a.x + 1, y + 1), kText);
        dl->AddRectFilled(ImVec2(b.x - 1, y), ImVec2(b.x, y + 1), kText);
    }
}

// The arms reach 22% of the shorter side from the centre; offset moves the whole cross down and
// right by that many pixels.
void CloseGlyph(ImDrawList* dl, ImVec2 a, ImVec2 b, float offset) {
    const float cx = (a.x + b.x) / 2 + offset, cy = (a.y + b.y) / 2 + offset;
    const float r = std::min(b.x - a.x, b.y - a.y) * 0.22f;
    dl->AddLine(ImVec2(cx - r, cy - r), ImVec2(cx + r + 1, cy + r + 1), kText, 2.0f);
    dl->AddLine(ImVec2(cx + r, cy - r), ImVec2(cx - r - 1, cy + r + 1), kText, 2.0f);
}

// Draws into a square of 32 by 32 pixels whose top left is at. All shapes are given in whole or
// half pixels and do not scale with the font; an icon value that matches no branch draws nothing.
void DrawIcon(ImDrawList* dl, const HostDialog& d, uint8_t icon, ImVec2 at) {
    if (icon == kIconInformation) {
        const ImVec2 c(at.x + 16, at.y + 16);
        // The shadow goes first, one pixel down and right, so that the disc drawn next leaves a
        // thin crescent of it showing.
        dl->AddCircleFilled(ImVec2(c.x + 1, c.y + 1), 15, kShadow, 32);
        dl->AddCircleFilled(c, 15, IM_COL32(255, 255, 255, 255), 32);
        dl->AddCircle(c, 15, kDarkShadow, 32);
        dl->AddCircleFilled(c, 12, IM_COL32(0, 0, 255, 255), 32);
        ImFont* f = d.fonts.heading;
        const float size = 22.0f;
        const float w = TextWidth(f, size, "i", nullptr);
        dl->AddText(f, size, ImVec2(c.x - w / 2, c.y - size / 2), IM_COL32(255, 255, 255, 255), "i");
    } else if (icon == kIconError) {
        const ImVec2 c(at.x + 16, at.y + 16);
        dl->AddCircleFilled(ImVec2(c.x + 1, c.y + 1), 15, kShadow, 32);
        dl->AddCircleFilled(c, 15, IM_COL32(255, 0, 0, 255), 32);
        dl->AddCircle(c, 15, IM_COL32(128, 0, 0, 255), 32);
        dl->AddLine(ImVec2(c.x - 6, c.y - 6), ImVec2(c.x + 6, c.y + 6), IM_COL32(255, 255, 255, 255), 3.0f);
        dl->AddLine(ImVec2(c.x + 6, c.y - 6), ImVec2(c.x - 6, c.y + 6), IM_COL32(255, 255, 255, 255), 3.0f);
    } else if (icon >= kIconSpeaker && icon <= kIconMusicSilent) {
        // A speaker or a note, struck through in red when silent.
        const ImU32 ink = kDarkShadow;
        // This and the test above rely on the order of the icon constants: both speakers come
        // before both notes. A new value put between them would be drawn as one of these.
        if (icon <= kIconSpeakerSilent) {
            dl->AddRectFilled(ImVec2(at.x + 6, at.y + 12), ImVec2(at.x + 12, at.y + 20), ink);
            // Two triangles that share a side make up the speaker's cone.
            dl->AddTriangleFilled(ImVec2(at.x + 12, at.y + 12), ImVec2(at.x + 20, at.y + 5), ImVec2(at.x + 20, at.y + 27), ink);
            dl->AddTriangleFilled(ImVec2(at.x + 12, at.y + 12), ImVec2(at.x + 20, at.y + 27), ImVec2(at.x + 12, at.y + 20), ink);
            if (icon == kIconSpeaker) {
                dl->AddLine(ImVec2(at.x + 23, at.y + 12), ImVec2(at.x + 23, at.y + 20), ink, 1.5f);
                dl->AddLine(ImVec2(at.x + 26, at.y + 9), ImVec2(at.x + 26, at.y + 23), ink, 1.5f);
            }
        } else {
            dl->AddCircleFilled(ImVec2(at.x + 10, at.y + 23), 4, ink, 12);
            dl->AddCircleFilled(ImVec2(at.x + 22, at.y + 21), 4, ink, 12);
            dl->AddLine(ImVec2(at.x + 13.5f, at.y + 23), ImVec2(at.x + 13.5f, at.y + 7), ink, 1.5f);
            dl->AddLine(ImVec2(at.x + 25.5f, at.y + 21), ImVec2(at.x + 25.5f, at.y + 5), ink, 1.5f);
            dl->AddQuadFilled(ImVec2(at.x + 13, at.y + 7), ImVec2(at.x + 26, at.y + 4), ImVec2(at.x + 26, at.y + 8),
                              ImVec2(at.x + 13, at.y + 11), ink);
        }
        if (icon == kIconSpeakerSilent || icon == kIconMusicSilent) {
            const ImU32 red = IM_COL32(255, 0, 0, 255);
            dl->AddCircle(ImVec2(at.x + 16, at.y + 16), 13, red, 24, 2.5f);
            dl->AddLine(ImVec2(at.x + 7, at.y + 7), ImVec2(at.x + 25, at.y + 25), red, 2.5f);
        }
    } else if (icon == kIconMemory) {
        // A memory module: a green board with black chips and gold contacts.
        dl->AddRectFilled(ImVec2(at.x + 1, at.y + 9), ImVec2(at.x + 31, at.y + 25), IM_COL32(0, 128, 0, 255));
        dl->AddRect(ImVec2(at.x + 1, at.y + 9), ImVec2(at.x + 31, at.y + 25), kDarkShadow);
        for (int i = 0; i < 4; ++i)
            dl->AddRectFilled(ImVec2(at.x + 3 + i * 7.0f, at.y + 11), ImVec2(at.x + 8 + i * 7.0f, at.y + 19), kDarkShadow);
        for (int i = 0; i < 7; ++i)
            dl->AddRectFilled(ImVec2(at.x + 3 + i * 4.0f, at.y + 21), ImVec2(at.x + 5 + i * 4.0f, at.y + 25),
                              IM_COL32(255, 204, 0, 255));
    }
}

// --- Controls ------------------------------------------------------------------------------
bool Focusable(const Control& c) {
    // The kinds Tab stops at and a label's mnemonic can go to: those of IsButton and the slider.
    return c.t.kind == kControlButton || c.t.kind == kControlDefaultButton || c.t.kind == kControlCheckBox ||
           c.t.kind == kControlRadio || c.t.kind == kControlVSlider;
}

// Fills in the window, the message and wParam; the other fields stay zero. Slider messages also
// need lParam and are therefore built where they are sent.
void Post(const HostDialog& d, uint32_t message, uint32_t wParam) {
    HostMessage m{};
    m.window = d.window_id;
    m.message = message;
    m.wParam = wParam;
    HostPostMessage(m);
}

// A button or check box was used: check boxes flip first, as auto check boxes do.
void Press(HostDialog& d, int index) {
    // index must be a valid one. The state changes before the message is posted, so whoever
    // handles WM_COMMAND and asks HostGetDialogCheck gets the new state.
    Control& c = d.controls[static_cast<size_t>(index)];
    if (c.t.kind == kControlCheckBox) c.checked = !c.checked;
    if (c.t.kind == kControlRadio) {
        // Automatic radio buttons clear the others of their run.
        size_t first = static_cast<size_t>(index), last = static_cast<size_t>(index);
        while (first > 0 && d.controls[first - 1].t.kind == kControlRadio) --first;
        while (last + 1 < d.controls.size() && d.controls[last + 1].t.kind == kControlRadio) ++last;
        // A run is made of radio buttons that follow each other in the template; a control of any
        // other kind ends it. With radios at 3, 4 and 5, pressing 4 finds first 3 and last 5,
        // clears all three and then sets 4.
        for (size_t i = first; i <= last; ++i) d.controls[i].checked = false;
        c.checked = true;
    }
    // The mouse comes through here too, so a clicked control also takes the keyboard focus.
    d.focus = index;
    Post(d, WM_COMMAND, c.t.id);
}

// The first one in template order, or -1. It gets the focus when the dialog opens, and Return when
// no push button is focused.
int DefaultButton(const HostDialog& d) {
    for (size_t i = 0; i < d.controls.size(); ++i)
        if (d.controls[i].t.kind == kControlDefaultButton) return static_cast<int>(i);
    return -1;
}

void DrawButton(ImDrawList* dl, HostDialog& d, int index, ImVec2 a, ImVec2 b, bool pressed) {
    const Control& c = d.controls[static_cast<size_t>(index)];
    const bool is_default = c.t.kind == kControlDefaultButton;
    // The default button's extra dark outline takes one pixel on each side, and the button itself
    // is then drawn inside it, so both sorts fill the same rectangle.
    if (is_default) {
        dl->AddRect(a, b, kDarkShadow);
        a = Inset(a, 1);
        b = Inset(b, -1);
    }
    if (pressed) {
        dl->AddRectFilled(a, b, kFace);
        dl->AddRect(a, b, kDarkShadow);
        dl->AddRect(Inset(a, 1), Inset(b, -1), kShadow);
    } else {
        RaisedBox(dl, a, b);
    }
    // The label moves one pixel down and right with the pressed face.
    const float shift = pressed ? 1.0f : 0.0f;
    const float h = d.fonts.text->FontSize;
    // Rounded down to a whole pixel: a button from 10 to 34 with a text 13 high gives 15.5, drawn
    // at 15.
    const ImVec2 text_at(a.x + shift, std::floor((a.y + b.y - h) / 2) + shift);
    DrawControlText(dl, d, c, text_at, b.x - a.x, h + 1, 1);
    if (d.focus == index) DottedRect(dl, Inset(a, 3), Inset(b, -3));
}

void DrawCheckBox(ImDrawList* dl, HostDialog& d, int index, ImVec2 a, ImVec2 b, bool pressed) {
    const Control& c = d.controls[static_cast<size_t>(index)];
    const float box = 13.0f;
    const ImVec2 ba(a.x, std::floor((a.y + b.y - box) / 2));
    const ImVec2 bb(ba.x + box, ba.y + box);
    SunkenBox(dl, ba, bb, pressed ? kFace : kHighlight);
    if (c.checked) {
        const ImVec2 p0(ba.x + 3, ba.y + 6), p1(ba.x + 5.5f, ba.y + 8.5f), p2(ba.x + 10, ba.y + 4);
        dl->AddLine(p0, p1, kText, 2.0f);
        dl->AddLine(p1, p2, kText, 2.0f);
    }
    const float h = d.fonts.text->FontSize;
    const ImVec2 text_at(bb.x + 4, std::floor((a.y + b.y - h) / 2));
    DrawControlText(dl, d, c, text_at, b.x - text_at.x, h + 1, 0);
    if (d.focus == index) {
        // The focus mark goes around the label, not the box, and never gets wider than the room
        // the label has.
        const float w = std::min(TextWidth(d.fonts.text, h, c.text.c_str(), nullptr), b.x - text_at.x);
        DottedRect(dl, ImVec2(text_at.x - 1, text_at.y - 1), ImVec2(text_at.x + w + 2, text_at.y + h + 1));
    }
}

void DrawRadio(ImDrawList* dl, HostDialog& d, int index, ImVec2 a, ImVec2 b, bool pressed) {
    const Control& c = d.controls[static_cast<size_t>(index)];
    const float box = 12.0f;
    // The circle sits at the left edge, at half the control's height; the label starts four pixels
    // after it and is centred on its own.
    const ImVec2 centre(a.x + box / 2, std::floor((a.y + b.y) / 2));
    dl->AddCircleFilled(centre, box / 2, pressed ? kFace : kHighlight, 16);
    dl->AddCircle(centre, box / 2, kShadow, 16);
    if (c.checked) dl->AddCircleFilled(centre, 2.5f, kText, 12);
    const float h = d.fonts.text->FontSize;
    const ImVec2 text_at(a.x + box + 4, std::floor((a.y + b.y - h) / 2));
    DrawControlText(dl, d, c, text_at, b.x - text_at.x, h + 1, 0);
    if (d.focus == index) {
        const float w = std::min(TextWidth(d.fonts.text, h, c.text.c_str(), nullptr), b.x - text_at.x);
        DottedRect(dl, ImVec2(text_at.x - 1, text_at.y - 1), ImVec2(text_at.x + w + 2, text_at.y + h + 1));
    }
}

// A vertical trackbar: a sunken channel, ticks on both sides, a raised thumb.
void DrawSlider(ImDrawList* dl, HostDialog& d, int index, ImVec2 a, ImVec2 b) {
    // Takes the mouse input as well as drawing, so it has to run between NewFrame and Render with
    // the dialog's context current.
    Control& c = d.controls[static_cast<size_t>(index)];
    const float thumb_h = 10.0f, inset = 8.0f;
    // The thumb's centre travels between these two. At 8 pixels from the ends, a thumb that
    // reaches 5 pixels each way stays inside the control.
    const float top = a.y + inset, bottom = b.y - inset;
    // At least 1, as the tick and thumb positions are divided by it and low may equal high.
    const float range = static_cast<float>(std::max(1, c.high - c.low));
    const float cx = std::floor((a.x + b.x) / 2);
    ImGui::SetCursorScreenPos(a);
    ImGui::PushID(index);
    ImGui::InvisibleButton("slider", ImVec2(std::max(c.size.x, 1.0f), std::max(c.size.y, 1.0f)));
    // The item stays active as long as the button is held, even with the pointer outside the
    // control, hence the clamp of y.
    if (ImGui::IsItemActive()) {
        d.focus = index;
        const float y = std::clamp(ImGui::GetIO().MousePos.y, top, bottom);
        // With low 0, high 100, top 20 and bottom 120, a pointer at y 45 gives 25 / 100 * 100, so
        // position 25. Rounding picks the nearest position rather than the one above.
        const int32_t pos = c.low + static_cast<int32_t>(std::lround((y - top) / (bottom - top) * range));
        // Holding the thumb still posts nothing; a message goes out only when the position
        // changes.
        if (pos != c.position) {
            c.position = pos;
            HostMessage m{};
            m.window = d.window_id;
            m.message = WM_VSCROLL;
            m.wParam = 5; // thumb tracking
            m.lParam = c.t.id;
            HostPostMessage(m);
        }
    }
    ImGui::PopID();
    SunkenBox(dl, ImVec2(cx - 2, top - 2), ImVec2(cx + 2, bottom + 2), kHighlight);
    // A spacing of 0 would never bring v past high.
    if (c.ticks > 0)
        for (int32_t v = c.low; v <= c.high; v += c.ticks) {
            const float ty = std::floor(top + (v - c.low) / range * (bottom - top));
            HLine(dl, a.x + 2, a.x + 6, ty, kText);
            HLine(dl, b.x - 6, b.x - 2, ty, kText);
        }
    // The reverse of the calculation for the mouse, so the thumb settles at the position just set.
    const float ty = std::floor(top + (c.position - c.low) / range * (bottom - top));
    RaisedBox(dl, ImVec2(a.x + 7, ty - thumb_h / 2), ImVec2(b.x - 7, ty + thumb_h / 2));
    if (d.focus == index) DottedRect(dl, a, b);
}

// Draws in template order, so later controls lie over earlier ones, and handles mouse clicks in
// the same pass. client is the top left inside the frame and below the caption.
void DrawControls(HostDialog& d, ImDrawList* dl, ImVec2 client) {
    for (size_t i = 0; i < d.controls.size(); ++i) {
        Control& c = d.controls[i];
        const ImVec2 a(client.x + c.pos.x, client.y + c.pos.y);
        const ImVec2 b(a.x + c.size.x, a.y + c.size.y);
        switch (c.t.kind) {
        case kControlButton:
        case kControlDefaultButton:
        case kControlCheckBox:
        case kControlRadio: {
            ImGui::SetCursorScreenPos(a);
            // All buttons use the same label, so the index is what tells them apart to ImGui.
            ImGui::PushID(static_cast<int>(i));
            // ImGui does not accept an item of zero size, so each side is at least one pixel.
            const bool clicked = ImGui::InvisibleButton("control", ImVec2(std::max(c.size.x, 1.0f), std::max(c.size.y, 1.0f)));
            // The pressed look goes away while the pointer is dragged off the button; a click
            // counts when the mouse button is let go over it.
            const bool pressed = ImGui::IsItemActive() && ImGui::IsItemHovered();
            ImGui::PopID();
            if (c.t.kind == kControlCheckBox) DrawCheckBox(dl, d, static_cast<int>(i), a, b, pressed);
            else if (c.t.kind == kControlRadio) DrawRadio(dl, d, static_cast<int>(i), a, b, pressed);
            else DrawButton(dl, d, static_cast<int>(i), a, b, pressed);
            // Comes after drawing, so a flipped check mark or a moved focus shows with the next
            // frame.
            if (clicked) Press(d, static_cast<int>(i));
            break;
        }
        case kControlText: DrawControlText(dl, d, c, a, c.size.x, c.size.y, 0); break;
        case kControlCentredText: DrawControlText(dl, d, c, a, c.size.x, c.size.y, 1); break;
        case kControlRightText: DrawControlText(dl, d, c, a, c.size.x, c.size.y, 2); break;
        case kControlHeading: {
            ImFont* f = d.fonts.heading;
            float size = kHeadingPixels;
            // Measured at full size first. A text 250 pixels wide in a control of 200 gets 200 /
            // 250 of the size, so 30 would become 24; it is then measured again to be centred.
            const float w = TextWidth(f, size, c.text.c_str(), nullptr);
            // Shrunk when the face is wider than the one the dialog was made for.
            if (w > c.size.x && w > 0) size = std::floor(size * c.size.x / w);
            const float tw = TextWidth(f, size, c.text.c_str(), nullptr);
            const ImVec2 at(std::floor(a.x + (c.size.x - tw) / 2), std::floor(a.y + (c.size.y - size) / 2));
            DrawTextLine(dl, d.fonts, f, size, at, kText, c.text.c_str(), nullptr, ImVec4(a.x, a.y, b.x, b.y), true);
            break;
        }
        case kControlGroupBox: {
            const float h = d.fonts.text->FontSize;
            // The top line runs through the middle of the caption's height, as if the caption sat
            // on it.
            const float top = std::floor(a.y + h / 2);
            Edge(dl, ImVec2(a.x, top), b, kShadow, kShadow);
            // A second, light rectangle one pixel down and right of the dark one makes the line
            // look engraved.
            Edge(dl, ImVec2(a.x + 1, top + 1), ImVec2(b.x + 1, b.y + 1), kHighlight, kHighlight);
            HLine(dl, a.x + 1, b.x - 1, top, kShadow);
            if (!c.text.empty()) {
                const float tw = TextWidth(d.fonts.text, h, c.text.c_str(), nullptr);
                const ImVec2 at(a.x + 8, a.y);
                // Covers the line behind the caption with the dialog's colour, so it must come
                // after the edges and before the text.
                dl->AddRectFilled(ImVec2(at.x - 2, at.y), ImVec2(at.x + tw + 2, at.y + h), kFace);
                DrawControlText(dl, d, c, at, c.size.x - 10, h + 1, 0);
            }
            break;
        }
        case kControlEtchedLine:
            // The template's proportions decide the direction: taller than wide is a vertical
            // line. In both cases a dark line has a light one next to it.
            if (c.t.height > c.t.width) {
                dl->AddRectFilled(a, ImVec2(a.x + 1, b.y), kShadow);
                dl->AddRectFilled(ImVec2(a.x + 1, a.y), ImVec2(a.x + 2, b.y), kHighlight);
                break;
            }
            HLine(dl, a.x, b.x, a.y, kShadow);
            HLine(dl, a.x, b.x, a.y + 1, kHighlight);
            break;
        // A line whose height scales to nothing is still drawn one pixel high.
        case kControlLine: dl->AddRectFilled(a, ImVec2(b.x, std::max(b.y, a.y + 1)), kDarkShadow); break;
        case kControlIcon: DrawIcon(dl, d, c.t.icon, a); break;
        case kControlVSlider: DrawSlider(dl, d, static_cast<int>(i), a, b); break;
        default: break;
        }
    }
}

// The kinds that Press handles: Focusable without the slider, which moves instead of being
// pressed.
bool IsButton(const Control& c) {
    return c.t.kind == kControlButton || c.t.kind == kControlDefaultButton || c.t.kind == kControlCheckBox ||
           c.t.kind == kControlRadio;
}

// Return and Esc act on these alone; a focused check box or radio button leaves Return to the
// default button.
bool IsPushButton(const Control& c) { return c.t.kind == kControlButton || c.t.kind == kControlDefaultButton; }

// The button Esc presses: IDCANCEL (2) or one the template marks as Cancel.
int CancelButton(const HostDialog& d) {
    for (size_t i = 0; i < d.controls.size(); ++i) {
        const Control& c = d.controls[i];
        if (IsPushButton(c) && (c.t.id == 2 || (c.t.flags & kControlCancel))) return static_cast<int>(i);
    }
    return -1;
}

// The lower-case ASCII letter or digit a control's '&' marks; 0 for none.
char MnemonicOf(const Control& c) {
    // Looks at one byte only, so a marked letter outside ASCII is underlined but gets no key.
    if (c.underline < 0 || static_cast<size_t>(c.underline) >= c.text.size()) return 0;
    const char m = c.text[static_cast<size_t>(c.underline)];
    if (m >= 'A' && m <= 'Z') return static_cast<char>(m - 'A' + 'a');
    return (m >= 'a' && m <= 'z') || (m >= '0' && m <= '9') ? m : 0;
}

// A slider moved from the keyboard, reported as the trackbar's scroll code.
void MoveSlider(HostDialog& d, int index, int32_t position, uint32_t code) {
    Control& c = d.controls[static_cast<size_t>(index)];
    // A page step past the end lands on the end: from 95, with a page of 20 and high 100, it stops
    // at 100, and the next one changes nothing and posts nothing.
    position = std::clamp(position, c.low, c.high);
    if (position == c.position) return;
    c.position = position;
    HostMessage m{};
    m.window = d.window_id;
    m.message = WM_VSCROLL;
    // HandleKey passes 0 and 1 for one step up and down, 2 and 3 for a page, 6 and 7 for the low
    // and high end; dragging in DrawSlider sends 5.
    m.wParam = code;
    m.lParam = c.t.id;
    HostPostMessage(m);
}

// A letter typed with Alt, or alone while a button has the focus: the one
// control with that mnemonic acts (a text's goes to the control after it);
// several take turns having the focus, as the desktop does it.
void Mnemonic(HostDialog& d, char letter) {
    const int n = static_cast<int>(d.controls.size());
    std::vector<int> matches;
    for (int i = 0; i < n; ++i) {
        const Control& c = d.controls[static_cast<size_t>(i)];
        // Headings are passed over even when their text has a mark.
        if (MnemonicOf(c) != letter || c.t.kind == kControlHeading) continue;
        // Starts at the control itself, so one that can have the focus is its own target.
        int target = i;
        // A label gives its letter to the control that follows it.
        while (target < n && !Focusable(d.controls[static_cast<size_t>(target)])) ++target;
        // A label with nothing focusable after it has no target and is left out.
        if (target < n) matches.push_back(target);
    }
    if (matches.empty()) return;
    if (matches.size() == 1) {
        // A slider only gets the focus; buttons are pressed as well.
        d.focus = matches[0];
        if (IsButton(d.controls[static_cast<size_t>(matches[0])])) Press(d, matches[0]);
        return;
    }
    // Targets are in ascending order, so the first one beyond the focus is the next in turn. With
    // 2, 5 and 8, focus 5 moves to 8, and from 8 the search finds none and goes back to 2.
    for (int m : matches)
        if (m > d.focus) {
            d.focus = m;
            return;
        }
    d.focus = matches[0];
}

// Tab and Shift+Tab move the focus; Space presses the focused button, Return
// the focused push button or else the default one; Esc presses Cancel, or is
// the close box where there is none; letters act by mnemonic; arrows move a
// focused slider or step through a run of radio buttons.
void HandleKey(HostDialog& d, const SDL_Keysym& key) {
    // Called by HostDrawDialog for each key queued since the last frame. It changes the dialog's
    // state and posts messages but draws nothing.
    const int n = static_cast<int>(d.controls.size());
    Control* focused = d.focus >= 0 && d.focus < n ? &d.controls[static_cast<size_t>(d.focus)] : nullptr;
    const bool alt = (key.mod & KMOD_ALT) != 0;
    // With Alt held only letters and digits go on, so Alt+Tab or Alt+Return do not act as the
    // plain keys. The test against 128 comes first because SDL's codes for special keys are large
    // numbers that the cast to a byte would turn into something else.
    if (alt && !(key.sym < 128 && std::isalnum(static_cast<unsigned char>(key.sym)))) return;
    switch (key.scancode) {
    case SDL_SCANCODE_TAB: {
        // Going back is done by adding n - 1, which keeps the remainder from getting negative:
        // with 5 controls and focus 1, (1 + 4) % 5 is 0. The loop goes around once, so a single
        // focusable control keeps the focus, and with no controls it never divides.
        const int step = (key.mod & KMOD_SHIFT) ? n - 1 : 1;
        for (int i = 1; i <= n; ++i) {
            const int next = ((d.focus < 0 ? 0 : d.focus) + step * i) % n;
            if (Focusable(d.controls[static_cast<size_t>(next)])) {
                d.focus = next;
                break;
            }
        }
        return;
    }
    case SDL_SCANCODE_SPACE:
        // Space on a focused slider does nothing.
        if (focused && IsButton(*focused)) Press(d, d.focus);
        return;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: {
        // A dialog without a default button gets command 1 (IDOK) posted, as if it had an OK
        // button.
        const int target = focused && IsPushButton(*focused) ? d.focus : DefaultButton(d);
        if (target >= 0) Press(d, target);
        else Post(d, WM_COMMAND, 1);
        return;
    }
    case SDL_SCANCODE_ESCAPE: {
        const int cancel = CancelButton(d);
        if (cancel >= 0) Press(d, cancel);
        else Post(d, WM_CLOSE, 0);
        return;
    }
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_END: {
        if (!focused) return;
        const bool back = key.scancode == SDL_SCANCODE_UP || key.scancode == SDL_SCANCODE_LEFT ||
                          key.scancode == SDL_SCANCODE_PAGEUP || key.scancode == SDL_SCANCODE_HOME;
        if (focused->t.kind == kControlVSlider) {
            // A vertical trackbar: up is towards the low end; a page is a fifth of the range.
            const int32_t page = std::max(1, (focused->high - focused->low) / 5);
            switch (key.scancode) {
            case SDL_SCANCODE_HOME: MoveSlider(d, d.focus, focused->low, 6); break;
            case SDL_SCANCODE_END: MoveSlider(d, d.focus, focused->high, 7); break;
            case SDL_SCANCODE_PAGEUP: MoveSlider(d, d.focus, focused->position - page, 2); break;
            case SDL_SCANCODE_PAGEDOWN: MoveSlider(d, d.focus, focused->position + page, 3); break;
            default: MoveSlider(d, d.focus, focused->position + (back ? -1 : 1), back ? 0 : 1); break;
            }
            return;
        }
        if (focused->t.kind == kControlRadio && key.scancode != SDL_SCANCODE_PAGEUP &&
            key.scancode != SDL_SCANCODE_PAGEDOWN && key.scancode != SDL_SCANCODE_HOME &&
            key.scancode != SDL_SCANCODE_END) {
            // Pressing the neighbour selects it and posts its command. A control of another kind
            // or the end of the list stops the arrows; they do not go around.
            const int next = d.focus + (back ? -1 : 1);
            if (next >= 0 && next < n && d.controls[static_cast<size_t>(next)].t.kind == kControlRadio) Press(d, next);
        }
        return;
    }
    default: break;
    }
    // Repeated from above because keys without Alt get here untested.
    if (!(key.sym < 128 && std::isalnum(static_cast<unsigned char>(key.sym)))) return;
    // Without Alt a letter counts only while a button has the focus; on a slider or with no focus
    // it is ignored.
    if (alt || (focused && IsButton(*focused)))
        Mnemonic(d, static_cast<char>(std::tolower(static_cast<unsigned char>(key.sym))));
}

// --- Frame and caption -----------------------------------------------------------------------
bool HasFocus(const HostDialog& d) {
    // An overlay has no window of its own, so the main window's focus stands for it.
    SDL_Window* w = d.window ? d.window : HostMainSdlWindow();
    return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS);
}

void DrawCaption(HostDialog& d, ImDrawList* dl, ImVec2 origin) {
    const ImVec2 a(origin.x + kFrame, origin.y + kFrame);
    const float width = static_cast<float>(d.outer_w - 2 * kFrame);
    const ImVec2 b(a.x + width, a.y + static_cast<float>(d.caption_height));
    // back() needs an open dialog, which holds because a dialog is in the list as long as it can
    // be drawn. An overlay that is the newest looks active whether or not the main window has the
    // focus.
    const bool active = &d == open_dialogs.back() && (HasFocus(d) || d.overlay);
    float close_left = static_cast<float>(d.close_left), close_right = static_cast<float>(d.close_right);
    if (d.caption && d.caption_w > 0) {
        const float v0 = active ? 0.5f : 0.0f;
        // A strip wider than the caption is cut off on the right instead of squeezed: 400 pixels
        // of strip on a caption of 300 use u up to 0.75. A narrower one is stretched.
        const float u1 = std::min(1.0f, width / static_cast<float>(d.caption_w));
        dl->AddImage(reinterpret_cast<ImTextureID>(d.caption), a, b, ImVec2(0, v0), ImVec2(u1, v0 + 0.5f));
    } else {
        // No strip (a 256-colour desktop): the plain caption of old.
        dl->AddRectFilled(a, b, active ? kCaptionActive : kCaptionInactive);
        const float h = d.fonts.bold->FontSize;
        DrawTextLine(dl, d.fonts, d.fonts.bold, h, ImVec2(a.x + 3, std::floor(a.y + (d.caption_height - h) / 2)),
                     IM_COL32(255, 255, 255, 255), d.title.c_str(), nullptr, ImVec4(a.x, a.y, b.x, b.y), true);
        // Without a strip the close box is worked out here. A caption 294 wide and 18 high puts it
        // from 276 to 292. CaptionHitTest must arrive at the same left edge.
        close_right = width - 2;
        close_left = close_right - static_cast<float>(d.caption_height - 2);
        const ImVec2 ca(a.x + close_left, a.y + 2), cb(a.x + close_right, b.y - 2);
        RaisedBox(dl, ca, cb);
        CloseGlyph(dl, ca, cb, 0);
    }
    // A strip can come without a close box, by a right edge that is not beyond the left one.
    if (close_right > close_left) {
        ImGui::SetCursorScreenPos(ImVec2(a.x + close_left, a.y + 2));
        if (ImGui::InvisibleButton("close", ImVec2(close_right - close_left, std::max(1.0f, b.y - a.y - 4))))
            Post(d, WM_CLOSE, 0);
    }
    if (d.overlay && close_left > 0) {
        // Over the main window the caption is dragged here; a window of its own
        // is dragged by the desktop (see CaptionHitTest).
        ImGui::SetCursorScreenPos(a);
        // Ends where the close box begins, so the two never compete for a click.
        ImGui::InvisibleButton("caption", ImVec2(close_left, static_cast<float>(d.caption_height)));
        if (ImGui::IsItemActive() && ImGui::IsMouseDragging(0)) {
            // Adds the mouse movement of one frame; HostDrawDialog uses and limits the new origin
            // in the next.
            d.origin.x += ImGui::GetIO().MouseDelta.x;
            d.origin.y += ImGui::GetIO().MouseDelta.y;
        }
    }
}

void DrawFrame(ImDrawList* dl, const HostDialog& d, ImVec2 o) {
    // Fills the whole outer rectangle, so it has to be drawn before the caption and the controls.
    const ImVec2 b(o.x + static_cast<float>(d.outer_w), o.y + static_cast<float>(d.outer_h));
    dl->AddRectFilled(o, b, kFace);
    Edge(dl, o, b, kLight, kDarkShadow);
    Edge(dl, Inset(o, 1), Inset(b, -1), kHighlight, kShadow);
}

SDL_HitTestResult CaptionHitTest(SDL_Window*, const SDL_Point* p, void* data) {
    const HostDialog* d = static_cast<const HostDialog*>(data);
    // The point comes in window coordinates; without the frame it is relative to the caption, as
    // close_left is.
    const int32_t x = p->x - kFrame, y = p->y - kFrame;
    // Without a strip this is the left edge DrawCaption calculates: 300 - 6 - 18 is 276. Points
    // from there on count as normal, as a draggable spot would keep the click from the close box.
    const int32_t right = d->caption ? d->close_left : d->outer_w - 2 * kFrame - d->caption_height;
    if (y >= 0 && y < d->caption_height && x >= 0 && x < right) return SDL_HITTEST_DRAGGABLE;
    return SDL_HITTEST_NORMAL;
}

// --- Events ----------------------------------------------------------------------------------
uint32_t SdlWindowOf(const HostDialog& d) {
    SDL_Window* w = d.window ? d.window : HostMainSdlWindow();
    return w ? SDL_GetWindowID(w) : 0;
}

// Only the newest dialog takes input, as the older ones wait under it.
void ObserveEvent(const SDL_Event& e) {
    // Installed as the event observer while at least one dialog is open.
    if (open_dialogs.empty()) return;
    const uint32_t window = EventWindow(e);
    // A request to close is passed on for any dialog's window, not just the newest.
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)
        for (HostDialog* d : open_dialogs)
            if (d->window && SDL_GetWindowID(d->window) == window) Post(*d, WM_CLOSE, 0);
    HostDialog* top = open_dialogs.back();
    // Keys that reach no window are the modal dialog's too.
    const bool keys = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP;
    // An event that names a window must name the newest dialog's; one that names none goes on only
    // if it is a key.
    if (window ? window != SdlWindowOf(*top) : !keys) return;
    // Kept for HandleKey in the next HostDrawDialog; ImGui gets the event as well, for the mouse
    // and its own state.
    if (e.type == SDL_KEYDOWN) top->keys.push_back(e.key.keysym);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    // The event has to reach the dialog's own context, whichever one is current at the moment;
    // that one is put back below.
    ImGui::SetCurrentContext(top->context);
    ImGui_ImplSDL2_ProcessEvent(&e);
    ImGui::SetCurrentContext(previous);
}

// Acts on the current context. Without padding, spacing and border, ImGui's window matches the
// dialog's pixels exactly, and lines without smoothing stay sharp.
void SetUpStyle() {
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(0, 0);
    style.WindowBorderSize = 0;
    style.WindowRounding = 0;
    style.ItemSpacing = ImVec2(0, 0);
    style.AntiAliasedLines = false;
}

} // namespace

// 0 stands for an event that belongs to no window or is of a kind the dialogs have no use for;
// ObserveEvent drops these, except for keys.
uint32_t EventWindow(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
    }
}

// The top and left lines stop one pixel short, so the top right and bottom left corners belong to
// the second colour. b lies just outside the rectangle.
void host_look::Edge(ImDrawList* dl, ImVec2 a, ImVec2 b, ImU32 top_left, ImU32 bottom_right) {
    HLine(dl, a.x, b.x - 1, a.y, top_left);
    VLine(dl, a.x, a.y, b.y - 1, top_left);
    HLine(dl, a.x, b.x, b.y - 1, bottom_right);
    VLine(dl, b.x - 1, a.y, b.y, bottom_right);
}

// Light comes from the top left: two nested edges, bright there and dark at the bottom right.
// SunkenEdge swaps the sides and leaves the inside alone.
void host_look::RaisedBox(ImDrawList* dl, ImVec2 a, ImVec2 b) {
    dl->AddRectFilled(a, b, kFace);
    Edge(dl, a, b, kHighlight, kDarkShadow);
    Edge(dl, Inset(a, 1), Inset(b, -1), kLight, kShadow);
}

void host_look::SunkenEdge(ImDrawList* dl, ImVec2 a, ImVec2 b) {
    Edge(dl, a, b, kShadow, kHighlight);
    Edge(dl, Inset(a, 1), Inset(b, -1), kDarkShadow, kLight);
}

// Leaves the new context current, which the measuring below needs; the caller must have kept the
// previous one to put it back.
HostDialogContext HostCreateDialogContext() {
    HostDialogContext c{};
    c.context = ImGui::CreateContext();
    ImGui::SetCurrentContext(c.context);
    ImGuiIO& io = ImGui::GetIO();
    // Keeps ImGui from writing its settings and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    c.fonts = HostAddDialogFonts(io.Fonts);
    // The glyph widths exist only after the atlas is built, so this must come before TextWidth.
    io.Fonts->Build();
    SetUpStyle();
    // The base units of the dialog font: the average width of the letters
    // and the height of a line; a dialog unit is a quarter and an eighth of
    // them. Running text in this face is wider, against its letters, than in
    // the face the templates were made for: a tenth more width keeps each
    // text on the lines it was given.
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const float size = c.fonts.text->FontSize;
    // The 52 letters give the average. If they are 364 pixels wide together, that is 7, times 1.1
    // is 7.7, and adding 0.5 before cutting rounds it to 8.
    c.base_x = static_cast<int32_t>(TextWidth(c.fonts.text, size, letters, nullptr) / 52.0f * 1.1f + 0.5f);
    c.base_y = static_cast<int32_t>(size + 0.5f);
    return c;
}

// Hands SDL's pointer position to the current ImGui context, so the right context must be set
// first. Nothing changes while the pointer is over another window.
void HostPointerFromWindow(SDL_Window* window) {
    if (!window || SDL_GetMouseFocus() != window) return;
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    ImGui::GetIO().MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
}

bool HostDialogsCanShow() {
    // The order matters: the video system is started only on the main thread, and without a
    // display only if windows are forced.
    if (!HostIsMainThread()) return false;
    if (HostIsHeadless() && !force_windows) return false;
    return HostInitVideo();
}

void HostForceDialogWindows(bool force) { force_windows = force; }

HostDialog* HostOpenDialog(const HostDialogTemplate& t, int32_t caption_height) {
    // Null means that the dialog could not be shown, and callers have to expect it. Everything
    // else returned here must go to HostCloseDialog.
    if (!HostDialogsCanShow()) return nullptr;
    auto* d = new HostDialog;
    d->title = HostUtf8FromCp1252(t.title ? t.title : "");
    d->caption_height = caption_height > 0 ? caption_height : 0;

    ImGuiContext* previous = ImGui::GetCurrentContext();
    const HostDialogContext look = HostCreateDialogContext();
    d->context = look.context;
    d->fonts = look.fonts;
    const int32_t base_x = look.base_x;
    const int32_t base_y = look.base_y;
    for (uint32_t i = 0; i < t.control_count; ++i) {
        Control c;
        c.t = t.controls[i];
        SetControlText(c, c.t.text);
        // Four horizontal units make one base_x and eight vertical ones one base_y: with a base of
        // 8, a width of 50 units is 100 pixels.
        c.pos = ImVec2(static_cast<float>(Scale(c.t.x, base_x, 4)), static_cast<float>(Scale(c.t.y, base_y, 8)));
        c.size = ImVec2(static_cast<float>(Scale(c.t.width, base_x, 4)), static_cast<float>(Scale(c.t.height, base_y, 8)));
        d->controls.push_back(c);
    }
    d->outer_w = Scale(t.width, base_x, 4) + 2 * kFrame;
    d->outer_h = Scale(t.height, base_y, 8) + d->caption_height + 2 * kFrame;
    d->focus = DefaultButton(*d);

    SDL_Window* main = HostMainSdlWindow();
    // An overlay needs a main window that can be seen; with a hidden or minimised one the dialog
    // would be invisible, so it gets its own window.
    const Uint32 main_flags = main ? SDL_GetWindowFlags(main) : 0;
    // Minimising is asked of the desktop, which may not have done it yet.
    d->overlay = main && (main_flags & SDL_WINDOW_SHOWN) && !(main_flags & SDL_WINDOW_HIDDEN) && !HostIsIconic();
    bool ok = true;
    if (d->overlay) {
        // The frame presenter of the main window draws through the same renderer.
        d->renderer = SDL_GetRenderer(main);
        // SDL allows one renderer per window, so an existing one is taken over and a new one made
        // only if there is none.
        if (!d->renderer) d->renderer = SDL_CreateRenderer(main, -1, 0);
        d->window_id = next_overlay_id++;
        ok = d->renderer && ImGuiPlatformInit(main, d->renderer);
    } else {
        // Only the first one saves the hint; a second would save the "0" set here and the old
        // value would be lost.
        if (own_windows++ == 0) {
            // Closing a dialog that is the program's only window must not end the program.
            const char* hint = SDL_GetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE);
            saved_quit_hint = hint ? hint : "";
            SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        }
        // Created hidden and shown at the end, so a dialog that fails on the way never appears.
        d->window = SDL_CreateWindow(d->title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, d->outer_w,
                                     d->outer_h,
                                     SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | (windows_on_top ? SDL_WINDOW_ALWAYS_ON_TOP : 0));
        if (d->window) d->renderer = SDL_CreateRenderer(d->window, -1, 0);
        ok = d->window && d->renderer && ImGuiPlatformInit(d->window, d->renderer);
        if (ok) {
            d->window_id = SDL_GetWindowID(d->window);
            // SDL keeps the pointer to the dialog for the hit test, so the window must be
            // destroyed before the dialog is deleted.
            SDL_SetWindowHitTest(d->window, CaptionHitTest, d);
        }
    }
    // The platform part is already set up by now and has to be taken down while the dialog's
    // context is still current, before the line that restores the previous one.
    if (ok && !ImGuiRendererInit(d->renderer)) {
        ImGui_ImplSDL2_Shutdown();
        ok = false;
    }
    ImGui::SetCurrentContext(previous);
    if (!ok) {
        fprintf(stderr, "SDL: the dialog \"%s\" could not be shown: %s\n", d->title.c_str(), SDL_GetError());
        ImGui::DestroyContext(d->context);
        d->context = nullptr;
        if (d->window) {
            // Within the test for a window, because an overlay's renderer belongs to the main
            // window.
            if (d->renderer) SDL_DestroyRenderer(d->renderer);
            SDL_DestroyWindow(d->window);
            if (--own_windows == 0) SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, saved_quit_hint.c_str());
        }
        delete d;
        return nullptr;
    }
    if (d->window) {
        SDL_ShowWindow(d->window);
        SDL_RaiseWindow(d->window);
        // HostDrawDialog asks for the keyboard in up to this many frames and stops once the window
        // has it.
        d->focus_tries = 10;
    } else {
        SDL_RaiseWindow(main);
    }
    if (open_dialogs.empty()) HostSetEventObserver(ObserveEvent);
    open_dialogs.push_back(d);
    return d;
}

void HostCloseDialog(HostDialog* d) {
    if (!d) return;
    // Out of the list first, so no event can be sent to a dialog that is being taken apart.
    open_dialogs.erase(std::remove(open_dialogs.begin(), open_dialogs.end(), d), open_dialogs.end());
    if (open_dialogs.empty()) HostSetEventObserver(nullptr);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    // Both shutdowns work on the current context, so this one is selected first; the context goes
    // after them, and the SDL objects they used go last.
    ImGui::SetCurrentContext(d->context);
    ImGuiRendererShutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(d->context);
    // If the dialog's own context was the current one, it no longer exists and must not be set
    // again.
    ImGui::SetCurrentContext(previous == d->context ? nullptr : previous);
    // Freed before the renderer it was made with. For an overlay the renderer lives on, so nothing
    // else would free it.
    if (d->caption) SDL_DestroyTexture(d->caption);
    if (d->window) {
        SDL_DestroyRenderer(d->renderer);
        SDL_DestroyWindow(d->window);
        if (--own_windows == 0) SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, saved_quit_hint.c_str());
    } else if (HostMainSdlWindow()) {
        // What was under the dialog comes back with the next frame or paint.
        HostInvalidateWindow();
    }
    delete d;
}

// These three accept null and then give 0 or false.
uint32_t HostDialogWindow(const HostDialog* d) { return d ? d->window_id : 0; }
bool HostDialogIsOverlay(const HostDialog* d) { return d && d->overlay; }
int32_t HostDialogOuterWidth(const HostDialog* d) { return d ? d->outer_w : 0; }

void HostSetDialogTitle(HostDialog* d, const char* title) {
    if (!d) return;
    d->title = HostUtf8FromCp1252(title ? title : "");
    // The painted caption reads title with the next frame; this call is for the name the desktop
    // shows.
    if (d->window) SDL_SetWindowTitle(d->window, d->title.c_str());
}

// Read when a window is created, so it has no effect on dialogs already open.
void HostSetDialogsOnTop(bool on_top) { windows_on_top = on_top; }

void HostSetDialogText(HostDialog* d, uint32_t id, const char* text) {
    // Every control with this id gets the text, and '&' marks count as they do in the template. Id
    // 0 matches nothing here or in the functions below.
    if (!d) return;
    for (Control& c : d->controls)
        if (c.t.id == id && id) SetControlText(c, text);
}

void HostSetDialogCheck(HostDialog* d, uint32_t id, bool checked) {
    // Sets the mark alone: it posts no message and does not clear the other radio buttons of a
    // run.
    if (!d) return;
    for (Control& c : d->controls)
        if (c.t.id == id && id) c.checked = checked;
}

bool HostGetDialogCheck(const HostDialog* d, uint32_t id) {
    if (!d) return false;
    // The first control with the id answers; an unknown id reads as not checked.
    for (const Control& c : d->controls)
        if (c.t.id == id && id) return c.checked;
    return false;
}

void HostSetDialogIcon(HostDialog* d, uint32_t id, uint8_t icon) {
    if (!d) return;
    for (Control& c : d->controls)
        if (c.t.id == id && id) c.t.icon = icon;
}

void HostSetDialogSlider(HostDialog* d, uint32_t id, int32_t low, int32_t high, int32_t tick_spacing,
                         int32_t position) {
    if (!d) return;
    for (Control& c : d->controls) {
        if (c.t.id != id || !id) continue;
        c.low = low;
        // A high below low becomes low, so the clamp gets its ends in order: low 10 and high 5
        // leave a slider fixed at 10. No message is posted for a position set this way.
        c.high = high > low ? high : low;
        c.ticks = tick_spacing;
        c.position = std::clamp(position, c.low, c.high);
    }
}

int32_t HostGetDialogSlider(const HostDialog* d, uint32_t id) {
    if (!d) return 0;
    for (const Control& c : d->controls)
        if (c.t.id == id && id) return c.position;
    return 0;
}

void HostSetDialogCaption(HostDialog* d, const uint32_t* pixels, int32_t width, int32_t rows_per_half,
                          int32_t close_left, int32_t close_right) {
    if (!d) return;
    // A texture of the same size is kept and only gets new pixels.
    if (d->caption && (d->caption_w != width || d->caption_rows != rows_per_half)) {
        SDL_DestroyTexture(d->caption);
        d->caption = nullptr;
    }
    // A width of 0 makes DrawCaption paint the plain caption. The size is set again only after the
    // upload, so passing null pixels also goes back to the plain look.
    d->caption_w = d->caption_rows = 0;
    if (!pixels || width <= 0 || rows_per_half <= 0) return;
    if (!d->caption)
        d->caption = SDL_CreateTexture(d->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, width,
                                       2 * rows_per_half);
    if (!d->caption) return;
    // Four bytes per pixel without gaps between rows; pixels must hold both halves, 2 *
    // rows_per_half rows.
    SDL_UpdateTexture(d->caption, nullptr, pixels, width * 4);
    d->caption_w = width;
    d->caption_rows = rows_per_half;
    d->close_left = close_left;
    d->close_right = close_right;
}

void HostDrawDialog(HostDialog* d) {
    // Draws and presents one frame and handles the input gathered since the last. Clicks and keys
    // take effect here, so a dialog that is not drawn does not react.
    if (!d || !d->context) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(d->context);
    ImGuiRendererNewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();

    // A desktop without a window manager gives no window the keyboard by
    // itself: the dialog takes it once its window is on the screen.
    if (d->focus_tries > 0) {
        --d->focus_tries;
        if (SDL_GetWindowFlags(d->window) & SDL_WINDOW_INPUT_FOCUS) d->focus_tries = 0;
        else SDL_SetWindowInputFocus(d->window);
    }

    ImVec2 origin(0, 0);
    if (d->overlay) {
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(d->renderer, &ow, &oh);
        if (!d->placed) {
            // Centred once: 300 by 200 in an output of 640 by 480 goes to 170, 140.
            d->origin = ImVec2(std::floor((ow - d->outer_w) / 2.0f), std::floor((oh - d->outer_h) / 2.0f));
            d->placed = true;
        }
        // The caption stays reachable.
        d->origin.x = std::clamp(d->origin.x, static_cast<float>(-d->outer_w + 40), static_cast<float>(ow - 40));
        // With the line above, 40 pixels stay visible at the sides and the whole caption stays in
        // height: for the same sizes and a caption of 18, x runs from -260 to 600 and y from 0 to
        // 462. The inner max keeps the limits in order when the output is lower than the caption.
        d->origin.y = std::clamp(d->origin.y, 0.0f, std::max(0.0f, static_cast<float>(oh - d->caption_height)));
        origin = d->origin;
    }
    ImGui::SetNextWindowPos(origin);
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(d->outer_w), static_cast<float>(d->outer_h)));
    // ImGui's own decoration, background, moving and keyboard control are all off, as DrawFrame,
    // DrawCaption and HandleKey do that work.
    ImGui::Begin("dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    DrawFrame(dl, *d, origin);
    DrawCaption(*d, dl, origin);
    DrawControls(*d, dl, ImVec2(origin.x + kFrame, origin.y + kFrame + static_cast<float>(d->caption_height)));
    // After drawing, so what a key changes is seen in the next frame. The list is then emptied, or
    // each key would act again.
    for (const SDL_Keysym& key : d->keys) HandleKey(*d, key);
    d->keys.clear();
    ImGui::End();
    ImGui::Render();

    bool drawn = false;
    // The dialog shares the main window's picture, so the last frame is drawn under it first. If
    // there is none, the background is cleared to black, and for a window of its own to grey.
    if (d->overlay) {
        HostPresenter* presenter = HostGetPresenter();
        drawn = presenter && presenter->DrawLastFrame();
    }
    if (!drawn) {
        SDL_SetRenderDrawColor(d->renderer, d->overlay ? 0 : 192, d->overlay ? 0 : 192, d->overlay ? 0 : 192, 255);
        SDL_RenderClear(d->renderer);
    }
    // Goes on top of that background and must be done before the picture is presented.
    ImGuiRendererDraw(d->renderer);
    SDL_RenderPresent(d->renderer);
    ImGui::SetCurrentContext(previous);
}

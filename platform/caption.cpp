// The custom caption: a gradient strip with the title's soft shadow, the
// caption buttons and the icon, for the main window (its title and the level's
// tile strip) and for the platform's dialogs, which draw it as their title bar.
#include <cstdio>
#include <cstring>
#include <new>

#include "host/host.h"
#include "host/host_dialog.h"
#include "platform/caption.h"
#include "platform/crash_report.h"
#include "platform/dialogs.h"
#include "platform/dialogs_internal.h"
#include "platform/main_window.h"
#include "platform/memory.h"
#include "platform/platform_dialogs.h"
#include "platform/sound_properties.h"

CaptionRecord main_caption = {};
CaptionRecord dialog_caption = {};
CaptionRecord error_caption = {};
char main_window_title[128];
const uint8_t* caption_image = nullptr;
uint32_t caption_image_width = 0;

// The desktop's metrics and colours: an 18-pixel caption and buttons, a
// one-pixel border, the bold 8-point caption font, dark blue and grey captions.
CaptionStyle caption_style = {
    18, 18, 1, -11, 0x808080, 0x800000, 0xC0C0C0, 0xFFFFFF, HostDrawCaptionText,
};

namespace {

const uint8_t kDither[8][8] = {
    {0, 11, 2, 14, 0, 12, 3, 15}, {7, 3, 10, 6, 8, 4, 11, 7}, {1, 13, 0, 12, 2, 14, 1, 12},
    {9, 5, 8, 4, 10, 6, 9, 5},    {0, 11, 3, 14, 0, 11, 3, 14}, {8, 4, 10, 6, 7, 3, 10, 6},
    {2, 13, 1, 12, 2, 13, 0, 12}, {9, 6, 9, 5, 9, 5, 8, 4},
};

// A colour of the desktop (red in the low byte) as a strip pixel (red in byte 2).
uint32_t PixelOfColour(uint32_t c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

uint32_t Channel(uint32_t pixel, int shift) { return pixel >> shift & 0xFF; }

// --- Caption buttons -----------------------------------------------------------------
constexpr uint32_t kButtonFace = 0xC0C0C0, kButtonLight = 0xDFDFDF, kButtonHighlight = 0xFFFFFF,
                   kButtonShadow = 0x808080, kButtonDark = 0x000000;

struct Strip {
    uint32_t* pixels;
    int32_t pitch, rows;
    void Set(int32_t x, int32_t y, uint32_t c) {
        if (x >= 0 && x < pitch && y >= 0 && y < rows) pixels[y * pitch + x] = c;
    }
    void Fill(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c) {
        for (int32_t y = t; y < b; ++y)
            for (int32_t x = l; x < r; ++x) Set(x, y, c);
    }
};

enum Glyph { kGlyphClose, kGlyphMaximise, kGlyphRestore, kGlyphMinimise };

// A raised button with its black glyph, as the desktop draws caption buttons.
void DrawCaptionButton(Strip& s, int32_t l, int32_t t, int32_t r, int32_t b, Glyph glyph) {
    if (r - l < 4 || b - t < 4) return;
    s.Fill(l, t, r, b, kButtonFace);
    s.Fill(l, t, r - 1, t + 1, kButtonLight);
    s.Fill(l, t, l + 1, b - 1, kButtonLight);
    s.Fill(l, b - 1, r, b, kButtonDark);
    s.Fill(r - 1, t, r, b, kButtonDark);
    s.Fill(l + 1, t + 1, r - 2, t + 2, kButtonHighlight);
    s.Fill(l + 1, t + 1, l + 2, b - 2, kButtonHighlight);
    s.Fill(l + 1, b - 2, r - 1, b - 1, kButtonShadow);
    s.Fill(r - 2, t + 1, r - 1, b - 1, kButtonShadow);
    // The glyph sits in a square box in the middle of the face.
    const int32_t w = r - l - 4, h = b - t - 4;
    int32_t g = (w < h ? w : h) - 3;
    if (g < 3) g = 3;
    const int32_t gx = l + 2 + (w - g) / 2, gy = t + 2 + (h - g) / 2;
    switch (glyph) {
    case kGlyphClose:
        for (int32_t i = 0; i < g; ++i) {
            s.Set(gx + i, gy + i, kButtonDark);
            s.Set(gx + i + 1, gy + i, kButtonDark);
            s.Set(gx + g - 1 - i, gy + i, kButtonDark);
            s.Set(gx + g - i, gy + i, kButtonDark);
        }
        break;
    case kGlyphMaximise:
        s.Fill(gx, gy, gx + g, gy + 2, kButtonDark);
        s.Fill(gx, gy, gx + 1, gy + g, kButtonDark);
        s.Fill(gx + g - 1, gy, gx + g, gy + g, kButtonDark);
        s.Fill(gx, gy + g - 1, gx + g, gy + g, kButtonDark);
        break;
    case kGlyphRestore: {
        const int32_t k = g * 2 / 3;
        for (int32_t o : {0, g - k}) {
            const int32_t x0 = gx + (o ? 0 : g - k), y0 = gy + o;
            s.Fill(x0, y0, x0 + k, y0 + 2, kButtonDark);
            s.Fill(x0, y0, x0 + 1, y0 + k, kButtonDark);
            s.Fill(x0 + k - 1, y0, x0 + k, y0 + k, kButtonDark);
            s.Fill(x0, y0 + k - 1, x0 + k, y0 + k, kButtonDark);
            if (o) s.Fill(x0 + 1, y0 + 2, x0 + k - 1, y0 + k - 1, kButtonFace);
        }
        break;
    }
    case kGlyphMinimise: s.Fill(gx, gy + g - 2, gx + g * 2 / 3, gy + g, kButtonDark); break;
    }
}

// The icon, scaled to the box and blended by its alpha.
void DrawCaptionIcon(Strip& s, const CaptionIcon& icon, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    if (!icon.pixels || icon.width <= 0 || icon.height <= 0 || w <= 0 || h <= 0) return;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t src = icon.pixels[(y * icon.height / h) * icon.width + x * icon.width / w];
            const uint32_t a = src >> 24;
            const int32_t px = x0 + x, py = y0 + y;
            if (!a || px < 0 || px >= s.pitch || py < 0 || py >= s.rows) continue;
            uint32_t& dst = s.pixels[py * s.pitch + px];
            uint32_t out = 0;
            for (int shift = 0; shift <= 16; shift += 8)
                out |= ((Channel(dst, shift) * (255 - a) + Channel(src, shift) * a) / 255) << shift;
            dst = out;
        }
    }
}

HostDialog* HostOf(Dialog* dialog) { return dialog ? DialogHost(dialog) : nullptr; }

} // namespace

uint32_t LiftCaptionTextColour(uint32_t colour) {
    colour &= 0xFFFFFF;
    if (colour == 0) colour = 0xFFFFFF;
    const uint32_t r = colour & 0xFF, g = colour >> 8 & 0xFF, b = colour >> 16 & 0xFF;
    const uint32_t l = 0x3887 * r + 0x8A8E * g + 0x44BB * b;
    if (l >= 0x300000) return colour;
    const uint32_t f = 0x30000000u / l;
    auto lift = [f](uint32_t v) {
        const uint32_t out = (v * f) >> 8;
        return out > 255 ? 255u : out;
    };
    return lift(r) | lift(g) << 8 | lift(b) << 16;
}

void FreeCaptionRecord(CaptionRecord* rec) {
    delete[] rec->pixels;
    rec->pixels = nullptr;
    rec->ready = 0;
}

bool RenderCaptionStrip(CaptionRecord* rec, int32_t window_width, const char* title, bool zoomed, int32_t bpp,
                        const CaptionStyle& style) {
    const uint32_t caption_colour[2] = {PixelOfColour(style.inactive), PixelOfColour(style.active)};
    const uint32_t text_colour[2] = {PixelOfColour(LiftCaptionTextColour(style.inactive_text)),
                                     PixelOfColour(LiftCaptionTextColour(style.active_text))};
    const int32_t ch = style.caption_height, bw = style.button_width;
    rec->ready = 0;
    if (bpp == 8) return false;
    FreeCaptionRecord(rec);

    int32_t buttons = 0;
    for (int bit = 0; bit < 3; ++bit) buttons += (rec->buttons >> bit) & 1;
    const int32_t inset = rec->sizing_frame ? style.border_width + 3 : 3;
    const int32_t w = window_width - 2 * inset;
    // Nothing to draw in a window narrower than its frame.
    if (w <= 0 || ch <= 0) return false;
    const int32_t sw = (w + 3) & ~3;
    const int32_t rows = 2 * ch + 1;
    rec->pixels = new (std::nothrow) uint32_t[static_cast<size_t>(sw) * rows]();
    if (!rec->pixels) return false;
    rec->strip_width = sw;
    rec->caption_height = ch;
    Strip strip{rec->pixels, sw, rows};
    const int32_t text_y = (style.font_height + ch) / 2 - ch / 20;
    const int32_t text_x = rec->icon ? bw : 0;
    const char* text = title ? title : "";
    const bool image = rec->image && rec->image_width > 0;

    for (int s = 0; s < 2; ++s) {
        const int32_t top = s * ch;
        uint32_t* first = rec->pixels + top * sw;
        const uint32_t k = image ? 0xFFFFFF : caption_colour[s];

        // A ramp from black at pixel 0 to the caption colour at pixel n, where
        // the buttons begin; the desktop divides by n, so a window whose
        // buttons fill it gets the colour throughout instead of a ramp.
        const int32_t n = w - buttons * bw;
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t v = Channel(k, shift);
            if (n > 0) {
                const uint32_t step = (v << 16) / static_cast<uint32_t>(n);
                for (int32_t x = 1; x <= n && x < sw; ++x)
                    first[x] |= ((static_cast<uint32_t>(x) * step) >> 16) << shift;
            }
            for (int32_t x = (n > 0 ? n + 1 : 1); x < sw; ++x) first[x] |= v << shift;
        }
        for (int32_t y = 1; y < ch; ++y) memcpy(first + y * sw, first, sizeof(uint32_t) * sw);

        if (style.draw_text) style.draw_text(rec->pixels, sw, rows, 4 + text_x, top + text_y, text, 0x000000);

        // A dark top edge.
        for (int32_t x = 0; x <= sw - 2; ++x) first[x] = image ? 0x3F3F3F : (first[x] >> 1) & 0x7F7F7F;

        // Soften: the black title becomes a blurred shadow.
        for (int32_t y = top + 1; y < top + ch; ++y) {
            uint32_t* row = rec->pixels + y * sw;
            const uint32_t* above = row - sw;
            for (int32_t x = 1; x < sw; ++x) {
                uint32_t out = 0;
                for (int shift = 0; shift <= 16; shift += 8)
                    out |= ((Channel(row[x - 1], shift) + Channel(above[x - 1], shift) + Channel(row[x], shift) +
                             Channel(above[x], shift)) >> 2) << shift;
                row[x] = out;
            }
        }

        if (image) {
            // The tile strip tints the caption; the active half is bluer-dark.
            const int blue_shift = s ? 9 : 8;
            for (int32_t y = 0; y < ch; ++y) {
                uint32_t* row = first + y * sw;
                const uint8_t* irow = rec->image + (y % 32) * rec->image_width * 4;
                for (int32_t x = 0; x < sw; ++x) {
                    const uint8_t* ip = irow + (x % rec->image_width) * 4;
                    const uint32_t p = row[x];
                    row[x] = ((Channel(p, 0) * ip[0]) >> blue_shift) | ((Channel(p, 8) * ip[1]) >> 8) << 8 |
                             ((Channel(p, 16) * ip[2]) >> 8) << 16;
                }
            }
        }

        if (style.draw_text) style.draw_text(rec->pixels, sw, rows, 3 + text_x, top + text_y - 1, text, text_colour[s]);

        if (bpp < 24) {
            for (int32_t y = 0; y < ch; ++y) {
                uint32_t* row = first + y * sw;
                for (int32_t x = 0; x < sw; ++x) {
                    uint32_t out = 0;
                    for (int shift = 0; shift <= 16; shift += 8) {
                        const uint32_t v = Channel(row[x], shift);
                        out |= (17 * (v / 17) + (kDither[y & 7][x & 7] < v % 17 ? 17 : 0)) << shift;
                    }
                    row[x] = out;
                }
            }
        }

        int32_t left = w - bw, right = w - 2;
        const int32_t bt = top + 2, bb = top + ch - 2;
        if (rec->buttons & 1) DrawCaptionButton(strip, left, bt, right, bb, kGlyphClose);
        left -= bw;
        right -= bw;
        if (rec->buttons & 2) DrawCaptionButton(strip, left, bt, right, bb, zoomed ? kGlyphRestore : kGlyphMaximise);
        left -= bw - 2;
        right -= bw - 2;
        if (rec->buttons & 4) DrawCaptionButton(strip, left, bt, right, bb, kGlyphMinimise);

        if (rec->icon) DrawCaptionIcon(strip, *rec->icon, 1, top + 1, bw - 2, ch - 2);
    }
    rec->last_width = window_width;
    rec->ready = 1;
    return true;
}

void PaintDialogCaption(Dialog* dialog, CaptionRecord* rec) {
    HostDialog* host = HostOf(dialog);
    if (!host) return;
    if (!rec->ready || !rec->pixels) {
        HostSetDialogCaption(host, nullptr, 0, 0, 0, 0);
        return;
    }
    const int32_t inset = rec->sizing_frame ? caption_style.border_width + 3 : 3;
    const int32_t w = rec->last_width - 2 * inset;
    const bool close = rec->buttons & 1;
    HostSetDialogCaption(host, rec->pixels, rec->strip_width, rec->caption_height,
                         close ? w - caption_style.button_width : 0, close ? w - 2 : 0);
}

void RenderDialogCaption(Dialog* dialog, CaptionRecord* rec) {
    int32_t width;
    const char* title;
    bool zoomed = false;
    if (dialog) {
        width = HostDialogOuterWidth(HostOf(dialog));
        title = GetDialogTitle(dialog);
    } else {
        const HostRect r = HostGetWindowRect();
        width = r.right - r.left;
        title = main_window_title;
        zoomed = HostIsZoomed();
    }
    RenderCaptionStrip(rec, width, title, zoomed, screen_bpp, caption_style);
    if (dialog) PaintDialogCaption(dialog, rec);
}

// The main window keeps the desktop's own frame, so nothing shows its strip:
// the title and the tile image are kept for it, but it is not painted (each
// level start set both, and painting the strip cost a few milliseconds).
void SetWindowTitle(const char* text) {
    snprintf(main_window_title, sizeof main_window_title, "%s", text ? text : "");
    HostSetWindowTitle(main_window_title);
}

void SetCaptionImage(const uint8_t* pixels, uint32_t width) {
    if (main_caption.image) f_free(main_caption.image);
    main_caption.image = nullptr;
    main_caption.image_width = 0;
    caption_image = nullptr;
    caption_image_width = 0;
    // 32 rows of 4-byte pixels; a width whose size does not fit 32 bits is none.
    if (pixels && width && width <= 0xFFFFFFFFu / 128) {
        auto* copy = static_cast<uint8_t*>(f_malloc(width * 128));
        if (copy) {
            memcpy(copy, pixels, width * 128);
            main_caption.image = copy;
            main_caption.image_width = static_cast<int32_t>(width);
            caption_image = copy;
            caption_image_width = width;
        }
    }
}

intptr_t DialogCaptionMessage(Dialog* dialog, CaptionRecord* rec, uint32_t message, uintptr_t, intptr_t) {
    switch (message) {
    case WM_INITDIALOG:
        // The dialog came to the front when it opened; the pointer must be seen.
        while (cursor_show_count < 0) cursor_show_count = ShowCursorCounted(true);
        FreeCaptionRecord(rec);
        *rec = CaptionRecord{};
        rec->buttons = 1;
        RenderDialogCaption(dialog, rec);
        return 1;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
    case WM_DEVMODECHANGE:
        screen_bpp = HostGetScreenBitsPerPixel();
        RenderDialogCaption(dialog, rec);
        return 1;
    case WM_CLOSE: EndDialog(dialog, 0); return 1;
    default: return 0;
    }
}

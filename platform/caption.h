// The custom caption strip of the main window and the dialogs, and the main
// window's title.
#pragma once
#include <cstdint>

struct Dialog;

// The custom caption: a gradient strip with the title's soft shadow, the
// caption buttons and the window's icon, rendered into 32-bit pixels (0x00RRGGBB)
// holding an inactive and an active version. The main window keeps the
// desktop's frame; dialogs draw the strip as their title bar.
struct CaptionIcon {
    int32_t width, height;
    const uint32_t* pixels; // 0xAARRGGBB, row after row
};
struct CaptionRecord {
    const CaptionIcon* icon;
    uint32_t buttons;      // bit 0 close, bit 1 maximise or restore, bit 2 minimise
    int32_t strip_width;   // pixels per strip row: window width - 2 x inset, plus 3, low two bits cleared
    int32_t last_width;    // window width at the last render
    uint8_t ready;         // 1 once a strip exists
    uint8_t sizing_frame;  // windows with a sizing border (inset: border width + 3, else 3)
    int32_t image_width;
    int32_t caption_height; // rows of each half
    uint32_t* pixels;      // the strip: 2 x caption height + 1 rows, owned
    uint8_t* image;        // 32 rows of image_width pixels (blue, green, red, 0), owned, or null
};
extern CaptionRecord main_caption;   // the main window: its title and the level's tile strip
extern CaptionRecord dialog_caption; // the platform's dialogs
extern CaptionRecord error_caption;  // the internal-error dialog

// The desktop's caption metrics and colours (colours as 0x00BBGGRR).
struct CaptionStyle {
    int32_t caption_height;
    int32_t button_width;
    int32_t border_width;
    int32_t font_height; // negative: character height, as the desktop gives it
    uint32_t inactive, active, inactive_text, active_text;
    // Draws text of the given 0x00RRGGBB colour with its line's top at y.
    void (*draw_text)(uint32_t* pixels, int32_t pitch, int32_t rows, int32_t x, int32_t y, const char* text,
                      uint32_t rgb);
};
extern CaptionStyle caption_style;

// Renders rec's strip for a window window_width pixels wide at the screen
// depth bpp: false (and ready cleared) when no strip is made, on an 8-bit
// screen or for a window too narrow.
bool RenderCaptionStrip(CaptionRecord* rec, int32_t window_width, const char* title, bool zoomed, int32_t bpp,
                        const CaptionStyle& style);
// A caption text colour as the caption draws it: black becomes white and
// dark colours are lifted to a visible brightness.
uint32_t LiftCaptionTextColour(uint32_t colour);
// The dialog's (null: the main window's) strip for its current size and
// title; a dialog's strip is then painted as its caption.
void RenderDialogCaption(Dialog* dialog, CaptionRecord* rec);
void PaintDialogCaption(Dialog* dialog, CaptionRecord* rec);
// The messages every platform dialog handles alike for its caption: set-up
// on WM_INITDIALOG (foreground, cursor shown, caption rendered), settings
// changes, and WM_CLOSE ending the dialog with 0. Returns the message's result.
intptr_t DialogCaptionMessage(Dialog* dialog, CaptionRecord* rec, uint32_t message, uintptr_t wParam, intptr_t lParam);
void FreeCaptionRecord(CaptionRecord* rec);

// The main window's title (Windows-1252) and the tile strip of its caption
// (32 rows of width 4-byte pixels: blue, green, red, 0; null or width 0
// clears it). The caption keeps its own copy; the last title and strip stay
// readable here.
void SetWindowTitle(const char* text);
void SetCaptionImage(const uint8_t* pixels, uint32_t width);
extern char main_window_title[128];
extern const uint8_t* caption_image;
extern uint32_t caption_image_width;

// Display palette and colour conversion: what the renderer's colour tables
// hand to the display and ask of it.
#pragma once
#include <cstdint>

#include "platform/display/display.h"

// One colour as the game palette and the display keep it.
struct PaletteEntry {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t flags;
};
static_assert(sizeof(PaletteEntry) == 4);

// Palette entry flag: the colour is never merged with another of the screen.
constexpr uint8_t PC_NOCOLLAPSE = 0x04;

// The colours the display shows in 8-bit modes: the last 256 entries set.
extern PaletteEntry display_palette[256];
// The palette changed while the window display was minimised.
extern uint8_t palette_pending;

// Hands 256 entries to the display. keep = 1 asks to keep the screen's system
// colours at entries 0-9 and 246-255; the screen is true-colour and has none,
// so the game's colours stay. Does nothing while render_target is locked.
void SetDisplayPalette(const PaletteEntry* entries, int keep);
// Puts display_palette into the full screen's palette (8-bit only); the
// driver's result, 0 on success.
uint32_t SetDirectDrawPalette();
// Derives pixel_format from the open display's masks; returns the depth.
int32_t UpdatePixelFormat();

// Converts count entries into the display's pixels: kind 0 writes uint16_t
// pixels in pixel_format (needs a 16-bit display), kind 1 uint32_t values
// (needs 16 bits or more). False for another kind or the wrong depth.
bool ConvertColoursToPixelFormat(int kind, void* out, const PaletteEntry* entries, int count);

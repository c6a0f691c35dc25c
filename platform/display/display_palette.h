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

// The colours the display shows in 8-bit modes: the last 256 entries set.
extern PaletteEntry display_palette[256];

// Hands 256 entries to the display. keep = 1 asks to keep the system colours
// at entries 0-9 and 246-255 (a true-colour screen has none, so the game's
// stay). Does nothing while render_target is locked.
void SetDisplayPalette(const PaletteEntry* entries, int keep);

// Converts count entries into the display's pixels: kind 0 writes uint16_t
// pixels in pixel_format (needs a 16-bit display), kind 1 uint32_t values
// (needs 16 bits or more). False for another kind or the wrong depth.
bool ConvertColoursToPixelFormat(int kind, void* out, const PaletteEntry* entries, int count);

// Shared between the display's own files only.
#pragma once
#include <cstdint>

// Frees the video mode list and the driver's mode table (shut-down).
void FreeVideoModeTables();

struct PaletteEntry;
struct HostDdPalette;

// The full screen's palette: made on the first palette change of an 8-bit
// full-screen display, released when the display closes.
extern HostDdPalette* p_iddraw_pal;
// The window display's colour table (8-bit): what the window shows for each index.
void SetDibColourTable(const PaletteEntry* entries);
// The cooperative level of the full screen: exclusive, and Ctrl+Alt+Del
// allowed unless the game's selection says otherwise.
uint32_t ExclusiveLevel();

// Screenshots as .pcx or .tga files.
#pragma once
#include <cstdint>

#include "platform/display/display_palette.h"

// Set by F12; the frame end calls f_do_screenshot (after drawing, before the unlock).
extern int32_t screenshot_request;
// Screenshots of this run; the next file is numbered one higher.
extern uint32_t screenshot_counter;

// Writes "Pell%04u" .pcx (8-bit screens) or .tga in the current folder,
// locking the screen for it when it is not locked; clears screenshot_request.
void f_do_screenshot();
// A null palette leaves the palette out. A file that cannot be created is logged and skipped.
void WritePcxScreenshot(const char* name, const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                        const PaletteEntry* palette);
// 24-bit picture from 16-bit (or, with bits 32, 32-bit) pixels in pixel_format.
void WriteTgaScreenshot(const char* name, const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                        int32_t bits = 16);

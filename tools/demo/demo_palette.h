// The demo data's one game palette: "Std.Palette", the tileset's and the films'.
#pragma once
#include <cstdint>

// 256 entries of red, green, blue, flags.
void DemoPalette(uint8_t out[256][4]);
// The entry (10..245) nearest to a colour, for drawing art by colour.
uint8_t DemoColour(uint8_t r, uint8_t g, uint8_t b);

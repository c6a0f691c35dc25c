// The demo data's one game palette: "Std.Palette", the tileset's and the films'.
//
// Layout (index: meaning):
//   0            black; the transparent pixel of tiles and sprites
//   1..9         the display's static system colours (never chosen by colour matching)
//   10..14       near-black, dark outline brown, cream, orange, mid grey
//   15           white (colour matching forces it)
//   16..175      twenty ramps of eight shades, brightest first (kRamp*); the renderer
//                reads 16..47 as the hero's fur ramps, 32..39 as the grey ramp and
//                48, 80 and 88 as the glow ramps of the brightness-ramp sprites
//                and 64..71 as the smoke of the fire dots (kept grey)
//   176..240     one blue ramp, light to dark: the textured background's colours
//                (176..207, fading towards 208 at the horizon) and the water (177..239)
//   241..245     pure red, yellow, green, magenta and cyan
//   246..255     the display's static system colours; 255 white
#pragma once
#include <cstdint>

// 256 entries of red, green, blue, flags.
void DemoPalette(uint8_t out[256][4]);
// The entry (10..245) nearest to a colour, for drawing art by colour.
uint8_t DemoColour(uint8_t r, uint8_t g, uint8_t b);

// "Menu.Palette": the game palette with entries 128..143 replaced by a
// sixteen-step grey from near white to near black. The load/save screen shows
// a thumbnail value v (0 the brightest sample, 15 the darkest) as entry
// 128 + v, and its static noise in the same entries, so the preview of a game
// must find a brightness ramp there, not the sand and purple ramps of the
// game's art. Art drawn with the menu palette keeps off these entries.
void DemoMenuPalette(uint8_t out[256][4]);
constexpr uint8_t kPreviewRampFirst = 128;
constexpr int kPreviewRampLength = 16;
constexpr bool OnPreviewRamp(uint8_t index) {
    return index >= kPreviewRampFirst && index < kPreviewRampFirst + kPreviewRampLength;
}
// An entry of the game palette moved off the preview ramp: itself when it is
// not on it, else the entry outside the ramp nearest to its colour.
uint8_t OffPreviewRamp(uint8_t index);

constexpr uint8_t kDemoTransparent = 0;
constexpr uint8_t kDemoNearBlack = 10;
constexpr uint8_t kDemoOutline = 11; // dark brown, for outlines softer than black
constexpr uint8_t kDemoCream = 12;
constexpr uint8_t kDemoOrange = 13;
constexpr uint8_t kDemoMidGrey = 14;
constexpr uint8_t kDemoWhite = 15;

// Eight shades each; shade 0 is the brightest, 7 the darkest.
constexpr int kRampLength = 8;
constexpr uint8_t kRampOrange = 16; // fur ramp 0 (the hero's default body colour)
constexpr uint8_t kRampRed = 24;    // fur ramp 1; one team's colour
constexpr uint8_t kRampGrey = 32;   // fur ramp 2; the renderer's grey ramp; the other team's colour
constexpr uint8_t kRampYellow = 40; // fur ramp 3
constexpr uint8_t kRampFire = 48;   // glow ramp 0: white-yellow to dark red
constexpr uint8_t kRampBrown = 56;  // earth and wood (not offered as a fur colour)
constexpr uint8_t kRampStone = 64;  // also the smoke ramp: smoke fades from 71 to 64
constexpr uint8_t kRampGreen = 72;
constexpr uint8_t kRampBlue = 80;   // glow ramp 1
constexpr uint8_t kRampTeal = 88;   // glow ramp 3
constexpr uint8_t kRampSkin = 96;
constexpr uint8_t kRampWood = 104;
constexpr uint8_t kRampGrass = 112;
constexpr uint8_t kRampLeaf = 120;
constexpr uint8_t kRampSand = 128;
constexpr uint8_t kRampPurple = 136;
constexpr uint8_t kRampPink = 144;
constexpr uint8_t kRampNavy = 152;
constexpr uint8_t kRampBrick = 160;
constexpr uint8_t kRampCave = 168;  // dusky violet-grey rock
// A shade of a ramp: 0 brightest .. 7 darkest (clamped).
constexpr uint8_t Shade(uint8_t ramp, int shade) {
    return static_cast<uint8_t>(ramp + (shade < 0 ? 0 : shade > 7 ? 7 : shade));
}

// The blue ramp: kSkyFirst (lightest) .. kSkyLast (darkest).
constexpr uint8_t kSkyFirst = 176;
constexpr uint8_t kSkyLast = 240;
// Water pictures are drawn in 177..239, the lower indices the brighter.
constexpr uint8_t kWaterFirst = 177;
constexpr uint8_t kWaterLast = 239;
// Background texture pixels (palette index = 128 + texel) fade only within
// these entries, towards kTextureHorizon in the view's middle rows.
constexpr uint8_t kTextureFadeFirst = 176;
constexpr uint8_t kTextureFadeLast = 207;
constexpr uint8_t kTextureHorizon = 208;

constexpr uint8_t kDemoRed = 241;
constexpr uint8_t kDemoYellow = 242;
constexpr uint8_t kDemoGreen = 243;
constexpr uint8_t kDemoMagenta = 244;
constexpr uint8_t kDemoCyan = 245;

// The flags byte of the entries the game may change (10..245): kept apart from
// the system colours when the palette is shown on a shared display.
constexpr uint8_t kDemoPaletteFlags = 0x04;

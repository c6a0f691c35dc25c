/*
 * Computes the 256 colours from a few anchor colours and matches arbitrary colours to them.
 * BuildColours fills the table once, Colours shares it, and the palette writers and the
 * nearest-colour search all read from it, so art and stored palettes agree. The menu palette
 * differs only in the preview ramp's colours, which is why an index moved off that ramp looks the
 * same in both.
 */
#include "tools/demo/demo_palette.h"

#include <array>
#include <cstddef>

namespace {

struct Rgb {
    int r, g, b;
};

// Blends from a (t = 0) to b (t = n) in whole numbers; adding n / 2 rounds to nearest. From 150 to
// 40 with t = 2, n = 3: (150 + 80 + 1) / 3 = 77. n must not be 0.
Rgb Mix(Rgb a, Rgb b, int t, int n) {
    auto mix = [&](int x, int y) { return (x * (n - t) + y * t + n / 2) / n; };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

// An eight-shade ramp through a bright, a middle (shade 3) and a dark colour.
struct Ramp {
    // Palette index of shade 0; the other seven shades follow it.
    uint8_t first;
    Rgb bright, middle, dark;
};
constexpr Ramp kRamps[] = {
    {kRampOrange, {255, 214, 150}, {232, 128, 40}, {72, 28, 4}},
    {kRampRed, {255, 160, 150}, {222, 40, 36}, {64, 4, 8}},
    {kRampYellow, {255, 250, 190}, {240, 206, 48}, {92, 68, 4}},
    {kRampBrown, {222, 176, 118}, {150, 98, 50}, {48, 28, 12}},
    {kRampGreen, {196, 255, 156}, {72, 184, 48}, {10, 48, 8}},
    {kRampPurple, {240, 186, 255}, {150, 66, 200}, {40, 10, 62}},
    {kRampBlue, {206, 240, 255}, {64, 144, 255}, {10, 20, 92}},
    {kRampTeal, {204, 255, 240}, {40, 200, 178}, {0, 50, 52}},
    {kRampSkin, {255, 230, 206}, {228, 170, 128}, {110, 62, 36}},
    {kRampWood, {206, 146, 94}, {124, 74, 38}, {36, 18, 8}},
    {kRampGrass, {214, 242, 124}, {124, 172, 44}, {30, 50, 6}},
    {kRampLeaf, {146, 214, 164}, {44, 124, 72}, {6, 36, 20}},
    {kRampSand, {250, 236, 204}, {204, 182, 132}, {82, 66, 40}},
    {kRampStone, {212, 212, 222}, {124, 124, 138}, {30, 30, 40}},
    {kRampPink, {255, 212, 232}, {240, 112, 164}, {90, 20, 52}},
    {kRampNavy, {176, 176, 255}, {76, 76, 206}, {16, 16, 62}},
    {kRampBrick, {242, 164, 124}, {182, 72, 42}, {62, 20, 10}},
    {kRampCave, {164, 152, 176}, {92, 82, 104}, {22, 18, 28}},
};

// The glow ramps run through white-hot to nearly black, so each is listed whole.
constexpr Rgb kFire[8] = {{255, 255, 208}, {255, 240, 124}, {255, 208, 60}, {255, 160, 22},
                          {236, 108, 0},   {190, 60, 0},    {130, 24, 0},   {70, 8, 0}};

// The blue ramp's anchors: index within the ramp, colour.
struct SkyAnchor {
    int at;
    Rgb colour;
};
// Offsets must rise, from 0 to 64, or entries of 176..240 stay black; two equal neighbours would
// divide by zero in Mix.
constexpr SkyAnchor kSky[] = {
    {0, {226, 248, 255}}, {12, {126, 206, 248}}, {28, {46, 130, 216}}, {44, {16, 62, 146}}, {64, {0, 3, 14}},
};

// The display's static system colours.
constexpr Rgb kSystemLow[10] = {{0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
                                {128, 0, 128}, {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
constexpr Rgb kSystemHigh[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
                                 {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};

// In index order from 10, since BuildColours copies them by position.
constexpr Rgb kSingles[] = {
    {4, 4, 6},       // kDemoNearBlack
    {44, 26, 16},    // kDemoOutline
    {255, 250, 222}, // kDemoCream
    {255, 132, 0},   // kDemoOrange
    {128, 128, 128}, // kDemoMidGrey
    {255, 255, 255}, // kDemoWhite
};
constexpr Rgb kPure[] = {{255, 0, 0}, {255, 255, 0}, {0, 230, 0}, {255, 0, 255}, {0, 255, 255}};

std::array<Rgb, 256> BuildColours() {
    std::array<Rgb, 256> c{};
    for (int i = 0; i < 10; ++i) {
        c[i] = kSystemLow[i];
        c[246 + i] = kSystemHigh[i];
    }
    for (int i = 0; i < 6; ++i) c[kDemoNearBlack + i] = kSingles[i];
    // Shade 3 is exactly the middle colour and shade 7 the dark one: three steps lead down to the
    // middle, four more to the dark end.
    for (const Ramp& ramp : kRamps)
        for (int s = 0; s < kRampLength; ++s)
            c[ramp.first + s] = s <= 3 ? Mix(ramp.bright, ramp.middle, s, 3) : Mix(ramp.middle, ramp.dark, s - 3, 4);
    for (int s = 0; s < kRampLength; ++s) {
        // Multiplying before dividing keeps the steps even: 236, 208, 179 and so on down to 36.
        int v = 236 - s * 200 / 7; // a neutral grey from near white to near black
        c[kRampGrey + s] = {v, v, v};
        c[kRampFire + s] = kFire[s];
    }
    // Neighbouring stretches share their anchor entry, which both set to the same colour.
    for (size_t a = 0; a + 1 < sizeof kSky / sizeof kSky[0]; ++a)
        for (int i = kSky[a].at; i <= kSky[a + 1].at; ++i)
            c[kSkyFirst + i] = Mix(kSky[a].colour, kSky[a + 1].colour, i - kSky[a].at, kSky[a + 1].at - kSky[a].at);
    for (int i = 0; i < 5; ++i) c[kDemoRed + i] = kPure[i];
    return c;
}

const std::array<Rgb, 256>& Colours() {
    static const std::array<Rgb, 256> colours = BuildColours();
    return colours;
}

} // namespace

void DemoPalette(uint8_t out[256][4]) {
    const std::array<Rgb, 256>& c = Colours();
    for (int i = 0; i < 256; ++i) {
        out[i][0] = static_cast<uint8_t>(c[i].r);
        out[i][1] = static_cast<uint8_t>(c[i].g);
        out[i][2] = static_cast<uint8_t>(c[i].b);
        // Only 10..245 get the flag; entry 15 is overwritten below, so this loop has to run first.
        out[i][3] = i >= 10 && i <= 245 ? kDemoPaletteFlags : 0;
    }
    // As the game holds them once it prepares colour matching.
    out[0][3] = 0;
    out[kDemoWhite][3] = 255;
    out[255][3] = 255;
}

namespace {

// The entry of 10..245 nearest to a colour, skipping the preview ramp when asked.
uint8_t Nearest(uint8_t r, uint8_t g, uint8_t b, bool off_preview_ramp) {
    const std::array<Rgb, 256>& c = Colours();
    // Green counts most and blue least, roughly as the eye weighs them.
    int best = 10;
    // Negative means no candidate yet, so the first entry tried is always taken.
    long best_distance = -1;
    for (int i = 10; i <= 245; ++i) {
        if (off_preview_ramp && OnPreviewRamp(static_cast<uint8_t>(i))) continue;
        long dr = c[i].r - r, dg = c[i].g - g, db = c[i].b - b;
        long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        // Strictly less, so the lowest index wins a tie. Black gives 10 and white 15, never the
        // system entries 0 and 255, so art drawn in black does not turn transparent.
        if (best_distance < 0 || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return static_cast<uint8_t>(best);
}

} // namespace

uint8_t DemoColour(uint8_t r, uint8_t g, uint8_t b) { return Nearest(r, g, b, false); }

void DemoMenuPalette(uint8_t out[256][4]) {
    // Fills all entries first; the loop then replaces only red, green and blue on the ramp and
    // leaves the flags.
    DemoPalette(out);
    for (int v = 0; v < kPreviewRampLength; ++v) {
        // Runs from 244 (v = 0) through 229 (v = 1) to 12 (v = 15).
        const uint8_t grey = static_cast<uint8_t>(244 - v * 232 / (kPreviewRampLength - 1));
        out[kPreviewRampFirst + v][0] = out[kPreviewRampFirst + v][1] = out[kPreviewRampFirst + v][2] = grey;
    }
}

uint8_t OffPreviewRamp(uint8_t index) {
    if (!OnPreviewRamp(index)) return index;
    // Takes the game palette's colour, not the menu's grey: 128, a pale sand, becomes 96, the
    // lightest skin shade.
    const Rgb& c = Colours()[index];
    return Nearest(static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b), true);
}

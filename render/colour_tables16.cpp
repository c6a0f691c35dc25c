// The 16-bit colour tables that follow the palette, and the single-player
// palette effect of 8-bit drawing.
#include <algorithm>
#include <cstring>

#include "platform/display/render_target.h"
#include "render/colour_tables16.h"
#include "render/colour_tables_internal.h"
#include "render/palette.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "render/view_effects.h"

// Turns palette colours into ready-made 16-bit pixels and wide-format fields, so that drawing code
// can shade, fade or blend by table lookup. BuildPaletteTables is the entry point: it refreshes
// the luminance tables, then either hands game_palette to the display or refills the tables below
// for the current pixel_format. With 8-bit drawing the 16-bit tables stay as they were.
// StepPaletteColours is the separate per-frame path: it recomputes game_palette from
// tileset_palette and sends it straight to the display.
uint32_t half_mask;
uint32_t quarter_mask;
uint32_t even_mask;

uint16_t palette16[256];
uint32_t palette16_word[256];
uint32_t palette16_high[256];
uint32_t palette16_half[256];
uint16_t palette16_opaque[256];
uint32_t palette16_opaque_word[256];
uint32_t palette16_opaque_high[256];
uint32_t palette16_dim[256];
uint32_t grey16_table[256];
uint16_t glow16_ramp[256];
uint32_t fade_wide_table[64][256];
uint32_t light_wide_r[64][64];
uint32_t light_wide_g[64][64];
uint32_t light_wide_b[64][64];
uint16_t ramp16_table[4][128];
uint16_t brightness16_table[64][256];

namespace {

// The palette's own colours are entries 10..245; the rest belong to the system.
constexpr int kFirstEffectEntry = 10;
constexpr int kLastEffectEntry = 245;
// Four fields at this cap add up to 988, which still fits a 10-bit field.
constexpr int kFadeCap = 247;

// Keeps the top bits of an 8-bit value, so 255 in 5 bits is 31. The guard returns 0 for field
// sizes that would make either shift count invalid.
uint32_t PackChannel(int v, uint32_t bits, uint32_t shift) {
    if (bits > 8 || shift > 24) return 0;
    return static_cast<uint32_t>(v >> (8 - bits)) << shift;
}

// 8-bit channels to a pixel of the current format.
uint32_t Pack(int r, int g, int b) {
    const PixelFormat16& f = pixel_format;
    return PackChannel(r, f.red_bits, f.red_shift) + PackChannel(g, f.green_bits, f.green_shift) +
           PackChannel(b, f.blue_bits, f.blue_shift);
}

// Drops the top bit of a contiguous channel mask: 0xF800 becomes 0x7800. After a pixel is shifted
// right by one, this removes the bit that fell in from the channel above.
uint32_t HalfChannelMask(uint32_t m) { return m & m >> 1; }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// In 5-6-5 format the three masks come out as 0x7BEF, 0x39E7 and 0xF7DE.
void BuildMasks() {
    const PixelFormat16& f = pixel_format;
    half_mask = HalfChannelMask(f.red_mask) | HalfChannelMask(f.green_mask) | HalfChannelMask(f.blue_mask);
    quarter_mask = half_mask & (half_mask >> 1);
    even_mask = half_mask << 1;
}

void BuildDimTable() {
    PaletteEntry dim[256];
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = game_palette[i];
        dim[i] = {static_cast<uint8_t>(e.red * 3 >> 2), static_cast<uint8_t>(e.green * 3 >> 2),
                  static_cast<uint8_t>(e.blue * 3 >> 2), static_cast<uint8_t>(e.flags * 3 >> 2)};
    }
    uint16_t pixels[256];
    ConvertColoursToPixelFormat(0, pixels, dim, 256);
    for (int i = 0; i < 256; ++i) palette16_dim[i] = pixels[i];
}

// Needs palette16 and half_mask already built. The test is on the converted pixel, so a dark
// colour that rounds down to 0 is also replaced by 1, not just pure black.
void BuildPixelVariants() {
    for (int i = 0; i < 256; ++i) {
        uint32_t p = palette16[i];
        palette16_word[i] = p;
        palette16_high[i] = p << 16;
        palette16_half[i] = (p >> 1) & half_mask;
        bool replaced = p == 0 && i != 0;
        palette16_opaque[i] = replaced ? 1 : static_cast<uint16_t>(p);
        palette16_opaque_word[i] = palette16_opaque[i];
        palette16_opaque_high[i] = replaced ? 0x10000 : p << 16;
    }
}

void BuildGreyAndGlow() {
    for (int i = 0; i < 256; ++i) {
        int l = luminance_table[i] / 2;
        grey16_table[i] = Pack(l, l, l);
    }
    // Red rises slowly to 127, while green reaches 255 at level 112 and blue already at level 15.
    // Clearing each channel's lowest bit lets DrawBlurredFrame add a pixel masked the same way and
    // halve the sum without bits leaking between channels.
    for (int l = 0; l < 256; ++l)
        glow16_ramp[l] = static_cast<uint16_t>(Pack(l / 2, std::min(255, 2 * l + 32), std::min(255, l * l + 32)) &
                                               even_mask);
}

// The weights h and 63 - h always total 63, so a channel of 200 fading to 20 gives (200 * 21 + 20
// * 42) / 63 = 80 in row 21.
void BuildFadeWideTable() {
    const PixelFormat16& f = pixel_format;
    uint32_t rs = WideFieldShift(f.red_shift), gs = WideFieldShift(f.green_shift), bs = WideFieldShift(f.blue_shift);
    int fr = level_fade_colour[0], fg = level_fade_colour[1], fb = level_fade_colour[2];
    for (int h = 0; h < 64; ++h)
        for (int e = 128; e < 256; ++e) {
            const PaletteEntry& c = tileset_palette[e];
            uint32_t r = std::min(kFadeCap, (c.red * h + fr * (63 - h)) / 63);
            uint32_t g = std::min(kFadeCap, (c.green * h + fg * (63 - h)) / 63);
            uint32_t b = std::min(kFadeCap, (c.blue * h + fb * (63 - h)) / 63);
            fade_wide_table[h][e - 128] = (r << rs) | (g << gs) | (b << bs);
        }
}

// The shifts are fixed because WideFieldShift gives the same 20, 10 and 0 for both 5-6-5 and 5-5-5
// pixels.
void BuildLightTables() {
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 32; ++j) {
            const auto capped = static_cast<uint32_t>(LightTableValue(i, j));
            light_wide_b[i][j] = capped;
            light_wide_g[i][j] = capped << 10;
            light_wide_r[i][j] = capped << 20;
        }
}

// Each gradient joins four 32-step segments through control colours 0, 4, 8, 12 and 16 of its row.
// A segment stops one step short of its end colour, which the next one starts with, so no colour
// is doubled at the joins. Halfway from 100 to 200 gives (19200 + 9600) >> 8 = 112.
void BuildRampTable() {
    for (int n = 0; n < 4; ++n) {
        PaletteEntry ramp[128];
        for (int s = 0; s < 4; ++s) {
            const PaletteEntry& A = game_palette[ramp_colours[n][4 * s]];
            const PaletteEntry& B = game_palette[ramp_colours[n][4 * s + 4]];
            for (int k = 0; k < 32; ++k) {
                // Three quarters of the colour k/32 of the way from A to B.
                auto step = [k](int a, int b) { return static_cast<uint8_t>((192 * a + 6 * k * (b - a)) >> 8); };
                ramp[32 * s + k] = {step(A.red, B.red), step(A.green, B.green), step(A.blue, B.blue), 0};
            }
        }
        ConvertColoursToPixelFormat(0, ramp16_table[n], ramp, 128);
    }
}

// Row 32 is the unchanged palette and row 0 is black. In row 48 the lift is 64, so a channel of
// 100 becomes 150 + 64 = 214; the lift brightens black as well.
void BuildBrightness16Table() {
    for (int r = 0; r < 64; ++r) {
        int lift = r >= 32 ? (r - 32) * (r - 32) / 4 : 0;
        PaletteEntry row[256];
        for (int i = 0; i < 256; ++i) {
            const PaletteEntry& e = game_palette[i];
            row[i] = {static_cast<uint8_t>(std::min(255, e.red * r / 32 + lift)),
                      static_cast<uint8_t>(std::min(255, e.green * r / 32 + lift)),
                      static_cast<uint8_t>(std::min(255, e.blue * r / 32 + lift)), 0};
        }
        ConvertColoursToPixelFormat(0, brightness16_table[r], row, 256);
    }
}

} // namespace

// The order matters: the grey table reads luminance_table, the pixel variants read palette16 and
// half_mask, and the glow ramp reads even_mask.
void BuildPaletteTables() {
    ComputeLuminanceTables();
    if (bits_per_pixel == 8) {
        SetDisplayPalette(game_palette, 1);
        return;
    }
    if (bits_per_pixel != 16) return;

    ConvertColoursToPixelFormat(0, palette16, game_palette, 256);
    BuildMasks();
    BuildDimTable();
    BuildPixelVariants();
    BuildGreyAndGlow();
    BuildFadeWideTable();
    BuildLightTables();
    BuildRampTable();
    BuildBrightness16Table();
}

// The weights always total 128. With e = 1000, t = 32 gives b = 32 and t = 950 gives b = 50; an
// effect shorter than 256 ticks never reaches full weight.
void PaletteEffectWeights(int32_t t, int32_t e, int32_t* a, int32_t* b) {
    // The effect fades in over its first 128 ticks and out over its last 128.
    // A counter outside 0..e shows the plain palette rather than overshooting.
    int64_t remaining = int64_t(e) - t;
    int64_t ramp = remaining < t ? remaining : t;
    *b = static_cast<int32_t>(std::clamp<int64_t>(ramp, 0, 128));
    *a = 128 - *b;
}

// Reads tileset_palette and writes game_palette, so the distortion does not build up from frame to
// frame.
void StepPaletteColours() {
    const PlayerViewEffects& fx = player_view_effects[0];
    int32_t t = fx.palette_fx_counter;
    if (bits_per_pixel != 8 || t == 0) return;

    int32_t a, b;
    PaletteEffectWeights(t, fx.palette_fx_end, &a, &b);

    // 1024 table steps make a full turn, so the colours cycle about every 43 ticks; adding 256, a
    // quarter turn, gives the cosine.
    uint32_t phase = static_cast<uint32_t>(t) * 24u;
    int32_t sn = sine_table[phase & 0x3FF];
    int32_t cs = sine_table[(phase + 256) & 0x3FF];

    for (int i = kFirstEffectEntry; i <= kLastEffectEntry; ++i) {
        const PaletteEntry& c = tileset_palette[i];
        int32_t R = c.red, G = c.green, B = c.blue;
        // W is four times the mean brightness and V measures how far blue stands from red and
        // green. The sine scales the red-green difference and the cosine scales V, while the sum
        // of the three channels is kept apart from rounding. A grey such as 100, 100, 100 has
        // neither difference and stays as it is.
        int32_t W = 4 * (R + G + B) / 3;
        int32_t V = 2 * (2 * B - G - R) / 3;
        int32_t Us = ((R - G) * sn) >> 16;
        int32_t Vc = (V * cs) >> 16;
        int32_t h = (W - Vc) / 2;
        int32_t Re = (Us + h + 1) / 2;
        int32_t Ge = (h - Us + 1) / 2;
        PaletteEntry& out = game_palette[i];
        // Swinging a saturated colour can push a channel below 0 or above 255, so the blend is
        // clamped before it is narrowed to a byte.
        out.red = static_cast<uint8_t>(Clamp((a * R + b * Re) >> 7, 0, 255));
        out.green = static_cast<uint8_t>(Clamp((a * G + b * Ge) >> 7, 0, 255));
        out.blue = static_cast<uint8_t>(Clamp((a * B + b * (Vc + (W >> 1) + 1) / 2) >> 7, 0, 255));
    }
    SetDisplayPalette(game_palette, 1);
}

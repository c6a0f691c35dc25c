// The textured background: a texture laid on a floor and a ceiling that
// recede towards the view's middle row, faded into the level's colour there.
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/host_vector.h"
#include "platform/display/display.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "render/colour_tables16.h"
#include "render/layer_light_dots.h"
#include "render/lighting_overlay.h"
#include "render/palette.h"
#include "render/render_types.h"
#include "render/row_fade.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "render/textured_background.h"
#include "render/tile_layer_draw.h"
#include "render/tile_layers.h"
#include "render/view_effects.h"
#include "resources/resources.h"

namespace {

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

struct RowSetup {
    int32_t tx, ty, u;
};

// Texture position and step of view row y, with the view player's wobble.
RowSetup SetupRow(int32_t X, int32_t Y, int32_t y, int32_t player) {
    int32_t r = y - view_height / 2;
    int32_t a = r < 0 ? -r : r;
    RowSetup s;
    s.u = 0x3C0000 / (a + 8);
    s.tx = Wrap(int64_t{X} - int64_t{view_width / 2} * s.u);
    s.ty = Wrap(int64_t{Y} + Wrap(int64_t{r} * s.u) * int64_t{32});
    if (player >= 0 && player < kMaxPlayers) {
        const PlayerViewEffects& fx = player_view_effects[player];
        int32_t v = fx.wobble_time;
        if (v != 0) {
            int32_t w = Wrap(int64_t{fx.wobble_end} - v);
            if (v < w) w = v;
            int32_t angle;
            if (w > 128) w = 128, angle = 1024;
            else angle = Wrap(int64_t{w} * 8);
            int32_t m = Wrap(int64_t{w} * sine_table[(angle + r) & 1023]);
            s.u = Wrap(int64_t{s.u} + (m >> 14));
            s.ty = Wrap(int64_t{s.ty} + (m >> 3));
            s.tx = Wrap(int64_t{s.tx} - (m >> 4));
        }
    }
    return s;
}

// The sample columns of a row, relative to a cell's first texel column: the
// same for every cell of the row, as the step is. 16 bits take 9 samples a
// cell, 8 bits 17.
struct SampleOffsets {
    int32_t column[17];
    SampleOffsets(int32_t step, int32_t samples) {
        for (int32_t k = 0; k < samples; ++k) column[k] = Wrap(int64_t{k} * step + 32768) >> 16;
    }
};

// Texel of texture row texels at column base + offset (the texture repeats
// every 256 columns).
uint8_t Texel(const uint8_t* texels, int32_t base, int32_t offset) {
    return texels[(static_cast<uint32_t>(base) + static_cast<uint32_t>(offset)) & 255];
}

// The pixel of a wide value: red from bits 24.., green from 13.. (565) or
// 14.. (555) and blue from 4.., each moved straight to its place.
uint16_t Repack(uint32_t w, bool is555) {
    if (is555) return static_cast<uint16_t>(((w >> 14) & 0x7C00) | ((w >> 9) & 0x03E0) | ((w >> 4) & 0x1F));
    return static_cast<uint16_t>(((w >> 13) & 0xF800) | ((w >> 8) & 0x07E0) | ((w >> 4) & 0x1F));
}

// A cell's pixels into the frame: all 32, or those left of the view's edge.
template <class Pixel>
void CopyCell(Pixel* out, const Pixel (&pixels)[32], int32_t width) {
    if (width == 32) memcpy(out, pixels, sizeof pixels);
    else memcpy(out, pixels, static_cast<size_t>(width) * sizeof(Pixel));
}

// The second row of an 8-bit pair: each group of four pixels as a
// little-endian word minus 0x00FF00FF (even pixels one entry up, odd ones one
// down, borrows included).
void SecondRow8(uint8_t (&pixels)[32]) {
    uint32_t words[8];
    if constexpr (std::endian::native == std::endian::little) {
        memcpy(words, pixels, sizeof words);
        for (uint32_t& w : words) w -= 0x00FF00FF;
        memcpy(pixels, words, sizeof words);
        return;
    }
    for (int32_t q = 0; q < 8; ++q) {
        words[q] = uint32_t{pixels[4 * q]} | uint32_t{pixels[4 * q + 1]} << 8 | uint32_t{pixels[4 * q + 2]} << 16 |
                   uint32_t{pixels[4 * q + 3]} << 24;
        words[q] -= 0x00FF00FF;
        for (int i = 0; i < 4; ++i) pixels[4 * q + i] = static_cast<uint8_t>(words[q] >> (8 * i));
    }
}

// The 32 pixels of a 16-bit cell between its nine samples, dithered and repacked.
template <bool is555>
void CellPixels16(const uint32_t (&sample)[9], const uint32_t* dither, uint16_t (&out)[32]) {
    uint32_t wide[32];
    for (int32_t j = 0; j < 8; ++j) {
        const uint32_t a = sample[j], b = sample[j + 1];
        const uint32_t h = ((a + b) >> 1) & 0x0FF3FCFF;
        wide[4 * j] = 2 * a;
        wide[4 * j + 1] = a + h;
        wide[4 * j + 2] = a + b;
        wide[4 * j + 3] = b + h;
    }
    for (int32_t i = 0; i < 32; ++i) out[i] = Repack(wide[i] + dither[i & 7], is555);
}

#if defined(__SSE2__)
// The same, four pixels a step: the wide values of sample pairs j = 0..3 and
// 4..7 side by side, turned so each vector holds four neighbouring pixels.
// The repacked pixels are below 65536, so moved down by 32768 they pack
// into signed 16-bit lanes without saturating and are moved back up.
template <bool is555>
void CellPixels16Sse2(const uint32_t (&sample)[9], const uint32_t* dither, uint16_t (&out)[32]) {
    const __m128i half_mask = _mm_set1_epi32(0x0FF3FCFF);
    const __m128i bias = _mm_set1_epi32(0x8000);
    const __m128i red = _mm_set1_epi32(is555 ? 0x7C00 : 0xF800);
    const __m128i green = _mm_set1_epi32(is555 ? 0x03E0 : 0x07E0);
    const __m128i blue = _mm_set1_epi32(0x1F);
    const __m128i dither_lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dither));
    const __m128i dither_hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dither + 4));
    auto repack = [&](__m128i w) {
        const __m128i r = _mm_and_si128(_mm_srli_epi32(w, is555 ? 14 : 13), red);
        const __m128i g = _mm_and_si128(_mm_srli_epi32(w, is555 ? 9 : 8), green);
        const __m128i b = _mm_and_si128(_mm_srli_epi32(w, 4), blue);
        return _mm_sub_epi32(_mm_or_si128(_mm_or_si128(r, g), b), bias);
    };
    for (int32_t half = 0; half < 2; ++half) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sample + 4 * half));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sample + 4 * half + 1));
        const __m128i sum = _mm_add_epi32(a, b);
        const __m128i h = _mm_and_si128(_mm_srli_epi32(sum, 1), half_mask);
        const __m128i w0 = _mm_add_epi32(a, a), w1 = _mm_add_epi32(a, h), w3 = _mm_add_epi32(b, h);
        // Pixel 4j + q is wq of pair j: the 4 x 4 block turned.
        const __m128i t0 = _mm_unpacklo_epi32(w0, w1), t1 = _mm_unpacklo_epi32(sum, w3);
        const __m128i t2 = _mm_unpackhi_epi32(w0, w1), t3 = _mm_unpackhi_epi32(sum, w3);
        const __m128i p0 = _mm_unpacklo_epi64(t0, t1), p1 = _mm_unpackhi_epi64(t0, t1);
        const __m128i p2 = _mm_unpacklo_epi64(t2, t3), p3 = _mm_unpackhi_epi64(t2, t3);
        // Pixel i takes dither i & 7: pairs 0 and 2 of a half start at 0, 1 and 3 at 4.
        const __m128i q0 = repack(_mm_add_epi32(p0, dither_lo)), q1 = repack(_mm_add_epi32(p1, dither_hi));
        const __m128i q2 = repack(_mm_add_epi32(p2, dither_lo)), q3 = repack(_mm_add_epi32(p3, dither_hi));
        const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * half), _mm_xor_si128(_mm_packs_epi32(q0, q1), flip));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * half + 8), _mm_xor_si128(_mm_packs_epi32(q2, q3), flip));
    }
}
#endif

// The cell's pixels on the vector path where there is one, else the plain one.
void CellPixels16(const uint32_t (&sample)[9], const uint32_t* dither, bool is555, bool plain, uint16_t (&out)[32]) {
#if defined(__SSE2__)
    if (!plain) {
        if (is555) CellPixels16Sse2<true>(sample, dither, out);
        else CellPixels16Sse2<false>(sample, dither, out);
        return;
    }
#endif
    if (is555) CellPixels16<true>(sample, dither, out);
    else CellPixels16<false>(sample, dither, out);
}

} // namespace

void DrawTexturedBackground(int32_t layer, int32_t player) {
    if (layer < 0 || layer >= kLayerCount || !render_target.pixels) return;
    const bool wide = bits_per_pixel == 16;
    const int32_t bytes = wide ? 2 : 1;
    const int32_t pitch = render_target.pitch;
    uint8_t* origin = render_target.pixels + view_top * pitch + view_left * bytes;
    // The shifted tick count wraps after 32768 ticks, as it always did.
    int32_t ticks = static_cast<int32_t>(static_cast<uint32_t>(game_ticks) << 16);
    int32_t X = Wrap(int64_t{MultiplyFixed(ticks, level_info.layer_auto_x_speed[layer].get())} + layer_x[4]);
    int32_t Y = Wrap(int64_t{MultiplyFixed(ticks, level_info.layer_auto_y_speed[layer].get())} + layer_y[4]);
    BuildBackgroundRowFade();
    const int32_t cells = (view_width + 31) >> 5;
    const bool is555 = pixel_format.green_bits == 5;
    const bool plain = HostPixelVectorLevel() == HostVectorLevel::kPlain;
    const int32_t rows_per_step = wide ? 1 : 2;
    const uint32_t top_bits = wide ? 0x80000000u : 0xC0000000u;

    for (int32_t m = 0; 32 * m < view_height && m < 32; ++m) {
        uint32_t masks[32];
        int32_t last = -1;
        for (int32_t c = 0; c < cells; ++c) {
            masks[c] = layer_vis[layer][m][c];
            if (masks[c]) last = c;
        }
        if (last < 0) continue;
        for (int32_t k = 0; k < 32; k += rows_per_step) {
            int32_t y = 32 * m + k;
            if (y >= view_height) break;
            RowSetup s = SetupRow(X, Y, y, player);
            int32_t f = background_row_fade[y];
            uint8_t* row = origin + y * pitch;
            const uint8_t* texels = background_texture + ((s.ty >> 16) & 255) * 256;
            const SampleOffsets offsets(Wrap(int64_t{s.u} * (wide ? 4 : 2)), wide ? 9 : 17);
            const uint32_t* dither = (is555 ? light_dither_555 : light_dither_565)[y & 7];
            for (int32_t c = 0; c <= last; ++c) {
                bool draw = (masks[c] & top_bits) != 0;
                masks[c] <<= rows_per_step;
                if (!draw) continue;
                int32_t txc = Wrap(int64_t{s.tx} + int64_t{32} * s.u * c);
                const int32_t base = txc >> 16;
                int32_t x0 = 32 * c;
                // A view narrower than its last cell keeps the pixels beyond its edge.
                int32_t width = view_width - x0 < 32 ? view_width - x0 : 32;
                if (wide) {
                    uint32_t sample[9];
                    for (int32_t j = 0; j < 9; ++j) sample[j] = fade_wide_table[f][Texel(texels, base, offsets.column[j])];
                    uint16_t pixels[32];
                    CellPixels16(sample, dither, is555, plain, pixels);
                    CopyCell(reinterpret_cast<uint16_t*>(row) + x0, pixels, width);
                } else {
                    const uint8_t* fade = texture_fade_table[f >> 1];
                    uint8_t sample[17];
                    for (int32_t j = 0; j < 17; ++j) sample[j] = fade[Texel(texels, base, offsets.column[j])] & 0x7F;
                    uint8_t pixels[32];
                    for (int32_t j = 0; j < 16; ++j) {
                        pixels[2 * j] = static_cast<uint8_t>(0x80 | sample[j]);
                        pixels[2 * j + 1] = static_cast<uint8_t>(0x80 | ((sample[j] + sample[j + 1]) >> 1));
                    }
                    CopyCell(row + x0, pixels, width);
                    if (y + 1 < view_height) {
                        SecondRow8(pixels);
                        CopyCell(row + pitch + x0, pixels, width);
                    }
                }
            }
        }
    }
    DrawLayerLightDots();
}

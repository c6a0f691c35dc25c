// Turned and scaled sprites filled by inverse mapping, and the hanging vine.
#include <algorithm>
#include <cstdint>

#include "platform/display/render_target.h"
#include "platform/wrap32.h"
#include "render/colour_tables16.h"
#include "render/palette.h"
#include "render/rotated_sprites.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "render/sprite_list.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "resources/sprite_image.h"

namespace {

// Paints turned, scaled sprites and a bending vine straight into the pixels of the shared
// render_target, at 8 or 16 bits per pixel. DrawRotatedSprite turns a sprite-list entry into a
// RotatedQuad, four screen corners paired with texture positions, and picks a rasteriser from the
// entry's command, special bit and layer. Each rasteriser is ScanQuad built with one pixel rule
// and one depth; it follows the quad's edges downwards and steps through the texture along each
// row. DrawVine goes its own way, reading a packed image directly and shifting whole rows
// sideways.
int32_t RowOf(int32_t y) { return y / 65536; }

// The pixel rules, one per mode; s is never 0.
struct PlainRule {
    static uint8_t Pixel8(const RotatedQuad&, uint8_t s, uint8_t) { return s; }
    static uint16_t Pixel16(const RotatedQuad&, uint8_t s, uint16_t) { return palette16[s]; }
};
struct ColourMappedRule {
    static uint8_t Pixel8(const RotatedQuad& q, uint8_t s, uint8_t) { return brightness_table[q.mode_parameter][s]; }
    static uint16_t Pixel16(const RotatedQuad& q, uint8_t s, uint16_t) {
        return palette16[brightness_table[q.mode_parameter][s]];
    }
};
// Mixes the source with one fixed colour and ignores the target pixel, unlike the frozen rule,
// which blends with it.
struct TintedRule {
    static uint8_t Pixel8(const RotatedQuad& q, uint8_t s, uint8_t) { return blend_table[q.mode_parameter][s]; }
    static uint16_t Pixel16(const RotatedQuad& q, uint8_t s, uint16_t) {
        return static_cast<uint16_t>(palette16_half[q.mode_parameter] + palette16_half[s]);
    }
};
struct FrozenRule {
    // The grey ramp has no entry for 255; it takes 254's.
    static uint8_t Pixel8(const RotatedQuad&, uint8_t s, uint8_t d) { return blend_table[grey_ramp_index[std::min<int>(s, 254)]][d]; }
    static uint16_t Pixel16(const RotatedQuad&, uint8_t s, uint16_t d) {
        // The sum is wider than 16 bits, so a carry out of the top survives until the shift halves
        // it.
        return static_cast<uint16_t>(((d & even_mask) + glow16_ramp[luminance_table[s]]) >> 1);
    }
};
// In 8 bits the target's luminance pushes the source along the ramp: source 200 gives 72, and over
// a luminance of 16 the step is (72 + 16) >> 3 = 11.
struct BrightnessRampRule {
    static uint8_t Pixel8(const RotatedQuad&, uint8_t s, uint8_t d) {
        return ramp_colours[0][((s & 127) + luminance32_table[d]) >> 3];
    }
    // Ramp art uses colours 128..255; a lower colour takes the same ramp step as in 8 bits.
    static uint16_t Pixel16(const RotatedQuad&, uint8_t s, uint16_t d) {
        return static_cast<uint16_t>(((d >> 2) & quarter_mask) + ramp16_table[0][s & 127]);
    }
};

// kWide must match the target's depth, since it decides whether a row is indexed as bytes or as
// 16-bit pixels. The corners must run clockwise on screen: from the top corner the left edge walks
// backwards through them and the right edge forwards.
template <typename Rule, bool kWide>
void ScanQuad(const RotatedQuad& q) {
    const RenderTarget& t = render_target;
    if (!t.pixels || !q.texels || q.texel_rows < 1) return;
    const auto& c = q.corner;
    int top_index = 0, bottom_index = 0;
    for (int i = 1; i < 4; ++i) {
        if (c[i].y < c[top_index].y) top_index = i;
        if (c[i].y > c[bottom_index].y) bottom_index = i;
    }
    // RowOf truncates towards zero, so a corner at -0.5 counts as row 0, whereas the columns below
    // use a shift and round down to -1.
    const int32_t top = RowOf(c[top_index].y);
    int32_t bottom = RowOf(c[bottom_index].y);
    // The loop tests its bound only after a pass, so a quad starting below the view has to leave
    // here.
    if (top >= t.hSrc || bottom < 0) return;
    bottom = std::min(bottom, t.hSrc);

    int li = top_index, ri = top_index;
    // Ending both edges one row above the top makes the first pass load them.
    int32_t l_end = top - 1, r_end = top - 1;
    int32_t lx = 0, lu = 0, lv = 0, dlx = 0, dlu = 0, dlv = 0;
    int32_t rx = 0, drx = 0;
    int32_t r = top;
    do {
        if (l_end < r) {
            const int from = li;
            li = (li + 3) & 3;
            lx = c[from].x, lu = c[from].u, lv = c[from].v;
            l_end = RowOf(c[li].y);
            // A flat edge has n = 0: it skips the division, serves this row only, and the next row
            // loads the edge after it.
            if (const int32_t n = l_end - r; n > 0) {
                dlx = WrapSub(c[li].x, lx) / n;
                dlu = WrapSub(c[li].u, lu) / n;
                dlv = WrapSub(c[li].v, lv) / n;
            }
        }
        if (r_end < r) {
            const int from = ri;
            ri = (ri + 1) & 3;
            rx = c[from].x;
            r_end = RowOf(c[ri].y);
            if (const int32_t n = r_end - r; n > 0) drx = WrapSub(c[ri].x, rx) / n;
        }
        // Rows above the view are stepped but not drawn, so the edges reach row 0 with the right
        // values.
        if (r >= 0) {
            int32_t xl = lx >> 16;
            const int32_t xr = rx >> 16;
            if (xl < t.wSrc && xr - xl > 0) {
                int32_t n = xr > t.wSrc ? t.wSrc - xl : xr - xl;
                int32_t u = lu, v = lv;
                if (xl < 0) {
                    // Clipping on the left moves the texture start along too: xl = -3 with n = 10
                    // leaves 7 pixels, starting 3 steps further on.
                    n += xl;
                    u = WrapSub(lu, WrapMul(q.du_dx, xl));
                    v = WrapSub(lv, WrapMul(q.dv_dx, xl));
                    xl = 0;
                }
                uint8_t* row = t.pixels + static_cast<intptr_t>(r) * t.pitch;
                for (int32_t col = xl; n > 0; --n, ++col) {
                    const int32_t texel_row = v < 0 ? 0 : (v >> 16) & 255;
                    // Rows past the texture's zero margin are transparent, not read.
                    const uint8_t s = texel_row < q.texel_rows ? q.texels[texel_row * 128 + ((u >> 16) & 127)] : 0;
                    if (s != 0) {
                        if constexpr (kWide) {
                            uint16_t* p = reinterpret_cast<uint16_t*>(row) + col;
                            *p = Rule::Pixel16(q, s, *p);
                        } else {
                            row[col] = Rule::Pixel8(q, s, row[col]);
                        }
                    }
                    u = WrapAdd(u, q.du_dx);
                    v = WrapAdd(v, q.dv_dx);
                }
            }
        }
        lx = WrapAdd(lx, dlx), lu = WrapAdd(lu, dlu), lv = WrapAdd(lv, dlv);
        rx = WrapAdd(rx, drx);
    } while (++r < bottom);
}

} // namespace

// The caller picks the depth; nothing in these wrappers checks it against the target.
void RotateSpritePlain8(const RotatedQuad& q) { ScanQuad<PlainRule, false>(q); }
void RotateSpritePlain16(const RotatedQuad& q) { ScanQuad<PlainRule, true>(q); }
void RotateSpriteColourMapped8(const RotatedQuad& q) { ScanQuad<ColourMappedRule, false>(q); }
void RotateSpriteColourMapped16(const RotatedQuad& q) { ScanQuad<ColourMappedRule, true>(q); }
void RotateSpriteTinted8(const RotatedQuad& q) { ScanQuad<TintedRule, false>(q); }
void RotateSpriteTinted16(const RotatedQuad& q) { ScanQuad<TintedRule, true>(q); }
void RotateSpriteFrozen8(const RotatedQuad& q) { ScanQuad<FrozenRule, false>(q); }
void RotateSpriteFrozen16(const RotatedQuad& q) { ScanQuad<FrozenRule, true>(q); }
void RotateSpriteBrightnessRamp8(const RotatedQuad& q) { ScanQuad<BrightnessRampRule, false>(q); }
void RotateSpriteBrightnessRamp16(const RotatedQuad& q) { ScanQuad<BrightnessRampRule, true>(q); }

void DrawRotatedSprite(int32_t entry) {
    if (entry < 0 || entry >= sprite_count || entry >= kSpriteListSize) return;
    const SpriteListEntry& e = sprite_list[entry];
    if (e.frame < 1 || e.frame >= kFrameSlots) return;
    const AnimFrame& f = frame_table[e.frame];
    const int32_t w = f.width, h = f.height;
    // The texture holds at most 127 columns and 255 rows; a scale of 0 has no size.
    if (!f.image || w < 1 || w > 127 || h < 1 || h > 255 || e.parameter == 0) return;

    // 256 directions make a full turn of the 1024-step table: 64 gives 256, a quarter turn, and
    // -64 wraps to 768.
    const int32_t n = (4 * static_cast<int8_t>(e.direction)) & 1023;
    const int32_t sn = sine_table[n];
    const int32_t cs = sine_table[(n + 256) & 1023];
    // The parameter is a texture step, so larger means smaller on screen. At 64, m is 256 and both
    // du_dx and tc equal cs; at 32 the step halves and the extent tc doubles. Zero, refused above,
    // would divide by zero here.
    const int32_t m = 4 * e.parameter;
    RotatedQuad q{};
    q.du_dx = (m * cs) / 256;
    q.dv_dx = (m * sn) / 256;
    const int32_t tc = (cs * 256) / m;
    const int32_t ts = (sn * 256) / m;
    q.texels = f.image;
    // Counts the zero row below the art; with h at most 255 this still fits the 8-bit row mask in
    // ScanQuad.
    q.texel_rows = h + 1;
    static constexpr int32_t kCornerU[4] = {0, 1, 1, 0};
    static constexpr int32_t kCornerV[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        const int32_t tu = kCornerU[i] * (w - 1), tv = kCornerV[i] * (h - 1);
        // Offsets are taken from the hot spot, so the sprite turns about (e.x, e.y).
        const int32_t p = f.hot_x + tu, qq = f.hot_y + tv;
        q.corner[i].x = WrapAdd(WrapAdd(e.x, WrapMul(p, tc)), WrapMul(qq, ts));
        q.corner[i].y = WrapAdd(WrapSub(e.y, WrapMul(p, ts)), WrapMul(qq, tc));
        q.corner[i].u = tu << 16;
        q.corner[i].v = tv << 16;
    }

    const bool wide = bits_per_pixel == 16;
    // Drops the low three bits: layer 19 gives level 2, hence brightness row 4.
    const int32_t level = e.layer >> 3;
    using Rasteriser = void (*)(const RotatedQuad&);
    Rasteriser fill;
    // Order matters: the ramp command overrides the special bit, which in turn overrides plain or
    // colour-mapped drawing.
    if ((e.command & 31) == kSpriteRotatedRamp) {
        fill = wide ? RotateSpriteBrightnessRamp16 : RotateSpriteBrightnessRamp8;
    } else if (e.special & 1) {
        if (level == 1) {
            fill = wide ? RotateSpriteFrozen16 : RotateSpriteFrozen8;
        } else {
            q.mode_parameter = 15;
            fill = wide ? RotateSpriteTinted16 : RotateSpriteTinted8;
        }
    } else if (level == 0) {
        fill = wide ? RotateSpritePlain16 : RotateSpritePlain8;
    } else {
        q.mode_parameter = 2 * level;
        fill = wide ? RotateSpriteColourMapped16 : RotateSpriteColourMapped8;
    }
    fill(q);
}

void DrawVine(int32_t x, int32_t y, int32_t swing, int32_t length) {
    const RenderTarget& t = render_target;
    if (!t.pixels) return;
    const uint32_t anim = anim_set_first[anim_set::VINE] + 1;
    if (anim_set_first[anim_set::VINE] == 0 || anim >= kAnimRecordSlots) return;
    const AnimRecord& a = anim_records[anim];
    if (a.frame_count < 1 || !a.frames || a.frames[0] < 1 || a.frames[0] >= kFrameSlots) return;
    const AnimFrame& f = frame_table[a.frames[0]];
    const uint8_t* image = f.image;
    if (!image) return;
    const int32_t w = SpriteImageWidth(image), h = SpriteImageHeight(image);
    if (w < 1 || w > 127 || h < 1) return;
    // The rows are read at fixed offsets, so every row must be one copy run of
    // the full width; other art is not drawn.
    for (int32_t row = 0; row < h; ++row) {
        // A row takes w + 2 bytes after a 4-byte header: run code, w pixels, end mark. For w = 16,
        // row 2 starts at byte 40 and its pixels at 41.
        const uint8_t* code = image + 4 + row * (w + 2);
        if (code[0] != (0x80 | w) || code[w + 1] != kSpriteRowEnd) return;
    }

    const int32_t sag = swing / 2048;
    // Swinging either way shortens the vine: a swing of 8192 or -8192 takes off 4 rows.
    const int32_t drawn = WrapSub(length, sag < 0 ? -sag : sag);
    if (static_cast<int64_t>(y) + drawn < 0 || y >= t.hSrc) return;
    const int32_t lean = swing / 64;
    const int32_t hx = f.hot_x;
    // Starting at -y skips rows above the view while i still counts from the origin, keeping the
    // curve and the image rows in place.
    for (int32_t i = std::max(0, -y); i < drawn && y + i < t.hSrc; ++i) {
        // The shift grows with the square of the depth, bending the vine into a curve. Swing 8192
        // gives lean 128: 2 pixels at row 32, 8 at row 64.
        const int32_t left = WrapAdd(WrapAdd(x, hx), WrapMul(lean, WrapAdd(WrapMul(i, i), 32)) / 65536);
        if (left >= t.wSrc || static_cast<int64_t>(left) + w < 0) continue;
        // The image repeats down the vine every h rows.
        const uint8_t* src = image + 5 + (i % h) * (w + 2);
        const int32_t first = left < 0 ? -left : 0;
        const int32_t end = static_cast<int64_t>(left) + w >= t.wSrc ? t.wSrc - left : w;
        uint8_t* row = t.pixels + static_cast<intptr_t>(y + i) * t.pitch;
        for (int32_t k = first; k < end; ++k) {
            const uint8_t b = src[k];
            // Here the high bit marks a transparent pixel; colour 0 is drawn, unlike in ScanQuad.
            if (b & 0x80) continue;
            if (bits_per_pixel == 16)
                reinterpret_cast<uint16_t*>(row)[left + k] = palette16[b];
            else
                row[left + k] = b;
        }
    }
}


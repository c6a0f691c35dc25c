// The menus' shared look: the menu palettes and textures, the rotating and
// zooming textured background behind most menus, and a menu's title line
// with the logo.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

// Draws the moving backdrop and the title line of the menus. LoadMenuTextures has to run first: it
// fills the source tiles and lays the 128 x 128 texture four times into background_texture, 256
// texels to a row. Each DrawMenuBackground call then advances background_angle, turns the 16 x 16
// texture inside the 32 x 32 tile, stamps that tile into background_texture and paints the screen
// from it, rotated and zoomed. DrawMenuTitle draws over the result, so it belongs after the
// background in a frame.
uint8_t menu_texture_16[256];
uint8_t menu_texture_32[1024];
uint8_t background_tile[1024];
int32_t background_angle = 0;

namespace {

constexpr uint32_t kBigTextureSize = 128 * 128;
// Texels from here on are the fixed parts of the 128 x 128 texture; the
// composed tile shows through the others. Tile texels from here on are kept.
constexpr uint8_t kFixedTexel = 224;
constexpr uint8_t kTileHole = 208;
constexpr uint8_t kNeutralLight = 64;

// A full turn is 1024 steps and a quarter turn 256. The mask folds negative angles too: -1 becomes
// 1023.
int32_t Sin(int32_t i) { return sine_table[i & 1023]; }
int32_t Cos(int32_t i) { return sine_table[(i + 256) & 1023]; }

// A resource of a fixed size: one too large leaves the destination as it was.
void LoadFixed(const char* name, void* destination, uint32_t size) {
    if (!LoadLibraryResource(name, destination, size))
        f_log_msg("Library resource '%s' is larger than %u bytes; not used", name, size);
}

// Rotates by b and zooms by a. The texture position is 16.16 fixed point, and the start values
// make u and v both 0 at row 8, column 8, which is therefore the pivot. The "& 15" repeats the
// small texture in both directions.
void BuildComposedTile(int32_t a, int32_t b) {
    const int32_t z1 = Cos(a) / 16 + 12288;
    const int32_t s = Sin(-b) * 16384 / z1;
    const int32_t c = Sin(256 - b) * 16384 / z1;
    for (int32_t r = 0; r < 32; ++r) {
        int32_t u = WrapAdd(-8 * (c + s), r * s);
        int32_t v = WrapSub(8 * (c - s), r * c);
        for (int32_t q = 0; q < 32; ++q) {
            const uint8_t t = menu_texture_32[32 * r + q];
            background_tile[32 * r + q] =
                t < kTileHole ? menu_texture_16[16 * ((u >> 16) & 15) + ((v >> 16) & 15)] : t;
            u = WrapAdd(u, c);
            v = WrapAdd(v, s);
        }
    }
}

void StampComposedTile(int32_t a, int32_t b) {
    const int32_t m = Cos(a) >> 5;
    const int32_t n = Sin(b) >> 10;
    for (int32_t y = 0; y < 128; ++y) {
        // The mask keeps a multiple of 32, so m can shift the tile by whole rows only. With m = 0,
        // y = 40 gives 1280 & 0x3E0 = 256, the start of tile row 8.
        const uint8_t* tile_row = background_tile + ((m + 32 * y) & 0x3E0);
        uint8_t* row = background_texture + 256 * y;
        for (int32_t x = 0; x < 128; ++x) {
            if (row[x] >= kFixedTexel) continue;
            const uint8_t v = tile_row[(n + x) & 31];
            // All four copies must stay equal, because FillBackground reads across their seams
            // instead of wrapping each pixel.
            row[x] = row[x + 128] = row[x + 128 * 256] = row[x + 128 * 257] = v;
        }
    }
}

// The whole screen in 32 x 32 blocks: per block row one U, V start, per
// pixel one offset add from the column table.
template <class Pixel, class Put>
void FillBackground(int32_t W, int32_t H, int32_t A, int32_t a, Put put) {
    const int32_t z2 = Sin(a) / 32 + 12288;
    const int32_t du = Sin(A) * 16384 / z2;
    const int32_t dv = Cos(A) * 16384 / z2;
    int32_t offset[32];
    for (int32_t j = 0; j < 32; ++j) {
        const int32_t pu = j * du, pv = j * dv;
        // Negative steps move up by 128, one texture period, so an offset never points before its
        // start texel. A step of -3 becomes 125: from column 10 that reads column 135, the second
        // copy's column 7.
        const int32_t X = pu / 65536 + (pu < 0 ? 128 : 0);
        const int32_t Y = pv / 65536 + (pv < 0 ? 128 : 0);
        offset[j] = X + 256 * Y;
    }
    // These starts make U and V zero at the middle of the screen, so the picture turns and zooms
    // about that point. Overflow does no harm, since only bits 16 to 22 are used and they survive
    // a 32-bit wrap.
    const int32_t Us = WrapSub(WrapMul(H / 2, dv), WrapMul(W / 2, du));
    const int32_t Vs = WrapSub(0, WrapAdd(WrapMul(W / 2, dv), WrapMul(H / 2, du)));
    uint8_t* pixels = render_target.pixels;
    const int32_t pitch = render_target.pitch;
    for (int32_t by = 0; by < H; by += 32) {
        const int32_t rows = H - by < 32 ? H - by : 32;
        for (int32_t bx = 0; bx < W; bx += 32) {
            const int32_t columns = W - bx < 32 ? W - bx : 32;
            for (int32_t i = 0; i < rows; ++i) {
                const int32_t U = WrapSub(WrapAdd(Us, WrapMul(bx, du)), WrapMul(by + i, dv));
                const int32_t V = WrapAdd(WrapAdd(Vs, WrapMul(bx, dv)), WrapMul(by + i, du));
                const uint8_t* texels = background_texture + 256 * ((V >> 16) & 127) + ((U >> 16) & 127);
                Pixel* out = reinterpret_cast<Pixel*>(pixels + ptrdiff_t(by + i) * pitch) + bx;
                for (int32_t j = 0; j < columns; ++j) out[j] = put(texels[offset[j]]);
            }
        }
    }
}

} // namespace

void LoadMenuTextures() {
    LoadFixed("Menu.Texture.16x16", menu_texture_16, sizeof menu_texture_16);
    LoadFixed("Menu.Texture.32x32", menu_texture_32, sizeof menu_texture_32);
    // Zero-filled, so a resource that fails to load leaves only texels below kFixedTexel and the
    // composed tile covers the whole texture.
    std::vector<uint8_t> big(kBigTextureSize, 0);
    LoadFixed("Menu.Texture.128x128", big.data(), kBigTextureSize);
    for (int32_t r = 0; r < 128; ++r) {
        const uint8_t* source = big.data() + 128 * r;
        for (int32_t copy = 0; copy < 4; ++copy) {
            // Bit 1 of copy selects the lower half and bit 0 the right half.
            uint8_t* row = background_texture + 256 * (r + 128 * (copy >> 1)) + 128 * (copy & 1);
            memcpy(row, source, 128);
        }
    }
    memset(light_grid_store, kNeutralLight, sizeof light_grid_store);
}

void LoadMenuPalette() {
    f_msg_cb_handler1();
    ClearScreenAndFlip();
    ClearScreenAndFlip();
    // The tables are built last, after the new palette is in place. BuildSmoothPicture looks up
    // blended colours in colour_lut, so the two resources loaded here belong together.
    LoadFixed("Menu.Palette", game_palette, sizeof game_palette);
    LoadFixed("Menu.ColorLUT", colour_lut, sizeof colour_lut);
    BuildPaletteTables();
}

void LoadStandardPalette() {
    ClearScreenAndFlip();
    ClearScreenAndFlip();
    LoadFixed("Std.Palette", game_palette, sizeof game_palette);
    BuildPaletteTables();
}

void DrawMenuBackground() {
    background_angle = WrapAdd(background_angle, 16);
    const int32_t T = background_angle;
    // At 16 per frame, a gains 1 each frame, b gains 2, and A gains 1 every second frame. The
    // screen's rotation thus repeats after 2048 frames and the inner tile's after 512.
    const int32_t a = T / 16, b = T / 8, A = T / 32;
    BuildComposedTile(a, b);
    StampComposedTile(a, b);
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    if (!render_target.pixels || W <= 0 || H <= 0) return;
    if (bits_per_pixel == 8) FillBackground<uint8_t>(W, H, A, a, [](uint8_t t) { return t; });
    else if (bits_per_pixel == 16) FillBackground<uint16_t>(W, H, A, a, [](uint8_t t) { return palette16[t]; });
}

// A null text draws the logo alone. The wave's phase comes from timer_ticks_prev, which
// BeginMenuFrame sets.
void DrawMenuTitle(const char* text) {
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    const uint32_t first = anim_set_first[anim_set::MENUFONT];
    if (text) {
        // The leading "#" makes the title's letters cycle their colours.
        std::string title = text;
        if (title[0] != '#') title.insert(title.begin(), '#');
        const int32_t font = static_cast<int32_t>(first) + (W <= 400 ? 1 : 0);
        // Raised where the font's descenders and the wave's two pixels would
        // pass the screen's bottom ("Setup" losing its p).
        const int32_t y = std::min(W > 400 ? H - 11 : H - 6, H - 1 - 2 - FontRowsBelow(font));
        if (first) DrawWaveText(kTextRightAligned, y, static_cast<int32_t>(timer_ticks_prev * 16u), 0x8000,
                                title.c_str(), font);
    }
    if (!first) return;
    // Font and logo switch size at different widths: 640 takes the font at first and the logo at
    // first + 2, 320 takes first + 1 and first + 3, and 401 to 511 pairs the larger font with the
    // smaller logo.
    const uint32_t anim = first + (W > 511 ? 2 : 3);
    if (anim >= kAnimRecordSlots) return;
    const AnimRecord& logo = anim_records[anim];
    if (!logo.frames || logo.frame_count == 0 || logo.frames[0] >= kFrameSlots) return;
    const uint8_t* image = frame_table[logo.frames[0]].image;
    if (!image) return;
    const int32_t shadow = W > 511 ? 8 : 4;
    if (bits_per_pixel == 8) {
        // The shadow goes first so the logo covers the part beneath it.
        DrawSpriteShadow8(image, shadow, shadow);
        DrawSpritePlain8(image, 0, 0);
    } else {
        DrawSpriteShadow16(image, shadow, shadow);
        DrawSpritePlain16(image, 0, 0);
    }
}

// The credits shown once at exit: a page of 32 x 32 tiles over a moving
// textured background, with a window in which the credits picture scrolls
// up; Enter, Esc or the quit request start three dark turns with a diagonal
// wipe. Its own 640 x 480 x 8 mode, palette, music and memory pool 13.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/frontend.h"
#include "frontend/high_scores.h"
#include "frontend/screens.h"
#include "game/player_input.h"
#include "game/sound_channels.h"
#include "platform/display/display.h"
#include "platform/display/display_palette.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

// Builds the screen cell by cell in a 1024-byte buffer: first the moving background where the
// cell's tile is open, then the tile or the scrolling picture, and during the ending a wipe tile
// on top. ShowCreditsScreen sets the mode, loads the resources and loops over input, turn progress
// and drawing until to_page passes kEndingLastPage. The pages and progress in credits drive both
// the palette fade and the wipe. The tables, tiles and buffers must be loaded before a frame is
// drawn, and they are dropped together at the end.
const uint8_t kBlankOrderTile[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00};
// Multiples of 15, the weight of the old value when DrawBackgroundStrips blends in a texture
// pixel.
int32_t credits_t15[256];
int32_t credits_t3[256];
// Indexed by fade level, then by colour minus 144. Level 32 means no fade and has no row here.
uint8_t credits_fade[32][48];
// Indexed by the distance in rows from the nearer window edge, held to 0 to 32; the result is the
// fade level.
const uint8_t kCreditsEdgeFade[33] = {0,  0,  0,  1,  1,  1,  2,  2,  3,  3,  4,  5,  6,  7,  8,  9,  10,
                                      12, 13, 14, 15, 17, 18, 19, 21, 22, 23, 25, 26, 27, 29, 30, 32};
CreditsState credits;

namespace {

constexpr int kPoolCredits = 13;
constexpr int32_t kScreenWidth = 640, kScreenHeight = 480;
constexpr int32_t kCellColumns = kScreenWidth / 32, kCellRows = kScreenHeight / 32;
constexpr int32_t kPageTiles = kCellColumns * kCellRows;
// One byte per 2 x 2 pixel block: 16 x 16 bytes for each of the 300 cells, 76800 in total.
constexpr uint32_t kHalfResolutionSize = kPageTiles * 256;
constexpr uint32_t kOrderColorsSize = 66;
constexpr uint32_t kTextureBytes = 128 * 256;
constexpr uint16_t kKeyEnter = 13, kKeyEsc = 27;

OrderTile order_tiles[kOrderTileCount];
uint8_t order_colors[kOrderColorsSize];
uint8_t credits_palette[256][4];
// shade_block is the allocation to free; shade_lut points to the aligned table inside it and must
// not be passed to memFree.
void* shade_block = nullptr;
const uint8_t* shade_lut = nullptr;
uint8_t* half_resolution = nullptr;
const uint8_t* picture_pixels = nullptr;
uint32_t picture_width = 0, picture_height = 0;

// An identity shade table until the resource is loaded over it.
uint8_t identity_shades[kShadeLutSize];

// The pixel count of a tile command byte.
inline int32_t Count(uint8_t byte) { return byte & 63; }

bool IsCreditsMode() {
    return bits_per_pixel == 8 && render_target.wSrc == kScreenWidth && render_target.hSrc == kScreenHeight;
}

// The tile that the page shows in cell i (entries 0 to 299 after the copy).
const OrderTile& PageTile(int32_t i) { return order_tiles[i]; }

// Texture positions are 16.16 fixed point. gc and gr hold whole-texel advances after k steps of
// two pixels, for a start at p quarters of a texel; index 0 of the second dimension is not filled.
struct Motion {
    int32_t dx, dy;
    int32_t base_c, base_r; // tc and tr at pixel (0, 0)
    int32_t gc[4][17], gr[4][17];
};

Motion BackgroundMotion(uint32_t now) {
    // The motion advances in steps of 50 ms, so frames drawn within the same step share one
    // position.
    const int32_t t = static_cast<int32_t>(now / 50);
    const int32_t z = sine_table[(2 * t) & 1023] / 32 + 8000;
    Motion m;
    m.dx = sine_table[t & 1023] * 8192 / z;
    m.dy = sine_table[(t + 256) & 1023] * 8192 / z;
    const int32_t cx = sine_table[(3 * t) & 1023] / 1024 + 320;
    const int32_t cy = sine_table[(3 * t + 256) & 1023] / 1024 + 240;
    // The bases are chosen so that screen point (cx, cy) falls on texture position 0, 0, which
    // makes it the centre of the turn and zoom. The wrapping arithmetic does no harm: a 32-bit
    // wrap shifts the position by 65536 texels, a multiple of the 128 kept by the mask later.
    m.base_c = WrapSub(WrapMul(cy, m.dy), WrapMul(cx, m.dx));
    m.base_r = WrapSub(0, WrapAdd(WrapMul(cy, m.dx), WrapMul(cx, m.dy)));
    for (int32_t p = 0; p < 4; ++p)
        for (int32_t k = 1; k <= 16; ++k) {
            // With dx = 8192, an eighth of a texel per pixel, a step of two pixels adds 16384:
            // from p = 0 the first whole texel comes at k = 4, from p = 2 already at k = 2.
            m.gc[p][k] = WrapAdd(p * 16384, WrapMul(k, 2 * m.dx)) >> 16;
            m.gr[p][k] = WrapAdd(p * 16384, WrapMul(k, 2 * m.dy)) >> 16;
        }
    return m;
}

// The strips of the cell at (x0, y0) that its tile leaves open: the
// half-resolution values follow the texture with a delay, each drawn as a
// 2 x 2 block, the odd row darker.
void DrawBackgroundStrips(const Motion& m, uint32_t mask, int32_t x0, int32_t y0, uint8_t* half, uint8_t* cell) {
    // Two mask bits stand for a strip of two rows, and one set bit is enough to draw both. A mask
    // of 0x0000000C draws only k = 1, rows 2 and 3. The loop stops once no set bits remain.
    for (int32_t k = 0; k < 16 && mask; ++k, mask >>= 2) {
        if (!(mask & 3)) continue;
        const int32_t y = y0 + 2 * k;
        const int32_t tc0 = WrapAdd(m.base_c, WrapSub(WrapMul(x0, m.dx), WrapMul(y, m.dy)));
        const int32_t tr0 = WrapAdd(m.base_r, WrapAdd(WrapMul(x0, m.dy), WrapMul(y, m.dx)));
        // Bits 14 and 15 of the position are the quarter of a texel it starts in, which picks the
        // matching row of advances.
        const int32_t* gc = m.gc[(tc0 >> 14) & 3];
        const int32_t* gr = m.gr[(tr0 >> 14) & 3];
        const int32_t c0 = tc0 >> 16, r0 = tr0 >> 16;
        uint8_t* h = half + 16 * k;
        uint8_t* even = cell + 64 * k;
        uint8_t* odd = even + 32;
        for (int32_t i = 0; i < 16; ++i) {
            // Subtracting the first advance makes the strip begin exactly at c0 and r0; the mask
            // repeats the texture every 128 texels.
            const int32_t c = (c0 + gc[i + 1] - gc[1]) & 127;
            const int32_t r = (r0 + gr[i + 1] - gr[1]) & 127;
            // Fifteen parts of the old value and one of the texture give the trailing effect: an
            // old 160 over texture 0 becomes 150, then 140. The result stays within a byte, and it
            // is kept in half for the next frame.
            const int32_t v = (credits_t15[h[i]] + background_texture[r * 256 + c]) >> 4;
            h[i] = static_cast<uint8_t>(v);
            // The offsets 192 and 193 swap places between the two rows, which gives a small
            // checker pattern. A value of 160 yields 212 and 213 above, 203 and 202 below.
            even[2 * i] = static_cast<uint8_t>((v >> 3) + 192);
            even[2 * i + 1] = static_cast<uint8_t>((v >> 3) + 193);
            odd[2 * i] = static_cast<uint8_t>((v >> 4) + 193);
            odd[2 * i + 1] = static_cast<uint8_t>((v >> 4) + 192);
        }
    }
}

void UpdateCreditsPalette() {
    // The palette is rebuilt only when progress has changed; ShowCreditsScreen starts
    // palette_progress at -1 to force the first build.
    if (credits.progress == credits.palette_progress) return;
    credits.palette_progress = credits.progress;
    memcpy(game_palette, credits_palette, sizeof game_palette);
    const uint8_t* c1 = order_colors;
    const uint8_t* c2 = order_colors + 3;
    for (int32_t k = 0; k < 32; ++k) {
        uint8_t* out = &game_palette[192 + k].red;
        for (int32_t i = 0; i < 3; ++i) {
            // Colours 192 to 223 run from c2 towards c1: with c2 = 40 and c1 = 200, k = 16 gives
            // 120. During the first ending turn the ramp is scaled down, so the same entry is 60
            // at progress 32768, and on later pages it is black.
            int64_t a = c2[i] + (c1[i] - c2[i]) * k / 32;
            if (credits.to_page == kEndingFirstPage) a = a * (65536 - credits.progress) / 65536;
            else if (credits.to_page > kEndingFirstPage) a = 0;
            out[i] = static_cast<uint8_t>(a);
        }
    }
    SetDisplayPalette(game_palette, 1);
}

} // namespace

// --- Tables and tiles ---------------------------------------------------------------------------

void BuildCreditsTables() {
    for (int32_t i = 0; i < 256; ++i) {
        credits_t15[i] = 15 * i;
        credits_t3[i] = 3 * i;
    }
    for (int32_t r = 0; r < 32; ++r)
        for (int32_t j = 0; j < 48; ++j) {
            // Scales the colour's distance from 144 by r / 32, and a result of 0 becomes the blank
            // colour. Level 16 turns colour 184 (j = 40) into 164.
            const int32_t q = ((r * j) >> 5) & 255;
            credits_fade[r][j] = static_cast<uint8_t>(q == 0 ? kCreditsBlankColour : q + 144);
        }
}

void ComputeCreditsPaletteEntries(uint8_t palette[256][4]) {
    for (int64_t k = 0; k < 64; ++k) {
        // Fixed-point ramps in 64-bit arithmetic, since the products exceed 32 bits. Green and
        // blue fall from 199 and 87 at entry 144 to 0 and 0 at entry 191. Past that the sums turn
        // negative and wrap, but UpdateCreditsPalette writes its own ramp over entries 192 to 223.
        const int64_t g = (6368 - 136 * k + (3781 + 2193174709LL * k) / 4294967296LL) / 32;
        const int64_t b = (2784 - 60 * k + (1653 + 3289762149LL * k) / 4294967296LL) / 32;
        palette[144 + k][0] = 0;
        palette[144 + k][1] = static_cast<uint8_t>(g & 255);
        palette[144 + k][2] = static_cast<uint8_t>(b & 255);
    }
}

void BuildOrderTileTable(const int32_t* offsets, uint32_t count, const uint8_t* tiles, uint32_t tiles_size,
                         OrderTile table[kOrderTileCount]) {
    for (int32_t i = 0; i < kOrderTileCount; ++i) {
        // Starting from the blank tile, whose mask is fully open and whose first command ends it,
        // leaves each entry drawable whatever its offset holds.
        table[i] = {kBlankOrderTile, sizeof kBlankOrderTile};
        if (uint32_t(i) >= count || !tiles) continue;
        int32_t offset;
        memcpy(&offset, offsets + i, sizeof offset);
        // -1 is the blank tile; anything else outside the tile data is drawn as one.
        if (offset < 0 || uint32_t(offset) >= tiles_size) continue;
        // The size reaches to the end of the tile data, not to the next tile; it is the decoder's
        // read limit, while the tile's own 0 command normally ends it.
        table[i] = {tiles + offset, tiles_size - uint32_t(offset)};
    }
}

// The first four bytes, lowest first, tell which strips of the cell the background fills. A tile
// too short to hold them counts as fully open.
uint32_t OrderTileMask(const OrderTile& tile) {
    if (!tile.data || tile.size < 4) return 0xFFFFFFFF;
    return uint32_t(tile.data[0]) | uint32_t(tile.data[1]) << 8 | uint32_t(tile.data[2]) << 16 |
           uint32_t(tile.data[3]) << 24;
}

// Decodes a tile over what the cell already contains. Commands 0x01 to 0x3F shade existing pixels,
// 0x40 to 0x7F copy bytes, 0x80 to 0x88 set or clear the tint, 0x89 to 0xBF repeat one byte, and
// 0xC0 and above skip pixels, tinting them if a tint is set. A 0 command, the end of the data or a
// full cell stops it.
void DrawOrderTile(const OrderTile& tile, uint8_t* cell, const uint8_t* shade) {
    if (!tile.data || tile.size < 4) return;
    if (!shade) shade = identity_shades;
    const uint8_t* p = tile.data + 4;
    const uint8_t* const end = tile.data + tile.size;
    int32_t at = 0;
    int32_t tint = -1;
    // The tint's low four bits are set, so the XOR inverts the brightness bits within a 16-colour
    // group. Command 0x82 sets tint 47, and pixel 0x0A becomes 47 ^ 5 = 42.
    auto tinted = [&](uint8_t b) { return static_cast<uint8_t>(tint ^ ((b >> 1) & 15)); };
    while (p < end && at < 1024) {
        const uint8_t command = *p++;
        const int32_t n = Count(command);
        if (command == 0) break;
        if (command < 0x40) {
            // n shade levels follow; pixels past the cell still take their bytes.
            for (int32_t i = 0; i < n && p < end; ++i, ++p, ++at) {
                if (at >= 1024) continue;
                // The low four bits choose a row of 256 entries and the current pixel the entry in
                // it: level 3 over pixel 20 reads entry 788.
                uint8_t b = shade[(*p & 15) * 256 + cell[at]];
                cell[at] = tint >= 0 ? tinted(b) : b;
            }
        } else if (command < 0x80) {
            for (int32_t i = 0; i < n && p < end; ++i, ++p, ++at)
                if (at < 1024) cell[at] = *p;
        } else if (command < 0x89) {
            tint = n == 0 ? -1 : n * 16 + 15;
        } else if (command < 0xC0) {
            if (p >= end) break;
            const uint8_t value = *p++;
            const int32_t stop = std::min(at + n, 1024);
            for (; at < stop; ++at) cell[at] = value;
        } else {
            const int32_t stop = std::min(at + n, 1024);
            if (tint >= 0)
                for (int32_t i = at; i < stop; ++i) cell[i] = tinted(cell[i]);
            at += n;
        }
    }
}

// Keeps the pointer without copying, so the pixels must outlive the drawing. A null picture gets
// size 0 by 0, which makes DrawCreditsScroll paint blank rows.
void SetCreditsPicture(const uint8_t* pixels, uint32_t width, uint32_t height) {
    picture_pixels = pixels;
    picture_width = pixels ? width : 0;
    picture_height = pixels ? height : 0;
}

void DrawCreditsScroll(uint8_t* cell, int32_t window_row, int32_t scroll, int32_t column) {
    for (int32_t r = 0; r < 32; ++r) {
        const int32_t w = window_row + r;
        int32_t i = (scroll + w + 2400) % kCreditsCycleRows;
        // The remainder keeps the sign of a negative sum, so it is moved back into the cycle.
        if (i < 0) i += kCreditsCycleRows;
        const int32_t b = std::clamp(w < 128 ? w : kCreditsWindowHeight - 1 - w, 0, 32);
        const int32_t f = kCreditsEdgeFade[b];
        uint8_t* out = cell + 32 * r;
        // Rows of the cycle beyond the picture are blank, which leaves a gap before it comes round
        // again.
        const bool shown = i < kCreditsPictureRows && uint32_t(i) < picture_height;
        for (int32_t c = 0; c < 32; ++c) {
            const uint32_t x = uint32_t(column + c);
            uint8_t v = shown && x < picture_width ? picture_pixels[size_t(i) * picture_width + x] : kCreditsBlankColour;
            // Level 32 must bypass the table, which has 32 rows. At w = 10 the level is 4, so
            // colour 184 becomes 144 + ((4 * 40) >> 5) = 149; colours outside 144 to 191 do not
            // fade.
            if (f != 32 && v >= 144 && v < 192) v = credits_fade[f][v - 144];
            out[c] = v;
        }
    }
}

// Cells with the same x + y change together, so the wipe runs diagonally from the top left. Before
// the clamp, e = 100 gives stage 2 at (0, 0) and stage 0 at (64, 0).
int32_t CreditsWipeStage(int32_t e, int32_t x, int32_t y) { return std::clamp((e - x - y) / 50, 0, kWipeStages - 1); }

// --- The screen ---------------------------------------------------------------------------------

void StartCreditsEnding() {
    credits.target_page = kEndingFirstPage;
    FadeSoundVolumes(2);
    credits.to_page = kEndingFirstPage;
    credits.progress = 0;
}

void StepCreditsTurn(uint32_t d) {
    if (credits.target_page == credits.displayed_page) return;
    // A turn is 65536 units at 64 per millisecond, so it takes 1024 ms. Capping d there also keeps
    // the product small after a long stall.
    credits.progress += 64 * static_cast<int32_t>(std::min<uint32_t>(d, 1024));
    if (credits.progress <= 0xFFFF) return;
    // One step completes at most one turn, and the time left over is dropped.
    credits.target_page = credits.to_page + 1;
    credits.displayed_page = credits.from_page;
    credits.progress = 0;
    credits.to_page = credits.target_page;
}

namespace {

// The credits' words in the player's language: the library may hold the
// page's tile offsets and the scrolling picture once more for each other
// language, named with the language's name after a dot
// ("Picture.Credits.GERMAN"); without them the plain names are taken.
constexpr size_t kResourceNameSize = sizeof(LibraryDirEntry::name);
// The result is either name or buffer, so the buffer must live as long as the result is used.
const char* CreditsResourceName(const char* name, char* buffer, size_t size) {
    if (language_index <= 0 || language_index >= kLanguageCount) return name;
    snprintf(buffer, size, "%s.%s", name, language_names[language_index]);
    return LibraryHasResource(buffer) ? buffer : name;
}

} // namespace

void LoadCreditsScreen() {
    memPoolFree(kPoolCredits);
    LoadAnimationSet(anim_set::MENUFONT, kPoolCredits);
    for (int32_t s = 0; s < 16; ++s)
        for (int32_t i = 0; i < 256; ++i) identity_shades[s * 256 + i] = static_cast<uint8_t>(i);

    // Cleared first, so colours that are not loaded stay 0 and the ramp made from them is black.
    memset(order_colors, 0, sizeof order_colors);
    if (!LoadLibraryResource("Order.Colors", order_colors, sizeof order_colors))
        f_log_msg("CREDITS: Order.Colors is larger than %u bytes; not used", kOrderColorsSize);

    char offsets_buffer[kResourceNameSize], picture_buffer[kResourceNameSize];
    const char* offsets_name = CreditsResourceName("Tiles.Offset", offsets_buffer, sizeof offsets_buffer);
    const char* picture_name = CreditsResourceName("Picture.Credits", picture_buffer, sizeof picture_buffer);
    const uint32_t offsets_size = LibraryResourceSize(offsets_name);
    const auto* offsets = static_cast<const int32_t*>(LoadLibraryResourceAlloc(offsets_name, kPoolCredits));
    const uint32_t tiles_size = LibraryResourceSize("Tiles.Order");
    const auto* tiles = static_cast<const uint8_t*>(LoadLibraryResourceAlloc("Tiles.Order", kPoolCredits));
    const uint32_t count = offsets ? offsets_size / 4 : 0;
    if (count < uint32_t(kOrderTileCount))
        f_log_msg("CREDITS: Tiles.Offset holds %u of %d tiles; the others are blank", count, kOrderTileCount);
    BuildOrderTileTable(offsets, count, tiles, tiles ? tiles_size : 0, order_tiles);
    // Must follow the table build: the page's 300 tiles move to entries 0 to 299, where PageTile
    // looks them up by cell number.
    std::copy(order_tiles + kCreditsPageFirst, order_tiles + kCreditsPageFirst + kPageTiles, order_tiles);

    memset(credits_palette, 0, sizeof credits_palette);
    const uint32_t palette_size = LibraryResourceSize("Credits.Palette");
    if (const void* palette = LoadLibraryResourceAlloc("Credits.Palette", kPoolCredits))
        memcpy(credits_palette, palette, std::min<uint32_t>(palette_size, sizeof credits_palette));

    // The shade table on a 32-byte boundary of its own block.
    shade_block = f_memAlloc_1(kShadeLutSize + 32);
    shade_lut = nullptr;
    if (shade_block) {
        // Rounds up to the next multiple of 32, for example 0x1005 to 0x1020; the 32 extra bytes
        // leave room for the shift.
        auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(shade_block) + 31) & ~uintptr_t(31));
        memcpy(aligned, identity_shades, kShadeLutSize);
        if (!LoadLibraryResource("Order.ShadeLUT", aligned, kShadeLutSize))
            f_log_msg("CREDITS: Order.ShadeLUT is larger than %u bytes; not used", kShadeLutSize);
        shade_lut = aligned;
    }

    SetCreditsPicture(nullptr, 0, 0);
    const uint32_t picture_size = LibraryResourceSize(picture_name);
    if (const void* picture = LoadLibraryResourceAlloc(picture_name, kPoolCredits)) {
        MenuPictureView view;
        if (ViewMenuPicture(picture, picture_size, &view)) SetCreditsPicture(view.pixels, view.width, view.height);
        else f_log_msg("CREDITS: Picture.Credits does not fit its resource; the window stays blank");
    }

    memset(background_texture, 0, kTextureBytes);
    const uint32_t texture_size = LibraryResourceSize("Picture.OrderTexture128x128");
    if (const void* texture = LoadLibraryResourceAlloc("Picture.OrderTexture128x128", kPoolCredits)) {
        MenuPictureView view;
        // The product is taken in 64 bits so that large dimensions cannot wrap below the limit.
        if (ViewMenuPicture(texture, texture_size, &view))
            memcpy(background_texture, view.pixels, std::min<uint64_t>(uint64_t(view.width) * view.height, kTextureBytes));
    }

    half_resolution = static_cast<uint8_t*>(memPoolAlloc(kPoolCredits, kHalfResolutionSize));
    if (half_resolution) memset(half_resolution, 0, kHalfResolutionSize);
    BuildCreditsTables();
    // Must come after the palette resource is copied, since it replaces entries 144 to 207.
    ComputeCreditsPaletteEntries(credits_palette);
}

void DrawCreditsCells(uint32_t now) {
    if (!render_target.pixels || bits_per_pixel != 8 || !half_resolution) return;
    // Time within the whole ending, 1024 units a turn: progress 32000 in the second turn gives
    // 1024 + 500 = 1524.
    const int32_t e = credits.to_page >= kEndingFirstPage
                          ? (credits.to_page - kEndingFirstPage) * 1024 + credits.progress / 64
                          : 0;
    const Motion motion = BackgroundMotion(now);
    const int32_t scroll = static_cast<int32_t>(now / 50) - credits.scroll_start;
    const int32_t rows = std::min(kCellRows, render_target.hSrc / 32);
    const int32_t columns = std::min(kCellColumns, render_target.wSrc / 32);
    // The buffer is reused without clearing between cells, so pixels that neither the background
    // nor a tile writes still show the previous cell.
    uint8_t cell[1024];
    memset(cell, 0, sizeof cell);
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column) {
            const int32_t i = row * kCellColumns + column;
            const int32_t x = column * 32, y = row * 32;
            const OrderTile& tile = PageTile(i);
            DrawBackgroundStrips(motion, OrderTileMask(tile), x, y, half_resolution + 256 * i, cell);
            if (x >= kCreditsWindowLeft && x < kCreditsWindowLeft + kCreditsWindowWidth && y >= kCreditsWindowTop &&
                y < kCreditsWindowTop + kCreditsWindowHeight)
                DrawCreditsScroll(cell, y - kCreditsWindowTop, scroll, x - kCreditsWindowLeft);
            else
                DrawOrderTile(tile, cell, shade_lut);
            if (credits.to_page >= kEndingFirstPage)
                DrawOrderTile(order_tiles[kWipeFirstTile + CreditsWipeStage(e, x, y)], cell, shade_lut);
            for (int32_t r = 0; r < 32; ++r)
                memcpy(render_target.pixels + ptrdiff_t(y + r) * render_target.pitch + x, cell + 32 * r, 32);
        }
}

void DrawCreditsFrame() {
    const uint32_t now = f_ms_since_start();
    UpdateCreditsPalette();
    if (f_lock_surfaces()) {
        DrawCreditsCells(now);
        f_unlock_surfaces();
    }
    f_do_blit_flip();
}

void EndCreditsScreen() {
    memPoolFree(kPoolCredits);
    if (shade_block) memFree(shade_block);
    shade_block = nullptr;
    shade_lut = nullptr;
    half_resolution = nullptr;
    SetCreditsPicture(nullptr, 0, 0);
    // The tile pointers led into the freed pool, so they go back to the static blank tile.
    for (OrderTile& t : order_tiles) t = {kBlankOrderTile, sizeof kBlankOrderTile};
    // The menu font went with the pool.
    anim_set_first[anim_set::MENUFONT] = 0;
}

void ShowCreditsScreen(int32_t, int32_t, int32_t, int32_t) {
    if (quit_requested) return;
    FlushKeyboardKeepingPresses();
    StopAllSounds();
    LoadMusic("Order");
    RestartMusic();

    SaveVideoMode();
    if (!IsCreditsMode()) SetScreenVideoMode(kScreenWidth, kScreenHeight, 8);
    logo_screen_running = 1;
    SelectVideoMode(1);
    SelectSpriteBlitters(8);
    ResetGameResources();
    // Saved before LoadCreditsScreen adds the menu font, so that restoring them at the end
    // releases its slots.
    const uint32_t anims = anims_in_use, frames = frames_in_use;
    credits = CreditsState{};
    credits.palette_progress = -1;
    LoadCreditsScreen();

    credits.previous_ms = f_ms_since_start();
    // Scrolling begins at -190 and rises by one every 50 ms, reaching 0 after about 9.5 seconds.
    credits.scroll_start = static_cast<int32_t>(credits.previous_ms / 50) + 190;
    TraceTestScreen("CREDITS");
    while (credits.to_page <= kEndingLastPage) {
        f_msg_cb_handler1();
        // A quit request starts the ending instead of leaving, so the wipe still plays; the page
        // test lets it start only once.
        if (quit_requested && credits.target_page < kEndingFirstPage) StartCreditsEnding();
        if (credits.target_page >= kEndingFirstPage) FlushKeyboard();
        while (const uint16_t key = GetKeyEvent())
            if ((key == kKeyEnter || key == kKeyEsc) && credits.target_page < kEndingFirstPage) StartCreditsEnding();
        const uint32_t now = f_ms_since_start();
        StepCreditsTurn(now - credits.previous_ms);
        credits.previous_ms = now;
        DrawCreditsFrame();
    }
    StopAllSounds();
    EndCreditsScreen();
    anims_in_use = anims;
    frames_in_use = frames;
}

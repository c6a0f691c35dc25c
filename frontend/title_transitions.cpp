// The title picture's two transitions: a fade-in from black (or from white,
// as the intro film leaves the screen) and a dissolve into falling blocks.
#include <algorithm>
#include <cstring>
#include <vector>

#include "frontend/frontend.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"

namespace {

constexpr int32_t kFadeSteps = 31;
constexpr int32_t kDissolveFrames = 64;
constexpr int32_t kBlock = 8;

// The copying and drawing code steps through the work buffer at one screen width per row, so it
// may run only while the scaled picture has exactly the screen's size.
bool WorkBufferFitsScreen() {
    return menu_work_buffer && scaled_width == render_target.wSrc && scaled_height == render_target.hSrc;
}

// Goes row by row because the screen's pitch can be larger than its width, while the work buffer's
// rows have no gap.
void CopyWorkBufferRows() {
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    if (!WorkBufferFitsScreen() || !render_target.pixels) return;
    for (int32_t y = 0; y < H; ++y)
        memcpy(render_target.pixels + ptrdiff_t(y) * render_target.pitch, menu_work_buffer + ptrdiff_t(y) * W,
               size_t(W));
}

// row maps each palette index of the picture to a finished 16-bit pixel. The pitch counts bytes,
// so it is added before the cast.
void DrawWorkBufferFaded(const uint16_t* row) {
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    if (!WorkBufferFitsScreen() || !render_target.pixels) return;
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t* source = menu_work_buffer + ptrdiff_t(y) * W;
        auto* out = reinterpret_cast<uint16_t*>(render_target.pixels + ptrdiff_t(y) * render_target.pitch);
        for (int32_t x = 0; x < W; ++x) out[x] = row[source[x]];
    }
}

// A fixed cell of the screen: x and y never change, only level and the pixels move from cell to
// cell. Level 0 means the cell is empty.
struct DissolveBlock {
    int32_t x, y, level;
};

// Moves the block's pixels in the work buffer one block down, leaving 0 behind.
void DropBlockPixels(const DissolveBlock& b, int32_t W) {
    // Needs a row of blocks below this one, or the copy would run past the work buffer's end.
    for (int32_t i = kBlock - 1; i >= 0; --i) {
        uint8_t* from = menu_work_buffer + ptrdiff_t(b.y + i) * W + b.x;
        memcpy(from + ptrdiff_t(kBlock) * W, from, kBlock);
        memset(from, 0, kBlock);
    }
}

void DrawDissolveBlock(const DissolveBlock& b, int32_t W) {
    for (int32_t i = 0; i < kBlock; ++i) {
        uint8_t* out = render_target.pixels + ptrdiff_t(b.y + i) * render_target.pitch;
        const uint8_t* source = menu_work_buffer + ptrdiff_t(b.y + i) * W + b.x;
        if (bits_per_pixel == 8) {
            if (b.level == 0) memset(out + b.x, 0, kBlock);
            else memcpy(out + b.x, source, kBlock);
        } else {
            uint16_t* p = reinterpret_cast<uint16_t*>(out) + b.x;
            // Levels above 32 share row 32, as the higher rows are the ones the fade from white
            // uses.
            const uint16_t* row = brightness16_table[std::min(b.level, 32)];
            for (int32_t j = 0; j < kBlock; ++j) p[j] = b.level == 0 ? 0 : row[source[j]];
        }
    }
}

} // namespace

// With 8 bits per pixel the palette fades and the pixels stay; otherwise every step redraws the
// picture through a brightness table.
void FadeInTitle(const char* name) {
    LoadMenuPicture(name);
    memcpy(game_palette, menu_picture_view.palette, sizeof game_palette);
    scaled_width = 0;
    ScaleMenuPicture();
    BuildPaletteTables();
    const bool from_white = screen_fill_colour == 255;
    for (int32_t k = 1; k <= kFadeSteps; ++k) {
        f_msg_cb_handler1();
        ScaleMenuPicture();
        // Taken before the drawing, so that the wait ending the step includes the drawing's time.
        timer_ticks_prev = f_get_timer_ticks();
        if (bits_per_pixel == 8) {
            PaletteEntry faded[256];
            for (int i = 0; i < 256; ++i) {
                const PaletteEntry& c = game_palette[i];
                // For v = 200, step 16 from black gives 100. From white, v = 255 at step 1 gives
                // 8191 / 32 = 255, which still fits a byte.
                auto fade = [&](uint8_t v) {
                    return static_cast<uint8_t>(from_white ? ((32 - k) * 256 + k * v) / 32 : k * v / 32);
                };
                faded[i] = {fade(c.red), fade(c.green), fade(c.blue), c.flags};
            }
            WaitVerticalBlank();
            SetDisplayPalette(faded, 1);
            // The pixels don't change afterwards. Two copies, each with its flip, fill both
            // buffers where two alternate.
            if (k <= 2 && f_lock_surfaces()) {
                CopyWorkBufferRows();
                f_unlock_surfaces();
                f_do_blit_flip();
            }
        } else if (f_lock_surfaces()) {
            // From white the rows run from 63 down to 33, from black from 0 up to 30.
            DrawWorkBufferFaded(brightness16_table[from_white ? 64 - k : k - 1]);
            f_unlock_surfaces();
            f_do_blit_flip();
        }
        WaitForTickAfter(timer_ticks_prev);
    }
    screen_fill_colour = 0;
}

// Blocks darken at random times, and a block above an empty cell falls into it.
void DissolveTitle() {
    const int32_t W = render_target.wSrc, H = render_target.hSrc, depth = bits_per_pixel;
    const int32_t columns = W / kBlock, rows = H / kBlock;
    if (columns <= 0 || rows <= 0) return;
    std::vector<DissolveBlock> blocks;
    blocks.reserve(size_t(columns) * rows);
    // Row order puts the cell below block k at k + columns; the falling relies on it. Levels start
    // at 32 to 63.
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
            blocks.push_back({c * kBlock, r * kBlock, static_cast<int32_t>((RandomDraw() & 31) | 32)});
    BuildPaletteTables();
    for (int32_t frame = 0; frame < kDissolveFrames; ++frame) {
        // The cells were laid out for the old size, so a changed screen ends the dissolve.
        if (render_target.wSrc != W || render_target.hSrc != H || bits_per_pixel != depth) break;
        f_msg_cb_handler1();
        timer_ticks_prev = f_get_timer_ticks();
        if (f_lock_surfaces()) {
            // Without a picture of this screen's size there is nothing to dissolve.
            if (WorkBufferFitsScreen() && render_target.pixels) {
                for (size_t k = 0; k < blocks.size(); ++k) {
                    DissolveBlock& b = blocks[k];
                    // Slow above 32, then fast: 32 reaches 2 in ten frames, then 1 and 0. A block
                    // starting at 63 needs 43 frames.
                    if (b.level != 0) b.level -= b.level >= 3 && b.level <= 32 ? 3 : 1;
                    const bool last_row = b.y / kBlock == rows - 1;
                    if (!last_row && blocks[k + size_t(columns)].level == 0) {
                        // The cell below is visited later in this same pass and lowered then; the
                        // extra 1 offsets that, so 40 passes on as 41 and becomes 40 again. It can
                        // fall on from there, through several empty cells in one frame. An empty
                        // block hands down 1, which returns to 0.
                        blocks[k + size_t(columns)].level = b.level + 1;
                        b.level = 0;
                        DropBlockPixels(b, W);
                    }
                    DrawDissolveBlock(b, W);
                }
            }
            f_unlock_surfaces();
            f_do_blit_flip();
        }
        WaitForTickAfter(timer_ticks_prev);
    }
}

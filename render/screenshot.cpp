// F12 screenshots: the screen as a run-length PCX picture with its palette
// (8-bit frames) or an uncompressed 24-bit TGA picture (deeper frames),
// numbered from 1 in every run.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/display/display.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "render/frame.h"
#include "render/palette.h"
#include "render/screenshot.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"

int32_t screenshot_request = 0;
uint32_t screenshot_counter = 0;

namespace {

void Put16(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

FileObject* CreateScreenshotFile(const char* name) {
    FileObject* f = f_fobj_create_1(name);
    if (!f) f_log_msg("Could not create screenshot file \"%s\"", name);
    return f;
}

// Bytes are gathered and written in blocks; one run adds at most two bytes
// past the threshold.
class BlockWriter {
public:
    explicit BlockWriter(FileObject* f) : f_(f) {}
    void Put(uint8_t b) { buffer_[used_++] = b; }
    void FlushIfFull() {
        if (used_ >= kBlock) Flush();
    }
    void Flush() {
        if (used_) fileWrite(f_, buffer_, used_);
        used_ = 0;
    }

private:
    static constexpr uint32_t kBlock = 3072;
    FileObject* f_;
    uint8_t buffer_[kBlock + 2];
    uint32_t used_ = 0;
};

// A channel of a pixel as a byte, its value in the high bits.
uint8_t ChannelByte(uint32_t pixel, uint32_t shift, uint32_t bits) {
    const uint8_t kept = uint8_t(pixel >> shift);
    return bits >= 8 ? kept : uint8_t(kept << (8 - bits));
}

} // namespace

void WritePcxScreenshot(const char* name, const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                        const PaletteEntry* palette) {
    FileObject* f = CreateScreenshotFile(name);
    if (!f) return;
    uint8_t header[128] = {10, 5, 1, 8};
    Put16(header + 8, uint32_t(width - 1));
    Put16(header + 10, uint32_t(height - 1));
    Put16(header + 12, uint32_t(width));
    Put16(header + 14, uint32_t(height));
    header[65] = 1;
    // The picture's own width, even when it is odd.
    Put16(header + 66, uint32_t(width));
    fileWrite(f, header, sizeof header);

    BlockWriter out(f);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + ptrdiff_t(y) * pitch;
        for (int32_t x = 0; x < width;) {
            const uint8_t value = row[x];
            int32_t run = 1;
            while (run < 63 && x + run < width && row[x + run] == value) ++run;
            // A lone byte below 0xC0 stands for itself; anything else needs a count.
            if (run > 1 || value >= 0xC0) out.Put(uint8_t(0xC0 + run));
            out.Put(value);
            out.FlushIfFull();
            x += run;
        }
    }
    if (palette) {
        out.Put(12);
        out.Flush();
        uint8_t colours[768];
        for (int i = 0; i < 256; ++i) {
            colours[i * 3] = palette[i].red;
            colours[i * 3 + 1] = palette[i].green;
            colours[i * 3 + 2] = palette[i].blue;
        }
        fileWrite(f, colours, sizeof colours);
    }
    out.Flush();
    f_fobj_destroy(f);
}

void WriteTgaScreenshot(const char* name, const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                        int32_t bits) {
    FileObject* f = CreateScreenshotFile(name);
    if (!f) return;
    uint8_t header[18] = {0, 0, 2};
    Put16(header + 12, uint32_t(width));
    Put16(header + 14, uint32_t(height));
    header[16] = 24;
    fileWrite(f, header, sizeof header);

    const uint32_t row_bytes = uint32_t(width) * 3;
    auto* converted = static_cast<uint8_t*>(row_bytes ? f_malloc(row_bytes) : nullptr);
    if (converted) {
        const PixelFormat16& pf = pixel_format;
        const int32_t bytes = bits == 32 ? 4 : 2;
        // Bottom row first: the picture's origin is at the bottom left.
        for (int32_t y = height - 1; y >= 0; --y) {
            const uint8_t* row = pixels + ptrdiff_t(y) * pitch;
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = row + ptrdiff_t(x) * bytes;
                uint32_t pixel = uint32_t(p[0]) | uint32_t(p[1]) << 8;
                if (bytes == 4) pixel |= uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
                converted[x * 3] = ChannelByte(pixel, pf.blue_shift, pf.blue_bits);
                converted[x * 3 + 1] = ChannelByte(pixel, pf.green_shift, pf.green_bits);
                converted[x * 3 + 2] = ChannelByte(pixel, pf.red_shift, pf.red_bits);
            }
            fileWrite(f, converted, row_bytes);
        }
        f_free(converted);
    }
    f_fobj_destroy(f);
}

void f_do_screenshot() {
    const bool was_locked = render_target.pixels != nullptr;
    ++screenshot_counter;
    char file[32];
    snprintf(file, sizeof file, "Pell%04u%s", screenshot_counter, bits_per_pixel == 8 ? ".pcx" : ".tga");
    const std::string path = FilePathOf(kScreenshotFiles, file, true);
    const char* name = path.c_str();
    // A screen between frames is locked for the picture and let go again.
    const bool locked_here = !was_locked && f_lock_surfaces();
    if (render_target.pixels) {
        if (bits_per_pixel == 8)
            WritePcxScreenshot(name, render_target.pixels, render_target.wSrc, render_target.hSrc, render_target.pitch,
                               game_palette);
        else
            WriteTgaScreenshot(name, render_target.pixels, render_target.wSrc, render_target.hSrc, render_target.pitch,
                               bits_per_pixel);
    }
    if (locked_here) f_unlock_surfaces();
    screenshot_request = 0;
}

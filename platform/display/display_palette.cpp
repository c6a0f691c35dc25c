// The display palette of 8-bit displays, and the pixel format and colour
// conversion of 16- and 32-bit ones.
#include "platform/display/display_palette.h"

#include "host/host.h"
#include "platform/display/display_internal.h"

PaletteEntry display_palette[256];
uint8_t palette_pending = 0;
HostDdPalette* p_iddraw_pal = nullptr;

namespace {

constexpr uint32_t kPaletteCaps = DDPCAPS_8BIT | DDPCAPS_INITIALIZE | DDPCAPS_ALLOW256;

void ToHostEntries(HostPaletteEntry* out) {
    for (int i = 0; i < 256; ++i)
        out[i] = {display_palette[i].red, display_palette[i].green, display_palette[i].blue, display_palette[i].flags};
}

// Lowest set bit and the run of set bits from there; a mask of 0 keeps both.
void ChannelOf(uint32_t mask, uint32_t* shift, uint32_t* bits, uint32_t* mask_field) {
    *mask_field = mask;
    if (!mask) return;
    uint32_t s = 0;
    while (!(mask & (1u << s))) ++s;
    uint32_t n = 0;
    while (s + n < 32 && (mask & (1u << (s + n)))) ++n;
    *shift = s;
    *bits = n;
}

// Shift counts are taken modulo 32, as the processor the game was made for did.
uint32_t PackChannel(uint32_t v, uint32_t shift, uint32_t bits, uint32_t mask) {
    return ((v << (shift & 31)) >> ((8u - bits) & 31)) & mask;
}

} // namespace

void SetDisplayPalette(const PaletteEntry* entries, int) {
    // A palette set while a frame is being drawn is lost, not queued.
    if (render_target.pixels || !entries) return;
    for (int i = 0; i < 256; ++i) {
        display_palette[i].red = entries[i].red;
        display_palette[i].green = entries[i].green;
        display_palette[i].blue = entries[i].blue;
    }
    // The screen is true-colour: there are no system colours to keep at 0-9
    // and 246-255, so those entries stay the game's whatever keep says.
    if (display_kind == kDisplayDibWindow) {
        // Minimised, the refresh of the screen's colours waits for the resume.
        if (HostIsIconic()) palette_pending = 1;
        for (int i = 0; i < 256; ++i) display_palette[i].flags = i >= 10 && i <= 245 ? PC_NOCOLLAPSE : 0;
        SetDibColourTable(display_palette);
    } else if (display_kind == kDisplayDirectDraw) {
        SetDirectDrawPalette();
    }
}

uint32_t SetDirectDrawPalette() {
    if (!render_data1 || !p_iddraw2 || current_video_mode.depth != 8) return DD_OK;
    HostPaletteEntry entries[256];
    ToHostEntries(entries);
    if (p_iddraw_pal) {
        uint32_t result = HostDdPaletteSetEntries(p_iddraw_pal, 0, 0, 256, entries);
        RecordDisplayResult(result);
        return result;
    }
    uint32_t result = HostDdCreatePalette(p_iddraw2, kPaletteCaps, entries, &p_iddraw_pal);
    if (!RecordDisplayResult(result)) {
        p_iddraw_pal = nullptr;
        return result;
    }
    for (render_data* slot : {render_data1, render_data2, render_data3}) {
        if (!slot) continue;
        result = HostDdSetPalette(static_cast<HostDdSurface*>(slot->surface), p_iddraw_pal);
        if (!RecordDisplayResult(result)) break;
    }
    return result;
}

int32_t UpdatePixelFormat() {
    if (bits_per_pixel == 8) {
        pixel_format = PixelFormat16{};
        return bits_per_pixel;
    }
    if (bits_per_pixel < 8) return bits_per_pixel;
    PixelFormat16& f = pixel_format;
    ChannelOf(current_video_mode.redMask, &f.red_shift, &f.red_bits, &f.red_mask);
    ChannelOf(current_video_mode.greenMask, &f.green_shift, &f.green_bits, &f.green_mask);
    ChannelOf(current_video_mode.blueMask, &f.blue_shift, &f.blue_bits, &f.blue_mask);
    f.pixel_format_code = f.red_bits * 256 + f.green_bits * 16 + f.blue_bits;
    return bits_per_pixel;
}

bool ConvertColoursToPixelFormat(int kind, void* out, const PaletteEntry* entries, int count) {
    if (count <= 0) return true;
    const PixelFormat16& f = pixel_format;
    if (kind == 0) {
        if (bits_per_pixel != 16) return false;
        auto* pixels = static_cast<uint16_t*>(out);
        const bool low_blue = f.blue_shift == 0 && f.green_shift == 5;
        if (low_blue && f.pixel_format_code == 0x565) {
            for (int i = 0; i < count; ++i) {
                const PaletteEntry& e = entries[i];
                pixels[i] = static_cast<uint16_t>((e.red & 0xF8) << 8 | (e.green & 0xFC) << 3 | e.blue >> 3);
            }
        } else if (low_blue && f.pixel_format_code == 0x555) {
            for (int i = 0; i < count; ++i) {
                const PaletteEntry& e = entries[i];
                pixels[i] = static_cast<uint16_t>((e.red & 0xF8) << 7 | (e.green & 0xF8) << 2 | e.blue >> 3);
            }
        } else {
            for (int i = 0; i < count; ++i) {
                const PaletteEntry& e = entries[i];
                pixels[i] = static_cast<uint16_t>(PackChannel(e.red, f.red_shift, f.red_bits, f.red_mask) |
                                                  PackChannel(e.green, f.green_shift, f.green_bits, f.green_mask) |
                                                  PackChannel(e.blue, f.blue_shift, f.blue_bits, f.blue_mask));
            }
        }
        return true;
    }
    if (kind == 1) {
        if (bits_per_pixel < 16) return false;
        uint32_t rs = f.red_shift, gs = f.green_shift, bs = f.blue_shift;
        if (bits_per_pixel == 16) {
            // The channels keep their order but get a byte each.
            rs = 8 * ((f.green_shift < f.red_shift) + (f.blue_shift < f.red_shift));
            gs = 8 * ((f.red_shift < f.green_shift) + (f.blue_shift < f.green_shift));
            bs = 8 * ((f.red_shift < f.blue_shift) + (f.green_shift < f.blue_shift));
        }
        auto* values = static_cast<uint32_t*>(out);
        for (int i = 0; i < count; ++i) {
            const PaletteEntry& e = entries[i];
            values[i] = uint32_t{e.red} << (rs & 31) | uint32_t{e.green} << (gs & 31) | uint32_t{e.blue} << (bs & 31);
        }
        return true;
    }
    return false;
}

// Stand-ins for the display palette and colour conversion until the display
// opener brings the real ones: the palette is only stored, and conversion
// packs 8-bit channels into pixel_format. Replace this whole file.
#include "platform/display/display_palette.h"

PaletteEntry display_palette[256];

// Nothing is stored while the work surface is locked: the new colours are dropped, not kept for
// later. Otherwise entries must hold 256 readable colours, of which only red, green and blue are
// taken over.
void SetDisplayPalette(const PaletteEntry* entries, int keep) {
    (void)keep;
    if (render_target.pixels) return;
    for (int i = 0; i < 256; ++i) {
        display_palette[i].red = entries[i].red;
        display_palette[i].green = entries[i].green;
        display_palette[i].blue = entries[i].blue;
    }
}

namespace {

// The left shift comes first, so the channel's top bits end up at their place and the mask drops
// the rest. Red 255 with shift 11 and 5 bits gives 0x7F800, then 0xFF00 after the shift by 3, and
// 0xF800 after the mask.
uint32_t PackChannel(uint32_t v, uint32_t shift, uint32_t bits, uint32_t mask) {
    // More than 8 bits would make 8 - bits wrap round, and a shift past 24 would push an 8-bit
    // value out of the word.
    if (bits > 8 || shift > 24) return 0;
    return ((v << shift) >> (8 - bits)) & mask;
}

} // namespace

// Kind 0 writes 16-bit pixels and kind 1 writes 32-bit values, so the caller must size out to
// match. An empty count succeeds before the kind or depth is looked at; a refused kind or depth
// leaves out untouched.
bool ConvertColoursToPixelFormat(int kind, void* out, const PaletteEntry* entries, int count) {
    if (count <= 0) return true;
    const PixelFormat16& f = pixel_format;
    if (kind == 0) {
        if (bits_per_pixel != 16) return false;
        uint16_t* pixels = static_cast<uint16_t*>(out);
        for (int i = 0; i < count; ++i) {
            const PaletteEntry& e = entries[i];
            uint32_t p = PackChannel(e.red, f.red_shift, f.red_bits, f.red_mask) |
                         PackChannel(e.green, f.green_shift, f.green_bits, f.green_mask) |
                         PackChannel(e.blue, f.blue_shift, f.blue_bits, f.blue_mask);
            pixels[i] = static_cast<uint16_t>(p);
        }
        return true;
    }
    if (kind == 1) {
        if (bits_per_pixel < 16) return false;
        uint32_t rs = f.red_shift, gs = f.green_shift, bs = f.blue_shift;
        // Each comparison counts a channel lying below this one, and the count times 8 is the new
        // shift. With shifts 11, 5 and 0, red goes to 16, green to 8 and blue to 0. Deeper
        // displays use their own shifts unchanged.
        if (bits_per_pixel == 16) {
            // Channels keep their order but get a byte each.
            rs = 8 * ((f.green_shift < f.red_shift) + (f.blue_shift < f.red_shift));
            gs = 8 * ((f.red_shift < f.green_shift) + (f.blue_shift < f.green_shift));
            bs = 8 * ((f.red_shift < f.blue_shift) + (f.green_shift < f.blue_shift));
        }
        uint32_t* values = static_cast<uint32_t*>(out);
        for (int i = 0; i < count; ++i) {
            const PaletteEntry& e = entries[i];
            // The & 31 keeps the shift count within the word, since shifting a 32-bit value by 32
            // or more is undefined.
            values[i] = (uint32_t(e.red) << (rs & 31)) | (uint32_t(e.green) << (gs & 31)) |
                        (uint32_t(e.blue) << (bs & 31));
        }
        return true;
    }
    return false;
}

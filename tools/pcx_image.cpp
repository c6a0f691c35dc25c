// 8-bit PCX pictures: read for animation frames, written for drawn frames.
#include <cstring>

#include "tools/writer.h"

namespace {

// Converts between PCX bytes in memory and plain pixel arrays. ReadPcx8 checks header, sizes and
// palette mark before it unpacks the rows; WritePcx8 and WritePcx24 share PutHeader and send each
// row through PutRow. The 8-bit form ends with a palette, while the 24-bit form has three planes
// and none, so ReadPcx8 turns it down.
constexpr size_t kPcxHeaderSize = 128;
constexpr size_t kPcxPaletteSize = 1 + 768; // 0x0C, then 256 x red, green, blue

uint16_t LeU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A count byte is 0xC0 plus a run of up to 63, the most its low six bits hold. A single byte of
// 0xC0 or more needs a count too, or it would be read as one: 5 5 5 0xC8 becomes 0xC3 5 0xC1 0xC8.
void PutRow(ByteWriter* w, const uint8_t* row, size_t length) {
    for (size_t x = 0; x < length;) {
        size_t run = 1;
        while (x + run < length && run < 63 && row[x + run] == row[x]) ++run;
        if (run > 1 || row[x] >= 0xC0) w->U8(static_cast<uint8_t>(0xC0 | run));
        w->U8(row[x]);
        x += run;
    }
}

void PutHeader(ByteWriter* w, uint32_t width, uint32_t height, uint8_t planes, uint16_t bytes_per_line) {
    w->U8(0x0A); // maker
    w->U8(5);    // version
    w->U8(1);    // run-length encoded
    w->U8(8);    // bits per pixel and plane
    w->U16(0);
    w->U16(0);
    // The corners are inclusive, so a width of 320 is stored as 319 and the reader adds the 1
    // back.
    w->U16(static_cast<uint16_t>(width - 1));
    w->U16(static_cast<uint16_t>(height - 1));
    w->U16(72);
    w->U16(72);
    for (int i = 0; i < 48; ++i) w->U8(0); // the 16-colour palette
    w->U8(0);
    w->U8(planes);
    w->U16(bytes_per_line);
    w->U16(1); // colour
    while (w->Size() < kPcxHeaderSize) w->U8(0);
}

} // namespace

// On false, error is set and out may be partly filled, so use the picture only after true.
bool ReadPcx8(const Bytes& file, Image8* out, std::string* error) {
    *out = Image8{};
    if (file.size() < kPcxHeaderSize + kPcxPaletteSize || file[0] != 0x0A) {
        *error = "not a PCX picture";
        return false;
    }
    const uint8_t* h = file.data();
    if (h[3] != 8 || h[65] != 1) {
        *error = "only 8-bit PCX pictures of one plane are read";
        return false;
    }
    // Corners in the wrong order wrap around here; the next check refuses them before either size
    // is used.
    uint32_t width = LeU16(h + 8) - LeU16(h + 4) + 1u, height = LeU16(h + 10) - LeU16(h + 6) + 1u;
    uint32_t bytes_per_line = LeU16(h + 66);
    if (LeU16(h + 8) < LeU16(h + 4) || LeU16(h + 10) < LeU16(h + 6) || bytes_per_line < width) {
        *error = "PCX picture size fields do not agree";
        return false;
    }
    // The palette is found from the end of the file, which also bounds the pixel data. The size
    // check above keeps this from going below the header.
    size_t palette_at = file.size() - kPcxPaletteSize;
    // One data byte pair gives at most 63 pixels: a larger picture is damage.
    if (uint64_t{bytes_per_line} * height > 63 * uint64_t{palette_at - kPcxHeaderSize}) {
        *error = "PCX picture data ends early";
        return false;
    }
    if (file[palette_at] != 0x0C) {
        *error = "PCX picture has no 256-colour palette";
        return false;
    }
    for (int i = 0; i < 256; ++i) {
        memcpy(out->palette[i], &file[palette_at + 1 + 3 * i], 3);
        out->palette[i][3] = 0;
    }

    out->width = width;
    out->height = height;
    out->pixels.resize(size_t{width} * height);
    Bytes line(bytes_per_line);
    size_t at = kPcxHeaderSize;
    for (uint32_t y = 0; y < height; ++y) {
        // Runs may cross the end of a line, so a line is filled byte by byte.
        for (uint32_t x = 0; x < bytes_per_line;) {
            if (at >= palette_at) {
                *error = "PCX picture data ends early";
                return false;
            }
            uint8_t b = file[at++];
            uint32_t run = 1;
            if (b >= 0xC0) {
                run = b & 0x3F;
                if (at >= palette_at) {
                    *error = "PCX picture data ends early";
                    return false;
                }
                b = file[at++];
            }
            for (; run > 0 && x < bytes_per_line; --run) line[x++] = b;
        }
        // Only width bytes are kept; the padding up to bytes_per_line is dropped.
        memcpy(&out->pixels[size_t{y} * width], line.data(), width);
    }
    return true;
}

Bytes WritePcx8(const Image8& image) {
    ByteWriter w;
    // Rounded up to even: 5 pixels take 6 bytes, and the last stays 0 because the copy covers only
    // width.
    uint16_t bytes_per_line = static_cast<uint16_t>((image.width + 1) & ~1u);
    PutHeader(&w, image.width, image.height, 1, bytes_per_line);
    Bytes line(bytes_per_line, 0);
    for (uint32_t y = 0; y < image.height; ++y) {
        memcpy(line.data(), &image.pixels[size_t{y} * image.width], image.width);
        PutRow(&w, line.data(), line.size());
    }
    w.U8(0x0C);
    for (int i = 0; i < 256; ++i) w.Append(image.palette[i], 3);
    return w.Take();
}

// rgb holds 3 bytes a pixel, row by row without padding. Each row is split into a red, a green and
// a blue line, packed separately so that no run crosses planes.
Bytes WritePcx24(uint32_t width, uint32_t height, const Bytes& rgb) {
    ByteWriter w;
    uint16_t bytes_per_line = static_cast<uint16_t>((width + 1) & ~1u);
    PutHeader(&w, width, height, 3, bytes_per_line);
    Bytes plane(bytes_per_line, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (int c = 0; c < 3; ++c) {
            for (uint32_t x = 0; x < width; ++x) plane[x] = rgb[(size_t{y} * width + x) * 3 + c];
            PutRow(&w, plane.data(), plane.size());
        }
    return w.Take();
}

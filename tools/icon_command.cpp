// w7tool icon: the program's icon (the first hero on a round backdrop, drawn
// by the demo data's own art) as an RGBA PNG picture of any of the desktop's
// icon sizes.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/demo/anims_art.h"
#include "tools/demo/demo_palette.h"
#include "tools/writer.h"

namespace {

// Walks the shift from 24 down to 0, so the most significant byte goes first, the order PNG uses
// for its numbers; 640 (0x280) goes out as 00 00 02 80.
void PutBig32(Bytes* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

// Appends one whole chunk: data length, four-letter type, data, CRC. The length counts the data
// alone, while the CRC covers the type and the data.
void PutChunk(Bytes* png, const char type[4], const Bytes& data) {
    PutBig32(png, static_cast<uint32_t>(data.size()));
    // Kept as an index, because the inserts below may move the buffer and a pointer into it would
    // go stale.
    const size_t start = png->size();
    png->insert(png->end(), type, type + 4);
    png->insert(png->end(), data.begin(), data.end());
    uLong crc = crc32(0, png->data() + start, static_cast<uInt>(png->size() - start));
    PutBig32(png, static_cast<uint32_t>(crc));
}

} // namespace

bool EncodePng(int width, int height, const Bytes& rgba, Bytes* png) {
    // The exact size check keeps the row copies below inside the buffer. The casts come before the
    // products, so large sizes do not overflow int.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) return false;
    Bytes rows;
    rows.reserve(size_t(height) * (size_t(width) * 4 + 1));
    for (int y = 0; y < height; ++y) {
        rows.push_back(0); // no filter
        rows.insert(rows.end(), rgba.begin() + size_t(y) * width * 4, rgba.begin() + size_t(y + 1) * width * 4);
    }
    // compressBound gives the worst-case size for the buffer; compress2 then replaces packed_size
    // with the real length, to which the buffer is cut.
    uLongf packed_size = compressBound(rows.size());
    Bytes packed(packed_size);
    if (compress2(packed.data(), &packed_size, rows.data(), rows.size(), 9) != Z_OK) return false;
    packed.resize(packed_size);

    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png->assign(kSignature, kSignature + 8);
    Bytes header;
    PutBig32(&header, uint32_t(width));
    PutBig32(&header, uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, not interlaced
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return true;
}

Bytes IconPixels(int size) {
    const demo::Canvas picture = demo_anims::HeroIconPicture();
    uint8_t palette[256][4];
    DemoPalette(palette);
    // Each pixel averages 8 x 8 samples of the picture, weighted by their
    // opacity, so small sizes stay smooth and large ones keep sharp pixels.
    constexpr int kSamples = 8;
    Bytes rgba(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int r = 0, g = 0, b = 0, covered = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Maps a sample to a picture pixel, rounding down. For size 16 and a picture
                    // 32 wide, the last sample is 127 and gives 127 * 32 / 128 = 31, so the result
                    // stays below the width.
                    const int px = (x * kSamples + sx) * picture.width / (size * kSamples);
                    const int py = (y * kSamples + sy) * picture.height / (size * kSamples);
                    const uint8_t index = picture.At(px, py);
                    // Index 0 counts as transparent: it adds neither colour nor cover.
                    if (index == 0) continue;
                    r += palette[index][0];
                    g += palette[index][1];
                    b += palette[index][2];
                    ++covered;
                }
            uint8_t* out = &rgba[(size_t(y) * size + x) * 4];
            if (covered) {
                // Divided by the covered samples and not by 64, so a half-covered edge keeps its
                // full colour and only its alpha drops. Pixels without cover stay zero.
                out[0] = uint8_t(r / covered);
                out[1] = uint8_t(g / covered);
                out[2] = uint8_t(b / covered);
            }
            // With 32 of 64 samples covered this is 32 * 255 / 64 = 127.
            out[3] = uint8_t(covered * 255 / (kSamples * kSamples));
        }
    return rgba;
}

int IconCommand(const Args& args, FILE* out, FILE* err) {
    // A wrong argument count gives 0, as does a word that atoi cannot read, so the range test
    // below catches both.
    const int size = args.size() == 2 ? atoi(args[0].c_str()) : 0;
    if (size < 16 || size > 1024) {
        fprintf(err, "usage: w7tool icon <size 16..1024> <out.png>\n");
        return 2;
    }
    Bytes png;
    std::string error;
    if (!EncodePng(size, size, IconPixels(size), &png) || !WriteFileBytes(args[1], png, &error)) {
        // EncodePng reports no text of its own, so an empty error means that the encoding failed
        // and not the writing.
        fprintf(err, "w7tool icon: %s\n", error.empty() ? "cannot encode the picture" : error.c_str());
        return 1;
    }
    fprintf(out, "icon of %d x %d written to %s\n", size, size, args[1].c_str());
    return 0;
}

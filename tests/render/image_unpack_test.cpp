#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/render.h"
#include "tests/support/sprite_reference.h"
#include "tools/writer.h"

namespace {

Bytes RawImage(uint32_t width, uint32_t height, const std::vector<std::vector<uint8_t>>& rows) {
    ByteWriter w;
    w.U32(width | height << 16);
    for (const auto& row : rows) {
        w.Append(row.data(), row.size());
        w.U8(0x80);
    }
    return w.Take();
}

struct Decoder {
    const char* name;
    void (*unpack)(const uint8_t*, uint8_t*);
    int pitch;        // 0: the image width
    bool zeros;       // transparent pixels written as 0
    bool mirrored;
};

const Decoder kDecoders[] = {
    {"UnpackRleImage", UnpackRleImage, 0, true, false},
    {"UnpackRleImageOver", UnpackRleImageOver, 0, false, false},
    {"UnpackRleImageMirrored", UnpackRleImageMirrored, 0, false, true},
    {"UnpackRleImagePitch128", UnpackRleImagePitch128, 128, true, false},
    {"UnpackRleImageOverPitch128", UnpackRleImageOverPitch128, 128, false, false},
    {"UnpackRleImageOverPitch256", UnpackRleImageOverPitch256, 256, false, false},
};

// What the decoder should leave in a buffer pre-filled with fill: the zeroing
// decoders clear columns 0..w-1 of every row, then the copied pixels land.
Bytes Expected(const Decoder& d, const Bytes& image, size_t size, uint8_t fill) {
    int32_t w = SpriteImageWidth(image.data()), h = SpriteImageHeight(image.data());
    int32_t pitch = d.pitch ? d.pitch : w;
    Bytes out(size, fill);
    if (d.zeros)
        for (int32_t r = 0; r < h; ++r)
            for (int32_t k = 0; k < w; ++k) out[r * pitch + k] = 0;
    for (const SpritePixel& p : DecodeSpritePixels(image.data()))
        out[p.row * pitch + (d.mirrored ? w - 1 - p.column : p.column)] = p.value;
    return out;
}

TEST(ImageUnpack, EveryDecoderMatchesThePlainLoop) {
    const Bytes images[] = {
        // Skips, a 0 inside a copy, a short row, a row of skips only, an empty row.
        RawImage(6, 5, {{1, 0x83, 7, 0, 9, 1}, {0x86, 1, 2, 3, 4, 5, 6}, {0x82, 40, 41}, {6}, {}}),
        // Runs longer than one code and a width that is not a multiple of four.
        EncodeSpriteImage(std::vector<uint8_t>(131 * 2, 3).data(), 131, 2, -1, false),
    };
    for (const Decoder& d : kDecoders)
        for (const Bytes& image : images) {
            SCOPED_TRACE(d.name);
            int32_t w = SpriteImageWidth(image.data()), h = SpriteImageHeight(image.data());
            if (d.pitch && w > d.pitch) continue;
            size_t size = size_t(d.pitch ? d.pitch : w) * h + 16;
            Bytes buffer(size, 0xEE);
            d.unpack(image.data(), buffer.data());
            EXPECT_EQ(buffer, Expected(d, image, size, 0xEE));
        }
}

TEST(ImageUnpack, SkipOnlyRowsLeaveOverBuffersAndZeroTheOthers) {
    const Bytes image = RawImage(3, 2, {{3}, {1, 2}});
    Bytes over(6, 0x55), zeroed(6, 0x55);
    UnpackRleImageOver(image.data(), over.data());
    UnpackRleImage(image.data(), zeroed.data());
    EXPECT_EQ(over, Bytes(6, 0x55));
    EXPECT_EQ(zeroed, Bytes(6, 0));
}

TEST(ImageUnpack, Pitch128KeepsTheCallersColumnsPastTheWidth) {
    const Bytes image = RawImage(3, 2, {{0x81, 9}, {0x83, 1, 2, 3}});
    Bytes buffer(256, 0x77);
    UnpackRleImagePitch128(image.data(), buffer.data());
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), (Bytes{9, 0, 0, 0x77}));
    EXPECT_EQ(Bytes(buffer.begin() + 128, buffer.begin() + 132), (Bytes{1, 2, 3, 0x77}));
    EXPECT_EQ(buffer[127], 0x77);
    EXPECT_EQ(buffer[255], 0x77);
}

TEST(ImageUnpack, MirroredFillsRowsFromTheRight) {
    const Bytes image = RawImage(3, 2, {{0x83, 1, 2, 3}, {1, 0x81, 7}});
    Bytes buffer(6, 0xAA);
    UnpackRleImageMirrored(image.data(), buffer.data());
    EXPECT_EQ(buffer, (Bytes{3, 2, 1, 0xAA, 7, 0xAA}));
}

TEST(ImageUnpack, NibblePairsHoldTheRightHandNeighbour) {
    const Bytes image = RawImage(4, 1, {{0x84, 1, 2, 3, 4}});
    Bytes buffer(2048, 0x2F);
    UnpackRleImageNibblePairs(image.data(), buffer.data());
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), (Bytes{0x21, 0x32, 0x43, 0xF4}));
    // One whole group past the image is rewritten from the fill, then the buffer is untouched.
    EXPECT_EQ(Bytes(buffer.begin() + 4, buffer.begin() + 9), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x2F}));
}

// The decoders write nothing past a row, so a row that describes more pixels
// than the width cannot run into the next row or out of the buffer.
TEST(ImageUnpack, ARowLongerThanTheWidthIsCut) {
    const Bytes image = RawImage(2, 2, {{0x84, 1, 2, 3, 4, 5}, {0x82, 6, 7}});
    for (const Decoder& d : kDecoders) {
        SCOPED_TRACE(d.name);
        int32_t pitch = d.pitch ? d.pitch : 2;
        Bytes buffer(size_t(pitch) * 2 + 8, 0xEE);
        d.unpack(image.data(), buffer.data());
        uint8_t a = d.mirrored ? 2 : 1, b = d.mirrored ? 1 : 2;
        EXPECT_EQ(buffer[0], a);
        EXPECT_EQ(buffer[1], b);
        EXPECT_EQ(buffer[pitch], d.mirrored ? 7 : 6);
        EXPECT_EQ(buffer[2 * pitch], 0xEE);
        if (pitch > 2) {
            EXPECT_EQ(buffer[2], 0xEE);
        }
    }
}

} // namespace

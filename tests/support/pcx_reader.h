// A reader of 8-bit run-length PCX pictures written from the format, as any
// picture program reads them, for the screenshot tests.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"

using ByteVector = std::vector<uint8_t>;

inline ByteVector ReadBytes(const std::filesystem::path& path) {
    const std::string text = ReadWholeFile(path);
    return ByteVector(text.begin(), text.end());
}

// Low byte first: bytes 0x80 0x02 give 640. There is no bounds check, so the caller makes sure
// that at + 1 lies inside b.
inline uint32_t Word16(const ByteVector& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }

struct Pcx {
    uint32_t width = 0, height = 0, line = 0;
    ByteVector pixels; // width x height
    ByteVector palette; // 768 bytes, empty when the file has none
};

// A reader written from the format, as any picture program reads it.
inline ::testing::AssertionResult ReadPcx(const ByteVector& file, bool with_palette, Pcx* out) {
    // The header takes 128 bytes, so this check covers each fixed offset read below.
    if (file.size() < 128) return ::testing::AssertionFailure() << "short file";
    if (file[0] != 10 || file[1] != 5 || file[2] != 1 || file[3] != 8 || file[65] != 1)
        return ::testing::AssertionFailure() << "not an 8-bit run-length PCX";
    // The header's corners are inclusive, hence the + 1: columns 0 to 639 make a width of 640.
    out->width = Word16(file, 8) - Word16(file, 4) + 1;
    out->height = Word16(file, 10) - Word16(file, 6) + 1;
    out->line = Word16(file, 66);
    // The palette block is 769 bytes at the file's end: the marker 12, then 256 RGB triples. In a
    // shorter file the subtraction wraps, so the size is tested before file[end] is read.
    const size_t end = with_palette ? file.size() - 769 : file.size();
    if (with_palette) {
        if (file.size() < 128 + 769 || file[end] != 12) return ::testing::AssertionFailure() << "no palette";
        out->palette.assign(file.begin() + end + 1, file.end());
    }
    out->pixels.clear();
    size_t at = 128;
    for (uint32_t y = 0; y < out->height; ++y) {
        ByteVector row;
        while (row.size() < out->line) {
            if (at >= end) return ::testing::AssertionFailure() << "data ends in row " << y;
            uint8_t b = file[at++];
            uint32_t count = 1;
            // Both top bits set mark a run: 0xC5 0x07 gives five pixels of 7. A pixel of 0xC0 or
            // above therefore needs a run, even for a single one.
            if (b >= 0xC0) {
                count = b & 0x3F;
                if (at >= end) return ::testing::AssertionFailure() << "run without value in row " << y;
                b = file[at++];
            }
            if (row.size() + count > out->line) return ::testing::AssertionFailure() << "run crosses row " << y;
            row.insert(row.end(), count, b);
        }
        // Rows are decoded to line bytes, and the padding past width is dropped here.
        out->pixels.insert(out->pixels.end(), row.begin(), row.begin() + out->width);
    }
    // Without with_palette, a palette at the end counts as leftover bytes and fails.
    if (at != end) return ::testing::AssertionFailure() << (end - at) << " bytes left after the rows";
    return ::testing::AssertionSuccess();
}

/*
 * Holds a small picture in memory with guard bytes round it, so that tests can draw into it, find
 * stray writes and compare two results. The constructor lays out the buffer, Install points the
 * global drawing state at it, and the destructor puts the earlier state back. FramesEqual compares
 * two frames through Get and has WriteDump save both when they differ.
 */
#include "tests/support/test_frame.h"

#include <cstdio>
#include <cstring>

// buffer_ is sized from pitch_, so pitch_ must stay declared ahead of it in the class. A 20 x 12
// frame at 8 bits has a pitch of 40 and 40 x 16 = 640 bytes, with the picture starting at byte 80.
TestFrame::TestFrame(int width, int height, int bits, int extra_pitch)
    : width_(width), height_(height), bits_(bits), pitch_(width * (bits / 8) + extra_pitch),
      buffer_(static_cast<size_t>(pitch_) * (height + 2 * kGuardRows), kGuard) {
    for (int y = 0; y < height_; ++y) memset(pixels() + y * pitch_, 0, width_ * (bits_ / 8));
}

// Frames installed on top of each other must go in reverse order, since each puts back what it
// found at its own Install.
TestFrame::~TestFrame() {
    if (!installed_) return;
    render_target = saved_target_;
    bits_per_pixel = saved_bits_;
    pixel_shift = saved_shift_;
}

RenderTarget TestFrame::Target() {
    RenderTarget t{};
    t.hSrc = height_;
    t.wSrc = width_;
    t.pitch = pitch_;
    t.pixels = pixels();
    return t;
}

void TestFrame::Install() {
    // Saves on the first call only: a second would find this frame's own values and lose the
    // earlier ones.
    if (!installed_) {
        saved_target_ = render_target;
        saved_bits_ = bits_per_pixel;
        saved_shift_ = pixel_shift;
        installed_ = true;
    }
    render_target = Target();
    bits_per_pixel = bits_;
    pixel_shift = bits_ >> 4;
}

// Reads the low byte first, as Set stores it. Coordinates are not checked, so the caller keeps
// them inside the picture.
uint32_t TestFrame::Get(int x, int y) const {
    const uint8_t* p = pixels() + y * pitch_ + x * (bits_ / 8);
    return bits_ == 8 ? p[0] : static_cast<uint32_t>(p[0] | p[1] << 8);
}

void TestFrame::Set(int x, int y, uint32_t value) {
    uint8_t* p = pixels() + y * pitch_ + x * (bits_ / 8);
    p[0] = static_cast<uint8_t>(value);
    if (bits_ == 16) p[1] = static_cast<uint8_t>(value >> 8);
}

void TestFrame::Fill(uint32_t value) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) Set(x, y, value);
}

std::string TestFrame::GuardDamage() const {
    int row_bytes = width_ * (bits_ / 8);
    for (size_t i = 0; i < buffer_.size(); ++i) {
        long offset = static_cast<long>(i) - static_cast<long>(kGuardRows) * pitch_;
        // Rounds down for bytes ahead of the picture, where plain division rounds towards zero.
        // With a pitch of 40, offset -1 is row -1, byte 39, and offset -41 is row -2, byte 39.
        long row = offset >= 0 ? offset / pitch_ : -1 - (-offset - 1) / pitch_;
        long column = offset - row * pitch_;
        bool inside = row >= 0 && row < height_ && column < row_bytes;
        if (inside || buffer_[i] == kGuard) continue;
        char text[96];
        snprintf(text, sizeof text, "guard byte changed at row %ld, byte %ld (picture rows 0..%d, bytes 0..%d)", row,
                 column, height_ - 1, row_bytes - 1);
        return text;
    }
    return "";
}

namespace {

void WritePcxRow(std::vector<uint8_t>* out, const uint8_t* row, int length) {
    for (int x = 0; x < length;) {
        int run = 1;
        while (x + run < length && run < 63 && row[x + run] == row[x]) ++run;
        // A byte with both top bits set announces a run, so even a single pixel of 0xC0 or more
        // needs a run byte. Seventy equal pixels become a run of 63 and one of 7.
        if (run > 1 || row[x] >= 0xC0) out->push_back(static_cast<uint8_t>(0xC0 | run));
        out->push_back(row[x]);
        x += run;
    }
}

} // namespace

bool TestFrame::WriteDump(const std::string& path, const uint8_t* palette) const {
    std::vector<uint8_t> out;
    if (bits_ == 8) {
        // PCX lines have an even length: a width of 9 is stored as 10, and the extra byte stays 0
        // because only width_ bytes are copied into row.
        int line = (width_ + 1) & ~1;
        uint8_t header[128] = {10, 5, 1, 8};
        auto put16 = [&](int at, int v) {
            header[at] = static_cast<uint8_t>(v);
            header[at + 1] = static_cast<uint8_t>(v >> 8);
        };
        put16(8, width_ - 1);
        put16(10, height_ - 1);
        put16(12, 72);
        put16(14, 72);
        header[65] = 1;
        put16(66, line);
        put16(68, 1);
        out.assign(header, header + sizeof header);
        std::vector<uint8_t> row(line, 0);
        for (int y = 0; y < height_; ++y) {
            memcpy(row.data(), pixels() + y * pitch_, width_);
            WritePcxRow(&out, row.data(), line);
        }
        // The marker and the 768 colour bytes must end the file, as readers look for them 769
        // bytes from its end.
        out.push_back(12);
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c) out.push_back(palette ? palette[i * 4 + c] : static_cast<uint8_t>(i));
    } else {
        char header[64];
        int n = snprintf(header, sizeof header, "P6\n%d %d\n255\n", width_, height_);
        out.assign(header, header + n);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                uint32_t p = Get(x, y);
                out.push_back(static_cast<uint8_t>(((p >> 11) & 31) * 255 / 31));
                out.push_back(static_cast<uint8_t>(((p >> 5) & 63) * 255 / 63));
                out.push_back(static_cast<uint8_t>((p & 31) * 255 / 31));
            }
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
    // Closes the file even after a short write, and counts a failed close because buffered bytes
    // may be written only then.
    return fclose(f) == 0 && ok;
}

::testing::AssertionResult FramesEqual(const TestFrame& actual, const TestFrame& expected, const std::string& name,
                                       const uint8_t* palette) {
    // Must come first: the loop reads both frames by the size of actual.
    if (actual.width() != expected.width() || actual.height() != expected.height() ||
        actual.bits() != expected.bits())
        return ::testing::AssertionFailure() << "frames differ in size or depth";
    std::string list;
    int differences = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            uint32_t a = actual.Get(x, y), e = expected.Get(x, y);
            if (a == e) continue;
            if (++differences <= 8) {
                char text[80];
                snprintf(text, sizeof text, "\n  (%d, %d): got 0x%X, want 0x%X", x, y, a, e);
                list += text;
            }
        }
    if (differences == 0) return ::testing::AssertionSuccess();
    std::string base = ::testing::TempDir() + name;
    const char* extension = actual.bits() == 8 ? ".pcx" : ".ppm";
    actual.WriteDump(base + ".actual" + extension, palette);
    expected.WriteDump(base + ".expected" + extension, palette);
    return ::testing::AssertionFailure() << differences << " pixels differ" << list << "\n  dumps: " << base
                                         << ".actual" << extension << ", " << base << ".expected" << extension;
}

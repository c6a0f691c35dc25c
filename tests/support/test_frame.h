// An in-memory frame for drawing tests: 8 or 16 bits per pixel, rows longer
// than the picture (pitch > width x bytes per pixel), and guard bytes around
// the picture and in each row's tail so a write outside the picture shows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/display/render_target.h"

class TestFrame {
public:
    static constexpr uint8_t kGuard = 0xA5;
    static constexpr int kGuardRows = 2;

    // extra_pitch bytes follow every row.
    TestFrame(int width, int height, int bits, int extra_pitch = 20);
    ~TestFrame();
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int bits() const { return bits_; }
    int pitch() const { return pitch_; }
    uint8_t* pixels() { return buffer_.data() + kGuardRows * pitch_; }
    const uint8_t* pixels() const { return buffer_.data() + kGuardRows * pitch_; }

    // The record drawing code works through, covering the whole picture.
    RenderTarget Target();
    // Points render_target, bits_per_pixel and pixel_shift at this frame until
    // the frame is destroyed.
    void Install();

    uint32_t Get(int x, int y) const;
    void Set(int x, int y, uint32_t value);
    void Fill(uint32_t value);

    // "" while every byte outside the picture still holds the guard, else
    // where the first changed one is.
    std::string GuardDamage() const;

    // 8-bit frames as PCX through palette (256 entries of r, g, b, unused; null
    // gives a grey ramp), 16-bit frames as PPM from 565 pixels.
    bool WriteDump(const std::string& path, const uint8_t* palette = nullptr) const;

private:
    int width_, height_, bits_, pitch_;
    std::vector<uint8_t> buffer_;
    bool installed_ = false;
    RenderTarget saved_target_{};
    int32_t saved_bits_ = 0;
    int32_t saved_shift_ = 0;
};

// Compares two frames of the same size and depth pixel by pixel. On a
// difference the result lists the first few, and both frames are dumped under
// the test temp folder as <name>.actual / <name>.expected (.pcx or .ppm).
::testing::AssertionResult FramesEqual(const TestFrame& actual, const TestFrame& expected, const std::string& name,
                                       const uint8_t* palette = nullptr);

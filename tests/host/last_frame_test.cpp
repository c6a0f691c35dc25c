// The last frame of a test run: only the last one is kept, and it is written
// as a PCX with its palette (8 bits) or a TGA (deeper frames).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "host/host_display.h"
#include "tests/support/pcx_reader.h"

namespace {

namespace fs = std::filesystem;

class LastFrame : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = FreshFolder("last_frame");
        HostSetPresenter(&screen_);
    }
    void TearDown() override {
        HostKeepLastFrame(nullptr);
        HostSetPresenter(nullptr);
    }
    fs::path dir_;
    HostOffscreenPresenter screen_;
};

TEST_F(LastFrame, OnlyTheLastEightBitFrameIsWrittenWithItsPalette) {
    const fs::path file = dir_ / "last.pcx";
    HostKeepLastFrame(file.c_str());
    HostPaletteEntry palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 0};
    // 5 x 3 pixels in rows of 8 bytes; long runs and bytes of 0xC0 and above need the run form.
    std::vector<uint8_t> pixels(8 * 3, 0xEE);
    for (int frame = 0; frame < 2; ++frame) {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) pixels[y * 8 + x] = uint8_t(frame == 0 ? 1 : (x < 3 ? 0xC5 : y * 5 + x));
        HostFrame f{};
        f.pixels = pixels.data();
        f.pitch = 8;
        f.width = 5, f.height = 3, f.depth = 8;
        f.palette = palette;
        HostPresentFrame(f);
    }
    EXPECT_FALSE(fs::exists(file)) << "written at exit only";
    ASSERT_TRUE(HostWriteLastFrame());
    Pcx pcx;
    ASSERT_TRUE(ReadPcx(ReadBytes(file), true, &pcx));
    EXPECT_EQ(pcx.width, 5u);
    EXPECT_EQ(pcx.height, 3u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(pcx.pixels[y * 5 + x], x < 3 ? 0xC5 : y * 5 + x) << x << "," << y;
    ASSERT_EQ(pcx.palette.size(), 768u);
    EXPECT_EQ(pcx.palette[3 * 200 + 1], 55);
    EXPECT_EQ(screen_.frames_presented, 2u) << "the frames still reach the screen";
}

TEST_F(LastFrame, ADeeperFrameIsWrittenAsATgaAndNothingWithoutAFrame) {
    const fs::path file = dir_ / "last.tga";
    HostKeepLastFrame(file.c_str());
    EXPECT_FALSE(HostWriteLastFrame());
    const uint16_t pixels[2] = {0xF800, 0x001F}; // red, blue in 565
    HostFrame f{};
    f.pixels = reinterpret_cast<const uint8_t*>(pixels);
    f.pitch = 4;
    f.width = 2, f.height = 1, f.depth = 16;
    HostPresentFrame(f);
    ASSERT_TRUE(HostWriteLastFrame());
    const ByteVector tga = ReadBytes(file);
    ASSERT_EQ(tga.size(), 18u + 6u);
    EXPECT_EQ(tga[2], 2);
    EXPECT_EQ(Word16(tga, 12), 2u);
    EXPECT_EQ(Word16(tga, 14), 1u);
    EXPECT_EQ(tga[16], 24);
    EXPECT_EQ(ByteVector(tga.begin() + 18, tga.end()), (ByteVector{0, 0, 255, 255, 0, 0}));
}

} // namespace

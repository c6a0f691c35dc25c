// Checks of the display palette stand-ins the colour tables rely on.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/display/display_palette.h"

namespace {

// Converts colours under hand-set pixel formats and sets palettes with and without a locked render
// target. The code under test takes its depth, format and lock state from globals, so these are
// saved before a test and put back after it.
class DisplayPaletteStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        saved_bits_ = bits_per_pixel;
        saved_format_ = pixel_format;
        saved_target_ = render_target;
    }
    void TearDown() override {
        bits_per_pixel = saved_bits_;
        pixel_format = saved_format_;
        render_target = saved_target_;
    }
    int32_t saved_bits_;
    PixelFormat16 saved_format_;
    RenderTarget saved_target_;
};

TEST_F(DisplayPaletteStandIn, ConvertsToTheDisplaysFormat) {
    const PaletteEntry colours[3] = {{255, 255, 255, 0}, {255, 0, 0, 0}, {1, 2, 3, 0}};
    struct Case {
        // The code comes first, then shift, bit count and mask for red, green and blue in turn.
        PixelFormat16 format;
        uint16_t white, red;
    } cases[] = {
        {{0x565, 11, 5, 0xF800, 5, 6, 0x07E0, 0, 5, 0x001F}, 0xFFFF, 0xF800},
        {{0x555, 10, 5, 0x7C00, 5, 5, 0x03E0, 0, 5, 0x001F}, 0x7FFF, 0x7C00},
    };
    bits_per_pixel = 16;
    for (const Case& c : cases) {
        pixel_format = c.format;
        uint16_t pixels[3] = {};
        ASSERT_TRUE(ConvertColoursToPixelFormat(0, pixels, colours, 3));
        EXPECT_EQ(c.white, pixels[0]);
        EXPECT_EQ(c.red, pixels[1]);
        uint32_t values[3] = {};
        ASSERT_TRUE(ConvertColoursToPixelFormat(1, values, colours, 3));
        // Mode 1 packs whole bytes, 1 << 16 | 2 << 8 | 3, whichever 16-bit format is set.
        EXPECT_EQ(0x010203u, values[2]);
    }

    bits_per_pixel = 8;
    uint16_t untouched = 0x1234;
    EXPECT_FALSE(ConvertColoursToPixelFormat(0, &untouched, colours, 1));
    EXPECT_EQ(0x1234, untouched);
    // A count of zero succeeds even at a depth that has no 16-bit format.
    EXPECT_TRUE(ConvertColoursToPixelFormat(0, &untouched, colours, 0));
    EXPECT_FALSE(ConvertColoursToPixelFormat(2, &untouched, colours, 1));
}

TEST_F(DisplayPaletteStandIn, IgnoresAPaletteWhileLocked) {
    PaletteEntry colours[256] = {};
    colours[10] = {10, 20, 30, 0};
    render_target.pixels = nullptr;
    SetDisplayPalette(colours, 1);
    EXPECT_EQ(20, display_palette[10].green);

    uint8_t pixel = 0;
    // A non-null pixel pointer is what marks the target as locked, so one byte is enough here.
    render_target.pixels = &pixel;
    colours[10].green = 99;
    SetDisplayPalette(colours, 1);
    EXPECT_EQ(20, display_palette[10].green);
}

} // namespace

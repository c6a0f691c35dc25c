// The display palette, the pixel format of deeper displays and the
// conversion of colours into pixels.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/display_fixture.h"

namespace {

// Derives a 16-bit pixel format from channel masks, converts colours with it, and follows palette
// entries through to the shown frame. The format tests open no display: they write depth and masks
// into globals, have the format recomputed, and then convert, with the old values restored
// afterwards. The palette tests open real displays through the shared fixture and compare the
// screen after presenting.
class PixelFormat : public ::testing::Test {
protected:
    void SetUp() override {
        saved_bits_ = bits_per_pixel;
        saved_format_ = pixel_format;
        saved_mode_ = current_video_mode;
    }
    void TearDown() override {
        bits_per_pixel = saved_bits_;
        pixel_format = saved_format_;
        current_video_mode = saved_mode_;
    }
    // UpdatePixelFormat takes no arguments and reads these globals, so depth and masks must be
    // stored before it is called.
    static void UseMasks(int32_t depth, uint32_t red, uint32_t green, uint32_t blue) {
        bits_per_pixel = depth;
        current_video_mode.redMask = red;
        current_video_mode.greenMask = green;
        current_video_mode.blueMask = blue;
        UpdatePixelFormat();
    }
    int32_t saved_bits_;
    PixelFormat16 saved_format_;
    VideoModeRecord saved_mode_;
};

TEST_F(PixelFormat, FormatComesFromTheDisplaysMasks) {
    struct Case {
        uint32_t red, green, blue;
        // Each digit of the code is a channel's bit count and each shift is the lowest bit of its
        // mask: 0x07E0 has six bits starting at bit 5. With red and blue swapped the code stays
        // 0x565, so only the shifts tell the two orders apart.
        uint32_t code, red_shift, green_shift, blue_shift;
    } cases[] = {
        {0xF800, 0x07E0, 0x001F, 0x565, 11, 5, 0},
        {0x7C00, 0x03E0, 0x001F, 0x555, 10, 5, 0},
        {0x001F, 0x07E0, 0xF800, 0x565, 0, 5, 11},
    };
    for (const Case& c : cases) {
        UseMasks(16, c.red, c.green, c.blue);
        EXPECT_EQ(pixel_format.pixel_format_code, c.code);
        EXPECT_EQ(pixel_format.red_shift, c.red_shift);
        EXPECT_EQ(pixel_format.green_shift, c.green_shift);
        EXPECT_EQ(pixel_format.blue_shift, c.blue_shift);
        EXPECT_EQ(pixel_format.red_mask, c.red);
    }
    // Valid masks are passed on purpose: at 8 bits they must be ignored and the format left zero.
    UseMasks(8, 0xF800, 0x07E0, 0x001F);
    EXPECT_EQ(pixel_format.pixel_format_code, 0u);
    EXPECT_EQ(pixel_format.red_mask, 0u);
}

// Every colour of every layout against the plain formula: top bits of each
// channel at the channel's place. Covers both fast paths and the general one.
TEST_F(PixelFormat, SixteenBitPixelsKeepTheTopBitsOfEachChannel) {
    struct Layout {
        uint32_t red, green, blue;
    } layouts[] = {{0xF800, 0x07E0, 0x001F}, {0x7C00, 0x03E0, 0x001F}, {0x001F, 0x07E0, 0xF800}};
    PaletteEntry colours[256];
    // The three channels run differently, so a swapped pair shows up. Blue wraps at 256: entry 7
    // gives 259, stored as 3.
    for (int i = 0; i < 256; ++i) colours[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 37), 0};
    for (const Layout& l : layouts) {
        UseMasks(16, l.red, l.green, l.blue);
        uint16_t pixels[256];
        ASSERT_TRUE(ConvertColoursToPixelFormat(0, pixels, colours, 256));
        const PixelFormat16& f = pixel_format;
        for (int i = 0; i < 256; ++i) {
            // In the first layout entry 200 is {200, 55, 232}. Its channels shrink to 25, 13 and
            // 29, and 25 << 11 | 13 << 5 | 29 gives 0xC9BD.
            const uint32_t expected = uint32_t(colours[i].red >> (8 - f.red_bits)) << f.red_shift |
                                      uint32_t(colours[i].green >> (8 - f.green_bits)) << f.green_shift |
                                      uint32_t(colours[i].blue >> (8 - f.blue_bits)) << f.blue_shift;
            ASSERT_EQ(pixels[i], expected) << std::hex << l.red << " entry " << std::dec << i;
        }
    }
}

TEST_F(PixelFormat, ConversionCases) {
    const PaletteEntry colours[3] = {{255, 255, 255, 0}, {255, 0, 0, 0}, {1, 2, 3, 0}};
    struct Case {
        int32_t depth;
        uint32_t red, green, blue;
        // These two are compared only at 16 bits; the zeros in the 32-bit row are placeholders.
        uint16_t white, red_pixel;
        uint32_t value;
    } cases[] = {
        {16, 0xF800, 0x07E0, 0x001F, 0xFFFF, 0xF800, 0x010203},
        {16, 0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x7C00, 0x010203},
        {16, 0x001F, 0x07E0, 0xF800, 0xFFFF, 0x001F, 0x030201},
        {32, 0xFF0000, 0xFF00, 0xFF, 0, 0, 0x010203},
    };
    for (const Case& c : cases) {
        UseMasks(c.depth, c.red, c.green, c.blue);
        uint16_t pixels[3] = {};
        if (c.depth == 16) {
            ASSERT_TRUE(ConvertColoursToPixelFormat(0, pixels, colours, 3));
            EXPECT_EQ(pixels[0], c.white);
            EXPECT_EQ(pixels[1], c.red_pixel);
        } else {
            // Mode 0 writes 16-bit pixels, so a 32-bit display refuses it, while mode 1 below
            // works at both depths.
            EXPECT_FALSE(ConvertColoursToPixelFormat(0, pixels, colours, 3));
        }
        uint32_t values[3] = {};
        ASSERT_TRUE(ConvertColoursToPixelFormat(1, values, colours, 3));
        // The channel order follows the masks: with red in the low bits, {1, 2, 3} becomes
        // 0x030201.
        EXPECT_EQ(values[2], c.value) << std::hex << c.red;
    }

    UseMasks(8, 0, 0, 0);
    uint16_t untouched = 0x1234;
    EXPECT_FALSE(ConvertColoursToPixelFormat(0, &untouched, colours, 1));
    EXPECT_FALSE(ConvertColoursToPixelFormat(1, &untouched, colours, 1));
    EXPECT_EQ(untouched, 0x1234);
    EXPECT_TRUE(ConvertColoursToPixelFormat(0, &untouched, colours, 0));
    // Back at 16 bits, where modes 0 and 1 both work, so the refusal can only come from the
    // unknown mode 2.
    UseMasks(16, 0xF800, 0x07E0, 0x001F);
    EXPECT_FALSE(ConvertColoursToPixelFormat(2, &untouched, colours, 1));
}

using DisplayPalette = DisplayTest;

TEST_F(DisplayPalette, EveryEntryIsTheGamesOnEitherDisplay) {
    // The screen has no system colours: entries 0-9 and 246-255 show the
    // game's colours whether or not it asks to keep the system ones.
    const DisplayKind kinds[] = {kDisplayAnyWindowed, kDisplayAnyFullScreen};
    for (DisplayKind kind : kinds) {
        for (int keep = 0; keep < 2; ++keep) {
            ASSERT_TRUE(Open(kind, 320, 200, 8));
            PaletteEntry grey[256];
            // With a grey ramp, index x must show as x in all three channels, so any entry
            // replaced by another colour stands out.
            for (int i = 0; i < 256; ++i) grey[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
            SetDisplayPalette(grey, keep);
            ASSERT_TRUE(f_ddsurf_lock(nullptr));
            // One row is enough: it is 320 pixels wide and holds all 256 indices.
            for (int x = 0; x < 256; ++x) render_target.pixels[x] = uint8_t(x);
            f_ddsurf_unlock(nullptr);
            ASSERT_TRUE(f_flip_multi(nullptr));
            for (uint32_t x = 0; x < 256; ++x)
                ASSERT_EQ(screen.At(x, 0), 0xFF000000u | x * 0x010101u) << int(kind) << " keep " << keep << " " << x;
        }
    }
    // The window's palette marks the game's own range as never merged.
    ASSERT_TRUE(Open(kDisplayAnyWindowed, 320, 200, 8));
    SetRampPalette();
    // Both edges of the range are checked: 10 and 245 are the first and last entries with the
    // flag.
    EXPECT_EQ(display_palette[9].flags, 0);
    EXPECT_EQ(display_palette[10].flags, PC_NOCOLLAPSE);
    EXPECT_EQ(display_palette[245].flags, PC_NOCOLLAPSE);
    EXPECT_EQ(display_palette[246].flags, 0);
}

TEST_F(DisplayPalette, APaletteSetWhileDrawingIsLost) {
    ASSERT_TRUE(Open(kDisplayAnyFullScreen, 320, 200, 8));
    SetRampPalette();
    ASSERT_TRUE(f_ddsurf_lock(nullptr));
    PaletteEntry black[256] = {};
    SetDisplayPalette(black, 0);
    f_ddsurf_unlock(nullptr);
    // The ramp's value is still there, so the black palette was dropped and not held back until
    // the unlock.
    EXPECT_EQ(display_palette[100].red, 100);
    // It also survives a switch of display: the new one starts with it.
    ASSERT_TRUE(Open(kDisplayAnyWindowed, 640, 480, 8));
    // No palette is set after the switch, so a correct pattern proves that the old one was carried
    // over.
    ASSERT_TRUE(DrawAndPresent());
    EXPECT_TRUE(ShowsPattern(640, 480));
}

TEST_F(DisplayPalette, MinimisedWindowLeavesTheRefreshPending) {
    ASSERT_TRUE(Open(kDisplayAnyWindowed, 320, 200, 8));
    SetRampPalette();
    EXPECT_EQ(palette_pending, 0);
    HostShowWindow(kShowMinimised);
    // The palette cannot be refreshed while the window is minimised, so the call only leaves the
    // flag raised.
    SetRampPalette();
    EXPECT_EQ(palette_pending, 1);
    // Coming back does the refresh.
    PostToWindow(WM_SYSCOMMAND, SC_RESTORE);
    MinimiseDisplay(true);
    EXPECT_EQ(palette_pending, 0);
}

} // namespace

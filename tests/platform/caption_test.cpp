#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace {

// A small strip: 6-pixel captions, 5-pixel buttons, no text unless a test paints it.
CaptionStyle SmallStyle() {
    CaptionStyle s = caption_style;
    s.caption_height = 6;
    s.button_width = 5;
    s.border_width = 1;
    s.font_height = -4;
    s.draw_text = nullptr;
    return s;
}

struct Strip {
    CaptionRecord rec{};
    ~Strip() {
        FreeCaptionRecord(&rec);
        delete[] rec.image;
    }
    uint32_t At(int32_t x, int32_t y) const { return rec.pixels[y * rec.strip_width + x]; }
};

uint32_t Grey(uint32_t v) { return v << 16 | v << 8 | v; }
uint32_t Ch(uint32_t p, int shift) { return p >> shift & 0xFF; }

// The half the caption renderer should make for a caption colour (0x00RRGGBB)
// over sw pixels, n of them ramp: the ramp from black, the halved top edge
// (all but the last pixel) and the soften pass over the rows below it.
std::vector<uint32_t> ReferenceHalf(uint32_t colour, int32_t sw, int32_t n, int32_t rows) {
    std::vector<uint32_t> p(static_cast<size_t>(sw * rows));
    for (int32_t x = 0; x < sw; ++x) {
        uint32_t px = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t v = Ch(colour, shift);
            const uint32_t step = (v << 16) / static_cast<uint32_t>(n);
            px |= (x == 0 ? 0 : x <= n ? x * step >> 16 : v) << shift;
        }
        for (int32_t y = 0; y < rows; ++y) p[static_cast<size_t>(y * sw + x)] = px;
    }
    for (int32_t x = 0; x <= sw - 2; ++x) p[static_cast<size_t>(x)] = p[static_cast<size_t>(x)] >> 1 & 0x7F7F7F;
    for (int32_t y = 1; y < rows; ++y)
        for (int32_t x = 1; x < sw; ++x) {
            uint32_t out = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                auto at = [&](int32_t xx, int32_t yy) { return Ch(p[static_cast<size_t>(yy * sw + xx)], shift); };
                out |= (at(x - 1, y) + at(x - 1, y - 1) + at(x, y) + at(x, y - 1)) >> 2 << shift;
            }
            p[static_cast<size_t>(y * sw + x)] = out;
        }
    return p;
}

const uint8_t kDitherMatrix[8][8] = {
    {0, 11, 2, 14, 0, 12, 3, 15}, {7, 3, 10, 6, 8, 4, 11, 7}, {1, 13, 0, 12, 2, 14, 1, 12},
    {9, 5, 8, 4, 10, 6, 9, 5},    {0, 11, 3, 14, 0, 11, 3, 14}, {8, 4, 10, 6, 7, 3, 10, 6},
    {2, 13, 1, 12, 2, 13, 0, 12}, {9, 6, 9, 5, 9, 5, 8, 4},
};

uint32_t Dither(uint32_t pixel, int32_t x, int32_t y) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t v = Ch(pixel, shift);
        out |= (17 * (v / 17) + (kDitherMatrix[y % 8][x % 8] < v % 17 ? 17u : 0u)) << shift;
    }
    return out;
}

} // namespace

TEST(CaptionStrip, Geometry) {
    struct Case {
        int32_t window_width;
        uint8_t sizing_frame;
        int32_t bpp;
        bool made;
        int32_t strip_width;
    } cases[] = {
        {50, 0, 32, true, 44},  // 44 wide inside a 3-pixel frame
        {51, 0, 32, true, 48},  // 45 rounded up to whole 4-pixel groups
        {50, 1, 32, true, 44},  // a sizing border: inset 1 + 3, 42 rounded up
        {50, 0, 8, false, 0},   // a 256-colour screen keeps the desktop's caption
        {6, 0, 32, false, 0},   // nothing left inside the frame
        {7, 0, 32, true, 4},
    };
    for (const Case& c : cases) {
        Strip s;
        s.rec.buttons = 1;
        s.rec.sizing_frame = c.sizing_frame;
        EXPECT_EQ(RenderCaptionStrip(&s.rec, c.window_width, "T", false, c.bpp, SmallStyle()), c.made) << c.window_width;
        EXPECT_EQ(s.rec.ready, c.made ? 1 : 0) << c.window_width;
        EXPECT_EQ(s.rec.pixels != nullptr, c.made) << c.window_width;
        if (c.made) {
            EXPECT_EQ(s.rec.strip_width, c.strip_width) << c.window_width;
            EXPECT_EQ(s.rec.last_width, c.window_width);
            EXPECT_EQ(s.rec.caption_height, 6);
        }
    }
}

TEST(CaptionStrip, GradientMatchesReference) {
    // Inactive grey and active navy; with no buttons the ramp runs over all
    // 32 pixels, and 32 divides 128 << 16, so the ramp ends exactly on the colour.
    Strip s;
    ASSERT_TRUE(RenderCaptionStrip(&s.rec, 38, "", false, 32, SmallStyle()));
    ASSERT_EQ(s.rec.strip_width, 32);
    const uint32_t colours[2] = {0x808080, 0x000080};
    for (int half = 0; half < 2; ++half) {
        const std::vector<uint32_t> ref = ReferenceHalf(colours[half], 32, 32, 6);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 32; ++x)
                ASSERT_EQ(s.At(x, half * 6 + y), ref[static_cast<size_t>(y * 32 + x)]) << half << " " << x << "," << y;
    }
    // The top edge: black at the left, half the colour at the right, and the
    // last pixel, which the halving leaves out, the whole colour.
    EXPECT_EQ(s.At(0, 0), 0u);
    EXPECT_EQ(s.At(1, 0), Grey(2));
    EXPECT_EQ(s.At(30, 0), Grey(60));
    EXPECT_EQ(s.At(31, 0), Grey(124));
    EXPECT_EQ(s.At(31, 6), 0x00007Cu);
}

TEST(CaptionStrip, RampStopsWhereTheButtonsBegin) {
    // The desktop's 18-pixel caption, 100 pixels wide, a close button: the
    // ramp covers 94 - 18 = 76 pixels and ends a step short of the colour.
    CaptionStyle style = caption_style;
    style.draw_text = nullptr;
    Strip s;
    s.rec.buttons = 1;
    ASSERT_TRUE(RenderCaptionStrip(&s.rec, 100, "", false, 32, style));
    ASSERT_EQ(s.rec.strip_width, 96);
    EXPECT_EQ(s.At(76, 0), Grey(127 >> 1));
    for (int32_t x = 77; x <= 94; ++x) EXPECT_EQ(s.At(x, 0), Grey(64)) << x;
    EXPECT_EQ(s.At(95, 0), Grey(128));
    // The close button from x 76 to 92, rows 2 to 16 of each half: raised
    // edges, the grey face and the black cross.
    for (int32_t top : {0, 18}) {
        EXPECT_EQ(s.At(76, top + 2), 0xDFDFDFu);
        EXPECT_EQ(s.At(77, top + 3), 0xFFFFFFu);
        EXPECT_EQ(s.At(91, top + 8), 0x000000u);
        EXPECT_EQ(s.At(78, top + 13), 0xC0C0C0u);
        EXPECT_EQ(s.At(80, top + 5), 0x000000u);
        EXPECT_EQ(s.At(83, top + 8), 0x000000u);
        EXPECT_EQ(s.At(86, top + 5), 0x000000u);
    }
}

TEST(CaptionStrip, DitherRule) {
    Strip flat, dithered, deep;
    ASSERT_TRUE(RenderCaptionStrip(&flat.rec, 38, "", false, 32, SmallStyle()));
    ASSERT_TRUE(RenderCaptionStrip(&dithered.rec, 38, "", false, 16, SmallStyle()));
    ASSERT_TRUE(RenderCaptionStrip(&deep.rec, 38, "", false, 24, SmallStyle()));
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            ASSERT_EQ(dithered.At(x, y), Dither(flat.At(x, y), x, y % 6)) << x << "," << y;
            ASSERT_EQ(deep.At(x, y), flat.At(x, y)) << x << "," << y;
        }
    // Each channel lands on a multiple of 17: the matrix entry below v mod 17 rounds up.
    struct Case {
        uint32_t in, out;
    } cases[] = {{0, 0}, {255, 255}, {16, 17}, {17, 17}, {254, 255}};
    for (const Case& c : cases) EXPECT_EQ(Ch(Dither(Grey(c.in), 0, 0), 0), c.out) << c.in;
    EXPECT_EQ(Ch(Dither(Grey(1), 1, 1), 0), 0u); // matrix entry 3 is not below 1
    EXPECT_EQ(Ch(Dither(Grey(5), 1, 1), 0), 17u);
}

TEST(CaptionStrip, TileImageTintsAWhiteCaption) {
    Strip s;
    s.rec.image_width = 2;
    s.rec.image = new uint8_t[2 * 32 * 4];
    for (int i = 0; i < 64; ++i) {
        uint8_t* p = s.rec.image + i * 4;
        const bool odd = i % 2;
        p[0] = odd ? 0x80 : 0xFF; // blue
        p[1] = odd ? 0x40 : 0xFF; // green
        p[2] = odd ? 0x20 : 0xFF; // red
        p[3] = 0;
    }
    ASSERT_TRUE(RenderCaptionStrip(&s.rec, 38, "", false, 32, SmallStyle()));
    // The top edge is 0x3F3F3F before the tint; the active half's blue is halved again.
    EXPECT_EQ(s.At(3, 0), (0x3Fu * 0x20 >> 8) << 16 | (0x3Fu * 0x40 >> 8) << 8 | (0x3Fu * 0x80 >> 8));
    EXPECT_EQ(s.At(3, 6), (0x3Fu * 0x20 >> 8) << 16 | (0x3Fu * 0x40 >> 8) << 8 | (0x3Fu * 0x80 >> 9));
    EXPECT_EQ(s.At(2, 0), Grey(0x3F * 0xFF >> 8));
    // The image repeats across the row.
    for (int32_t x = 0; x + 2 < 31; ++x) EXPECT_EQ(s.At(x, 0), s.At(x + 2, 0)) << x;
}

TEST(CaptionStrip, TitleShadowThenTitle) {
    struct Call {
        int32_t x, y;
        uint32_t rgb;
        std::string text;
    };
    static std::vector<Call> calls;
    calls.clear();
    CaptionStyle style = caption_style; // 18-pixel caption, -11 font: text 3 pixels down
    style.draw_text = [](uint32_t*, int32_t, int32_t, int32_t x, int32_t y, const char* text, uint32_t rgb) {
        calls.push_back({x, y, rgb, text});
    };
    const CaptionIcon icon = {1, 1, nullptr};
    for (const bool with_icon : {false, true}) {
        calls.clear();
        Strip s;
        if (with_icon) s.rec.icon = &icon;
        ASSERT_TRUE(RenderCaptionStrip(&s.rec, 200, "Title", false, 32, style));
        const int32_t dx = with_icon ? 18 : 0;
        ASSERT_EQ(calls.size(), 4u);
        const Call expected[] = {{4 + dx, 3, 0x000000, "Title"},
                                 {3 + dx, 2, 0xC0C0C0, "Title"},
                                 {4 + dx, 21, 0x000000, "Title"},
                                 {3 + dx, 20, 0xFFFFFF, "Title"}};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(calls[i].x, expected[i].x) << i;
            EXPECT_EQ(calls[i].y, expected[i].y) << i;
            EXPECT_EQ(calls[i].rgb, expected[i].rgb) << i;
            EXPECT_EQ(calls[i].text, expected[i].text) << i;
        }
    }
}

TEST(CaptionStrip, TextColoursAreLifted) {
    struct Case {
        uint32_t in, out;
    } cases[] = {
        {0x000000, 0xFFFFFF}, // black is white
        {0xFFFFFF, 0xFFFFFF},
        {0xC0C0C0, 0xC0C0C0},
        {0xFF0000, 0xFF0000}, // pure blue is bright enough
        {0x000040, 0x0000D9}, // a dark red is lifted: f = 869
        {0x101010, 0x2E2E2E}, // a dark grey: f = 745
    };
    for (const Case& c : cases) EXPECT_EQ(LiftCaptionTextColour(c.in), c.out) << std::hex << c.in;
}

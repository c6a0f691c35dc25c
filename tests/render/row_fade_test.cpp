/*
 * Checks three things the renderer computes with integers: the brightness fade over the
 * background's rows, 16.16 multiplication and the sine table. The fade tests set view_height, call
 * BuildBackgroundRowFade and read the global table it fills. That table and the height it was
 * built for outlive each test, so a build for an unchanged height leaves the old contents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/render.h"

namespace {

std::vector<int32_t> FadeFor(int32_t height) {
    view_height = height;
    BuildBackgroundRowFade();
    // The table holds kMaxViewHeight rows, so the copy stops there; a negative height gives an
    // empty vector.
    int32_t rows = std::clamp(height, 0, kMaxViewHeight);
    return std::vector<int32_t>(background_row_fade, background_row_fade + rows);
}

TEST(RowFade, ProfilesOfSmallViews) {
    // H = 8: t = 1232, 693, 308, 77 for d = 4..1; running averages 1232, 962, 635, 356.
    // H = 16: t = 19.25 d^2 truncated; averages from 1232 down to 496, 334, 205, 112.
    struct Case {
        int32_t height;
        std::vector<int32_t> fade;
    } cases[] = {
        {2, {63, 63}},
        {8, {63, 63, 63, 44, 44, 63, 63, 63}},
        {16, {63, 63, 63, 63, 62, 41, 25, 14, 14, 25, 41, 62, 63, 63, 63, 63}},
        // An odd height's middle row takes the row above it.
        {5, {63, 61, 61, 61, 63}},
        {1, {63}},
    };
    // Each value is the running average divided by 8 and capped at 63: 356 / 8 gives 44, while 635
    // / 8 = 79 becomes 63.
    for (const Case& c : cases) EXPECT_EQ(c.fade, FadeFor(c.height)) << c.height;
}

TEST(RowFade, RebuildsOnlyForANewHeight) {
    FadeFor(8);
    background_row_fade[3] = 99;
    BuildBackgroundRowFade();
    EXPECT_EQ(99, background_row_fade[3]);
    EXPECT_EQ(8, background_row_fade_height);
    // Going to 16 and back forces a rebuild, which replaces the planted 99 with 44.
    FadeFor(16);
    EXPECT_EQ(44, FadeFor(8)[3]);
}

TEST(RowFade, TallerThanTheTableIsCut) {
    std::vector<int32_t> fade = FadeFor(kMaxViewHeight + 400);
    EXPECT_EQ(kMaxViewHeight + 400, background_row_fade_height);
    EXPECT_EQ(63, fade.front());
    EXPECT_EQ(63, fade.back());
    EXPECT_EQ(fade[kMaxViewHeight / 2 - 1], fade[kMaxViewHeight / 2]);
    EXPECT_TRUE(FadeFor(-2).empty());
}

TEST(MultiplyFixed, SixteenDotSixteenProducts) {
    struct Case {
        int32_t a, b, product;
    } cases[] = {
        {0x10000, 0x10000, 0x10000},
        {-0x8000, 0x10000, -0x8000},
        {1, 1, 0},
        {-1, 1, -1},                    // towards minus infinity
        {0x30000, -0x18000, -0x48000},  // 3 x -1.5
        {0x7FFFFFFF, 0x7FFFFFFF, -0x10000}, // bits 16..47 of 2^62 - 2^32 + 1
    };
    for (const Case& c : cases) EXPECT_EQ(c.product, MultiplyFixed(c.a, c.b)) << c.a << " x " << c.b;
}

TEST(SineTable, QuarterPointsAndSymmetry) {
    EXPECT_EQ(0, sine_table[0]);
    // 1024 steps make a turn and 65536 stands for 1, so step 128 is sin 45 degrees, 46340.95
    // truncated.
    EXPECT_EQ(46340, sine_table[128]);
    EXPECT_EQ(65536, sine_table[256]);
    EXPECT_EQ(0, sine_table[512]);
    EXPECT_EQ(-65536, sine_table[768]);
    for (int i = 0; i < 512; ++i) {
        ASSERT_EQ(-sine_table[i], sine_table[i + 512]) << i;
        ASSERT_EQ(sine_table[i], sine_table[(512 - i) & 1023]) << i;
    }
}

} // namespace

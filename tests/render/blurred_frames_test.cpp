/*
 * Checks the glow drawn from a blurred sprite frame: first the blur's arithmetic on a bare array,
 * then DrawBlurredFrame with its cache and its clipping. The drawing tests share a small 8-bit
 * frame filled with one colour, so a changed pixel stands out, and they read blur_keys and
 * blur_images to see what the cache holds.
 */
#include <gtest/gtest.h>

#include "tests/render/sprite_list_fixture.h"

namespace {

class BlurredFrames : public SpriteListFixture {
protected:
    void SetUp() override {
        SpriteListFixture::SetUp();
        frame_ = std::make_unique<TestFrame>(48, 32, 8);
        frame_->Install();
        frame_->Fill(40);
        // Nine frames, one more than the cache holds, each with its own width: frame 4 is 12 wide.
        for (int n = 1; n <= 9; ++n) AddFrame(n, 8 + n, 8, 0, 0, [n](int c, int r) { return 60 + n + c + r; });
        AddFrame(20, 1, 1, 0, 0, [](int, int) { return 200; });
    }
    void TearDown() override {
        // The target goes before the base fixture is torn down, the reverse of the order in SetUp.
        frame_.reset();
        SpriteListFixture::TearDown();
    }
    std::unique_ptr<TestFrame> frame_;
};

TEST(BlurFrameImage, NeighboursThreeStepsAwayOverFour) {
    uint8_t lum[256];
    memcpy(lum, luminance_table, sizeof lum);
    // With each index as its own luminance, the expected results are plain sums of source bytes.
    for (int i = 0; i < 256; ++i) luminance_table[i] = static_cast<uint8_t>(i);
    uint8_t src[8 * 8], dst[8 * 8];
    for (int i = 0; i < 64; ++i) src[i] = static_cast<uint8_t>(4 * i);
    BlurFrameImage(src, 8, 8, dst);
    // Row 4, column 4: (48 + 132 + 156 + 240) >> 2 = 144. At the edges a missing neighbour adds
    // nothing, yet the sum is still divided by four.
    EXPECT_EQ(dst[4 * 8 + 4], (src[12] + src[33] + src[39] + src[60]) >> 2);
    // (6,6): up (3,6), left (6,3); no right or down (not < 8 - 3).
    EXPECT_EQ(dst[6 * 8 + 6], (src[30] + src[51]) >> 2);
    // (3,3): no up or left neighbour; right (3,6), down (6,3).
    EXPECT_EQ(dst[3 * 8 + 3], (src[30] + src[51]) >> 2);
    memcpy(luminance_table, lum, sizeof lum);
}

TEST_F(BlurredFrames, CacheKeepsEightAndReplacesTheOldest) {
    DrawBlurredFrame(5, 5, 1, 0);
    DrawBlurredFrame(20, 5, 1, 1);
    EXPECT_NE(blur_keys[0], blur_keys[1]); // normal and mirrored are two entries
    // Emptied so that frame 1 takes slot 0 below.
    FreeBlurCache();
    for (int n = 1; n <= 8; ++n) DrawBlurredFrame(2, 2, n, 0);
    const uint32_t first = blur_keys[0];
    DrawBlurredFrame(2, 2, 9, 0);
    EXPECT_NE(blur_keys[0], first); // the first drawn was the oldest
    uint8_t* images[kBlurCacheSize];
    memcpy(images, blur_images, sizeof images);
    for (int n = 2; n <= 9; ++n) DrawBlurredFrame(2, 2, n, 0);
    EXPECT_EQ(memcmp(images, blur_images, sizeof images), 0); // every one a hit
}

TEST_F(BlurredFrames, NothingBelowTheTargetAndNothingFromASinglePixel) {
    // Row 32 is just past the last row, 31, so no cache entry is made either.
    DrawBlurredFrame(5, 32, 3, 0);
    EXPECT_EQ(blur_keys[0], 0u);
    DrawBlurredFrame(5, 5, 20, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) ASSERT_EQ(frame_->Get(x, y), 40u);
    // The single pixel has no neighbours, so its blur is empty, but it is cached all the same.
    EXPECT_NE(blur_keys[0], 0u);
}

TEST_F(BlurredFrames, MirroredGlowEndsAtTheEntryColumnAndClips) {
    DrawBlurredFrame(30, 10, 4, 1); // 12 wide: columns 19..30
    int lo = 48, hi = -1;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            if (frame_->Get(x, y) != 40u) lo = std::min(lo, x), hi = std::max(hi, x);
    EXPECT_GE(lo, 19);
    EXPECT_LE(hi, 30);
    // Fails if nothing was drawn, when lo is still 48 and hi -1 and both checks above pass.
    EXPECT_GT(hi, lo);
    // These two hang over opposite corners of the target.
    DrawBlurredFrame(-6, -4, 4, 0);
    DrawBlurredFrame(44, 28, 4, 0);
    EXPECT_EQ(frame_->GuardDamage(), "");
}

} // namespace

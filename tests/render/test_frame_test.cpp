// The drawing tests' frame helper must itself be right: installing it, pitch,
// guards and the dumps written on a mismatch.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/display/render_target.h"
#include "tests/support/test_frame.h"

namespace {

// The target is cleared first so the checks after the inner block can tell a restored state from
// the installed one. The block's end destroys the frame, and that is what puts the old target and
// depth back.
TEST(TestFrame, InstallsAndRestoresTheRenderTarget) {
    render_target = {};
    bits_per_pixel = 8;
    pixel_shift = 0;
    {
        TestFrame frame(33, 7, 16);
        frame.Install();
        EXPECT_EQ(render_target.wSrc, 33);
        EXPECT_EQ(render_target.hSrc, 7);
        // 33 pixels of two bytes plus 20 further bytes make a pitch of 86, so code that takes
        // width times pixel size for the pitch fails here.
        EXPECT_EQ(render_target.pitch, 33 * 2 + 20);
        EXPECT_EQ(render_target.pixels, frame.pixels());
        EXPECT_EQ(bits_per_pixel, 16);
        EXPECT_EQ(pixel_shift, 1);
        // Drawing through the target lands where Get reads.
        render_target.pixels[3 * render_target.pitch + (5 << pixel_shift)] = 0x34;
        // The low byte comes first: pixel (5, 3) starts at byte 3 * 86 + 10 = 268.
        render_target.pixels[3 * render_target.pitch + (5 << pixel_shift) + 1] = 0x12;
        EXPECT_EQ(frame.Get(5, 3), 0x1234u);
    }
    EXPECT_EQ(render_target.pixels, nullptr);
    EXPECT_EQ(bits_per_pixel, 8);
}

TEST(TestFrame, GuardsShowWritesOutsideThePicture) {
    for (int bits : {8, 16}) {
        TestFrame frame(10, 4, bits);
        // A fill of the whole picture must leave the guards alone, or the damage found below would
        // prove nothing.
        frame.Fill(0xFFFF);
        EXPECT_EQ(frame.GuardDamage(), "");
        const int row_bytes = 10 * bits / 8;
        struct Case {
            const char* what;
            long offset; // from the first pixel
        } cases[] = {
            {"right of a row", 2 * frame.pitch() + row_bytes},
            {"above the picture", -1},
            {"below the picture", 4L * frame.pitch()},
        };
        for (const Case& c : cases) {
            // A new frame for each case keeps one stray write from hiding that the next one went
            // unnoticed.
            TestFrame probe(10, 4, bits);
            probe.pixels()[c.offset] = 0;
            EXPECT_NE(probe.GuardDamage(), "") << c.what << " at " << bits << " bits";
        }
    }
}

TEST(TestFrame, MismatchesAreListedAndDumped) {
    for (int bits : {8, 16}) {
        TestFrame a(6, 5, bits), b(6, 5, bits);
        a.Fill(3);
        b.Fill(3);
        EXPECT_TRUE(FramesEqual(a, b, "same"));
        b.Set(4, 2, 0xC1);
        ::testing::AssertionResult result = FramesEqual(a, b, "frame_dump_" + std::to_string(bits));
        ASSERT_FALSE(result);
        // The message gives the position and both values in hex, with the first frame as got and
        // the second as want.
        EXPECT_NE(std::string(result.message()).find("(4, 2): got 0x3, want 0xC1"), std::string::npos);
        std::string extension = bits == 8 ? ".pcx" : ".ppm";
        auto expected = std::filesystem::path(::testing::TempDir()) /
                        ("frame_dump_" + std::to_string(bits) + ".expected" + extension);
        ASSERT_TRUE(std::filesystem::exists(expected));
        std::ifstream in(expected, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bits == 8) {
            // PCX header, run-length rows, then the 769-byte palette block.
            ASSERT_GT(bytes.size(), 128u + 769u);
            EXPECT_EQ(bytes[0], 10);
            EXPECT_EQ(bytes[bytes.size() - 769], 12);
            // Rows are 6 bytes (even already); a value of 0xC0 and up needs a run code.
            std::string pixels;
            // A byte of 0xC0 or more holds a run length in its low six bits and the value follows,
            // so a single 0xC1 pixel is stored as 0xC1 0xC1.
            for (size_t i = 128; i < bytes.size() - 769; ++i) {
                auto code = static_cast<uint8_t>(bytes[i]);
                if (code >= 0xC0) pixels.append(code & 0x3F, bytes[++i]);
                else pixels.push_back(static_cast<char>(code));
            }
            ASSERT_EQ(pixels.size(), 30u);
            EXPECT_EQ(static_cast<uint8_t>(pixels[2 * 6 + 4]), 0xC1);
            EXPECT_EQ(pixels[2 * 6 + 5], 3);
        } else {
            EXPECT_EQ(bytes.substr(0, 11), "P6\n6 5\n255\n");
            // The header is 3 + 4 + 4 = 11 bytes and each pixel takes three, giving 101 in total.
            EXPECT_EQ(bytes.size(), 11u + 6 * 5 * 3);
        }
    }
}

} // namespace

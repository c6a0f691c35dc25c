#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/game.h"
#include "render/render.h"
#include "tests/support/sprite_reference.h"
#include "tests/support/test_frame.h"
#include "tools/writer.h"

namespace {

// An image written code by code: rows of codes, each closed with 0x80 here.
Bytes RawImage(uint32_t width, uint32_t height, const std::vector<std::vector<uint8_t>>& rows,
               bool translucent = false) {
    ByteWriter w;
    w.U32(width | (translucent ? kSpriteTranslucentFlag : 0) | height << 16);
    for (const auto& row : rows) {
        w.Append(row.data(), row.size());
        w.U8(0x80);
    }
    return w.Take();
}

// Copy runs with a 0 byte and bytes above 127, a skip of 0, a row of skips
// only, an empty row and a row that ends short of the width.
Bytes ShapeImage() {
    return RawImage(12, 5,
                    {
                        {0x83, 200, 0, 130, 2, 0x84, 1, 2, 3, 4},
                        {0, 0x8C, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139},
                        {5},
                        {},
                        {0x81, 255, 10, 0x81, 17},
                    });
}

// Wider than the test frame, with runs longer than one code holds.
Bytes WideImage() {
    std::vector<uint8_t> pixels(140 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i % 9 == 4) ? 0 : static_cast<uint8_t>(128 + i % 120);
    for (int x = 0; x < 140; ++x) pixels[140 + x] = static_cast<uint8_t>(x + 1); // one unbroken row
    return EncodeSpriteImage(pixels.data(), 140, 3, 0, false);
}

struct ModeCase {
    const char* name;
    int32_t mode;
    int32_t parameter;
};

const ModeCase kModes[] = {
    {"Plain", kBlitPlain, 0},
    {"ColourOffset", kBlitColourOffset, -48},
    {"Translucent", kBlitTranslucent, 0},
    {"SolidColour", kBlitSolidColour, 77},
    {"Tinted", kBlitTinted, 20},
    {"ColourMapped", kBlitColourMapped, 40},
    {"Shadow", kBlitShadow, 0},
    {"BrightnessRamp", kBlitBrightnessRamp, 2},
    {"Additive", kBlitAdditive, 0x07E0},
    {"Remapped", kBlitRemapped, 5},
};

class SpriteBlittersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A palette of many different colours, so every table row differs.
        uint32_t seed = 12345;
        for (int i = 0; i < 256; ++i) {
            seed = seed * 1103515245 + 12345;
            game_palette[i] = {uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), 0};
        }
        memcpy(tileset_palette, game_palette, sizeof game_palette);
        BuildTilesetColourTables();
        int32_t saved_bits = bits_per_pixel;
        bits_per_pixel = 16;
        pixel_format = PixelFormat16{0x565, 11, 5, 0xF800, 5, 6, 0x07E0, 0, 5, 0x001F};
        BuildPaletteTables();
        bits_per_pixel = saved_bits;
        for (int p = 0; p < kMaxPlayers; ++p)
            for (int i = 0; i < 256; ++i) player_remap[p][i] = static_cast<uint8_t>(i * 3 + p * 11);
    }
    void TearDown() override { SelectSpriteBlitters(8); }

    // A background of varied pixels, so rules that read the target show it.
    static void FillPattern(TestFrame* frame) {
        for (int y = 0; y < frame->height(); ++y)
            for (int x = 0; x < frame->width(); ++x)
                frame->Set(x, y, frame->bits() == 8 ? uint32_t((x * 7 + y * 13) & 0xFF)
                                                    : uint32_t((x * 2654435761u + y * 40503u) >> 7) & 0xFFFF);
    }
};

// Every mode, both directions and both depths, at positions that clip each
// edge, both sides at once, exactly touch the right edge and lie wholly outside.
TEST_F(SpriteBlittersTest, EveryModeMatchesThePlainLoopAtEveryEdge) {
    const Bytes shape = ShapeImage(), wide = WideImage();
    struct Placement {
        const Bytes* image;
        int32_t x, y;
    };
    std::vector<Placement> placements;
    for (int32_t x : {-13, -12, -11, -4, -1, 0, 1, 10, 28, 29, 34, 39, 40, 44, 51, 52})
        placements.push_back({&shape, x, 5});
    for (int32_t y : {-6, -5, -4, -1, 0, 11, 12, 15, 16}) placements.push_back({&shape, 10, y});
    placements.push_back({&shape, -3, -2});
    placements.push_back({&shape, 35, 14});
    for (int32_t x : {-50, 60, 139, 140}) placements.push_back({&wide, x, 6});

    for (int depth : {8, 16}) {
        SelectSpriteBlitters(depth);
        for (const ModeCase& m : kModes)
            for (bool mirrored : {false, true})
                for (const Placement& at : placements) {
                    std::string name = std::string(m.name) + (mirrored ? "Mirrored" : "") + std::to_string(depth) +
                                       "_at_" + std::to_string(at.x) + "_" + std::to_string(at.y) +
                                       (at.image == &wide ? "_wide" : "");
                    SCOPED_TRACE(name);
                    TestFrame actual(40, 16, depth), expected(40, 16, depth);
                    FillPattern(&actual);
                    FillPattern(&expected);
                    actual.Install();
                    sprite_blitters[m.mode + (mirrored ? kBlitMirrored : 0)](at.image->data(), at.x, at.y,
                                                                             m.parameter);
                    ReferenceDrawSprite(&expected, at.image->data(), m.mode, mirrored, at.x, at.y, m.parameter);
                    ASSERT_TRUE(FramesEqual(actual, expected, name));
                    ASSERT_EQ(actual.GuardDamage(), "");
                }
    }
}

TEST_F(SpriteBlittersTest, EdgeCasesLandWhereTheUnclippedDrawingPutsThem) {
    const Bytes row = RawImage(4, 2, {{0x84, 50, 10, 60, 70}, {0x84, 1, 2, 3, 4}});
    TestFrame frame(8, 4, 8);
    frame.Install();

    // ColourOffset counts down through the palette modulo 256.
    DrawSpriteColourOffset8(row.data(), 0, 0, -48);
    EXPECT_EQ(frame.Get(0, 0), 2u);
    EXPECT_EQ(frame.Get(1, 0), 218u);

    // A mirrored image at x = 0 shows only its first column; at x = -1 nothing.
    frame.Fill(0);
    DrawSpritePlainMirrored8(row.data(), 0, 0);
    DrawSpritePlainMirrored8(row.data(), -1, 2);
    EXPECT_EQ(frame.Get(0, 0), 50u);
    EXPECT_EQ(frame.Get(1, 0), 0u);
    EXPECT_EQ(frame.Get(0, 2), 0u);

    // Mirrored past the right edge: the first x - wSrc + 1 columns are cut.
    frame.Fill(0);
    DrawSpritePlainMirrored8(row.data(), 9, 0);
    EXPECT_EQ(frame.Get(7, 0), 60u);
    EXPECT_EQ(frame.Get(6, 0), 70u);

    // One row above the top: the second row lands on row 0.
    frame.Fill(0);
    DrawSpritePlain8(row.data(), 4, -1);
    EXPECT_EQ(frame.Get(4, 0), 1u);
    EXPECT_EQ(frame.Get(7, 0), 4u);
    EXPECT_EQ(frame.Get(4, 1), 0u);
}

TEST_F(SpriteBlittersTest, ShadowIgnoresTheImageColours) {
    const Bytes a = RawImage(3, 1, {{0x83, 1, 2, 3}}), b = RawImage(3, 1, {{0x83, 200, 100, 0}});
    for (int depth : {8, 16}) {
        SelectSpriteBlitters(depth);
        TestFrame first(5, 1, depth), second(5, 1, depth);
        FillPattern(&first);
        FillPattern(&second);
        first.Install();
        sprite_blitters[kBlitShadow](a.data(), 1, 0, 0);
        second.Install();
        sprite_blitters[kBlitShadow](b.data(), 1, 0, 0);
        EXPECT_TRUE(FramesEqual(first, second, "shadow" + std::to_string(depth)));
    }
}

TEST_F(SpriteBlittersTest, ParametersOutsideTheTablesStayInside) {
    const Bytes image = ShapeImage();
    for (int depth : {8, 16}) {
        SelectSpriteBlitters(depth);
        for (int32_t slot : {kBlitColourMapped, kBlitBrightnessRamp, kBlitRemapped, kBlitSolidColour, kBlitTinted})
            for (int32_t p : {-1, 255, 1000, INT32_MIN}) {
                SCOPED_TRACE(std::to_string(depth) + " slot " + std::to_string(slot) + " p " + std::to_string(p));
                TestFrame actual(20, 8, depth), expected(20, 8, depth);
                actual.Install();
                sprite_blitters[slot](image.data(), 2, 1, p);
                ReferenceDrawSprite(&expected, image.data(), slot, false, 2, 1, p);
                EXPECT_TRUE(FramesEqual(actual, expected, "range"));
            }
    }
}

TEST_F(SpriteBlittersTest, SelectionFillsEverySlotForTheDepthAndUndoesRepointing) {
    SelectSpriteBlitters(16);
    EXPECT_EQ(sprite_blitters[kBlitPlain], DrawSpritePlain16);
    EXPECT_EQ(sprite_blitters[kBlitAdditiveMirrored], DrawSpriteAdditiveMirrored16);
    sprite_blitters[kBlitPlain] = f_nullsub_1;
    SelectSpriteBlitters(8);
    EXPECT_EQ(sprite_blitters[7], DrawSpritePlain8);
    EXPECT_EQ(sprite_blitters[kBlitPlainMirrored], DrawSpritePlainMirrored8);
    EXPECT_EQ(sprite_blitters[kBlitAdditive], f_nullsub_1);
    EXPECT_EQ(sprite_blitters[kBlitAdditiveMirrored], f_nullsub_1);
    EXPECT_EQ(sprite_blitters[kBlitRemappedMirrored], DrawSpriteRemappedMirrored8);
    // Any depth but 8 takes the 16-bit members.
    SelectSpriteBlitters(32);
    EXPECT_EQ(sprite_blitters[kBlitShadow], DrawSpriteShadow16);
}

TEST(SpriteImageSize, AcceptsOnlyWholeWellFormedImages) {
    const Bytes good = RawImage(4, 2, {{1, 0x82, 5, 6}, {0x84, 1, 2, 3, 4}});
    EXPECT_EQ(SpriteImageSize(good.data(), static_cast<uint32_t>(good.size())), good.size());
    EXPECT_EQ(SpriteImageSize(good.data(), static_cast<uint32_t>(good.size() + 10)), good.size());
    struct Case {
        const char* name;
        Bytes image;
    } cases[] = {
        {"cut short", Bytes(good.begin(), good.end() - 1)},
        {"copy past the end", RawImage(4, 1, {{0x85, 1, 2}})},
        {"row longer than the width", RawImage(4, 1, {{0x85, 1, 2, 3, 4, 5}})},
        {"skip past the width", RawImage(4, 1, {{0x83, 1, 2, 3, 2}})},
        {"no width", RawImage(0, 1, {{}})},
        {"no height", RawImage(4, 0, {})},
        {"missing a row", RawImage(4, 3, {{}, {}})},
        {"header only", Bytes(good.begin(), good.begin() + 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpriteImageSize(c.image.data(), static_cast<uint32_t>(c.image.size())), 0u) << c.name;
}

} // namespace

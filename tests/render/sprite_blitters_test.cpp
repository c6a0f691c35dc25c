#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host_vector.h"
#include "platform/game_units.h"
#include "render/render.h"
#include "render/sprite_colours.h"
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

// The ways a 16-bit blit can go: pixel by pixel, or from the image's kept
// colours, one at a time or eight a step where the processor has the lanes.
struct DrawingWay {
    std::string name;
    HostVectorLevel level;
    bool keep_colours;
    void Use() const {
        HostSetPixelVectorLevel(level);
        KeepSpriteImageColours(keep_colours);
    }
};

std::vector<DrawingWay> DrawingWays() {
    std::vector<DrawingWay> ways = {{"_plain", HostVectorLevel::kPlain, false},
                                    {"_kept_plain", HostVectorLevel::kPlain, true}};
    if (HostVectorLevelAvailable() != HostVectorLevel::kPlain)
        ways.push_back({"_kept_vector", HostVectorLevelAvailable(), true});
    return ways;
}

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
    void TearDown() override {
        SelectSpriteBlitters(8);
        HostSetPixelVectorLevel(HostVectorLevelAvailable());
        KeepSpriteImageColours(true);
    }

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

    for (const DrawingWay& way : DrawingWays())
    for (int depth : {8, 16}) {
        way.Use();
        SelectSpriteBlitters(depth);
        for (const ModeCase& m : kModes)
            for (bool mirrored : {false, true})
                for (const Placement& at : placements) {
                    std::string name = std::string(m.name) + (mirrored ? "Mirrored" : "") + std::to_string(depth) +
                                       "_at_" + std::to_string(at.x) + "_" + std::to_string(at.y) +
                                       (at.image == &wide ? "_wide" : "") + way.name;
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

// Runs of every length from 1 to 40 (a row each, and rows of several runs
// between skips), whole and cut by either edge at every column, in every
// 16-bit mode both ways: the steps of eight and the last step that overlaps
// the one before give each pixel what the pixel-by-pixel rule gives it.
TEST_F(SpriteBlittersTest, RunsOfEveryLengthMatchOnEveryWay) {
    std::vector<std::vector<uint8_t>> rows;
    for (int n = 1; n <= 40; ++n) {
        std::vector<uint8_t> row = {static_cast<uint8_t>(n % 3), static_cast<uint8_t>(0x80 | n)};
        for (int j = 0; j < n; ++j) row.push_back(static_cast<uint8_t>(n * 37 + j * 11));
        rows.push_back(row);
    }
    rows.push_back({0x89, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 0x81, 200, 2, 0x90, 10, 20, 30, 40, 50, 60, 70, 80,
                    90, 100, 110, 120, 130, 140, 150, 160});
    const Bytes image = RawImage(43, static_cast<uint32_t>(rows.size()), rows);
    SelectSpriteBlitters(16);
    for (const DrawingWay& way : DrawingWays()) {
        way.Use();
        for (const ModeCase& m : kModes)
            for (bool mirrored : {false, true})
                for (int32_t x = -42; x <= 90; x += 3) {
                    const std::string name = std::string(m.name) + (mirrored ? "Mirrored" : "") + "_at_" +
                                             std::to_string(x) + way.name;
                    SCOPED_TRACE(name);
                    TestFrame actual(48, 44, 16), expected(48, 44, 16);
                    FillPattern(&actual);
                    FillPattern(&expected);
                    actual.Install();
                    sprite_blitters[m.mode + (mirrored ? kBlitMirrored : 0)](image.data(), x, 1, m.parameter);
                    ReferenceDrawSprite(&expected, image.data(), m.mode, mirrored, x, 1, m.parameter);
                    ASSERT_TRUE(FramesEqual(actual, expected, name));
                    ASSERT_EQ(actual.GuardDamage(), "");
                }
    }
}

// The kept colours of an image follow what is at its address and the colour
// tables: another image of the same size written over it, a shorter one, one
// that changes on every blit (a scratch image), a new palette, halves set by
// hand that are not the colours' halves, and a player's colours, a ramp and
// the greys changed.
TEST_F(SpriteBlittersTest, KeptColoursFollowTheImageBytesAndThePalette) {
    SelectSpriteBlitters(16);
    const Bytes first = RawImage(12, 2, {{0x8C, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {2, 0x89, 9, 8, 7, 6, 5, 4, 3, 2, 1}});
    const Bytes same_size = RawImage(12, 2, {{0x8C, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 99}, {2, 0x89, 9, 8, 7, 6, 5, 4, 3, 2, 1}});
    const Bytes shorter = RawImage(12, 2, {{0x8A, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49}, {0x81, 7}});
    uint16_t palette_before[256];
    uint32_t halves_before[256];
    memcpy(palette_before, palette16, sizeof palette_before);
    memcpy(halves_before, palette16_half, sizeof halves_before);
    std::vector<uint8_t> scratch(64, 0), other(64, 0);
    std::vector<uint8_t>* at = &scratch;
    auto put = [&at](const Bytes& image) { std::copy(image.begin(), image.end(), at->begin()); };
    auto check = [&at](const std::string& step) {
        std::vector<uint8_t>& buffer = *at;
        for (const DrawingWay& way : DrawingWays()) {
            if (!way.keep_colours) continue;
            HostSetPixelVectorLevel(way.level);
            for (int32_t mode : {kBlitPlain, kBlitTranslucent, kBlitTinted, kBlitColourOffset, kBlitColourMapped,
                                 kBlitBrightnessRamp, kBlitAdditive, kBlitRemapped})
                for (bool mirrored : {false, true}) {
                    const std::string name = step + "_mode_" + std::to_string(mode) + (mirrored ? "_mirrored" : "") + way.name;
                    SCOPED_TRACE(name);
                    TestFrame actual(30, 3, 16), expected(30, 3, 16);
                    FillPattern(&actual);
                    FillPattern(&expected);
                    actual.Install();
                    // Twice: the second blit takes the colours kept by the first.
                    for (int k = 0; k < 2; ++k) {
                        sprite_blitters[mode + (mirrored ? kBlitMirrored : 0)](buffer.data(), 14, 0, 33);
                        ReferenceDrawSprite(&expected, buffer.data(), mode, mirrored, 14, 0, 33);
                    }
                    ASSERT_TRUE(FramesEqual(actual, expected, name));
                }
        }
    };
    KeepSpriteImageColours(true);
    put(first);
    check("first");
    put(same_size);
    check("same size");
    put(shorter);
    check("shorter");
    for (int k = 0; k < 4; ++k) {
        scratch[5 + k] = static_cast<uint8_t>(100 + k);
        check("changed again " + std::to_string(k));
    }
    // The scratch image is no longer kept; the palette's steps on another address.
    at = &other;
    put(first);
    check("other address");
    for (int i = 0; i < 256; ++i) {
        palette16[i] = static_cast<uint16_t>(palette16[i] * 7 + 1);
        palette16_half[i] = (palette16[i] >> 1) & half_mask;
    }
    check("new palette");
    palette16_half[3] ^= 0x0821;
    check("halves set by hand");
    memcpy(palette16, palette_before, sizeof palette_before);
    memcpy(palette16_half, halves_before, sizeof halves_before);
    check("palette back");
    // The other rules' tables: a player's colours, a ramp and the greys.
    uint8_t remap_before[256];
    uint16_t ramp_before[128];
    uint32_t grey_before[256];
    memcpy(remap_before, player_remap[1], sizeof remap_before);
    memcpy(ramp_before, ramp16_table[1], sizeof ramp_before);
    memcpy(grey_before, grey16_table, sizeof grey_before);
    for (int i = 0; i < 256; ++i) {
        player_remap[1][i] = static_cast<uint8_t>(255 - i);
        grey16_table[i] = (grey16_table[i] * 5 + 3) & 0xFFFF;
    }
    for (uint16_t& c : ramp16_table[1]) c = static_cast<uint16_t>(c ^ 0x1234);
    check("other tables changed");
    memcpy(player_remap[1], remap_before, sizeof remap_before);
    memcpy(ramp16_table[1], ramp_before, sizeof ramp_before);
    memcpy(grey16_table, grey_before, sizeof grey_before);
    check("other tables back");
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

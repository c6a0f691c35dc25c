// The logo floor's rasteriser: rows, edges that wait a row after a flat
// edge, the 32-pixel runs, clipping on every side, the wrapping texture, the
// winding and the missing near plane; and the seven-segment debug digits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/logo_screen.h"
#include "render/render.h"
#include "tests/support/test_frame.h"

namespace {

constexpr uint8_t kBackground = 7;

// A polygon of up to four vertices given on screen: position, 1/z and the
// texture position (half-texels), as ProjectLogoVertex would leave them.
struct ScreenVertex {
    float x, y, inv_z, u, v;
};

class Raster : public ::testing::Test {
protected:
    Raster() : frame_(64, 48, 8) {
        frame_.Fill(kBackground);
        frame_.Install();
        // Texel (row r, column c) = c, or r * 16 + c & 255 for the two-way textures.
        for (int r = 0; r < 128; ++r)
            for (int c = 0; c < 128; ++c) {
                by_column_[r * 128 + c] = static_cast<uint8_t>(c);
                by_both_[r * 128 + c] = static_cast<uint8_t>(r * 16 + c);
            }
    }

    void Draw(const std::vector<ScreenVertex>& corners, const uint8_t* texture) {
        LogoPolygon p{texture, static_cast<int32_t>(corners.size()), {}};
        for (size_t i = 0; i < corners.size(); ++i) {
            const ScreenVertex& c = corners[i];
            vertices_[i] = LogoVertex{0, 0, 0, c.u, c.v, c.x, c.y, c.inv_z, c.u * c.inv_z, c.v * c.inv_z};
            p.vertices[i] = &vertices_[i];
        }
        RasterizeTexturedPolygon(p);
    }
    // A rectangle at constant depth, clockwise on screen from its top-left corner.
    void DrawRect(float x0, float y0, float x1, float y1, float u0, float u1, float v0, float v1,
                  const uint8_t* texture, float inv_z = 1) {
        Draw({{x0, y0, inv_z, u0, v0}, {x1, y0, inv_z, u1, v0}, {x1, y1, inv_z, u1, v1}, {x0, y1, inv_z, u0, v1}},
             texture);
    }
    bool Untouched() const {
        for (int y = 0; y < frame_.height(); ++y)
            for (int x = 0; x < frame_.width(); ++x)
                if (frame_.Get(x, y) != kBackground) return false;
        return frame_.GuardDamage().empty();
    }

    TestFrame frame_;
    LogoVertex vertices_[4];
    uint8_t by_column_[128 * 128];
    uint8_t by_both_[128 * 128];
};

TEST_F(Raster, RowsFromTheCeilingOfTheTopRowAndAFlatTopEdgeStartsARowLate) {
    // 64 pixels wide, u 0..128 half-texels: one texel per pixel, two whole runs.
    DrawRect(0, 0.5f, 64, 40, 0, 128, 0, 0, by_column_);
    for (int y = 0; y < frame_.height(); ++y)
        for (int x = 0; x < frame_.width(); ++x) {
            // Rows ceil(0.5) = 1 up to 39; row 1 waits for the right edge, which
            // starts after the flat top edge.
            const uint32_t expected = y >= 2 && y < 40 ? uint32_t(x) : kBackground;
            ASSERT_EQ(frame_.Get(x, y), expected) << x << "," << y;
        }
    EXPECT_EQ(frame_.GuardDamage(), "");
}

TEST_F(Raster, AShortSpanIsStepped32PixelsAhead) {
    // An 8-pixel span from 1/z = 1 to 1/z = 0.5: the run's end point is taken
    // 32 pixels on, where 1/z has turned negative, so the texture runs backwards.
    Draw({{0, 0, 1, 0, 0}, {8, 0, 0.5f, 64, 0}, {8, 4, 0.5f, 64, 0}, {0, 4, 1, 0, 0}}, by_column_);
    for (int y = 1; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(frame_.Get(x, y), uint32_t((128 - 2 * x) & 127)) << x << "," << y;
    EXPECT_EQ(frame_.Get(8, 2), kBackground);
}

TEST_F(Raster, PolygonsOutsideTheFrameDrawNothing) {
    const struct {
        float x0, y0, x1, y1;
        const char* where;
    } cases[] = {
        {-40, -30, 30, -1, "above"},   {-40, 48, 70, 90, "below"},    {-50, -10, -1, 60, "left"},
        {64, -10, 120, 60, "right"},   {-40, 47.5f, 70, 90, "on the last row's far side"},
    };
    for (const auto& c : cases) {
        DrawRect(c.x0, c.y0, c.x1, c.y1, 0, 128, 0, 128, by_both_);
        EXPECT_TRUE(Untouched()) << c.where;
    }
}

TEST_F(Raster, APolygonAcrossTheTopIsSteppedThroughItsHiddenRows) {
    // The same trapezoid drawn whole and moved 30 rows up: the rows left in
    // the frame are the whole one's, as if the hidden rows had been drawn.
    const std::vector<ScreenVertex> whole = {
        {14, 20, 1, 0, 0}, {50, 22, 0.8f, 300, 10}, {58, 46, 0.5f, 280, 240}, {10, 44, 0.9f, -30, 200}};
    Draw(whole, by_both_);
    std::vector<uint32_t> expected(64 * 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) expected[y * 64 + x] = frame_.Get(x, y);
    frame_.Fill(kBackground);
    std::vector<ScreenVertex> moved = whole;
    for (ScreenVertex& v : moved) v.y -= 30;
    Draw(moved, by_both_);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(frame_.Get(x, y), y < 18 ? expected[(y + 30) * 64 + x] : kBackground) << x << "," << y;
    EXPECT_EQ(frame_.GuardDamage(), "");
}

TEST_F(Raster, SpansCutAtTheLeftAndRightEdgesKeepTheirTexture) {
    // One texel a pixel from the polygon's left edge, 20 columns left of the
    // frame and 40 columns in.
    DrawRect(-20, 0, 44, 8, 0, 128, 0, 0, by_column_);
    for (int x = 0; x < 64; ++x) EXPECT_EQ(frame_.Get(x, 4), x < 44 ? uint32_t(x + 20) : kBackground) << x;
    frame_.Fill(kBackground);
    DrawRect(40, 0, 104, 8, 0, 128, 0, 0, by_column_);
    for (int x = 0; x < 64; ++x) EXPECT_EQ(frame_.Get(x, 4), x >= 40 ? uint32_t(x - 40) : kBackground) << x;
    EXPECT_EQ(frame_.GuardDamage(), "");
}

TEST_F(Raster, TextureCoordinatesWrapBothWays) {
    // u from -256 to 256 half-texels over 64 pixels: four texels a pixel,
    // wrapping twice; v far outside the texture.
    DrawRect(0, 0, 64, 8, -256, 256, 1000, 1000, by_both_);
    const uint32_t row = (1000 / 2) & 127;
    for (int x = 0; x < 64; ++x) EXPECT_EQ(frame_.Get(x, 3), uint32_t((row * 16 + ((4 * x - 128) & 127)) & 255)) << x;
    EXPECT_EQ(frame_.GuardDamage(), "");
}

TEST_F(Raster, CounterClockwisePolygonsAreNotDrawn) {
    Draw({{0, 0, 1, 0, 0}, {0, 40, 1, 0, 0}, {60, 40, 1, 0, 0}, {60, 0, 1, 0, 0}}, by_column_);
    EXPECT_TRUE(Untouched());
}

TEST_F(Raster, AVertexAtOrBehindTheCameraPlaneKeepsThePolygonOut) {
    const float inf = INFINITY, nan = NAN;
    const struct {
        float inv_z, x;
    } cases[] = {{0, 30}, {-0.5f, 30}, {1000, 30}, {inf, 30}, {nan, 30}, {1, nan}, {1, 1e9f}};
    for (const auto& c : cases) {
        Draw({{4, 4, 1, 0, 0}, {c.x, 4, c.inv_z, 0, 0}, {40, 40, 1, 0, 0}, {4, 40, 1, 0, 0}}, by_column_);
        EXPECT_TRUE(Untouched()) << c.inv_z << " " << c.x;
    }
}

TEST_F(Raster, TheFloorIsDrawnFromAboveButNotFromBelow) {
    TestFrame big(320, 200, 8);
    big.Fill(kBackground);
    big.Install();
    SetLogoFrameSize(320, 200);
    BuildLogoFloorTexture();
    LogoPolygon floor{logo_floor_texture, 4, {}};
    LogoVertex corners[4];
    memcpy(corners, logo_floor_vertices, sizeof corners);
    for (int i = 0; i < 4; ++i) floor.vertices[i] = &corners[i];
    const LogoCamera saved = logo_camera;
    const struct {
        float a1, cz;
        bool drawn;
    } cases[] = {{0, -600, true}, {180, -740, false}};
    for (const auto& c : cases) {
        big.Fill(kBackground);
        logo_camera = LogoCamera{c.a1, 0, 0, 0, 0, c.cz, 0, 0, 0};
        BuildLogoCameraMatrix();
        for (LogoVertex& v : corners) ProjectLogoVertex(&v);
        RasterizeTexturedPolygon(floor);
        int drawn = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) drawn += big.Get(x, y) != kBackground;
        if (c.drawn) EXPECT_GT(drawn, 320 * 200 / 4) << c.a1;
        else EXPECT_EQ(drawn, 0) << c.a1;
    }
    logo_camera = saved;
}

// --- Debug digits -----------------------------------------------------------------------------

// Each character's 5 x 7 cell as the digits show it.
const struct {
    char c;
    const char* rows[7];
} kGlyphs[] = {
    {'0', {" ### ", "#   #", "#   #", "     ", "#   #", "#   #", " ### "}},
    {'1', {"     ", "    #", "    #", "     ", "    #", "    #", "     "}},
    {'2', {" ### ", "    #", "    #", " ### ", "#    ", "#    ", " ### "}},
    {'3', {" ### ", "    #", "    #", " ### ", "    #", "    #", " ### "}},
    {'4', {"     ", "#   #", "#   #", " ### ", "    #", "    #", "     "}},
    {'5', {" ### ", "#    ", "#    ", " ### ", "    #", "    #", " ### "}},
    {'S', {" ### ", "#    ", "#    ", " ### ", "    #", "    #", " ### "}},
    {'6', {" ### ", "#    ", "#    ", " ### ", "#   #", "#   #", " ### "}},
    {'7', {" ### ", "    #", "    #", "     ", "    #", "    #", "     "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ### ", "    #", "    #", " ### "}},
    {'D', {"     ", "    #", "    #", " ### ", "#   #", "#   #", " ### "}},
    {'F', {" ### ", "#    ", "#    ", " ### ", "#    ", "#    ", "     "}},
    {'L', {"     ", "#    ", "#    ", "     ", "#    ", "#    ", " ### "}},
    {'P', {" ### ", "#   #", "#   #", " ### ", "#    ", "#    ", "     "}},
    {'R', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", "     "}},
    {'U', {"     ", "#   #", "#   #", "     ", "#   #", "#   #", " ### "}},
    {'-', {"     ", "     ", "     ", " ### ", "     ", "     ", "     "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", "     ", "  #  "}},
    {',', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
    {'a', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
};

TEST_F(Raster, EveryDebugDigitCharacterLightsItsSegments) {
    for (const auto& g : kGlyphs) {
        frame_.Fill(kBackground);
        const char text[2] = {g.c, 0};
        DrawDebugDigits(3, 2, text, 201);
        for (int y = 0; y < frame_.height(); ++y)
            for (int x = 0; x < frame_.width(); ++x) {
                const bool inside = x >= 3 && x < 8 && y >= 2 && y < 9;
                const bool lit = inside && g.rows[y - 2][x - 3] == '#';
                ASSERT_EQ(frame_.Get(x, y), lit ? 201u : kBackground) << g.c << " at " << x << "," << y;
            }
    }
}

TEST_F(Raster, DigitCellsAreSixPixelsApartAndUnknownCharactersLeaveTheirCellEmpty) {
    DrawDebugDigits(1, 1, "-12, 3", 99);
    // Cells start at columns 1, 7, 13, 19, 25 and 31: minus, 1, 2, two empty cells, 3.
    const char* expected[7] = {
        "              ###               ###         ",
        "           #     #                 #        ",
        "           #     #                 #        ",
        "  ###         ###               ###         ",
        "           # #                     #        ",
        "           # #                     #        ",
        "              ###               ###         ",
    };
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 44; ++x)
            EXPECT_EQ(frame_.Get(x, y + 1), expected[y][x] == '#' ? 99u : kBackground) << x << "," << y;
}

TEST_F(Raster, DebugDigitsAreWhiteInSixteenBitFrames) {
    TestFrame deep(32, 16, 16);
    deep.Fill(0x1234);
    deep.Install();
    DrawDebugDigits(0, 0, "8", 3);
    EXPECT_EQ(deep.Get(2, 0), 0xFFFFu);
    EXPECT_EQ(deep.Get(0, 1), 0xFFFFu);
    EXPECT_EQ(deep.Get(0, 3), 0x1234u);
    EXPECT_EQ(deep.GuardDamage(), "");
}

} // namespace

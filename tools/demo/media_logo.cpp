// The animated logo screen's data: its palette, the balls that gather into
// the maker's name and "Balls.Dump", the sphere's height and shading maps
// with the circle spans and soft shadow of every sprite size.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "tools/demo/media_parts.h"

namespace demo_media {

namespace {

// First palette entries of the three ball colour ramps, as the screen builds them.
constexpr uint8_t kDarkBalls = 96, kOrangeBalls = 128, kWhiteBalls = 160;

void Gradient(uint8_t out[256][4], int base, int n, Rgb a, Rgb b) {
    for (int i = 0; i < n; ++i) {
        out[base + i][0] = static_cast<uint8_t>((a.r * (n - 1) + i * (b.r - a.r)) / (n - 1));
        out[base + i][1] = static_cast<uint8_t>((a.g * (n - 1) + i * (b.g - a.g)) / (n - 1));
        out[base + i][2] = static_cast<uint8_t>((a.b * (n - 1) + i * (b.b - a.b)) / (n - 1));
    }
}

void BallRamp(uint8_t out[256][4], int base, Rgb colour) {
    const int target[3] = {colour.r, colour.g, colour.b};
    const int start[3] = {82, 12, 22};
    for (int c = 0; c < 3; ++c) {
        const int t = target[c], s = start[c];
        for (int j = 0; j <= 20; ++j) out[base + j][c] = static_cast<uint8_t>(std::min(255, (20 * s + j * (t - s)) / 20));
        const int d = (5100 - 20 * t) / 11;
        for (int j = 21; j < 32; ++j) out[base + j][c] = static_cast<uint8_t>(std::min(255, (20 * t + (j - 20) * d) / 20));
    }
}

// Sphere maps: 64 samples a row and two spare rows, so the bilinear reads of
// the last row and column stay inside.
constexpr int kMapSide = 64;
constexpr int kMapRows = kMapSide + 2;

void Normal(int column, int row, double n[3]) {
    double x = (column - 32) / 32.0, y = (row - 32) / 32.0;
    double rr = x * x + y * y;
    if (rr > 1) {
        // Outside the disc: the rim's normal, so samples at the edge blend smoothly.
        double r = std::sqrt(rr);
        x /= r, y /= r, rr = 1;
    }
    n[0] = x, n[1] = y, n[2] = std::sqrt(std::max(0.0, 1 - rr));
}

// Span of row j of a circle n pixels wide: first column and length.
void CircleSpan(int n, int j, int* first, int* length) {
    double half = n / 2.0, y = j + 0.5 - half;
    double w = std::sqrt(std::max(0.0, half * half - y * y));
    int f = std::clamp(static_cast<int>(std::lround(half - w)), 0, n / 2);
    *first = f;
    *length = std::max(n - 2 * f, n == 1 ? 1 : 0);
}

} // namespace

void LogoScreenPalette(uint8_t out[256][4]) {
    memset(out, 0, 1024);
    out[11][0] = out[11][1] = out[11][2] = 50;
    Gradient(out, 16, 64, {0, 0, 0}, {0, 0, 255});
    BallRamp(out, kDarkBalls, {0, 0, 0});
    BallRamp(out, kOrangeBalls, {239, 158, 0});
    BallRamp(out, kWhiteBalls, {255, 255, 255});
    Gradient(out, 192, 32, {32, 32, 32}, {255, 255, 255});
}

Bytes LogoBalls() {
    // The maker's name in the block font, two by two balls a font pixel,
    // centred on the floor's middle, with a row of white balls under it.
    const std::string name = "VORN";
    const int columns = TextColumns(name) * 2, rows = 7 * 2;
    const double spacing = 11;
    // Turned on the floor so that the name reads level from where the camera ends.
    const double turn = 28 * std::numbers::pi / 180, ct = std::cos(turn), st = std::sin(turn);
    ByteWriter w;
    auto ball = [&](uint8_t base, uint8_t diameter, double x, double y) {
        w.U8(base);
        w.U8(diameter);
        for (int i = 0; i < 34; ++i) w.U8(0); // filled in by the screen
        w.U16(static_cast<uint16_t>(static_cast<int16_t>(std::lround((x * ct - y * st) * 32))));
        w.U16(static_cast<uint16_t>(static_cast<int16_t>(std::lround((x * st + y * ct) * 32))));
    };
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col) {
            int letter = col / 2 / 6, letter_col = col / 2 % 6;
            if (!FontPixel(name[static_cast<size_t>(letter)], letter_col, row / 2)) continue;
            // Up on the floor is +y, so the font's first row gets the largest y.
            double x = (col - (columns - 1) / 2.0) * spacing, y = ((rows - 1) / 2.0 - row) * spacing;
            ball(kOrangeBalls, static_cast<uint8_t>(13 + (col + row) % 3), x, y);
        }
    for (int col = -2; col < columns + 2; col += 2) {
        double x = (col + 0.5 - (columns - 1) / 2.0) * spacing, y = -((rows - 1) / 2.0 + 2.5) * spacing;
        ball(kWhiteBalls, 12, x, y);
    }
    // Two dark balls mark the ends of the line.
    ball(kDarkBalls, 20, -(columns / 2.0 + 4) * spacing, -((rows - 1) / 2.0 + 2.5) * spacing);
    ball(kDarkBalls, 20, (columns / 2.0 + 4) * spacing, -((rows - 1) / 2.0 + 2.5) * spacing);
    return w.Take();
}

Bytes BallsDump() {
    constexpr int kSizes = 128;
    constexpr int kHeader = 449;
    ByteWriter data; // everything after the header; offsets are fixed up below
    uint32_t offsets[321] = {};
    uint32_t counts[kSizes] = {};
    const uint32_t base = kHeader * 4;

    offsets[0] = base + static_cast<uint32_t>(data.Size());
    for (int row = 0; row < kMapRows; ++row)
        for (int col = 0; col < kMapSide; ++col) {
            double n[3];
            Normal(col, row, n);
            data.U32(static_cast<uint32_t>(std::lround(n[2] * 65535)));
        }
    // Map l lights the ball from its right (l = 0, the ball far left of the
    // light) to its left (l = 63), always a little from above and in front.
    for (int l = 0; l < 64; ++l) {
        offsets[1 + l] = base + static_cast<uint32_t>(data.Size());
        double light[3] = {(31.5 - l) / 32.0 * 0.8, -0.45, 0.6};
        double len = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
        for (double& v : light) v /= len;
        for (int row = 0; row < kMapRows; ++row)
            for (int col = 0; col < kMapSide; ++col) {
                double n[3];
                Normal(col, row, n);
                double d = n[0] * light[0] + n[1] * light[1] + n[2] * light[2];
                double reflect_z = 2 * d * n[2] - light[2];
                double highlight = d > 0 && reflect_z > 0 ? std::pow(reflect_z, 24) : 0;
                // Shade offsets 0..30: 20 is the ball's own colour, above it the highlight.
                double shade = std::clamp(3 + 17 * std::max(0.0, d) + 11 * highlight, 0.0, 30.9);
                data.U8(static_cast<uint8_t>(std::min(255.0, std::ceil(shade * 256 / 31))));
            }
    }
    for (int n = 0; n < kSizes; ++n) {
        offsets[65 + n] = base + static_cast<uint32_t>(data.Size());
        for (int j = 0; j < n; ++j) {
            int first, length;
            CircleSpan(n, j, &first, &length);
            data.U8(static_cast<uint8_t>(first));
            data.U8(static_cast<uint8_t>(length));
            counts[n] += static_cast<uint32_t>(length);
        }
    }
    // Shadows: darkest (3) in the middle, fading to 15 at the rim.
    for (int n = 0; n < kSizes; ++n) {
        offsets[193 + n] = base + static_cast<uint32_t>(data.Size());
        for (int j = 0; j < n; ++j) {
            int first, length;
            CircleSpan(n, j, &first, &length);
            for (int k = 0; k < length; ++k) {
                double x = (first + k + 0.5 - n / 2.0) / (n / 2.0), y = (j + 0.5 - n / 2.0) / (n / 2.0);
                data.U8(static_cast<uint8_t>(std::clamp(static_cast<int>(3 + 12 * (x * x + y * y)), 0, 15)));
            }
        }
    }
    ByteWriter out;
    for (uint32_t offset : offsets) out.U32(offset);
    for (uint32_t count : counts) out.U32(count);
    out.Append(data.Data());
    return out.Take();
}

} // namespace demo_media

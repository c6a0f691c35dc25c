// The demo world's drawing toolkit: pictures, hashed noise and a seeded generator.
#include "tools/demo/world.h"

namespace demo_world {

uint8_t Canvas::Wrapped(int x, int y) const {
    x %= width;
    y %= height;
    if (x < 0) x += width;
    if (y < 0) y += height;
    return pixels[size_t(y) * width + x];
}

void Canvas::Fill(int x0, int y0, int w, int h, uint8_t c) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) Set(x, y, c);
}

void Canvas::Disc(int cx, int cy, int r, uint8_t c) { Ellipse(cx, cy, r, r, c); }

void Canvas::Ellipse(int cx, int cy, int rx, int ry, uint8_t c) {
    if (rx <= 0 || ry <= 0) return;
    const int64_t rr = int64_t{rx} * rx * ry * ry;
    for (int y = -ry; y <= ry; ++y)
        for (int x = -rx; x <= rx; ++x)
            if (int64_t{x} * x * ry * ry + int64_t{y} * y * rx * rx <= rr) Set(cx + x, cy + y, c);
}

void Canvas::Over(const Canvas& other, int x0, int y0) {
    for (int y = 0; y < other.height; ++y)
        for (int x = 0; x < other.width; ++x)
            if (uint8_t c = other.At(x, y)) Set(x0 + x, y0 + y, c);
}

Bytes Canvas::Tile(int tile_x, int tile_y) const {
    Bytes tile(1024, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) tile[size_t(y) * 32 + x] = At(tile_x * 32 + x, tile_y * 32 + y);
    return tile;
}

Canvas TileCanvas(const Bytes& tile) {
    Canvas c(32, 32);
    c.pixels = tile;
    return c;
}

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ (seed + 0x9E3779B9u) * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

int Noise(int x, int y, int cell, int period, uint32_t seed) {
    const int cells = period / cell;
    auto wrap = [&](int v) { return ((v % cells) + cells) % cells; };
    const int gx = x >= 0 ? x / cell : (x - cell + 1) / cell;
    const int gy = y >= 0 ? y / cell : (y - cell + 1) / cell;
    const int fx = x - gx * cell, fy = y - gy * cell;
    auto corner = [&](int cx, int cy) {
        return static_cast<int>(Hash(static_cast<uint32_t>(wrap(cx)), static_cast<uint32_t>(wrap(cy)), seed) & 255);
    };
    // Smoothstep weights in 1/256 steps.
    auto ease = [&](int f) {
        const int t = f * 256 / cell;
        return t * t * (768 - 2 * t) / 65536;
    };
    const int wx = ease(fx), wy = ease(fy);
    const int top = corner(gx, gy) * (256 - wx) + corner(gx + 1, gy) * wx;
    const int bottom = corner(gx, gy + 1) * (256 - wx) + corner(gx + 1, gy + 1) * wx;
    return (top * (256 - wy) + bottom * wy) >> 16;
}

int Fractal(int x, int y, int cell, int period, uint32_t seed) {
    int sum = 4 * Noise(x, y, cell, period, seed);
    if (cell >= 4) sum += 2 * Noise(x, y, cell / 2, period, seed + 1);
    else sum += 2 * Noise(x, y, cell, period, seed + 1);
    if (cell >= 8) sum += Noise(x, y, cell / 4, period, seed + 2);
    else sum += Noise(x, y, cell, period, seed + 2);
    return sum / 7;
}

int Bayer(int x, int y) {
    static const int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return kMatrix[y & 3][x & 3];
}

uint32_t Random::Next() {
    // xorshift32
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

} // namespace demo_world

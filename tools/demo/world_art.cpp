// The demo world's hashed noise and seeded generator.
#include "tools/demo/world.h"

namespace demo_world {

// Blends the hashed values of the four surrounding lattice corners into 0..255. Corners wrap, so
// the pattern repeats every period pixels if cell divides period; period must be at least cell.
int Noise(int x, int y, int cell, int period, uint32_t seed) {
    const int cells = period / cell;
    auto wrap = [&](int v) { return ((v % cells) + cells) % cells; };
    // Rounds down for negatives too, keeping fx in 0..cell-1: x = -1 with cell 8 gives gx = -1, fx
    // = 7.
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

// Octaves weigh 4, 2 and 1, hence the division by 7; small cells aren't halved below 2.
int Fractal(int x, int y, int cell, int period, uint32_t seed) {
    int sum = 4 * Noise(x, y, cell, period, seed);
    if (cell >= 4) sum += 2 * Noise(x, y, cell / 2, period, seed + 1);
    else sum += 2 * Noise(x, y, cell, period, seed + 1);
    if (cell >= 8) sum += Noise(x, y, cell / 4, period, seed + 2);
    else sum += Noise(x, y, cell, period, seed + 2);
    return sum / 7;
}

// A zero state would stay zero forever.
uint32_t Random::Next() {
    // xorshift32
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

} // namespace demo_world

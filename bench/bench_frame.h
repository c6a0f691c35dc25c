// A frame in memory that the drawing code draws into, as into a locked
// window frame, at the given depth; the render target is put back afterwards.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "render/render.h"

struct BenchFrame {
    std::vector<uint8_t> pixels;
    RenderTarget saved = render_target;

    explicit BenchFrame(int depth, int width = 640, int height = 480)
        : pixels(static_cast<size_t>(width) * height * depth / 8) {
        render_target = RenderTarget{};
        render_target.pixels = pixels.data();
        render_target.pitch = width * depth / 8;
        render_target.wSrc = width;
        render_target.hSrc = height;
        bits_per_pixel = depth;
        pixel_shift = depth >> 4;
    }
    ~BenchFrame() { render_target = saved; }
};

// A frame's image comes from the animation library, outside input, and the
// smooth scaler reads its neighbours beyond each pixel. Input: a 6-byte head
// (byte 0 bit 0: the raw picture of slot 0 instead of a run-length frame;
// bytes 1-2 the scale; bytes 3-4 the raw picture's width and height; byte 5
// the hot spot), then the image. A run-length image is used only when it
// passes the loader's check, as the library does.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "frontend/frontend.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"

namespace {

struct FuzzFatal {};
constexpr int32_t kFrame = 7;

bool Setup() {
    SetFatalHook([](const char*) { throw FuzzFatal{}; });
    CreateMemoryPool();
    for (int i = 0; i < 256; ++i) {
        game_palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
        palette16[i] = static_cast<uint16_t>(i * 257);
    }
    for (int i = 0; i < 32768; ++i) colour_lut[i] = static_cast<uint8_t>(i * 13);
    return true;
}

void DrawInto(int32_t bits, int32_t frame, uint8_t* buffer, int32_t scale, SmoothPictureCache* cache) {
    const int32_t width = 160, height = 100;
    static std::vector<uint8_t> pixels(size_t(width) * height * 2);
    render_target = RenderTarget{};
    render_target.pixels = pixels.data();
    render_target.pitch = width * (bits / 8);
    render_target.wSrc = width;
    render_target.hSrc = height;
    bits_per_pixel = bits;
    pixel_format = bits == 16 ? PixelFormat16{0x565, 11, 5, 0xF800, 5, 6, 0x7E0, 0, 5, 0x1F} : PixelFormat16{};
    DrawSmoothScaledPicture(40, 30, frame, buffer, scale, cache);
    DrawScaledPicture(40, 30, frame, buffer, scale);
}

} // namespace

// Made before the first input, so that the time limit of an input covers its
// own work only, also on a busy machine.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6 || size > 70000) return 0;
    const bool raw = data[0] & 1;
    const int32_t scale = int16_t(data[1] | data[2] << 8);
    const uint8_t* body = data + 6;
    const size_t body_size = size - 6;
    std::vector<uint8_t> image(body, body + body_size);
    // The cache is the size of a large block (128 KB); made once, it is filled
    // afresh for every input since its key is cleared before each draw.
    static const auto cache = std::make_unique<SmoothPictureCache>();
    int32_t frame = kFrame;
    size_t buffer_size = 0;
    if (raw) {
        const uint32_t w = data[3] + 1u, h = data[4] + 1u;
        if (size_t(w) * h > body_size) return 0;
        frame = 0;
        buffer_size = 1;
    } else {
        if (SpriteImageSize(image.data(), uint32_t(image.size())) == 0) return 0;
        buffer_size = (size_t(SpriteImageWidth(image.data())) + 1) * (SpriteImageHeight(image.data()) + 1) + 1;
    }
    std::vector<uint8_t> buffer(buffer_size);
    try {
        for (int32_t bits : {8, 16}) {
            AnimFrame& f = frame_table[frame];
            f = AnimFrame{};
            f.width = raw ? uint16_t(data[3] + 1) : uint16_t(SpriteImageWidth(image.data()));
            f.height = raw ? uint16_t(data[4] + 1) : uint16_t(SpriteImageHeight(image.data()));
            f.hot_x = f.hot_y = static_cast<int8_t>(data[5]);
            f.image = image.data();
            cache->key = 0;
            DrawInto(bits, frame, buffer.data(), scale, cache.get());
            // Frame 0 is used once per draw; its slot is set again.
            frame_table[frame] = AnimFrame{};
        }
    } catch (const FuzzFatal&) {
    }
    frame_table[kFrame] = AnimFrame{};
    frame_table[0] = AnimFrame{};
    return 0;
}

// Picture resources ("Picture.Title", "Picture.Loading", ...) are outside
// input. Input: the resource's bytes. A picture whose sizes fit is scaled to
// two screens and drawn at 8 and 16 bits; any other must be refused.
#include <cstdint>
#include <cstring>
#include <vector>

#include "frontend/frontend.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

struct FuzzFatal {};

bool Setup() {
    SetFatalHook([](const char*) { throw FuzzFatal{}; });
    CreateMemoryPool();
    for (int i = 0; i < 256; ++i) palette16[i] = static_cast<uint16_t>(i * 257);
    return true;
}

void DrawAt(int32_t width, int32_t height, int32_t bits) {
    std::vector<uint8_t> frame(size_t(width) * height * 2 + 64);
    render_target = RenderTarget{};
    render_target.pixels = frame.data();
    render_target.pitch = width * (bits / 8) + 8;
    render_target.wSrc = width;
    render_target.hSrc = height;
    bits_per_pixel = bits;
    frame.resize(size_t(render_target.pitch) * height);
    render_target.pixels = frame.data();
    DrawMenuPicture();
}

} // namespace

// Made before the first input, so that the time limit of an input covers its
// own work only, also on a busy machine.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (4u << 20)) return 0;
    // The resource lies in a block of exactly its size, as the library loads it.
    std::vector<uint8_t> block(data, data + size);
    MenuPictureView view;
    if (!ViewMenuPicture(block.data(), uint32_t(block.size()), &view)) return 0;
    if (view.width > 4096 || view.height > 4096) return 0;
    try {
        menu_picture = reinterpret_cast<MenuPicture*>(block.data());
        menu_picture_view = view;
        scaled_width = scaled_height = 0;
        DrawAt(64, 48, 8);
        DrawAt(int32_t(view.width % 97) + 1, int32_t(view.height % 71) + 1, 16);
        FreeMenuWorkBuffer();
    } catch (const FuzzFatal&) {
    }
    menu_picture = nullptr;
    menu_picture_view = MenuPictureView{};
    menu_work_buffer = nullptr;
    memPoolFree(9);
    return 0;
}

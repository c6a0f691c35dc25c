// w7tool render-level: one view of a level drawn by the game's own loaders
// and layer drawing, written as an 8-bit PCX.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tools/writer.h"

// Loads the level first, because the tileset's file name is taken from level_info, then points the
// global drawing state at a local buffer, draws the layers once and puts that state back. The
// buffer and the game palette then go out as one picture. Bad arguments return 2, a failed load or
// write returns 1, success returns 0.
int RenderLevelCommand(const Args& args, FILE*, FILE* err) {
    std::string level, out;
    long cam_x = 0, cam_y = 0, width = 320, height = 200;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--cam" && i + 1 < args.size()) {
            // A malformed position empties both names and ends the loop, so the check below prints
            // the usage text.
            if (sscanf(args[++i].c_str(), "%ld,%ld", &cam_x, &cam_y) != 2) level.clear(), out.clear(), i = args.size();
        } else if (a == "--size" && i + 1 < args.size()) {
            if (sscanf(args[++i].c_str(), "%ldx%ld", &width, &height) != 2) width = 0;
        } else if (level.empty()) {
            level = a;
        } else {
            out = a;
        }
    }
    if (level.empty() || out.empty() || width < 2 || height < 2 || width > kMaxTileView || height > kMaxTileViewHeight) {
        fprintf(err, "usage: w7tool render-level <level> --cam x,y --size WxH out.pcx (at most %dx%d)\n", kMaxTileView,
                kMaxTileViewHeight);
        return 2;
    }
    // A pool made here goes again on every way out: in-process runs (the tests) leave none behind.
    struct PoolScope {
        // Set before the constructor body runs, so it tells whether a pool already stood; a
        // caller's pool is neither replaced nor destroyed.
        const bool own = !memPoolExists();
        PoolScope() {
            if (own) CreateMemoryPool();
        }
        ~PoolScope() {
            if (own) DestroyMemoryPool();
        }
    } pool;
    char name[kLevelNameBufferSize] = {};
    snprintf(name, sizeof name, "%s", level.c_str());
    int code = LoadLevel(name);
    if (code != 0) {
        fprintf(err, "w7tool render-level: %s: cannot load the level (%d)\n", level.c_str(), code);
        return 1;
    }
    // The tileset sits beside the level.
    std::string folder = level.substr(0, level.find_last_of("/\\") + 1);
    char tileset_name[kLevelNameBufferSize] = {};
    // "maps/a.lev" gives the folder "maps/"; a bare name gives "", since npos + 1 wraps to 0. At
    // most 32 characters of the tileset field are read, so it needs no terminator within them.
    snprintf(tileset_name, sizeof tileset_name, "%s%.32s", folder.c_str(), level_info.tileset);
    code = LoadTileset(tileset_name);
    if (code != 0) {
        fprintf(err, "w7tool render-level: %s: cannot load the tileset (%d)\n", tileset_name, code);
        return 1;
    }

    Bytes pixels(size_t(width) * height, 0);
    RenderTarget saved = render_target;
    int32_t saved_bits = bits_per_pixel, saved_shift = pixel_shift, saved_inset = view_inset;
    // Starts from a blank target so that no field of the previous one carries over. At 8 bits a
    // pixel takes one byte, so the pitch equals the width.
    render_target = RenderTarget{};
    render_target.wSrc = static_cast<int32_t>(width);
    render_target.hSrc = static_cast<int32_t>(height);
    render_target.pitch = static_cast<int32_t>(width);
    render_target.pixels = pixels.data();
    bits_per_pixel = 8;
    pixel_shift = 0;
    view_inset = 0;
    ViewRect view{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    // Camera pixels become 16.16 fixed point: 100 is passed as 6553600.
    ComputeLayerPositions(0, static_cast<int32_t>(cam_x * 65536), static_cast<int32_t>(cam_y * 65536), view);
    DrawTileLayers(0, view);
    // The target must not outlive this call still pointing into the local pixel buffer.
    render_target = saved;
    bits_per_pixel = saved_bits;
    pixel_shift = saved_shift;
    view_inset = saved_inset;

    Image8 picture;
    picture.width = static_cast<uint32_t>(width);
    picture.height = static_cast<uint32_t>(height);
    picture.pixels = pixels;
    for (int i = 0; i < 256; ++i) {
        picture.palette[i][0] = game_palette[i].red;
        picture.palette[i][1] = game_palette[i].green;
        picture.palette[i][2] = game_palette[i].blue;
    }
    std::string error;
    if (!WriteFileBytes(out, WritePcx8(picture), &error)) {
        fprintf(err, "w7tool render-level: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

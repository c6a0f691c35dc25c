// Pictures of the menus: the one full-screen menu picture scaled to the
// screen, and frames drawn scaled about a point (plain, in a player's
// colours, or smoothly filtered into a cache the caller keeps).
#include <algorithm>
#include <cstring>

#include "frontend/frontend.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"

// Shows one full-screen picture and draws single frames at any scale. LoadMenuPicture checks the
// resource and keeps it in its own pool; DrawMenuPicture scales it once into menu_work_buffer and
// copies that buffer to the screen until the screen size changes. The scaled frame routines share
// TakeSource, which supplies the pixels, and Place, which turns a scale into a rectangle. The
// smooth variant blends once into the caller's cache and afterwards only copies, as long as the
// cache's key still fits.
MenuPicture* menu_picture = nullptr;
MenuPictureView menu_picture_view;
uint8_t* menu_work_buffer = nullptr;
// The screen size menu_work_buffer was last scaled for; ScaleMenuPicture compares it with the
// current one to decide whether the buffer can stay.
int32_t scaled_width = 0;
int32_t scaled_height = 0;

namespace {

constexpr int kWorkPool = 9;
constexpr int kPicturePool = 10;
constexpr int32_t kNoDrawScale = 5;

// The frame to draw: its size, hot spot and pixels (unpacked into the
// caller's buffer, or the raw picture of slot 0).
struct ScaledSource {
    int32_t w = 0, h = 0, hx = 0, hy = 0;
    const uint8_t* pixels = nullptr;
    bool raw = false;
};

// Fills s and returns false when there is nothing to draw. Frames other than 0 are unpacked, so
// buffer must hold at least width x height bytes.
bool TakeSource(int32_t frame, uint8_t* buffer, ScaledSource* s) {
    if (frame < 0 || frame >= static_cast<int32_t>(kFrameSlots)) return false;
    AnimFrame& f = frame_table[frame];
    if (!f.image) return false;
    if (frame == 0) {
        // The caller sets the raw picture again for every draw.
        s->w = f.width;
        s->h = f.height;
        // The raw picture is centred on the drawing point: a width of 320 gives a hot spot of
        // -160.
        s->hx = -s->w / 2;
        s->hy = -s->h / 2;
        s->pixels = f.image;
        s->raw = true;
        // Taking the raw picture uses it up, so a second draw without setting it again finds no
        // image and does nothing.
        f.image = nullptr;
        return s->w > 0 && s->h > 0;
    }
    if (!buffer) return false;
    s->w = SpriteImageWidth(f.image);
    s->h = SpriteImageHeight(f.image);
    s->hx = f.hot_x;
    s->hy = f.hot_y;
    UnpackRleImage(f.image, buffer);
    s->pixels = buffer;
    return s->w > 0 && s->h > 0;
}

// The drawn size and top-left corner for scale (see DrawScaledPicture).
struct ScaledPlace {
    int64_t x, y, width, height;
};

// A negative scale is in 256ths of the frame's own pixels whatever the screen: -256 is full size,
// -128 half. A positive scale is relative to a 320 x 200 screen, as 81920 is 256 * 320 and 51200
// is 256 * 200. At scale 256 on 640 x 480, a 64 x 64 frame becomes 128 wide and 256 * 64 * 480 /
// 51200 = 153 high. The hot spot scales the same way, so the frame stays fixed to its point.
ScaledPlace Place(int32_t x, int32_t y, int32_t scale, const ScaledSource& s) {
    const int64_t W = render_target.wSrc, H = render_target.hSrc, k = scale;
    ScaledPlace p{x, y, 0, 0};
    if (scale < 0) {
        p.width = s.w * k / -256;
        p.height = s.h * k / -256;
        p.x -= k * s.hx / 256;
        p.y -= k * s.hy / 256;
    } else {
        p.width = k * s.w * W / 81920;
        p.height = k * s.h * H / 51200;
        p.x += k * s.hx * W / 81920;
        p.y += k * s.hy * H / 51200;
    }
    return p;
}

// Nearest-neighbour, clipped to the screen, source pixel 0 transparent.
template <class Map>
void DrawScaled(const ScaledSource& s, const ScaledPlace& p, Map map) {
    const int64_t W = render_target.wSrc, H = render_target.hSrc;
    if (!render_target.pixels || p.width <= 0 || p.height <= 0) return;
    const int64_t x0 = std::max<int64_t>(p.x, 0), x1 = std::min<int64_t>(p.x + p.width, W);
    const int64_t y0 = std::max<int64_t>(p.y, 0), y1 = std::min<int64_t>(p.y + p.height, H);
    if (x0 >= x1 || y0 >= y1) return;
    // Source pixels per screen pixel in 16.16. A frame 64 wide drawn 128 wide steps by 32768, so
    // its screen pixel 3 reads source pixel 98304 >> 16 = 1.
    const int64_t step_x = (int64_t(s.w) << 16) / p.width, step_y = (int64_t(s.h) << 16) / p.height;
    for (int64_t y = y0; y < y1; ++y) {
        // Measured from the unclipped top, so a picture that starts above the screen shows its
        // correct lower part.
        const int64_t sy = ((y - p.y) * step_y) >> 16;
        if (sy >= s.h) break;
        const uint8_t* source = s.pixels + sy * s.w;
        uint8_t* row = render_target.pixels + y * render_target.pitch;
        for (int64_t x = x0; x < x1; ++x) {
            const int64_t sx = ((x - p.x) * step_x) >> 16;
            if (sx >= s.w) break;
            const uint8_t v = source[sx];
            // Transparency is decided before the map, so a remap table can neither hide a solid
            // pixel nor fill a transparent one.
            if (!v) continue;
            const uint8_t c = map(v);
            if (bits_per_pixel == 8) row[x] = c;
            else reinterpret_cast<uint16_t*>(row)[x] = palette16[c];
        }
    }
}

void DrawScaledMapped(int32_t x, int32_t y, int32_t frame, uint8_t* buffer, int32_t scale, const uint8_t* remap) {
    // Tested before TakeSource, so a scale too small to draw does not use up the raw picture.
    if (scale >= -kNoDrawScale && scale <= kNoDrawScale) return;
    ScaledSource s;
    if (!TakeSource(frame, buffer, &s)) return;
    const ScaledPlace p = Place(x, y, scale, s);
    if (remap) DrawScaled(s, p, [remap](uint8_t v) { return remap[v]; });
    else DrawScaled(s, p, [](uint8_t v) { return v; });
}

// Blends four neighbours by their 8-bit fractions and reduces the result to 5 bits. The weights
// add up to 65536, hence the shift by 16. With a = c = 0, b = d = 255, fx = 128 and fy = 0 the
// blend is 127, which gives 15.
uint32_t Channel5(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fx, uint32_t fy) {
    const uint32_t top = a * (256 - fx) + b * fx, bottom = c * (256 - fx) + d * fx;
    return ((top * (256 - fy) + bottom * fy) >> 16) >> 3;
}

} // namespace

// Accepts a block only when the header and all its pixels fit in size; extra bytes at the end are
// allowed. The view is left untouched on failure. On success it points into data and is valid only
// as long as that block is.
bool ViewMenuPicture(const void* data, uint32_t size, MenuPictureView* view) {
    if (!data || size < sizeof(MenuPicture)) return false;
    MenuPicture header;
    memcpy(&header, data, sizeof header);
    // Multiplied in 64 bits, so large sizes in a damaged header cannot wrap round to a small
    // product and pass the test.
    const uint64_t pixels = uint64_t(header.width) * header.height;
    if (header.width == 0 || header.height == 0 || sizeof(MenuPicture) + pixels > size) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    view->width = header.width;
    view->height = header.height;
    view->palette = reinterpret_cast<const uint8_t(*)[4]>(bytes + offsetof(MenuPicture, palette));
    view->pixels = bytes + sizeof(MenuPicture);
    return true;
}

void LoadMenuPicture(const char* name) {
    // One picture at a time.
    FreeMenuPicture();
    void* block = LoadLibraryResourceAlloc(name, kPicturePool);
    const uint32_t size = LibraryResourceSize(name);
    MenuPictureView view;
    // A null block fails this test too, so a resource that could not be loaded ends with the same
    // message.
    if (!ViewMenuPicture(block, size, &view)) {
        memPoolFree(kPicturePool);
        f_log_msg_and_exit("The picture '%s' is damaged: its size does not match its resource", name);
        return;
    }
    menu_picture = static_cast<MenuPicture*>(block);
    menu_picture_view = view;
}

// Replaces the previous buffer, so pointers into the old one are no longer valid. The pool and the
// pointer are the ones ScaleMenuPicture uses for the scaled picture.
void AllocMenuWorkBuffer(uint32_t size) {
    if (menu_work_buffer) memPoolFree(kWorkPool);
    menu_work_buffer = static_cast<uint8_t*>(memPoolAlloc(kWorkPool, size));
}

void FreeMenuWorkBuffer() {
    memPoolFree(kWorkPool);
    menu_work_buffer = nullptr;
}

// The view points into the pool's block and must be cleared along with it.
void FreeMenuPicture() {
    memPoolFree(kPicturePool);
    menu_picture = nullptr;
    menu_picture_view = MenuPictureView{};
}

// Keeps the buffer while the screen size is unchanged, without looking at which picture is in it.
// Code that changes the picture at the same size must call FreeMenuWorkBuffer for the new one to
// appear.
void ScaleMenuPicture() {
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    if (W != scaled_width || H != scaled_height) {
        scaled_width = W;
        scaled_height = H;
        if (menu_work_buffer) FreeMenuWorkBuffer();
    } else if (menu_work_buffer) {
        return;
    }
    if (W <= 0 || H <= 0) return;
    menu_work_buffer = static_cast<uint8_t*>(memPoolAlloc(kWorkPool, uint32_t(W) * uint32_t(H)));
    const MenuPictureView& p = menu_picture_view;
    if (!menu_work_buffer) return;
    if (!menu_picture || !p.pixels) {
        memset(menu_work_buffer, 0, size_t(W) * H);
        return;
    }
    if (p.width == uint32_t(W) && p.height == uint32_t(H)) {
        memcpy(menu_work_buffer, p.pixels, size_t(W) * H);
        return;
    }
    // The steps are rounded down, so the last pixels stay inside the source. From 640 to 800 wide
    // the step is 52428, and output pixel 799 reads column 639.
    const uint32_t px = uint32_t((uint64_t(p.width) << 16) / uint32_t(W));
    const uint32_t py = uint32_t((uint64_t(p.height) << 16) / uint32_t(H));
    uint64_t row = 0;
    for (int32_t y = 0; y < H; ++y, row += py) {
        const uint8_t* source = p.pixels + (row >> 16) * p.width;
        uint8_t* out = menu_work_buffer + ptrdiff_t(y) * W;
        uint64_t column = 0;
        for (int32_t x = 0; x < W; ++x, column += px) out[x] = source[column >> 16];
    }
}

// The work buffer holds palette indices with no padding between rows. At 16 bits they pass through
// palette16 on every draw, so new palette entries show without scaling again.
void DrawMenuPicture() {
    ScaleMenuPicture();
    const int32_t W = render_target.wSrc, H = render_target.hSrc, pitch = render_target.pitch;
    if (!menu_work_buffer || !render_target.pixels || W <= 0 || H <= 0) return;
    if (bits_per_pixel == 8) {
        // One copy will do only when the screen's rows have no padding either.
        if (pitch == W) {
            memcpy(render_target.pixels, menu_work_buffer, size_t(W) * H);
            return;
        }
        for (int32_t y = 0; y < H; ++y)
            memcpy(render_target.pixels + ptrdiff_t(y) * pitch, menu_work_buffer + ptrdiff_t(y) * W, size_t(W));
    } else if (bits_per_pixel == 16) {
        for (int32_t y = 0; y < H; ++y) {
            const uint8_t* source = menu_work_buffer + ptrdiff_t(y) * W;
            auto* out = reinterpret_cast<uint16_t*>(render_target.pixels + ptrdiff_t(y) * pitch);
            for (int32_t x = 0; x < W; ++x) out[x] = palette16[source[x]];
        }
    }
}

void DrawScaledPicture(int32_t x, int32_t y, int32_t frame, uint8_t* buffer, int32_t scale) {
    DrawScaledMapped(x, y, frame, buffer, scale, nullptr);
}

// A player outside the table draws nothing, and the raw picture, if that was the frame, is not
// used up.
void DrawScaledPictureRemapped(int32_t x, int32_t y, int32_t frame, uint8_t* buffer, int32_t scale, int32_t player) {
    if (player < 0 || player >= kMaxPlayers) return;
    DrawScaledMapped(x, y, frame, buffer, scale, player_remap[player]);
}

void DrawScaledPictureCommand(int32_t x, int32_t y, int32_t frame, uint8_t* scratch, int32_t scale) {
    // Frame 0 is refused here, and a frame whose unpacked pixels would not fit in
    // kSpriteScratchSize is skipped before anything is written to scratch.
    if (frame <= 0 || frame >= static_cast<int32_t>(kFrameSlots) || !frame_table[frame].image) return;
    const uint8_t* image = frame_table[frame].image;
    if (uint32_t(SpriteImageWidth(image)) * uint32_t(SpriteImageHeight(image)) > kSpriteScratchSize) return;
    DrawScaledPicture(x, y, frame, scratch, scale);
}

// Covers depth, screen size and frame: frame 5 at 640 x 480 x 8 gives 2457600 + 5 + 51966 =
// 2509571. Neither the scale nor the palette is included, so a caller that changes either for the
// same cache has to invalidate the key itself.
uint32_t SmoothPictureKey(int32_t frame) {
    return uint32_t(bits_per_pixel) * uint32_t(render_target.wSrc) * uint32_t(render_target.hSrc) +
           uint32_t(frame) + 0xCAFEu;
}

// Blends the frame once into the cache, one column narrower than its drawn width. For an unpacked
// frame, buffer needs width + 1 bytes beyond width x height, because the last pixel's lower right
// neighbour is read from there.
void BuildSmoothPicture(int32_t frame, uint8_t* buffer, int32_t scale, SmoothPictureCache* cache) {
    if (!cache) return;
    // The key is set and the sizes are zeroed before anything can fail. A frame that cannot be
    // built is then remembered as empty and not tried again on each draw.
    cache->key = SmoothPictureKey(frame);
    cache->x_offset = cache->y_offset = 0;
    cache->row_length = cache->row_count = cache->bytes_used = 0;
    ScaledSource s;
    if (!TakeSource(frame, buffer, &s)) return;
    // The row below the last one blends with transparent pixels.
    if (!s.raw) memset(buffer + size_t(s.w) * s.h, 0, size_t(s.w) + 1);
    const ScaledPlace p = Place(0, 0, scale, s);
    if (p.width < 2 || p.height < 1) return;
    const bool wide = bits_per_pixel != 8;
    const uint64_t pixels = uint64_t(p.width - 1) * uint64_t(p.height);
    // At depths other than 8 the pixels are 16-bit words starting 1024 bytes into data;
    // DrawSmoothScaledPicture relies on the same layout.
    const uint64_t bytes = wide ? 1024 + 2 * pixels : pixels;
    if (bytes > kSmoothPictureDataSize) {
        f_log_msg("BuildSmoothPicture: frame %d at scale %d is larger than the cache", frame, scale);
        return;
    }
    cache->x_offset = static_cast<int32_t>(p.x);
    cache->y_offset = static_cast<int32_t>(p.y);
    cache->row_length = static_cast<uint32_t>(p.width - 1);
    cache->row_count = static_cast<uint32_t>(p.height);
    cache->bytes_used = static_cast<uint32_t>(bytes);
    uint8_t* out8 = cache->data;
    uint16_t* out16 = nullptr;
    if (wide) {
        for (uint32_t i = 0; i < 32; ++i)
            for (uint32_t j = 0; j < 32; ++j) cache->data[32 * i + j] = static_cast<uint8_t>(i * j / 32);
        out16 = reinterpret_cast<uint16_t*>(cache->data + 1024);
    }
    const int64_t step_x = (int64_t(s.w) << 16) / p.width, step_y = (int64_t(s.h) << 16) / p.height;
    int64_t o = 0;
    for (int64_t r = 0; r < p.height; ++r, o += step_y) {
        const int32_t row = static_cast<int32_t>(o >> 16);
        int64_t t = 0;
        for (int64_t q = 0; q + 1 < p.width; ++q, t += step_x) {
            const int32_t column = static_cast<int32_t>(t >> 16);
            uint8_t a, b, c, d;
            if (s.raw) {
                // The raw picture has nothing beyond its last row and column.
                const int32_t right = std::min(column + 1, s.w - 1), below = std::min(row + 1, s.h - 1);
                a = s.pixels[row * s.w + column];
                b = s.pixels[row * s.w + right];
                c = s.pixels[below * s.w + column];
                d = s.pixels[below * s.w + right];
            } else {
                const uint8_t* at = s.pixels + ptrdiff_t(row) * s.w + column;
                a = at[0];
                b = at[1];
                c = at[s.w];
                d = at[s.w + 1];
            }
            // The top 8 bits of each 16.16 fraction are the blend weights; the whole parts have
            // already chosen row and column.
            const uint32_t fx = uint32_t(t >> 8) & 255, fy = uint32_t(o >> 8) & 255;
            const PaletteEntry &A = game_palette[a], &B = game_palette[b], &C = game_palette[c], &D = game_palette[d];
            const uint32_t v = Channel5(A.red, B.red, C.red, D.red, fx, fy) << 10 |
                               Channel5(A.green, B.green, C.green, D.green, fx, fy) << 5 |
                               Channel5(A.blue, B.blue, C.blue, D.blue, fx, fy);
            // v holds 5 bits each of red, green and blue. The 16-bit cache stores it as it is,
            // whatever the screen's format, while the 8-bit cache stores the palette index found
            // through colour_lut.
            if (wide) *out16++ = static_cast<uint16_t>(v);
            else *out8++ = colour_lut[v];
        }
    }
}

void DrawSmoothScaledPicture(int32_t x, int32_t y, int32_t frame, uint8_t* buffer, int32_t scale,
                             SmoothPictureCache* cache) {
    if (!cache || frame < 0 || frame >= static_cast<int32_t>(kFrameSlots) || !frame_table[frame].image) return;
    if (scale > -6 && scale < 6) return;
    // When the key fits, the frame is not read at all, so the raw picture in slot 0 stays unused
    // and buffer is not written.
    if (cache->key != SmoothPictureKey(frame)) BuildSmoothPicture(frame, buffer, scale, cache);
    const int64_t W = render_target.wSrc, H = render_target.hSrc;
    const int64_t width = cache->row_length, height = cache->row_count;
    const bool wide = bits_per_pixel != 8;
    // A cache filled for another depth or larger than its record draws nothing.
    if (!render_target.pixels || width == 0 || height == 0 ||
        cache->bytes_used != (wide ? 1024 + 2 * width * height : width * height) ||
        cache->bytes_used > kSmoothPictureDataSize)
        return;
    const int64_t left = int64_t(x) + cache->x_offset, top = int64_t(y) + cache->y_offset;
    const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(left + width, W);
    const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(top + height, H);
    if (x0 >= x1 || y0 >= y1) return;
    const PixelFormat16& f = pixel_format;
    // Cached words can go to the screen unchanged only when its channels sit at bits 10, 5 and 0
    // with five bits of green.
    const bool same_format = f.red_shift == 10 && f.green_shift == 5 && f.blue_shift == 0 && f.green_bits == 5;
    // Six-bit green takes the five cached bits in its upper places. With shifts 11, 5 and 0, the
    // word 0x7FFF becomes 0xFFDF.
    const uint32_t green_up = f.green_bits == 6 ? 1 : 0;
    for (int64_t row = y0; row < y1; ++row) {
        uint8_t* out = render_target.pixels + row * render_target.pitch;
        // Includes minus left, so adding a screen column gives the cache index directly, even when
        // the left edge is clipped.
        const int64_t first = (row - top) * width - left;
        for (int64_t column = x0; column < x1; ++column) {
            if (!wide) {
                const uint8_t v = cache->data[first + column];
                if (v) out[column] = v;
                continue;
            }
            uint16_t v;
            memcpy(&v, cache->data + 1024 + 2 * (first + column), 2);
            // A zero word counts as transparent, which includes any blend whose three channels all
            // came out below 8 of 255.
            if (!v) continue;
            if (!same_format) {
                const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                v = static_cast<uint16_t>(r << f.red_shift | g << (f.green_shift + green_up) | b << f.blue_shift);
            }
            reinterpret_cast<uint16_t*>(out)[column] = v;
        }
    }
}

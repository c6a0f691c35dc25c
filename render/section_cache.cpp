// The accelerated road of the tile layers: sections of four tiles cached in
// video-memory surfaces and blitted by the display, plain when all four tiles
// are opaque and with colour key 0 otherwise; and the quarter tiles of the
// tile-fragment particles on both roads.
#include "render/section_cache.h"

#include <cstring>

#include "platform/display/display.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "render/animated_tiles.h"
#include "render/colour_tables16.h"
#include "render/render_types.h"
#include "render/row_fade.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "render/sprite_list_draw.h"
#include "render/textured_background.h"
#include "render/tile_layer_draw.h"
#include "render/tile_layers.h"
#include "render/video_mode.h"
#include "resources/resources.h"

uint32_t max_cache_sections = 512;
uint8_t section_cache_exists = 0;
SectionCacheEntry* section_cache = nullptr;
uint32_t section_cache_entries = 0;
render_data** section_surfaces = nullptr;
uint32_t section_surface_count = 0;
SectionSlot* section_slots = nullptr;
uint32_t free_section_slots = 0;
uint32_t section_slot_count = 0;
render_data* tile_slot_surface = nullptr;
int32_t tile_slot_tags[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
uint32_t next_tile_slot = 0;
uint32_t cache_time = 0;

namespace {

constexpr int kCachePool = 3;
constexpr int32_t kSectionWidth = 128;
constexpr int32_t kSectionHeight = 32;
constexpr uint32_t kPlainCopy = 1;
constexpr uint32_t kKeyedCopy = 2;
constexpr uint8_t kAllOpaque = 15;
constexpr uint16_t kNothingShown = 0xFFFF;
constexpr uint32_t kNoAnimation = 0xFFFFFFFFu;

// The back buffer with the place of the view's origin in it: the render
// target points at that pixel whenever the back buffer is locked for drawing.
struct BackView {
    render_data* back = nullptr;
    int32_t x = 0, y = 0;
};

int32_t BytesPerPixel(const render_data* surface) { return surface->depth == 16 ? 2 : 1; }

// The frame is drawn into the back buffer only while it is locked with the
// render target inside it; a menu frame, for one, locks the work surface.
bool FindBackView(BackView* view) {
    render_data* back = f_get_render_data(1, 1);
    if (!back || !back->pixels || back->pitch <= 0 || !render_target.pixels) return false;
    const ptrdiff_t offset = render_target.pixels - back->pixels;
    if (offset < 0 || offset >= ptrdiff_t{back->pitch} * back->height) return false;
    view->back = back;
    view->y = static_cast<int32_t>(offset / back->pitch);
    view->x = static_cast<int32_t>(offset % back->pitch) / BytesPerPixel(back);
    return true;
}

bool LockBack(const BackView& view) {
    if (!f_ddsurf_lock(view.back)) return false;
    render_target.pixels = view.back->pixels + ptrdiff_t{view.y} * view.back->pitch + view.x * BytesPerPixel(view.back);
    render_target.pitch = view.back->pitch;
    return true;
}

// The display blits while nothing holds the back buffer locked.
void UnlockBack(const BackView& view) {
    f_ddsurf_unlock(view.back);
    render_target.pixels = nullptr;
    render_target.pitch = 0;
}

bool RunBlit(BlitRequest* request) {
    if (display_kind == kDisplayDirectDraw) {
        BlitOperation op = request->operation < 6 ? render_target.blit_cb[request->operation] : nullptr;
        return op && op(request);
    }
    return f_flip_multi(request);
}

// Copies w x h pixels from (sx, sy) of src to view pixel (x, y), cut to the
// view and to the back buffer; the source loses what the destination loses.
void BlitToView(const BackView& view, render_data* src, int32_t sx, int32_t sy, int32_t x, int32_t y, int32_t w,
                int32_t h, uint32_t operation) {
    int64_t left = x, top = y, right = int64_t{x} + w, bottom = int64_t{y} + h;
    int64_t src_x = sx, src_y = sy;
    auto cut = [&](int64_t low_x, int64_t low_y, int64_t high_x, int64_t high_y) {
        if (left < low_x) src_x += low_x - left, left = low_x;
        if (top < low_y) src_y += low_y - top, top = low_y;
        if (right > high_x) right = high_x;
        if (bottom > high_y) bottom = high_y;
    };
    cut(0, 0, view_width, view_height);
    const int64_t ox = int64_t{view.x} + view_left, oy = int64_t{view.y} + view_top;
    cut(-ox, -oy, int64_t{view.back->width} - ox, int64_t{view.back->height} - oy);
    if (left >= right || top >= bottom) return;
    const BlitRect dest{static_cast<int32_t>(ox + left), static_cast<int32_t>(oy + top),
                        static_cast<int32_t>(ox + right), static_cast<int32_t>(oy + bottom)};
    const BlitRect source{static_cast<int32_t>(src_x), static_cast<int32_t>(src_y),
                          static_cast<int32_t>(src_x + (right - left)), static_cast<int32_t>(src_y + (bottom - top))};
    BlitRequest request{view.back, &dest, src, &source, operation};
    RunBlit(&request);
}

// 32 x 32 pixels of a tile image (or colour key 0 without one) into a locked
// surface at byte offset at; 16-bit pixels through palette16_opaque, whose
// only 0 is index 0.
void FillTileSquare(render_data* surface, ptrdiff_t at, const uint8_t* image) {
    uint8_t* row = surface->pixels + at;
    const bool wide = BytesPerPixel(surface) == 2;
    for (int y = 0; y < 32; ++y, row += surface->pitch) {
        if (!wide) {
            if (image)
                memcpy(row, image + 32 * y, 32);
            else
                memset(row, 0, 32);
            continue;
        }
        for (int x = 0; x < 32; ++x) {
            const uint16_t pixel = image ? palette16_opaque[image[32 * y + x]] : 0;
            memcpy(row + 2 * x, &pixel, 2);
        }
    }
}

// Gives back the slots of every section last used at or before threshold;
// false when none was.
bool FreeSectionsUsedBy(uint32_t threshold) {
    bool freed = false;
    for (uint32_t g = 0; g < section_cache_entries; ++g) {
        SectionCacheEntry& e = section_cache[g];
        if (!e.surface || e.last_used > threshold) continue;
        section_slots[free_section_slots++] = {e.surface, e.slot_y};
        e.surface = nullptr;
        e.slot_y = -1;
        freed = true;
    }
    return freed;
}

// The oldest sections go first, in steps of 750 ms from four seconds back;
// every section used in this frame carries cache_time, so the seventh step
// frees them all. A clock that went backwards would stop the steps short:
// then everything cached goes.
void EvictSections() {
    uint32_t threshold = cache_time - 4000;
    for (int step = 0; step < 7; ++step, threshold += 750)
        if (FreeSectionsUsedBy(threshold)) return;
    FreeSectionsUsedBy(0xFFFFFFFFu);
}

void HandleSection(const BackView& view, uint32_t g, int32_t x, int32_t y) {
    if (g >= section_cache_entries) return;
    if (section_cache[g].surface && section_cache[g].surface->restored) {
        // The video memory was lost: every slot's picture is gone.
        FreeSectionCache();
        CreateSectionCache();
        if (g >= section_cache_entries) return;
    }
    SectionCacheEntry* e = &section_cache[g];
    if (!e->surface) {
        if (free_section_slots == 0) EvictSections();
        if (free_section_slots == 0) return;
        const SectionSlot slot = section_slots[--free_section_slots];
        e->surface = slot.surface;
        e->slot_y = slot.y;
        e->animated_bits = 0;
        e->animation_stamp = kNoAnimation;
        e->last_used = cache_time;
        for (uint16_t& v : e->shown) v = kNothingShown;
        RefreshSection(g, 15);
    }
    e->last_used = cache_time;
    // A section with animated tiles is compared again in every frame the clock moved.
    if (cache_time > e->animation_stamp) RefreshSection(g, e->animated_bits);
    BlitToView(view, e->surface, 0, e->slot_y, x, y, kSectionWidth, kSectionHeight, e->blit_mode);
}

void DrawLayerSections(const BackView& view, int L) {
    for (int r = 0; r < 32; ++r) {
        const int32_t y = layer_offset_y[L] + 32 * r;
        if (y >= view_height) break;
        for (int j = 0; j < 8; ++j) {
            const int32_t x = layer_offset_x[L] + 128 * j;
            if (x > view_width) break;
            const uint32_t g = layer_grid[L][r][j];
            const uint32_t* masks = &layer_vis[L][r][4 * j];
            if (g == 0 || (masks[0] | masks[1] | masks[2] | masks[3]) == 0) continue;
            HandleSection(view, g, x, y);
        }
    }
}

void DrawLayersBySoftware() {
    if (!render_target.pixels) return;
    if (bits_per_pixel == 16)
        DrawTileLayers16(render_target.pixels, render_target.pitch);
    else
        DrawTileLayers8(render_target.pixels, render_target.pitch);
}

void* CachePoolAlloc(uint32_t count, uint32_t size, uint32_t align) {
    if (count == 0) count = 1;
    auto* block = static_cast<uint8_t*>(memPoolAlloc(kCachePool, count * size + align - 1));
    if (!block) return nullptr;
    const uintptr_t at = (reinterpret_cast<uintptr_t>(block) + align - 1) & ~uintptr_t{align - 1};
    memset(reinterpret_cast<void*>(at), 0, size_t{count} * size);
    return reinterpret_cast<void*>(at);
}

// The fragment's tile into the eight-slot surface, unless a slot holds it
// already; returns the slot, or -1 when the surface cannot be drawn into.
int32_t TileSlotFor(uint32_t v, const uint8_t* image) {
    if (tile_slot_surface->restored) {
        for (int32_t& tag : tile_slot_tags) tag = -1;
        tile_slot_surface->restored = 0;
    }
    for (int32_t k = 0; k < 8; ++k)
        if (tile_slot_tags[k] == static_cast<int32_t>(v)) return k;
    const int32_t k = static_cast<int32_t>(next_tile_slot);
    tile_slot_tags[k] = -1;
    if (!f_ddsurf_lock(tile_slot_surface)) return -1;
    FillTileSquare(tile_slot_surface, ptrdiff_t{32} * k * BytesPerPixel(tile_slot_surface), image);
    f_ddsurf_unlock(tile_slot_surface);
    SetSurfaceColorKey(tile_slot_surface, 0);
    tile_slot_tags[k] = static_cast<int32_t>(v);
    next_tile_slot = (next_tile_slot + 1) & 7;
    return k;
}

template <class Pixel>
void CopyFragment(const Pixel* tile, bool opaque, int32_t sx, int32_t sy, int32_t x, int32_t y, int32_t w,
                  int32_t h) {
    const int32_t pitch = render_target.pitch;
    uint8_t* row = render_target.pixels + ptrdiff_t{view_top + y} * pitch + ptrdiff_t{view_left + x} * sizeof(Pixel);
    for (int32_t r = 0; r < h; ++r, row += pitch) {
        const Pixel* in = tile + 32 * (sy + r) + sx;
        for (int32_t c = 0; c < w; ++c)
            if (opaque || in[c] != 0) memcpy(row + c * sizeof(Pixel), &in[c], sizeof(Pixel));
    }
}

} // namespace

bool AcceleratedRoadInUse() {
    return display_accelerated && hardware_acceleration_setting && active_mode_request.exclusive == 1;
}

void CreateSectionCache() {
    if (section_cache_exists) return;
    const SurfaceRequest tiles{1, 256, 32, 0, 0, 0, 0, 0};
    tile_slot_surface = CreateSurface(&tiles);
    if (!tile_slot_surface) {
        f_log_msg_and_fatal_p("Cannot create a tiles cache surface sized 256x32 in the video memory.\n\nReason: %s",
                              GetDisplayErrorText());
        return;
    }
    for (int32_t& tag : tile_slot_tags) tag = -1;
    next_tile_slot = 0;

    section_cache_entries = tile_groups ? tile_groups_size / 8 : 0;
    section_cache =
        static_cast<SectionCacheEntry*>(CachePoolAlloc(section_cache_entries, sizeof(SectionCacheEntry), 32));
    if (!section_cache) section_cache_entries = 0;
    for (uint32_t g = 0; g < section_cache_entries; ++g) section_cache[g].slot_y = -1;
    const uint32_t wanted = max_cache_sections;
    section_slots = static_cast<SectionSlot*>(CachePoolAlloc(wanted, sizeof(SectionSlot), 8));
    section_surfaces = static_cast<render_data**>(CachePoolAlloc(wanted, sizeof(render_data*), 8));
    free_section_slots = section_slot_count = section_surface_count = 0;

    // Video memory is filled until it runs out; that failure is expected and
    // must not replace the display's error text.
    quiet_display_errors = 1;
    const int32_t per_surface = render_target.hSrc / kSectionHeight;
    while (section_slots && section_surfaces && per_surface > 0 && section_slot_count < wanted) {
        const SurfaceRequest request{1, uint32_t(kSectionWidth), uint32_t(per_surface * kSectionHeight), 0, 0, 0, 0, 0};
        render_data* surface = CreateSurface(&request);
        if (!surface) break;
        section_surfaces[section_surface_count++] = surface;
        for (int32_t i = 0; i < per_surface && section_slot_count < wanted; ++i, ++section_slot_count)
            section_slots[free_section_slots++] = {surface, i * kSectionHeight};
        SetSurfaceColorKey(surface, 0);
    }
    quiet_display_errors = 0;

    section_cache_exists = 1;
    f_log_msg("CACHE: Created section cache with %u entries", section_slot_count);
}

void FreeSectionCache() {
    if (!section_cache_exists) return;
    for (uint32_t i = 0; i < section_surface_count; ++i) DestroySurface(section_surfaces[i]);
    DestroySurface(tile_slot_surface);
    memPoolFree(kCachePool);
    tile_slot_surface = nullptr;
    section_cache = nullptr;
    section_surfaces = nullptr;
    section_slots = nullptr;
    section_cache_entries = section_surface_count = free_section_slots = section_slot_count = 0;
    section_cache_exists = 0;
}

void DrawLayersAccelerated(int32_t player) {
    BackView view;
    // A cache without a single slot, or a frame not drawn into the back
    // buffer, is drawn the way a software frame is.
    if (!section_cache_exists || section_slot_count == 0 || !FindBackView(&view)) {
        DrawLayersBySoftware();
        return;
    }
    UnlockBack(view);
    cache_time = f_ms_since_start();
    for (int L = kLayerCount - 1; L >= 0; --L) {
        if (layer_has_tiles[L]) {
            if (layer_textured[L] && textured_background_option) {
                if (LockBack(view)) {
                    DrawTexturedBackground(7, player);
                    UnlockBack(view);
                }
            } else {
                DrawLayerSections(view, L);
            }
        }
        if (LockBack(view)) {
            DrawSpriteListLayer(L, player);
            UnlockBack(view);
        }
    }
    LockBack(view);
}

int32_t RefreshSection(uint32_t group, uint32_t) {
    if (!section_cache_exists || group >= section_cache_entries) return -1;
    SectionCacheEntry& e = section_cache[group];
    if (e.slot_y == -1 || !e.surface) return -1;
    if (!f_ddsurf_lock(e.surface)) return -1;
    const ptrdiff_t slot_at = ptrdiff_t{e.slot_y} * e.surface->pitch;
    for (uint32_t k = 0; k < 4; ++k) {
        const uint64_t at = uint64_t{group} * 4 + k;
        const uint32_t f = at < tile_groups_size / 2 ? tile_groups[at] & (kTileValues - 1) : 0;
        const uint32_t number = f & ~kMirroredTile;
        uint32_t show = f;
        const uint32_t slot = number - first_animated_tile;
        if (number >= first_animated_tile && slot < animated_tile_count && slot < kMaxAnimatedTiles) {
            show = animated_tile_frame[slot] | (f & kMirroredTile);
            e.animation_stamp = cache_time;
            e.animated_bits |= static_cast<uint8_t>(1u << k);
        }
        if (show == e.shown[k]) continue;
        e.shown[k] = static_cast<uint16_t>(show);
        if (tileset.opaque[number])
            e.opaque_bits |= static_cast<uint8_t>(1u << k);
        else
            e.opaque_bits &= static_cast<uint8_t>(~(1u << k));
        // The drawers' own table entry: a mirrored value has its mirrored copy,
        // an animated slot the frame it shows.
        const uint8_t* image = number != 0 ? tile_images[f] : nullptr;
        FillTileSquare(e.surface, slot_at + ptrdiff_t{32} * k * BytesPerPixel(e.surface), image);
    }
    e.blit_mode = static_cast<uint8_t>((e.opaque_bits & kAllOpaque) == kAllOpaque ? kPlainCopy : kKeyedCopy);
    f_ddsurf_unlock(e.surface);
    return 0;
}

void RefreshSectionIfCached(uint32_t group, uint32_t mask) {
    if (section_cache_exists && AcceleratedRoadInUse()) RefreshSection(group, mask);
}

void DrawTileFragment(int32_t x, int32_t y, uint32_t tile, uint32_t quarter) {
    const uint32_t v = tile & (kTileValues - 1);
    const uint8_t* image = tile_images[v];
    if (!image) return;
    int64_t left = x, top = y, right = int64_t{x} + 16, bottom = int64_t{y} + 16;
    int32_t sx = 16 * (quarter & 1), sy = 16 * ((quarter >> 1) & 1);
    if (left < 0) sx += static_cast<int32_t>(-left), left = 0;
    if (top < 0) sy += static_cast<int32_t>(-top), top = 0;
    if (right > view_width) right = view_width;
    if (bottom > view_height) bottom = view_height;
    if (left >= right || top >= bottom) return;
    const int32_t cx = static_cast<int32_t>(left), cy = static_cast<int32_t>(top);
    const int32_t w = static_cast<int32_t>(right - left), h = static_cast<int32_t>(bottom - top);

    BackView view;
    if (AcceleratedRoadInUse() && section_cache_exists && tile_slot_surface && FindBackView(&view)) {
        UnlockBack(view);
        const int32_t k = TileSlotFor(v, image);
        if (k >= 0) BlitToView(view, tile_slot_surface, 32 * k + sx, sy, cx, cy, w, h, kKeyedCopy);
        LockBack(view);
        return;
    }
    if (!render_target.pixels) return;
    const bool opaque = tileset.opaque[v] != 0;
    if (bits_per_pixel == 16) {
        if (!tile16_copies[v]) MakeTile16(v);
        if (tile16_copies[v]) CopyFragment<uint16_t>(tile16_copies[v], opaque, sx, sy, cx, cy, w, h);
    } else {
        CopyFragment<uint8_t>(image, opaque, sx, sy, cx, cy, w, h);
    }
}

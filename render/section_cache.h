// The tile section cache of the accelerated road: every group of four tiles a
// view shows is drawn once into a 128 x 32 slot of a video-memory surface and
// blitted from there in every frame. The layer drawing and the tests use the
// whole of it; the scenery code needs only RefreshSectionIfCached.
#pragma once
#include <cstdint>

struct render_data;

// One per tile group of the level (entry g for group g).
struct SectionCacheEntry {
    uint16_t shown[4];        // tile values last drawn into the slot; 0xFFFF none
    uint32_t last_used;       // cache_time of the last frame that blitted it
    uint32_t animation_stamp; // cache_time of the last refresh that met an animated tile; all ones: none
    render_data* surface;     // the surface holding the slot; null when not cached
    int32_t slot_y;           // the slot's first row in it; -1 when not cached
    uint8_t animated_bits;    // bit k: tile k is an animated tile slot
    uint8_t opaque_bits;      // bit k: tile k is opaque
    uint8_t blit_mode;        // 1 plain (all four opaque), 2 with colour key 0
};

struct SectionSlot {
    render_data* surface;
    int32_t y;
};

// 512 unless the game command line lowers it (-MAXCACHE128, 32, 8 or 2).
extern uint32_t max_cache_sections;
extern uint8_t section_cache_exists;
extern SectionCacheEntry* section_cache;
extern uint32_t section_cache_entries;
extern render_data** section_surfaces;
extern uint32_t section_surface_count;
// The stack of free slots and its height; section_slot_count is every slot the cache got.
extern SectionSlot* section_slots;
extern uint32_t free_section_slots;
extern uint32_t section_slot_count;
// Eight 32 x 32 slots for the quarter tiles of the tile-fragment particles.
extern render_data* tile_slot_surface;
extern int32_t tile_slot_tags[8];
extern uint32_t next_tile_slot;
// The millisecond clock, read once per accelerated view.
extern uint32_t cache_time;

// On an exclusive full screen that can blit, with the "Hardware Acceleration"
// setting on, the tile layers are drawn through the cache.
bool AcceleratedRoadInUse();
// Does nothing when the cache exists. Ends the program when not even the
// fragments' 256 x 32 surface can be had.
void CreateSectionCache();
void FreeSectionCache();
// All layers of the view of player, with their sprites, into the locked back buffer.
void DrawLayersAccelerated(int32_t player);
// Redraws the squares of the group's slot whose tile values changed; -1 when
// the group is not cached. The mask is not used: all four tiles are compared.
int32_t RefreshSection(uint32_t group, uint32_t mask);
// For the scenery code after it rewrote a group's tiles: refreshes the group
// while the cache exists and the accelerated road is in use.
void RefreshSectionIfCached(uint32_t group, uint32_t mask);
// A 16 x 16 quarter of a tile (quarter bit 0 right half, bit 1 lower half)
// with its top-left corner at view pixel (x, y); the tile-fragment particles use it.
void DrawTileFragment(int32_t x, int32_t y, uint32_t tile, uint32_t quarter);

// Animated tiles: each plays its expanded sequence from the millisecond clock
// and makes its slot an alias of the tile it shows, so the drawers, the
// occlusion pass and the collision code see the current frame unawares.
#include "platform/platform.h"
#include "render/animated_tiles.h"
#include "render/tile_layers.h"
#include "resources/resources.h"

static_assert(sizeof animated_tile_frame / sizeof animated_tile_frame[0] == kMaxAnimatedTiles);

uint16_t animated_tile_frame[131];

void StepAnimatedTiles() {
    // Wall-clock time, not game ticks: a sequence keeps its speed whatever the frame rate.
    uint32_t ms = f_ms_since_start();
    for (uint32_t i = 0; i < animated_tile_count; ++i) {
        const AnimatedTileSteps& sequence = animated_tile_steps[i];
        if (!sequence.steps || sequence.count == 0) continue;
        uint32_t speed = level_info.animated[i].speed;
        uint32_t k = speed * ms / 1000 % sequence.count;
        uint32_t v = sequence.steps[k];
        uint32_t mirrored = v | kMirroredTile;
        uint32_t s = first_animated_tile + i;
        animated_tile_frame[i] = static_cast<uint16_t>(v);
        // Types of mirrored values lie in the 1024 bytes after the plain ones.
        tile_types[s] = tile_types[v];
        tile_images[s] = tile_images[v];
        tile_images[s + kMirroredTile] = tile_images[mirrored];
        tile_transparency[s] = tile_transparency[v];
        tile_transparency[s + kMirroredTile] = tile_transparency[mirrored];
        tile_masks[s] = tile_masks[v];
        tile_masks[s + kMirroredTile] = tile_masks[mirrored];
        tileset.opaque[s] = tileset.opaque[v];
        tile16_copies[s] = tile16_copies[v];
        tile16_copies[s + kMirroredTile] = tile16_copies[mirrored];
    }
}

uint16_t GetAnimatedTileFrame(uint32_t tile, uint32_t step) {
    if (tile < first_animated_tile || tile - first_animated_tile >= animated_tile_count) return 0;
    const AnimatedTileSteps& sequence = animated_tile_steps[tile - first_animated_tile];
    if (!sequence.steps || sequence.count == 0) return 0;
    uint32_t last = sequence.count - 1;
    return sequence.steps[step < last ? step : last];
}

uint32_t GetAnimatedTileLastIndex(uint32_t tile) {
    if (tile < first_animated_tile || tile - first_animated_tile >= animated_tile_count) return 0;
    uint32_t count = animated_tile_steps[tile - first_animated_tile].count;
    return count ? count - 1 : 0;
}

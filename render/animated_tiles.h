// Animated tiles.
#pragma once
#include <cstdint>

// Per animated tile, the tile value it shows now.
extern uint16_t animated_tile_frame[131];
// Shows every animated tile's step for the millisecond clock, through its
// slot's entries in the tileset's tables, tile_types and tile16_copies.
void StepAnimatedTiles();
// The tile value at step of animated tile number tile (clamped to the last
// step); 0 for a tile number that is not an animated tile.
uint16_t GetAnimatedTileFrame(uint32_t tile, uint32_t step);
// The index of the tile's last step; 0 for a tile number that is not animated.
uint32_t GetAnimatedTileLastIndex(uint32_t tile);

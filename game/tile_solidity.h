// Tile solidity: the main layer's mask tested at points and runs.
#pragma once
#include <cstdint>

// Event type of the last non-empty main-layer tile a solidity test looked at.
extern uint32_t last_touched_event;
// Per event type 0..31: 0 = HorizontalRunSolidFiltered passes through the tile.
extern const int32_t pass_event_flags[32];
// The main layer's mask pixel at (x, y) (16.16): 1 solid, 0 clear or an empty
// tile, -2 outside the level.
int32_t IsSolidAt(int32_t x, int32_t y);
// The same, but tiles with event 1, 3 or 4 are clear.
int32_t IsSolidAtSkippingPassTiles(int32_t x, int32_t y);
// 1 when a pixel of the run from x to x + length (whole pixels) on row y is solid.
int32_t HorizontalRunSolid(int32_t x, int32_t length, int32_t y);
// The same, passing through tiles whose event has a 0 in pass_event_flags.
int32_t HorizontalRunSolidFiltered(int32_t x, int32_t length, int32_t y);
// 1 + the distance down from (x, y) to the first solid pixel of the column,
// limit + 1 when none lies within limit, 0 for a column outside the level.
int32_t FreeVerticalRun(int32_t x, int32_t y, int32_t limit);
// Lets the object fall in 4 px steps until its frame's bottom centre is
// solid: 1 on the floor, 0 fell out of the level, -2 the point left it.
int32_t DropObjectToFloor(int slot);
// Puts the object, 15 px up, down onto the floor pixel by pixel: 1 on the
// floor, -2 the test point left the level, 0 reached the level's bottom.
int32_t PlaceObjectOnFloor(int slot);
// The tile value (flags included) at a main-layer tile; 0 where the map holds nothing.
uint32_t MainLayerTileAt(uint32_t column, uint32_t row);

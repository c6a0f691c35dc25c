// The local players' views on the screen and the light cells behind them.
#pragma once
#include <cstdint>

// Size of every local player's view.
extern int32_t viewport_width;
extern int32_t viewport_height;
// Even number of pixels by which the view drawer shrinks each view.
extern int32_t view_inset;
// Local players shown on this machine, 1..4.
extern int32_t local_player_count;
// The light cells, one byte per 8 x 8 pixels, 64 = unchanged.
constexpr int32_t kLightGridRows = 70;
constexpr int32_t kLightGridPitch = 128;
extern uint8_t light_grid_store[kLightGridRows * kLightGridPitch];

// Views for local_player_count players on the open screen (halves split as
// level_state.split_vertical says, quarters for three or four), each
// player's view origins, and the light cells filled with the ambient levels.
void LayoutViewports();

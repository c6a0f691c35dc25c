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

// What a new video mode asks of the tiers above: the views laid out again
// (LayoutViewports, game/local_views.h). program/render_hooks.cpp points
// the entry there; null does nothing.
struct VideoModeHooks {
    void (*layout_viewports)();
};
extern VideoModeHooks video_mode_hooks;

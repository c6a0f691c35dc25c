// Drawing the tile layers of one view.
#pragma once
#include <cstdint>

#include "render/render_types.h"

// The view being drawn (set by DrawTileLayers): size, top-left frame pixel, player.
extern int32_t view_width;
extern int32_t view_left;
extern int32_t view_top;
extern int32_t view_player;
// The grid tables hold views up to this size.
constexpr int32_t kMaxTileView = 640;
constexpr int32_t kMaxTileViewHeight = 960;
// Per layer, where the grid's first cell lies relative to the view: 0..-127, 0..-31.
extern int32_t layer_offset_x[kLayerCount];
extern int32_t layer_offset_y[kLayerCount];
// Per grid tile, bit 31 - n set: tile row n can be seen and is drawn.
extern uint32_t layer_vis[kLayerCount][kGridRows][kGridSections * kSectionTiles];

// Draws the layers of one view (rectangle in frame pixels, less view_inset)
// into render_target, farthest first, each followed by its sprites.
void DrawTileLayers(int32_t player, const ViewRect& view);
// What the tile drawer keeps between frames forgotten: which tiles' row
// masks match their run lists (the records may be gone) and which views
// found no covered sprites lately. ForgetOcclusion calls it.
void ForgetTileDrawMemory();
// The software road for an 8-bit or a 16-bit frame whose pixel (0, 0) is frame.
void DrawTileLayers8(uint8_t* frame, int32_t pitch);
void DrawTileLayers16(uint8_t* frame, int32_t pitch);

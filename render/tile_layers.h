// The level's tile layers and their parallax, and the 16-bit tile copies.
#pragma once
#include <cstdint>

#include "render/render_types.h"

// Bits of a layer's flags word in the level.
constexpr uint32_t kLayerWrapX = 1;        // repeats horizontally
constexpr uint32_t kLayerWrapY = 2;        // repeats vertically
constexpr uint32_t kLayerAnchorBottom = 4; // bottom of the reference screen (without kLayerWrapY)
constexpr uint32_t kLayerTextured = 8;     // drawn as the textured background
constexpr uint32_t kLayerLightDots = 16;   // light dots over it (layer 7's bit only)

// The level's layer settings, taken over by SetupLayersFromLevel.
extern uint8_t layer_wrap_x[kLayerCount];
extern uint8_t layer_wrap_y[kLayerCount];
extern uint8_t layer_anchor_bottom[kLayerCount];
extern uint8_t layer_textured[kLayerCount];
extern uint8_t layer_light_dots[kLayerCount];
extern uint8_t layer_has_tiles[kLayerCount]; // 0: never drawn, never occludes
extern uint32_t layer_width[kLayerCount];    // in tiles
extern uint32_t layer_groups_per_row[kLayerCount];
extern uint32_t layer_height[kLayerCount];
extern int32_t layer_x_speed[kLayerCount];   // 16.16 factor of the camera's motion
extern int32_t layer_y_speed[kLayerCount];
// For the view being drawn: the layer pixel (16.16) at the view's top-left corner.
extern int32_t layer_x[kLayerCount];
extern int32_t layer_y[kLayerCount];
// Per layer, the group indexes a view can show, filled by the layer drawing
// and emptied with each new level.
extern uint32_t layer_grid[kLayerCount][kGridRows][kGridSections];

void SetupLayersFromLevel();
// Sets layer_x and layer_y of layers 0 to 6 for the view of player, whose
// camera (16.16 world position of the view's top-left) is camera_x, camera_y.
void ComputeLayerPositions(int player, int32_t camera_x, int32_t camera_y, const ViewRect& view);

// Per tile value, its 16-bit copy (1024 pixels, rows of 32) or null. An
// animated tile slot and the tile it showed may share one copy.
extern uint16_t* tile16_copies[2048];
// Makes the 16-bit copy of a tile value with the current palette.
void MakeTile16(uint32_t value);
// Drops every 16-bit copy (the palette or the pixel format changed).
void DiscardTile16Copies();
// The textured background's texture from the top-left 8 x 8 tiles of the
// layers flagged textured.
void BuildBackgroundTexture();

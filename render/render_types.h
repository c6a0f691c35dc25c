// The tile layers and views as every drawing file counts them.
#pragma once
#include <cstdint>

// Eight layers: 0 the nearest (drawn last), 3 the main layer the game plays
// on, 7 the farthest, which never scrolls.
constexpr int kLayerCount = 8;
constexpr int kMainLayer = 3;
// A layer's grid of the groups a view can show: 32 rows of 8 cells. A group,
// four tiles side by side, is drawn as a section of 128 x 32 pixels.
constexpr int kGridRows = 32;
constexpr int kGridSections = 8;
constexpr int kSectionTiles = 4;

// A view in frame pixels.
struct ViewRect {
    int32_t left, top, right, bottom;
};

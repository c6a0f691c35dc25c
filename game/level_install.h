// Putting a level and a tileset that their readers have checked into play,
// and forgetting the level's objects when its memory goes. The readers reach
// these through level_install_hooks and game_resource_reset_hooks
// (resources/resources.h); program/resource_hooks.cpp points those here.
#pragma once
#include <cstdint>

struct LevelRecord;
struct TilesetRecord;

// level_info, the level tables, the renderer's layers, the event map, and the
// level state a new level starts from.
void InstallLevel(const LevelRecord& record);
// The tile tables, then the tileset's palette becomes the game palette and its
// colour tables and background texture are built.
void InstallTileset(const TilesetRecord& record);
// The object array and the event map, which lay in memory pool 0, to none.
void ForgetLevelObjects();

// The game's constants that every subsystem shares: the game modes, and
// (platform/game_units.h) the units, the tick rate and the player count. The
// object types are named in game/object_types.h, the tile events in
// game/tile_events.h.
#pragma once
#include <cstdint>

#include "platform/game_units.h"

// The values of game_mode.
constexpr int32_t kSinglePlayerMode = 0;
constexpr int32_t kCooperativeMode = 1;
constexpr int32_t kBattleMode = 2;
constexpr int32_t kRaceMode = 3;
constexpr int32_t kTreasureHuntMode = 4;
constexpr int32_t kCaptureTheFlagMode = 5;
// game_mode runs 0 .. kGameModeCount - 1.
constexpr int32_t kGameModeCount = kCaptureTheFlagMode + 1;

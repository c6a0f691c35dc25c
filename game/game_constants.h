// The game's units and counts that every subsystem shares: one pixel of a
// position, the tick rate, the number of player records and the game modes.
// The object types are named in game/object_types.h, the tile events in
// game/tile_events.h.
#pragma once
#include <cstdint>

// Positions, speeds and accelerations are 16.16 fixed point: one pixel is kPx.
constexpr int32_t kPx = 0x10000;

// The game runs this many ticks a second (game_ticks counts them); the
// game's times and durations are in ticks.
constexpr int32_t kGameTicksPerSecond = 70;

// Player records, and with them the views, remaps and per-player tables:
// player numbers run 0 .. kMaxPlayers - 1 (ids CREATOR_PLAYER + number).
constexpr int kMaxPlayers = 32;
// A player number from outside is masked into range with kMaxPlayers - 1.
static_assert((kMaxPlayers & (kMaxPlayers - 1)) == 0);

// The values of game_mode.
constexpr int32_t kSinglePlayerMode = 0;
constexpr int32_t kCooperativeMode = 1;
constexpr int32_t kBattleMode = 2;
constexpr int32_t kRaceMode = 3;
constexpr int32_t kTreasureHuntMode = 4;
constexpr int32_t kCaptureTheFlagMode = 5;
// game_mode runs 0 .. kGameModeCount - 1.
constexpr int32_t kGameModeCount = kCaptureTheFlagMode + 1;

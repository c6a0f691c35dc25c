// The game's units, counts and clock that every tier from the renderer up
// shares: one pixel of a position, the tick rate and the tick count, the
// number of player records. The game's own constants (the game modes) are in
// game/game_constants.h.
#pragma once
#include <cstdint>

// Positions, speeds and accelerations are 16.16 fixed point: one pixel is kPx.
constexpr int32_t kPx = 0x10000;

// The game runs this many ticks a second (game_ticks counts them); the
// game's times and durations are in ticks.
constexpr int32_t kGameTicksPerSecond = 70;
// Ticks since the game loop started; the loop advances it, the renderer's
// moving effects are timed by it.
extern int32_t game_ticks;

// Player records, and with them the views, remaps and per-player tables:
// player numbers run 0 .. kMaxPlayers - 1 (ids CREATOR_PLAYER + number).
constexpr int kMaxPlayers = 32;
// A player number from outside is masked into range with kMaxPlayers - 1.
static_assert((kMaxPlayers & (kMaxPlayers - 1)) == 0);

// The player's physics step and the routines it runs: tile collision,
// players against players, breaking scenery and the event under the centre.
#pragma once
#include <cstdint>

// One tick of physics for the player; the per-tick driver calls it first.
void MovePlayer(int player);
// Pushes players apart, stacks them and, in the fighting modes, lets them hurt
// each other; may change the proposed position (*nx, *ny).
void CollidePlayers(int player, int32_t* nx, int32_t* ny);
// One tick of dead reckoning for a player driven by the network.
void PredictRemotePlayer(int player);
// Smashes the destructible blocks the player at the proposed position runs,
// falls or attacks into.
void BreakScenery(int player, int32_t nx, int32_t ny);
// The rule of the event under the player's centre (the last step of MovePlayer).
void HandleCentreEvent(int player);

// Set by the "phqueltr" command: a carried player then passes through walls.
extern int32_t no_clip_mode;

// Sound ids of the movement code (index into the program's sound names).
namespace movement_sound {
constexpr int32_t kCommonFoew3 = 102;      // sCOMMON_FOEW3
constexpr int32_t kCommonLandpop = 127;    // sCOMMON_LANDPOP
constexpr int32_t kCommonNocoin = 135;     // sCOMMON_NOCOIN
constexpr int32_t kCommonWater = 175;      // sCOMMON_WATER
constexpr int32_t kFrogPell2Frog = 218;    // sFROG_PELL2FROG
constexpr int32_t kRuskSoundsYahoo = 421;  // sRUSKSOUNDS_YAHOO
} // namespace movement_sound

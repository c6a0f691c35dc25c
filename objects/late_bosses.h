// The late bosses: Gort and his homing fireballs, the robot and the scrap it
// sheds, Morov's scripted appearance around the robot, Devil Morov, and the
// sonic ship with its body, chain and missiles.
//
// They follow the common boss pattern (objects/boss_pattern.h): wait unseen
// for a player in the boss area, point the HUD bars at themselves while they
// live, and end the level when beaten.
#pragma once
#include <cstdint>

#include "game/records.h"
#include "resources/sound_ids.h"

// --- Behaviour procedures ------------------------------------------------------------------

// Gort (type 114) and the fireball he throws.
void GortBossBehaviour(int slot);
void GortBossFireballBehaviour(int slot);
// The robot (type 202) and the scrap each hit knocks off it.
void RobotBehaviour(int slot);
void RobotScrapBehaviour(int slot);
// Morov (type 201): arrives, sends in the robot, ends the level after it.
void MorovBehaviour(int slot);
// Devil Morov (type 200), the two-phase final boss.
void DevilMorovBehaviour(int slot);
// The sonic ship (type 235) and the companions it makes and drives.
void SonicShipBehaviour(int slot);
void SonicShipBodyBehaviour(int slot);
void SonicShipPartBehaviour(int slot);
void SonicShipMissileBehaviour(int slot);

// --- Steps the late bosses share ----------------------------------------------------------------

namespace late_bosses {

// The direction of (dx, dy) in 1024ths of a turn, 0 pointing right and 256
// down; 0 for no offset.
int32_t HeadingOf(int32_t dx, int32_t dy);
// counter + 1; when it reaches n: counter 0 and frame_index + 1. True on the
// ticks the frame stepped.
bool StepEvery(GameObject& o, int32_t n);
// Every active player gets the level text `text` in its level-text message
// slot for -duration ticks.
void ShowLevelText(int32_t text, int32_t duration);
// Every active player's camera glides to (x, y) and holds it there.
void PanCamerasTo(int32_t x, int32_t y);
// True when a player in the game has fired within the last 70 ticks.
bool AnyPlayerFiredLately();
// The next level's name becomes current_level_file and the level end starts
// in the mode; nothing when a level end is already on its way.
void StartLevelEnd(int32_t mode);

} // namespace late_bosses

// --- Sound ids the late bosses play -------------------------------------------------------------


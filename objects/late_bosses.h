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
#include "objects/sound_ids.h"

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

namespace sound_id {
constexpr int32_t GORTBOSS_BILLAPPEAR = 43;
constexpr int32_t GORTBOSS_FINGERSNAP = 44;
constexpr int32_t GORTBOSS_FIRE = 45;
constexpr int32_t GORTBOSS_FIRESTART = 46;
constexpr int32_t GORTBOSS_ZIP = 49;
constexpr int32_t DEVILMOROV_DRAGONFIRE = 181;
constexpr int32_t DEVILMOROV_FLAP = 182;
constexpr int32_t DEVILMOROV_FROG4 = 183;
constexpr int32_t DEVILMOROV_JUMPUP = 184;
constexpr int32_t DEVILMOROV_LAUGH = 185;
constexpr int32_t DEVILMOROV_PHASER2 = 186;
constexpr int32_t DEVILMOROV_STRECH2 = 187;
constexpr int32_t DEVILMOROV_STRECHTAIL = 188;
constexpr int32_t DEVILMOROV_STRETCH1 = 189;
constexpr int32_t DEVILMOROV_STRETCH3 = 190;
constexpr int32_t DEVILMOROV_WHISTLEDESCENDING2 = 191;
constexpr int32_t DEVILMOROV_WINGSOUT = 192;
constexpr int32_t ROBOT_BIG1 = 354;
constexpr int32_t ROBOT_BIG2 = 355;
constexpr int32_t ROBOT_CAN1 = 356;
constexpr int32_t ROBOT_CAN2 = 357;
constexpr int32_t ROBOT_HYDRO = 358;
constexpr int32_t ROBOT_HYDRO2 = 359;
constexpr int32_t ROBOT_HYDROFIL = 360;
constexpr int32_t ROBOT_IDLE1 = 361;
constexpr int32_t ROBOT_IDLE2 = 362;
constexpr int32_t ROBOT_METAL1 = 363; // 363..366
constexpr int32_t ROBOT_OPEN = 367;
constexpr int32_t ROBOT_POEP = 368;
constexpr int32_t ROBOT_POLE = 369;
constexpr int32_t ROBOT_SHOOT = 370;
constexpr int32_t ROBOT_STEP1 = 371; // 371..373
constexpr int32_t SONCSHIP_MISSILE2 = 400;
constexpr int32_t SONCSHIP_SCRAPE = 401;
constexpr int32_t SONCSHIP_SHIPLOOP = 402;
constexpr int32_t SONCSHIP_TARGETLOCK = 403;
constexpr int32_t COMMON_TELPORT2 = 176;
} // namespace sound_id

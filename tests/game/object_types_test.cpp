/*
 * Checks the built table of object templates against a listing of its rows kept as text.
 * ReferenceTemplates cuts the text into cells, turns behaviour and animation names into numbers
 * through the game's own lookups and yields one expected record per type, which the first test
 * compares with ObjectTypeTable. The other tests look at which slots stay without a behaviour,
 * which slots a builder writes, and how animation numbers arise. They share the globals
 * anim_set_first, level_state.difficulty and ObjectTypeTable; the first two must be set before
 * Build, as the templates take their values in.
 */
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_state.h"
#include "game/object_type_table.h"
#include "game/object_types.h"
#include "platform/platform.h"
#include "resources/resources.h"

namespace {

// The object types as the game's documentation lists them, one row per type
// or range: type | behaviour | kind | energy | points | anim | kill_anim |
// anim_set | other fields. The built table is checked against every row.
constexpr char kReferenceRows[] = R"(
| 1 | ShotBehaviour | 0x01 | 0 | 0 | AMMO+17 | AMMO+80 | 0 | speed_x 0x60000, accel_x 0x2000, light_type 2, strength 1, special AMMO+21, aux4 1, shot_lifetime 35 |
| 2 | BouncingShotBehaviour | 0x01 | 0 | 0 | AMMO+23 | AMMO+4 | 0 | speed_x 0x50000, speed_y 0x10000, accel_x 0x4000, accel_y 0x1770, light_type 2, strength 1, special AMMO+23, aux4 2, shot_lifetime 105 |
| 3 | ShotBehaviour | 0x01 | 0 | 0 | AMMO+27 | AMMO+82 | 0 | speed_x 0x60000, accel_x 0x2000, freeze 200, light_type 2, strength 2, special AMMO+31, aux4 3, shot_lifetime 35 |
| 4 | SeekerShotBehaviour | 0x01 | 0 | 0 | AMMO+37 | AMMO+5 | 0 | speed_x 0x20000, accel_x 0x4000, accel_y 0x100, light_type 2, strength 2, special AMMO+38, aux4 4, shot_lifetime 140 |
| 5 | MissileShotBehaviour | 0x01 | 0 | 0 | AMMO+45 | AMMO+3 | 0 | speed_x 0x10000, accel_x 0x3000, light_type 2, strength 2, special AMMO+53, aux4 5, shot_lifetime 40 |
| 6 | FlameShotBehaviour | 0x01 | 0 | 0 | AMMO+55 | - | 0 | speed_x 0x40000, accel_x 0x2000, strength 1, special AMMO+55, aux4 6, aux7 2, shot_lifetime 35 |
| 7 | ShotBehaviour | 0x01 | 0 | 0 | AMMO+60 | AMMO+80 | 0 | speed_x 0x20000, accel_x 0x2000, light_type 2, strength 2, special AMMO+64, aux4 8, shot_lifetime 35 |
| 8 | RingShotBehaviour | 0x01 | 0 | 0 | AMMO+81 | - | 0 | speed_x 0x40000, light_type 2, strength 1, special AMMO+81, aux7 2, shot_lifetime 35 |
| 9 | ShotBehaviour | 0x01 | 0 | 0 | AMMO+20 | AMMO+80 | 0 | speed_x 0x70000, accel_x 0x3000, light_type 1, strength 2, special AMMO+22, aux4 1, aux7 8, shot_lifetime 30 |
| 10 | PoweredBouncingShotBehaviour | 0x01 | 0 | 0 | AMMO+26 | AMMO+4 | 0 | speed_x 0x50000, speed_y 0x10000, accel_x 0x4000, accel_y 0x1770, light_type 2, strength 2, special AMMO+26, aux4 2, aux7 8, shot_lifetime 105 |
| 11 | WaveShotBehaviour | 0x01 | 0 | 0 | AMMO+30 | AMMO+82 | 0 | speed_x 0x70000, accel_x 0x3000, freeze 254, light_type 2, strength 2, special AMMO+32, aux4 3, aux7 8, shot_lifetime 30 |
| 12 | SeekerShotBehaviour | 0x01 | 0 | 0 | AMMO+42 | AMMO+5 | 0 | speed_x 0x18000, accel_x 0x4000, accel_y 0x100, light_type 2, strength 3, special AMMO+43, aux4 4, aux7 8, shot_lifetime 140 |
| 13 | MissileShotBehaviour | 0x01 | 0 | 0 | AMMO+50 | AMMO+3 | 0 | speed_x 0x18000, accel_x 0x3000, light_type 2, strength 2, special AMMO+51, aux4 5, aux7 8, shot_lifetime 35 |
| 14 | FlameShotBehaviour | 0x01 | 0 | 0 | AMMO+58 | - | 0 | speed_x 0x40000, accel_x 0x2000, strength 1, special AMMO+58, aux4 6, aux7 10, shot_lifetime 35 |
| 15 | ShotBehaviour | 0x01 | 0 | 0 | AMMO+63 | AMMO+80 | 0 | speed_x 0x40000, accel_x 0x4000, light_type 1, strength 3, special AMMO+65, aux4 8, aux7 8, shot_lifetime 35 |
| 16 | RingShotBehaviour | 0x01 | 0 | 0 | AMMO+81 | - | 0 | speed_x 0x40000, light_type 2, strength 1, special AMMO+81, aux7 2, shot_lifetime 35 |
| 17 | ShotBehaviour | 0x01 | 0 | 0 | AMMO+14 | - | 0 | speed_x 0x20000, accel_x 0x2000, light_type 2, strength 3, aux4 6, aux7 2, shot_lifetime 46 |
| 18 | DriftingShotBehaviour | 0x01 | 0 | 0 | AMMO+8 | - | 0 | speed_x 0x20000, accel_x 0x2000, light_type 1, strength 1, aux4 1, aux7 8, shot_lifetime 46 |
| 19 | ShotBehaviour | 0x01 | 0 | 0 | AMMO+11 | - | 0 | speed_x 0x20000, accel_x 0x2000, light_type 1, strength 3, aux4 1, aux7 8, shot_lifetime 46 |
| 21 | SmokeRingBehaviour | 0x08 | 0 | 0 | CATERPIL+6 | - | 20 | speed_x 0x10000, speed_y -0x8000, accel_y -0x100, hit_mode 1 |
| 22 | ShardBehaviour | 0x03 | 0 | 0 | - | - | 0 |  |
| 23 | OneShotEffectBehaviour | 0x03 | 0 | 0 | - | - | 0 | light_type 1 |
| 24 | FlyingDebrisBehaviour | 0x03 | 0 | 0 | - | - | 0 |  |
| 25 | TimedGemBehaviour | 0x05 | 0 | 100 | PICKUPS+35 | PICKUPS+86 | 0 | counter 560, hit_mode 1, direction 1, aux1 1 |
| 26 | ShortRangeHitBehaviour | 0x01 | 0 | 0 | - | - | 0 | speed_x 0x100000, accel_x 0x40000, light_type 6, light_intensity 127, strength 8, aux4 8, aux7 14 |
| 27 | UterusOrbitBehaviour | 0x38 | 3 | 0 | UTERUS+6 | AMMO+7 | 101 |  |
| 28 | CompanionBirdBehaviour | 0x08 | 127 | 0 | - | BIRD+5 | 8 | light_type 2, hit_mode 25, direction 1, aux1 -1 |
| 29 | BubbleBehaviour | 0x08 | 1 | 0 | COMMON+1 | - | 0 | hit_mode 9 |
| 33 | PickupBehaviour | 0x05 | 0 | 100 | AMMO+29 | PICKUPS+86 | 0 | direction 1, aux4 2 |
| 34 | PickupBehaviour | 0x05 | 0 | 100 | AMMO+25 | PICKUPS+86 | 0 | direction 1, aux4 1 |
| 35 | PickupBehaviour | 0x05 | 0 | 100 | AMMO+34 | PICKUPS+86 | 0 | direction 1, aux4 3 |
| 36 | PickupBehaviour | 0x05 | 0 | 100 | AMMO+49 | PICKUPS+86 | 0 | direction 1, aux4 4 |
| 37 | PickupBehaviour | 0x05 | 0 | 100 | AMMO+57 | PICKUPS+86 | 0 | aux4 5 |
| 38 | PickupBehaviour | 0x05 | 0 | 100 | AMMO+59 | PICKUPS+86 | 0 | direction 1, aux4 6 |
| 39 | PickupBehaviour | 0x05 | 0 | 100 | AMMO+62 | PICKUPS+86 | 0 | direction 1, aux4 7 |
| 40 | PickupBehaviour | 0x05 | 0 | 100 | AMMO+68 | PICKUPS+86 | 0 | direction 1, aux4 8 |
| 41 | TurtleShellBehaviour | 0x28 | 2 | 100 | TURTLE+4 | - | 99 | hit_mode 3 |
| 42 | VineBehaviour | 0x08 | 0 | 0 | VINE+0 | - | 102 | hit_mode 1, direction 1 |
| 43 | BombBehaviour | 0x08 | 0 | 0 | AMMO+1 | AMMO+81 | 0 | light_type 2, direction 1, shot_lifetime 105 |
| 44 | PickupBehaviour | 0x05 | 0 | 500 | PICKUPS+84 | PICKUPS+86 | 0 | direction 1 |
| 45 | PickupBehaviour | 0x05 | 0 | 1000 | PICKUPS+37 | PICKUPS+86 | 0 | direction 1 |
| 46 | CrateBehaviour | 0x28 | 2 | 100 | PICKUPS+5 | - | 0 | direction 1, special 1 |
| 47 | CrateBehaviour | 0x28 | 2 | 100 | PICKUPS+5 | - | 0 | direction 1, special 2 |
| 48 | CrateBehaviour | 0x28 | 2 | 100 | PICKUPS+5 | - | 0 | direction 1, special 3 |
| 49 | CrateBehaviour | 0x28 | 0 | 100 | PICKUPS+3 | - | 0 | hit_mode 3, direction 1, special -1 |
| 50 | CrateBehaviour | 0x28 | 0 | 100 | PICKUPS+3 | - | 0 | hit_mode 3, direction 1, special 2 |
| 51 | CrateBehaviour | 0x28 | 0 | 100 | PICKUPS+3 | - | 0 | hit_mode 3, direction 1, special 3 |
| 52 | CrateBehaviour | 0x28 | 5 | 100 | PICKUPS+5 | - | 0 | direction 1, special 5 |
| 53 | AmmoCrateBehaviour | 0x08 | 1 | 300 | PICKUPS+55 | AMMO+71 | 0 | direction 1, aux3 33, aux4 2 |
| 54 | AmmoCrateBehaviour | 0x08 | 1 | 300 | PICKUPS+54 | AMMO+71 | 0 | direction 1, aux3 34, aux4 1 |
| 55 | AmmoCrateBehaviour | 0x08 | 1 | 300 | PICKUPS+56 | AMMO+71 | 0 | direction 1, aux3 35, aux4 3 |
| 56 | AmmoCrateBehaviour | 0x08 | 1 | 300 | PICKUPS+57 | AMMO+71 | 0 | direction 1, aux3 36, aux4 4 |
| 57 | AmmoCrateBehaviour | 0x08 | 1 | 300 | PICKUPS+58 | AMMO+71 | 0 | direction 1, aux3 37, aux4 5 |
| 58 | TntBehaviour | 0x08 | 1 | 0 | AMMO+59 | AMMO+77 | 0 | light_type 1, aux4 7, shot_lifetime 255 |
| 59 | PickupGeneratorBehaviour | 0x08 | 30 | 0 | - | - | 0 | hit_mode 3 |
| 60 | SpringBehaviour | 0x08 | 0 | 0 | SPRING+5 | - | 0 | speed_y -0x180000, freeze 255, hit_mode 19 |
| 61 | PickupBehaviour | 0x05 | 0 | 200 | PICKUPS+29 | PICKUPS+86 | 0 | direction 1 |
| 62 | CrateBehaviour | 0x28 | 5 | 100 | PICKUPS+5 | - | 0 | direction 1, special 4 |
| 63 | PickupBehaviour | 0x05 | 0 | 100 | PICKUPS+35 | PICKUPS+86 | 0 | hit_mode 1, direction 1, aux1 1 |
| 64 | PickupBehaviour | 0x05 | 0 | 500 | PICKUPS+35 | PICKUPS+86 | 0 | hit_mode 1, direction 1, aux1 2 |
| 65 | PickupBehaviour | 0x05 | 0 | 1000 | PICKUPS+35 | PICKUPS+86 | 0 | hit_mode 1, direction 1, aux1 3 |
| 66 | PickupBehaviour | 0x05 | 0 | 100 | PICKUPS+35 | PICKUPS+86 | 0 | hit_mode 1, direction 1, aux1 4 |
| 67 | GemCrateBehaviour | 0x08 | 2 | 0 | PICKUPS+34 | PICKUPS+86 | 0 | hit_mode 8, direction 1, aux1 1 |
| 68 | BirdCageBehaviour | 0x28 | 127 | 300 | - | - | 8 | light_type 2, direction 1, aux1 -1 |
| 69 | CrateBehaviour | 0x28 | 0 | 100 | PICKUPS+3 | - | 0 | hit_mode 3, direction 1, special 1 |
| 70 | CrateBehaviour | 0x28 | 2 | 100 | PICKUPS+5 | - | 0 | direction 1, special -1 |
| 71 | MonitorBehaviour | 0x28 | 1 | 0 | PICKUPS+70 | AMMO+71 | 0 | direction 1 |
| 72 | PickupBehaviour | 0x05 | 0 | 200 | PICKUPS+21 | PICKUPS+86 | 0 | direction 1 |
| 73 | PickupBehaviour | 0x05 | 0 | 500 | PICKUPS+82 | PICKUPS+86 | 0 | direction 1 |
| 74-76 | MonitorBehaviour | 0x28 | 1 | 1000 | PICKUPS +31, +10, +51 | AMMO+71 | 0 | direction 1 |
| 79 | PickupBehaviour | 0x25 | 0 | 0 | PICKUPS+33 | PICKUPS+86 | 0 | direction 1 |
| 80 | PickupBehaviour | 0x25 | 0 | 2000 | PICKUPS+0 | PICKUPS+86 | 0 | light_type 7 |
| 81 | Event81Behaviour | 0x08 | 1 | 0 | PICKUPS+28 | - | 0 | hit_mode 8 |
| 83 | CheckpointBehaviour | 0x08 | 0 | 0 | PICKUPS+14 | - | 0 | hit_mode 8, direction 1 |
| 84 | BonusSignBehaviour | 0x28 | 0 | 0 | BONUS+1 | - | 11 | hit_mode 8, direction 1 |
| 85 | SpringBehaviour | 0x08 | 0 | 0 | SPRING+7 | - | 0 | speed_y -0x100000, hit_mode 17 |
| 86 | SpringBehaviour | 0x08 | 0 | 0 | SPRING+5 | - | 0 | speed_y -0x180000, hit_mode 17 |
| 87 | SpringBehaviour | 0x08 | 0 | 0 | SPRING+0 | - | 0 | speed_y -0x200000, hit_mode 17 |
| 88 | PickupBehaviour | 0x25 | 0 | 500 | PICKUPS+72 | PICKUPS+86 | 0 | direction 1 |
| 89-90 | PickupBehaviour | 0x25 | 0 | 0 | PICKUPS +87, +42 | PICKUPS+86 | 0 | direction 1 |
| 91 | SpringBehaviour | 0x08 | 0 | 0 | SPRING+8 | - | 0 | speed_x 0x100000, hit_mode 21 |
| 92 | SpringBehaviour | 0x08 | 0 | 0 | SPRING+6 | - | 0 | speed_x 0x180000, hit_mode 21 |
| 93 | SpringBehaviour | 0x08 | 0 | 0 | SPRING+1 | - | 0 | speed_x 0x200000, hit_mode 21 |
| 94 | MonitorBehaviour | 0x28 | 1 | 0 | PICKUPS+68 | AMMO+71 | 0 | direction 1 |
| 95 | CrateBehaviour | 0x28 | 0 | 250 | PICKUPS+52 | - | 0 | hit_mode 3, direction 1, special 6 |
| 96 | PickupBehaviour | 0x05 | 0 | 300 | PICKUPS+40 | PICKUPS+86 | 0 | direction 1 |
| 97 | PickupBehaviour | 0x05 | 0 | 100 | PICKUPS+22 | PICKUPS+86 | 0 | hit_mode 1, direction 1, aux1 1 |
| 98 | PickupBehaviour | 0x05 | 0 | 500 | PICKUPS+22 | PICKUPS+86 | 0 | hit_mode 1, direction 1, aux1 2 |
| 99 | PickupBehaviour | 0x05 | 0 | 1000 | PICKUPS+22 | PICKUPS+86 | 0 | hit_mode 1, direction 1, aux1 3 |
| 100 | WalkingEnemyBehaviour | 0x30 | 4 | 500 | GRELTURT+0 | AMMO+81 | 98 | speed_x 0x10000 |
| 101 | GrelBossBehaviour | 0x38 | 100 | 5000 | GRELBOSS+5 | AMMO+80 | 97 | speed_x 0x18000, hit_mode 3 |
| 102 | labrat | 0x30 | 1 | 200 | LABRAT+2 | AMMO+80 | 58 | speed_x 0x10000 |
| 103 | DragonBehaviour | 0x30 | 1 | 200 | DRAGON+1 | AMMO+80 | 32 |  |
| 104 | WalkingEnemyBehaviour | 0x30 | 1 | 100 | LIZARD+4 | AMMO+80 | 59 | speed_x 0x10000 |
| 105 | BumbleBeeBehaviour | 0x30 | 1 | 200 | BUMBEE+0 | AMMO+80 | 15 |  |
| 106 | RapierBehaviour | 0x30 | 2 | 300 | RAPIER+2 | AMMO+80 | 72 |  |
| 107 | SparkBehaviour | 0x30 | 1 | 100 | SPARK+0 | AMMO+80 | 84 |  |
| 108 | BatBehaviour | 0x30 | 1 | 100 | BAT+1 | AMMO+80 | 1 |  |
| 109 | SuckerBehaviour | 0x30 | 4 | 100 | SUCKER+6 | AMMO+80 | 95 | speed_x 0x10000 |
| 110 | CaterpillarBehaviour | 0x08 | 127 | 0 | CATERPIL+3 | - | 20 |  |
| 111 | CatBehaviour | 0x08 | 0 | 0 | CAT+2 | AMMO+81 | 18 | hit_mode 1 |
| 112 | Cat2Behaviour | 0x08 | 0 | 0 | CAT2+2 | AMMO+81 | 19 | hit_mode 1 |
| 113 | HatterBehaviour | 0x30 | 3 | 200 | HATTER+4 | AMMO+81 | 51 | speed_x 0x10000 |
| 114 | GortBossBehaviour | 0x38 | 120 | 3000 | GORTBOSS+4 | AMMO+80 | 7 | hit_mode 3 |
| 115 | SkeletonBehaviour | 0x38 | 3 | 200 | SKELETON+2 | AMMO+81 | 79 | speed_x 0x10000 |
| 116 | DogBehaviour | 0x38 | 3 | 200 | DOG+1 | AMMO+81 | 29 | speed_x 0x10000 |
| 117 | TurtleBehaviour | 0x38 | 1 | 100 | TURTLE+7 | AMMO+81 | 99 | speed_x 0x10000 |
| 118 | HelmoBehaviour | 0x30 | 1 | 100 | HELMO+1 | AMMO+80 | 52 | speed_x 0x10000 |
| 120 | DemonBehaviour | 0x30 | 2 | 100 | DEMON+2 | AMMO+81 | 24 | speed_x 0x10000 |
| 123 | DragonflyBehaviour | 0x30 | 1 | 200 | DRAGFLY+0 | AMMO+80 | 31 |  |
| 124 | MonkeyBehaviour | 0x30 | 3 | 200 | MONKEY+6 | AMMO+80 | 63 |  |
| 125 | FatChkBehaviour | 0x30 | 3 | 200 | FATCHK+1 | AMMO+80 | 40 | speed_x 0x10000 |
| 126 | FencerBehaviour | 0x38 | 3 | 400 | FENCER+1 | AMMO+80 | 41 |  |
| 127 | FishBehaviour | 0x30 | 1 | 100 | FISH+1 | AMMO+80 | 42 |  |
| 128 | MothBehaviour | 0x08 | 0 | 0 | MOTH+3 | - | 64 | hit_mode 1 |
| 129 | SteamJetBehaviour | 0x28 | 0 | 0 | STEAM+0 | - | 93 | hit_mode 1 |
| 130 | RollingRockBehaviour | 0x68 | 0 | 0 | ROCK+0 | - | 75 |  |
| 131 | MonitorBehaviour | 0x08 | 1 | 1000 | PICKUPS+60 | AMMO+71 | 0 | direction 1 |
| 132 | MonitorBehaviour | 0x08 | 1 | 1000 | PICKUPS+61 | AMMO+71 | 0 | direction 1, aux4 1 |
| 133 | MonitorBehaviour | 0x08 | 1 | 1000 | PICKUPS+62 | AMMO+71 | 0 | direction 1, aux4 2 |
| 134 | MonitorBehaviour | 0x08 | 1 | 1000 | PICKUPS+63 | AMMO+71 | 0 | direction 1, aux4 3 |
| 135 | MonitorBehaviour | 0x08 | 1 | 1000 | PICKUPS+64 | AMMO+71 | 0 | direction 1, aux4 4 |
| 136 | MonitorBehaviour | 0x08 | 1 | 1000 | PICKUPS+65 | AMMO+71 | 0 | direction 1, aux4 5 |
| 137-138 | PinballPaddleBehaviour | 0x0B | 0 | 0 | PINBALL +4, +5 | - | 68 | hit_mode 1 |
| 139-140 | PinballBumperBehaviour | 0x08 | 0 | 500 | PINBALL +1, +3 | - | 68 | hit_mode 1 |
| 141 | PickupBehaviour | 0x05 | 0 | 50 | PICKUPS+1 | PICKUPS+86 | 0 | direction 1 |
| 142 | PickupBehaviour | 0x05 | 0 | 50 | PICKUPS+2 | PICKUPS+86 | 0 | direction 1, shot_lifetime 35 |
| 143-147 | PickupBehaviour | 0x05 | 0 | 50 | PICKUPS +16, +71, +74, +79, +81 | PICKUPS+86 | 0 | direction 1 |
| 148 | StaticLightBehaviour | 0x08 | 0 | 0 | - | - | 0 | light_type 3, hit_mode 1, light_intensity 20 |
| 149 | PulsingLightBehaviour | 0x08 | 0 | 0 | - | - | 0 | light_type 3, hit_mode 1 |
| 150 | FireSoundBehaviour | 0x08 | 0 | 0 | - | - | 0 | light_type 4, hit_mode 1 |
| 151 | QueenBehaviour | 0x38 | 100 | 2000 | QUEEN+3 | - | 71 | hit_mode 11 |
| 152 | FloatSuckerBehaviour | 0x38 | 4 | 200 | SUCKER+4 | AMMO+80 | 95 | speed_x 0x10000 |
| 153 | BridgeBehaviour | 0x48 | 0 | 0 | - | - | 13 | hit_mode 9 |
| 154-182 | PickupBehaviour | 0x05 | 0 | 50 | PICKUPS +48, +50, +89, +92, +73, +38, +49, +26, +23, +20, +75, +53, +76, +12, +25, +24, +18, +13, +19, +43, +11, +77, +32, +17, +80, +88, +91, +39, +15 | PICKUPS+86 | 0 | direction 1 |
| 183 | FloatLizardBehaviour | 0x38 | 4 | 200 | LIZARD+2 | AMMO+80 | 59 | speed_x 0x10000 |
| 184 | MonkeyBehaviour | 0x30 | 3 | 300 | MONKEY+2 | AMMO+80 | 63 | aux4 1 |
| 185 | DestructSceneryBehaviour | 0x28 | 0 | 50 | DESTSCEN+0 | - | 25 | hit_mode 3 |
| 186 | DestructSceneryBehaviour | 0x28 | 0 | 200 | DESTSCEN+0 | - | 25 | hit_mode 3 |
| 187 | DestructSceneryBehaviour | 0x28 | 0 | 0 | DESTSCEN+0 | - | 25 | hit_mode 3 |
| 188 | DestructSceneryBehaviour | 0x28 | 0 | 50 | DESTSCEN+0 | - | 25 | hit_mode 3 |
| 189 | GemStashBehaviour | 0x28 | 0 | 0 | DESTSCEN+0 | - | 25 | hit_mode 1 |
| 190 | RavenBehaviour | 0x30 | 2 | 300 | RAVEN+1 | AMMO+80 | 73 |  |
| 191 | TubeTurtleBehaviour | 0x38 | 2 | 200 | TUBETURT+0 | AMMO+80 | 96 | speed_x 0x20000 |
| 192 | GemRingBehaviour | 0x28 | 0 | 1000 | GEMRING+0 | - | 48 | hit_mode 1 |
| 193 | FallingPoleBehaviour | 0x68 | 0 | 0 | SMALTREE+0 | - | 80 |  |
| 194 | AmbientSoundBehaviour | 0x08 | 0 | 0 | - | - | 0 |  |
| 195 | UterusBehaviour | 0x38 | 100 | 3000 | UTERUS+2 | - | 101 | hit_mode 3 |
| 196 | UterusWalkerBehaviour | 0x30 | 3 | 300 | UTERUS+7 | AMMO+81 | 101 | speed_x 0x10000 |
| 197 | WitchBehaviour | 0x30 | 30 | 1000 | WITCH+2 | WITCH+1 | 108 |  |
| 198 | RockTurtleBehaviour | 0x38 | 100 | 2000 | ROCKTURT+1 | AMMO+80 | 76 | hit_mode 3 |
| 199 | BromBehaviour | 0x38 | 60 + 32 x difficulty | 4000 | BROM+0 | AMMO+80 | 14 | hit_mode 3 |
| 200 | DevilMorovBehaviour | 0x38 | 100 | 10000 | DEVILMOROV+8 | AMMO+80 | 27 | hit_mode 11, aux1 200 |
| 201 | MorovBehaviour | 0x38 | 50 | 4000 | MOROV+1 | - | 26 | hit_mode 3 |
| 202 | RobotBehaviour | 0x38 | 100 | 2000 | ROBOT+3 | - | 74 | speed_x 0x10000 |
| 203 | FallingPoleBehaviour | 0x68 | 0 | 0 | CARROTPOLE+0 | - | 17 |  |
| 204 | FallingPoleBehaviour | 0x68 | 0 | 0 | PSYCHPOLE+0 | - | 70 |  |
| 205 | FallingPoleBehaviour | 0x68 | 0 | 0 | DIAMPOLE+0 | - | 28 |  |
| 209 | PlatformBehaviour | 0x08 | 30 | 0 | FRUITPLAT+0 | FRUITPLAT+1 | 47 | hit_mode 3 |
| 210 | PlatformBehaviour | 0x08 | 30 | 0 | BOLLPLAT+0 | BOLLPLAT+1 | 10 | hit_mode 3 |
| 211 | PlatformBehaviour | 0x08 | 30 | 0 | GRASSPLAT+0 | GRASSPLAT+1 | 50 | hit_mode 3 |
| 212 | PlatformBehaviour | 0x08 | 30 | 0 | PINKPLAT+0 | PINKPLAT+1 | 69 | hit_mode 3 |
| 213 | PlatformBehaviour | 0x08 | 30 | 0 | SONICPLAT+0 | SONICPLAT+1 | 83 | hit_mode 3 |
| 214 | PlatformBehaviour | 0x08 | 10 | 0 | SPIKEPLAT+0 | SPIKEPLAT+1 | 91 | hit_mode 3 |
| 215 | PlatformBehaviour | 0x08 | 8 | 0 | SPIKEBOLL+0 | SPIKEBOLL+1 | 89 | hit_mode 3 |
| 216 | ObjectGeneratorBehaviour | 0x08 | 30 | 0 | - | - | 0 | hit_mode 3 |
| 217 | UnaBehaviour | 0x08 | 30 | 0 | UNA+1 | - | 37 | hit_mode 9 |
| 218 | BubblerBehaviour | 0x08 | 1 | 0 | COMMON+1 | - | 0 | hit_mode 9 |
| 219 | MonitorBehaviour | 0x08 | 1 | 1000 | - | AMMO+71 | 0 | direction 1, aux4 6 |
| 220 | MonitorBehaviour | 0x08 | 1 | 1000 | PICKUPS+66 | AMMO+71 | 0 | direction 1, aux4 7 |
| 221 | MonitorBehaviour | 0x08 | 1 | 1000 | PICKUPS+67 | AMMO+71 | 0 | direction 1, aux4 8 |
| 223 | SpikeBall3DBehaviour | 0x08 | 8 | 0 | SPIKEBOLL3D+0 | SPIKEBOLL3D+1 | 90 | hit_mode 3 |
| 224 | (none) | 0 | 0 | 0 | - | - | 0 |  |
| 225 | f_nullsub_2 | 0x30 | 1 | 100 | BEES+0 | AMMO+80 | 3 |  |
| 226 | CopterBehaviour | 0x28 | 4 | 0 | LIZARD+3 | AMMO+80 | 59 | hit_mode 25 |
| 228 | PickupBehaviour | 0x05 | 0 | 0 | PICKUPS+87 | PICKUPS+86 | 0 | direction 1 |
| 229 | FallingPoleBehaviour | 0x68 | 0 | 0 | JUNGLEPOLE+0 | - | 57 |  |
| 230 | CoinWarpBehaviour | 0x08 | 0 | 0 | - | - | 0 | hit_mode 25, direction 1 |
| 231 | PushableBlockBehaviour | 0x08 | 32 | 0 | BIGROCK+0 | AMMO+81 | 5 | hit_mode 19, direction 1 |
| 232 | PushableBlockBehaviour | 0x08 | 32 | 0 | BIGBOX+0 | AMMO+81 | 4 | hit_mode 19, direction 1 |
| 234 | TriggerScenery | 0x08 | 0 | 0 | - | - | 0 | hit_mode 3 |
| 235 | SonicShipBehaviour | 0x38 | 80 | 3000 | SONCSHIP+3 | - | 82 | hit_mode 3 |
| 236 | ButterflyBehaviour | 0x30 | 1 | 10 | BUTTERFLY+0 | - | 16 |  |
| 237 | BeeSwarmBehaviour | 0x30 | 1 | 200 | BEEBOY+0 | AMMO+80 | 2 |  |
| 238 | SnowGeneratorBehaviour | 0x08 | 1 | 0 | - | - | 81 |  |
| 241 | TwillBehaviour | 0x30 | 100 | 2000 | TWILL+6 | AMMO+80 | 100 |  |
| 243 | FloatingPickupBehaviour | 0x25 | 0 | 0 | PICKUPS+36 | PICKUPS+86 | 0 | speed_x 0x1, direction 1 |
| 244 | FlagBaseBehaviour | 0x08 | 127 | 2000 | FLAG+7 | FLAG+7 | 43 | hit_mode 9 |
)";

// Set s starts at animation 1000 + 100 s, so every SET+offset has its own value.
uint32_t FirstAnim(int set) { return 1000 + 100 * set; }

// Cuts text at the separator and keeps empty parts in the middle, which holds the columns in
// place. A row begins with a bar, so its first part is empty and the type lands in c[1]. Text
// after the last separator becomes a part only if there is some, so the closing bar adds no cell
// and an empty string gives no parts at all.
std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by)) parts.push_back(part);
    return parts;
}

// Strips spaces alone, not tabs or line ends. Text made of nothing but spaces makes both searches
// fail, and the check on a then avoids a substr that starts past the end, which would throw.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Looks the name up in the game's own list, so the position found is the index that anim_set_first
// uses; AMMO, for one, is set 0. An unknown name fails the test but still returns 0, so the other
// rows go on being checked while this one reads as AMMO.
int SetNumber(const std::string& name) {
    for (uint32_t s = 0; s < kAnimSetCount; ++s)
        if (name == anim_set_names[s]) return static_cast<int>(s);
    ADD_FAILURE() << "no set " << name;
    return 0;
}

// "SET+n" or "-".
int32_t AnimValue(const std::string& text) {
    // A dash means no animation and is stored as 0, the value of an untouched field. FirstAnim
    // starts at 1000, so in the expected records a real animation cannot be taken for none.
    if (text == "-") return 0;
    size_t plus = text.find('+');
    // Text before the plus names the set, and the number after it counts from the set's start:
    // AMMO+17 gives 1000 + 100 * 0 + 17 = 1017. Starts lie 100 apart and the highest offset in the
    // rows is 92, so two sets cannot yield the same number. An offset of 100 or more in a new row
    // would need a wider step.
    return static_cast<int32_t>(FirstAnim(SetNumber(Trim(text.substr(0, plus)))) + std::stoi(text.substr(plus + 1)));
}

// Base 0 lets the prefix decide, so 0x60000, -0x8000 and 560 can all be read here; a leading zero
// would make a number octal. Reading stops at the first character that does not fit, so the energy
// cell of type 199 would come out as a plain 60, and ReferenceTemplates has to catch it first.
int32_t Number(const std::string& text) { return static_cast<int32_t>(std::stol(text, nullptr, 0)); }

// Goes from name to code, the reverse of FindBehaviour, by trying the codes of a span and noting
// the names that come back. The map is built at the first call and kept. The text (none) is the
// listing's way to write Behaviour::None and is handled before the map is asked.
Behaviour BehaviourNamed(const std::string& name) {
    if (name == "(none)") return Behaviour::None;
    // Every code but the empty procedure's lies on a 16-byte step of this span.
    static const std::map<std::string, Behaviour> by_name = [] {
        std::map<std::string, Behaviour> m;
        // Both ends are included, so (0xFFF6E7F0 - 0xFFF49D30) / 16 + 1 = 9389 codes are tried. A
        // code without an entry gives null and is passed over. The end is far enough below the top
        // of uint32_t that adding 16 cannot wrap round and make the loop endless.
        for (uint32_t code = 0xFFF49D30; code <= 0xFFF6E7F0; code += 16)
            if (const BehaviourEntry* e = FindBehaviour(code)) m[e->name] = e->code;
        // This code lies off the 16-byte steps, so the loop misses it. Another behaviour outside
        // the steps or the span would need a line like this, or its rows would end at the failure
        // below.
        m["f_nullsub_2"] = Behaviour::f_nullsub_2;
        return m;
    }();
    auto found = by_name.find(name);
    if (found == by_name.end()) {
        ADD_FAILURE() << "no behaviour " << name;
        return Behaviour::None;
    }
    return found->second;
}

// Writes one entry of the last column into the record. The branches cover the field names the rows
// use; a row with a further field needs a branch here, and until then the last one fails the test
// rather than let the value go missing. Byte-sized fields are cast, so their values must fit:
// freeze takes up to 255 and direction, being signed, up to 127. In special, a plus sign marks an
// animation such as AMMO+21, stored as 1021, while -1 or 5 is a plain number.
void SetField(GameObject* o, const std::string& name, const std::string& value) {
    if (name == "speed_x") o->speed_x = Number(value);
    else if (name == "speed_y") o->speed_y = Number(value);
    else if (name == "accel_x") o->accel_x = Number(value);
    else if (name == "accel_y") o->accel_y = Number(value);
    else if (name == "counter") o->counter = Number(value);
    else if (name == "freeze") o->freeze = static_cast<uint8_t>(Number(value));
    else if (name == "light_type") o->light_type = static_cast<uint8_t>(Number(value));
    else if (name == "hit_mode") o->hit_mode = static_cast<uint8_t>(Number(value));
    else if (name == "light_intensity") o->light_intensity = static_cast<uint8_t>(Number(value));
    else if (name == "direction") o->direction = static_cast<int8_t>(Number(value));
    else if (name == "strength") o->strength = Number(value);
    else if (name == "special") o->special = value.find('+') != std::string::npos ? AnimValue(value) : Number(value);
    else if (name == "aux1") o->aux1 = Number(value);
    else if (name == "aux3") o->aux3 = Number(value);
    else if (name == "aux4") o->aux4 = Number(value);
    else if (name == "aux7") o->aux7 = Number(value);
    else if (name == "shot_lifetime") o->shot_lifetime = static_cast<uint8_t>(Number(value));
    else ADD_FAILURE() << "unknown field " << name;
}

struct Expected {
    int type;
    GameObject record;
};

// Parses the listing anew for a difficulty, since the energy of type 199 is the one cell that
// depends on it. The animations here come from FirstAnim, not from anim_set_first, so the caller
// must have filled anim_set_first with the same function before building the table it compares.
std::vector<Expected> ReferenceTemplates(int difficulty) {
    std::vector<Expected> out;
    for (const std::string& line : Split(kReferenceRows, '\n')) {
        // The raw string starts with a line break, so the first line is empty and has no cells to
        // index.
        if (Trim(line).empty()) continue;
        std::vector<std::string> c = Split(line, '|');
        for (std::string& s : c) s = Trim(s);
        // c[0] is the empty text before the first bar.
        int first = 0, last = 0;
        size_t dash = c[1].find('-');
        // For 74-76 the dash is at 2, so first is 74 and last 76. Without a dash, substr up to
        // npos takes the whole cell and last equals first.
        first = std::stoi(c[1].substr(0, dash));
        last = dash == std::string::npos ? first : std::stoi(c[1].substr(dash + 1));
        // A range names one anim offset per type: "SET +a, +b, ...".
        std::vector<std::string> anims;
        if (first != last) {
            // The cell PICKUPS +31, +10, +51 divides at its first space into the set and the
            // offset list. An offset loses its padding and its plus and is joined to the set
            // again, giving PICKUPS+31, PICKUPS+10 and PICKUPS+51, the form AnimValue reads.
            size_t space = c[6].find(' ');
            std::string set = c[6].substr(0, space);
            for (const std::string& offset : Split(c[6].substr(space + 1), ','))
                anims.push_back(set + "+" + Trim(offset).substr(1));
        }
        // Ties the length of the list to the range: 154-182 needs 29 offsets. The loop below takes
        // them by position, so one left out would shift the animations of the types after it.
        EXPECT_EQ(anims.size(), first == last ? 0u : size_t(last - first + 1)) << line;
        for (int t = first; t <= last; ++t) {
            // Starts zeroed, so a field the row does not name is expected to be 0 in the built
            // table. That includes type and frame: a template does not carry its own number.
            GameObject o{};
            o.proc = BehaviourNamed(c[2]);
            o.kind = static_cast<uint8_t>(Number(c[3]));
            // The one cell that is a formula is matched by its exact wording before Number sees
            // it. Difficulties 0, 1 and 2 give 60, 92 and 124, which fit int8_t; 3 would give 156
            // and not fit.
            o.energy = static_cast<int8_t>(c[4] == "60 + 32 x difficulty" ? 60 + 32 * difficulty : Number(c[4]));
            o.points = static_cast<uint16_t>(Number(c[5]));
            // In a range the position within it selects the offset: type 75 takes anims[1], which
            // is PICKUPS+10.
            o.anim = static_cast<uint16_t>(AnimValue(first == last ? c[6] : anims[t - first]));
            o.kill_anim = static_cast<uint16_t>(AnimValue(c[7]));
            o.anim_set = static_cast<uint16_t>(Number(c[8]));
            for (const std::string& field : Split(c[9], ',')) {
                std::string f = Trim(field);
                if (f.empty()) continue;
                size_t space = f.find(' ');
                SetField(&o, f.substr(0, space), Trim(f.substr(space + 1)));
            }
            out.push_back({t, o});
        }
    }
    return out;
}

// The fields of a record as one line, so a mismatch shows which differ.
std::string Describe(const GameObject& o) {
    std::ostringstream s;
    // The code is turned back into a name for reading. One that FindBehaviour does not know is
    // printed as its number, so two unknown codes still show as different.
    const BehaviourEntry* e = FindBehaviour(static_cast<uint32_t>(o.proc));
    // Byte fields go through int, as a stream would otherwise print them as characters. This text
    // is for reading a mismatch; a field left out of it would show up only in the memcmp beside
    // it, so add new fields here too.
    s << "proc " << (e ? e->name : std::to_string(static_cast<uint32_t>(o.proc))) << " kind " << int(o.kind) << " energy "
      << int(o.energy) << " points " << o.points << " anim " << o.anim << " kill " << o.kill_anim << " set "
      << o.anim_set << " speed " << o.speed_x << "," << o.speed_y << " accel " << o.accel_x << "," << o.accel_y
      << " counter " << o.counter << " freeze " << int(o.freeze) << " light " << int(o.light_type) << "/"
      << int(o.light_intensity) << " hit_mode " << int(o.hit_mode) << " dir " << int(o.direction) << " strength "
      << o.strength << " special " << o.special << " aux " << o.aux1 << "," << o.aux2 << "," << o.aux3 << ","
      << o.aux4 << "," << o.aux5 << "," << o.aux6 << "," << o.aux7 << "," << o.aux8 << "," << o.aux9 << ","
      << o.aux10 << "," << o.aux11 << " lifetime " << int(o.shot_lifetime) << " sound " << int(o.sound_channel)
      << " type " << int(o.type) << " frame " << o.frame;
    return s.str();
}

// The set starts and the difficulty are saved and put back around a test. The table is not saved:
// it is left zeroed, and code that needs templates after these tests has to build them.
class ObjectTypeTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        memcpy(saved_first_, anim_set_first, sizeof saved_first_);
        saved_difficulty_ = level_state.difficulty;
    }
    void TearDown() override {
        memcpy(anim_set_first, saved_first_, sizeof saved_first_);
        level_state.difficulty = saved_difficulty_;
        memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
    }
    // Zeroing comes first so that a slot no builder writes reads as zero instead of showing an
    // earlier build. InitObjectTypesExtra is not called here although its types, 244 for one, are
    // expected in the result: InitObjectTypes has to bring them in.
    static void Build() {
        memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
        InitShotTypes();
        InitObjectTypes();
    }

private:
    uint32_t saved_first_[kAnimSetCount];
    int32_t saved_difficulty_;
};

TEST_F(ObjectTypeTableTest, BuiltTableMatchesEveryReferenceRow) {
    // Done before the first Build, and with the same FirstAnim that AnimValue uses, so a template
    // with the right offset but the wrong set gives a different number.
    for (uint32_t s = 0; s < kAnimSetCount; ++s) anim_set_first[s] = FirstAnim(static_cast<int>(s));
    // Each pass builds afresh, as the difficulty goes into the stored energy of type 199. The
    // range stops at the highest value whose energy fits the int8_t field.
    for (int difficulty = 0; difficulty <= 2; ++difficulty) {
        SCOPED_TRACE(testing::Message() << "difficulty " << difficulty);
        level_state.difficulty = difficulty;
        Build();
        std::set<int> listed;
        for (const Expected& e : ReferenceTemplates(difficulty)) {
            listed.insert(e.type);
            // Two comparisons of the same pair: the text names the fields that differ, the byte
            // comparison covers whatever the text leaves out.
            EXPECT_EQ(Describe(ObjectTypeTable[e.type]), Describe(e.record)) << "type " << e.type;
            EXPECT_EQ(memcmp(&ObjectTypeTable[e.type], &e.record, sizeof e.record), 0) << "type " << e.type;
        }
        // The set counts a type once however often it is listed, so a lost row, or a number
        // repeated in place of another, changes the total. It is 256 minus the 31 types that no
        // row mentions, whose slots must still be zero.
        EXPECT_EQ(listed.size(), 225u);
        for (int t = 0; t < 256; ++t) {
            if (listed.count(t)) continue;
            EXPECT_EQ(Describe(ObjectTypeTable[t]), Describe(GameObject{})) << "type " << t;
        }
        // Repeats the formula without the text parser, so a mistake in reading that one cell
        // cannot hide one in the builder.
        EXPECT_EQ(ObjectTypeTable[199].energy, 60 + 32 * difficulty);
    }
}

TEST_F(ObjectTypeTableTest, TypesWithoutProcedureNeverBecomeObjects) {
    Build();
    std::set<int> without;
    for (int t = 0; t < 256; ++t)
        if (ObjectTypeTable[t].proc == Behaviour::None) without.insert(t);
    // The list holds the 31 slots that no row describes together with 224, which has a row naming
    // no behaviour: 21 here and 11 from the loop make 32. Comparing whole sets fails both for a
    // type that gained a behaviour and for one that lost it.
    std::set<int> want = {0, 20, 30, 31, 32, 77, 78, 82, 119, 121, 122, 206, 207, 208, 222, 224, 227, 233, 239, 240, 242};
    for (int t = 245; t < 256; ++t) want.insert(t);
    EXPECT_EQ(without, want);
}

TEST_F(ObjectTypeTableTest, EachBuilderWritesItsOwnTypes) {
    // types is the exact set of slots the builder is expected to write. InitObjectTypes is not
    // among the cases; its result is covered by the reference rows.
    struct Case {
        const char* name;
        void (*build)();
        std::set<int> types;
    };
    std::set<int> shots = {22, 23, 24, 26, 43, 58, 142};
    for (int t = 1; t <= 19; ++t) shots.insert(t);
    // 224 belongs here although its row is all zeros: the builder writes that slot, and the 0xEE
    // fill below is what makes this visible.
    std::set<int> extra = {101, 223, 224, 225, 228, 230, 231, 232, 235, 236, 237, 238, 241, 244};
    for (int t = 196; t <= 202; ++t) extra.insert(t);
    for (int t = 209; t <= 217; ++t) extra.insert(t);
    const Case cases[] = {{"shots", InitShotTypes, shots}, {"extra", InitObjectTypesExtra, extra}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is filled with a marker byte rather than zero, since a written zero would look
        // the same as an untouched slot. One byte differing from 0xEE is enough to count the slot
        // as written. Build would zero the table first, so the builder is called directly.
        memset(ObjectTypeTable, 0xEE, sizeof ObjectTypeTable);
        c.build();
        std::set<int> written;
        for (int t = 0; t < 256; ++t) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(&ObjectTypeTable[t]);
            for (size_t i = 0; i < sizeof(GameObject); ++i)
                if (bytes[i] != 0xEE) {
                    written.insert(t);
                    break;
                }
        }
        // Equality works in both directions: it fails for a slot written beyond the builder's own
        // and for one it leaves out.
        EXPECT_EQ(written, c.types);
    }
}

TEST_F(ObjectTypeTableTest, AnimationsOfUnloadedSetsAreOffsetsFromZero) {
    // A set start of 0 stands for a set that is not loaded, so the sum keeps the bare offset.
    memset(anim_set_first, 0, sizeof anim_set_first);
    anim_set_first[0] = 40; // AMMO
    // The sums are formed while building, so changing a set start after this call would not reach
    // the templates.
    Build();
    EXPECT_EQ(ObjectTypeTable[117].anim, 7);        // TURTLE+7, not loaded
    EXPECT_EQ(ObjectTypeTable[117].kill_anim, 121); // AMMO+81
    EXPECT_EQ(ObjectTypeTable[1].special, 61);      // AMMO+21
    EXPECT_EQ(ObjectTypeTable[219].anim, 0);        // names no animation
}

} // namespace

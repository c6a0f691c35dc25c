// Firing: the shots of every weapon, set up from the player who fires them,
// the note the other machines get of them and the firing sounds.
// FireFromGunSpot, the driver's entry, is in game/player.h.
#pragma once
#include <cstdint>
#include "resources/sound_ids.h"

// Weapon indices: 0 to 9 the player's weapons, 10 to 13 the shots that take
// the blaster's place while a shield is up (index shield + 9).
constexpr int32_t kWeaponCount = 14;
constexpr int32_t kShieldWeaponBase = 9;

// Spawns the shots of the weapon at (x, y) for the player, reports them to the
// network and plays the firing sound. net_id 0: fired on this machine; else
// the network id every shot gets. Returns the last shot's slot, or 0. A
// player outside 0..31 or a weapon outside 0..13 fires nothing.
int FireWeapon(int32_t x, int32_t y, int player, int32_t net_id, int32_t weapon, int32_t powered);
// The spread weapon (4): two shots, three when powered.
void FireSpreadShot(int32_t x, int32_t y, int player, int32_t net_id, int32_t powered);
// Sets a spawned shot up from the player: its facing, speeds and the speed it
// inherits, or straight up with two thirds of its life.
void InitShotFromPlayer(int player, int slot, int32_t weapon, int32_t net_id);
// The firing sound of the weapon at (x, y).
void PlayWeaponSound(int player, int32_t x, int32_t y, int32_t weapon, int32_t powered);

// What firing calls in other topics; tests and the simulator point the
// entries at recorders.
struct WeaponCalls {
    void (*queue_add_bullet_action)(int32_t player, int32_t weapon, int32_t x, int32_t y);
    // Sees every shot as FireWeapon leaves it; null sees nothing.
    void (*shot_fired)(int slot);
};
extern WeaponCalls weapon_calls;


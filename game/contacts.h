// Contacts between players, objects and shots, damage to objects with its
// rewards, and the area effects of blasts. HurtPlayer and AwardObjectPoints
// are in game/player.h.
#pragma once
#include <cstdint>

// Result codes of PlayerTouchesObject; CheckObjectPlayerContact turns each
// into the net action it reports.
enum TouchResult : int32_t {
    kTouchNothing = 0,
    kTouchFrozenHit = 1,
    kTouchFrozenKill = 2,
    kTouchKill = 4,
    kTouchHit = 5,
    kTouchFrogSpell = 6,
    kTouchHurtByEnemy = 7,
    kTouchHurtByShot = 8,
    kTouchPickup = 9,
    kTouchGem = 10,
};

// Contact modes: 0 touch, 1 attack from above, -1 special move, -101 ramming
// a frozen object.
int32_t PlayerTouchesObject(int slot, int player, int32_t mode);
// The rules of the objects with their own handling (kind class 8).
int32_t PlayerTouchesOwnHandlingObject(int slot, int player, int32_t mode);

// code > 0: the slot of the striking shot; 0..-0x4000 a hit of -code points;
// below -0x4000 a heavy hit of -code - 0x4000 points.
void DamageObject(int slot, int32_t attacker, int32_t code);
// Counts a player's kill and may drop a pickup (single player and cooperative).
void AwardKillDrop(int32_t attacker, int slot, int32_t chance);
// The pickup sound, rising a semitone per quick repeat.
void PlayPickupChime(int32_t x, int32_t y);
// The nearest live object of type (in state, unless state is negative) whose
// squared pixel distance is below limit; its slot or -1.
int FindNearestObjectOfType(int32_t x, int32_t y, int32_t limit, int32_t type, int32_t state);
// The nearest active player to the object within the squared distance limit,
// or -1; the distance found (else the limit) is left in nearest_player_dist2.
int FindNearestPlayer(int slot, int32_t limit);
extern int32_t nearest_player_dist2;

// HurtPlayer, then the push whatever it returned.
void HurtPlayerWithKnockback(int player, int32_t attacker, int32_t push_x, int32_t push_y);
// Pushes players within the radius away from (x, y) and hurts the close ones;
// a negative radius2 pushes without hurting.
void BlastPlayers(int slot, int32_t x, int32_t y, int32_t attacker, int32_t radius2);
// The same for players and objects, setting off the nearest TNT in range.
void BlastPlayersAndObjects(int slot, int32_t x, int32_t y, int32_t attacker, int32_t radius2);

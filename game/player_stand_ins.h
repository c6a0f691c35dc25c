// Stand-ins for the routines of other topics that the movement code calls.
#pragma once
#include <cstdint>

#include "game/game.h"

// Hurts the player; attacker 0 is the level, 0x8000 + n player n.
void HurtPlayer(int player, int32_t attacker);
// Credits the object's points to the player id (0x8000 + n).
void AwardObjectPoints(int slot, int32_t player_id);
// The player's message slot for the kind.
MessageSlot* FindMessageSlot(int player, int32_t kind);
// Remembers the running level so a secret level can return to it.
void SaveReturnSnapshot();
// Turns the player into the form.
void SetPlayerMorph(int player, int32_t form);

// Where the stand-ins report, for tests and the simulator; null does nothing.
struct PlayerStandInHooks {
    void (*hurt_player)(int player, int32_t attacker);
    void (*award_object_points)(int slot, int32_t player_id);
    void (*save_return_snapshot)();
};
extern PlayerStandInHooks player_stand_in_hooks;

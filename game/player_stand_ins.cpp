// Routines of other topics the movement code calls, until they are built:
// hurting players and rewards, the message slots, the return snapshot and
// the morph. Each does the least its callers need; tests point the hooks
// at recorders.
#include "game/player_stand_ins.h"

PlayerStandInHooks player_stand_in_hooks = {};

void HurtPlayer(int player, int32_t attacker) {
    if (player_stand_in_hooks.hurt_player) player_stand_in_hooks.hurt_player(player, attacker);
}

void AwardObjectPoints(int slot, int32_t player_id) {
    if (player_stand_in_hooks.award_object_points) player_stand_in_hooks.award_object_points(slot, player_id);
}

// The slot already showing the kind, else the first free one, else the last.
MessageSlot* FindMessageSlot(int player, int32_t kind) {
    MessageSlot* slots = players[player & 31].messages;
    for (int i = 0; i < 4; ++i)
        if (slots[i].kind == kind) return &slots[i];
    for (int i = 0; i < 4; ++i)
        if (slots[i].kind == 0) return &slots[i];
    return &slots[3];
}

void SaveReturnSnapshot() {
    if (player_stand_in_hooks.save_return_snapshot) player_stand_in_hooks.save_return_snapshot();
}

void SetPlayerMorph(int player, int32_t form) {
    players[player & 31].form = form;
}

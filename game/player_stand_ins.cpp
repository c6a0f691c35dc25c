// Routines of the player topics not built yet (game/player.h) and the
// front end's return snapshot. Each does the least its callers need; tests
// point the hooks at recorders. A topic deletes its own here when it lands.
#include "game/player_stand_ins.h"

PlayerStandInHooks player_stand_in_hooks = {};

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

// Firing.
void FireFromGunSpot(int, int32_t) {}

// Messages.
void ClearPlayerMessages(int player) {
    for (MessageSlot& slot : players[player & 31].messages) slot = MessageSlot{};
}

// Routines of the player topics not built yet (game/player.h) and the
// front end's return snapshot. Each does the least its callers need; tests
// point the hooks at recorders. A topic deletes its own here when it lands.
#include "game/player_stand_ins.h"

PlayerStandInHooks player_stand_in_hooks = {};

void SaveReturnSnapshot() {
    if (player_stand_in_hooks.save_return_snapshot) player_stand_in_hooks.save_return_snapshot();
}

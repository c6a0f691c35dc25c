// Stand-ins for the player routines of topics not built yet (game/player.h
// declares them) and for the return snapshot of the front end.
#pragma once
#include <cstdint>

#include "game/player.h"

// Remembers the running level so a secret level can return to it.
void SaveReturnSnapshot();

// Where the stand-ins report, for tests and the simulator; null does nothing.
struct PlayerStandInHooks {
    void (*save_return_snapshot)();
};
extern PlayerStandInHooks player_stand_in_hooks;

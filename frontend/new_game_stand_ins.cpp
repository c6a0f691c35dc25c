// The new-game flow and the local player set-up until they exist: one
// player, single-player mode, straight through.
#include "frontend/screens.h"
#include "platform/platform.h"

void NewGameMenu(int32_t) { level_exit_code = 0; }
int32_t PrepareCommandLineNetGame() { return 1; }
void PlayerSetupMenu() { level_exit_code = 0; }
void LoadPlayerSettings(int32_t) {}

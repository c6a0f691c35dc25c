// The continue screen until it exists: always continue, player 0 starts the
// level again with new lives.
#include "game/game.h"
#include "game/player.h"
#include "platform/platform.h"

void ShowContinueScreen() {
    ResetPlayer(0);
    level_exit_code = 6;
}

// The continue screen until it exists.
#include "game/game.h"

void ShowContinueScreen() {}

// The setup menu until it exists.
#include "game/game.h"

void SetupMenu() {}

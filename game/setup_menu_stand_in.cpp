// The setup menu until it exists: the request is dropped.
#include "game/game.h"

void SetupMenu() { setup_menu_request = 0; }

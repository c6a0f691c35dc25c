// The main menu until it exists: nothing to choose, the program quits.
#include "frontend/screens.h"
#include "platform/platform.h"

void MainMenu() { level_exit_code = 4; }

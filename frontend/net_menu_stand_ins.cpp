// The network menus until they exist: hosting and joining back out.
#include "frontend/screens.h"
#include "platform/platform.h"

void HostSettingsMenu() { level_exit_code = 1; }
void JoinGameMenu() { level_exit_code = 1; }
void ShowNetErrorScreen() { level_exit_code = 0; }

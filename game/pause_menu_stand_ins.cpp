// The pause menu, the yes/no prompt and the help screen until they exist:
// Esc ends the game and the help request is dropped.
#include "game/game.h"
#include "platform/platform.h"

int32_t pause_menu_open = 0;

void HandleConfirmPromptInput() {}
void HandlePauseMenuInput() {}
void DrawPauseMenu() {}
void ShowHelpScreen() { help_screen_request = 0; }

// Code 3: the game is abandoned and the menu follows.
void OpenPauseMenu() { level_exit_code = 3; }

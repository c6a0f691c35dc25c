// The pause menu, the yes/no prompt and the help screen until they exist.
#include "game/game.h"
#include "platform/platform.h"

int32_t pause_menu_open = 0;

void HandleConfirmPromptInput() {}
void HandlePauseMenuInput() {}
void DrawPauseMenu() {}
void ShowHelpScreen() {}

void OpenPauseMenu() {
    pause_menu_open = 1;
    level_exit_code = 0;
    direct_level = 0;
}

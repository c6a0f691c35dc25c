// The menus over a running game (the pause menu, the yes/no prompt and the
// key-help screen), the glass panel behind the pause menu, and the input step
// the pause menu shares with the main menu.
#pragma once
#include <cstdint>

// The highlighted item, 0 to 4.
extern int32_t pause_menu_item;
// The game-clock tick of the last menu direction or select (the main menu's idle time).
extern uint32_t menu_idle_start;

// The five items' language texts in the pause menu.
constexpr int32_t kPauseMenuItems = 5;
constexpr int32_t kPauseItemTexts[kPauseMenuItems] = {2, 3, 4, 5, 6};

// Prompt kinds; +k shows "no" highlighted, -k "yes".
constexpr int32_t kPromptAbandonGame = 1;
constexpr int32_t kPromptLoadGame = 2;
constexpr int32_t kPromptNewGame = 3;
// kPromptQuitProgram (4, game.h): the window closed in play.

// HandlePauseMenuInput's results (also left in camera_reset_count).
constexpr int32_t kPauseMenuStaysOpen = 2;
constexpr int32_t kPauseMenuClosed = 4;

// The glass shading ramp: 0, 1, ... 15, 15, 14, ... 0.
extern const uint8_t glass_ramp[32];
// The panel effect over the 170 x 170 area at (W/2 - 80, H/2 - 85) of the
// locked frame; pixels whose source or destination would leave the frame are
// not touched.
void DrawGlassPanel(uint32_t t);
// Fills a rectangle of the locked frame with 0, clipped to the frame.
void FillBlackRect(int32_t x, int32_t y, int32_t width, int32_t height);

// The pause menu and the yes/no prompt as the game loop calls them.
// The prompt value after this tick's input.
int32_t HandleConfirmPromptInput();
// 2 while the menu stays open, 4 once it closed (also left in camera_reset_count).
int32_t HandlePauseMenuInput();
void DrawPauseMenu();
// Esc in play: opens the in-game pause menu.
void OpenPauseMenu();

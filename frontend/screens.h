// The front end's screens and the play sequence, as the main program, the
// menus and the network game call each other.
#pragma once
#include <cstdint>

// --- Play sequence -----------------------------------------------------------------------------

// 1 while a play sequence runs: the pause menu then acts as the game's menu.
extern int32_t session_active;
// The episode being played; kCustomLevelEpisode for a custom level.
extern int32_t episode_index;
constexpr int32_t kCustomLevelEpisode = 0xBABE;

// The menu: leaves level_exit_code 0 (play what was set up), 4 (quit) or
// what a network start from the command line set.
void MainMenu();
// Plays level after level until the game ends; the outcome is level_exit_code.
void RunPlaySession();
// Loads current_level_file and its tileset (a network client checks, takes
// the cached copy or downloads first). False with level_exit_code 3 or 8.
bool StartLevel();
// kind 0 level loading, 1 waiting for the server or connecting, 2 downloading.
void ShowLoadingScreen(int32_t kind);
void EndLoadingScreen();

// --- Main menu and its screens -----------------------------------------------------------------

// resume 0 starts at the players screen, 1 at the player set-up step.
// level_exit_code 0 went through, 1 backed out.
void NewGameMenu(int32_t resume);
// The network game the command line configured; always 1.
int32_t PrepareCommandLineNetGame();
void PlayerSetupMenu();
void LoadPlayerSettings(int32_t default_names);

void LoadEpisodeList();
// Sets episode_index and current_level_file; level_exit_code 1 when backed out.
void SelectEpisode();
// level_exit_code 3 after Esc, else 0.
void ShowEpisodeIntro();
void FinishEpisode();
// level_exit_code 1 when backed out.
void SelectCustomLevel();
void SelectCharacter(int32_t player);
void SelectDifficulty();

void LoadHighScores();
void ShowHighScores();
void EnterHighScore();
void ShowCreditsScreen(int32_t auto_paging, int32_t keep_mode, int32_t single_page, int32_t page);

void HostSettingsMenu();
void JoinGameMenu();
void ShowNetErrorScreen();

// --- Save games ----------------------------------------------------------------------------------

// id: a slot 0 to 4 (header part), 256 + slot (everything), or the return
// snapshot's ids. 0 when done, -1 when the file cannot be made or read.
int32_t f_savegame_save(int32_t id);
int32_t f_savegame_load(int32_t id);
// The secret level's way back: the play sequence restores it when
// pending_save_load is 512. The load's result: 0, or -1 (nothing changed).
int32_t RestoreReturnSnapshot();

// --- Screens the game loop opens ---------------------------------------------------------------

void ShowHelpScreen();
// After the single player's last life: play the level again, or game over.
void ShowContinueScreen();

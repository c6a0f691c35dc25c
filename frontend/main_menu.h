// The main menu, the title screen before it and the attract cycle it plays
// after a long idle time.
#pragma once
#include <cstdint>

// The program's version text, shown under the main menu.
constexpr const char kVersionText[] = "1.23  ";
// Its left edge on the main menu: the wave moves it two pixels either way.
constexpr int32_t kVersionLeft = 4;
// The five items' language texts in the main menu.
constexpr int32_t kMainMenuItemTexts[5] = {7, 8, 12, 10, 11};

// Demos played since the last logo screen, and the next macro file to play.
extern int32_t attract_demo_count;
extern int32_t attract_next_macro;

// One main menu frame, with the wait for the next game tick.
void DrawMainMenu();

// What MainMenu calls in other screens and subsystems, and its own frame
// loops; tests point entries at recorders. Each entry points at the
// procedure of its name.
struct MainMenuCalls {
    void (*menu_set_up)();    // MainMenuSetUp
    void (*title_screen)();   // RunTitleScreen
    void (*menu_loop)();      // RunMainMenuLoop
    void (*new_game_menu)(int32_t resume);
    void (*select_episode)();
    void (*select_character)(int32_t player);
    void (*select_difficulty)();
    void (*save_load_menu)();
    void (*show_high_scores)();
    void (*setup_menu)();
    void (*show_net_error_screen)();
    int32_t (*prepare_command_line_net_game)();
    bool (*play_cinematic)(const char* name, bool switch_video_mode, bool with_sound);
    bool (*show_logo_screen)(bool restore);
    bool (*load_macro)();
    void (*stop_music)();
    void (*load_menu_textures)();
    void (*load_standard_palette)();
    void (*stop_all_sounds)();
    void (*clear_screen_and_flip)();
};
extern MainMenuCalls main_menu_calls;
MainMenuCalls DefaultMainMenuCalls();

// The menu's set-up: no session, one machine, the game's resources reset,
// the menu music, the menu's animation sets, palette and tables.
void MainMenuSetUp();
// The title picture until select or back, 700 ticks or the quit request.
void RunTitleScreen();
// The menu frames until a choice, an exit code, the quit request or the
// attract time-out.
void RunMainMenuLoop();

// The front end's in-game screens as the demo stands them in until the menus
// exist: Esc ends the demo, the continue screen restarts the level, and the
// setup and help requests are only logged.
#include <cstring>

#include "frontend/demo.h"
#include "game/game.h"
#include "game/player.h"
#include "platform/platform.h"

namespace {

// What InstallDemoStandIns replaced.
struct Replaced {
    bool installed = false;
    void (*open_pause_menu)() = nullptr;
    void (*setup_menu)() = nullptr;
    void (*show_help_screen)() = nullptr;
    void (*show_continue_screen)() = nullptr;
};
Replaced replaced;

// Code 4 quits: the demo returns and the main program ends.
void DemoOpenPauseMenu() {
    f_log_msg("Esc: the demo ends");
    level_exit_code = 4;
}

void DemoSetupMenu() {
    f_log_msg("The setup menu comes with the menus; request dropped");
    setup_menu_request = 0;
}

void DemoShowHelpScreen() {
    f_log_msg("The help screen comes with the menus; request dropped");
    help_screen_request = 0;
}

// Always continue: player 0 starts the level again with new lives.
void DemoShowContinueScreen() {
    f_log_msg("Continue: the level starts again");
    demo_calls.reset_player(0);
    level_exit_code = 6;
}

} // namespace

void InstallDemoStandIns() {
    if (replaced.installed) return;
    replaced = {true,
                player_input_calls.open_pause_menu,
                game_loop_calls.setup_menu,
                game_loop_calls.show_help_screen,
                game_loop_calls.show_continue_screen};
    player_input_calls.open_pause_menu = DemoOpenPauseMenu;
    game_loop_calls.setup_menu = DemoSetupMenu;
    game_loop_calls.show_help_screen = DemoShowHelpScreen;
    game_loop_calls.show_continue_screen = DemoShowContinueScreen;
}

void RemoveDemoStandIns() {
    if (!replaced.installed) return;
    player_input_calls.open_pause_menu = replaced.open_pause_menu;
    game_loop_calls.setup_menu = replaced.setup_menu;
    game_loop_calls.show_help_screen = replaced.show_help_screen;
    game_loop_calls.show_continue_screen = replaced.show_continue_screen;
    replaced = {};
}

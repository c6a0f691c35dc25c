// The main menu until it exists: one game of the first demo level for two
// players on this machine, then the program quits.
#include <cstring>

#include "frontend/screens.h"
#include "game/game.h"
#include "game/player.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {
bool game_played = false;
} // namespace

void MainMenu() {
    if (game_played) {
        level_exit_code = 4;
        return;
    }
    game_played = true;
    game_mode = 1;
    game_player_count = local_player_count = 2;
    for (int i = 0; i < 2; ++i) players[i].character = i == 0 ? kFormPell : kFormRusk;
    episode_index = 0;
    strcpy(level_state.current_level_file, "Demo1.w7l");
    level_exit_code = 0;
}

// A demo level (the first unless named) for one player, started and set up as
// the play sequence does it, without the loading screen (the benchmarks draw
// into memory frames, with no display), with the colour tables of bits_per_pixel.
#pragma once
#include <cstdio>
#include <cstring>

#include "frontend/play_sequence.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/player.h"
#include "platform/platform.h"
#include "render/render.h"

inline bool StartBenchDemoLevel(const char* level = "DEMO1.W7L") {
    game_mode = kSinglePlayerMode;
    game_player_count = local_player_count = 1;
    level_state.difficulty = 1;
    memset(players, 0, sizeof players);
    players[0].character = kFormPell;
    ResetPlayer(0);
    snprintf(level_state.current_level_file, sizeof level_state.current_level_file, "%s", level);
    const PlaySequenceCalls saved = play_sequence_calls;
    play_sequence_calls.show_loading_screen = [](int32_t) {};
    play_sequence_calls.end_loading_screen = [] {};
    const bool started = StartLevel();
    play_sequence_calls = saved;
    if (!started) return false;
    SetUpLevel();
    // The colour tables of the drawing depth, as the play sequence builds them
    // before its game loop.
    BuildPaletteTables();
    return true;
}

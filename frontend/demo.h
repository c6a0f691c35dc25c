// The playable demo: until the game's own menus exist, the main program plays
// the demo levels with one to four players on this machine, level after
// level, and a new game when one ends.
#pragma once
#include <cstdint>

#include "resources/resources.h"

// The level played when the command line names none.
constexpr char kShowcaseLevel[] = "Demo1";

struct ShowcaseOptions {
    // Drawn frames of play before the program ends by itself; -1 until Esc or
    // the window closes, 0 ends right after the start-up, before any film.
    int32_t frame_limit = -1;
    // Test runs: the program ends at the end of the tick where game_ticks
    // reaches this count; -1 none.
    int32_t tick_limit = -1;
    // A level named on the command line is played at once, without the films.
    char level[kLevelNameBufferSize] = {};
};

// Reads the demo's options from command_line and cuts "-frames=<n>" and
// "-ticks=<n>" (any case) out of it, so the game's own parser never sees
// them. A malformed count is left in the line and ignored.
ShowcaseOptions TakeShowcaseOptions();

// The game the demo sets up, from the PELL2_DEMO_* variables.
struct DemoGame {
    int32_t players = 1;    // PELL2_DEMO_PLAYERS, 1 to 4
    int32_t mode = 0;       // PELL2_DEMO_MODE: 2 battle, 3 race, 4 treasure hunt, 5 capture the flag;
                            // else 0 for one player and 1 for more
    int32_t difficulty = 1; // PELL2_DEMO_DIFFICULTY, 0 to 2
    char first_level[32] = {};
};
// The game the variables ask for, first_level when the mode has no standard
// level. A value out of range is logged and its default kept.
DemoGame ReadDemoGame(const char* first_level);

// A new game: the mode, the players and their characters, the difficulty
// and the score limit, the first level; every local player reset.
void NewDemoGame(const DemoGame& game);
// Loads level_state.current_level_file and its tileset, sounds and texts;
// a level or tileset that cannot be loaded ends the program with its message.
void StartDemoLevel();
// The views, the macro name when recording, the level's objects and the
// players placed and prepared: the loaded level as the game loop takes it.
void SetUpDemoLevel();
// SetUpDemoLevel, then the level played through the game loop and freed again.
void PlayDemoLevel();
// New games and levels until Esc or the quit request; frame_limit and
// tick_limit as in ShowcaseOptions.
void RunDemo(const DemoGame& game, int32_t frame_limit, int32_t tick_limit);

// The steps of a level's start and end, for tests to record; each entry is
// the game's routine of its name.
struct DemoCalls {
    void (*reset_game_resources)();
    int (*load_level)(const char* name);
    int (*load_tileset)(char* name);
    void (*reset_sounds_for_level)();
    void (*load_level_texts)(const char* level);
    void (*layout_viewports)();
    void (*setup_level_objects)();
    void (*place_at_character_start)(int player);
    void (*place_at_random_start)(int player);
    void (*activate_events_around_player)(int player);
    void (*prepare_player_for_level)(int player);
    void (*prepare_player_for_round)(int player);
    void (*restart_music)();
    void (*clear_screen_and_flip)();
    void (*build_palette_tables)();
    void (*game_loop)();
    void (*stop_all_sounds)();
    void (*reset_player)(int player);
};
extern DemoCalls demo_calls;
DemoCalls DefaultDemoCalls();

// The screens of the front end that the game loop opens, as the demo stands
// them in until the menus exist: Esc ends the demo, the continue screen
// restarts the level with player 0 reset, save, setup and help requests are
// dropped. InstallDemoStandIns keeps what it replaces; RemoveDemoStandIns
// puts it back.
void InstallDemoStandIns();
void RemoveDemoStandIns();

// The front end's state that the game reads and sets: the local player
// count, the level's exit code, the requests for the screens between frames,
// the return snapshot, the attract mode and the recorded demos.
#pragma once
#include <cstdint>

// The players of this machine's game (1..4 on one screen).
extern int32_t game_player_count;
// Why the level ends; 0 while it runs.
extern int32_t level_exit_code;

// 1 opens the load menu after this frame, 256 + slot loads that slot after the
// next level load, 512 restores the return snapshot after the level ends.
extern int32_t pending_save_load;
// Raised by the in-game keys, served by the game loop after the frame.
extern int32_t save_menu_request;
extern int32_t setup_menu_request;
extern int32_t help_screen_request;
// 1 while the level was entered through the return snapshot.
extern int32_t return_snapshot_active;
extern char return_level_name[64];
// 1 while the main menu's attract sequence plays a recorded game.
extern int32_t attract_mode;
extern int32_t attract_step;
// 1 while a recorded demo plays.
extern int32_t demo_playing;
// Set by "-RECORD": the game loop saves the input macro when it ends.
extern int32_t recording_macro;
// 0..3; non-zero blocks the high-score entry.
extern int32_t cheat_mode;
// 1 when a level named on the command line was started directly.
extern int32_t direct_level;

// The front end's screens the game loop opens and draws are in frontend/; the
// loop reaches them through game_loop_calls, the in-game commands through
// player_input_calls and the secret level's warp through game_service_calls.

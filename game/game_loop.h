// The game loop: one call plays a level, a tick at a time, drawing a frame
// after each batch of ticks, and the table of calls it makes into other topics.
#pragma once
#include <cstdint>
#include <string>

// 4 at loop start; while above 0 each drawn frame clears the screen first and
// every player's step snaps its camera.
extern int32_t camera_reset_count;
// Frames drawn since the loop started.
extern int32_t frames_drawn;
// 1 while the loop has faded the sound out for the pause text.
extern int32_t music_paused;
// The information display level 0..2 (F9).
extern int32_t info_display;

// Plays the loaded level until level_exit_code asks for the end (0 or a value
// with the pending bit 0x8000 keeps it going) or quit_requested is set.
void f_game_loop();
// One game tick.
void f_ingame_update_objs();
// The per-player part of a tick for one active local player.
void f_ingame_upd_char_move(int player);

// The player's tick and view steps that the loop calls (the input, controls,
// player and view topics).
void PrepareInputAssignments();
void ResetPlayerMessages(int player);
void ProcessPlayerInput(int player);
// input: the player's two input bytes of the tick, which it may rewrite.
void ApplyPlayerInput(int player, uint8_t* input);
void UpdatePlayer(int player);
void f_ingame_upd_char_anim(int player);
void f_ingame_draw(int player);
void DrawSplitDividers();
void DrawConfirmPrompt();
// Writes macro_file_name into the folder of recorded macros (made when missing).
void SaveMacro();
// The same into folder ("": the working folder).
void SaveMacroIn(const std::string& folder);

// Everything the loop calls in other topics and subsystems that tests and the
// simulator may want to see or replace. Each entry points at the procedure of
// its name; tests point entries at recorders.
struct GameLoopCalls {
    // The renderer's frame cycle.
    bool (*lock_surfaces)();
    bool (*unlock_surfaces)();
    void (*blit_flip)();
    // The players' tick and views.
    void (*prepare_input_assignments)();
    void (*reset_player_messages)(int player);
    void (*process_player_input)(int player);
    void (*apply_player_input)(int player, uint8_t* input);
    void (*update_player)(int player);
    void (*activate_events_as_player_moves)(int player);
    void (*upd_char_anim)(int player);
    void (*ingame_draw)(int player);
    void (*draw_split_dividers)();
    void (*draw_confirm_prompt)();
    void (*save_macro)();
    // The front end.
    void (*handle_confirm_prompt_input)();
    void (*handle_pause_menu_input)();
    void (*draw_pause_menu)();
    void (*write_save_preview)();
    void (*save_load_menu)();
    void (*setup_menu)();
    void (*show_help_screen)();
    void (*show_continue_screen)();
    // The network game.
    void (*server_do)();
    void (*client_do)();
    void (*server_send_level_change)();
    // Client: a stream packet to its server (on its stream, as NetSendPrivateSecurePacket sends).
    bool (*send_packet_to_server)(uint8_t* packet, uint32_t length);
    void (*server_game_mode_tick)();
    void (*record_remote_player_positions)();
    void (*draw_net_statistics)();
    void (*draw_console)();
    // The idle wait between passes (f_wait_for_tick).
    void (*wait_for_tick)(uint32_t tick);
    // Whether that wait ended early for the network alone (f_woken_for_network); null: never.
    bool (*woken_for_network)();
};
extern GameLoopCalls game_loop_calls;

// Moments of the loop that tests and the simulator watch; null entries are skipped.
struct GameLoopObserver {
    void (*pass_start)();     // each pass, after its idle wait, before it reads the game clock
    void (*before_sounds)();  // each tick, just before the sound channels are updated
    void (*tick_done)();      // after each tick that ran
    void (*pass_end)();       // each pass, after its last step
};
extern GameLoopObserver game_loop_observer;

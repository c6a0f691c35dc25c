// The play sequence's parts that tests and tools reach: the routines it calls
// (one table, so tests can record and stand in for them), the level start's
// fatal messages, and the loading screen's redraw.
#pragma once
#include <cstdint>

struct PlaySequenceCalls {
    // The network game.
    int32_t (*net_start)();
    void (*net_de_initialize)();
    void (*server_broadcast_closing)();
    int32_t (*client_read_stream)();
    bool (*client_download_file)(const char* name);
    // Level files.
    uint32_t (*level_file_crc)(const char* name);
    uint32_t (*tileset_file_crc)(char* name);
    int (*load_level)(const char* name);
    int (*load_tileset)(char* name);
    void (*reset_sounds_for_level)();
    void (*load_level_texts)(const char* level);
    void (*reset_game_resources)();
    void (*show_loading_screen)(int32_t kind);
    void (*end_loading_screen)();
    // The level's set-up and play.
    bool (*select_video_mode)(int32_t depth_mask);
    void (*layout_viewports)();
    void (*setup_level_objects)();
    void (*reset_player)(int player);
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
    void (*flush_keyboard)();
    void (*clear_caption_image)();
    void (*pump_messages)();
    // The front end's screens.
    int32_t (*savegame_load)(int32_t id);
    int32_t (*restore_return_snapshot)();
    void (*finish_episode)();
    void (*enter_high_score)();
};
extern PlaySequenceCalls play_sequence_calls;
// The entries as the game has them.
PlaySequenceCalls DefaultPlaySequenceCalls();

// The loaded level as the game loop takes it: the views, the macro's name
// when recording, the level's objects, the players placed and prepared.
void SetUpLevel();

// The fatal message of a LoadLevel or LoadTileset result, naming the level;
// any other non-zero result says the files are damaged.
void ReportLevelLoadFailure(int code, const char* level);

// The loading screen's periodic redraw (the arguments are not used).
void LoadingScreenTick(uint32_t interval_start, uint32_t interval_end);
// The letter drawer of the loading screen's texts: 1.75 times the letter's
// size, the text spread 1.5 times about column 320.
void DrawLoadingLetter(const uint8_t* image, int32_t x, int32_t y, int32_t unused);
// The download bar's width in a screen width: half the width when the
// expected blocks of 124 bytes are in, else that part of it, in 64 bits.
int32_t LoadingBarWidth(int32_t screen_width, uint32_t bytes_received, uint32_t blocks_expected);
extern char loading_title[64];
extern uint32_t loading_tick_count;

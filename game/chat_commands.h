// The chat line of network games, the in-game commands and keys, and what
// they call in other subsystems.
#pragma once
#include <cstdint>

// The chat line of network games: the first character is always a blank;
// chat_length 0 = closed, else the characters including that blank;
// chat_target 0 everybody, 1 or 2 one group.
extern char chat_text[64];
extern int32_t chat_length;
extern int32_t chat_target;
// How many characters of typed_text are collected.
extern int32_t typed_length;
constexpr int kCheatWordCount = 25;
extern const char* const cheat_words[kCheatWordCount];
// The view-size keys' border (16.16 pixels) and its easing speed.
extern int32_t view_border_pos;
extern int32_t view_border_speed;
// The last seen state of the Pause key's toggle.
extern uint8_t pause_key_latch;

// The player's name as a ban-list line takes it: at most the record's 24
// bytes, control characters (CR and LF among them) left out; out holds 25.
void BanListNameOf(int player, char* out);

struct VideoModeRecord;
// What the in-game commands call in other subsystems; tests point entries at recorders.
struct PlayerInputCalls {
    void (*open_pause_menu)();
    void (*send_chat_message)(const char* text);
    void (*drop_client)(int32_t client, int32_t reason);
    void (*add_player_to_ban_list)(int32_t player);
    void (*log_packet_stats)();
    bool (*set_video_mode)(VideoModeRecord* request);
    void (*report_video_mode_failure)(const VideoModeRecord& request);
    void (*layout_viewports)();
};
extern PlayerInputCalls player_input_calls;

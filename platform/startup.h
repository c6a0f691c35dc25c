// The program's start and orderly end: the application description, the
// platform switches cut from the command line, and the exit code.
#pragma once
#include <cstdint>

struct AppInfo {
    const char* title;
    const char* version_text;
    const char* net_version_text;
    const char* usage_parameters;
    uint32_t memory_pool_size;
    uint8_t log_on;
    const char* maker;
    const char* registry_product;
    const char* registry_version;
    uint8_t splash_on;
    const char* splash_caption;
    const char* program_name;
    const char* log_file_name;
    const char* browser_message;
};
extern AppInfo app_info;

extern uint8_t safe_mode;
extern uint8_t video_request;
extern uint8_t safe_log;
extern int16_t spy_setting;
extern uint8_t sound_enabled;
extern int16_t use_directsound;
extern uint8_t network_enabled;
// 1 while a network game (or the server browser) runs: net_active. The
// network game sets it; the window and the renderer keep running for it.
extern int32_t net_game_running;
extern int16_t ddraw_window_enabled;
extern int16_t ddraw_enabled;
extern uint8_t ddraw_memcheck;
extern uint8_t registry_enabled;
extern uint8_t joysticks_enabled;
extern uint8_t error_trap_enabled;
extern uint8_t cpu_check_enabled;

// The command line with every platform switch cut out (the game's parser reads it).
extern char* command_line;
extern uint8_t exit_in_progress;
extern uint8_t shutting_down;
extern uint8_t settings_loaded;

// Window placement kept in the settings store.
struct WindowPlacement {
    int32_t x, y, width, height;
    int32_t maximised;
    int32_t spy_left, spy_top, spy_right, spy_bottom;
    int32_t spy_state;
    uint8_t valid;
};
extern WindowPlacement window_placement;

void f_do_exit();
// The code the orderly shut-down ends the process with: 0, or kFatalExitCode
// once a fatal error has been reported (the early ends of the start-up use
// 1 to 3), so a shell or a launcher sees that the run failed.
constexpr int32_t kFatalExitCode = 4;
extern int32_t process_exit_code;
bool f_find_cmdl_arg(char* line, const char* sw, bool remove);
bool IsBlankText(const char* text);
// Copies the line into command_line and the lower-case working copy, then cuts
// and applies every platform switch (start-up steps 7 to 10). Returns the
// working copy's owner so tests can inspect the result; the caller frees with
// FreeCommandLine.
void CutPlatformSwitches(const char* cmd_line);
void FreeCommandLine();
void ResetPlatformSwitches();
// Runs on the main thread from the message pump when another thread asked for the shut-down.
void ServiceExitRequest();

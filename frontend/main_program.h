// The main program's steps (MainProg is in frontend.h): the first video mode,
// the start-up sequence of films and the logo screen, the menu and play loop.
// The routines they call go through one table so tests can stand in for the
// films, the screens and the clock.
#pragma once
#include <cstdint>

struct VideoModeRecord;

struct MainProgCalls {
    bool (*set_video_mode)(VideoModeRecord* request);
    void (*report_video_mode_failure)(const VideoModeRecord& request);
    void (*save_video_mode)();
    void (*restore_video_mode)();
    bool (*play_cinematic)(const char* name, bool switch_video_mode, bool with_sound);
    bool (*show_logo_screen)(bool restore);
    bool (*file_exists)(const char* path);
    void (*pump_messages)();
    // Takes a queued press of the key, leaving the other events queued.
    bool (*take_key_press)(uint16_t key);
    uint32_t (*ms_since_start)();
    void (*main_menu)();
    void (*run_play_session)();
};
extern MainProgCalls main_prog_calls;
// The entries as the game has them.
MainProgCalls DefaultMainProgCalls();

// 640 x 480 x 8 (the registry's "VideoSize" unless -safe) in the display kind
// the switches asked for, then ever plainer requests down to 320 x 200; when
// none can be set, the video-mode message ends the program.
void SetFirstVideoMode();
// Films "Logo", the logo screen, "ZUL" and "K5" when their files exist, and
// "Intro", between the saved and restored video mode. Esc stops the item that
// runs; a second Esc within 250 ms of it skips the rest; the quit request
// skips the rest at once. Other keys pressed in those 250 ms stay queued for
// the item or screen that follows.
void PlayStartupSequence();
// The menu and the play sequence in turn until code 4 or the quit request.
void RunMainLoop();

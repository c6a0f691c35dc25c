// The game's video modes: selection, setting, switching, and the modes films
// and the logo screen bring.
#pragma once
#include <cstdint>

#include "platform/display/display.h"

// The mode a film's own mode replaces, between SaveVideoMode and RestoreVideoMode.
extern VideoModeRecord saved_video_mode;
// The full-screen driver has a blitter and is not bank-switched (as found at
// the last SetVideoMode).
extern uint8_t display_accelerated;
// 1 unless "-NOTRIPLE": a full screen gets three flip surfaces when video memory allows.
extern uint8_t triple_buffering;
// Set by the film player and the logo screen; they narrow the mode filter to
// their own mode and keep the palette tables and viewports as they are.
extern uint8_t cinematic_playing;
extern uint8_t logo_screen_running;
// The playing film's size and depth, set before its mode is.
extern uint32_t film_width;
extern uint32_t film_height;
extern uint8_t film_depth;

// Installs the game's mode selection; depth_mask bit i enables 8 x (i + 1)
// bits per pixel (-1: 8 and 16). Re-install whenever the filter's flags change.
bool SelectVideoMode(int32_t depth_mask);
// Outside films and the logo screen: modes up to 640 wide at 8 bits (16 with MMX).
bool GameModeFilter(const VideoModeRecord& mode);
// Sets exclusive, displaySurfaces and workSurfaces of the request by the game's
// rules; true when the mode is open afterwards (a mode already open is kept).
bool SetVideoMode(VideoModeRecord* request);
// The handler of menu choices: on failure tries any compatible mode, then ends
// the program. Lays the viewports out again.
bool SetVideoModeOrFail(const VideoModeRecord& request);
// Alt+Enter: between window and full screen. Returns 0.
int32_t ToggleFullScreen();
// The fatal "Could not set video mode ..." message; does not come back.
void ReportVideoModeFailure(const VideoModeRecord& request);
// For the screens that bring their own mode (films, the logo show, the
// credits): the current mode's record at this size and depth, then any
// compatible driver, then without the full-screen bytes; the fatal report
// when none works.
void SetScreenVideoMode(uint32_t width, uint32_t height, uint8_t depth);
void SaveVideoMode();
// Back to the saved mode, keeping a window or full-screen switch made meanwhile.
void RestoreVideoMode();

// Services of the front end that the platform layer and the renderer call.
#pragma once
#include <cstdint>

// The whole game: menus, play sequence and the orderly end.
void MainProg();

// Reads the game options left on the command line once at start-up and ends
// with the single-instance lock.
void ParseCommandLine();

// The animated logo show. restore keeps the current video mode aside and puts
// it back at the end (the screen does so by itself when it has to change the
// mode). True when the show ran to its end, false when Esc or the quit
// request stopped it.
bool ShowLogoScreen(bool restore);

// --- Menu frame and menu input ----------------------------------------------------------------

// The menu values of this frame: -1 up / +1 down, -1 left / +1 right, and 1
// select / -1 back; 0 none. Every PollMenuInput clears them first.
extern int32_t menu_vertical;
extern int32_t menu_horizontal;
extern int32_t menu_select;
// The joystick's last menu event, kept across frames: -1 left, 1 right, -2
// up, 2 down, 128 select, 256 back, 0 none. One latch serves every direction.
extern int32_t joystick_latch;
// 1 while the menu input has stopped the music because the program is paused.
extern int32_t menu_music_paused;
// Set by the setup pages (2 while they draw, 1 after); kept, but no frame reads it.
extern int32_t menu_frame_mode;
// The navigation sounds, one drawn at random per menu event.
extern const uint16_t menu_select_sounds[8];

// Takes timer_ticks_prev, selects the sprite blitters of the drawing depth,
// sets menu_frame_active and locks the screen.
void BeginMenuFrame();
// Clears confirm_prompt, lights the screen when menu_light_count is set,
// shades the status bar when shade is non-zero, writes a requested
// screenshot, presents, and pumps messages until the game clock has moved on.
void EndMenuFrame(int32_t shade);
// Darkens the bottom 16 rows of the locked screen (20 when wider than 400
// pixels), the top row brightened and each row below darker.
void ShadeStatusBar();
// One pump pass, then one key event and the joystick (0..3) into the menu
// values; a navigation sound for each event (left and right only with
// horizontal_sound). Returns the key event taken (code + 256 for an extended
// key), 0 for a release or none. While the program is paused it reads nothing
// and stops the music once; the first poll after restarts it.
uint16_t PollMenuInput(int32_t joystick, int32_t horizontal_sound);
// The joystick's part of the menu input, through joystick_latch.
void PollMenuJoystick(int32_t joystick);

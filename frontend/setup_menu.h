// The setup menu:
// its pages, the binding rules of the controls page, the video mode list and
// the value steps of the sound pages.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/display/display.h"

struct JoystickState;

// Pages: 1 main, 2 controls, 3 video, 4 sound, 5 sound options, 6 language,
// 7 detail options. The four values are the page's selection: main (item);
// controls (state, row, binding set, capture: 0 none, 1 waiting, 2 armed);
// video (row, selected mode, list open); sound, sound options and detail
// options (row); language (shown language, row, list open).
void DrawSetupPage(int32_t page, int32_t a, int32_t b, int32_t c, int32_t d);
void SoundOptionsPage();
void DetailOptionsPage();

// --- Controls -----------------------------------------------------------------------------

// The binding codes whose names are texts kFirstKeyNameText + i; 516 stands
// twice, the first wins.
constexpr int kKeyNameCount = 84;
constexpr int32_t kFirstKeyNameText = 156;
extern const int32_t key_name_codes[kKeyNameCount];
// The display text of the two codes of slot (action x 2) of set, in one
// static buffer that the next call refills.
const char* FormatBindingText(int32_t set, int32_t slot);
// Binds code to action of set by the conflict rule: 1 taken, 0 refused (a key
// that another set holds). Sets or actions outside the tables are refused.
int32_t AssignBinding(int32_t set, int32_t action, int32_t code);
// The name of button bit (0 = button 1) of joystick (0..3) when that is a
// game controller: its place in the layout ("A", "B", "LB", ...) from the
// language file's list; false for a plain joystick, a bit past the layout or
// a list that lacks it (then the button goes by its number).
bool PadButtonName(uint32_t joystick, int bit, char* out, size_t size);
// The code a joystick capture reads: 2048 + buttons when the read failed or a
// button is down, else the stick's direction (y wins over x), else 0.
int32_t JoystickCaptureCode(bool read_ok, const JoystickState& state);

// --- Video modes -----------------------------------------------------------------------------

constexpr uint32_t kSetupModeSlots = 64;
constexpr uint32_t kSetupModeMaximum = 63;
constexpr uint32_t kModeListOutOfDate = 0xBABEBABE;
constexpr int32_t kModeListShown = 12;
extern VideoModeRecord setup_mode_list[kSetupModeSlots];
extern int32_t setup_mode_count;
// The display kind the list was built for; kModeListOutOfDate when none.
extern uint32_t setup_mode_driver;
// Brings the list up to date for the open display's kind; the index of the
// open mode in it, or the count when it is not listed.
int32_t RefreshVideoModeList();
// The first entry of the shown window of at most 12 entries.
int32_t ModeListWindowStart(int32_t selected, int32_t count);
// The list's cursor after up/down (vertical, by 2) or left/right (by 1).
int32_t MoveModeListCursor(int32_t selected, int32_t count, int32_t vertical, int32_t horizontal);

// --- Sound ----------------------------------------------------------------------------------

// Left/right: +-8 within 0..128. Select: +16 up to 128, and 128 wraps to 0.
int32_t StepVolume(int32_t volume, int32_t direction);
int32_t RaiseVolume(int32_t volume);
// The mixing rate's cycle 11025, 22050, 44100 (direction +1) by the class
// the rate falls in: below 15000, below 25000, from 25000.
uint32_t CycleMixingRate(uint32_t rate, int32_t direction);

// The display calls of the video page, which tests replace.
struct SetupMenuCalls {
    uint32_t (*find_video_modes)(const VideoModeRecord* request, VideoModeRecord* out, uint32_t max);
    bool (*set_video_mode)(VideoModeRecord* request);
    void (*report_video_mode_failure)(const VideoModeRecord& request);
};
extern SetupMenuCalls setup_menu_calls;

// The setup menu over a running game or the main menu.
void SetupMenu();

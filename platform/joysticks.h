// Joysticks as the game reads them.
#pragma once
#include <cstdint>

// One joystick as the game reads it: axes centred on 0 (-32768 .. 32767).
struct JoystickState {
    int32_t x;
    int32_t y;
    uint32_t buttons; // bit 0 = button 1
    int32_t r;
    int32_t z; // not read: always -32768
};
constexpr uint32_t kJoystickSlots = 32;
extern JoystickState joystick_previous[kJoystickSlots];

// True when joysticks are enabled and joystick n (0..3) answers.
bool DetectJoystick(uint32_t n);
// Reads joystick n; false (state untouched) when joysticks are off or it cannot be read.
bool PollJoystick(uint32_t n, JoystickState* state);
void ClearJoystickStates();

// A game controller's buttons are the same bits on every make (host.h's
// HostPadButton): South, East, West, North, the shoulders, Back, Start, the
// stick clicks, the triggers. Any other joystick gives its own buttons.
// The face buttons' bits and how many buttons a game controller has.
constexpr uint32_t kPadSouthButton = 0x1, kPadEastButton = 0x2, kPadWestButton = 0x4, kPadNorthButton = 0x8;
constexpr uint32_t kPadButtons = 12;
// True when joystick n is read as a game controller, or was while it is out.
bool JoystickIsGameController(uint32_t n);
// The buttons of joystick n that the menus take for select and back and
// play for its pause button: on a plain joystick buttons 1 to 4, button 9 and
// button 9; on a game controller South or Start, East or Back, and Start.
struct JoystickButtonRoles {
    uint32_t select;
    uint32_t back;
    uint32_t pause;
};
JoystickButtonRoles JoystickRoles(uint32_t n);
// Counts every joystick plugged in or pulled out while the game runs (each
// is logged, and so are those found at the start); a screen that sees it
// change looks for its joysticks again. Stands still while joysticks are off.
uint32_t JoystickChanges();

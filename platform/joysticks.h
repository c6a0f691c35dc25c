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

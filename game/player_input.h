// Player input: the input devices of the local players, the control
// bindings and what the reader keeps of the joysticks.
#pragma once
#include <cstddef>
#include <cstdint>

// A local player's input device, one per local player in `local` order (the
// settings file holds four).
struct InputRecord {
    int32_t device;       // 0 keyboard set 1, 1 keyboard set 2, n >= 2 joystick n - 1
    int32_t keyboard_set; // 1 or 2, 0 none: derived from the device at level start
    int32_t joystick;     // 1..4, 0 none
};
static_assert(sizeof(InputRecord) == 12);
static_assert(offsetof(InputRecord, keyboard_set) == 4);
static_assert(offsetof(InputRecord, joystick) == 8);
constexpr int kInputRecords = 4;
extern InputRecord input_records[kInputRecords];

// The eight player actions; action a has the binding codes 2a and 2a + 1 of a set.
enum ControlAction : int {
    kActionUp, kActionDown, kActionLeft, kActionRight, kActionFire, kActionWeapon, kActionJump, kActionRun,
    kControlActions
};
// Keyboard sets 1 and 2, then joysticks 1 to 4.
constexpr int kBindingSets = 6;
// Binding codes: 0 none; 1..1023 a key code, active while key_down holds it;
// 1025 joystick left, 1026 right, 1027 up, 1028 down; 2048 + m the joystick
// buttons of mask m, active while all of them are held.
struct ControlBindings {
    int32_t codes[kBindingSets][2 * kControlActions];
};
static_assert(sizeof(ControlBindings) == 384);
extern ControlBindings control_bindings;
// The bindings a fresh settings file gets.
extern const ControlBindings default_control_bindings;
// The device words a fresh settings file gives players 1 to 4.
extern const int32_t default_input_devices[kInputRecords];

// What the input reader keeps of joysticks 1..4 (index 0..3). The first
// word's low byte is the present flag DetectJoystick gave, its bit 8 the
// pause button's latch.
struct JoystickInput {
    uint8_t present;
    uint8_t pause_latch; // bit 0: bit 8 of the first word
    uint8_t readable;    // the last poll in play read it
    uint8_t used;        // it gave a direction or a button since it was last read as gone
    int32_t last_poll_tick; // game_ticks of the last poll
    int32_t unused_8[3];
    int32_t x_direction; // -1, 0, 1
    int32_t y_direction;
    uint32_t buttons;
};
static_assert(sizeof(JoystickInput) == 32);
static_assert(offsetof(JoystickInput, last_poll_tick) == 4);
static_assert(offsetof(JoystickInput, x_direction) == 20);
static_assert(offsetof(JoystickInput, buttons) == 28);
extern JoystickInput joystick_inputs[4];
// Set by the fire press that ended a pause, until fire is released.
extern int32_t fire_after_pause_latch;

// Rebuilds the player's two input bytes from its joystick and keyboard set.
void ReadPlayerControls(int player);
// index = 2 x action: one of the action's two codes in the player's joystick
// set is a joystick code that is active now (false without a joystick).
bool IsJoystickBindingActive(int player, int index);
// Empties the key-event and typed-character queues.
void FlushKeyboard();
// What a screen that starts does instead: the key presses made while the
// screens changed (after the last one stopped reading its queues) stay
// queued for it; the releases, the typed characters and the presses made
// while an earlier screen read its queues go (that screen had them, whether
// it took them or not: the letters of a name typed, fire pressed through a
// film). Every press that reaches the window is so taken by the screen it
// lands on or by the next one, never by a later one.
void FlushKeyboardKeepingPresses();

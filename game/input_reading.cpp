// Player input reading: each tick a local player's joystick and keyboard set
// become its two input bytes, the only form in which the rest of the game
// (controls, macros, the network) sees input.
#include "game/chat_commands.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/player_input.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

// Input byte 1.
constexpr uint8_t kFireBit = 0x02;
constexpr uint8_t kWeaponBit = 0x04;
constexpr uint8_t kJumpBit = 0x08;
constexpr uint8_t kRunBit = 0x10;
// Bits 0x02 to 0x20 are rebuilt every tick; the macro bit and 0x40, 0x80 stay.
constexpr uint8_t kRebuiltBits = 0x3E;
constexpr uint8_t kLeft = 0x0F, kRight = 0x01, kUp = 0xF0, kDown = 0x10;

constexpr int32_t kAxisThreshold = 16000;
// A joystick is read again after more than this many ticks.
constexpr int32_t kJoystickPollTicks = 2;
constexpr int32_t kCapsLockByte = kKeyCodes;

constexpr int32_t kJoystickLeft = 1025, kJoystickRight = 1026, kJoystickUp = 1027, kJoystickDown = 1028;
constexpr int32_t kJoystickButtons = 2048;
// Codes 1..1023 name keys; key_down has bytes for the key codes and the three lock states.
constexpr int32_t kKeyCodeLimit = 1024;
constexpr int32_t kKeyDownBytes = static_cast<int32_t>(sizeof key_down);

constexpr int kKeyboardSet1 = 0;

// The record of a local player, or null: the settings file has four.
InputRecord* RecordOf(const Player& p) {
    const int32_t index = p.local - 1;
    if (index < 0 || index >= kInputRecords) return nullptr;
    return &input_records[index];
}

int32_t Direction(int32_t axis) {
    if (axis < -kAxisThreshold) return -1;
    if (axis > kAxisThreshold) return 1;
    return 0;
}

// A key binding whose code lies past the keyboard table (a damaged settings file) is never held.
bool KeyActionHeld(const int32_t* set, int action) {
    for (int i = 0; i < 2; ++i) {
        const int32_t code = set[2 * action + i];
        if (code > 0 && code < kKeyCodeLimit && code < kKeyDownBytes && key_down[code]) return true;
    }
    return false;
}

// A joystick pulled out after it was read holds nothing from then on: its
// player stands. In the middle of a game that only this machine plays it
// pauses the game, when it was played with (an idle wireless pad that goes to
// sleep pauses nothing); in a network game the others play on. A read that
// fails without one that worked before leaves the record as it is.
void JoystickGone(JoystickInput& in) {
    if (!in.readable) return;
    in.x_direction = in.y_direction = 0;
    in.buttons = 0;
    if (in.used && !NetworkGameRunning() && player_input_calls.open_pause_menu) player_input_calls.open_pause_menu();
    in.readable = 0;
    in.used = 0;
}

void ReadJoystick(Player& p, int32_t j) {
    JoystickInput& in = joystick_inputs[j - 1];
    int32_t since = game_ticks - in.last_poll_tick;
    if (since < 0) since = -since;
    if (since > kJoystickPollTicks || game_paused) {
        JoystickState state = {};
        if (PollJoystick(static_cast<uint32_t>(j - 1), &state)) {
            in.last_poll_tick = game_ticks;
            in.x_direction = Direction(state.x);
            in.y_direction = Direction(state.y);
            in.buttons = state.buttons;
            in.readable = 1;
            if (in.x_direction || in.y_direction || in.buttons) in.used = 1;
        } else {
            JoystickGone(in);
        }
    }
    const int player = static_cast<int>(&p - players);
    if (IsJoystickBindingActive(player, 2 * kActionLeft)) p.input[0] = (p.input[0] & 0xF0) | kLeft;
    if (IsJoystickBindingActive(player, 2 * kActionRight)) p.input[0] = (p.input[0] & 0xF0) | kRight;
    if (IsJoystickBindingActive(player, 2 * kActionDown)) p.input[0] = (p.input[0] & 0x0F) | kDown;
    if (IsJoystickBindingActive(player, 2 * kActionUp)) p.input[0] = (p.input[0] & 0x0F) | kUp;
    const struct {
        int action;
        uint8_t bit;
    } buttons[] = {{kActionFire, kFireBit}, {kActionJump, kJumpBit}, {kActionWeapon, kWeaponBit}, {kActionRun, kRunBit}};
    for (const auto& b : buttons) {
        if (IsJoystickBindingActive(player, 2 * b.action)) p.input[1] |= b.bit;
        else p.input[1] &= static_cast<uint8_t>(~b.bit);
    }
    // The pause button pauses only a single-player game, once per press.
    if (game_mode == kSinglePlayerMode) {
        if (in.buttons & JoystickRoles(static_cast<uint32_t>(j - 1)).pause) {
            if (!in.pause_latch) game_paused = !game_paused;
            in.pause_latch = 1;
        } else {
            in.pause_latch = 0;
        }
    } else {
        in.pause_latch = 0;
    }
}

void ReadKeyboard(Player& p, int32_t k) {
    const int32_t* set = control_bindings.codes[k - 1];
    // Right wins over left and down over up.
    if (KeyActionHeld(set, kActionLeft)) p.input[0] = (p.input[0] & 0xF0) | kLeft;
    if (KeyActionHeld(set, kActionRight)) p.input[0] = (p.input[0] & 0xF0) | kRight;
    if (KeyActionHeld(set, kActionUp)) p.input[0] = (p.input[0] & 0x0F) | kUp;
    if (KeyActionHeld(set, kActionDown)) p.input[0] = (p.input[0] & 0x0F) | kDown;
    if (KeyActionHeld(set, kActionFire)) p.input[1] |= kFireBit;
    if (KeyActionHeld(set, kActionWeapon)) p.input[1] |= kWeaponBit;
    if (KeyActionHeld(set, kActionJump)) p.input[1] |= kJumpBit;
    if (KeyActionHeld(set, kActionRun)) p.input[1] |= kRunBit;
}

} // namespace

// The settings file's defaults: arrows, Space, Enter, both Ctrl keys and Shift;
// W A S D with H F G J; every joystick on its stick (a game controller's
// d-pad too), jump and fire on the two bottom face buttons of a game
// controller (South and West, buttons 1 and 3 of a plain stick), next weapon
// on North and run on East (buttons 4 and 2).
const ControlBindings default_control_bindings = {{
    {294, 0, 296, 0, 293, 0, 295, 0, 32, 0, 13, 0, 273, 17, 16, 0},
    {87, 0, 83, 0, 65, 0, 68, 0, 72, 0, 70, 0, 71, 0, 74, 0},
    {1027, 0, 1028, 0, 1025, 0, 1026, 0, 2052, 0, 2056, 0, 2049, 0, 2050, 0},
    {1027, 0, 1028, 0, 1025, 0, 1026, 0, 2052, 0, 2056, 0, 2049, 0, 2050, 0},
    {1027, 0, 1028, 0, 1025, 0, 1026, 0, 2052, 0, 2056, 0, 2049, 0, 2050, 0},
    {1027, 0, 1028, 0, 1025, 0, 1026, 0, 2052, 0, 2056, 0, 2049, 0, 2050, 0},
}};
static_assert(2048 + kPadWestButton == 2052 && 2048 + kPadNorthButton == 2056 && 2048 + kPadSouthButton == 2049 &&
              2048 + kPadEastButton == 2050);
// Players 3 and 4 take joysticks 3 and 4; the player set-up screen moves a
// player onto another device.
const int32_t default_input_devices[kInputRecords] = {0, 1, 4, 5};

// Until the settings file is read the game plays on the defaults.
ControlBindings control_bindings = default_control_bindings;
InputRecord input_records[kInputRecords] = {{0, 0, 0}, {1, 0, 0}, {4, 0, 0}, {5, 0, 0}};
JoystickInput joystick_inputs[4] = {};
int32_t fire_after_pause_latch = 0;

bool IsJoystickBindingActive(int player, int index) {
    if (player < 0 || player >= kMaxPlayers || index < 0 || index > 2 * kControlActions - 2) return false;
    const InputRecord* record = RecordOf(players[player]);
    if (!record) return false;
    const int32_t j = record->joystick;
    if (j < 1 || j > 4) return false;
    const JoystickInput& in = joystick_inputs[j - 1];
    for (int i = 0; i < 2; ++i) {
        const int32_t code = control_bindings.codes[j + 1][index + i];
        switch (code) {
        case kJoystickLeft:
            if (in.x_direction == -1) return true;
            break;
        case kJoystickRight:
            if (in.x_direction == 1) return true;
            break;
        case kJoystickUp:
            if (in.y_direction == -1) return true;
            break;
        case kJoystickDown:
            if (in.y_direction == 1) return true;
            break;
        default:
            if (code >= kJoystickButtons) {
                const uint32_t mask = static_cast<uint32_t>(code - kJoystickButtons);
                if ((in.buttons & mask) == mask) return true;
            }
            break;
        }
    }
    return false;
}

void ReadPlayerControls(int player) {
    if (player < 0 || player >= kMaxPlayers) return;
    Player& p = players[player];
    p.input[1] &= static_cast<uint8_t>(~kRebuiltBits);
    p.input[0] = 0;
    const InputRecord* record = RecordOf(p);
    if (record) {
        // The derived words come from the settings file too: only the numbers that exist are read.
        if (record->joystick >= 1 && record->joystick <= 4) ReadJoystick(p, record->joystick);
        if (record->keyboard_set == 1 || record->keyboard_set == 2) ReadKeyboard(p, record->keyboard_set);
    }
    if (local_player_count == 1 && key_down[kCapsLockByte]) p.input[1] |= kRunBit;

    // The press that ends a pause never fires.
    if ((p.input[1] & kFireBit) && game_paused) {
        game_paused = 0;
        p.input[1] &= static_cast<uint8_t>(~kFireBit);
        fire_after_pause_latch = 1;
    } else if (fire_after_pause_latch) {
        if (p.input[1] & kFireBit) p.input[1] &= static_cast<uint8_t>(~kFireBit);
        else fire_after_pause_latch = 0;
    }
}

void PrepareInputAssignments() {
    bool keyboard_set_1_taken = false;
    for (const Player& p : players) {
        InputRecord* record = RecordOf(p);
        if (!record) continue;
        const int32_t d = record->device;
        if (d > 1) {
            record->joystick = d - 1;
            record->keyboard_set = 0;
        } else {
            record->joystick = 0;
            record->keyboard_set = d + 1;
        }
        if (d == 0) keyboard_set_1_taken = true;
    }
    // Player 1 always has the first keyboard set when nobody else has it.
    if (!keyboard_set_1_taken) input_records[0].keyboard_set = kKeyboardSet1 + 1;
    if (game_player_count == 1 && DetectJoystick(0)) input_records[0].joystick = 1;
}

void FlushKeyboard() {
    while (GetKeyEvent()) {
    }
    while (GetTypedChar()) {
    }
}

void FlushKeyboardKeepingPresses() {
    KeepPressesSinceLastRead();
    DropTypedChars();
}

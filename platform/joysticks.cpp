// Joysticks: whether one answers, one read with centred axes, and joystick
// movement counted as user activity for the idle deadlines.
#include <cstring>

#include "host/host.h"
#include "platform/platform.h"
#include "platform/startup_hooks.h"

JoystickState joystick_previous[kJoystickSlots];

namespace {
// Smaller moves are stick jitter, not a player.
constexpr int32_t kActivityMove = 0x800;

int32_t Distance(int32_t a, int32_t b) { return a > b ? a - b : b - a; }
} // namespace

void ClearJoystickStates() { memset(joystick_previous, 0, sizeof joystick_previous); }

bool DetectJoystick(uint32_t n) {
    if (!joysticks_enabled) return false;
    HostJoystickInfo info;
    return HostReadJoystick(n, &info);
}

bool PollJoystick(uint32_t n, JoystickState* state) {
    if (!joysticks_enabled || n >= kJoystickSlots || !state) return false;
    HostJoystickInfo info;
    if (!HostReadJoystick(n, &info)) return false;
    JoystickState now;
    now.x = static_cast<int32_t>(info.x - 0x8000);
    now.y = static_cast<int32_t>(info.y - 0x8000);
    now.buttons = info.buttons;
    now.r = static_cast<int32_t>(info.r - 0x8000);
    // Z is never asked for, so its field keeps the 0 it was cleared to.
    now.z = -0x8000;
    const JoystickState& before = joystick_previous[n];
    if (Distance(now.x, before.x) >= kActivityMove || Distance(now.y, before.y) >= kActivityMove ||
        now.buttons != before.buttons)
        PushIdleDeadlines();
    joystick_previous[n] = now;
    *state = now;
    return true;
}

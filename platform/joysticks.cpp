// Joysticks: whether one answers, one read with centred axes, joystick
// movement counted as user activity for the idle deadlines, and the log's
// word on every joystick that comes or goes.
#include <cstring>
#include <string>

#include "host/host.h"
#include "platform/joysticks.h"
#include "platform/log.h"
#include "platform/main_window.h"
#include "platform/startup.h"
#include "platform/startup_hooks.h"

JoystickState joystick_previous[kJoystickSlots];

namespace {
// Smaller moves are stick jitter, not a player.
constexpr int32_t kActivityMove = 0x800;
constexpr uint32_t kFaceButtons = 0xF;
constexpr uint32_t kButton9 = 0x100;

static_assert(kPadSouthButton == 1u << kPadSouth && kPadEastButton == 1u << kPadEast &&
              kPadWestButton == 1u << kPadWest && kPadNorthButton == 1u << kPadNorth);
static_assert(kPadButtons == kPadButtonCount);

uint32_t changes = 0;

int32_t Distance(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

// A device's name as the log takes it: Windows-1252, '?' for what the code
// page lacks, no control characters that could break a line.
std::string LogName(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size() && out.size() < 80;) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        uint32_t cp = lead;
        size_t length = 1;
        if (lead >= 0xF0) length = 4, cp = lead & 0x07;
        else if (lead >= 0xE0) length = 3, cp = lead & 0x0F;
        else if (lead >= 0xC0) length = 2, cp = lead & 0x1F;
        else if (lead >= 0x80) cp = 0xFFFD;
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0;
            if ((next & 0xC0) != 0x80) {
                length = k;
                cp = 0xFFFD;
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        i += length;
        if (cp < 32 || cp == 127) continue;
        const int byte = HostCp1252FromCodePoint(cp);
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out.empty() ? "(no name)" : out;
}

// Logs what the host saw happen to the joysticks since the last look.
void TakeJoystickNews() {
    HostJoystickEvent e;
    while (HostTakeJoystickEvent(&e)) {
        switch (e.type) {
        case HostJoystickEvent::kMappingsRead:
            f_log_msg("Game controller mappings: %d read from %s", e.count, LogName(e.name).c_str());
            break;
        case HostJoystickEvent::kMappingsUnreadable:
            f_log_msg("Game controller mappings: %s not read (%s)", LogName(e.name).c_str(),
                      LogName(e.detail).c_str());
            break;
        case HostJoystickEvent::kPlugged:
            // The start's own look finds the joysticks that were there already.
            if (!e.at_start) ++changes;
            if (e.kind == kJoystickController)
                f_log_msg("Joystick %u: %s, game controller (mapped)", e.number + 1, LogName(e.name).c_str());
            else
                f_log_msg("Joystick %u: %s, no game controller mapping for GUID %s: read as a plain joystick",
                          e.number + 1, LogName(e.name).c_str(), e.detail.c_str());
            break;
        case HostJoystickEvent::kUnplugged:
            ++changes;
            f_log_msg("Joystick %u: %s unplugged", e.number + 1, LogName(e.name).c_str());
            break;
        }
    }
}
} // namespace

void ClearJoystickStates() { memset(joystick_previous, 0, sizeof joystick_previous); }

bool DetectJoystick(uint32_t n) {
    if (!joysticks_enabled) return false;
    HostJoystickInfo info;
    const bool found = HostReadJoystick(n, &info);
    TakeJoystickNews();
    return found;
}

bool PollJoystick(uint32_t n, JoystickState* state) {
    if (!joysticks_enabled || n >= kJoystickSlots || !state) return false;
    HostJoystickInfo info;
    const bool read = HostReadJoystick(n, &info);
    TakeJoystickNews();
    if (!read) return false;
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

bool JoystickIsGameController(uint32_t n) {
    return joysticks_enabled && n < kJoystickSlots && HostJoystickKindOf(n) == kJoystickController;
}

JoystickButtonRoles JoystickRoles(uint32_t n) {
    if (!JoystickIsGameController(n)) return {kFaceButtons, kButton9, kButton9};
    const uint32_t start = 1u << kPadStart;
    return {(1u << kPadSouth) | start, (1u << kPadEast) | (1u << kPadBack), start};
}

uint32_t JoystickChanges() {
    if (!joysticks_enabled) return changes;
    TakeJoystickNews();
    return changes;
}

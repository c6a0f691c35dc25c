// Keyboard: the held keys, the key-event and typed-character queues, and the
// keyboard hook that feeds them and turns Alt+F4, Alt+Enter and Pause into
// requests of their own.
#include <cstring>

#include "host/host.h"
#include "platform/display/display.h"
#include "platform/keyboard.h"
#include "platform/main_window.h"
#include "platform/message_pump.h"
#include "platform/startup_hooks.h"

uint8_t key_down[kKeyCodes + 3];
uint8_t pause_key_phase = 0;
uint8_t input_suspended = 0;

namespace {

constexpr uint32_t kCapsLockByte = kKeyCodes;
constexpr uint32_t kNumLockByte = kKeyCodes + 1;
constexpr uint32_t kScrollLockByte = kKeyCodes + 2;

constexpr uint32_t VK_PAUSE = 0x13;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_MENU = 0x12;
constexpr uint32_t VK_F4 = 0x73;
constexpr uint32_t VK_CAPITAL = 0x14;
constexpr uint32_t VK_NUMLOCK = 0x90;
constexpr uint32_t VK_SCROLL = 0x91;

// Both queues are rings of 256 slots. The counters only grow: a full queue
// never refuses an event, it overwrites the slot 256 events back.
uint16_t key_event_queue[256];
// Each event's count of the screens' reads (of either queue) made before it
// came: a press that came after the last read is one no screen has seen yet.
uint32_t key_event_reads[256];
uint32_t input_reads = 0;
uint32_t key_event_write = 0;
uint32_t key_event_read = 0;
uint8_t char_queue[256];
uint32_t char_write = 0;
uint32_t char_read = 0;

bool hook_installed = false;

void PutKeyEvent(uint16_t event) {
    key_event_reads[key_event_write & 0xFF] = input_reads;
    key_event_queue[key_event_write++ & 0xFF] = event;
}

// Enter, Esc and Space choose, confirm and go back, so each press of them
// acts once: the repeats of one held down would carry its choice into the
// screen it opened (Enter on the title choosing New Game in the main menu).
bool ActsOncePerPress(uint32_t vk) { return vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_SPACE; }

} // namespace

bool f_setup_kbd_hook() {
    // Key messages reach the hook from the message pump as they are taken off
    // the queue, so installing it cannot fail here.
    hook_installed = true;
    ReadKeyboardState();
    return true;
}

void f_remove_kbd_hook() { hook_installed = false; }

void ReadKeyboardState() {
    memset(key_down, 0, sizeof key_down);
    // Codes 0 and 1 and the extended half stay 0, as the desktop's own state has no place for them.
    for (uint32_t vk = 2; vk < 256; ++vk) key_down[vk] = HostAsyncKeyDown(vk) ? 1 : 0;
    key_down[kCapsLockByte] = HostKeyToggled(VK_CAPITAL) ? 1 : 0;
    key_down[kScrollLockByte] = HostKeyToggled(VK_SCROLL) ? 1 : 0;
    key_down[kNumLockByte] = HostKeyToggled(VK_NUMLOCK) ? 1 : 0;
}

void ClearHeldKeys() { memset(key_down, 0, kKeyCodes); }

void ReleaseHeldKeys() {
    for (uint32_t code = 0; code < kKeyCodes; ++code) {
        if (!key_down[code]) continue;
        key_down[code] = 0;
        PutKeyEvent(static_cast<uint16_t>(code + 0x8000));
    }
}

intptr_t f_kbd_hook(int32_t code, uint32_t vk, uint32_t flags) {
    if (code < 0 || !hook_installed) return 0;
    const uint32_t ext = (flags & kKeyFlagExtended) ? 0x100 : 0;
    uint8_t down = (flags & kKeyFlagUp) ? 0 : 1;
    if (input_suspended) down = 0;

    // A repeat of such a key is taken here: no event, no character. It stays held.
    if (down && (flags & kKeyFlagPrevious) && ActsOncePerPress(vk) && key_down[vk + ext] && !menu_loop_active)
        return 1;

    bool record = false;
    if (down) {
        PushIdleDeadlines();
        if (vk == VK_F4) {
            if (HostAsyncKeyDown(VK_MENU)) RequestClose(2, true);
            if (menu_loop_active) return 0;
            record = true; // Alt+F4 still queues the F4 press
        }
    }
    if (!record) {
        if (vk > 0xFF || menu_loop_active) return 0;
        if (vk == VK_PAUSE) {
            // A press and its release flip the phase twice, so each press toggles once.
            if (pause_key_phase == 0) key_down[VK_PAUSE + ext] ^= 1;
            pause_key_phase ^= 1;
            return 0;
        }
        if (vk == VK_RETURN && down && !video_mode_selection.noAltEnter &&
            (key_down[VK_MENU] || key_down[VK_MENU + 0x100])) {
            display_switch_request ^= 1;
            return 0;
        }
    }

    const uint32_t key = vk + ext;
    if (key >= kKeyCodes) return 0;
    if (key == VK_CAPITAL) key_down[kCapsLockByte] = HostKeyToggled(VK_CAPITAL) ? 1 : 0;
    else if (key == VK_SCROLL) key_down[kScrollLockByte] = HostKeyToggled(VK_SCROLL) ? 1 : 0;
    else if (key == VK_NUMLOCK + 0x100) key_down[kNumLockByte] = HostKeyToggled(VK_NUMLOCK) ? 1 : 0;
    key_down[key] = down;
    PutKeyEvent(static_cast<uint16_t>(key + (down ? 0 : 0x8000)));
    return 0;
}

uint16_t GetKeyEvent() {
    ++input_reads;
    if (static_cast<int32_t>(key_event_read - key_event_write) >= 0) return 0;
    return key_event_queue[key_event_read++ & 0xFF];
}

// Keeps the events of the queue for which keep(event, reads) is true, in their order.
template <typename Keep> void KeepKeyEvents(Keep keep) {
    // A reader more than a queue behind has only the newest 256 left.
    if (static_cast<int32_t>(key_event_write - key_event_read) > 256) key_event_read = key_event_write - 256;
    uint32_t to = key_event_read;
    for (uint32_t from = key_event_read; static_cast<int32_t>(from - key_event_write) < 0; ++from) {
        const uint16_t event = key_event_queue[from & 0xFF];
        const uint32_t reads = key_event_reads[from & 0xFF];
        if (!keep(event, reads)) continue;
        key_event_reads[to & 0xFF] = reads;
        key_event_queue[to++ & 0xFF] = event;
    }
    key_event_write = to;
}

bool TakeKeyPress(uint16_t key) {
    bool taken = false;
    KeepKeyEvents([&](uint16_t event, uint32_t) {
        if (taken || event != key) return true;
        taken = true;
        return false;
    });
    return taken;
}

void DropKeyReleases() {
    KeepKeyEvents([](uint16_t event, uint32_t) { return (event & 0x8000) == 0; });
}

void KeepPressesSinceLastRead() {
    KeepKeyEvents([](uint16_t event, uint32_t reads) { return (event & 0x8000) == 0 && reads == input_reads; });
}

void DropTypedChars() { char_read = char_write; }

uint8_t GetTypedChar() {
    ++input_reads;
    if (static_cast<int32_t>(char_read - char_write) >= 0) return 0;
    return char_queue[char_read++ & 0xFF];
}

void PutTypedChar(uint8_t c) { char_queue[char_write++ & 0xFF] = c; }

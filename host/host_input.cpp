// Keys: the one table from SDL scancodes to the game's key codes and the
// held-key state (joysticks: host_pads.cpp).
#include <SDL2/SDL.h>

#include <cstdint>

#include "host/host.h"
#include "host/host_internal.h"

namespace {

// Translates SDL scancodes into key codes through one table and keeps a held flag for each
// scancode. HostNoteKeyEvent is the flags' only writer, so the held-key queries know just what key
// events have been passed to it. HostAsyncKeyDown walks the same table the other way, from a key
// code back to the scancodes that can produce it. HostKeyToggled uses neither table nor flags but
// asks SDL for the lock state. Nothing here locks the flags against use from several threads.
constexpr uint16_t kExt = 0x100; // extended key

struct KeyEntry {
    SDL_Scancode scancode;
    // The flag lies above the eight-bit code, so a mask of 0xFF separates them: main Enter is
    // 0x0D, keypad Enter 0x10D.
    uint16_t code;        // virtual-key code + kExt for an extended key
    // These carry no kExt, which keeps them apart from the dedicated keys: keypad 1 gives 0x23
    // with Num Lock off, the End key 0x123.
    uint16_t code_no_num; // keypad keys with Num Lock off; 0 = same as code
};

// Codes are positional, as a US layout gives them, so bindings files keep
// their bytes whatever the user's layout.
const KeyEntry kKeyTable[] = {
    {SDL_SCANCODE_A, 0x41, 0}, {SDL_SCANCODE_B, 0x42, 0}, {SDL_SCANCODE_C, 0x43, 0},
    {SDL_SCANCODE_D, 0x44, 0}, {SDL_SCANCODE_E, 0x45, 0}, {SDL_SCANCODE_F, 0x46, 0},
    {SDL_SCANCODE_G, 0x47, 0}, {SDL_SCANCODE_H, 0x48, 0}, {SDL_SCANCODE_I, 0x49, 0},
    {SDL_SCANCODE_J, 0x4A, 0}, {SDL_SCANCODE_K, 0x4B, 0}, {SDL_SCANCODE_L, 0x4C, 0},
    {SDL_SCANCODE_M, 0x4D, 0}, {SDL_SCANCODE_N, 0x4E, 0}, {SDL_SCANCODE_O, 0x4F, 0},
    {SDL_SCANCODE_P, 0x50, 0}, {SDL_SCANCODE_Q, 0x51, 0}, {SDL_SCANCODE_R, 0x52, 0},
    {SDL_SCANCODE_S, 0x53, 0}, {SDL_SCANCODE_T, 0x54, 0}, {SDL_SCANCODE_U, 0x55, 0},
    {SDL_SCANCODE_V, 0x56, 0}, {SDL_SCANCODE_W, 0x57, 0}, {SDL_SCANCODE_X, 0x58, 0},
    {SDL_SCANCODE_Y, 0x59, 0}, {SDL_SCANCODE_Z, 0x5A, 0},
    {SDL_SCANCODE_1, 0x31, 0}, {SDL_SCANCODE_2, 0x32, 0}, {SDL_SCANCODE_3, 0x33, 0},
    {SDL_SCANCODE_4, 0x34, 0}, {SDL_SCANCODE_5, 0x35, 0}, {SDL_SCANCODE_6, 0x36, 0},
    {SDL_SCANCODE_7, 0x37, 0}, {SDL_SCANCODE_8, 0x38, 0}, {SDL_SCANCODE_9, 0x39, 0},
    {SDL_SCANCODE_0, 0x30, 0},
    {SDL_SCANCODE_RETURN, 0x0D, 0}, {SDL_SCANCODE_ESCAPE, 0x1B, 0},
    {SDL_SCANCODE_BACKSPACE, 0x08, 0}, {SDL_SCANCODE_TAB, 0x09, 0},
    {SDL_SCANCODE_SPACE, 0x20, 0},
    {SDL_SCANCODE_MINUS, 0xBD, 0}, {SDL_SCANCODE_EQUALS, 0xBB, 0},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB, 0}, {SDL_SCANCODE_RIGHTBRACKET, 0xDD, 0},
    {SDL_SCANCODE_BACKSLASH, 0xDC, 0}, {SDL_SCANCODE_NONUSHASH, 0xDC, 0},
    {SDL_SCANCODE_SEMICOLON, 0xBA, 0}, {SDL_SCANCODE_APOSTROPHE, 0xDE, 0},
    {SDL_SCANCODE_GRAVE, 0xC0, 0}, {SDL_SCANCODE_COMMA, 0xBC, 0},
    {SDL_SCANCODE_PERIOD, 0xBE, 0}, {SDL_SCANCODE_SLASH, 0xBF, 0},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0},
    {SDL_SCANCODE_CAPSLOCK, 0x14, 0},
    {SDL_SCANCODE_F1, 0x70, 0}, {SDL_SCANCODE_F2, 0x71, 0}, {SDL_SCANCODE_F3, 0x72, 0},
    {SDL_SCANCODE_F4, 0x73, 0}, {SDL_SCANCODE_F5, 0x74, 0}, {SDL_SCANCODE_F6, 0x75, 0},
    {SDL_SCANCODE_F7, 0x76, 0}, {SDL_SCANCODE_F8, 0x77, 0}, {SDL_SCANCODE_F9, 0x78, 0},
    {SDL_SCANCODE_F10, 0x79, 0}, {SDL_SCANCODE_F11, 0x7A, 0}, {SDL_SCANCODE_F12, 0x7B, 0},
    {SDL_SCANCODE_F13, 0x7C, 0}, {SDL_SCANCODE_F14, 0x7D, 0}, {SDL_SCANCODE_F15, 0x7E, 0},
    {SDL_SCANCODE_F16, 0x7F, 0}, {SDL_SCANCODE_F17, 0x80, 0}, {SDL_SCANCODE_F18, 0x81, 0},
    {SDL_SCANCODE_F19, 0x82, 0}, {SDL_SCANCODE_F20, 0x83, 0}, {SDL_SCANCODE_F21, 0x84, 0},
    {SDL_SCANCODE_F22, 0x85, 0}, {SDL_SCANCODE_F23, 0x86, 0}, {SDL_SCANCODE_F24, 0x87, 0},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C + kExt, 0}, {SDL_SCANCODE_SCROLLLOCK, 0x91, 0},
    {SDL_SCANCODE_PAUSE, 0x13, 0},
    {SDL_SCANCODE_INSERT, 0x2D + kExt, 0}, {SDL_SCANCODE_HOME, 0x24 + kExt, 0},
    {SDL_SCANCODE_PAGEUP, 0x21 + kExt, 0}, {SDL_SCANCODE_DELETE, 0x2E + kExt, 0},
    {SDL_SCANCODE_END, 0x23 + kExt, 0}, {SDL_SCANCODE_PAGEDOWN, 0x22 + kExt, 0},
    {SDL_SCANCODE_RIGHT, 0x27 + kExt, 0}, {SDL_SCANCODE_LEFT, 0x25 + kExt, 0},
    {SDL_SCANCODE_DOWN, 0x28 + kExt, 0}, {SDL_SCANCODE_UP, 0x26 + kExt, 0},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90 + kExt, 0},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F + kExt, 0}, {SDL_SCANCODE_KP_MULTIPLY, 0x6A, 0},
    {SDL_SCANCODE_KP_MINUS, 0x6D, 0}, {SDL_SCANCODE_KP_PLUS, 0x6B, 0},
    {SDL_SCANCODE_KP_ENTER, 0x0D + kExt, 0},
    {SDL_SCANCODE_KP_1, 0x61, 0x23}, {SDL_SCANCODE_KP_2, 0x62, 0x28}, {SDL_SCANCODE_KP_3, 0x63, 0x22},
    {SDL_SCANCODE_KP_4, 0x64, 0x25}, {SDL_SCANCODE_KP_5, 0x65, 0x0C}, {SDL_SCANCODE_KP_6, 0x66, 0x27},
    {SDL_SCANCODE_KP_7, 0x67, 0x24}, {SDL_SCANCODE_KP_8, 0x68, 0x26}, {SDL_SCANCODE_KP_9, 0x69, 0x21},
    {SDL_SCANCODE_KP_0, 0x60, 0x2D}, {SDL_SCANCODE_KP_PERIOD, 0x6E, 0x2E},
    {SDL_SCANCODE_APPLICATION, 0x5D + kExt, 0},
    {SDL_SCANCODE_LGUI, 0x5B + kExt, 0}, {SDL_SCANCODE_RGUI, 0x5C + kExt, 0},
    // Both Shift keys are 0x10; the right Ctrl and Alt keys are extended.
    {SDL_SCANCODE_LSHIFT, 0x10, 0}, {SDL_SCANCODE_RSHIFT, 0x10, 0},
    {SDL_SCANCODE_LCTRL, 0x11, 0}, {SDL_SCANCODE_RCTRL, 0x11 + kExt, 0},
    {SDL_SCANCODE_LALT, 0x12, 0}, {SDL_SCANCODE_RALT, 0x12 + kExt, 0},
};

// The one-side codes that the held-state query also answers.
struct SideKey {
    // None of these codes occurs in kKeyTable, so translating a scancode never yields one; left
    // Shift translates to 0x10, not 0xA0.
    uint32_t vk;
    SDL_Scancode scancode;
};
const SideKey kSideKeys[] = {
    {0xA0, SDL_SCANCODE_LSHIFT}, {0xA1, SDL_SCANCODE_RSHIFT}, {0xA2, SDL_SCANCODE_LCTRL},
    {0xA3, SDL_SCANCODE_RCTRL},  {0xA4, SDL_SCANCODE_LALT},   {0xA5, SDL_SCANCODE_RALT},
};

// Indexed by scancode rather than key code, so two keys that share a code are tracked apart:
// letting go of one Shift leaves 0x10 down while the other is held.
bool held[SDL_NUM_SCANCODES];

} // namespace

// Scans the table for the scancode and returns its code with the kExt bit still in it, so right
// Ctrl gives 0x111.
uint32_t HostKeyCodeOfScancode(int scancode, bool num_lock) {
    for (const KeyEntry& e : kKeyTable) {
        if (e.scancode != scancode) continue;
        // Keypad 7 gives 0x67 with Num Lock on and 0x24 with it off; an entry whose second code is
        // 0 gives the same code either way.
        return (!num_lock && e.code_no_num) ? e.code_no_num : e.code;
    }
    // No entry has code 0, so 0 can only mean a key the table lacks.
    return 0;
}

// Sets a flag rather than counting, so repeated presses do no harm and one release clears them.
// Each release has to be noted too, or the key stays held. Scancode 0, SDL's unknown key, and
// values outside the array are ignored.
void HostNoteKeyEvent(int scancode, bool down) {
    if (scancode > 0 && scancode < SDL_NUM_SCANCODES) held[scancode] = down;
}

// The range tests must come before the array access, which they keep within bounds.
bool HostScancodeHeld(int scancode) { return scancode > 0 && scancode < SDL_NUM_SCANCODES && held[scancode]; }

bool HostAsyncKeyDown(uint32_t vk) {
    // One-side codes are settled first, each by a single key: 0xA1 looks at right Shift alone,
    // while 0x10 falls through to the table and is true for either Shift.
    for (const SideKey& s : kSideKeys)
        if (s.vk == vk) return held[s.scancode];
    for (const KeyEntry& e : kKeyTable) {
        if (!held[e.scancode]) continue;
        // The extended bit is masked off the table's codes, so 0x0D answers for both Enter keys.
        // Num Lock is not consulted: a held keypad 4 answers to 0x64 and to 0x25. The argument
        // itself is not masked, so a code that still carries kExt matches nothing.
        if ((e.code & 0xFF) == vk || (e.code_no_num && (e.code_no_num & 0xFF) == vk)) return true;
    }
    return false;
}

bool HostKeyToggled(uint32_t vk) {
    // This is the lock state SDL holds at the time of the call, whether or not the lock key is
    // down.
    const SDL_Keymod mod = SDL_GetModState();
    switch (vk) {
    case 0x14: return (mod & KMOD_CAPS) != 0;
    // Plain code without kExt, although the table gives Num Lock as 0x190; a caller holding a
    // translated code must strip the bit first.
    case 0x90: return (mod & KMOD_NUM) != 0;
    case 0x91: return (mod & KMOD_SCROLL) != 0;
    default: return false;
    }
}

// The keyboard: held keys, the key hook and the queues of key events and typed
// characters.
#pragma once
#include <cstdint>

// Key code: the virtual-key code plus 0x100 for an extended key (Right Ctrl
// 0x111, Right Alt 0x112, Num Lock 0x190). key_down holds 1 while a key is held,
// then the toggle states of Caps Lock (512), Num Lock (513) and Scroll Lock (514).
// Pause (0x13) is a toggle, flipped by every press.
constexpr uint32_t kKeyCodes = 512;
extern uint8_t key_down[kKeyCodes + 3];
extern uint8_t pause_key_phase;
// Set by the display suspension: every key then counts as released.
extern uint8_t input_suspended;

bool f_setup_kbd_hook();
void f_remove_kbd_hook();
// The keyboard hook: runs for every key message as it is taken off the queue.
// flags: bit 24 extended key, bit 30 key held before (a repeat), bit 31 key
// going up. Non-zero when it took the key: the message and the character it
// types go no further.
intptr_t f_kbd_hook(int32_t code, uint32_t vk, uint32_t flags);
// The next key event (code, + 0x8000 for a release) or 0 when none is waiting.
uint16_t GetKeyEvent();
// The next typed character (a Windows-1252 byte) or 0 when none is waiting.
uint8_t GetTypedChar();
// Takes the first queued press of key (a code without the release bit) out of
// the queue, leaving the events around it in their order; false when none waits.
bool TakeKeyPress(uint16_t key);
// Drops the queued release events; the presses stay queued in their order.
void DropKeyReleases();
// Keeps only the presses that came after the last read of the key-event or
// typed-character queue: those no screen has had a chance to take.
void KeepPressesSinceLastRead();
// Empties the typed-character queue without counting as a read.
void DropTypedChars();
void PutTypedChar(uint8_t c);
// Clears key_down and reads the keys held now and the lock states.
void ReadKeyboardState();
// Clears the held keys (not the lock states).
void ClearHeldKeys();
// Clears every held key and queues its release event (a menu closed).
void ReleaseHeldKeys();

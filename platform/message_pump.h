// The message pump, the waits built on it and the periodic callback.
#pragma once
#include <cstdint>

// 1 when the window was closed, 2 for Alt+F4, 3 for the menu's Exit. The game
// loop and the menus end while it is non-zero.
extern uint8_t quit_requested;
// While close_asks_first is set (a level is played), closing the window asks
// first: close_question becomes 1 for the game to raise its "Are you sure?",
// which sets it to 2 while it asks; a second close while it asks ends the
// program. A WM_CLOSE with wParam kCloseWithoutAsking asks nothing.
extern uint8_t close_asks_first;
extern uint8_t close_question;
// The window's close button (wParam 0 of WM_CLOSE), Alt+F4 and Game > Exit
// come here with the quit_requested value they stand for.
void RequestClose(uint8_t how, bool ask_first);
extern uint8_t in_message_pump;
// Alt+Enter flips the first, a screen saver or monitor power command sets the
// second; the pump acts on them after the messages and clears them.
extern uint8_t display_switch_request;
extern uint8_t minimise_request;

// Called with each whole interval that has passed: start and end ms on the
// f_ms_since_start clock.
using PeriodicCallback = void (*)(uint32_t interval_start, uint32_t interval_end);

void f_msg_cb_handler1();
// Sleeps until the game clock has passed tick, pumping messages after each
// sleep (a window event or the network ends a sleep early); returns the new tick.
uint32_t WaitForTickAfter(uint32_t tick);
// Pumps messages a millisecond apart until ms milliseconds have passed, or
// until stop (when given) holds after a pump; false when stop ended it. The
// clock and the pump are the game's unless the caller gives its own.
bool PumpUntilDeadline(uint32_t ms, bool (*stop)(), uint32_t (*clock)() = nullptr, void (*pump)() = nullptr);
// Installs the callback with its first interval starting now and returns that
// time; an interval or callback of 0 removes it (and returns 0). With skip, a
// late pump reports one interval and jumps to the current one.
uint32_t SetPeriodicCallback(uint32_t interval_ms, PeriodicCallback callback, bool skip);
// Takes every queued message off the queue and dispatches it, the keyboard
// hook seeing the key messages; the dialogs' loops pump with it.
void DispatchQueuedMessages();
// Waits for a message of the main window whose number is msg and whose
// wParam & wp_mask is wp_value and lParam & lp_mask is lp_value, or, with
// until_restored, until the window is not minimised. Other queued messages of
// the main window are dropped; a close request sets quit_requested and ends the wait.
void WaitForWindowMessage(uint32_t msg, uint32_t wp_value, uint32_t wp_mask, uint32_t lp_value, uint32_t lp_mask,
                          bool until_restored);

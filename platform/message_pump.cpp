// The message pump every waiting loop calls, the periodic callback of
// loading screens and the server browser, and the narrow wait the display
// suspension uses.
#include <string>

#include "host/host.h"
#include "host/host_menu.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/keyboard.h"
#include "platform/log.h"
#include "platform/main_window.h"
#include "platform/message_pump.h"
#include "platform/platform_hooks.h"
#include "platform/spy_window.h"
#include "platform/startup.h"
#include "platform/startup_hooks.h"
#include "platform/test_mode.h"

uint8_t quit_requested = 0;
uint8_t close_asks_first = 0;
uint8_t close_question = 0;
uint8_t in_message_pump = 0;
uint8_t display_switch_request = 0;
uint8_t minimise_request = 0;

void RequestClose(uint8_t how, bool ask_first) {
    if (ask_first && close_asks_first && close_question == 0) {
        close_question = 1;
        return;
    }
    quit_requested = how;
}

namespace {

PeriodicCallback periodic_callback = nullptr;
uint32_t periodic_interval = 0;
uint32_t periodic_next = 0;
uint8_t periodic_skip = 0;

// Reports every interval that has passed completely, in order; never the one still running.
void PeriodicStep() {
    if (!periodic_callback) return;
    const uint32_t now = f_ms_since_start();
    // The callback may remove itself; an interval of 0 would never end the loop.
    while (periodic_callback && periodic_interval && now > periodic_next + periodic_interval) {
        periodic_callback(periodic_next, periodic_next + periodic_interval);
        if (!periodic_callback || !periodic_interval) return;
        if (periodic_skip) {
            periodic_next += periodic_interval * ((now - periodic_next) / periodic_interval);
            return;
        }
        periodic_next += periodic_interval;
    }
}

bool IsKeyMessage(uint32_t message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

bool IsCharacterMessage(uint32_t message) { return message == WM_CHAR || message == WM_DEADCHAR; }

// Set while the keyboard hook has taken a key whose character is still to come.
bool key_taken = false;

// Takes a message off the queue. The thread's keyboard hook sees every key
// message as it is taken, whether it is then dispatched or dropped; a key it
// takes goes no further, nor does the character that key types. The Spy
// window lives apart from the game on a thread of its own, out of the hook's
// reach: typing into it never steers the game.
bool PeekWindowMessage(uint32_t window, HostMessage* m) {
    for (;;) {
        if (!HostPeekMessage(window, m)) return false;
        const bool spy = m->window != 0 && m->window == spy_window.load();
        if (IsKeyMessage(m->message) && !spy) {
            key_taken = f_kbd_hook(0, m->wParam, m->lParam) != 0;
            if (key_taken) continue;
        } else if (IsCharacterMessage(m->message) && !spy && key_taken) {
            key_taken = false;
            continue;
        }
        return true;
    }
}

void DispatchWindowMessage(HostMessage& m) {
    if (DispatchDialogMessage(m.window, m.message, m.wParam, m.lParam)) return;
    if (DispatchSpyMessage(m.window, m.message, m.wParam, m.lParam)) return;
    const uint32_t main_window = HostMainWindowId();
    if (m.window != main_window) return;
    // An open menu's loop has the keyboard before the window procedure.
    if (HostMenuBarTakesMessage(m)) return;
    if (m.message == WM_SIZING) {
        WindowRect r = {m.rect.left, m.rect.top, m.rect.right, m.rect.bottom};
        MainWindowProc(m.window, m.message, m.wParam, reinterpret_cast<intptr_t>(&r));
        // The desktop takes the rectangle as the procedure left it.
        const HostRect wanted = {r.left, r.top, r.right, r.bottom};
        if (main_window && !(wanted == HostGetWindowRect())) HostMoveWindow(wanted);
        return;
    }
    MainWindowProc(m.window, m.message, m.wParam, static_cast<intptr_t>(m.lParam));
}

} // namespace

uint32_t SetPeriodicCallback(uint32_t interval_ms, PeriodicCallback callback, bool skip) {
    if (interval_ms == 0 || !callback) {
        periodic_callback = nullptr;
        periodic_interval = 0;
        periodic_skip = 0;
        return 0;
    }
    periodic_callback = callback;
    periodic_interval = interval_ms;
    periodic_skip = skip ? 1 : 0;
    periodic_next = f_ms_since_start();
    return periodic_next;
}

void f_msg_cb_handler1() {
    TestModePumpPass();
    ServiceExitRequest();
    // A window message may lead back here; the background work never nests.
    if (in_message_pump) return;
    in_message_pump = 1;
    platform_hooks.run_accept_callbacks();
    PeriodicStep();
    HostMessage m;
    while (PeekWindowMessage(0, &m)) DispatchWindowMessage(m);
    ServiceSpyWindow();
    if (minimise_request) WaitWhileMinimised();
    else if (display_switch_request || IsPrimarySurfaceLost()) HandleDisplaySwitch();
    display_switch_request = 0;
    minimise_request = 0;
    in_message_pump = 0;
    // A document the Help menu handed to the desktop that it could not show.
    std::string failed;
    if (HostTakeDocumentOpenFailure(&failed))
        f_app_msg("The desktop found no program to open %s (xdg-open gave up).", failed.c_str());
}

uint32_t WaitForTickAfter(uint32_t tick) {
    uint32_t now = f_get_timer_ticks();
    while (now == tick) {
        f_wait_for_tick(tick + 1);
        f_msg_cb_handler1();
        now = f_get_timer_ticks();
    }
    return now;
}

bool PumpUntilDeadline(uint32_t ms, bool (*stop)(), uint32_t (*clock)(), void (*pump)()) {
    if (!clock) clock = f_ms_since_start;
    if (!pump) pump = f_msg_cb_handler1;
    const uint32_t start = clock();
    while (clock() - start < ms) {
        pump();
        if (stop && stop()) return false;
        f_msleep(1);
    }
    return true;
}

void DispatchQueuedMessages() {
    HostMessage m;
    while (PeekWindowMessage(0, &m)) DispatchWindowMessage(m);
    ServiceSpyWindow();
}

void WaitForWindowMessage(uint32_t msg, uint32_t wp_value, uint32_t wp_mask, uint32_t lp_value, uint32_t lp_mask,
                          bool until_restored) {
    for (;;) {
        platform_hooks.run_accept_callbacks();
        PeriodicStep();
        if (until_restored && !HostIsIconic()) return;
        HostMessage m;
        if (!PeekWindowMessage(HostMainWindowId(), &m)) {
            HostSleep(2);
            continue;
        }
        if ((m.message & 0xFFFF) == (msg & 0xFFFF) && (m.wParam & wp_mask) == wp_value &&
            (m.lParam & lp_mask) == lp_value)
            return;
        // Closing the window while the game waits must not be lost.
        if (m.message == WM_CLOSE) {
            RequestClose(1, m.wParam != kCloseWithoutAsking);
            return;
        }
        if (m.sent) DispatchWindowMessage(m);
    }
}

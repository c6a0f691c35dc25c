// The main window on SDL's dummy driver, with helpers that inject SDL events
// and run the game's message pump. Each test starts from empty queues and the
// built-in window settings.
#pragma once
#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "platform/startup_hooks.h"

// A test pushes key, text or window events into SDL's queue, or posts messages straight to the
// host's, then calls Pump so that the game handles them, and collects the results with
// TakeKeyEvents and TakeChars. The window and the game's input and display variables are global,
// so SetUp and TearDown both go through ResetState. A derived fixture that overrides either must
// call it here as well.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver already named in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        StartMillisecondClock();
        // TearDown leaves the window open, so a later test in the same process finds its id and
        // skips the creation.
        if (!HostMainWindowId()) {
            window_placement = WindowPlacement{};
            window_placement.x = 100;
            window_placement.y = 100;
            window_placement.width = 320;
            window_placement.height = 240;
            ASSERT_TRUE(CreateMainWindow());
        }
        f_setup_kbd_hook();
        ResetState();
    }
    void TearDown() override {
        // Keys a test left held would count as held in the next one.
        for (SDL_Scancode sc : pressed) PushKey(sc, false);
        pressed.clear();
        ResetState();
        HostSetTimeSource(nullptr);
        StartMillisecondClock();
    }

    // Freezes the clock: f_ms_since_start reads ms until SetNow changes it.
    static void FreezeClock() {
        fake_tick = 1000000;
        HostSetTimeSource([] { return fake_tick; });
        StartMillisecondClock();
    }
    static void SetNow(uint32_t ms) { fake_tick = 1000000 + ms; }
    // Static, so that the captureless lambda in FreezeClock can read it.
    static inline uint32_t fake_tick = 0;
    // Every key pushed down, repeats included. A release does not remove its key, so TearDown may
    // send a second key-up for it.
    std::vector<SDL_Scancode> pressed;

    void ResetState() {
        HostMessage m;
        while (HostPeekMessage(0, &m)) {
        }
        while (GetKeyEvent()) {
        }
        while (GetTypedChar()) {
        }
        SDL_SetModState(KMOD_NONE);
        memset(key_down, 0, sizeof key_down);
        pause_key_phase = 0;
        input_suspended = 0;
        menu_loop_active = 0;
        quit_requested = 0;
        close_asks_first = close_question = 0;
        display_switch_request = 0;
        minimise_request = 0;
        app_paused = 0;
        video_mode_selection = VideoModeSelection{};
        free_scale = 0;
        snap_preset_count = 0;
        render_target.wSrc = 0;
        render_target.hSrc = 0;
        window_style_mode = 0;
        SetPeriodicCallback(0, nullptr, false);
        ComputeFrameSize();
    }

    static uint32_t Id() { return HostMainWindowId(); }

    // The modifiers travel in this event alone; SDL's own modifier state stays as it was.
    void PushKey(SDL_Scancode scancode, bool down, Uint16 mod = KMOD_NONE, bool repeat = false) {
        if (down) pressed.push_back(scancode);
        SDL_Event e = {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = Id();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }

    // The event's text field has a fixed size and longer text is cut to fit, so a long string
    // needs several calls.
    static void PushText(const char* utf8) {
        SDL_Event e = {};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = Id();
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        SDL_PushEvent(&e);
    }

    static void PushWindowEvent(SDL_WindowEventID event, int data1 = 0, int data2 = 0) {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = Id();
        e.window.event = event;
        e.window.data1 = data1;
        e.window.data2 = data2;
        SDL_PushEvent(&e);
    }

    static void PostToWindow(uint32_t message, uint32_t wParam = 0, uint32_t lParam = 0, bool sent = false) {
        HostMessage m = {};
        m.window = Id();
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        m.sent = sent;
        HostPostMessage(m);
    }

    static void Pump() { f_msg_cb_handler1(); }

    // Zero means an empty queue and ends the loop. The events are removed, so a second call
    // returns only what came since.
    static std::vector<uint16_t> TakeKeyEvents() {
        std::vector<uint16_t> events;
        while (uint16_t e = GetKeyEvent()) events.push_back(e);
        return events;
    }

    static std::string TakeChars() {
        std::string chars;
        while (uint8_t c = GetTypedChar()) chars += static_cast<char>(c);
        return chars;
    }
};

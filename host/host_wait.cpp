// The main thread's idle wait: it sleeps until its time is up, a window event
// or a posted message arrives, or another thread (the socket thread, once it
// has queued what a socket brought) wakes it, whichever comes first.
#include <SDL2/SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "host/host.h"
#include "host/host_internal.h"

namespace {

// Never destroyed: a detached look-up thread may still wake the main thread
// while the process ends.
struct WakeState {
    std::mutex mutex;
    std::condition_variable signal;
    bool woken = false;
    // Set while the main thread sleeps inside SDL: a wake-up must then come as an SDL event.
    bool sleeping_in_sdl = false;
};
WakeState& wake = *new WakeState;
Uint32 wake_event_type = 0;

// Only a display driver with a wait of its own lets SDL sleep on the display's
// connection; elsewhere (the dummy driver, no window yet) SDL's wait polls every
// millisecond, and the condition variable serves instead.
bool SdlCanSleep() {
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !HostMainSdlWindow() || wake_event_type == static_cast<Uint32>(-1))
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (strcmp(driver, "x11") != 0 && strcmp(driver, "wayland") != 0)) return false;
    if (wake_event_type == 0) wake_event_type = SDL_RegisterEvents(1);
    return wake_event_type != static_cast<Uint32>(-1);
}

// A pump asks the display, the input devices and the signals for what they
// brought, with system calls even where no display answers: once a pass of
// the game loop does (a pass ends with its wait, which looks first, unless
// a pump did a moment ago), and a loop that never waits every few
// milliseconds.
constexpr Uint32 kPumpAgainMs = 4;
bool pumped = false;
bool waited_since_pump = true;
Uint32 last_pump = 0;
uint64_t pump_count = 0;
// How the last wait ended (HostWaitEndedByWake).
bool ended_by_wake = false;

// Events that concern the game: everything below the joysticks' (whose state
// the game reads when it likes), the user events that wake the wait included.
// What was queued without a pump (pushed by another thread) counts at once.
bool SdlEventQueued() {
    return SDL_HasEvents(SDL_FIRSTEVENT, SDL_JOYAXISMOTION - 1) || SDL_HasEvents(SDL_USEREVENT, SDL_LASTEVENT);
}

// The wait asks SDL again unless a pump did a moment ago: a pass the socket
// thread woke (on a server, one a datagram) does not pump, and its wait
// would otherwise ask the system hundreds of times a second.
bool SdlEventWaiting() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    if (!pumped || SDL_TICKS_PASSED(SDL_GetTicks(), last_pump + kPumpAgainMs)) HostPumpSdlEvents();
    return SdlEventQueued();
}

} // namespace

void HostPumpSdlEvents() {
    const Uint32 now = SDL_GetTicks();
    if (pumped && !waited_since_pump && !SDL_TICKS_PASSED(now, last_pump + kPumpAgainMs)) return;
    SDL_PumpEvents();
    pumped = true;
    waited_since_pump = false;
    last_pump = now;
    ++pump_count;
}

uint64_t HostSdlPumps() { return pump_count; }

void HostWakeMain() {
    bool push = false;
    {
        std::lock_guard<std::mutex> lock(wake.mutex);
        wake.woken = true;
        push = wake.sleeping_in_sdl;
    }
    wake.signal.notify_one();
    if (push) {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = wake_event_type;
        SDL_PushEvent(&e);
    }
}

bool HostWaitEndedByWake() { return ended_by_wake; }

bool HostWaitForEvents(uint32_t ms) {
    // However it ends, the next pass looks for new events.
    struct PassEnds {
        ~PassEnds() { waited_since_pump = true; }
    } pass_ends;
    ended_by_wake = false;
    // A clock the test moves does not move by waiting.
    if (HostClockIsInjected()) return false;
    // Woken with nothing of the window's waiting: what was queued before the
    // wait was pumped, or pushed since, is in SDL's queue already.
    const auto woken_alone = [] {
        return !HostMessageWaiting() && !(SDL_WasInit(SDL_INIT_EVENTS) && SdlEventQueued());
    };
    std::unique_lock<std::mutex> lock(wake.mutex);
    if (wake.woken || HostMessageWaiting()) {
        ended_by_wake = wake.woken && woken_alone();
        wake.woken = false;
        return true;
    }
    if (ms == 0) return false;
    if (SdlCanSleep()) {
        wake.sleeping_in_sdl = true;
        lock.unlock();
        const bool event = SDL_WaitEventTimeout(nullptr, static_cast<int>(ms)) != 0;
        lock.lock();
        wake.sleeping_in_sdl = false;
        const bool was_woken = wake.woken;
        wake.woken = false;
        return event || was_woken;
    }
    lock.unlock();
    if (SdlEventWaiting()) return true;
    lock.lock();
    const bool was_woken = wake.signal.wait_for(lock, std::chrono::milliseconds(ms), [] { return wake.woken; });
    wake.woken = false;
    ended_by_wake = was_woken && woken_alone();
    return was_woken;
}

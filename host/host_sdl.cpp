// SDL life cycle, the event pump and simple message boxes.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "host/host_internal.h"

// Starts SDL's event subsystem once, shuts SDL down, and shows a message in a box or, with no
// usable display, on stderr. HostShutdown clears the started flag, so a later HostInitEvents
// starts the events anew.
static bool events_started = false;

bool HostInitEvents() {
    if (events_started) return true;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return false;
    events_started = true;
    return true;
}

void HostShutdown() {
    HostForgetJoysticks();
    HostCloseWindows();
    // SDL_Quit ends all subsystems whatever their start counts, so it comes after the two calls
    // that still need SDL.
    if (SDL_WasInit(0)) SDL_Quit();
    events_started = false;
}

bool HostIsHeadless() {
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcasecmp(driver, "dummy") == 0 || SDL_strcasecmp(driver, "offscreen") == 0))
        return true;
    // Once video is up, the driver in use decides; before that only the environment can tell.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* current = SDL_GetCurrentVideoDriver();
        return !current || SDL_strcasecmp(current, "dummy") == 0 ||
               SDL_strcasecmp(current, "offscreen") == 0;
    }
    // Without a display server SDL cannot show anything.
    return !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY");
}

void HostTerminalLine(const char* text) {
    fprintf(stdout, "%s\n", text ? text : "");
    fflush(stdout);
}

void HostMessageBox(const char* title, const char* text, int icon) {
    if (!title) title = "";
    if (!text) text = "";
    // SDL is not asked for a box when headless, and a box that fails falls back to stderr as well.
    if (HostIsHeadless() ||
        SDL_ShowSimpleMessageBox(icon == kBoxIconError         ? SDL_MESSAGEBOX_ERROR
                                 : icon == kBoxIconInformation ? SDL_MESSAGEBOX_INFORMATION
                                                               : 0,
                                 title, text, nullptr) != 0) {
        if (*title) fprintf(stderr, "%s: %s\n", title, text);
        else fprintf(stderr, "%s\n", text);
        fflush(stderr);
    }
}

// What the SDL files of host/ tell each other.
#pragma once

#include <cstdint>

// Keeps the held state that HostAsyncKeyDown reports, in the order the
// events are taken from SDL.
void HostNoteKeyEvent(int scancode, bool down);
// Whether that key is held, as far as the events taken so far tell.
bool HostScancodeHeld(int scancode);
// Destroys the main window and empties the message queue (SDL shut-down).
void HostCloseWindows();
// True while a message waits in the window message queue.
bool HostMessageWaiting();
// Has SDL gather the events of the display, the devices and the signals,
// unless it did so in this pass of the game loop (since the last wait ended)
// a moment ago; what other threads push is queued without it. The pumps so
// far, for the tests.
void HostPumpSdlEvents();
uint64_t HostSdlPumps();

union SDL_Event;
// Sees every SDL event before it becomes a window message: the dialogs' drawing
// library takes its input there. Null removes it.
using HostEventObserver = void (*)(const SDL_Event& event);
void HostSetEventObserver(HostEventObserver observer);

struct SDL_Renderer;
// The menu bar (host_menu_bar.cpp). HostMenuBarEvent sees every event while
// no dialog takes them and returns true for clicks the game must not see;
// HostMenuBarAfterEvents redraws the window while the bar is being used; the
// presenter draws the bar over its frame; the window's end lets go of it.
bool HostMenuBarEvent(const SDL_Event& event);
void HostMenuBarAfterEvents();
void HostRenderMenuBar(SDL_Renderer* renderer);
// Whether the bar's last drawing kept to its own rows (no menu open over the
// frame below; nothing drawn at all counts as kept).
bool HostMenuBarKeptToItsRows();
void HostMenuBarWindowGone();
// The main window gained or lost the keyboard: a half-made Alt or F10 press
// no longer counts.
void HostMenuBarFocusChanged();

struct HostFrame;
// Keeps a copy of the frame when a test run asked for the last one (host_last_frame.cpp).
void HostNoteLastFrame(const HostFrame& frame);

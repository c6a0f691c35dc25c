// The main window over SDL and the message queue: SDL's events become the
// window messages the game's window procedure handles.
#include <SDL2/SDL.h>

#include <cstdio>
#include <deque>

#include "host/host.h"
#include "host/host_display.h"
#include "host/host_internal.h"

namespace {

constexpr uint32_t kVkMenu = 0x12, kVkF10 = 0x79;

SDL_Window* main_window = nullptr;
uint32_t main_id = 0;
// Frames are shown in the main window from its creation to its end.
HostPresenter* main_presenter = nullptr;
bool video_started = false;
bool video_error_reported = false;

// Like the desktop's own queue, a full queue refuses new messages.
constexpr size_t kQueueLimit = 10000;
std::deque<HostMessage> queue;
// Sent messages wait here and are handed over before any posted one.
std::deque<HostMessage> sent_queue;

// The rectangle the game last knew, to tell which edge a resize dragged.
HostRect known = {};
// A place given while SDL did not know the window's frame (hidden, just
// shown, or coming back from full screen, which had none) leaves the window
// a title bar's height too low once the desktop frames it. The place is set
// again as soon as the frame is known.
bool place_when_shown = false;
int32_t shown_left = 0, shown_top = 0;
int place_tries = 0;
constexpr int kPlaceTries = 4;
bool move_pending = false;
int32_t pending_left = 0, pending_top = 0;
HostEventObserver event_observer = nullptr;
bool iconic = false;
bool zoomed = false;
uint32_t focus_window = 0;
bool app_active = false;

// SDL holds the screen saver off while video runs; it is let go once the
// game's idle time has passed.
Uint32 saver_hold_until = 0;
bool saver_held = true;

void Post(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam, bool sent) {
    if (queue.size() >= kQueueLimit) return;
    HostMessage m = {};
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.sent = sent;
    queue.push_back(m);
}

bool Queued(uint32_t window, uint32_t message) {
    for (const HostMessage& m : queue)
        if (m.window == window && m.message == message) return true;
    return false;
}

// Which edges moved between two rectangles: a side whose opposite side
// stayed put was dragged; otherwise the right or bottom one.
uint32_t SizingEdge(const HostRect& before, const HostRect& after) {
    const bool width_changed = after.right - after.left != before.right - before.left;
    const bool height_changed = after.bottom - after.top != before.bottom - before.top;
    const int h = !width_changed ? 0 : (after.left != before.left && after.right == before.right) ? 1 : 2;
    const int v = !height_changed ? 0 : (after.top != before.top && after.bottom == before.bottom) ? 1 : 2;
    static const uint32_t kEdges[3][3] = {
        {0, WMSZ_TOP, WMSZ_BOTTOM},
        {WMSZ_LEFT, WMSZ_TOPLEFT, WMSZ_BOTTOMLEFT},
        {WMSZ_RIGHT, WMSZ_TOPRIGHT, WMSZ_BOTTOMRIGHT},
    };
    return kEdges[h][v];
}

void TranslateWindowEvent(const SDL_WindowEvent& w) {
    if (!main_window || w.windowID != main_id) return;
    switch (w.event) {
    case SDL_WINDOWEVENT_CLOSE: Post(main_id, WM_CLOSE, 0, 0, false); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        HostMenuBarFocusChanged();
        focus_window = main_id;
        Post(main_id, WM_SETFOCUS, 0, 0, true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        HostMenuBarFocusChanged();
        if (focus_window == main_id) focus_window = 0;
        Post(main_id, WM_KILLFOCUS, 0, 0, true);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        iconic = true;
        Post(main_id, WM_SYSCOMMAND, SC_MINIMIZE, 0, false);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        iconic = false;
        zoomed = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
        iconic = false;
        zoomed = false;
        Post(main_id, WM_SYSCOMMAND, SC_RESTORE, 0, false);
        break;
    case SDL_WINDOWEVENT_MOVED:
        move_pending = true;
        pending_left = w.data1;
        pending_top = w.data2;
        break;
    case SDL_WINDOWEVENT_RESIZED: {
        // The user (or the desktop) resized the window: the game may snap it.
        HostRect r;
        r.left = move_pending ? pending_left : known.left;
        r.top = move_pending ? pending_top : known.top;
        r.right = r.left + w.data1;
        r.bottom = r.top + w.data2;
        const uint32_t edge = SizingEdge(known, r);
        known = r;
        move_pending = false;
        // Only a framed window in its normal state is dragged; full screen,
        // maximising and minimising resize it without the user's hand.
        const Uint32 flags = SDL_GetWindowFlags(main_window);
        const bool dragged = (flags & SDL_WINDOW_RESIZABLE) && !iconic && !zoomed &&
                             !(flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED));
        if (edge && dragged) {
            HostMessage m = {};
            m.window = main_id;
            m.message = WM_SIZING;
            m.wParam = edge;
            m.rect = r;
            m.sent = true;
            if (queue.size() < kQueueLimit) queue.push_back(m);
        }
        break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        known.right = known.left + w.data1;
        known.bottom = known.top + w.data2;
        const uint32_t kind = iconic ? SIZE_MINIMIZED : zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED;
        Post(main_id, WM_SIZE, kind, (static_cast<uint32_t>(w.data1) & 0xFFFF) | (static_cast<uint32_t>(w.data2) << 16),
             true);
        // The new size is painted at once, not only when the next frame comes.
        if (!Queued(main_id, WM_PAINT)) Post(main_id, WM_PAINT, 0, 0, false);
        break;
    }
    case SDL_WINDOWEVENT_EXPOSED:
        if (!Queued(main_id, WM_PAINT)) Post(main_id, WM_PAINT, 0, 0, false);
        break;
    case SDL_WINDOWEVENT_ENTER: Post(main_id, WM_SETCURSOR, main_id, HTCLIENT, true); break;
    default: break;
    }
}

void TranslateKey(const SDL_KeyboardEvent& k) {
    const bool down = k.type == SDL_KEYDOWN;
    HostNoteKeyEvent(k.keysym.scancode, down);
    const uint32_t code = HostKeyCodeOfScancode(k.keysym.scancode, (k.keysym.mod & KMOD_NUM) != 0);
    if (code == 0) return;
    const uint32_t window = k.windowID ? k.windowID : main_id;
    const bool alt = (k.keysym.mod & KMOD_ALT) != 0;
    uint32_t flags = 1;
    if (code & 0x100) flags |= kKeyFlagExtended;
    if (!down || k.repeat) flags |= kKeyFlagPrevious;
    if (!down) flags |= kKeyFlagUp;
    // F10 and the Alt keys themselves are system keys, as are keys with Alt
    // held (SDL has already cleared Alt from an Alt key's own release).
    const uint32_t vk = code & 0xFF;
    const bool system = alt || vk == kVkMenu || vk == kVkF10;
    const uint32_t message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    Post(window, message, vk, flags, false);
    if (!down) return;
    // Alt with a letter or a digit types a system character (the layout's,
    // where it is one), which asks for the menu with that mnemonic.
    if (alt) {
        const SDL_Keycode sym = k.keysym.sym;
        const bool typed = (sym >= 'a' && sym <= 'z') || (sym >= '0' && sym <= '9');
        const bool key = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
        if (typed || key) Post(window, WM_SYSCHAR, typed ? static_cast<uint32_t>(sym) : vk | 0x20, flags, false);
        return;
    }
    // These keys type a control character.
    uint32_t typed = 0;
    switch (k.keysym.scancode) {
    case SDL_SCANCODE_BACKSPACE: typed = 8; break;
    case SDL_SCANCODE_TAB: typed = 9; break;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: typed = 13; break;
    case SDL_SCANCODE_ESCAPE: typed = 27; break;
    default: break;
    }
    if (typed) Post(window, WM_CHAR, typed, 1, false);
}

// UTF-8 text typed into a window: one character message per Windows-1252
// byte; characters the code page lacks and broken sequences are dropped.
void TranslateText(const SDL_TextInputEvent& t) {
    const uint32_t window = t.windowID ? t.windowID : main_id;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(t.text);
    const unsigned char* end = p + SDL_strlen(t.text);
    while (p < end) {
        uint32_t cp;
        int extra;
        if (*p < 0x80) { cp = *p; extra = 0; }
        else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; extra = 1; }
        else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; extra = 2; }
        else if ((*p & 0xF8) == 0xF0) { cp = *p & 0x07; extra = 3; }
        else { ++p; continue; }
        ++p;
        bool ok = end - p >= extra;
        for (int i = 0; ok && i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (*p & 0x3F);
        }
        if (!ok) continue;
        const int byte = HostCp1252FromCodePoint(cp);
        if (byte > 0) Post(window, WM_CHAR, static_cast<uint32_t>(byte), 1, false);
    }
}

void Translate(const SDL_Event& e) {
    switch (e.type) {
    // The end of the desktop's session or a signal: no question is asked.
    case SDL_QUIT: Post(main_id, WM_CLOSE, kCloseWithoutAsking, 0, false); break;
    case SDL_WINDOWEVENT: TranslateWindowEvent(e.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKey(e.key); break;
    case SDL_TEXTINPUT: TranslateText(e.text); break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.windowID == main_id && main_id) {
            const uint32_t message = e.button.button == SDL_BUTTON_LEFT    ? WM_LBUTTONDOWN
                                     : e.button.button == SDL_BUTTON_RIGHT ? WM_RBUTTONDOWN
                                     : e.button.button == SDL_BUTTON_MIDDLE ? WM_MBUTTONDOWN
                                                                            : 0;
            if (message) Post(main_id, message, 0, 0, false);
        }
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.windowID == main_id && main_id && !Queued(main_id, WM_SETCURSOR))
            Post(main_id, WM_SETCURSOR, main_id, HTCLIENT, true);
        break;
    case SDL_DISPLAYEVENT:
        if (main_id) Post(main_id, WM_SETTINGCHANGE, 0, 0, true);
        break;
    default: break; // joystick and other events only update SDL's state
    }
}

// Whether SDL knows the frame the desktop put around the shown window.
bool FrameKnown() {
    const Uint32 flags = SDL_GetWindowFlags(main_window);
    if (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) return false;
    int top = 0, left = 0, bottom = 0, right = 0;
    return SDL_GetWindowBordersSize(main_window, &top, &left, &bottom, &right) == 0 && (top != 0 || left != 0);
}

// Without a frame (no window manager) there is nothing to make up for, and
// the place waits, harmlessly, for a frame that never comes. The first move
// after the frame appears can still land off while the desktop settles, so
// the place is checked again on the next passes, a few times at most.
void PlaceShownWindow() {
    if (!place_when_shown || !main_window || !FrameKnown()) return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(main_window, &x, &y);
    if ((x == shown_left && y == shown_top) || ++place_tries > kPlaceTries) {
        place_when_shown = false;
        return;
    }
    SDL_SetWindowPosition(main_window, shown_left, shown_top);
}

void DrainSdlEvents() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    HostPumpSdlEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (event_observer) event_observer(e);
        else if (HostMenuBarEvent(e)) continue;
        Translate(e);
    }
    if (!event_observer) HostMenuBarAfterEvents();
    PlaceShownWindow();
    if (move_pending) {
        const int32_t w = known.right - known.left, h = known.bottom - known.top;
        known = {pending_left, pending_top, pending_left + w, pending_top + h};
        move_pending = false;
    }
    const bool hold = !SDL_TICKS_PASSED(SDL_GetTicks(), saver_hold_until);
    if (hold != saver_held && SDL_WasInit(SDL_INIT_VIDEO)) {
        if (hold) SDL_DisableScreenSaver();
        else SDL_EnableScreenSaver();
        saver_held = hold;
    }
    // The application is active while one of its windows has the focus.
    const bool active = focus_window != 0;
    if (active != app_active && main_id) {
        app_active = active;
        Post(main_id, WM_ACTIVATEAPP, active ? 1 : 0, 0, true);
    }
}

// Whether an OpenGL renderer name is one that draws on the processor.
bool SoftwareOpenGl(const char* name) {
    for (const char* word : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (SDL_strstr(name, word)) return true;
    return false;
}

// SDL takes its OpenGL renderer wherever OpenGL can be had, also where no
// graphics card is behind it and OpenGL draws on the processor (Mesa's
// llvmpipe): that uploads and scales every frame in software at many times
// the cost of the presenter's own scaler into SDL's software renderer. Even
// that renderer's window pixels would reach the screen through OpenGL (SDL
// backs a window's pixels with a texture where it can). Such a display gets
// SDL's software renderer and plain window pixels, unless the player named
// a renderer (SDL_RENDER_DRIVER).
void PreferSoftwareRendererWithoutCard() {
    if (HostIsHeadless() || SDL_GetHint(SDL_HINT_RENDER_DRIVER)) return;
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) return;
    if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
        using GetString = const unsigned char* (*)(unsigned);
        constexpr unsigned kGlRenderer = 0x1F01;
        auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const auto* name = get_string ? reinterpret_cast<const char*>(get_string(kGlRenderer)) : nullptr;
        if (name && SoftwareOpenGl(name)) {
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
}

} // namespace

bool HostInitVideo() {
    if (video_started) return true;
    // Closing the main window is the game's to answer (it may ask first); a
    // quit event comes only from the session's end or a signal.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (!video_error_reported) fprintf(stderr, "SDL: no display can be used: %s\n", SDL_GetError());
        video_error_reported = true;
        return false;
    }
    video_started = true;
    PreferSoftwareRendererWithoutCard();
    return true;
}

int32_t HostGetScreenBitsPerPixel() {
    if (!HostInitVideo()) return 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
    // A 24-bit colour in 4 bytes counts as 32 bits, as the desktop reports it.
    if (SDL_ISPIXELFORMAT_INDEXED(mode.format)) return static_cast<int32_t>(SDL_BITSPERPIXEL(mode.format));
    return static_cast<int32_t>(SDL_BYTESPERPIXEL(mode.format)) * 8;
}

void HostGetScreenSize(int32_t* width, int32_t* height) {
    SDL_DisplayMode mode = {};
    if (!HostInitVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) mode.w = mode.h = 0;
    if (width) *width = mode.w;
    if (height) *height = mode.h;
}

HostRect HostGetWorkArea() {
    SDL_Rect r = {0, 0, 0, 0};
    if (HostInitVideo()) {
        int display = main_window ? SDL_GetWindowDisplayIndex(main_window) : 0;
        if (display < 0) display = 0;
        if (SDL_GetDisplayUsableBounds(display, &r) != 0) SDL_GetDisplayBounds(display, &r);
    }
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

int32_t HostDisplayCount() {
    if (!HostInitVideo()) return 0;
    const int n = SDL_GetNumVideoDisplays();
    return n > 0 ? n : 0;
}

HostRect HostDisplayWorkArea(int32_t index) {
    SDL_Rect r = {0, 0, 0, 0};
    if (HostInitVideo() && SDL_GetDisplayUsableBounds(index, &r) != 0 && SDL_GetDisplayBounds(index, &r) != 0)
        r = {0, 0, 0, 0};
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

HostRect HostGetWindowBorders() {
    if (!main_window || !FrameKnown()) return {0, 0, 0, 0};
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(main_window, &top, &left, &bottom, &right);
    return {left, top, right, bottom};
}

uint32_t HostCreateMainWindow(const char* title, int32_t x, int32_t y, int32_t width, int32_t height,
                              bool maximised) {
    if (main_window || !HostInitVideo()) return 0;
    // A stored size from a damaged store must not keep the window from opening.
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (width > 16384) width = 16384;
    if (height > 16384) height = 16384;
    const int sx = x == kHostDefaultPosition ? SDL_WINDOWPOS_UNDEFINED : x;
    const int sy = x == kHostDefaultPosition || y == kHostDefaultPosition ? SDL_WINDOWPOS_UNDEFINED : y;
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (maximised) flags |= SDL_WINDOW_MAXIMIZED;
    main_window = SDL_CreateWindow(HostUtf8FromCp1252(title).c_str(), sx, sy, width, height, flags);
    if (!main_window) {
        fprintf(stderr, "SDL: the window could not be created: %s\n", SDL_GetError());
        return 0;
    }
    main_id = SDL_GetWindowID(main_window);
    main_presenter = HostCreateSdlPresenter(main_window);
    HostSetPresenter(main_presenter);
    iconic = false;
    zoomed = maximised;
    focus_window = 0;
    app_active = false;
    move_pending = false;
    known = HostGetWindowRect();
    place_when_shown = sx != SDL_WINDOWPOS_UNDEFINED && sy != SDL_WINDOWPOS_UNDEFINED;
    place_tries = 0;
    shown_left = x;
    shown_top = y;
    return main_id;
}

void HostDestroyMainWindow() {
    if (!main_window) return;
    HostMenuBarWindowGone();
    // The presenter's renderer belongs to the window.
    HostDestroySdlPresenter(main_presenter);
    main_presenter = nullptr;
    SDL_DestroyWindow(main_window);
    main_window = nullptr;
    for (std::deque<HostMessage>* q : {&queue, &sent_queue})
        for (auto it = q->begin(); it != q->end();) it = it->window == main_id ? q->erase(it) : it + 1;
    main_id = 0;
    focus_window = 0;
    app_active = false;
}

void HostCloseWindows() {
    HostDestroyMainWindow();
    queue.clear();
    sent_queue.clear();
    video_started = false;
}

uint32_t HostMainWindowId() { return main_id; }
SDL_Window* HostMainSdlWindow() { return main_window; }

void HostShowWindow(int command) {
    if (!main_window) return;
    switch (command) {
    case kShowHide: SDL_HideWindow(main_window); break;
    case kShowShow: SDL_ShowWindow(main_window); break;
    case kShowMinimised:
        SDL_MinimizeWindow(main_window);
        iconic = true;
        break;
    case kShowRestore:
        SDL_ShowWindow(main_window);
        SDL_RestoreWindow(main_window);
        iconic = false;
        break;
    default: break;
    }
}

bool HostIsIconic() {
    return main_window && (iconic || (SDL_GetWindowFlags(main_window) & SDL_WINDOW_MINIMIZED));
}

bool HostIsZoomed() {
    return main_window && (zoomed || (SDL_GetWindowFlags(main_window) & SDL_WINDOW_MAXIMIZED));
}

HostRect HostGetWindowRect() {
    if (!main_window) return {0, 0, 0, 0};
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(main_window, &x, &y);
    SDL_GetWindowSize(main_window, &w, &h);
    return {x, y, x + w, y + h};
}

void HostMoveWindow(const HostRect& rect) {
    if (!main_window) return;
    const int w = rect.right - rect.left > 0 ? rect.right - rect.left : 1;
    const int h = rect.bottom - rect.top > 0 ? rect.bottom - rect.top : 1;
    SDL_SetWindowPosition(main_window, rect.left, rect.top);
    SDL_SetWindowSize(main_window, w, h);
    known = {rect.left, rect.top, rect.left + w, rect.top + h};
    move_pending = false;
    place_when_shown = !FrameKnown();
    place_tries = 0;
    shown_left = rect.left;
    shown_top = rect.top;
}

void HostSetMinimumWindowSize(int32_t width, int32_t height) {
    if (!main_window) return;
    SDL_SetWindowMinimumSize(main_window, width > 0 ? width : 1, height > 0 ? height : 1);
}

void HostSetWindowStyle(bool full_screen) {
    if (!main_window) return;
    if (!full_screen) SDL_SetWindowFullscreen(main_window, 0);
    SDL_SetWindowBordered(main_window, full_screen ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(main_window, full_screen ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowAlwaysOnTop(main_window, full_screen ? SDL_TRUE : SDL_FALSE);
}

void HostCoverScreen() {
    if (!main_window) return;
    // Without a window manager the full-screen request goes unanswered, so the
    // window is first put over the whole display by hand.
    int display = SDL_GetWindowDisplayIndex(main_window);
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0) {
        SDL_SetWindowPosition(main_window, bounds.x, bounds.y);
        SDL_SetWindowSize(main_window, bounds.w, bounds.h);
    }
    SDL_SetWindowFullscreen(main_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    // On a full-screen window these only set the windowed place, which is
    // where the window comes back when the renderer has it made anew; that
    // happens after this, and without a window manager nothing would move it.
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0) {
        SDL_SetWindowPosition(main_window, bounds.x, bounds.y);
        SDL_SetWindowSize(main_window, bounds.w, bounds.h);
    }
}

void HostSetWindowTitle(const char* title) {
    if (main_window) SDL_SetWindowTitle(main_window, HostUtf8FromCp1252(title ? title : "").c_str());
}

void HostRaiseWindow() {
    if (main_window) SDL_RaiseWindow(main_window);
}

void HostInvalidateWindow() {
    if (main_id && !Queued(main_id, WM_PAINT)) Post(main_id, WM_PAINT, 0, 0, false);
}

void HostShowCursor(bool show) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void HostHoldScreenSaver(uint32_t ms) { saver_hold_until = SDL_GetTicks() + ms; }

bool HostPeekMessage(uint32_t window, HostMessage* message) {
    DrainSdlEvents();
    for (std::deque<HostMessage>* q : {&sent_queue, &queue}) {
        for (auto it = q->begin(); it != q->end(); ++it) {
            if (window != 0 && it->window != window) continue;
            if (message) *message = *it;
            q->erase(it);
            return true;
        }
    }
    return false;
}

bool HostMessageWaiting() { return !queue.empty() || !sent_queue.empty(); }

void HostSetEventObserver(HostEventObserver observer) { event_observer = observer; }

void HostPostMessage(const HostMessage& message) {
    if (queue.size() < kQueueLimit) queue.push_back(message);
}

void HostSendMessage(const HostMessage& message) {
    if (sent_queue.size() >= kQueueLimit) return;
    sent_queue.push_back(message);
    sent_queue.back().sent = true;
}

// platform_demo: the game's own start-up and shut-down around a main program
// that sets 640 x 480 x 8 through the game's mode selection (a window with
// "-windowed", the full screen with "-fullscreen") and shows the 256 palette
// colours as a 16 x 16 grid for PELL2_DEMO_FRAMES frames (default 70), or
// until the window is closed. Alt+Enter switches between window and full
// screen while it runs; F12 writes a screenshot at the end of the frame, and
// "-demoscreenshot" presses F12 once before the first frame. The switches
// "-demoinfo", "-demomemory" and "-demofatal" then show dialogs, and
// "-democrash" reads through a null pointer (the application-error window).
//
// Its MainProg stands in for the game's, so the library's is never linked in.
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/frontend.h"
#include "frontend/game_init.h"
#include "host/host.h"
#include "platform/display/display.h"
#include "platform/display/display_palette.h"
#include "platform/platform.h"
#include "program/startup.h"
#include "render/render.h"

namespace {

// Eight reds, eight greens and four blues: every entry a different colour.
// Setting the mode hands the game palette to the display.
void SetTestPalette() {
    for (int i = 0; i < 256; ++i)
        game_palette[i] = {uint8_t((i >> 5) * 255 / 7), uint8_t(((i >> 2) & 7) * 255 / 7), uint8_t((i & 3) * 255 / 3),
                           0};
}

void DrawGrid() {
    const int32_t w = render_target.wSrc, h = render_target.hSrc;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = render_target.pixels + y * render_target.pitch;
        for (int32_t x = 0; x < w; ++x) row[x] = uint8_t(y * 16 / h * 16 + x * 16 / w);
    }
}

uint32_t FrameCount() {
    const char* text = getenv("PELL2_DEMO_FRAMES");
    if (!text || !*text) return 70;
    return uint32_t(strtoul(text, nullptr, 10));
}

bool DemoSwitch(const char* name) { return command_line && strcasestr(command_line, name); }

void* NoMemory(uint32_t) { return nullptr; }

// A read of address 0 past the sanitizers' own checks, so that the
// processor's fault reaches the game's crash handler.
__attribute__((noinline, no_sanitize("address", "undefined"))) int ReadAddressZero() {
    volatile int* volatile pointer = nullptr;
    return *pointer;
}

// F12 as the keyboard would send it, through the message queue and the keyboard hook.
void PressF12() {
    HostMessage m{};
    m.window = HostMainWindowId();
    m.wParam = 123;
    m.message = WM_KEYDOWN;
    HostPostMessage(m);
    m.message = WM_KEYUP;
    m.lParam = kKeyFlagPrevious | kKeyFlagUp;
    HostPostMessage(m);
}

// Test switches for the dialogs, shown after the grid: "-demoinfo" the
// information box over the last frame, "-demomemory" the out-of-memory
// dialog (its Retry never finds memory), "-demofatal" a fatal error,
// "-democrash" a processor fault.
void RunDemoDialogs() {
    if (DemoSwitch("-demoinfo")) f_app_msg("The palette grid has been shown for %u frames.", FrameCount());
    if (DemoSwitch("-demomemory")) {
        OutOfMemoryRequest request = {64u << 20, NoMemory};
        RunModalDialogParam(143, f_DialogFunc, reinterpret_cast<intptr_t>(&request));
    }
    if (DemoSwitch("-demofatal")) f_log_msg_and_fatal("The demo raised a fatal error on purpose.");
    if (DemoSwitch("-democrash")) ReadAddressZero();
}

} // namespace

void MainProg() {
    f_msg_cb_handler1();
    SetTestPalette();
    SelectVideoMode(1);
    VideoModeRecord request{};
    request.width = 640;
    request.height = 480;
    request.depth = 8;
    request.kind = video_request;
    if (!SetVideoMode(&request)) return;
    InitGame();
    if (DemoSwitch("-demoscreenshot")) PressF12();
    const uint32_t frames = FrameCount();
    for (uint32_t n = 0; n < frames && !quit_requested; ++n) {
        f_msg_cb_handler1();
        while (uint16_t key = GetKeyEvent())
            if (key == 123) screenshot_request = 1;
        // A switch between window and full screen makes a new display.
        if (bits_per_pixel != 8 || !f_lock_surfaces()) continue;
        DrawGrid();
        if (screenshot_request) f_do_screenshot();
        f_unlock_surfaces();
        f_do_blit_flip();
        f_msleep(14);
    }
    RunDemoDialogs();
}

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return WinMain(nullptr, nullptr, line.c_str(), 1);
}

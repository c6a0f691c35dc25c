// The main program: the first video mode, the one-time initialisation, the
// start-up films, then the playable demo in place of the menus and play
// sequence, and the orderly end.
#include <cstdio>
#include <cstring>

#include "frontend/frontend.h"
#include "frontend/demo.h"
#include "frontend/settings.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/cinematics.h"
#include "resources/resources.h"

namespace {

// The first mode: 640 x 480 x 8 (or the stored size) with the switches'
// window or full-screen request, then ever plainer requests.
void SetFirstVideoMode() {
    VideoModeRecord request{};
    request.width = 640;
    request.height = 480;
    request.depth = 8;
    request.kind = video_request;
    if (!safe_mode) {
        request.width = static_cast<uint32_t>(ReadRegistryInt("VideoSize", "Width", 640));
        request.height = static_cast<uint32_t>(ReadRegistryInt("VideoSize", "Height", 480));
    }
    if (SetVideoMode(&request)) return;
    request.depth = 8;
    if (SetVideoMode(&request)) return;
    request.kind = kDisplayAnyCompatible;
    if (SetVideoMode(&request)) return;
    request.width = 640;
    request.height = 480;
    if (SetVideoMode(&request)) return;
    request.width = 320;
    request.height = 200;
    if (SetVideoMode(&request)) return;
    ReportVideoModeFailure(request);
}

// A quarter second after a film stopped with Esc; a second Esc skips the rest.
bool PauseAfterStoppedFilm() {
    const uint32_t start = f_ms_since_start();
    while (f_ms_since_start() - start < 250 && !quit_requested) {
        f_msg_cb_handler1();
        while (uint16_t key = GetKeyEvent())
            if (key == 27) return false;
        f_msleep(5);
    }
    return true;
}

// The logo film, the animated logo show, the other logo films and the
// intro; Esc during one of them and again in the pause after it skips what
// is left.
void PlayStartupFilms() {
    SaveVideoMode();
    const bool logo = PlayCinematic("Logo", false, true);
    bool go_on = !quit_requested && (logo || PauseAfterStoppedFilm());
    if (go_on) {
        const bool shown = ShowLogoScreen(false);
        go_on = !quit_requested && (shown || PauseAfterStoppedFilm());
    }
    if (go_on) {
        for (const char* film : {"ZUL", "K5"}) {
            char file[16];
            snprintf(file, sizeof file, "%sLq.w7v", film);
            if (!fileExists(file)) continue;
            const bool played = PlayCinematic(film, false, true);
            if (quit_requested || (!played && !PauseAfterStoppedFilm())) {
                go_on = false;
                break;
            }
        }
        if (go_on && !quit_requested && !PlayCinematic("Intro", false, true) && !quit_requested)
            PauseAfterStoppedFilm();
    }
    RestoreVideoMode();
}

void ExitProgram() {
    ClearScreenAndFlip();
    WriteRegistryInt("VideoSize", "Width", render_target.wSrc);
    WriteRegistryInt("VideoSize", "Height", render_target.hSrc);
    FlushRegistry();
    f_log_msg("total memory %u, largest block %u", memTotalFree(), memLargestFree());
    f_log_msg("Normally exiting program");
    f_do_exit();
}

} // namespace

void MainProg() {
    f_msg_cb_handler1();
    f_set_cwd();
    LoadLanguageFile(-1);
    SelectVideoMode(-1);
    for (SndKitSample*& sample : sound_samples) sample = nullptr;
    SetFirstVideoMode();
    InitGame();
    // The settings file's values until it is read.
    DefaultSettings();
    ParseCommandLine();
    const ShowcaseOptions options = TakeShowcaseOptions();
    if (options.frame_limit != 0) {
        if (!options.level[0]) PlayStartupFilms();
        cinematic_playing = 0;
        if (!quit_requested) RunDemo(ReadDemoGame(options.level), options.frame_limit, options.tick_limit);
    }
    ExitProgram();
}

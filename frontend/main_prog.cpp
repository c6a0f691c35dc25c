// The main program: the first video mode, the one-time initialisation, the
// start-up films and logo screen, the menu and the play sequence in turn,
// and the orderly end.
#include <cstdio>
#include <cstring>

#include "frontend/cinematic_player.h"
#include "frontend/frontend.h"
#include "frontend/game_init.h"
#include "frontend/main_program.h"
#include "frontend/screens.h"
#include "frontend/settings.h"
#include "frontend/test_dump.h"
#include "game/chat_commands.h"
#include "game/frontend_state.h"
#include "game/input_macros.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/cinematics.h"
#include "resources/resources.h"

MainProgCalls DefaultMainProgCalls() {
    return {
        SetVideoMode,
        ReportVideoModeFailure,
        SaveVideoMode,
        RestoreVideoMode,
        PlayCinematic,
        ShowLogoScreen,
        fileExists,
        f_msg_cb_handler1,
        TakeKeyPress,
        f_ms_since_start,
        MainMenu,
        RunPlaySession,
    };
}
MainProgCalls main_prog_calls = DefaultMainProgCalls();

namespace {

constexpr uint32_t kPauseAfterStoppedItemMs = 250;
constexpr uint16_t kEscKey = 27;

// A quarter second after an item stopped with Esc; false when a second Esc
// in it skips the rest of the sequence. The pause is no screen: any other
// key pressed in it is left for what comes next (the title after the last film).
bool PauseAfterStoppedItem() {
    auto esc_or_quit = [] { return main_prog_calls.take_key_press(kEscKey) || quit_requested != 0; };
    return PumpUntilDeadline(kPauseAfterStoppedItemMs, esc_or_quit, main_prog_calls.ms_since_start,
                             main_prog_calls.pump_messages);
}

// One item of the sequence: false when the rest is to be skipped (the quit
// request, or Esc twice).
bool StartupItem(bool played) {
    if (quit_requested) return false;
    return played || PauseAfterStoppedItem();
}

bool StartupFilm(const char* name) {
    TraceTestScreen("FILM");
    return StartupItem(main_prog_calls.play_cinematic(name, false, true));
}

void ExitProgram() {
    ClearScreenAndFlip();
    WriteRegistryInt("VideoSize", "Width", render_target.wSrc);
    WriteRegistryInt("VideoSize", "Height", render_target.hSrc);
    FlushRegistry();
    f_log_msg("total memory %u, largest block %u", memTotalFree(), memLargestFree());
    f_log_msg("Normally exiting program");
    SaveSettings();
    ShowCreditsScreen(0, 1, 1, 0);
    f_do_exit();
}

} // namespace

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
    if (main_prog_calls.set_video_mode(&request)) return;
    request.depth = 8;
    if (main_prog_calls.set_video_mode(&request)) return;
    request.kind = kDisplayAnyCompatible;
    if (main_prog_calls.set_video_mode(&request)) return;
    request.width = 640;
    request.height = 480;
    if (main_prog_calls.set_video_mode(&request)) return;
    request.width = 320;
    request.height = 200;
    if (main_prog_calls.set_video_mode(&request)) return;
    main_prog_calls.report_video_mode_failure(request);
}

void PlayStartupSequence() {
    main_prog_calls.save_video_mode();
    bool go_on = StartupFilm("Logo");
    if (go_on) go_on = StartupItem(main_prog_calls.show_logo_screen(false));
    for (const char* film : {"ZUL", "K5"}) {
        if (!go_on) break;
        char file[16];
        snprintf(file, sizeof file, "%sLq.w7v", film);
        if (main_prog_calls.file_exists(file)) go_on = StartupFilm(film);
    }
    // The last item: an Esc in its pause has nothing left to skip.
    if (go_on) StartupFilm("Intro");
    main_prog_calls.restore_video_mode();
}

void RunMainLoop() {
    // A quit during the films ends the run without showing the menu.
    while (!quit_requested) {
        if (!direct_level) main_prog_calls.main_menu();
        if (level_exit_code == 4 || quit_requested) break;
        main_prog_calls.run_play_session();
        if (level_exit_code == 4 || quit_requested) break;
    }
}

void MainProg() {
    StartTestDump();
    f_msg_cb_handler1();
    f_set_cwd();
    LoadLanguageFile(-1);
    SelectVideoMode(-1);
    for (SndKitSample*& sample : sound_samples) sample = nullptr;
    SetFirstVideoMode();
    InitGame();
    LoadSettings();
    ParseCommandLine();
    ListMacroFiles();
    if (!direct_level && level_exit_code != 9) PlayStartupSequence();
    cinematic_playing = 0;
    RunMainLoop();
    ExitProgram();
}

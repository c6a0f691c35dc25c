// The game's side of the display: which modes may be listed, setting a mode
// with the game's full-screen and triple-buffering rules, Alt+Enter and menu
// choices, and the mode kept aside while a film plays.
#include "platform/display/display.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "render/colour_tables16.h"
#include "render/section_cache.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "render/tile_layers.h"
#include "render/video_mode.h"
#include "render/viewports.h"

VideoModeRecord saved_video_mode;
uint8_t display_accelerated = 0;
uint8_t triple_buffering = 1;
uint8_t cinematic_playing = 0;
uint8_t logo_screen_running = 0;
uint32_t film_width = 0;
uint32_t film_height = 0;
uint8_t film_depth = 0;

namespace {

bool IsFullScreenKind(DisplayKind kind) { return kind == kDisplayAnyFullScreen || kind == kDisplayDirectDraw; }

// The open mode is the request's size and depth. A failed open leaves the
// size of the attempt behind, so a display must really be open too.
bool OpenModeIs(const VideoModeRecord& request) {
    return f_get_render_data(1, 0) != nullptr && uint32_t(render_target.wSrc) == request.width &&
           uint32_t(render_target.hSrc) == request.height && bits_per_pixel == request.depth;
}

bool FilmOrLogoRunning() { return cinematic_playing || logo_screen_running; }

void LayOutViews() {
    if (video_mode_hooks.layout_viewports) video_mode_hooks.layout_viewports();
}

// The platform's handler slots have no result.
void ToggleHandler() { ToggleFullScreen(); }
void SetModeHandler(const VideoModeRecord& request) { SetVideoModeOrFail(request); }

} // namespace

bool SelectVideoMode(int32_t depth_mask) {
    const uint32_t mask = depth_mask == -1 ? 3u : uint32_t(depth_mask);
    VideoModeSelection selection{};
    // A network game must go on for the peers while the window is minimised.
    selection.keepRunningMinimised = net_game_running ? 1 : 0;
    selection.depthsEnabled = mask;
    selection.depthsOffered = cpuid_family < 6 ? 1u : mask;
    // The picture is scaled to whatever size the player gives the window, so
    // the window is neither snapped nor fitted to the frame: it keeps its
    // size across mode changes.
    selection.window_sizing_mode = 1;
    selection.toggle_handler = ToggleHandler;
    selection.mode_filter = GameModeFilter;
    selection.set_mode_handler = SetModeHandler;
    return SetVideoModeSelection(&selection);
}

bool GameModeFilter(const VideoModeRecord& mode) {
    if (cinematic_playing) return mode.width == film_width && mode.height == film_height && mode.depth == film_depth;
    if (logo_screen_running)
        return mode.width == uint32_t(render_target.wSrc) && mode.height == uint32_t(render_target.hSrc) &&
               mode.depth == bits_per_pixel;
    if (mode.width > 640) return false;
    return mode.depth == 8 || (mode.depth == 16 && have_mmx);
}

bool SetVideoMode(VideoModeRecord* request) {
    FreeSectionCache();
    bool result;
    if (IsFullScreenKind(request->kind)) {
        const uint8_t surfaces_on_entry = request->displaySurfaces;
        request->exclusive = 1;
        if (OpenModeIs(*request) && active_mode_request.kind == request->kind && active_mode_request.exclusive == 1 &&
            active_mode_request.displaySurfaces == surfaces_on_entry) {
            result = true;
        } else {
            request->displaySurfaces = 2;
            request->workSurfaces = 1;
            uint32_t memory[4];
            if (triple_buffering && GetVideoMemoryInfo(memory)) {
                // Six frames' worth of bytes, as the 32-bit machine counted them.
                const uint32_t six_frames = (request->width * request->height * request->depth * 3 / 4) & ~1u;
                if (six_frames < (memory[0] & ~1u)) request->displaySurfaces = 3;
            }
            result = OpenDisplay(request);
            if (!result) f_log_msg("Could not set Mode!");
        }
    } else {
        request->exclusive = 0;
        request->displaySurfaces = 0;
        request->workSurfaces = 0;
        if (OpenModeIs(*request) && active_mode_request.kind == request->kind && active_mode_request.exclusive == 0 &&
            active_mode_request.displaySurfaces == 0)
            result = true;
        else
            result = OpenDisplay(request);
    }
    const uint32_t caps = GetDisplayCaps(kDisplayDirectDraw);
    display_accelerated = (caps & 0x1) && (caps & 0x8) && !(caps & 0x2) ? 1 : 0;
    DiscardTile16Copies();
    // The tables depend on the depth and the pixel format; a film or the logo
    // screen brings its own colours.
    if (!FilmOrLogoRunning()) BuildPaletteTables();
    return result;
}

bool SetVideoModeOrFail(const VideoModeRecord& given) {
    VideoModeRecord request = given;
    if (!SetVideoMode(&request)) {
        request.kind = kDisplayAnyCompatible;
        if (!SetVideoMode(&request)) ReportVideoModeFailure(request);
    }
    if (!FilmOrLogoRunning()) LayOutViews();
    return true;
}

int32_t ToggleFullScreen() {
    VideoModeRecord request = active_mode_request;
    request.kind = display_kind == kDisplayDibWindow ? kDisplayAnyFullScreen : kDisplayAnyWindowed;
    if (!SetVideoMode(&request)) {
        request.kind = kDisplayAnyCompatible;
        if (!SetVideoMode(&request)) ReportVideoModeFailure(request);
    }
    if (!FilmOrLogoRunning()) LayOutViews();
    return 0;
}

void ReportVideoModeFailure(const VideoModeRecord& request) {
    const char* kind = GetDisplayKindName(request.kind);
    f_log_msg_and_fatal_p("Could not set video mode %ux%ux%u with %s\n\nMake sure that this mode is supported by your "
                          "adapter and that drivers for your video board are properly installed. If you have not "
                          "installed DirectX, please do so.",
                          request.width, request.height, unsigned{request.depth}, kind ? kind : "an unknown display");
}

void SetScreenVideoMode(uint32_t width, uint32_t height, uint8_t depth) {
    VideoModeRecord request = active_mode_request;
    request.width = width;
    request.height = height;
    request.depth = depth;
    if (SetVideoMode(&request)) return;
    request.kind = kDisplayAnyCompatible;
    if (SetVideoMode(&request)) return;
    request.exclusive = 0;
    request.displaySurfaces = 0;
    if (SetVideoMode(&request)) return;
    ReportVideoModeFailure(request);
}

void SaveVideoMode() { saved_video_mode = active_mode_request; }

void RestoreVideoMode() {
    // A switch between window and full screen made during the film is kept.
    saved_video_mode.kind = active_mode_request.kind;
    saved_video_mode.exclusive = active_mode_request.exclusive;
    saved_video_mode.displaySurfaces = active_mode_request.displaySurfaces;
    saved_video_mode.workSurfaces = active_mode_request.workSurfaces;
    if (!SetVideoMode(&saved_video_mode)) ReportVideoModeFailure(saved_video_mode);
}

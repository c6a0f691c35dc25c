// Giving the screen back and taking it again: minimising, dialogs, the
// screen saver, Alt+Enter and lost surfaces of the full screen.
#include "host/host.h"
#include "platform/clock.h"
#include "platform/display/display.h"
#include "platform/display/display_internal.h"
#include "platform/display/display_palette.h"
#include "platform/keyboard.h"
#include "platform/message_pump.h"
#include "platform/sound/sound.h"
#include "platform/startup_hooks.h"

uint8_t sound_was_on = 0;

namespace {

bool FullScreenOpen() { return p_iddraw2 && render_data1 && render_data1->displayKind == kDisplayDirectDraw; }

HostDdSurface* DriverSurface(const render_data* record) {
    return record && record->displayKind == kDisplayDirectDraw ? static_cast<HostDdSurface*>(record->surface)
                                                                : nullptr;
}

// The full-screen window stays one that covers the desktop; minimising it
// (done by the callers) is what hands the screen over.
void LeaveExclusiveMode() {
    if (!FullScreenOpen()) return;
    RecordDisplayResult(HostDdSetCooperativeLevel(p_iddraw2, DDSCL_NORMAL));
    RecordDisplayResult(HostDdRestoreDisplayMode(p_iddraw2));
}

void SetExclusiveMode() {
    RecordDisplayResult(HostDdSetCooperativeLevel(p_iddraw2, ExclusiveLevel()));
    RecordDisplayResult(
        HostDdSetDisplayMode(p_iddraw2, current_video_mode.width, current_video_mode.height, current_video_mode.depth));
    HostCoverScreen();
}

void RestoreSurfaces() {
    RestoreSurface(render_data1);
    SetDirectDrawPalette();
    for (render_data* record = render_data1c; record; record = record->next) RestoreSurface(record);
    RestoreSurface(render_data2);
    RestoreSurface(render_data3);
}

void RetakeExclusiveMode() {
    if (!FullScreenOpen()) return;
    SetExclusiveMode();
    RestoreSurfaces();
}

// The end of every suspension: the window, the display, the sound and the
// colours come back, then the input.
void ComeBack() {
    display_state_flags |= kDisplayRestoring;
    if (FullScreenOpen()) {
        HostSetWindowStyle(true);
        HostShowWindow(kShowRestore);
    }
    RetakeExclusiveMode();
    if (sound_was_on) f_sound_restart();
    // A true-colour screen has no static colours to refresh; the request is done with.
    palette_pending = 0;
    input_suspended = 0;
    display_state_flags &= ~kDisplayRestoring;
}

} // namespace

void MinimiseDisplay(bool wait_for_restore) {
    display_state_flags |= kDisplaySuspending;
    const uint32_t started = f_ms_since_start();
    input_suspended = 1;
    LeaveExclusiveMode();
    HostShowWindow(kShowShow);
    HostShowWindow(kShowMinimised);
    display_state_flags &= ~kDisplaySuspending;
    sound_was_on = sound_output_active;
    if (sound_was_on) CloseSoundOutput();
    if (wait_for_restore) {
        WaitForWindowMessage(WM_SYSCOMMAND, SC_RESTORE, 0xFFF0, 0, 0, true);
        ComeBack();
    }
    AddDialogTime(started);
}

void ResumeDisplay() { ComeBack(); }

void HandleDisplaySwitch() {
    if (video_mode_selection.toggle_handler) {
        video_mode_selection.toggle_handler();
        return;
    }
    if (active_mode_request.exclusive == 1 || video_mode_selection.fullScreenOnly) {
        // Retaking exclusive mode on the way back sets the mode and restores every surface.
        MinimiseDisplay(true);
        return;
    }
    // With no display open there is nothing to switch.
    if (active_mode_request.exclusive != 0 || !render_data1) return;
    VideoModeRecord request = active_mode_request;
    if (display_kind == kDisplayDibWindow) request.kind = kDisplayAnyFullScreen;
    else if (display_kind == kDisplayDirectDraw) request.kind = kDisplayAnyWindowed;
    if (video_mode_selection.set_mode_handler) video_mode_selection.set_mode_handler(request);
    else OpenDisplay(&request);
}

void WaitWhileMinimised() {
    const uint32_t started = f_ms_since_start();
    input_suspended = 1;
    sound_was_on = sound_output_active;
    if (sound_was_on) CloseSoundOutput();
    WaitForWindowMessage(WM_PAINT, 0, 0, 0, 0, false);
    if (sound_was_on) f_sound_restart();
    input_suspended = 0;
    AddDialogTime(started);
}

int IsPrimarySurfaceLost() {
    HostDdSurface* primary = FullScreenOpen() ? DriverSurface(render_data1) : nullptr;
    return primary && HostDdIsLost(primary) != DD_OK ? 1 : 0;
}

void RestoreSurface(render_data* record) {
    HostDdSurface* surface = DriverSurface(record);
    if (!surface || HostDdIsLost(surface) == DD_OK) return;
    record->restored = 1;
    RecordDisplayResult(HostDdRestore(surface));
}

void RestoreDisplaySurfaces(bool set_mode) {
    if (!FullScreenOpen()) return;
    if (set_mode) SetExclusiveMode();
    RestoreSurfaces();
}

// Taking the display down.
#include "platform/display/display.h"
#include "platform/platform.h"

namespace {
uint8_t closing = 0;

// Back-buffer records are not in the surface list: their surfaces go with the primary.
void DiscardRecord(render_data*& record) {
    if (!record) return;
    if (record->pixels && record->displayKind == kDisplayDirectDraw) UnlockDirectDrawSurface(record);
    f_free(record);
    record = nullptr;
}
} // namespace

void CloseDisplay(bool resizing) {
    if (closing || !render_data1) return;
    closing = 1;
    uint32_t kind = render_data1->displayKind;

    // The render target may point into work surface 0.
    render_target.pixels = nullptr;
    render_target.pitch = 0;
    for (render_data*& work : work_surfaces) {
        DestroySurface(work);
        work = nullptr;
    }
    DiscardRecord(render_data2);
    DiscardRecord(render_data3);
    DestroySurface(render_data1);
    render_data1 = nullptr;
    for (auto& slot : render_target.blit_cb) slot = nullptr;

    f_log_msg("VID: %s%s", resizing ? "Resizing display " : "Closing display ",
              kind == kDisplayDibWindow ? "(DIBSection)" : "(DirectDraw)");
    if (kind == kDisplayDirectDraw && !resizing && p_iddraw2) {
        RecordDisplayResult(HostDdSetCooperativeLevel(p_iddraw2, DDSCL_NORMAL));
        RecordDisplayResult(HostDdRestoreDisplayMode(p_iddraw2));
    }
    closing = 0;
}

// The video mode list: the full-screen modes the driver offers and the window
// sizes, filtered by the game's selection and sorted best first.
#include <algorithm>
#include <cstring>

#include "platform/display/display.h"
#include "platform/display/display_internal.h"
#include "platform/main_window.h"
#include "platform/memory.h"
#include "platform/menu_bar.h"
#include "platform/registry.h"
#include "platform/startup.h"
#include "platform/startup_hooks.h"

VideoModeRecord current_video_mode;
VideoModeRecord active_mode_request;
// An alias, not a copy: assigning current_video_mode changes display_kind at the same moment.
uint8_t& display_kind = current_video_mode.kind;
VideoModeSelection video_mode_selection;
VideoModeRecord* video_mode_list = nullptr;
uint32_t video_mode_count = 0;

namespace {

// Slots allocated in video_mode_list, of which the first video_mode_count are in use.
uint32_t video_mode_capacity = 0;
// The driver's modes, enumerated once per run.
VideoModeRecord* ddraw_mode_table = nullptr;
uint32_t ddraw_mode_count = 0;
bool ddraw_modes_enumerated = false;

// Width in the low 16 bits, height in the high 16 bits; 0 ends the table.
constexpr uint32_t dib_window_sizes[] = {
    320 | 200 << 16, 320 | 240 << 16, 400 | 300 << 16, 512 | 384 << 16,
    640 | 400 << 16, 640 | 480 << 16, 800 | 600 << 16, 0,
};

// Stands in when the selection has no filter, so that Accepted can call one either way.
bool f_return1(const VideoModeRecord&) { return true; }

bool Accepted(const VideoModeRecord& mode) {
    auto filter = video_mode_selection.mode_filter ? video_mode_selection.mode_filter : f_return1;
    return filter(mode);
}

// Room doubles from 16 to 32 to 64 and so on. Growing may move the block, so pointers into the
// list do not outlive an append.
void AppendToList(const VideoModeRecord& mode) {
    if (video_mode_count == video_mode_capacity) {
        uint32_t capacity = video_mode_capacity ? video_mode_capacity * 2 : 16;
        video_mode_list = static_cast<VideoModeRecord*>(
            ResizeSystemBlock(video_mode_list, capacity * static_cast<uint32_t>(sizeof(VideoModeRecord))));
        video_mode_capacity = capacity;
    }
    video_mode_list[video_mode_count++] = mode;
}

// Called by the driver for each mode. Only RGB modes of 8, 16 or 32 bits are kept, and the game's
// filter is not applied here, so the table stays valid when the selection changes.
void AddDirectDrawMode(const HostDdSurfaceDesc& desc, void*) {
    uint32_t bits = desc.format.bitCount;
    if (!(desc.format.flags & DDPF_RGB) || (bits != 8 && bits != 16 && bits != 32)) return;
    VideoModeRecord mode{};
    mode.width = desc.width;
    mode.height = desc.height;
    mode.depth = static_cast<uint8_t>(bits);
    mode.kind = kDisplayDirectDraw;
    mode.exclusive = 1;
    mode.displaySurfaces = 1;
    ddraw_mode_table = static_cast<VideoModeRecord*>(
        ResizeSystemBlock(ddraw_mode_table, (ddraw_mode_count + 1) * static_cast<uint32_t>(sizeof(VideoModeRecord))));
    ddraw_mode_table[ddraw_mode_count++] = mode;
}

// Capacity is cleared with the pointer; otherwise AppendToList would take the missing block for
// one with free slots.
void FreeVideoModeList() {
    if (video_mode_list) f_free(video_mode_list);
    video_mode_list = nullptr;
    video_mode_count = video_mode_capacity = 0;
}

// Zero width, height or depth in the request matches anything, so a request of 640 by 0 by 16
// takes every 640-wide 16-bit mode that passes the other tests. Exclusive 1 rules out
// non-exclusive modes, while 0 accepts both.
bool Matches(const VideoModeRecord& request, const VideoModeRecord& mode) {
    switch (request.kind) {
    case kDisplayAnyCompatible: break;
    case kDisplayAnyWindowed:
        if (mode.kind != kDisplayDibWindow) return false;
        break;
    case kDisplayAnyFullScreen:
        if (mode.kind != kDisplayDirectDraw) return false;
        break;
    default:
        if (mode.kind != request.kind) return false;
    }
    if (request.exclusive == 1 && mode.exclusive == 0) return false;
    if (request.width && request.width != mode.width) return false;
    if (request.height && request.height != mode.height) return false;
    if (request.depth && request.depth != mode.depth) return false;
    if (request.formatGiven && (request.redMask != mode.redMask || request.greenMask != mode.greenMask ||
                                request.blueMask != mode.blueMask))
        return false;
    return true;
}

} // namespace

// Higher kind first, then depth, then area: 640 by 480 (307200 pixels) goes before 512 by 384
// (196608). The areas are 64-bit so that large sizes cannot wrap, and equal modes compare false,
// as the sort requires.
bool CompareVideoModes(const VideoModeRecord& a, const VideoModeRecord& b) {
    if (a.kind != b.kind) return a.kind > b.kind;
    if (a.depth != b.depth) return a.depth > b.depth;
    return uint64_t{a.width} * a.height > uint64_t{b.width} * b.height;
}

void RebuildVideoModeList() {
    FreeVideoModeList();
    if (ddraw_enabled == 1 && p_iddraw2) {
        if (!ddraw_modes_enumerated) {
            // Set before the driver is asked, so a failed enumeration is not repeated on each
            // rebuild.
            ddraw_modes_enumerated = true;
            RecordDisplayResult(HostDdEnumDisplayModes(p_iddraw2, AddDirectDrawMode, nullptr));
        }
        for (uint32_t i = 0; i < ddraw_mode_count; ++i)
            if (Accepted(ddraw_mode_table[i])) AppendToList(ddraw_mode_table[i]);
    }
    if (!video_mode_selection.fullScreenOnly) {
        // Seven sizes at three depths offer the filter up to 21 window modes.
        for (uint8_t depth : {8, 16, 32})
            for (const uint32_t* size = dib_window_sizes; *size; ++size) {
                VideoModeRecord mode{};
                // Unpacks a table word: 640 | 480 << 16 gives width 640 and height 480.
                mode.width = *size & 0xFFFF;
                mode.height = *size >> 16;
                mode.depth = depth;
                mode.kind = kDisplayDibWindow;
                if (Accepted(mode)) AppendToList(mode);
            }
    }
    // The list is still null when no mode was accepted. A stable sort keeps equal modes in the
    // order they were added.
    if (video_mode_list) std::stable_sort(video_mode_list, video_mode_list + video_mode_count, CompareVideoModes);
}

// The list is rebuilt even when out is null. A null request matches every mode, and the result
// counts only what was copied, so a result equal to max may mean that more modes matched.
uint32_t FindVideoModes(const VideoModeRecord* request, VideoModeRecord* out, uint32_t max) {
    RebuildVideoModeList();
    uint32_t copied = 0;
    if (!out) return 0;
    for (uint32_t i = 0; i < video_mode_count && copied < max; ++i)
        if (!request || Matches(*request, video_mode_list[i])) out[copied++] = video_mode_list[i];
    return copied;
}

bool SetVideoModeSelection(const VideoModeSelection* selection) {
    // Stored before the rebuild, which reads the filter and fullScreenOnly from it. A null
    // selection goes back to the defaults.
    video_mode_selection = selection ? *selection : VideoModeSelection{};
    free_scale = video_mode_selection.window_sizing_mode == 1 ? 1 : 0;
    RebuildVideoModeList();
    BuildMenuBar();
    ComputeFrameSize();
    FitWindowToFrame();
    return true;
}

// Packs four bytes, kind lowest: kind 2, exclusive 1, 2 display surfaces and 1 work surface give
// 0x01020102.
uint32_t ActiveModeRequestBytes() {
    return uint32_t{active_mode_request.kind} | uint32_t{active_mode_request.exclusive} << 8 |
           uint32_t{active_mode_request.displaySurfaces} << 16 | uint32_t{active_mode_request.workSurfaces} << 24;
}

int GetDisplayKind() { return display_kind; }

// The end of the run: the driver's table goes with the list.
void FreeVideoModeTables() {
    FreeVideoModeList();
    if (ddraw_mode_table) f_free(ddraw_mode_table);
    ddraw_mode_table = nullptr;
    ddraw_mode_count = 0;
    // Lets a later RebuildVideoModeList ask the driver again, now that its table is gone.
    ddraw_modes_enumerated = false;
}

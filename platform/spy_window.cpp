// The Spy window: every log line the moment it is written, coloured by its
// area prefix, the memory pool's size and free space four times a second, and
// the buttons "Dump Core" and "Clear Log".
//
// Windows belong to the main thread here, so the window is drawn from the
// message pump; the log hands lines over from any thread through a queue with
// its own short lock, and never waits for the window.
#include "platform/spy_window.h"

#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "host/host_spy.h"
#include "platform/caption.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/main_window.h"
#include "platform/memory.h"
#include "platform/startup.h"
#include "platform/startup_hooks.h"

namespace {

constexpr uint32_t kListId = 1002, kFiguresId = 1043, kDumpCoreId = 1044, kClearLogId = 1000;
// Stored placement words before a place was ever stored.
constexpr int32_t kNoPlace = static_cast<int32_t>(0x90000000u);
// Lines waiting for the main thread; past this the logger drops them rather than wait.
constexpr size_t kQueueLimit = 65536;
constexpr uint32_t kFiguresInterval = 250;
// The list is redrawn at most this often; clicks between frames are kept by the host.
constexpr uint32_t kDrawInterval = 30;

const HostSpyLayout kLayout = {
    290, 214,
    kListId, 0, 16, 289, 198, "Log", 14,
    kFiguresId, 0, 2, 184, 12,
    {kDumpCoreId, kClearLogId}, {"Dump Core", "Clear Log"}, {187, 239}, 2, 50, 12,
};

struct Prefix {
    const char* text;
    uint32_t colour;
};
const Prefix kPrefixColours[] = {
    {"VID:", 0xCC0000}, {"SPY:", 0xBB00BB}, {"NET:", 0x0000CC},
    {"WIN:", 0x008080}, {"MEM:", 0xA00070}, {"SND:", 0x70A000},
};

// A magnifying glass for the caption, drawn here rather than loaded.
uint32_t icon_pixels[16 * 16];
const CaptionIcon spy_icon = {16, 16, icon_pixels};

void DrawIcon() {
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int dx = x - 6, dy = y - 6, d2 = dx * dx + dy * dy;
            uint32_t p = 0;
            if (d2 <= 16) p = 0xFFC8E8FF;                  // the lens
            else if (d2 <= 30) p = 0xFF202020;             // its rim
            else if (x >= 9 && y >= 9 && x - y >= -2 && x - y <= 2 && x + y >= 20) p = 0xFF8B4513; // the handle
            icon_pixels[y * 16 + x] = p;
        }
    }
}

SpyLineQueue line_queue(kQueueLimit);
HostSpyWindow* host_spy = nullptr;
CaptionRecord spy_caption = {};
std::vector<std::string> list_lines; // main thread only
bool scroll_pending = false;
uint32_t shown_total = 0, shown_free = 0;
std::string figures_text;
uint32_t next_figures = 0, next_draw = 0;
bool servicing = false;

void AppendSink(const char* line) { AppendSpyLine(line); }

const char* LineAt(int32_t index, uint32_t* rgb, void*) {
    if (index < 0 || static_cast<size_t>(index) >= list_lines.size()) return "";
    const uint32_t c = SpyLineColour(list_lines[static_cast<size_t>(index)].c_str());
    *rgb = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    return list_lines[static_cast<size_t>(index)].c_str();
}

void TakeQueuedLines() {
    const size_t before = list_lines.size();
    line_queue.TakeAll(&list_lines);
    if (list_lines.size() != before) scroll_pending = true;
}

void RefreshFigures() {
    const uint32_t total = memTotalSize() >> 10, free = memTotalFree() >> 10;
    if (total == shown_total && free == shown_free) return;
    shown_total = total;
    shown_free = free;
    char text[64];
    snprintf(text, sizeof text, "%uKB (%uKB free)", total, free);
    figures_text = text;
    HostSetSpyText(host_spy, text);
}

void RenderSpyCaption() {
    const HostRect r = HostSpyWindowRect(host_spy);
    const int32_t width = r.right - r.left;
    RenderCaptionStrip(&spy_caption, width, "Spy", HostSpyWindowState(host_spy) & 1, screen_bpp, caption_style);
    const int32_t inset = caption_style.border_width + 3, bw = caption_style.button_width;
    const int32_t w = width - 2 * inset;
    HostCaptionButtons b = {w - bw, w - 2, w - 2 * bw, w - bw - 2, w - 3 * bw + 2, w - 2 * bw};
    if (!spy_caption.ready) HostSetSpyCaption(host_spy, nullptr, 0, 0, b);
    else HostSetSpyCaption(host_spy, spy_caption.pixels, spy_caption.strip_width, spy_caption.caption_height, b);
}

void DestroySpy() {
    spy_window.store(0);
    if (host_spy) HostCloseSpyWindow(host_spy);
    host_spy = nullptr;
    FreeCaptionRecord(&spy_caption);
    spy_caption = CaptionRecord{};
}

} // namespace

std::atomic<uint32_t> spy_window{0};

bool SpyLineQueue::Push(const char* line) {
    // The copy is made before the lock, so the lock is held for a move only.
    std::string copy(line ? line : "");
    std::lock_guard lock(mutex_);
    if (lines_.size() >= limit_) {
        ++dropped_;
        return false;
    }
    lines_.push_back(std::move(copy));
    ++count_;
    return true;
}

uint32_t SpyLineQueue::TakeAll(std::vector<std::string>* out) {
    std::vector<std::string> taken;
    uint32_t dropped;
    {
        std::lock_guard lock(mutex_);
        taken.swap(lines_);
        dropped = dropped_;
        dropped_ = 0;
    }
    for (std::string& s : taken) out->push_back(std::move(s));
    return dropped;
}

int32_t SpyLineQueue::Count() {
    std::lock_guard lock(mutex_);
    return count_;
}

int32_t SpyLineQueue::RestartCount() {
    std::lock_guard lock(mutex_);
    count_ = static_cast<int32_t>(lines_.size());
    return count_;
}

void SpyLineQueue::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
    dropped_ = 0;
    count_ = 0;
}

uint32_t SpyLineColour(const char* line) {
    if (!line) return kSpyWindowText;
    for (const Prefix& p : kPrefixColours)
        if (strncmp(line, p.text, 4) == 0) return p.colour;
    return kSpyWindowText;
}

int32_t AppendSpyLine(const char* text) {
    if (spy_window.load() == 0) return 0;
    line_queue.Push(text);
    return line_queue.Count();
}

int32_t SpyLineCount() { return line_queue.Count(); }

void StartSpyWindow() {
    if (spy_setting == 0 || host_spy) return;
    const WindowPlacement& p = window_placement;
    // x, y, width and height; sums wrap as the stored words would.
    HostRect place = {p.spy_left, p.spy_top,
                      static_cast<int32_t>(static_cast<uint32_t>(p.spy_left) + static_cast<uint32_t>(p.spy_right)),
                      static_cast<int32_t>(static_cast<uint32_t>(p.spy_top) + static_cast<uint32_t>(p.spy_bottom))};
    // Its state is applied again too: maximised or minimised as it was left.
    host_spy = HostOpenSpyWindow("Spy", kLayout, p.spy_left != kNoPlace ? &place : nullptr,
                                 static_cast<uint32_t>(p.spy_state) & 3, caption_style.caption_height,
                                 caption_style.border_width + 3);
    // Without a window every line is dropped at the door.
    if (!host_spy) return;
    line_queue.Clear();
    list_lines.clear();
    shown_total = shown_free = 0;
    figures_text.clear();
    next_figures = f_ms_since_start() + kFiguresInterval;
    next_draw = 0;
    DrawIcon();
    spy_caption = CaptionRecord{};
    spy_caption.icon = &spy_icon;
    spy_caption.buttons = 7;
    spy_caption.sizing_frame = 1;
    while (cursor_show_count < 0) cursor_show_count = ShowCursorCounted(true);
    RenderSpyCaption();
    spy_window.store(HostSpyWindowId(host_spy));
    SetSpyLineSink(AppendSink);
}

void SaveSpyWindowPlacement() {
    if (!host_spy) return;
    const int32_t state = static_cast<int32_t>(HostSpyWindowState(host_spy));
    window_placement.spy_state = state;
    if (state != 0) return;
    // The four words hold x, y, width and height.
    const HostRect r = HostSpyWindowRect(host_spy);
    window_placement.spy_left = r.left;
    window_placement.spy_top = r.top;
    window_placement.spy_right = r.right - r.left;
    window_placement.spy_bottom = r.bottom - r.top;
}

bool SpyWindowExists() { return host_spy != nullptr; }

// The shut-down's close: the window goes at once, since the pump may not run again.
void CloseSpyWindowMessage() {
    if (!host_spy) return;
    TakeQueuedLines();
    DestroySpy();
}

void CloseSpyWindow() {
    DestroySpy();
    SetSpyLineSink(nullptr);
    line_queue.Clear();
    list_lines.clear();
}

bool DispatchSpyMessage(uint32_t window, uint32_t message, uint32_t wParam, uint32_t) {
    if (!host_spy || window == 0 || window != HostSpyWindowId(host_spy)) return false;
    switch (message) {
    case WM_COMMAND:
        if (wParam == kClearLogId) {
            TakeQueuedLines();
            list_lines.clear();
            line_queue.RestartCount();
        } else if (wParam == kDumpCoreId) {
            MemDump();
            TakeQueuedLines();
        }
        next_draw = 0;
        break;
    case WM_SIZE: {
        const HostRect r = HostSpyWindowRect(host_spy);
        if (r.right - r.left != spy_caption.last_width) RenderSpyCaption();
        SaveSpyWindowPlacement();
        next_draw = 0;
        break;
    }
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
    case WM_DEVMODECHANGE: RenderSpyCaption(); break;
    case WM_CLOSE:
        // Closed by the user: the log's lines go nowhere for the rest of the run.
        SaveSpyWindowPlacement();
        DestroySpy();
        break;
    default: break;
    }
    return true;
}

void ServiceSpyWindow() {
    if (!host_spy || servicing) return;
    servicing = true;
    TakeQueuedLines();
    const uint32_t now = f_ms_since_start();
    if (static_cast<int32_t>(now - next_figures) >= 0) {
        next_figures = now + kFiguresInterval;
        RefreshFigures();
    }
    if (next_draw == 0 || static_cast<int32_t>(now - next_draw) >= 0) {
        next_draw = now + kDrawInterval;
        HostSpyLines lines = {static_cast<int32_t>(list_lines.size()), LineAt, nullptr, scroll_pending};
        HostDrawSpyWindow(host_spy, lines);
        scroll_pending = false;
    }
    servicing = false;
}

std::vector<std::string> SpyListLines() { return list_lines; }
std::string SpyFiguresText() { return figures_text; }

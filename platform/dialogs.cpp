// Running dialogs: the modal loop on the main thread, the dialog's controls,
// timers and messages, the display suspension around dialogs over the main
// window, and the report in words when no dialog can be shown.
#include <algorithm>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_dialog.h"
#include "platform/caption.h"
#include "platform/clock.h"
#include "platform/crash_report.h"
#include "platform/dialog_resources.h"
#include "platform/dialogs.h"
#include "platform/dialogs_internal.h"
#include "platform/display/display.h"
#include "platform/log.h"
#include "platform/main_window.h"
#include "platform/message_pump.h"
#include "platform/platform_dialogs.h"
#include "platform/sound_properties.h"
#include "platform/startup.h"

struct Dialog {
    const HostDialogTemplate* dialog = nullptr;
    DialogProc proc = nullptr;
    HostDialog* host = nullptr;
    std::string title;
    std::vector<std::string> texts; // one per control
    std::vector<uint8_t> checks;
    std::vector<int32_t> slider_positions; // one per control
    bool ended = false;
    intptr_t result = 0;
    struct Timer {
        uint32_t id, interval, next;
    };
    std::vector<Timer> timers;
};

namespace {

// Dialogs now running, the newest last.
std::vector<Dialog*> running;

int ControlIndex(const Dialog* d, uint32_t id) {
    if (!d || !id) return -1;
    for (uint32_t i = 0; i < d->dialog->control_count; ++i)
        if (d->dialog->controls[i].id == id) return static_cast<int>(i);
    return -1;
}

bool IsInputMessage(uint32_t message) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: return true;
    default: return false;
    }
}

// Sends WM_TIMER for every timer that is due (with all, for every timer).
void RunTimers(Dialog* d, bool all = false) {
    const uint32_t now = f_ms_since_start();
    // The procedure may set or kill timers while it runs.
    std::vector<uint32_t> due;
    for (Dialog::Timer& t : d->timers) {
        if (!all && static_cast<int32_t>(now - t.next) < 0) continue;
        t.next = now + t.interval;
        due.push_back(t.id);
    }
    for (uint32_t id : due) {
        if (d->ended) return;
        d->proc(d, WM_TIMER, id, 0);
    }
}

// A text as the dialog shows it: '&' marks the next character as the mnemonic.
std::string ShownText(const HostDialogControl& c, const std::string& text) {
    if (c.flags & kControlNoPrefix) return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

bool Spoken(uint8_t kind) {
    return kind == kControlText || kind == kControlCentredText || kind == kControlRightText ||
           kind == kControlHeading || kind == kControlGroupBox || kind == kControlCheckBox;
}

// With no display: the title and every text, line by line, to stderr and the
// log, in reading order; one-line texts side by side make one line.
void ReportInWords(const Dialog* d) {
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < d->dialog->control_count; ++i)
        if (Spoken(d->dialog->controls[i].kind) && !d->texts[i].empty()) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [d](uint32_t a, uint32_t b) {
        const HostDialogControl &ca = d->dialog->controls[a], &cb = d->dialog->controls[b];
        return ca.y != cb.y ? ca.y < cb.y : ca.x < cb.x;
    });
    std::vector<std::string> lines;
    lines.push_back(d->title);
    int16_t row_y = -1;
    for (uint32_t i : order) {
        const HostDialogControl& c = d->dialog->controls[i];
        const std::string text = ShownText(c, d->texts[i]);
        const bool one_line = text.find('\n') == std::string::npos;
        if (one_line && c.y == row_y) {
            lines.back() += " " + text;
            continue;
        }
        row_y = one_line ? c.y : -1;
        for (size_t at = 0; at <= text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            if (end > at) lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
    }
    for (const std::string& line : lines) {
        const std::string shown = HostUtf8FromCp1252(line.c_str()) + "\n";
        HostRawWrite(2, shown.c_str(), shown.size());
        f_log_msg("%s", line.c_str());
    }
}

} // namespace

HostDialog* DialogHost(const Dialog* dialog) { return dialog ? dialog->host : nullptr; }

intptr_t DialogBoxTemplate(const HostDialogTemplate& t, DialogProc proc, intptr_t param) {
    Dialog d;
    d.dialog = &t;
    d.proc = proc;
    d.title = t.title ? t.title : "";
    for (uint32_t i = 0; i < t.control_count; ++i) d.texts.emplace_back(t.controls[i].text ? t.controls[i].text : "");
    d.checks.assign(t.control_count, 0);
    d.slider_positions.assign(t.control_count, 0);
    if (HostDialogsCanShow()) d.host = HostOpenDialog(t, caption_style.caption_height);
    running.push_back(&d);

    proc(&d, WM_INITDIALOG, 0, param);
    if (!d.host) {
        // Nothing can be shown: one round of the timers fills what they fill,
        // then the texts are reported and the dialog is closed.
        if (!d.ended) RunTimers(&d, true);
        ReportInWords(&d);
        if (!d.ended) proc(&d, WM_CLOSE, 0, 0);
        if (!d.ended) EndDialog(&d, 0);
    }
    while (!d.ended) {
        ServiceExitRequest();
        DispatchQueuedMessages();
        if (d.ended) break;
        RunTimers(&d);
        if (d.ended) break;
        HostDrawDialog(d.host);
        HostSleep(10);
    }

    running.erase(std::find(running.begin(), running.end(), &d));
    HostCloseDialog(d.host);
    return d.result;
}

intptr_t DialogBoxParam(uint32_t id, DialogProc proc, intptr_t param) {
    const HostDialogTemplate* t = FindDialogResource(id);
    if (!t) {
        f_log_msg("WIN: Dialog resource %u is missing", id);
        return 0;
    }
    return DialogBoxTemplate(*t, proc, param);
}

intptr_t RunModalDialogParam(uint32_t id, DialogProc proc, intptr_t param) {
    const uint32_t started = f_ms_since_start();
    // An exclusive full screen would hide the dialog: it is given up meanwhile.
    // Another thread only reports the dialog in words and leaves the display alone.
    const bool full_screen = HostIsMainThread() && GetDisplayKind() == kDisplayDirectDraw;
    if (full_screen) MinimiseDisplay(false);
    const intptr_t result = DialogBoxParam(id, proc, param);
    if (full_screen) ResumeDisplay();
    redraw_request = 1;
    AddDialogTime(started);
    return result;
}

intptr_t RunModalDialog(uint32_t id, DialogProc proc) { return RunModalDialogParam(id, proc, 0); }

void EndDialog(Dialog* d, intptr_t result) {
    if (!d) return;
    d->ended = true;
    d->result = result;
}

uint32_t DialogWindow(const Dialog* d) { return d ? HostDialogWindow(d->host) : 0; }

const char* GetDialogTitle(const Dialog* d) { return d ? d->title.c_str() : ""; }

void SetDialogTitle(Dialog* d, const char* title) {
    if (!d) return;
    d->title = title ? title : "";
    HostSetDialogTitle(d->host, d->title.c_str());
}

void SetDialogItemText(Dialog* d, uint32_t id, const char* text) {
    const int i = ControlIndex(d, id);
    if (i < 0) return;
    d->texts[static_cast<size_t>(i)] = text ? text : "";
    HostSetDialogText(d->host, id, text);
}

const char* GetDialogItemText(const Dialog* d, uint32_t id) {
    const int i = ControlIndex(d, id);
    return i < 0 ? "" : d->texts[static_cast<size_t>(i)].c_str();
}

void CheckDialogButton(Dialog* d, uint32_t id, bool checked) {
    const int i = ControlIndex(d, id);
    if (i < 0) return;
    d->checks[static_cast<size_t>(i)] = checked;
    HostSetDialogCheck(d->host, id, checked);
}

bool IsDialogButtonChecked(const Dialog* d, uint32_t id) {
    const int i = ControlIndex(d, id);
    if (i < 0) return false;
    return d->host ? HostGetDialogCheck(d->host, id) : d->checks[static_cast<size_t>(i)] != 0;
}

void SetDialogItemIcon(Dialog* d, uint32_t id, uint8_t icon) {
    if (ControlIndex(d, id) < 0) return;
    HostSetDialogIcon(d->host, id, icon);
}

void SetDialogSlider(Dialog* d, uint32_t id, int32_t low, int32_t high, int32_t tick_spacing, int32_t position) {
    const int i = ControlIndex(d, id);
    if (i < 0) return;
    d->slider_positions[static_cast<size_t>(i)] = position < low ? low : position > high ? high : position;
    HostSetDialogSlider(d->host, id, low, high, tick_spacing, position);
}

int32_t GetDialogSlider(const Dialog* d, uint32_t id) {
    const int i = ControlIndex(d, id);
    if (i < 0) return 0;
    return d->host ? HostGetDialogSlider(d->host, id) : d->slider_positions[static_cast<size_t>(i)];
}

void SetDialogTimer(Dialog* d, uint32_t id, uint32_t ms) {
    if (!d) return;
    KillDialogTimer(d, id);
    d->timers.push_back({id, ms, f_ms_since_start() + ms});
}

void KillDialogTimer(Dialog* d, uint32_t id) {
    if (!d) return;
    for (auto it = d->timers.begin(); it != d->timers.end();)
        it = it->id == id ? d->timers.erase(it) : it + 1;
}

bool DispatchDialogMessage(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam) {
    if (running.empty()) return false;
    for (Dialog* d : running) {
        if (d->host && window && HostDialogWindow(d->host) == window) {
            if (!d->ended) d->proc(d, message, wParam, static_cast<intptr_t>(lParam));
            return true;
        }
    }
    const uint32_t main_window = HostMainWindowId();
    if (!main_window || window != main_window) return false;
    Dialog* top = running.back();
    const bool over_main = top->host && HostDialogIsOverlay(top->host);
    // The main window is the owner the dialog keeps disabled: keys typed
    // while a dialog is drawn over it are the dialog's.
    if (IsInputMessage(message)) {
        if (over_main && !top->ended && message != WM_LBUTTONDOWN && message != WM_RBUTTONDOWN &&
            message != WM_MBUTTONDOWN)
            top->proc(top, message, wParam, static_cast<intptr_t>(lParam));
        return true;
    }
    // The dialog draws the last frame under itself on every pass.
    return message == WM_PAINT && over_main;
}

// The platform's own dialogs: out of memory, internal error, command-line
// help, registry settings error, sound device busy, and the information box.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_dialog.h"
#include "platform/caption.h"
#include "platform/clock.h"
#include "platform/crash_report.h"
#include "platform/dialog_resources.h"
#include "platform/dialogs.h"
#include "platform/platform_dialogs.h"
#include "platform/sound/sound.h"
#include "platform/sound_properties.h"
#include "platform/startup.h"

namespace {

// Each dialog procedure fills its texts on WM_INITDIALOG where it needs any, ends the dialog from
// a button's WM_COMMAND, and hands messages it has no case for to DialogCaptionMessage. The value
// given to EndDialog is the answer: a memory block, or a code such as 0 or 12. The Show functions
// at the end open these procedures on numbered templates, while the message box builds its
// template from the text. The out-of-memory dialog keeps its request and last figures in
// file-level variables, so only one can be served at a time.
constexpr uint32_t kMemoryTimer = 0xCAFE;

// The out-of-memory dialog's request and the memory status it last showed.
const OutOfMemoryRequest* memory_request = nullptr;
HostMemoryStatus shown_memory_status = {};
// False forces the next ShowMemoryStatus to write its figures, whatever shown_memory_status holds.
bool memory_status_shown = false;

void SetKilobytes(Dialog* d, uint32_t id, int64_t bytes) {
    // The longest possible result is a sign, 16 digits and 5 dots, so it always fits.
    char text[32];
    SetDialogItemText(d, id, FormatKilobytes(bytes, text, sizeof text));
}

// Runs on every tick of the memory timer and rewrites the texts only when the status differs from
// the one last shown.
void ShowMemoryStatus(Dialog* d) {
    HostMemoryStatus status;
    HostGetMemoryStatus(&status);
    if (memory_status_shown && memcmp(&status, &shown_memory_status, sizeof status) == 0) return;
    shown_memory_status = status;
    memory_status_shown = true;
    const int64_t free_memory = static_cast<int64_t>(status.available_physical + status.available_swap);
    SetKilobytes(d, 1044, static_cast<int64_t>(status.total_physical));
    SetKilobytes(d, 1047, static_cast<int64_t>(status.available_physical));
    SetKilobytes(d, 1045, static_cast<int64_t>(status.total_swap));
    SetKilobytes(d, 1048, static_cast<int64_t>(status.available_swap));
    SetKilobytes(d, 1050, free_memory);
    // What would be left after the allocation. The sum is signed 64-bit, so it can go below zero:
    // 16 MB free for a 64 MB request shows "-49.152".
    SetKilobytes(d, 1052, free_memory - (memory_request ? memory_request->size : 0));
    char load[16];
    snprintf(load, sizeof load, "%u%%", status.load);
    SetDialogItemText(d, 1046, load);
}

// The low 16 bits of wParam are the control id: 1 is the OK button, 2 the standard cancel id. All
// ways out give the same result.
intptr_t MessageBoxProc(Dialog* d, uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == WM_CLOSE || (message == WM_COMMAND && ((wParam & 0xFFFF) == 1 || (wParam & 0xFFFF) == 2))) {
        EndDialog(d, 1);
        return 1;
    }
    return 0;
}

} // namespace

// Rounds to the nearest kilobyte: 1500000 bytes give 1465, split into the groups 465 and 1 and
// printed from the top as "1.465". A buffer that is too small gets a cut but terminated text.
char* FormatKilobytes(int64_t bytes, char* buffer, size_t size) {
    if (!buffer || size == 0) return buffer;
    const int64_t kb = (bytes + 512) >> 10;
    // Negating in unsigned arithmetic is defined for every value, even the lowest.
    uint64_t rest = kb < 0 ? 0 - static_cast<uint64_t>(kb) : static_cast<uint64_t>(kb);
    // Groups of three digits, lowest first.
    unsigned groups[8];
    int n = 0;
    // The body runs once even for 0, so there is always a group to print.
    do {
        groups[n++] = static_cast<unsigned>(rest % 1000);
        rest /= 1000;
    } while (rest && n < 8);
    size_t at = 0;
    auto add = [&](const char* format, unsigned value) {
        // snprintf returns the length it wanted, so at can pass size after a cut; without the
        // test, size - at would wrap to a huge number.
        if (at < size) at += static_cast<size_t>(snprintf(buffer + at, size - at, format, value));
    };
    if (kb < 0 && at < size) at += static_cast<size_t>(snprintf(buffer + at, size - at, "-"));
    // Only the top group goes without leading zeros; the lower ones are padded to three digits, so
    // 1005 reads "1.005".
    add("%u", groups[--n]);
    while (n > 0) add(".%03u", groups[--n]);
    return buffer;
}

// --- Out of memory ---------------------------------------------------------------------
intptr_t f_DialogFunc(Dialog* d, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        DialogCaptionMessage(d, &dialog_caption, message, wParam, lParam);
        // lParam carries the request only in this message, so it is kept for the timer and Retry.
        // The request must outlive the dialog.
        memory_request = reinterpret_cast<const OutOfMemoryRequest*>(lParam);
        // Each dialog shows the figures afresh, even when they equal the last dialog's.
        memory_status_shown = false;
        char kb[32];
        FormatKilobytes(memory_request ? memory_request->size : 0, kb, sizeof kb);
        char text[256];
        snprintf(text, sizeof text, "%s has run out of memory!\nCould not allocate %s KB memory block", app_info.title,
                 kb);
        SetDialogItemText(d, 1043, text);
        SetDialogItemText(d, 1051, kb);
        // The memory figures are first filled in by this timer's first message, not here.
        SetDialogTimer(d, kMemoryTimer, 250);
        return 1;
    }
    case WM_TIMER:
        if (wParam == kMemoryTimer) ShowMemoryStatus(d);
        return 1;
    case WM_COMMAND:
        switch (wParam & 0xFFFF) {
        // Retry: a block ends the dialog with its address as the result; a failed attempt leaves
        // the dialog open for another try.
        case 1042:
            if (memory_request && memory_request->allocate)
                if (void* block = memory_request->allocate(memory_request->size))
                    EndDialog(d, reinterpret_cast<intptr_t>(block));
            return 1;
        // Giving up returns 0, which cannot be mistaken for a block because Retry never ends with
        // null.
        case 1010: EndDialog(d, 0); return 1;
        default: return 0;
        }
    default: return DialogCaptionMessage(d, &dialog_caption, message, wParam, lParam);
    }
}

// --- Internal error --------------------------------------------------------------------------
intptr_t InternalErrorDialogProc(Dialog* d, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_INITDIALOG) {
        DialogCaptionMessage(d, &error_caption, message, wParam, lParam);
        char text[1024];
        const char* what = reinterpret_cast<const char*>(lParam);
        // A message too long for the buffer is cut, and a null one leaves just the heading.
        snprintf(text, sizeof text, "%s signaled the following internal error:\n\n%s", app_info.title,
                 what ? what : "");
        SetDialogItemText(d, 1023, text);
        return 1;
    }
    if (message == WM_COMMAND && (wParam & 0xFFFF) == 1003) {
        EndDialog(d, 0);
        return 1;
    }
    return DialogCaptionMessage(d, &error_caption, message, wParam, lParam);
}

// --- Command-line help and registry settings error -------------------------------------------
intptr_t CommandLineHelpDialogProc(Dialog* d, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_INITDIALOG) {
        DialogCaptionMessage(d, &dialog_caption, message, wParam, lParam);
        char text[512];
        snprintf(text, sizeof text, "%s Command-Line Options\n\nUsage: %s [options] %s", app_info.title,
                 app_info.program_name, app_info.usage_parameters);
        SetDialogItemText(d, 1041, text);
        return 1;
    }
    if (message == WM_COMMAND && (wParam & 0xFFFF) == 1) {
        EndDialog(d, 1);
        return 1;
    }
    return DialogCaptionMessage(d, &dialog_caption, message, wParam, lParam);
}

// Sets no text of its own, so WM_INITDIALOG goes straight to the caption handler.
intptr_t RegistryErrorDialogProc(Dialog* d, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_COMMAND && (wParam & 0xFFFF) == 1) {
        EndDialog(d, 1);
        return 1;
    }
    return DialogCaptionMessage(d, &dialog_caption, message, wParam, lParam);
}

// --- Sound device busy ---------------------------------------------------------------------------
intptr_t SoundDeviceBusyDialogProc(Dialog* d, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Same result as Cancel, but the check box is not read and show_device_busy_dialog keeps its
    // value.
    if (message == WM_CLOSE) {
        EndDialog(d, 12);
        return 1;
    }
    if (message == WM_COMMAND) {
        switch (wParam & 0xFFFF) {
        case 4:
            // The dialog ends only once the output has opened; until then the check box has no
            // effect.
            if (RetrySoundOutput() == 0) {
                // A ticked box means the dialog is not to be shown again, hence the negation.
                show_device_busy_dialog = !IsDialogButtonChecked(d, 1069);
                EndDialog(d, 0);
            }
            return 1;
        case 2:
            show_device_busy_dialog = !IsDialogButtonChecked(d, 1069);
            EndDialog(d, 12);
            return 1;
        default: return 0;
        }
    }
    return DialogCaptionMessage(d, &dialog_caption, message, wParam, lParam);
}

// --- What the rest of the platform shows -----------------------------------------------------------
void ShowInternalErrorDialog(const char* message) {
    DialogBoxParam(123, InternalErrorDialogProc, reinterpret_cast<intptr_t>(message));
}

void ShowCommandLineHelp() { RunModalDialogParam(135, CommandLineHelpDialogProc, 0); }

void ShowRegistryErrorDialog() { RunModalDialogParam(146, RegistryErrorDialogProc, 0); }

int32_t ShowSoundDeviceBusyDialog() {
    // Taken before the modal call, so AddDialogTime receives the moment the dialog opened.
    const uint32_t started = f_ms_since_start();
    const intptr_t result = DialogBoxParam(149, SoundDeviceBusyDialogProc, 0);
    AddDialogTime(started);
    return static_cast<int32_t>(result);
}

void ShowMessageBox(const char* caption, const char* text, int icon) {
    if (!text) text = "";
    // Sized for the text, a dialog unit being a quarter of an average
    // character's width and an eighth of a line.
    std::vector<size_t> paragraphs;
    // Splits at line breaks. Even an empty text yields one paragraph, so max_element below always
    // has an element.
    for (const char* p = text;;) {
        const char* end = strchr(p, '\n');
        paragraphs.push_back(end ? static_cast<size_t>(end - p) : strlen(p));
        if (!end) break;
        p = end + 1;
    }
    const size_t longest = *std::max_element(paragraphs.begin(), paragraphs.end());
    // Four units a character plus a margin, kept within 80 to 300; longer paragraphs wrap.
    const int32_t text_w = static_cast<int32_t>(std::clamp<size_t>(longest * 4 + 8, 80, 300));
    int32_t lines = 0;
    // Estimates wrapped lines by rounding up, an empty paragraph still taking one. With 300
    // characters the width is 300, and (1200 + 299) / 300 gives 4 lines, so the text is 34 high
    // and the button sits at 52.
    for (size_t chars : paragraphs)
        lines += std::max<int32_t>(1, static_cast<int32_t>((chars * 4 + static_cast<size_t>(text_w) - 1) / text_w));
    const int32_t text_h = std::max(20, lines * 8 + 2);
    const int16_t width = static_cast<int16_t>(std::max(41 + text_w + 10, 120));
    const int16_t button_y = static_cast<int16_t>(10 + text_h + 8);
    // The text starts at 41, right of the icon's column, which stays reserved without an icon.
    // kControlNoPrefix keeps an '&' in the text literal, and the button's id 1 is what
    // MessageBoxProc waits for.
    const HostDialogControl controls[] = {
        {0, kControlIcon, 0, static_cast<uint8_t>(icon == kBoxIconInformation ? kIconInformation : icon == kBoxIconError ? kIconError : kIconNone), 10, 10,
         21, 20, ""},
        {0, kControlText, kControlNoPrefix, 0, 41, 10, static_cast<int16_t>(text_w), static_cast<int16_t>(text_h),
         text},
        {1, kControlDefaultButton, 0, 0, static_cast<int16_t>((width - 50) / 2), button_y, 50, 14, "OK"},
    };
    const HostDialogTemplate box = {caption ? caption : "", width, static_cast<int16_t>(button_y + 14 + 7), controls,
                                    3};
    DialogBoxTemplate(box, MessageBoxProc, 0);
}

// The crash report: the text the signal handler writes to stderr and the log,
// the start of the program's own executable that shows it in a window, and
// that process's application-error window (dialog 147).
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "host/host_dialog.h"
#include "platform/caption.h"
#include "platform/clock.h"
#include "platform/crash_report.h"
#include "platform/dialogs.h"
#include "platform/file_objects.h"
#include "platform/log.h"
#include "platform/main_window.h"
#include "platform/platform_dialogs.h"
#include "platform/sound_properties.h"
#include "platform/startup.h"

namespace {

// Text built without allocating, for the signal handler.
struct CrashText {
    // The caller owns the buffer; CrashText only writes into it, so the text lives as long as the
    // caller's array does.
    char* buffer;
    size_t size;
    // Counts the characters so far without the terminator, and stays below size so that the
    // terminator has a place.
    size_t length;
    // Appends at length and moves it on, so calls chain into one string. Text that doesn't fit is
    // cut, leaving one byte for the terminator. The terminator is written even when nothing was
    // copied, so size must be at least 1; FormatCrashReport turns away 0 for this reason.
    void Add(const char* text) {
        while (*text && length + 1 < size) buffer[length++] = *text++;
        buffer[length] = 0;
    }
    void AddHex8(uint32_t value) {
        char digits[9];
        FormatHex8(value, digits);
        Add(digits);
    }
    static void FormatHex8(uint32_t value, char* digits) {
        // Fills from the last digit backwards, taking the low four bits each time, so leading
        // zeros stay: 0x1F becomes "0000001F". digits needs nine bytes.
        for (int i = 7; i >= 0; --i) {
            digits[i] = "0123456789ABCDEF"[value & 15];
            value >>= 4;
        }
        digits[8] = 0;
    }
};

// One fault the program can describe. sentence is worded to follow "<title> has " in BuildReport,
// while short_name serves as the heading and the end of the caption.
struct CrashKind {
    uint32_t code;
    const char* short_name;
    const char* sentence;
    bool handled; // the handler reports it; the breakpoint is the dialog's only
};

// The code is the key, not the name: "Divide by Zero" and "Stack Overflow" each stand for two
// codes.
const CrashKind kCrashKinds[] = {
    {0xC0000005, "Access Violation", "caused an access violation", true},
    {0xC0000006, "Page Fault", "caused a Page Fault", true},
    {0xC000001D, "Illegal Opcode", "attempted to execute an Illegal Instruction", true},
    {0xC000008E, "Divide by Zero", "performed a floating-point Divide by Zero", true},
    {0xC0000092, "Stack Overflow", "caused a (floating point) Stack Overflow", true},
    {0xC0000094, "Divide by Zero", "performed a Divide by Zero", true},
    {0xC0000096, "Private Instruction", "attempted to execute a Priviledged Instruction", true},
    {0xC00000FD, "Stack Overflow", "caused a Stack Overflow", true},
    {0x80000003, "Breakpoint", "caused a Breakpoint Exception", false},
};

// The result points into the constant table, so it and its strings stay valid for the whole run.
// The search allocates nothing, which lets the signal handler use it.
const CrashKind* FindCrashKind(uint32_t code) {
    for (const CrashKind& k : kCrashKinds)
        if (k.code == code) return &k;
    return nullptr;
}

// Joins the pieces without a final full stop, which the callers add. A write to 0x10 from code at
// 0x401000 reads: <title> has caused an access violation at address 00401000h by attempting to
// "write" to address 00000010h. Other codes end after the first address.
void BuildReport(const CrashKind& kind, uint32_t address, uint32_t access, uint32_t fault_address, char* buffer,
                 size_t size) {
    CrashText text{buffer, size, 0};
    buffer[0] = 0;
    text.Add(app_info.title);
    text.Add(" has ");
    text.Add(kind.sentence);
    text.Add(" at address ");
    text.AddHex8(address);
    text.Add("h");
    if (kind.code == 0xC0000005) {
        text.Add(" by attempting to ");
        // An instruction fetch gets a wording of its own beside read and write.
        text.Add(access == 1 ? "\"write\" to" : access == 8 ? "\"execute\" at" : "\"read\" from");
        text.Add(" address ");
        text.AddHex8(fault_address);
        text.Add("h");
    }
}

// The values on the window's command line, in order, and the largest each may be.
struct CrashField {
    // A pointer to member lets one table drive both FormatCrashArguments and ParseCrashArguments,
    // so the two sides can't disagree about the order.
    uint32_t HostCrashInfo::*field;
    uint32_t max;
};
// The words carry no names, so a value is known only by its position here. The limit of 8 for
// access still lets 2 to 7 through; ParseCrashArguments narrows that afterwards.
const CrashField kCrashFields[] = {
    {&HostCrashInfo::code, 0xFFFFFFFF}, {&HostCrashInfo::address, 0xFFFFFFFF},
    {&HostCrashInfo::access, 8},        {&HostCrashInfo::fault_address, 0xFFFFFFFF},
    {&HostCrashInfo::eax, 0xFFFFFFFF},  {&HostCrashInfo::ebx, 0xFFFFFFFF},
    {&HostCrashInfo::ecx, 0xFFFFFFFF},  {&HostCrashInfo::edx, 0xFFFFFFFF},
    {&HostCrashInfo::esi, 0xFFFFFFFF},  {&HostCrashInfo::edi, 0xFFFFFFFF},
    {&HostCrashInfo::ebp, 0xFFFFFFFF},  {&HostCrashInfo::esp, 0xFFFFFFFF},
    {&HostCrashInfo::eip, 0xFFFFFFFF},  {&HostCrashInfo::cs, 0xFFFF},
    {&HostCrashInfo::ds, 0xFFFF},       {&HostCrashInfo::es, 0xFFFF},
    {&HostCrashInfo::fs, 0xFFFF},       {&HostCrashInfo::gs, 0xFFFF},
    {&HostCrashInfo::ss, 0xFFFF},
};
// kCrashArgumentCount sizes the arrays in CrashArguments and bounds the loop over this table, so a
// new field must raise both together.
static_assert(sizeof kCrashFields / sizeof kCrashFields[0] == kCrashArgumentCount);

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Returns -1 for anything else, the terminator included, which is what ends the digit loop in
// ParseCrashArguments.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Runs inside the signal handler, so the text is built in stack buffers and written raw. The
// report goes out before the window's process is started, so it is on record even if that start
// fails. Codes FormatCrashReport refuses, such as the breakpoint, leave without a trace here.
void OnCrash(const HostCrashInfo& info) {
    char report[512];
    const char* short_name = nullptr;
    if (!FormatCrashReport(info.code, info.address, info.access, info.fault_address, report, sizeof report,
                           &short_name))
        return;
    // The log mutex may be held by the thread that faulted, so write past it.
    HostRawWrite(2, "WIN: ", 5);
    HostRawWrite(2, report, strlen(report));
    HostRawWrite(2, ".\n", 2);
    int fd = fobj_logf ? fobj_logf->handle : -1;
    if (fd >= 0) {
        HostRawWrite(fd, "WIN: ", 5);
        HostRawWrite(fd, report, strlen(report));
        HostRawWrite(fd, "\r\n", 2);
    }
    // Closing the display or hiding the game's window is not safe in here:
    // the window's own process puts it above the game's instead.
    CrashArguments arguments;
    // args points into this same object's values, so arguments must stay alive until
    // HostRunOwnExecutable returns.
    FormatCrashArguments(info, &arguments);
    // The time spent in the call is booked as dialog time: started at 5000 ms and back at 8000 ms,
    // AddDialogTime adds 3000.
    const uint32_t started = f_ms_since_start();
    HostRunOwnExecutable(arguments.args);
    AddDialogTime(started);
}

} // namespace

bool FormatCrashReport(uint32_t code, uint32_t address, uint32_t access, uint32_t fault_address, char* buffer,
                       size_t size, const char** short_name) {
    const CrashKind* kind = FindCrashKind(code);
    // On false the buffer and short_name are left untouched.
    if (!kind || !kind->handled || size == 0) return false;
    BuildReport(*kind, address, access, fault_address, buffer, size);
    if (short_name) *short_name = kind->short_name;
    return true;
}

void InstallCrashHandler() { HostInstallCrashHandler(OnCrash); }

// --- The window's command line ---------------------------------------------------------

void FormatCrashArguments(const HostCrashInfo& info, CrashArguments* out) {
    out->args[0] = kCrashDialogSwitch;
    for (int i = 0; i < kCrashArgumentCount; ++i) {
        // Eight digits and a terminator exactly fill the nine bytes of a value. The stored pointer
        // refers to out itself, so a copied CrashArguments would still point at the original's
        // text.
        CrashText::FormatHex8(info.*kCrashFields[i].field, out->values[i]);
        out->args[i + 1] = out->values[i];
    }
    out->args[kCrashArgumentCount + 1] = nullptr;
}

bool IsCrashDialogCommand(const char* cmd_line) {
    if (!cmd_line) return false;
    while (IsBlank(*cmd_line)) ++cmd_line;
    const size_t n = strlen(kCrashDialogSwitch);
    // The switch must be a whole word: "-crashdialogs" fails. cmd_line[n] is read only after the
    // first n characters matched, so it never lies past the terminator.
    return strncmp(cmd_line, kCrashDialogSwitch, n) == 0 && (cmd_line[n] == 0 || IsBlank(cmd_line[n]));
}

// Reads into a local copy and assigns it last, so a refused command line leaves *info as it was.
bool ParseCrashArguments(const char* cmd_line, HostCrashInfo* info) {
    if (!IsCrashDialogCommand(cmd_line) || !info) return false;
    const char* p = strstr(cmd_line, kCrashDialogSwitch) + strlen(kCrashDialogSwitch);
    HostCrashInfo read{};
    for (const CrashField& f : kCrashFields) {
        while (IsBlank(*p)) ++p;
        uint32_t value = 0;
        int digits = 0;
        for (int d; (d = HexDigit(*p)) >= 0; ++p) {
            // A ninth digit is refused before the shift could push bits out of the value, even
            // when the extra digits are leading zeros.
            if (++digits > 8) return false;
            value = value << 4 | static_cast<uint32_t>(d);
        }
        // Refuses a missing value, a word with a stray character such as "12G", and a number over
        // its limit, such as 10000 for cs.
        if (digits == 0 || (*p && !IsBlank(*p)) || value > f.max) return false;
        read.*f.field = value;
    }
    while (IsBlank(*p)) ++p;
    // Text left after the last value is refused too. The breakpoint passes, since handled isn't
    // looked at here.
    if (*p || !FindCrashKind(read.code)) return false;
    if (read.access != 0 && read.access != 1 && read.access != 8) return false;
    *info = read;
    return true;
}

// --- The window ------------------------------------------------------------------------------

bool BuildCrashDialogTexts(const HostCrashInfo& info, CrashDialogTexts* t) {
    const CrashKind* kind = FindCrashKind(info.code);
    if (!kind || !t) return false;
    t->short_name = kind->short_name;
    snprintf(t->caption, sizeof t->caption, "Application Error - %s", kind->short_name);
    // The byte held back is for the full stop: at most 510 characters, then "." and the terminator
    // fill the 512.
    BuildReport(*kind, info.address, info.access, info.fault_address, t->report, sizeof t->report - 1);
    strcat(t->report, ".");
    // The line order must match the fixed labels beside these panes in kCrashReport, where EAX
    // comes first and EBP last.
    snprintf(t->general, sizeof t->general, "%Xh\n%Xh\n%Xh\n%Xh\n%Xh\n%Xh\n%Xh", info.eax, info.ebx, info.ecx,
             info.edx, info.esi, info.edi, info.ebp);
    snprintf(t->segments, sizeof t->segments, "%04Xh\n%04Xh\n%04Xh\n%04Xh", info.ds, info.es, info.fs, info.gs);
    snprintf(t->pointers, sizeof t->pointers, "%04Xh:%08Xh\n%04Xh:%08Xh\n%04Xh:%08Xh", info.cs, info.eip, info.ss,
             info.esp, info.ss, info.ebp);
    return true;
}

intptr_t CrashDialogProc(Dialog* d, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const auto* info = reinterpret_cast<const HostCrashInfo*>(lParam);
        CrashDialogTexts texts;
        // Without usable values the dialog ends with 1 before any control is filled.
        if (!info || !BuildCrashDialogTexts(*info, &texts)) {
            EndDialog(d, 1);
            return 1;
        }
        SetDialogItemText(d, 1058, texts.general);
        SetDialogItemText(d, 1059, texts.segments);
        SetDialogItemText(d, 1060, texts.pointers);
        // The log line has the report without its full stop.
        f_log_msg("WIN: %.*s", static_cast<int>(strlen(texts.report) - 1), texts.report);
        SetDialogItemText(d, 1057, texts.report);
        SetDialogTitle(d, texts.caption);
        SetDialogItemText(d, 1054, texts.short_name);
        // The caption is rendered with the new title.
        DialogCaptionMessage(d, &error_caption, message, wParam, lParam);
        return 1;
    }
    case WM_COMMAND:
        // The low 16 bits of wParam hold the control's id; the high ones can hold a notification
        // code, so they are masked off.
        switch (wParam & 0xFFFF) {
        case 1055: EndDialog(d, 0); return 1;
        // Esc answers as the close box does: the dialog has no Cancel button.
        case 2: EndDialog(d, 1); return 1;
        default: return 0;
        }
    case WM_CLOSE: EndDialog(d, 1); return 1;
    default: return DialogCaptionMessage(d, &error_caption, message, wParam, lParam);
    }
}

int RunCrashDialog(const char* cmd_line) {
    HostCrashInfo info{};
    // Checked before any host setup, so there is nothing to shut down on this path.
    if (!ParseCrashArguments(cmd_line, &info)) return 2;
    // No crash handler is installed here, so a fault in this process never
    // starts another window.
    HostMarkMainThread();
    StartMillisecondClock();
    if (HostDialogsCanShow()) screen_bpp = HostGetScreenBitsPerPixel();
    // The crashed game's window is still on the screen, and this one has to appear above it.
    HostSetDialogsOnTop(true);
    // info is a local passed by address; it stays valid because the call returns only once the
    // dialog has ended.
    const intptr_t result = DialogBoxParam(147, CrashDialogProc, reinterpret_cast<intptr_t>(&info));
    HostShutdown();
    return static_cast<int>(result);
}

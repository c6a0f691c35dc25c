// The log file, the fatal path and the crash report.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/host.h"
#include "platform/platform.h"
#include "platform/startup_hooks.h"

char log_fname[260] = "pell2.log";
FileObject* fobj_logf = nullptr;
uint8_t fatal_in_progress = 0;

// Recursive: a failed log write raises a fatal error, which logs again.
static std::recursive_mutex* log_mutex = nullptr;
static SpyLineSink spy_sink = nullptr;
static FatalHook fatal_hook = nullptr;

void CreateLogMutex() {
    if (!log_mutex) log_mutex = new std::recursive_mutex;
}

void DestroyLogMutex() {
    delete log_mutex;
    log_mutex = nullptr;
}

void SetSpyLineSink(SpyLineSink sink) { spy_sink = sink; }
void SetFatalHook(FatalHook hook) { fatal_hook = hook; }

static void LogLineV(const char* format, va_list args) {
    // Lines logged before the mutex exists go out without it.
    std::recursive_mutex* m = log_mutex;
    if (m) m->lock();
    char line[2048];
    char file_text[2048];
    vsnprintf(line, sizeof line, format, args);
    // The file form needs room for "\r\n": longer lines are cut at 2045 characters.
    line[2045] = 0;
    int n = snprintf(file_text, sizeof file_text, "%s\r\n", line);
    if (spy_sink) spy_sink(line);
    if (fobj_logf) {
        fileWrite(fobj_logf, file_text, static_cast<uint32_t>(n));
        if (safe_log && fobj_logf) f_fobj_flush(fobj_logf);
    }
    if (m) m->unlock();
}

void f_log_msg(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogLineV(format, args);
    va_end(args);
}

static void FatalV(const char* format, va_list args) {
    if (fatal_in_progress) return;
    fatal_in_progress = 1;
    char message[512];
    vsnprintf(message, sizeof message, format, args);
    f_log_msg("WIN: Application notified error: %s", message);
    if (fatal_hook) {
        fatal_hook(message);
        return;
    }
    if (GetDisplayKind() == 5) CloseDisplay(false);
    DestroySplash();
    HideMainWindow();
    uint32_t started = f_ms_since_start();
    CloseDisplay(false);
    HideMainWindow();
    ShowInternalErrorDialog(message);
    AddDialogTime(started);
    // The orderly end still runs, but the run failed: the shell must see it.
    process_exit_code = kFatalExitCode;
    f_do_exit();
}

void f_log_msg_and_exit(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FatalV(format, args);
    va_end(args);
}

static void FatalWithAdvice(const char* advice, const char* format, va_list args) {
    char message[512];
    vsnprintf(message, sizeof message, format, args);
    f_log_msg_and_exit(advice, message);
}

#define ADVICE_FATAL(name, advice)              \
    void name(const char* format, ...) {        \
        va_list args;                           \
        va_start(args, format);                 \
        FatalWithAdvice(advice, format, args);  \
        va_end(args);                           \
    }

ADVICE_FATAL(f_log_msg_and_fatal_r,
             "%s\n\nMake sure Pell Hobblefoot 2 has been installed correctly and retry. If the problem "
             "persists, please reinstall Pell Hobblefoot 2.")
ADVICE_FATAL(f_log_msg_and_fatal_p, "%s\n\nPlease solve this problem and restart Pell Hobblefoot 2.")
ADVICE_FATAL(f_log_msg_and_fatal, "%s\n\nThis is an internal error and cannot be solved.")

void f_app_msg(const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    f_log_msg("WIN: Application notified message: %s", message);
    DestroySplash();
    ShowMessageBox("Information", message, kBoxIconInformation);
}

// --- Crash report -----------------------------------------------------------------
// Everything below runs inside a signal handler: no allocation, no locks, no stdio.

namespace {
struct CrashText {
    char* buffer;
    size_t size;
    size_t length;
    void Add(const char* text) {
        while (*text && length + 1 < size) buffer[length++] = *text++;
        buffer[length] = 0;
    }
    void AddHex8(uint32_t value) {
        char digits[9];
        for (int i = 7; i >= 0; --i) {
            digits[i] = "0123456789ABCDEF"[value & 15];
            value >>= 4;
        }
        digits[8] = 0;
        Add(digits);
    }
};

struct CrashKind {
    uint32_t code;
    const char* short_name;
    const char* sentence;
};

const CrashKind kCrashKinds[] = {
    {0xC0000005, "Access Violation", "caused an access violation"},
    {0xC0000006, "Page Fault", "caused a Page Fault"},
    {0xC000001D, "Illegal Opcode", "attempted to execute an Illegal Instruction"},
    {0xC000008E, "Divide by Zero", "performed a floating-point Divide by Zero"},
    {0xC0000092, "Stack Overflow", "caused a (floating point) Stack Overflow"},
    {0xC0000094, "Divide by Zero", "performed a Divide by Zero"},
    {0xC0000096, "Private Instruction", "attempted to execute a Priviledged Instruction"},
    {0xC00000FD, "Stack Overflow", "caused a Stack Overflow"},
};
} // namespace

bool FormatCrashReport(uint32_t code, uint32_t address, uint32_t access, uint32_t fault_address,
                       char* buffer, size_t size, const char** short_name) {
    const CrashKind* kind = nullptr;
    for (const CrashKind& k : kCrashKinds)
        if (k.code == code) kind = &k;
    if (!kind || size == 0) return false;
    CrashText text{buffer, size, 0};
    buffer[0] = 0;
    text.Add(app_info.title);
    text.Add(" has ");
    text.Add(kind->sentence);
    text.Add(" at address ");
    text.AddHex8(address);
    text.Add("h");
    if (code == 0xC0000005) {
        text.Add(" by attempting to ");
        // An instruction fetch gets a wording of its own beside read and write.
        text.Add(access == 1 ? "\"write\" to" : access == 8 ? "\"execute\" at" : "\"read\" from");
        text.Add(" address ");
        text.AddHex8(fault_address);
        text.Add("h");
    }
    if (short_name) *short_name = kind->short_name;
    return true;
}

static void OnCrash(const HostCrashInfo& info) {
    char report[512];
    const char* short_name = nullptr;
    if (!FormatCrashReport(info.code, info.address, info.access, info.fault_address, report,
                           sizeof report, &short_name))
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
}

void InstallCrashHandler() { HostInstallCrashHandler(OnCrash); }

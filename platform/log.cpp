// The log file, the fatal path and the information message.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/host.h"
#include "platform/clock.h"
#include "platform/file_objects.h"
#include "platform/log.h"
#include "platform/main_window.h"
#include "platform/platform_dialogs.h"
#include "platform/startup.h"
#include "platform/startup_hooks.h"

char log_fname[260] = "pell2.log";
FileObject* fobj_logf = nullptr;
uint8_t fatal_in_progress = 0;

// Recursive: a failed log write raises a fatal error, which logs again.
static std::recursive_mutex* log_mutex = nullptr;
static SpyLineSink spy_sink = nullptr;
static FatalHook fatal_hook = nullptr;

// A second call keeps the existing mutex, so a lock already held stays valid.
void CreateLogMutex() {
    if (!log_mutex) log_mutex = new std::recursive_mutex;
}

// No other thread may be logging now, since it could hold the mutex being deleted. The null lets
// later lines go out unlocked.
void DestroyLogMutex() {
    delete log_mutex;
    log_mutex = nullptr;
}

void SetSpyLineSink(SpyLineSink sink) { spy_sink = sink; }
void SetFatalHook(FatalHook hook) { fatal_hook = hook; }

// Formats once, then hands the line to each sink in turn under one lock, so lines from several
// threads do not mix.
static void LogLineV(const char* format, va_list args) {
    // Lines logged before the mutex exists go out without it.
    std::recursive_mutex* m = log_mutex;
    if (m) m->lock();
    char line[2048];
    char file_text[2048];
    vsnprintf(line, sizeof line, format, args);
    // The file form needs room for "\r\n": longer lines are cut at 2045 characters.
    line[2045] = 0;
    // At most 2045 characters plus two for the line ending and one for the terminator fill the
    // 2048 bytes exactly, so n is the true length to write.
    int n = snprintf(file_text, sizeof file_text, "%s\r\n", line);
    // The sink gets the line without its line ending and runs under the lock; logging from it
    // would re-enter this function.
    if (spy_sink) spy_sink(line);
    // A server run as a service logs to the journal as well.
    static const bool journal = HostStderrIsJournal();
    if (journal) HostWriteJournalLine(line);
    if (fobj_logf) {
        fileWrite(fobj_logf, file_text, static_cast<uint32_t>(n));
        // The pointer is tested again because a failed write enters the fatal path before control
        // comes back here.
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

void f_terminal_msg(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    HostTerminalLine(line);
}

// The flag is set before anything else and not cleared here, so an error raised while logging or
// shutting down returns at once instead of starting a second shut-down.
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
    // Taken before the dialog waits for the player, so AddDialogTime gets the start of the
    // interruption.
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

// Formats in two stages: the caller's text first, then that text as the argument of the advice, so
// a percent sign in it is not read as a format again.
static void FatalWithAdvice(const char* advice, const char* format, va_list args) {
    char message[512];
    vsnprintf(message, sizeof message, format, args);
    f_log_msg_and_exit(advice, message);
}

// Each advice text must hold exactly one %s, which takes the finished message.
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
    // Unlike the fatal functions, this one returns to its caller after the box.
    f_log_msg("WIN: Application notified message: %s", message);
    DestroySplash();
    ShowMessageBox("Information", message, kBoxIconInformation);
}

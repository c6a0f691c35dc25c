// The log file, the terminal line and fatal errors.
#pragma once
#include <cstdarg>
#include <cstdint>

struct FileObject;
extern char log_fname[260];
extern FileObject* fobj_logf;
extern uint8_t fatal_in_progress;

void f_log_msg(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line on the terminal (not in the log), for the moments a person waits
// for: the main menu is up, a level starts.
void f_terminal_msg(const char* format, ...) __attribute__((format(printf, 1, 2)));
void f_log_msg_and_exit(const char* format, ...) __attribute__((format(printf, 1, 2)));
void f_log_msg_and_fatal_r(const char* format, ...) __attribute__((format(printf, 1, 2)));
void f_log_msg_and_fatal_p(const char* format, ...) __attribute__((format(printf, 1, 2)));
void f_log_msg_and_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void f_app_msg(const char* format, ...) __attribute__((format(printf, 1, 2)));
void CreateLogMutex();
void DestroyLogMutex();
// The log's hand-over to the Spy window; filled in by the Spy window code.
using SpyLineSink = void (*)(const char* line);
void SetSpyLineSink(SpyLineSink sink);

// Tests observe fatal errors in-process: the hook gets the message (after the
// log line) in place of the dialog and the shut-down, and must not return.
using FatalHook = void (*)(const char* message);
void SetFatalHook(FatalHook hook);

// The one seam to the machine. Only host/ includes SDL or calls the OS;
// the game above calls these functions and the services of its own folders.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// --- Process -------------------------------------------------------------
// Ends the process with the given code (the game's ExitProcess). Tests may
// install a hook that is called instead (it must not return normally).
[[noreturn]] void HostExitProcess(int code);
using HostExitHook = void (*)(int code);
void HostSetExitHook(HostExitHook hook);

// Path of the running executable, cut to fit; returns its length.
size_t HostGetModuleFileName(char* buffer, size_t size);
// Kernel release numbers for the system line of the log.
void HostGetSystemVersion(unsigned* major, unsigned* minor);
// Identity of the calling thread and of the thread that ran HostMarkMainThread.
void HostMarkMainThread();
bool HostIsMainThread();

// --- SDL life cycle --------------------------------------------------------
// Starts SDL's event handling (video is started by the window code). Safe to
// call more than once; returns false when SDL cannot start.
bool HostInitEvents();
void HostShutdown();
// Polls every pending event and drops it; returns true when a quit was asked.
bool HostPumpEvents();

// --- Boxes ----------------------------------------------------------------
enum HostBoxIcon { kBoxIconNone = 0, kBoxIconError = 1, kBoxIconInformation = 2 };
// A simple message box. With no display (SDL's dummy driver, no video at all)
// the title and text go to stderr and the call returns at once.
void HostMessageBox(const char* title, const char* text, int icon);
// True when no window can be shown (tests, CI, a terminal without a display).
bool HostIsHeadless();

// --- Time -------------------------------------------------------------------
// Milliseconds since boot, truncated to 32 bits (the game's GetTickCount).
uint32_t HostGetTickCount();
// The high-resolution counter and its frequency in counts per second.
uint64_t HostPerformanceCounter();
uint64_t HostPerformanceFrequency();
void HostSleep(uint32_t ms);
// Tests inject their own time: the tick count and the counter (counted in
// microseconds at 1 MHz) then come from the given source; null restores the real one.
using HostTimeSource = uint32_t (*)();
void HostSetTimeSource(HostTimeSource source);

// --- Crash handler -------------------------------------------------------------
// Called from the signal handler with the report data; must be async-signal-safe.
struct HostCrashInfo {
    uint32_t code;          // the game's exception code (0xC0000005 ...)
    uint32_t address;       // low 32 bits of the faulting instruction's address
    uint32_t access;        // access violations: 0 read, 1 write, 8 execute
    uint32_t fault_address; // access violations: low 32 bits of the address touched
};
using HostCrashCallback = void (*)(const HostCrashInfo& info);
// Installs handlers for SIGSEGV, SIGBUS, SIGILL and SIGFPE on an alternate stack.
void HostInstallCrashHandler(HostCrashCallback callback);
// Writes bytes to a file descriptor without locks (crash reports).
void HostRawWrite(int fd, const char* text, size_t length);

// --- Files --------------------------------------------------------------------
// Opens a game path: '\' and '/' both separate, and when the exact name is
// missing the first case-insensitive match of each component is used.
// Returns a file descriptor or -1.
std::string HostResolvePath(const char* path);
int HostOpenRead(const char* path);
int HostOpenWriteTruncate(const char* path);
int HostRead(int fd, void* buffer, uint32_t count, uint32_t* moved, int* error);
int HostWrite(int fd, const void* buffer, uint32_t count, uint32_t* moved, int* error);
bool HostFlush(int fd);
bool HostClose(int fd);
// Seek with origin 0 begin, 1 current, 2 end; returns the new position or -1.
int64_t HostSeek(int fd, int64_t offset, int origin);
// Text of a system error number, cut to fit.
void HostErrorText(int error, char* buffer, size_t size);

// The one seam to the machine. Only host/ includes SDL or calls the OS;
// the game above calls these functions and the services of its own folders.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// --- Process -------------------------------------------------------------
// Ends the process with the given code (the game's ExitProcess). Tests may
// install a hook that is called instead (it must not return normally).
[[noreturn]] void HostExitProcess(int code);
using HostExitHook = void (*)(int code);
void HostSetExitHook(HostExitHook hook);

// Path of the running executable, cut to fit; returns its length.
size_t HostGetModuleFileName(char* buffer, size_t size);
// Makes path (a host path, '/' separated) the working folder; false when it cannot.
bool HostSetCurrentDirectory(const char* path);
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
// Turns a game path into a real one: '\' and '/' both separate, and a
// component whose exact name is missing takes the first entry, in directory
// order, that matches it ignoring case. Components after the first one that
// matches nothing are kept as given, so new files keep the game's case.
std::string HostResolvePath(const char* path);
// Open a game path; a file descriptor or -1.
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
// True when the game path names something that exists and is not a directory.
bool HostFileExists(const char* path);
// Creates one directory; false when it already exists or cannot be made.
bool HostMakeDirectory(const char* path);
// Names in a folder (a game path) that are not directories, "." and ".."
// left out, in directory order. False when the folder cannot be read.
bool HostListFiles(const char* folder, std::vector<std::string>* names);

// --- Settings store ------------------------------------------------------------
// The folder of the settings store: $XDG_CONFIG_HOME/pell2, else ~/.config/pell2.
// Empty when no home can be found. It is created by the first write.
std::string HostSettingsFolder();
enum HostStoreResult { kStoreOk = 0, kStoreMissing = 1, kStoreTooLarge = 2, kStoreFailed = 3 };
// Reads a whole file of the settings folder. The name is a plain file name;
// files larger than max_size are not read.
int HostReadSettingsFile(const char* name, size_t max_size, std::string* bytes);
// Replaces a file of the settings folder whole: the bytes go to a temporary
// file in the folder, which is then renamed over the old one.
bool HostWriteSettingsFile(const char* name, const void* data, size_t size);

// --- Single-instance lock ---------------------------------------------------------
// Takes an flock lock on the file <name> in $XDG_RUNTIME_DIR, or in the
// settings folder when that is unset, and keeps it until released or the
// process ends. Returns 1 when taken (or already held), 0 when another process
// holds it, -1 when no lock file could be made.
int HostTakeInstanceLock(const char* name);
void HostReleaseInstanceLock();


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
// True when standard error is the service manager's journal (a service's
// output), whose log lines then go there too.
bool HostStderrIsJournal();
// Writes a log line (Windows-1252) and a newline to standard error as UTF-8.
void HostWriteJournalLine(const char* line);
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

// --- Boxes ----------------------------------------------------------------
enum HostBoxIcon { kBoxIconNone = 0, kBoxIconError = 1, kBoxIconInformation = 2 };
// A simple message box. With no display (SDL's dummy driver, no video at all)
// the title and text go to stderr and the call returns at once.
void HostMessageBox(const char* title, const char* text, int icon);
// True when no window can be shown (tests, CI, a terminal without a display).
bool HostIsHeadless();
// One line on the program's standard output, written at once: a person or a
// script watching the terminal sees how far the game has come.
void HostTerminalLine(const char* text);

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
// Scripted test runs: a stepped clock installed through HostSetTimeSource.
// It moves only by HostAdvanceSteppedClock, by HostStepSteppedClock (one step
// of step_ms) and by HostSleep on the main thread (which then returns at
// once), so every run of a script sees the same times. Installing another
// source ends it.
void HostUseSteppedClock(uint32_t step_ms = 1);
bool HostClockIsStepped();
void HostAdvanceSteppedClock(uint32_t ms); // nothing unless the clock is stepped
void HostStepSteppedClock();               // one step; nothing unless the clock is stepped
// True while a test's time source (stepped or not) stands in for the real clock.
bool HostClockIsInjected();
// The main thread's idle wait: returns after ms milliseconds, or sooner with
// true when a window event or a posted message is waiting or another thread
// called HostWakeMain (since the last wait ended). While a test's clock is
// installed it returns false at once: that time moves only as the test moves it.
bool HostWaitForEvents(uint32_t ms);
// Whether the last wait ended only because another thread called HostWakeMain
// (the socket thread with what a socket brought): no window event and no
// posted message was waiting then. False on a display SDL sleeps on, whose
// wake-up comes as an event the next pump must take off the queue.
bool HostWaitEndedByWake();
// Ends the main thread's current wait, or its next one; any thread may call it.
void HostWakeMain();

// --- Memory status -----------------------------------------------------------------
// What the system tells of its memory, in bytes (the swap area stands for the
// swap file); load is the percentage of physical memory in use.
struct HostMemoryStatus {
    uint64_t total_physical, available_physical;
    uint64_t total_swap, available_swap;
    uint32_t load;
    uint32_t unused; // keeps the record free of padding, so records compare whole
};
// False (and all zero) when the system does not tell.
bool HostGetMemoryStatus(HostMemoryStatus* status);

// --- Crash handler -------------------------------------------------------------
// Called from the signal handler with the report data; must be async-signal-safe.
struct HostCrashInfo {
    uint32_t code;          // the game's exception code (0xC0000005 ...)
    uint32_t address;       // low 32 bits of the faulting instruction's address
    uint32_t access;        // access violations: 0 read, 1 write, 8 execute
    uint32_t fault_address; // access violations: low 32 bits of the address touched
    // The registers at the fault: the low 32 bits of the general ones, the
    // segment registers as the machine reports them, 0 where it has none.
    uint32_t eax, ebx, ecx, edx, esi, edi, ebp, esp, eip;
    uint32_t cs, ds, es, fs, gs, ss;
};
using HostCrashCallback = void (*)(const HostCrashInfo& info);
// Installs handlers for SIGSEGV, SIGBUS, SIGILL and SIGFPE on an alternate
// stack, and notes the program's own executable for HostRunOwnExecutable.
void HostInstallCrashHandler(HostCrashCallback callback);
// From the crash callback: starts the program's own executable with the
// arguments (after the program name; null-terminated, at most 30) and waits
// for it to end. Async-signal-safe; it starts a program once per process at
// most. Returns the program's exit code, -1 when none was started.
int HostRunOwnExecutable(const char* const* args);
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
// Opens (creating it when missing) for writing at its end; -1 on failure.
int HostOpenAppend(const char* path);
// Opens the file name inside folder (a game path; null or empty: the working
// folder) for files that peers name: the folder must be a real folder and the
// file a regular file, neither reached through a link. name is one plain name
// (no separator) matched ignoring case as above. create: write-only, created
// when missing and emptied; else read-only. -1 on failure or refusal.
int HostOpenPlainFile(const char* folder, const char* name, bool create);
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
// Renames the file from over the file to (replacing it at once); false on failure.
bool HostReplaceFile(const char* from, const char* to);
// Creates one directory; false when it already exists or cannot be made.
bool HostMakeDirectory(const char* path);
// Removes a file; false when it cannot.
bool HostDeleteFile(const char* path);
// Names in a folder (a game path) that are not directories, "." and ".."
// left out, in directory order. False when the folder cannot be read.
bool HostListFiles(const char* folder, std::vector<std::string>* names);
// A regular file of a folder of files from peers: its name, size and
// modification time (ns since the epoch).
struct HostPlainFile {
    std::string name;
    uint64_t size;
    int64_t modified_ns;
};
// The regular files of folder (a game path that must be a real folder, not
// reached through a link); links and anything else are left out. False when
// the folder cannot be read.
bool HostListPlainFiles(const char* folder, std::vector<HostPlainFile>* files);
// Sets the modification time of the regular file name (one plain name, found
// ignoring case) inside folder to now; false when there is no such file.
bool HostTouchPlainFile(const char* folder, const char* name);
// Removes the regular file name (one plain name, found ignoring case) inside
// folder; a link of that name is not followed and not removed. False when
// there is no such file or it cannot be removed.
bool HostDeletePlainFile(const char* folder, const char* name);
// Asks the system to forget the cached pages of a file (a game path), so
// that the next read comes from the disk, as after a reboot; benchmarks of a
// start from disk use it. False when the file cannot be opened.
bool HostDropFileCache(const char* path);

// --- Folders of the game's files ---------------------------------------------------
// Two layouts, chosen once from where the program lies. The build layout: the
// program's folder holds the data (Data.w7d) and may be written, and every
// file lies there as it always did; the player's folders below are then ""
// (the working folder, which the game makes its own folder) and the cache is
// "cache". The installed layout: the data lies in the program's folder (one
// that may not be written) or in <program folder>/../share/pell2 (the
// relative path is fixed when the build is configured, so a moved prefix
// works); the game writes nothing there, and each kind of the player's files
// goes to its XDG folder, below "pell2" of $XDG_CONFIG_HOME (else ~/.config),
// $XDG_DATA_HOME (~/.local/share), $XDG_CACHE_HOME (~/.cache) or
// $XDG_STATE_HOME (~/.local/state); "" when no home can be found. Neither
// layout (no data found): the build layout, whose start-up reports the data missing.
struct HostFolderLayout {
    bool installed = false;
    std::string program; // the program's folder
    std::string data;    // installed: the data folder; else "" (the working folder)
};
// The layout a program in program_folder runs in (the choice itself, for tests).
HostFolderLayout HostChooseFolderLayout(const std::string& program_folder);
// Tests: choose again as for a program in program_folder, or (null) for this program at next use.
void HostResetFolderLayout(const char* program_folder);
bool HostInstalledLayout();
std::string HostProgramFolder();
std::string HostDataFolder();         // the data the game reads
// The README the game came with: installed, in the documentation folder of its
// prefix; in a build folder, the copy the build puts beside the program.
std::string HostReadmePath();
std::string HostSettingsFileFolder(); // PELL2.CFG: the XDG config folder
std::string HostServerListFolder();   // BANLIST.LST, BANLIST.TXT, FILTER.LST: the XDG config folder
std::string HostSaveGameFolder();     // SAVEGAME.*: the XDG data folder
std::string HostHighScoreFolder();    // HiScores.w7h: the XDG data folder
std::string HostMacroFolder();        // recorded .W7M macros: the XDG data folder
std::string HostScreenshotFolder();   // Pell0001.pcx ...: the XDG data folder
std::string HostCacheFolder();        // levels and tilesets downloaded from servers: the XDG cache folder
std::string HostLogFolder();          // pell2.log: the XDG state folder (build layout: the start folder)
// The folder of the settings store, in both layouts the XDG config folder:
// $XDG_CONFIG_HOME/pell2, else ~/.config/pell2; empty when no home can be found.
std::string HostSettingsFolder();
// name inside folder; name alone for "" (the working folder).
std::string HostPathIn(const std::string& folder, const char* name);
// Makes folder and its missing parents, owner-only (0700); true when it is a
// folder afterwards ("" always is). Each kind's folder is made on first write.
bool HostMakeFolders(const std::string& folder);

// --- Settings store ------------------------------------------------------------
// The store lies in HostSettingsFolder(); it is created by the first write.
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

// --- Text ------------------------------------------------------------------------
// The game's texts are Windows-1252 bytes; SDL and the desktop speak UTF-8.
std::string HostUtf8FromCp1252(const char* text);
// The Windows-1252 byte of a Unicode code point, or -1 when the code page lacks it.
int HostCp1252FromCodePoint(uint32_t code_point);

// --- Main window and window messages ------------------------------------------------
// The desktop's events reach the game as window messages, numbered as the
// game's window procedure knows them. A window is named by a non-zero id; 0
// names none. The main window's rectangle is the whole SDL window in desktop
// pixels; the desktop's own decorations lie outside it.
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
// wParam of a WM_CLOSE that ends the game without asking: the desktop's end
// of the session or a signal, and the test script's quit.
constexpr uintptr_t kCloseWithoutAsking = 1;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_SYSCOLORCHANGE = 0x0015;
constexpr uint32_t WM_SETTINGCHANGE = 0x001A;
constexpr uint32_t WM_DEVMODECHANGE = 0x001B;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_DEADCHAR = 0x0103;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_VSCROLL = 0x0115;
constexpr uint32_t WM_INITMENU = 0x0116;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_ENTERMENULOOP = 0x0211;
constexpr uint32_t WM_EXITMENULOOP = 0x0212;
constexpr uint32_t WM_SIZING = 0x0214;

// WM_SIZE wParam.
constexpr uint32_t SIZE_RESTORED = 0;
constexpr uint32_t SIZE_MINIMIZED = 1;
constexpr uint32_t SIZE_MAXIMIZED = 2;
// WM_SYSCOMMAND wParam (the low four bits are free for the desktop's use).
constexpr uint32_t SC_MINIMIZE = 0xF020;
constexpr uint32_t SC_MAXIMIZE = 0xF030;
constexpr uint32_t SC_CLOSE = 0xF060;
constexpr uint32_t SC_KEYMENU = 0xF100;
constexpr uint32_t SC_RESTORE = 0xF120;
constexpr uint32_t SC_SCREENSAVE = 0xF140;
constexpr uint32_t SC_MONITORPOWER = 0xF170;
// WM_SETCURSOR hit test (low word of lParam).
constexpr uint32_t HTCLIENT = 1;
// WM_SIZING wParam: the edge being dragged.
constexpr uint32_t WMSZ_LEFT = 1;
constexpr uint32_t WMSZ_RIGHT = 2;
constexpr uint32_t WMSZ_TOP = 3;
constexpr uint32_t WMSZ_TOPLEFT = 4;
constexpr uint32_t WMSZ_TOPRIGHT = 5;
constexpr uint32_t WMSZ_BOTTOM = 6;
constexpr uint32_t WMSZ_BOTTOMLEFT = 7;
constexpr uint32_t WMSZ_BOTTOMRIGHT = 8;
// Key message lParam bits: an extended key, the key was already down (a
// repeat), the key is going up.
constexpr uint32_t kKeyFlagExtended = 1u << 24;
constexpr uint32_t kKeyFlagPrevious = 1u << 30;
constexpr uint32_t kKeyFlagUp = 1u << 31;

struct HostRect {
    int32_t left, top, right, bottom;
};
inline bool operator==(const HostRect& a, const HostRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct HostMessage {
    uint32_t window; // the window it is for; 0 for none
    uint32_t message;
    uint32_t wParam;
    uint32_t lParam;
    HostRect rect; // WM_SIZING: the window rectangle the user dragged to
    // The desktop hands such messages to the window procedure directly, so
    // even a loop that drops queued messages delivers them.
    bool sent;
};

// Position that lets the desktop place the window.
constexpr int32_t kHostDefaultPosition = INT32_MIN;

// Starts SDL's video and events; false (with the reason on stderr) when no
// display can be used. Safe to call more than once.
bool HostInitVideo();
// Bits per pixel of the desktop; 0 when no display can be used.
int32_t HostGetScreenBitsPerPixel();
void HostGetScreenSize(int32_t* width, int32_t* height);
// The desktop area not taken by panels and task bars.
HostRect HostGetWorkArea();
// The displays of the desktop, and the area of each not taken by panels and
// task bars; 0 when no display can be used.
int32_t HostDisplayCount();
HostRect HostDisplayWorkArea(int32_t index);
// How far the desktop's frame reaches out from the main window's client area
// on each side (top: the title bar); all 0 while the frame is not known
// (the window hidden, full screen, or no window manager).
HostRect HostGetWindowBorders();

// Creates the main window hidden and sizeable at x, y with the given outer
// size; the title is a Windows-1252 text. Returns its id, 0 on failure.
uint32_t HostCreateMainWindow(const char* title, int32_t x, int32_t y, int32_t width, int32_t height,
                              bool maximised);
void HostDestroyMainWindow();
uint32_t HostMainWindowId(); // 0 while there is none
// The SDL window, for the display and dialog code of host/.
struct SDL_Window* HostMainSdlWindow();
enum HostShowCommand { kShowHide, kShowShow, kShowMinimised, kShowRestore };
void HostShowWindow(int command);
bool HostIsIconic();
bool HostIsZoomed();
HostRect HostGetWindowRect();
void HostMoveWindow(const HostRect& rect);
// Smallest outer size the user can drag the window to; 0 x 0 for the desktop's own.
void HostSetMinimumWindowSize(int32_t width, int32_t height);
// Windowed style: framed and sizeable. Full-screen style: no frame, above
// every other window.
void HostSetWindowStyle(bool full_screen);
// Makes the full-screen style window cover the whole desktop.
void HostCoverScreen();
void HostRaiseWindow();
// The desktop's caption of the main window; the title is a Windows-1252 text.
void HostSetWindowTitle(const char* title);
// Asks for a WM_PAINT; several requests before it is taken give one.
void HostInvalidateWindow();
void HostShowCursor(bool show);
// Keeps the desktop's screen saver and monitor power-off from starting for
// the next ms milliseconds; each call starts the time again.
void HostHoldScreenSaver(uint32_t ms);

// Takes the first queued message for the window (0: for any window) off the
// queue; false when there is none. Never waits. Sent messages come first.
bool HostPeekMessage(uint32_t window, HostMessage* message);
// Queues a message behind those already waiting.
void HostPostMessage(const HostMessage& message);
// Sends a message: it is handed over ahead of every posted one (behind
// messages sent before it), as the desktop delivers sent messages first.
void HostSendMessage(const HostMessage& message);
// The desktop's default handling of a main-window message the window
// procedure passes on. Key messages: F10 or Alt pressed and released alone
// send WM_SYSCOMMAND SC_KEYMENU with lParam 0, Alt with a letter or digit
// (WM_SYSCHAR) sends it with the character; SC_KEYMENU itself opens the menu
// bar from the keyboard (host_menu.h). Everything else needs nothing. Returns 0.
intptr_t HostDefWindowProc(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam);

// --- Keyboard ------------------------------------------------------------------------
// Key code of an SDL scancode: the virtual-key code, plus 0x100 for an
// extended key; keypad keys give their Num Lock off codes when num_lock is
// false. 0 for a key the game does not know.
uint32_t HostKeyCodeOfScancode(int scancode, bool num_lock);
// Whether the key of a virtual-key code (0..255) is held now; 0x10 to 0x12
// stand for either Shift, Ctrl or Alt, 0xA0 to 0xA5 for one side.
bool HostAsyncKeyDown(uint32_t vk);
// Toggle state of Caps Lock (0x14), Num Lock (0x90) and Scroll Lock (0x91).
bool HostKeyToggled(uint32_t vk);

// --- Joysticks ------------------------------------------------------------------------
// A device keeps its joystick number (0..31) while it is plugged in: the
// devices there at the start take them in SDL's order; one plugged in later
// takes the number it had before when that is free, else the lowest free one.
// A device SDL knows as a game controller (its built-in mappings, then
// gamecontrollerdb.txt in the settings file's folder, and
// SDL_GAMECONTROLLERCONFIG over both) is read through that layer, so every
// make reads alike; any other device is read raw, as the game's joystick
// calls always read a stick.
//
// One joystick read: axes 0..65535 with the centre at 0x8000.
//   game controller: x and y the left stick, or the d-pad at full deflection
//                    while it is pressed; r the right stick's x; bit i of
//                    buttons the i-th of HostPadButton.
//   raw joystick:    x and y the first two axes (the centre when it lacks
//                    them), or its first hat at full deflection while that
//                    is pressed; r the fourth axis (0 when it lacks one);
//                    bit i of buttons its button i.
struct HostJoystickInfo {
    uint32_t x, y, r;
    uint32_t buttons;
};
// The game controller's buttons in bit order, the same on every make: the
// four face buttons by where they sit, the shoulders, Back, Start, the stick
// clicks, then the triggers, held from a quarter of their travel.
enum HostPadButton : uint32_t {
    kPadSouth, kPadEast, kPadWest, kPadNorth,
    kPadLeftShoulder, kPadRightShoulder, kPadBack, kPadStart, kPadLeftStick, kPadRightStick,
    kPadLeftTrigger, kPadRightTrigger,
    kPadButtonCount
};
// Reads joystick n (0..31); false when no device holds that number. Starts
// SDL's joystick and game controller support on first use.
bool HostReadJoystick(uint32_t number, HostJoystickInfo* info);
enum HostJoystickKind : uint8_t { kJoystickNone, kJoystickRaw, kJoystickController };
// How the device that holds number n is read, or was read while it is out;
// none when no device has held it since the start.
HostJoystickKind HostJoystickKindOf(uint32_t number);
// What happened to the joysticks, oldest first; false when nothing is left
// to tell. Looks for devices plugged in or pulled out first.
struct HostJoystickEvent {
    enum Type : uint8_t { kMappingsRead, kMappingsUnreadable, kPlugged, kUnplugged };
    Type type = kPlugged;
    uint32_t number = 0;                  // plugged, unplugged: the joystick number
    HostJoystickKind kind = kJoystickNone; // plugged, unplugged: how it is read
    int32_t count = 0;                    // mappings read: how many the file gave
    std::string name;                     // the device's name (UTF-8); the mappings file's path
    std::string detail;                   // plugged: SDL's GUID of the device; unreadable: why
    bool at_start = false;                // plugged: it was there when joystick support started
};
bool HostTakeJoystickEvent(HostJoystickEvent* event);
// Closes every joystick, stops SDL's support for them and forgets which
// device held which number and what was left to tell: the next use starts
// over (shut-down, and tests that start from a clean slate).
void HostForgetJoysticks();

// --- Input script of test runs ---------------------------------------------------------
// A test run (PELL2_TEST_SCRIPT) takes its input from a script: one action
// per presented frame, posted as the window messages and joystick moves that
// real input makes. Lines (blank lines and lines starting with '#' are skipped):
//   key <name or code> [down|up]        without down or up a press: down, held one frame, up;
//                                       down again while it is held: a repeat of the held key
//   text "<characters>"                 Windows-1252, one character per frame; \" \\ \xHH
//   joy <n> x <v> y <v> buttons <mask>  joystick n (0..3), a plain stick: axes -32768..32767, bit i button i + 1
//   pad <n> x <v> y <v> buttons <mask>  joystick n, a game controller: the left stick, bit i the i-th
//                                       HostPadButton, bits 12 to 15 the d-pad's up, down, left, right
//   unplug <n>                          pulls joystick n out; a later joy or pad line plugs one in again
//   quit                                ends the game as a signal does, asking nothing
//   close                               the window's close button
//   wait <frames>                       frames without input
//   screen <NAME>                       waits until the game enters that screen
//   sleep <ms>                          waits that long on the game's clock (real runs: real time)
//   mark                                notes the clock for the until lines after it (takes no frame)
//   until <ms>                          waits until that long after the last mark (without one, after
//                                       the script was loaded): a long script keeps to its own clock
//                                       however many frames its keys took or a loading screen held up
//   players <n>                         waits until exactly n players are in the game (1..32)
//   dump                                writes the test state dump (takes no frame)
//   minimise                            minimises the main window, as its button does (takes no frame)
enum HostScriptOp : uint8_t {
    kScriptKey,
    kScriptText,
    kScriptJoy,
    kScriptQuit,
    kScriptClose,
    kScriptWait,
    kScriptScreen,
    kScriptSleep,
    kScriptPlayers,
    kScriptDump,
    kScriptTicks,
    kScriptConsole,
    kScriptMinimise,
    kScriptMark,
    kScriptUntil,
    kScriptPad,
    kScriptUnplug,
};
enum HostScriptKeyMode : uint8_t { kScriptPress, kScriptDown, kScriptUp };
struct HostScriptAction {
    HostScriptOp op = kScriptWait;
    HostScriptKeyMode key_mode = kScriptPress;
    uint16_t key_code = 0; // virtual-key code + 0x100 for an extended key
    int32_t scancode = 0;  // the SDL scancode of that key; 0 when no key gives the code
    uint32_t line = 0;     // in the file, from 1
    uint32_t joystick = 0;
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    uint32_t frames = 0;  // wait: frames; sleep, until: milliseconds; players: the count; ticks: game ticks
    std::string text; // text: the characters; screen: the name; console: the text waited for
};
// Parses a whole script; on a bad line false, with its number and its text.
bool HostParseTestScript(const char* text, size_t size, std::vector<HostScriptAction>* actions,
                         uint32_t* bad_line, std::string* bad_text);
// Reads and parses the file and makes it the running script. On failure it
// writes "TEST: script line <n>: <text>" (or why the file cannot be read) to
// stderr and returns false.
bool HostLoadTestScript(const char* path);
// Makes actions the running script (an empty list stops it); the keys the
// script before held down are let go and the virtual sticks it attached are
// detached.
void HostSetTestScript(std::vector<HostScriptAction> actions);
// True while actions are left.
bool HostTestScriptRunning();
// The pacing, as the platform reports it: a frame was presented (the next
// action is fed); one pass of the message pump (after 16 passes without a
// present the next one feeds an action); the game entered a screen.
void HostTestScriptFramePresented();
void HostTestScriptPumpPass();
void HostTestScriptScreenEntered(const char* name);
// What the script asks of the game, which the host cannot see: the count of
// players in the game, the state dump, the game's tick count and whether a
// console line holds a text. Unset, a players, ticks or console line waits
// for ever and a dump line does nothing.
struct HostScriptGameHooks {
    uint32_t (*players_in_game)();
    void (*dump)(uint32_t line);
    uint32_t (*game_ticks)();
    bool (*console_has)(const char* text);
};
void HostSetTestScriptGameHooks(const HostScriptGameHooks& hooks);

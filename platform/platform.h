// Services of the platform layer: start-up and shut-down, log and fatal
// errors, memory, file objects, clock and random table, message pump.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// --- Application description --------------------------------------------------
struct AppInfo {
    const char* title;
    const char* version_text;
    const char* net_version_text;
    const char* usage_parameters;
    uint32_t memory_pool_size;
    uint8_t log_on;
    const char* maker;
    const char* registry_product;
    const char* registry_version;
    uint8_t splash_on;
    const char* splash_caption;
    const char* program_name;
    const char* log_file_name;
    const char* browser_message;
};
extern AppInfo app_info;

// --- Platform switch flags ----------------------------------------------------
extern uint8_t safe_mode;
extern uint8_t video_request;
extern uint8_t safe_log;
extern int16_t spy_setting;
extern uint8_t sound_enabled;
extern int16_t use_directsound;
extern uint8_t network_enabled;
// 1 while a network game (or the server browser) runs: net_active. The
// network game sets it; the window and the renderer keep running for it.
extern int32_t net_game_running;
extern int16_t ddraw_window_enabled;
extern int16_t ddraw_enabled;
extern uint8_t ddraw_memcheck;
extern uint8_t registry_enabled;
extern uint8_t joysticks_enabled;
extern uint8_t error_trap_enabled;
extern uint8_t cpu_check_enabled;

// The command line with every platform switch cut out (the game's parser reads it).
extern char* command_line;
extern uint8_t exit_in_progress;
extern uint8_t shutting_down;
extern uint8_t settings_loaded;

// Window placement kept in the settings store.
struct WindowPlacement {
    int32_t x, y, width, height;
    int32_t maximised;
    int32_t spy_left, spy_top, spy_right, spy_bottom;
    int32_t spy_state;
    uint8_t valid;
};
extern WindowPlacement window_placement;

// --- Start-up and shut-down -------------------------------------------------------
void f_do_exit();
// The code the orderly shut-down ends the process with: 0, or kFatalExitCode
// once a fatal error has been reported (the early ends of the start-up use
// 1 to 3), so a shell or a launcher sees that the run failed.
constexpr int32_t kFatalExitCode = 4;
extern int32_t process_exit_code;
bool f_find_cmdl_arg(char* line, const char* sw, bool remove);
bool IsBlankText(const char* text);
// Copies the line into command_line and the lower-case working copy, then cuts
// and applies every platform switch (start-up steps 7 to 10). Returns the
// working copy's owner so tests can inspect the result; the caller frees with
// FreeCommandLine.
void CutPlatformSwitches(const char* cmd_line);
void FreeCommandLine();
void ResetPlatformSwitches();
// Ends the process with exit code 1, at once and without a message, when
// another copy of the game holds the lock; the lock is kept until shut-down.
void EnsureSingleInstance();
void ReleaseSingleInstanceLock();
// Runs on the main thread from the message pump when another thread asked for the shut-down.
void ServiceExitRequest();

// --- Log and fatal errors ---------------------------------------------------------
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

// Builds the crash report text ("<title> has caused ... at address ...h") into
// buffer without allocating; returns false for codes the handler leaves alone.
// short_name receives the dialog caption's name.
bool FormatCrashReport(uint32_t code, uint32_t address, uint32_t access, uint32_t fault_address,
                       char* buffer, size_t size, const char** short_name);
void InstallCrashHandler();

// The application-error window (dialog 147). A signal handler cannot open a
// window, so after its report the crash handler starts the program's own
// executable with kCrashDialogSwitch and the fault's values, each as eight
// hexadecimal digits, and waits for it; that process only shows the dialog.
// WinMain hands such a command line to RunCrashDialog before anything else.
struct Dialog;
struct HostCrashInfo;
constexpr const char* kCrashDialogSwitch = "-crashdialog";
constexpr int kCrashArgumentCount = 19;
struct CrashArguments {
    char values[kCrashArgumentCount][9];
    const char* args[kCrashArgumentCount + 2]; // the switch, the values, null
};
// Fills out without allocating: the signal handler calls it.
void FormatCrashArguments(const HostCrashInfo& info, CrashArguments* out);
// True when the command line's first word is kCrashDialogSwitch.
bool IsCrashDialogCommand(const char* cmd_line);
// Reads the words after the switch: exactly kCrashArgumentCount numbers of 1
// to 8 hexadecimal digits, the code one of the dialog's, the access kind 0, 1
// or 8, the segment registers below 0x10000. False for anything else.
bool ParseCrashArguments(const char* cmd_line, HostCrashInfo* info);
// What dialog 147 shows for a fault; false for a code it does not know.
struct CrashDialogTexts {
    const char* short_name;
    char caption[64];  // "Application Error - <short name>"
    char report[512];  // the report text with its final full stop
    char general[128]; // control 1058: EAX, EBX, ECX, EDX, ESI, EDI, EBP
    char segments[64]; // control 1059: DS, ES, FS, GS
    char pointers[64]; // control 1060: CS:EIP, SS:ESP, SS:EBP
};
bool BuildCrashDialogTexts(const HostCrashInfo& info, CrashDialogTexts* texts);
// lParam of WM_INITDIALOG: the const HostCrashInfo*. Quit ends with 0, closing with 1.
intptr_t CrashDialogProc(Dialog* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The whole process that shows the window; returns its exit code: the
// dialog's result, or 2 (nothing shown) for a command line it does not accept.
int RunCrashDialog(const char* cmd_line);

// Tests observe fatal errors in-process: the hook gets the message (after the
// log line) in place of the dialog and the shut-down, and must not return.
using FatalHook = void (*)(const char* message);
void SetFatalHook(FatalHook hook);

// --- Memory ------------------------------------------------------------------------
void* f_malloc(uint32_t size);
void* ResizeSystemBlock(void* block, uint32_t size);
void f_free(void* block);

void CreateMemoryPool();
// The same with another pool size, for tests and tools.
void CreateMemoryPoolSized(uint32_t size);
void DestroyMemoryPool();
void* memAlloc(uint8_t tag, uint32_t size);
void* f_memAlloc_1(uint32_t size);
void memFree(void* payload);
void* memReAlloc(void* payload, uint32_t new_size);
uint32_t memResize(void* payload, uint32_t new_size, uint32_t minimum);
uint32_t memTotalSize();
uint32_t memTotalFree();
uint32_t memLargestFree();
void MemDump();

void* memPoolAlloc(int n, uint32_t size);
void* memPoolReserve(int n, uint32_t size);
void memPoolCommit(int n, uint32_t used);
int32_t memPoolTrim(int n);
void memPoolFree(int n);
bool memPoolExists(); // true between CreateMemoryPool and DestroyMemoryPool

// --- File objects ------------------------------------------------------------------
struct FileObject {
    char signature[4]; // "FHND"
    uint8_t mode;      // 0 read, 1 write
    uint8_t soft;
    uint8_t error;
    char path[261];
    int32_t handle;
};
static_assert(sizeof(FileObject) == 272);

FileObject* f_fobj_create(const char* path);
FileObject* f_fobj_create_1(const char* path);
// Opens a file for writing after its last byte (created when missing); null on failure.
FileObject* f_fobj_create_append(const char* path);
// Files a network peer names: name (one plain name) inside folder (null: the
// working folder), opened only as a regular file reached without a link.
// Reading, or created/emptied for writing; null on failure or refusal.
FileObject* f_fobj_open_plain(const char* folder, const char* name);
FileObject* f_fobj_create_plain(const char* folder, const char* name);
bool fileRead(FileObject* f, void* buffer, uint32_t count);
bool fileWrite(FileObject* f, const void* buffer, uint32_t count);
void fileSoftErrorsOn(FileObject* f);
uint8_t fileSoftErrorsOff(FileObject* f);
void f_fobj_flush(FileObject* f);
bool f_fobj_destroy(FileObject* f);
uint32_t fileTell(FileObject* f);
uint32_t f_fobj_seek(FileObject* f, uint32_t position);
uint32_t f_fobj_seek_end(FileObject* f, int32_t distance);
uint32_t fileSeekRelative(FileObject* f, int32_t distance);
uint32_t f_fobj_get_size(FileObject* f);
// Destroys a file object at the end of a scope, so a fatal error that a test
// or fuzz harness unwinds does not leave the file open.
struct FileObjectCloser {
    FileObject* file;
    ~FileObjectCloser() {
        if (file) f_fobj_destroy(file);
    }
};
bool fileExists(const char* path); // true for an existing file, false for a directory
// Puts the file from in the place of the file to in one step, so to is either
// the old file or the whole new one; false (nothing changed) on failure.
bool fileReplace(const char* from, const char* to);
bool f_mkdir(const char* path);
// Removes a file; false when it cannot.
bool fileDelete(const char* path);
// A regular file of a folder of files from peers (the download cache).
struct PlainFolderFile {
    char name[256];
    uint64_t size;
    int64_t modified; // ns since the epoch: when it was last written or touched
};
// The regular files of folder, as f_fobj_open_plain would reach them (the
// folder not a link; links and other kinds left out). False when the folder
// cannot be read.
bool fileListPlain(const char* folder, std::vector<PlainFolderFile>* files);
// Marks the regular file name inside folder as used now (its modification
// time); removes it. Names as f_fobj_open_plain takes them; false when there
// is no such file.
bool fileTouchPlain(const char* folder, const char* name);
bool fileDeletePlain(const char* folder, const char* name);
// One search at a time: '*' and '?' match ignoring case, "*.*" matches every
// name; directories are skipped and the names come in a stable case-insensitive
// order. The name is valid until the next search call; null ends the search.
const char* fileFindFirst(const char* pattern);
const char* fileFindNext();
// Where the files of each kind lie (host/ chooses the folders: the program's
// own folder in a build folder; installed, the data folder and the player's
// XDG folders). The folder of the data is the working folder once f_set_cwd ran.
enum FileKind : uint8_t {
    kDataFiles,       // data read-only when installed; the working folder after f_set_cwd
    kSettingsFiles,   // PELL2.CFG
    kServerListFiles, // BANLIST.LST, BANLIST.TXT, FILTER.LST
    kSaveGameFiles,   // SAVEGAME.*
    kHighScoreFiles,  // HiScores.w7h
    kMacroFiles,      // recorded macros
    kScreenshotFiles, // Pell0001.pcx ...
    kCacheFiles,      // downloads from servers
    kLogFiles,        // pell2.log
};
// The folder of a kind; "" is the working folder.
std::string FolderOf(FileKind kind);
// name inside folder; name alone for "" (the working folder).
std::string PathIn(const std::string& folder, const char* name);
// Makes the folder of a kind where missing (owner-only); true when it is there.
bool MakeFolderOf(FileKind kind);
// name in the folder of its kind (name alone for the working folder); with
// make_folder the folder is made first where missing (a failure shows when
// the file is opened).
std::string FilePathOf(FileKind kind, const char* name, bool make_folder = false);
// Stream entries for the sound kit, in the argument order of fread, fwrite,
// fseek (origin 0 start, 1 current, 2 end) and ftell. A failed transfer returns
// 0 items (in soft-error mode the object's error flag is set), a failed seek -1.
uint32_t fileStreamRead(void* buffer, uint32_t size, uint32_t count, FileObject* f);
uint32_t fileStreamWrite(const void* buffer, uint32_t size, uint32_t count, FileObject* f);
int32_t fileStreamSeek(FileObject* f, int32_t offset, int32_t origin);
uint32_t fileStreamTell(FileObject* f);

// --- Settings store ------------------------------------------------------------------
// Settings are kept below the product key "Software\Vorn Blastware\Pell Hobblefoot 2\1.23"
// of the per-user store. A sub-key name picks a key below it ("System", "Game";
// null or "" is the product key itself). A name beginning "HKEY_LOCAL_MACHINE:"
// (any case) picks the machine-wide store, and a name that (after that prefix)
// begins with '\' is a whole key path below the store's root.
// Numbers are 4-byte binary values and texts are strings; a value of another
// type or size reads as the default. While registry_enabled is clear ("-noreg")
// every read gives its default, but writes and deletions still happen. Each
// change reaches the store file at once; failures are not reported.
int32_t OpenSettingsKey(const char* sub_key); // 0 when the key is open (created if missing)
// A text of up to 254 characters in a buffer the next call overwrites; null
// when missing, too long, not a text, or while reads are off.
const char* ReadRegistryString(const char* sub_key, const char* name);
int32_t ReadRegistryInt(const char* sub_key, const char* name, int32_t default_value);
// True only for a binary value of exactly size bytes, which is copied to buffer.
bool ReadRegistryBinary(const char* sub_key, const char* name, void* buffer, uint32_t size);
void WriteRegistryString(const char* sub_key, const char* name, const char* text);
void WriteRegistryInt(const char* sub_key, const char* name, int32_t value);
void WriteRegistryBinary(const char* sub_key, const char* name, const void* data, uint32_t size);
// With a name, deletes that value; with null, the whole sub-key (not while it
// has sub-keys of its own). True when something was deleted.
bool DeleteRegistryValue(const char* sub_key, const char* name);
void FlushRegistry();
// Closes the open key; the store is read afresh by the next call.
void CloseSettingsKey();
// The "System" values: loaded at start-up (sets settings_loaded), written at shut-down.
void LoadSystemSettings();
void SaveSystemSettings();

// Settings loaded with the "System" values and written back at exit.
extern uint32_t free_scale;     // 1: the main window may be sized freely
extern uint8_t music_active;
extern int32_t music_volume;
extern uint8_t sfx_active;
extern int32_t sfx_volume;
extern uint32_t mixing_rate;    // Hz
extern uint32_t mixing_options; // a byte of option bits
struct SnapPreset {
    uint32_t key;       // frame width | frame height << 16
    uint32_t multiples; // horizontal | vertical << 16
};
constexpr uint32_t kMaxSnapPresets = 32;
extern SnapPreset snap_presets[kMaxSnapPresets];
extern uint32_t snap_preset_count;

// --- Clock, processor report, random table ---------------------------------------
extern uint8_t use_QPC;
extern int32_t dialog_time_ms;
extern uint8_t config;
extern int32_t camera_smoothing[2];
extern uint32_t timer_first_value;
// The game clock at the previous pass of the game loop or the start of the
// current menu frame; loops that wait for the next tick compare with it.
extern uint32_t timer_ticks_prev;
extern uint8_t cpuid_family;
extern uint8_t have_onboard_fpu;
extern uint8_t have_mmx;
extern void* (*p_memcpy)(void* dst, const void* src, size_t n);
extern uint8_t random_table[260];
extern uint32_t random_index;
extern const uint8_t seed_table[256];

void StartMillisecondClock();
uint32_t f_ms_since_start();
// Microseconds of the machine's monotonic clock: one time line for every
// process, so test runs can compare moments taken in different copies.
uint64_t f_monotonic_us();
int32_t TakeDialogTime();
void AddDialogTime(uint32_t started_ms);
void f_msleep(uint32_t ms);
uint32_t f_get_timer_ticks();
// Milliseconds until f_get_timer_ticks reads tick (0 once it has, or before
// the clock's first reading).
uint32_t MsUntilTick(uint32_t tick);
// The idle wait of the loops that run once per tick: sleeps until the game
// clock reads tick, or less when a window event, a posted message or the
// socket layer's data comes first. Callers pump messages after it and read
// the clock again. Under a test's clock it returns at once.
void f_wait_for_tick(uint32_t tick);
void f_get_cpu_feats();
void SeedRandom(uint32_t seed);
// One draw of the game's generator, for code that wants it as a call.
uint32_t RandomDraw();
// One axis of the smoothed camera; returns the position to keep.
int32_t SmoothCameraAxis(int32_t kept, int32_t wanted, int32_t* previous_step);

// --- Main window -------------------------------------------------------------------
// A window rectangle in desktop pixels, the window's frame included.
struct WindowRect {
    int32_t left, top, right, bottom;
};

// Pixels the window adds around the game's frame: the menu bar, unless the
// video mode selection has none.
extern int32_t frame_width;
extern int32_t frame_height;
extern uint8_t window_style_mode; // 0 before the first style change, 1 windowed, 2 full screen
extern int32_t screen_bpp;        // bits per pixel of the desktop
// Bit 0 while another application is active; bit 2 the menu's Pause. The game
// pauses while it is non-zero.
extern uint8_t app_paused;
// Set when the window lost its picture (exposed, resized, a dialog was over
// it): loops that draw only when something moves draw the next frame anyway.
extern uint8_t redraw_request;
extern uint8_t menu_loop_active; // 1 while a menu of the main window is open
extern int32_t cursor_show_count;
// Counts one show (+1) or hide (-1) of the mouse pointer, which is seen while
// the count is not negative; returns the count.
int32_t ShowCursorCounted(bool show);
// Idle deadlines on the f_ms_since_start clock: keys and joysticks push them
// forward; before them the window refuses the screen saver and monitor power-off.
extern uint32_t screensaver_timeout_ms;
extern uint32_t poweroff_timeout_ms;
extern uint32_t screensaver_deadline;
extern uint32_t poweroff_deadline;

void RegisterWindowClasses();
void ComputeFrameSize();
// The display opener calls this with false before it shows a window display and
// with true when it takes the full screen (cover: over the whole desktop).
void SetWindowFullScreenStyle(bool full_screen, bool cover);
// Sizes the window so that its client area is the frame times the remembered multiples.
void FitWindowToFrame();
// The window procedure. WM_SIZING passes a WindowRect* in lParam, which it may change.
intptr_t MainWindowProc(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Pushes both idle deadlines a full timeout past now (user activity).
void PushIdleDeadlines();
// The client area's size: the window less the menu bar while it is shown.
void GetMainClientSize(int32_t* width, int32_t* height);

// The window sizing arithmetic, for a frame of W x H pixels and the window
// frame fw x fh. SnapSizingRect moves the dragged edges (WMSZ_*) to whole
// multiples of the frame inside the work area; FitSizingRectExactly moves them
// so that the client area is exactly the frame.
void SnapSizingRect(uint32_t edge, WindowRect* rect, int32_t W, int32_t H, int32_t fw, int32_t fh,
                    const WindowRect& work_area);
void FitSizingRectExactly(uint32_t edge, WindowRect* rect, int32_t W, int32_t H, int32_t fw, int32_t fh);
// Remembers the multiples mx x my for the frame key (1 x 1 forgets it).
void RememberSnapMultiples(uint32_t key, uint32_t mx, uint32_t my);
// The multiples remembered for the frame key; 1 x 1 when none.
void SnapMultiplesFor(uint32_t key, uint32_t* mx, uint32_t* my);

// --- Message pump ------------------------------------------------------------------
// 1 when the window was closed, 2 for Alt+F4, 3 for the menu's Exit. The game
// loop and the menus end while it is non-zero.
extern uint8_t quit_requested;
extern uint8_t in_message_pump;
// Alt+Enter flips the first, a screen saver or monitor power command sets the
// second; the pump acts on them after the messages and clears them.
extern uint8_t display_switch_request;
extern uint8_t minimise_request;

// Called with each whole interval that has passed: start and end ms on the
// f_ms_since_start clock.
using PeriodicCallback = void (*)(uint32_t interval_start, uint32_t interval_end);

void f_msg_cb_handler1();
// Sleeps until the game clock has passed tick, pumping messages after each
// sleep (a window event or the network ends a sleep early); returns the new tick.
uint32_t WaitForTickAfter(uint32_t tick);
// Pumps messages a millisecond apart until ms milliseconds have passed, or
// until stop (when given) holds after a pump; false when stop ended it. The
// clock and the pump are the game's unless the caller gives its own.
bool PumpUntilDeadline(uint32_t ms, bool (*stop)(), uint32_t (*clock)() = nullptr, void (*pump)() = nullptr);
// Installs the callback with its first interval starting now and returns that
// time; an interval or callback of 0 removes it (and returns 0). With skip, a
// late pump reports one interval and jumps to the current one.
uint32_t SetPeriodicCallback(uint32_t interval_ms, PeriodicCallback callback, bool skip);
// Takes every queued message off the queue and dispatches it, the keyboard
// hook seeing the key messages; the dialogs' loops pump with it.
void DispatchQueuedMessages();
// Waits for a message of the main window whose number is msg and whose
// wParam & wp_mask is wp_value and lParam & lp_mask is lp_value, or, with
// until_restored, until the window is not minimised. Other queued messages of
// the main window are dropped; a close request sets quit_requested and ends the wait.
void WaitForWindowMessage(uint32_t msg, uint32_t wp_value, uint32_t wp_mask, uint32_t lp_value, uint32_t lp_mask,
                          bool until_restored);

// --- Scripted test runs -------------------------------------------------------------------
// 1 when a PELL2_TEST_* variable is set: PELL2_TEST_SCRIPT names an input
// script, PELL2_TEST_CLOCK=step steps the clock (1 ms per pump pass and per
// vertical-blank wait, sleeps add their time without sleeping; step:<ms>
// moves it <ms> a step), PELL2_TEST_EXIT_AFTER_MS=n sets quit_requested once
// n ms have passed, PELL2_TEST_LAST_FRAME=<file> keeps the last presented
// frame and writes it to the file at exit.
extern uint8_t test_mode;
// Faults a load test puts into a server, to prove that its checks catch them:
// PELL2_TEST_DROP_DATAGRAMS=n drops every n-th datagram the server reads (0:
// none), PELL2_TEST_IGNORE_CLIENT=n makes it neither read from nor send to its
// client n once that client plays (0: none).
extern uint32_t test_drop_datagrams;
extern uint8_t test_ignore_client;
// PELL2_NET_FAULTS (the text of HostNetParseFaults, host/host_net.h) puts
// the datagram fault stage under the network, test mode or not.
// Reads the variables at the entry, before the clock starts; a bad value or
// script line ends the process with code 2 and the reason on stderr.
void StartTestMode();
// The pump, the frame present and the screen loops report here.
void TestModePumpPass();
void TestModeFramePresented();
// In test mode logs "TEST: screen <name>" and tells the script that screen was entered.
void TraceTestScreen(const char* name);

// --- Dialogs ----------------------------------------------------------------------------
// A dialog is a template of controls (the program's dialog resources, found by
// number) run by a procedure that receives the dialog's messages: WM_INITDIALOG
// with the run's parameter in lParam, WM_COMMAND with a control id in wParam
// (the keys that press buttons are listed in host/host_dialog.h: Return the
// default button, Esc the Cancel button or else the close box, Alt with a
// letter the control it marks), WM_TIMER with a timer id, WM_CLOSE,
// WM_VSCROLL from a slider, and the key messages of its window. A run is a loop on the main
// thread that dispatches every queued message (the keyboard hook sees the keys)
// and draws the dialog until its procedure calls EndDialog. While the main
// window is shown the dialog is drawn over its last frame; otherwise it has a
// small window of its own. With no display, or off the main thread, the
// dialog's title and texts go to stderr and the log and it ends as if closed.
constexpr uint32_t WM_INITDIALOG = 0x0110;
constexpr uint32_t WM_TIMER = 0x0113;

struct Dialog;
struct HostDialogTemplate;
using DialogProc = intptr_t (*)(Dialog* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The dialog resource of a number, or null.
const HostDialogTemplate* FindDialogResource(uint32_t id);
// Runs a dialog and returns the result its procedure gave EndDialog.
intptr_t DialogBoxParam(uint32_t id, DialogProc proc, intptr_t param);
intptr_t DialogBoxTemplate(const HostDialogTemplate& dialog, DialogProc proc, intptr_t param);
// The same over the main window: a full-screen display is given up for the
// dialog and taken back after it, and the time goes to dialog_time_ms.
intptr_t RunModalDialog(uint32_t id, DialogProc proc);
intptr_t RunModalDialogParam(uint32_t id, DialogProc proc, intptr_t param);
void EndDialog(Dialog* dialog, intptr_t result);
// The window id the dialog's messages carry; 0 when it is not shown.
uint32_t DialogWindow(const Dialog* dialog);
const char* GetDialogTitle(const Dialog* dialog);
// Changes the dialog's caption (its template's title until then).
void SetDialogTitle(Dialog* dialog, const char* title);
void SetDialogItemText(Dialog* dialog, uint32_t id, const char* text);
const char* GetDialogItemText(const Dialog* dialog, uint32_t id); // "" for an unknown id
void CheckDialogButton(Dialog* dialog, uint32_t id, bool checked);
bool IsDialogButtonChecked(const Dialog* dialog, uint32_t id);
// An icon control's picture (a HostIcon).
void SetDialogItemIcon(Dialog* dialog, uint32_t id, uint8_t icon);
// A slider's range, tick spacing and position (clamped to the range); moving
// it sends WM_VSCROLL with lParam = its id.
void SetDialogSlider(Dialog* dialog, uint32_t id, int32_t low, int32_t high, int32_t tick_spacing, int32_t position);
int32_t GetDialogSlider(const Dialog* dialog, uint32_t id);
// Sends WM_TIMER with the id every ms milliseconds while the dialog runs.
void SetDialogTimer(Dialog* dialog, uint32_t id, uint32_t ms);
void KillDialogTimer(Dialog* dialog, uint32_t id);
// The message pump hands a dialog's messages here; true when it took the
// message. While a dialog runs the main window takes no input.
bool DispatchDialogMessage(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam);

// The custom caption: a gradient strip with the title's soft shadow, the
// caption buttons and the window's icon, rendered into 32-bit pixels (0x00RRGGBB)
// holding an inactive and an active version. The main window keeps the
// desktop's frame; dialogs draw the strip as their title bar.
struct CaptionIcon {
    int32_t width, height;
    const uint32_t* pixels; // 0xAARRGGBB, row after row
};
struct CaptionRecord {
    const CaptionIcon* icon;
    uint32_t buttons;      // bit 0 close, bit 1 maximise or restore, bit 2 minimise
    int32_t strip_width;   // pixels per strip row: window width - 2 x inset, plus 3, low two bits cleared
    int32_t last_width;    // window width at the last render
    uint8_t ready;         // 1 once a strip exists
    uint8_t sizing_frame;  // windows with a sizing border (inset: border width + 3, else 3)
    int32_t image_width;
    int32_t caption_height; // rows of each half
    uint32_t* pixels;      // the strip: 2 x caption height + 1 rows, owned
    uint8_t* image;        // 32 rows of image_width pixels (blue, green, red, 0), owned, or null
};
extern CaptionRecord main_caption;   // the main window: its title and the level's tile strip
extern CaptionRecord dialog_caption; // the platform's dialogs
extern CaptionRecord error_caption;  // the internal-error dialog

// The desktop's caption metrics and colours (colours as 0x00BBGGRR).
struct CaptionStyle {
    int32_t caption_height;
    int32_t button_width;
    int32_t border_width;
    int32_t font_height; // negative: character height, as the desktop gives it
    uint32_t inactive, active, inactive_text, active_text;
    // Draws text of the given 0x00RRGGBB colour with its line's top at y.
    void (*draw_text)(uint32_t* pixels, int32_t pitch, int32_t rows, int32_t x, int32_t y, const char* text,
                      uint32_t rgb);
};
extern CaptionStyle caption_style;

// Renders rec's strip for a window window_width pixels wide at the screen
// depth bpp: false (and ready cleared) when no strip is made, on an 8-bit
// screen or for a window too narrow.
bool RenderCaptionStrip(CaptionRecord* rec, int32_t window_width, const char* title, bool zoomed, int32_t bpp,
                        const CaptionStyle& style);
// A caption text colour as the caption draws it: black becomes white and
// dark colours are lifted to a visible brightness.
uint32_t LiftCaptionTextColour(uint32_t colour);
// The dialog's (null: the main window's) strip for its current size and
// title; a dialog's strip is then painted as its caption.
void RenderDialogCaption(Dialog* dialog, CaptionRecord* rec);
void PaintDialogCaption(Dialog* dialog, CaptionRecord* rec);
// The messages every platform dialog handles alike for its caption: set-up
// on WM_INITDIALOG (foreground, cursor shown, caption rendered), settings
// changes, and WM_CLOSE ending the dialog with 0. Returns the message's result.
intptr_t DialogCaptionMessage(Dialog* dialog, CaptionRecord* rec, uint32_t message, uintptr_t wParam, intptr_t lParam);
void FreeCaptionRecord(CaptionRecord* rec);

// The main window's title (Windows-1252) and the tile strip of its caption
// (32 rows of width 4-byte pixels: blue, green, red, 0; null or width 0
// clears it). The caption keeps its own copy; the last title and strip stay
// readable here.
void SetWindowTitle(const char* text);
void SetCaptionImage(const uint8_t* pixels, uint32_t width);
extern char main_window_title[128];
extern const uint8_t* caption_image;
extern uint32_t caption_image_width;

// The platform's own dialogs.
// Out of memory: asks the user to free memory; Retry calls allocate again.
struct OutOfMemoryRequest {
    uint32_t size;
    void* (*allocate)(uint32_t size);
};
intptr_t f_DialogFunc(Dialog* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t InternalErrorDialogProc(Dialog* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t CommandLineHelpDialogProc(Dialog* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t RegistryErrorDialogProc(Dialog* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t SoundDeviceBusyDialogProc(Dialog* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Kilobytes of a byte count as the out-of-memory dialog shows them:
// (bytes + 512) >> 10 in groups of three digits separated by '.', '-' in front
// when negative. Returns buffer.
char* FormatKilobytes(int64_t bytes, char* buffer, size_t size);
// What the start-up, the fatal path, the settings and the sound layer show.
void ShowInternalErrorDialog(const char* message);
void ShowCommandLineHelp();
void ShowRegistryErrorDialog();
// Retry (output opened) ends with 0, Cancel or closing with 12.
int32_t ShowSoundDeviceBusyDialog();
// A box with an information or error icon, the text and OK (f_app_msg's "Information").
void ShowMessageBox(const char* caption, const char* text, int icon);

// --- Keyboard ------------------------------------------------------------------------
// Key code: the virtual-key code plus 0x100 for an extended key (Right Ctrl
// 0x111, Right Alt 0x112, Num Lock 0x190). key_down holds 1 while a key is held,
// then the toggle states of Caps Lock (512), Num Lock (513) and Scroll Lock (514).
// Pause (0x13) is a toggle, flipped by every press.
constexpr uint32_t kKeyCodes = 512;
extern uint8_t key_down[kKeyCodes + 3];
extern uint8_t pause_key_phase;
// Set by the display suspension: every key then counts as released.
extern uint8_t input_suspended;

bool f_setup_kbd_hook();
void f_remove_kbd_hook();
// The keyboard hook: runs for every key message as it is taken off the queue.
// flags: bit 24 extended key, bit 30 key held before (a repeat), bit 31 key
// going up. Non-zero when it took the key: the message and the character it
// types go no further.
intptr_t f_kbd_hook(int32_t code, uint32_t vk, uint32_t flags);
// The next key event (code, + 0x8000 for a release) or 0 when none is waiting.
uint16_t GetKeyEvent();
// The next typed character (a Windows-1252 byte) or 0 when none is waiting.
uint8_t GetTypedChar();
// Takes the first queued press of key (a code without the release bit) out of
// the queue, leaving the events around it in their order; false when none waits.
bool TakeKeyPress(uint16_t key);
// Drops the queued release events; the presses stay queued in their order.
void DropKeyReleases();
void PutTypedChar(uint8_t c);
// Clears key_down and reads the keys held now and the lock states.
void ReadKeyboardState();
// Clears the held keys (not the lock states).
void ClearHeldKeys();
// Clears every held key and queues its release event (a menu closed).
void ReleaseHeldKeys();

// --- Joysticks -------------------------------------------------------------------------
// One joystick as the game reads it: axes centred on 0 (-32768 .. 32767).
struct JoystickState {
    int32_t x;
    int32_t y;
    uint32_t buttons; // bit 0 = button 1
    int32_t r;
    int32_t z; // not read: always -32768
};
constexpr uint32_t kJoystickSlots = 32;
extern JoystickState joystick_previous[kJoystickSlots];

// True when joysticks are enabled and joystick n (0..3) answers.
bool DetectJoystick(uint32_t n);
// Reads joystick n; false (state untouched) when joysticks are off or it cannot be read.
bool PollJoystick(uint32_t n, JoystickState* state);
void ClearJoystickStates();

// --- Menu bar -------------------------------------------------------------------------
// One entry of the data-driven menu. The first 16 bits are also read and
// written as one item word (type low, flags high): 34 an active check item,
// 4128 a greyed plain item.
struct MenuEntry {
    uint8_t type;  // kMenu* below; kMenuTableEnd ends the table
    uint8_t flags; // kMenuFlag* below
    uint16_t tag;  // found by FindMenuEntry; 0 none
    const char* text;
    union {
        uint8_t* option;      // check items: the byte they toggle
        const char* document; // kMenuOpenDocument: what the desktop opens
    } target;
};
constexpr uint8_t kMenuPopup = 0x01, kMenuPopupEnd = 0x02, kMenuSeparator = 0x10, kMenuTableEnd = 0x11;
constexpr uint8_t kMenuPlain = 0x20, kMenuCheck = 0x22;
constexpr uint8_t kMenuDepths = 0x30, kMenuWindowSizes = 0x31, kMenuFullScreenModes = 0x32;
constexpr uint8_t kMenuOpenDocument = 0x40, kMenuSoundProperties = 0x42, kMenuMuteMusic = 0x43, kMenuMuteSound = 0x44;
constexpr uint8_t kMenuExit = 0x45, kMenuPause = 0x46;
constexpr uint8_t kMenuFlagGreyed = 0x10, kMenuFlagChecked = 0x20, kMenuFlagRadio = 0x40, kMenuFlagSkipped = 0x80;
// Entry i has the command id kMenuFirstId + i; generated items have their own ranges.
constexpr uint32_t kMenuFirstId = 40400, kMenuDepthFirstId = 41000, kMenuModeFirstId = 41010;
constexpr uint32_t kMenuEntryCount = 32, kModeItemSlots = 64;

extern MenuEntry menu_table[kMenuEntryCount];
// Per generated mode item: width | height << 16 | display kind << 28.
extern uint32_t mode_item_table[kModeItemSlots];
using MenuUpdateCallback = void (*)();
extern MenuUpdateCallback menu_update_callback;
// The game's option bytes that the "&Video" menu toggles.
extern uint8_t textured_background_option;
extern uint8_t mmx_support_option;
// The "Hardware Acceleration" setting (render/frame.cpp).
extern uint8_t hardware_acceleration_setting;
extern uint8_t ambient_lighting_option;
extern uint8_t low_detail_option;

MenuEntry* FindMenuEntry(uint16_t tag);
void SetMenuUpdateCallback(MenuUpdateCallback callback);
uint16_t MenuItemWord(const MenuEntry& entry);
void SetMenuItemWord(MenuEntry* entry, uint16_t word);
// The bar as BuildMenuBar shows it (filling mode_item_table); empty when the
// selection has no menu bar.
struct HostMenuItem;
void BuildMenuItems(std::vector<HostMenuItem>* items);

// --- Sound and music properties dialog --------------------------------------------------
// What the dialog takes back: copies taken as it opens.
struct SoundDialogCopies {
    uint8_t sfx_active, music_active;
    int32_t sfx_volume, music_volume;
    uint32_t mixing_rate;
};
SoundDialogCopies TakeSoundDialogCopies();
// Cancel restores the rate too (restarting the output while sound is on); the
// close button does not. Neither touches the mixing options or the output choice.
void RestoreSoundDialogCopies(const SoundDialogCopies& copies, bool with_rate);
bool SoundColumnAudible(int32_t volume, uint8_t active);
int32_t SliderPositionOfVolume(int32_t volume);
int32_t VolumeOfSliderPosition(int32_t position);
uint32_t RateOfRateButton(uint32_t id);   // 0 for another id
uint32_t RateButtonOfRate(uint32_t rate); // 0 for another rate
intptr_t SoundPropertiesDialogProc(Dialog* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
void ShowSoundPropertiesDialog();

// --- One-time game initialisation (frontend/game_init.h) ----------------------------------
// Filled from "Shield.Plasma" when the library has it; zero otherwise.
constexpr uint32_t kShieldPlasmaSize = 16384;
extern uint8_t shield_plasma[kShieldPlasmaSize];
extern int32_t game_player_count;
extern int32_t level_exit_code; // 0 while the level runs
// Table builders of other parts of the game that InitGame runs.
void InitPlasmaTable();
void BuildLightDitherTable();
void InitShotTypes();
void InitObjectTypes();

// Services of the platform layer: start-up and shut-down, log and fatal
// errors, memory, file objects, clock and random table, message pump.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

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
int WinMain(void* instance, void* prev_instance, const char* cmd_line, int show);
int f_WinMain(void* instance, void* prev_instance, const char* cmd_line, int show);
void f_do_exit();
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
bool fileExists(const char* path); // true for an existing file, false for a directory
bool f_mkdir(const char* path);
// One search at a time: '*' and '?' match ignoring case, "*.*" matches every
// name; directories are skipped and the names come in a stable case-insensitive
// order. The name is valid until the next search call; null ends the search.
const char* fileFindFirst(const char* pattern);
const char* fileFindNext();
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
extern uint8_t cpuid_family;
extern uint8_t have_onboard_fpu;
extern uint8_t have_mmx;
extern void* (*p_memcpy)(void* dst, const void* src, size_t n);
extern uint8_t random_table[260];
extern uint32_t random_index;
extern const uint8_t seed_table[256];

void StartMillisecondClock();
uint32_t f_ms_since_start();
int32_t TakeDialogTime();
void AddDialogTime(uint32_t started_ms);
void f_msleep(uint32_t ms);
uint32_t f_get_timer_ticks();
void f_get_cpu_feats();
void SeedRandom(uint32_t seed);
// One draw of the game's generator, for code that wants it as a call.
uint32_t RandomDraw();
void ext_ingame_upd_camera_w(int player);
// One axis of the smoothed camera; returns the position to keep.
int32_t SmoothCameraAxis(int32_t kept, int32_t wanted, int32_t* previous_step);

// --- Message pump ------------------------------------------------------------------
extern uint8_t quit_requested;
void f_msg_cb_handler1();

// Platform switches and the orderly shut-down (the entry is program/startup.cpp).
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "host/host.h"
#include "platform/file_objects.h"
#include "platform/keyboard.h"
#include "platform/log.h"
#include "platform/main_window.h"
#include "platform/memory.h"
#include "platform/menu_bar.h"
#include "platform/platform_hooks.h"
#include "platform/registry.h"
#include "platform/single_instance.h"
#include "platform/sound/sound.h"
#include "platform/startup.h"
#include "platform/startup_hooks.h"

// Holds the switches that steer the platform's start, fills them from the command line and carries
// out the orderly shut-down. CutPlatformSwitches keeps two copies of the line, a lower-case one to
// search and one in the case typed, and cuts a switch from both at the same offset, so
// command_line ends up with what is left for the game. Defaults come from ResetPlatformSwitches,
// then the switches are applied, then safe mode overrides some of them. f_do_exit tears everything
// down on the main thread; a call from another thread is recorded, and ServiceExitRequest must run
// on the main thread to act on it.
AppInfo app_info = {
    "Pell Hobblefoot 2",
    "1.23  ",
    "1.21  ",
    "[Levelname[.w7l]]",
    0x900000,
    1,
    "Vorn Blastware",
    "Pell Hobblefoot 2",
    "1.23",
    1,
    "Loading Pell Hobblefoot 2",
    "pell2w",
    "pell2.log",
    "You must have a web browser installed to view HTML pages",
};

uint8_t safe_mode;
uint8_t video_request;
uint8_t safe_log;
int16_t spy_setting;
uint8_t sound_enabled;
int16_t use_directsound;
uint8_t network_enabled;
int32_t net_game_running = 0;
int16_t ddraw_window_enabled;
int16_t ddraw_enabled;
uint8_t ddraw_memcheck;
uint8_t registry_enabled;
uint8_t joysticks_enabled;
uint8_t error_trap_enabled;
uint8_t cpu_check_enabled;

char* command_line = nullptr;
// Comes from calloc and goes back with free, unlike command_line, which uses f_malloc and f_free.
static char* working_line = nullptr; // lower-case copy the switches are searched in
uint8_t exit_in_progress = 0;
uint8_t shutting_down = 0;
uint8_t settings_loaded = 0;
int32_t process_exit_code = 0;
WindowPlacement window_placement;

// A fatal error on another thread asks the main thread to shut down.
static std::atomic<bool> exit_requested{false};

// Where a switch has -1 or kSettingUnset here, that marks "not given": spy_setting becomes 1 with
// -spy, 0 with -nospy and otherwise stays -1. CutPlatformSwitches does not call this, so values
// from an earlier line stand until it is called again.
void ResetPlatformSwitches() {
    safe_mode = 0;
    video_request = 0;
    scale_mode_setting = scale_filter_setting = old_aspect_setting = kSettingUnset;
    window_request_width = window_request_height = 0;
    window_request_multiple = 0;
    app_info.log_on = 1;
    safe_log = 0;
    spy_setting = -1;
    sound_enabled = 1;
    use_directsound = -1;
    network_enabled = 1;
    ddraw_window_enabled = -1;
    ddraw_enabled = -1;
    ddraw_memcheck = 1;
    registry_enabled = 1;
    joysticks_enabled = 1;
    error_trap_enabled = 1;
    cpu_check_enabled = 1;
}

namespace {
// The constructor runs during static initialisation, so the defaults are in place before main
// starts.
struct InitSwitches {
    InitSwitches() { ResetPlatformSwitches(); }
} init_switches;

bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }

// Removes count characters at offset from both copies of the line.
void CutFromLines(char* line, size_t offset, size_t count) {
    size_t len = strlen(line);
    if (offset > len) return;
    // Written as a subtraction so that a huge count cannot overflow offset + count.
    if (count > len - offset) count = len - offset;
    // The + 1 moves the terminating zero along with the tail.
    memmove(line + offset, line + offset + count, len - offset - count + 1);
    // Lower-casing went byte by byte, so an offset in working_line is the same place in
    // command_line. Both must lose the same bytes, or later cuts would remove the wrong text. When
    // f_find_cmdl_arg is given some other buffer, that buffer alone changes.
    if (line == working_line && command_line) {
        size_t clen = strlen(command_line);
        if (offset <= clen) {
            if (count > clen - offset) count = clen - offset;
            memmove(command_line + offset, command_line + offset + count, clen - offset - count + 1);
        }
    }
}

// The text must be in lower case, since it is compared with the lower-case working line.
struct SwitchRule {
    const char* text;
    void (*apply)();
};

// Order matters: of a pair given together, the later one here wins.
const SwitchRule kSwitches[] = {
    {"-safe", [] { safe_mode = 1; }},
    {"-windowed", [] { video_request = 1; }},
    {"-fullscreen", [] { video_request = 2; }},
    {"-log", [] { app_info.log_on = 1; }},
    {"-nolog", [] { app_info.log_on = 0; }},
    {"-safelog", [] { safe_log = 1; }},
    {"-spy", [] { spy_setting = 1; }},
    {"-nospy", [] { spy_setting = 0; }},
    {"-nosound", [] { sound_enabled = 0; }},
    {"-nodsound", [] { use_directsound = 0; }},
    {"-nonetwork", [] { network_enabled = 0; }},
    {"-noddrawwin", [] { ddraw_window_enabled = 0; }},
    {"-noddraw", [] { ddraw_enabled = 0; }},
    {"-noddrawmemcheck", [] { ddraw_memcheck = 0; }},
    {"-noreg", [] { registry_enabled = 0; }},
    {"-nojoy", [] { joysticks_enabled = 0; }},
    {"-noerrtrap", [] { error_trap_enabled = 0; }},
    {"-nocpucheck", [] { cpu_check_enabled = 0; }},
};
} // namespace

// Null and empty text count as blank too.
bool IsBlankText(const char* text) {
    for (; text && *text; ++text)
        if (!IsBlankChar(*text)) return false;
    return true;
}

// Walks the matches of sw and takes the first one followed by a blank or the end of the line.
// Looking for "-safe" in "-safelog -safe", the match at 0 is followed by 'l' and passed over, and
// the one at 9 counts. Case matters, and a null line or an empty switch gives false.
bool f_find_cmdl_arg(char* line, const char* sw, bool remove) {
    size_t sw_len = strlen(sw);
    if (!line || sw_len == 0) return false;
    // Only the character after a match is examined, so a switch glued to a
    // preceding word still counts.
    for (char* p = strstr(line, sw); p; p = strstr(p + 1, sw)) {
        char after = p[sw_len];
        if (after != 0 && !IsBlankChar(after)) continue;
        // The blank after the switch goes with it: "-spy demo" loses 4 + 1 characters and leaves
        // "demo".
        if (remove) CutFromLines(line, static_cast<size_t>(p - line), sw_len + (after != 0 ? 1 : 0));
        return true;
    }
    return false;
}

// Both pointers are reset, so a second call does nothing.
void FreeCommandLine() {
    if (command_line) f_free(command_line);
    command_line = nullptr;
    free(working_line);
    working_line = nullptr;
}

namespace {

// "-name=value" of the working line: the value (up to the next blank), cut
// from both lines with its switch; false when the switch is not there.
bool TakeValueSwitch(const char* name, std::string* value) {
    // The working line must exist here; CutPlatformSwitches returns early when it could not be
    // allocated. For "-scale=fit demo", offset is 0, start 7 and end 10, so value is "fit" and 11
    // characters are cut.
    char* at = strstr(working_line, name);
    if (!at) return false;
    const size_t offset = static_cast<size_t>(at - working_line);
    const size_t start = offset + strlen(name);
    size_t end = start;
    while (working_line[end] && !IsBlankChar(working_line[end])) ++end;
    // Copied before the cut, which moves the tail of the line over these bytes.
    value->assign(working_line + start, end - start);
    CutFromLines(working_line, offset, end - offset + (working_line[end] ? 1 : 0));
    return true;
}

// The value's place in a list of names; -1 (and a word on stderr) for none.
int NamedValue(const char* name, const std::string& value, std::initializer_list<const char*> names) {
    // The index returned becomes the setting's stored value, so the order of the names matters:
    // "fit" is 0, "integer" 1 and "stretch" 2.
    int i = 0;
    for (const char* n : names) {
        if (value == n) return i;
        ++i;
    }
    fprintf(stderr, "%s%s is not known; the setting stays as it was\n", name, value.c_str());
    return -1;
}

// -scale=, -filter=, -aspect= and -window=.
void TakeDisplaySwitches() {
    // A switch with an unknown value is still cut from the line; its setting keeps the value it
    // had.
    std::string value;
    if (TakeValueSwitch("-scale=", &value)) {
        const int kind = NamedValue("-scale=", value, {"fit", "integer", "stretch"});
        if (kind >= 0) scale_mode_setting = static_cast<uint8_t>(kind);
    }
    if (TakeValueSwitch("-filter=", &value)) {
        const int filter = NamedValue("-filter=", value, {"nearest", "linear"});
        if (filter >= 0) scale_filter_setting = static_cast<uint8_t>(filter);
    }
    if (TakeValueSwitch("-aspect=", &value)) {
        const int aspect = NamedValue("-aspect=", value, {"native", "4:3"});
        if (aspect >= 0) old_aspect_setting = static_cast<uint8_t>(aspect);
    }
    if (TakeValueSwitch("-window=", &value)) {
        // WxH, the client area's size, or Nx, N times the first frame.
        unsigned w = 0, h = 0;
        // Catches trailing text: "1280x960" converts two fields and passes, while "1280x960a"
        // converts three and fails.
        char end = 0;
        if (sscanf(value.c_str(), "%ux%u%c", &w, &h, &end) == 2 && w >= 160 && h >= 100 && w <= 16384 && h <= 16384) {
            window_request_width = static_cast<int32_t>(w);
            window_request_height = static_cast<int32_t>(h);
        } else if (sscanf(value.c_str(), "%ux%c", &w, &end) == 1 && w >= 1 && w <= 4 && value.size() == 2) {
            window_request_multiple = w;
        } else {
            fprintf(stderr, "-window=%s is not known: -window=WxH (as 1280x960) or -window=Nx (1x to 4x)\n",
                    value.c_str());
        }
    }
}

} // namespace

// Order matters: the switches with values go first, the plain ones next and safe mode last. A null
// line is taken as an empty one, and the copies of an earlier call are freed first.
void CutPlatformSwitches(const char* cmd_line) {
    FreeCommandLine();
    if (!cmd_line) cmd_line = "";
    size_t len = strlen(cmd_line);
    // Keeps len + 1 within the 32-bit size that f_malloc is given.
    if (len > 0xFFFFFF00u) len = 0xFFFFFF00u;
    command_line = static_cast<char*>(f_malloc(static_cast<uint32_t>(len + 1)));
    // The zero fill supplies the terminator, as the loop below writes just the len characters.
    working_line = static_cast<char*>(calloc(len + 1, 1));
    // Without both copies no switch is applied; one that was allocated stays held until
    // FreeCommandLine.
    if (!command_line || !working_line) return;
    memcpy(command_line, cmd_line, len);
    command_line[len] = 0;
    for (size_t i = 0; i < len; ++i)
        working_line[i] = static_cast<char>(tolower(static_cast<unsigned char>(cmd_line[i])));

    // "-log=<name>": the name keeps the case it was typed in.
    if (char* at = strstr(working_line, "-log=")) {
        size_t offset = static_cast<size_t>(at - working_line);
        size_t name_start = offset + 5;
        size_t name_end = name_start;
        while (command_line[name_end] && !IsBlankChar(command_line[name_end])) ++name_end;
        size_t name_len = name_end - name_start;
        // A name too long for log_fname is shortened there, but the cut below still removes all of
        // it from the lines.
        if (name_len > sizeof log_fname - 1) name_len = sizeof log_fname - 1;
        memcpy(log_fname, command_line + name_start, name_len);
        log_fname[name_len] = 0;
        size_t cut = name_end - offset + (command_line[name_end] ? 1 : 0);
        CutFromLines(working_line, offset, cut);
    }

    TakeDisplaySwitches();
    for (const SwitchRule& rule : kSwitches)
        if (f_find_cmdl_arg(working_line, rule.text, true)) rule.apply();

    // Comes after the rules so that it beats them: with "-safe -spy", spy_setting is 1 for a
    // moment and ends as 0. Logging and the registry switch are left as they were.
    if (safe_mode) {
        video_request = 4;
        sound_enabled = 0;
        spy_setting = 0;
        use_directsound = 0;
        network_enabled = 0;
        joysticks_enabled = 0;
        ddraw_enabled = 0;
        ddraw_window_enabled = 0;
        cpu_check_enabled = 0;
        error_trap_enabled = 0;
    }
}

void ServiceExitRequest() {
    if (exit_requested.load() && HostIsMainThread()) f_do_exit();
}

// Called off the main thread, the first request sleeps here until the process ends, while a call
// made when an exit is already requested or running returns to its caller.
void f_do_exit() {
    if (!HostIsMainThread()) {
        // Only the main thread may tear down windows and SDL: hand the exit
        // over to it and keep this thread out of the way.
        if (exit_in_progress || exit_requested.exchange(true)) return;
        for (;;) HostSleep(1000);
    }
    // Stops a shut-down step that itself calls f_do_exit from starting the sequence again.
    if (exit_in_progress) return;
    exit_in_progress = 1;
    shutting_down = 1;

    f_log_msg("%s", "");
    f_log_msg("---- Exiting program");
    ShutdownSound();
    platform_hooks.close_network();
    // Both placements are taken before the settings are saved and while the windows still exist.
    if (GetDisplayKind() == 4) StoreMainWindowPlacement();
    SaveSpyWindowPlacement();
    // Skipped when the exit comes before the settings were loaded, so defaults do not replace
    // stored values.
    if (settings_loaded) SaveSystemSettings();
    ShutdownDisplay();
    f_remove_kbd_hook();
    if (SpyWindowExists()) {
        f_log_msg("SPY: Closing spy");
        CloseSpyWindowMessage();
    }
    DestroyMainMenuItems();
    f_log_msg("WIN: Closing window");
    DestroyMainWindowAndMenu();
    CloseSettingsKey();
    ReleaseSingleInstanceLock();
    CloseSpyWindow();
    FreeCommandLine();
    if (fobj_logf) {
        FileObject* f = fobj_logf;
        // Cleared before the destroy, so the global never points at a destroyed log file.
        fobj_logf = nullptr;
        f_fobj_destroy(f);
    }
    // Pool and log mutex go last, after the command line is freed and the last message is logged.
    DestroyMemoryPool();
    DestroyLogMutex();
    HostShutdown();
    HostExitProcess(process_exit_code);
}

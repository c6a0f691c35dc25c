// Program entry: the test switches of the environment, then the start-up of
// every subsystem in its order, the main program and the orderly exit.
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/frontend.h"
#include "host/host.h"
#include "net/net.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "platform/startup_hooks.h"
#include "program/startup.h"

namespace {

void SetPlacementDefaults() {
    window_placement = WindowPlacement{};
    window_placement.x = static_cast<int32_t>(0x80000000u);
    window_placement.y = static_cast<int32_t>(0x80000000u);
    window_placement.width = 320 + frame_width;
    window_placement.height = 240 + frame_height;
    window_placement.spy_left = window_placement.spy_top = static_cast<int32_t>(0x90000000u);
    window_placement.spy_right = window_placement.spy_bottom = static_cast<int32_t>(0x90000000u);
}

} // namespace

int WinMain(void* instance, void* prev_instance, const char* cmd_line, int show) {
    // The application-error window of a copy that crashed: nothing else runs.
    if (IsCrashDialogCommand(cmd_line)) return RunCrashDialog(cmd_line);

    // Where the game reads its data: installed, the data folder; in a build
    // folder, the program's own, which the main program makes the working
    // folder (not the folder it was started in).
    const std::string data = HostInstalledLayout() ? FilePathOf(kDataFiles, "Data.w7d")
                                                   : HostPathIn(HostProgramFolder(), "Data.w7d");
    int fd = HostOpenRead(data.c_str());
    if (fd >= 0) HostClose(fd);
    else HostMessageBox("Error", "Data files are missing.", kBoxIconError);

    const char* scroll = getenv("PELL2_HACK_SCROLL");
    if (scroll && atoi(scroll) != 0) config |= kConfigSmoothCamera;
    else config &= ~kConfigSmoothCamera;
    const char* ticks = getenv("PELL2_HACK_TICKS");
    if (ticks && atoi(ticks) != 0) config |= kConfigSlowTicks;
    else config &= ~kConfigSlowTicks;
    StartTestMode();

    return f_WinMain(instance, prev_instance, cmd_line, show);
}

int f_WinMain(void*, void*, const char* cmd_line, int) {
    f_create_splash();
    // Installed, the log goes to the player's state folder; "-log=<file>"
    // names a file of the start folder all the same. A path the buffer cannot
    // hold is not cut into another one: that log is not written.
    const std::string default_log = FilePathOf(kLogFiles, app_info.log_file_name);
    if (default_log.size() < sizeof log_fname) snprintf(log_fname, sizeof log_fname, "%s", default_log.c_str());
    else log_fname[0] = 0;
    HostMarkMainThread();
    CreateMemoryPool();
    StartMillisecondClock();
    CutPlatformSwitches(cmd_line);

    if (command_line && strstr(command_line, "/?")) {
        ShowCommandLineHelp();
        HostExitProcess(0);
    }

    CreateLogMutex();
    if (app_info.log_on) {
        // The state folder is made only for the log that goes there.
        if (default_log == log_fname) MakeFolderOf(kLogFiles);
        fobj_logf = f_fobj_create_1(log_fname);
    }

    char exe[260];
    HostGetModuleFileName(exe, sizeof exe);
    f_log_msg("LOG: BRACE (Build 98-194W), Executable: %s", exe);
    f_log_msg("LOG: %s version %s", app_info.title, app_info.version_text);
    if (HostInstalledLayout()) {
        f_log_msg("LOG: Data folder: %s", FolderOf(kDataFiles).c_str());
        f_log_msg("LOG: Settings folder: %s", FolderOf(kSettingsFiles).c_str());
        f_log_msg("LOG: Save games, high scores, macros and screenshots: %s", FolderOf(kSaveGameFiles).c_str());
        f_log_msg("LOG: Download cache: %s", FolderOf(kCacheFiles).c_str());
    }
    f_log_msg("%s", "");

    if (error_trap_enabled) InstallCrashHandler();

    if (!CheckDisplayDepth()) {
        HostMessageBox("", "This program requires a 256 color display mode.", kBoxIconError);
        HostExitProcess(2);
    }

    unsigned major = 0, minor = 0;
    HostGetSystemVersion(&major, &minor);
    f_log_msg("WIN: Running %s version %u.%u, Build %u", "an unknown operating system", major, minor, 0u);

    SeedRandom(0);
    if (!f_setup_kbd_hook()) f_log_msg_and_exit("Could not obtain keyboard hook!");
    InitIdleDeadlines();
    f_get_cpu_feats();
    RegisterWindowClassesAndMenu();
    SetPlacementDefaults();
    LoadSystemSettings();
    if (!CreateMainWindow()) return 0;
    DetectDisplay();
    StartSpyWindow();
    ClearJoystickStates();
    f_init_winsock();
    f_init_sound();

    f_log_msg("---- Starting execution: invoke MainProg()");
    f_log_msg("%s", "");
    MainProg();
    f_do_exit();
    return 0;
}

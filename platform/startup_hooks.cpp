// Stand-ins for the start-up steps whose own code is not in the program yet.
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "platform/platform.h"
#include "platform/startup_hooks.h"

void f_create_splash() {}
void DestroySplash() {}
bool CheckDisplayDepth() { return true; }
bool f_setup_kbd_hook() { return true; }
void f_remove_kbd_hook() {}
void InitIdleDeadlines() {}
void RegisterWindowClassesAndMenu() {}
bool CreateMainWindow() { return HostInitEvents(); }
void HideMainWindow() {}
void StoreMainWindowPlacement() {}
void DestroyMainMenuItems() {}
void DestroyMainWindowAndMenu() {}
void ClearJoystickStates() {}
void ComputeFrameSize() {}
void FitWindowToFrame() {}
void BuildMenuBar() {}

void ShowInternalErrorDialog(const char* message) {
    char text[1024];
    snprintf(text, sizeof text, "%s signaled the following internal error:\n\n%s", app_info.title, message);
    HostMessageBox(app_info.title, text, kBoxIconError);
}

void ShowCommandLineHelp() {
    char text[512];
    snprintf(text, sizeof text, "Usage: %s %s", app_info.program_name, app_info.usage_parameters);
    HostMessageBox(app_info.title, text, kBoxIconInformation);
}

void ShowRegistryErrorDialog() {
    const char* text =
        "There was a problem with the registry settings.\n\nSome of the registry settings were incorrect. "
        "The registry settings includes the last used video mode, window position, etc.\n\n"
        "The default settings have been restored.";
    HostMessageBox("Registry settings Error", text, kBoxIconInformation);
    // With no display the box only went to stderr: keep its text in the log too,
    // one log line per line of text.
    if (!HostIsHeadless()) return;
    for (const char* line = text; *line;) {
        const char* end = strchr(line, '\n');
        int length = end ? static_cast<int>(end - line) : static_cast<int>(strlen(line));
        if (length > 0) f_log_msg("%.*s", length, line);
        line += length + (end ? 1 : 0);
    }
}

void StartSpyWindow() {}
void SaveSpyWindowPlacement() {}
bool SpyWindowExists() { return false; }
void CloseSpyWindowMessage() {}
void CloseSpyWindow() {}
void f_init_sound() {}
void f_close_sound() {}

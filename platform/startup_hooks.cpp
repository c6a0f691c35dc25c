// Stand-ins for the start-up steps whose own code is not in the program yet.
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "platform/platform.h"
#include "platform/startup_hooks.h"

void f_create_splash() {}
void DestroySplash() {}
void DestroyMainMenuItems() {}
void BuildMenuBar() {}
void RemoveMenuBar() {}
int32_t MenuBarHeight() { return 0; }
intptr_t HandleMenuCommand(uintptr_t, intptr_t) { return 0; }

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

char main_window_title[128];
const uint8_t* caption_image = nullptr;
uint32_t caption_image_width = 0;

void SetWindowTitle(const char* text) { snprintf(main_window_title, sizeof main_window_title, "%s", text ? text : ""); }

void SetCaptionImage(const uint8_t* pixels, uint32_t width) {
    if (caption_image) f_free(const_cast<uint8_t*>(caption_image));
    caption_image = nullptr;
    caption_image_width = 0;
    if (!pixels || !width) return;
    auto* copy = static_cast<uint8_t*>(f_malloc(width * 128));
    if (!copy) return;
    memcpy(copy, pixels, width * 128);
    caption_image = copy;
    caption_image_width = width;
}

void StartSpyWindow() {}
void SaveSpyWindowPlacement() {}
bool SpyWindowExists() { return false; }
void CloseSpyWindowMessage() {}
void CloseSpyWindow() {}

int32_t ShowSoundDeviceBusyDialog() {
    // Until the dialog exists: its text, and Cancel.
    HostMessageBox("Sound Device Busy",
                   "The sound device is currently in use by another program.\n\nPlease close the program that is "
                   "using the sound device and press Retry or press Cancel to disable sound until the next time the "
                   "audio is started.",
                   kBoxIconNone);
    return 12;
}

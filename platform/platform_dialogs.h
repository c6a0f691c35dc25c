// The platform's own dialogs: out of memory, internal error, command-line
// help, settings store error, sound device busy, message boxes.
#pragma once
#include <cstddef>
#include <cstdint>

struct Dialog;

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

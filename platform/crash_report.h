// The crash handler's report and the application-error window it starts.
#pragma once
#include <cstddef>
#include <cstdint>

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

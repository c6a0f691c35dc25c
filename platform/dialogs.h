// Dialogs: templates of controls run by a procedure on the main thread.
#pragma once
#include <cstdint>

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

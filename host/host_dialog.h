// Dialog windows: a dialog is laid out from a template of controls placed in
// dialog units, as the game's dialog resources describe them, and drawn with
// the desktop's old grey look. While the main window is shown a dialog is
// drawn over the last frame there; otherwise it gets a small window of its own.
//
// A dialog never runs a loop of its own: the caller draws it once per pass of
// its modal loop (HostDrawDialog), and what the user does arrives as window
// messages for the dialog's window id in the ordinary queue:
//   WM_COMMAND  wParam = control id  a button was pressed or a check box toggled
//   WM_CLOSE                         the caption's close button or the window's close
//   WM_VSCROLL  lParam = control id  a slider was moved
// Key messages of the dialog's window arrive as for the main window.
// The keyboard works the dialog as the desktop's dialogs are worked: Tab and
// Shift+Tab move the focus among buttons, check boxes, radio buttons and
// sliders; Space presses the focused one; Return the focused push button or
// else the default one; Esc the Cancel button, or the close box without one;
// a letter with Alt (alone while a button has the focus) the control whose
// '&' marks it, several with one letter taking turns at the focus; arrows,
// Page Up/Down, Home and End move a focused slider (WM_VSCROLL), arrows step
// through a run of radio buttons.
//
// Texts are Windows-1252; they become UTF-8 here.
#pragma once
#include <cstdint>

#include "host/host.h"

enum HostControlKind : uint8_t {
    kControlButton,        // push button
    kControlDefaultButton, // push button pressed by Return, drawn with a heavier frame
    kControlCheckBox,      // toggles itself, then reports its id
    kControlText,          // left-aligned text, wrapped at words inside its rectangle
    kControlCentredText,
    kControlRightText,
    kControlHeading,       // one large bold line, centred
    kControlGroupBox,      // etched frame with its text in the top edge
    kControlEtchedLine,    // a horizontal etched line
    kControlLine,          // a black line or rectangle
    kControlIcon,          // one of the icons below
    kControlRadio,         // checks itself and clears the radio buttons next to it, then reports its id
    kControlVSlider,       // vertical slider with ticks on both sides; moving it reports WM_VSCROLL
};

// Control flags.
constexpr uint8_t kControlNoPrefix = 0x1; // '&' is shown as it is, not as a mnemonic
constexpr uint8_t kControlCancel = 0x2;   // Esc presses this button (so it does one with id 2)

enum HostIcon : uint8_t {
    kIconNone = 0,
    kIconInformation = 1,
    kIconMemory = 2,
    kIconError = 3,
    kIconSpeaker = 4, // sound effects audible
    kIconSpeakerSilent = 5,
    kIconMusic = 6, // music audible
    kIconMusicSilent = 7,
};

struct HostDialogControl {
    uint32_t id; // 0 for controls nobody talks to
    uint8_t kind;
    uint8_t flags;
    uint8_t icon;
    int16_t x, y, width, height; // dialog units
    const char* text;
};

struct HostDialogTemplate {
    const char* title;
    int16_t width, height; // client area in dialog units
    const HostDialogControl* controls;
    uint32_t control_count;
};

struct HostDialog;

// False when no dialog can be shown: no display (SDL's dummy driver, no
// desktop) or not the main thread. The caller then reports in words.
bool HostDialogsCanShow();
// Tests: show dialogs in windows even under SDL's dummy driver.
void HostForceDialogWindows(bool force);

// Opens a dialog with a caption of caption_height pixels above its client
// area; null when it cannot. The dialog is brought to the front.
HostDialog* HostOpenDialog(const HostDialogTemplate& dialog, int32_t caption_height);
void HostCloseDialog(HostDialog* dialog);
// The id its messages carry.
uint32_t HostDialogWindow(const HostDialog* dialog);
// True when it is drawn over the main window rather than in a window of its own.
bool HostDialogIsOverlay(const HostDialog* dialog);
// Outer width in pixels, the width its caption strip is rendered for.
int32_t HostDialogOuterWidth(const HostDialog* dialog);

// A new caption text (Windows-1252), for the plain caption and the desktop's name of its window.
void HostSetDialogTitle(HostDialog* dialog, const char* title);
// Dialogs in a window of their own are kept above every other window, such
// as a full-screen game that is stuck on a fault.
void HostSetDialogsOnTop(bool on_top);
void HostSetDialogText(HostDialog* dialog, uint32_t id, const char* text);
void HostSetDialogCheck(HostDialog* dialog, uint32_t id, bool checked);
bool HostGetDialogCheck(const HostDialog* dialog, uint32_t id);
void HostSetDialogIcon(HostDialog* dialog, uint32_t id, uint8_t icon);
// A slider's range, tick spacing (0: no ticks) and position; the top is the
// range's low end. While the user drags it the dialog gets WM_VSCROLL with
// lParam = the slider's id, and the position is read back here.
void HostSetDialogSlider(HostDialog* dialog, uint32_t id, int32_t low, int32_t high, int32_t tick_spacing,
                         int32_t position);
int32_t HostGetDialogSlider(const HostDialog* dialog, uint32_t id);

// The caption strip: rows_per_half rows of the inactive caption, then as many
// of the active one, width pixels each (0x00RRGGBB); copied. The close button
// lies in [close_left, close_right) of every row. Without a strip the dialog
// draws a plain caption.
void HostSetDialogCaption(HostDialog* dialog, const uint32_t* pixels, int32_t width, int32_t rows_per_half,
                          int32_t close_left, int32_t close_right);

// Draws one frame and turns what the user did since the last one into messages.
void HostDrawDialog(HostDialog* dialog);

// Draws text into 0x00RRGGBB pixels with the desktop's caption font, blended
// over what is there; the top of the text's line is at y. Clipped to the block.
void HostDrawCaptionText(uint32_t* pixels, int32_t pitch, int32_t rows, int32_t x, int32_t y, const char* text,
                         uint32_t rgb);

// The main window's menu bar, drawn above the game's frame in the windowed
// style. The game hands over the whole bar as a flat list; what the user does
// with it arrives as window messages for the main window:
//   WM_ENTERMENULOOP, then WM_INITMENU   a menu opened (the game rebuilds the bar)
//   WM_COMMAND  wParam = item id         an item was chosen
//   WM_EXITMENULOOP                      the last menu closed
// The mouse opens it, and so does the keyboard through the default window
// procedure (HostDefWindowProc): F10 or Alt alone select the first title, Alt
// with a title's mnemonic opens that popup.
// Texts are Windows-1252 with '&' marking the mnemonic and "&&" showing one '&'.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum HostMenuItemKind : uint8_t {
    kHostMenuPopup,     // opens a menu; the items up to the matching kHostMenuPopupEnd go into it
    kHostMenuPopupEnd,
    kHostMenuSeparator,
    kHostMenuCommand,
};

// HostMenuItem state bits.
constexpr uint8_t kHostMenuGreyed = 0x1;
constexpr uint8_t kHostMenuChecked = 0x2;
constexpr uint8_t kHostMenuRadio = 0x4; // a check drawn as a bullet

struct HostMenuItem {
    uint8_t kind;
    uint8_t state;
    uint32_t id;
    std::string text;
};

// The bar's height in pixels, the height of the desktop's one-line menu bar.
constexpr int32_t kHostMenuBarHeight = 19;

// Shows the bar with these items (replacing the last ones from the next frame on).
void HostSetMenuBar(const std::vector<HostMenuItem>& items);
// Takes the bar off the window; it keeps no items.
void HostRemoveMenuBar();
// kHostMenuBarHeight while the bar is shown, else 0.
int32_t HostMenuBarShownHeight();
// While a menu of the bar is open its loop takes the main window's key and
// character messages before the window procedure does: true for a message
// it took (the message pump then dispatches it no further).
struct HostMessage;
bool HostMenuBarTakesMessage(const HostMessage& message);
// What the keyboard has selected: "Title" while a title is selected,
// "Title > Entry" while its popup is open (texts as shown, Windows-1252
// turned to UTF-8), "Title > " with no entry highlighted, "" when the
// keyboard is not using the bar.
std::string HostMenuKeySelection();
// The text as the bar shows it: '&' marks taken out, "&&" made one '&'.
std::string HostMenuDisplayText(const char* text);

// Opens a document or web page with the desktop's opener (xdg-open). A target
// with "://" is passed as it is; any other is a game path of the working
// folder, which must exist. False when nothing could be started.
bool HostOpenDocument(const char* target);
// The window's close request came (taken in the order of the key messages):
// an Alt held through it is not Alt alone. A window manager that takes
// Alt+F4 for itself shows the game Alt alone, whose release would otherwise
// put the keys on the menu bar under the game's question.
void HostMenuBarCloseRequested();
// True, with its target, when an opener HostOpenDocument started has since
// ended in failure (nothing to open that kind of file with, say); once each.
bool HostTakeDocumentOpenFailure(std::string* target);

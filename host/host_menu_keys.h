// The menu bar worked from the keyboard, as the desktop's menu loop works it:
// a title of the bar is selected, or its popup is open with one entry
// highlighted. Only the state and the keys; host_menu_bar.cpp draws it and
// turns its results into window messages.
#pragma once
#include <cstdint>
#include <vector>

#include "host/host_menu.h"

// The mnemonic of a menu text: the character after a single '&', in lower
// case; 0 for a text without one.
uint8_t HostMenuMnemonic(const char* text);

struct HostMenuKeyResult {
    bool ended;       // the menu loop is over
    uint32_t command; // the id of the item chosen, 0 for none
};

// Positions are kept as the title's place on the bar and the entry's place in
// its popup, so a rebuild of the items while the menu is open keeps them.
class HostMenuKeyboard {
public:
    // Character 0 selects the bar's first title (F10, Alt alone); a character
    // opens the popup whose title has it as mnemonic, with its first entry
    // highlighted. False, and nothing started, when no title answers.
    bool Start(const std::vector<HostMenuItem>& items, uint8_t character);
    // One key or character message of the main window while the loop runs:
    // arrows move, Return opens or chooses, a typed character (WM_CHAR,
    // WM_SYSCHAR; vk holds it) opens a title or picks an entry by its
    // mnemonic, Esc closes the popup and then the loop, F10 or Alt pressed
    // and released alone end the loop. Greyed items are highlighted but never
    // chosen.
    HostMenuKeyResult Key(const std::vector<HostMenuItem>& items, uint32_t message, uint32_t vk, uint32_t flags);
    void End();

    bool Active() const { return active_; }
    bool Open() const { return active_ && open_; }
    // Index into items of the selected title and of the highlighted entry; -1 for none.
    int SelectedTitle(const std::vector<HostMenuItem>& items) const;
    int HighlightedEntry(const std::vector<HostMenuItem>& items) const;

private:
    void OpenTitle(const std::vector<HostMenuItem>& items, bool last_entry);
    HostMenuKeyResult Choose(const std::vector<HostMenuItem>& items);
    HostMenuKeyResult Letter(const std::vector<HostMenuItem>& items, uint8_t letter);

    bool active_ = false;
    bool open_ = false;
    bool alt_armed_ = false; // Alt went down inside the loop with nothing after it
    int title_ = 0;          // place of the title on the bar
    int entry_ = -1;         // place of the entry in its popup, -1 for none
};

// The bar's titles (popups at the top level) and the entries of one popup, as
// indexes into items.
std::vector<int> HostMenuTitles(const std::vector<HostMenuItem>& items);
std::vector<int> HostMenuEntries(const std::vector<HostMenuItem>& items, int title);

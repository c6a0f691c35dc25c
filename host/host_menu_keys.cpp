// The keys of the menu loop: which title is selected, which entry of its
// popup is highlighted, and what a key does to them.
#include "host/host_menu_keys.h"

#include "host/host.h"

namespace {

// Turns keyboard messages into moves over a flat item list in which popups are nested by start and
// end markers. Start begins the loop, Key then takes the messages one by one and passes characters
// to Letter and Return to Choose, and End resets the state. The object stores places, not item
// indexes, and works out the title and entry lists again from the items passed to each call. A
// caller therefore has to pass the current items every time, and a place may lie past the end of a
// list that has shrunk.
constexpr uint32_t kVkReturn = 0x0D, kVkMenu = 0x12, kVkEscape = 0x1B, kVkF10 = 0x79;
constexpr uint32_t kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;

// Folds ASCII letters only; bytes from 0x80 up pass unchanged, so accented mnemonics match only in
// the same case.
uint8_t Lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c - 'A' + 'a') : c; }

bool Selectable(const HostMenuItem& item) { return item.kind != kHostMenuSeparator; }

// The next selectable entry from place `from`, stepping by step (+1 or -1) and
// wrapping; from -1 the walk starts at the first (or last) entry.
int Step(const std::vector<HostMenuItem>& items, const std::vector<int>& entries, int from, int step) {
    const int n = static_cast<int>(entries.size());
    if (n == 0) return -1;
    int at = from < 0 ? (step > 0 ? -1 : n) : from;
    // At most n steps, so the walk comes back to the starting entry last: a lone selectable entry
    // stays highlighted, and a popup of separators alone gives -1.
    for (int i = 0; i < n; ++i) {
        // The remainder of a negative number is negative in C++, hence the second one: with n = 3,
        // going up from 0 gives -1, then 2.
        at = ((at + step) % n + n) % n;
        if (Selectable(items[static_cast<size_t>(entries[static_cast<size_t>(at)])])) return at;
    }
    return -1;
}

} // namespace

uint8_t HostMenuMnemonic(const char* text) {
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p != '&') continue;
        // A doubled '&' stands for a literal one and both are skipped, so "A && B&x" yields 'x'.
        if (p[1] == '&') {
            ++p;
            continue;
        }
        // A '&' at the very end yields the terminator, 0, the same as no mnemonic.
        return Lower(static_cast<uint8_t>(p[1]));
    }
    return 0;
}

std::vector<int> HostMenuTitles(const std::vector<HostMenuItem>& items) {
    std::vector<int> titles;
    int depth = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind == kHostMenuPopup) {
            if (depth == 0) titles.push_back(static_cast<int>(i));
            // Popups inside a popup only raise the depth, so they are not taken for titles of the
            // bar.
            ++depth;
        } else if (items[i].kind == kHostMenuPopupEnd && depth > 0) {
            --depth;
        }
    }
    return titles;
}

// Lists the direct children only. For popup, command, popup, command, end, command, end (0 to 6),
// title 0 gives 1, 2 and 5: the inner popup counts as an entry, its command 3 does not. A title of
// -1, as SelectedTitle may return, gives an empty list.
std::vector<int> HostMenuEntries(const std::vector<HostMenuItem>& items, int title) {
    std::vector<int> entries;
    if (title < 0 || static_cast<size_t>(title) >= items.size()) return entries;
    if (items[static_cast<size_t>(title)].kind != kHostMenuPopup) return entries;
    int depth = 0;
    for (size_t i = static_cast<size_t>(title) + 1; i < items.size(); ++i) {
        const HostMenuItem& item = items[i];
        if (item.kind == kHostMenuPopupEnd) {
            if (depth == 0) break;
            --depth;
            continue;
        }
        if (depth == 0) entries.push_back(static_cast<int>(i));
        if (item.kind == kHostMenuPopup) ++depth;
    }
    return entries;
}

bool HostMenuKeyboard::Start(const std::vector<HostMenuItem>& items, uint8_t character) {
    const std::vector<int> titles = HostMenuTitles(items);
    if (titles.empty()) return false;
    int title = 0;
    if (character) {
        title = -1;
        for (size_t i = 0; i < titles.size() && title < 0; ++i)
            if (HostMenuMnemonic(items[static_cast<size_t>(titles[i])].text.c_str()) == Lower(character))
                title = static_cast<int>(i);
        // Leaves before any member is written, so a failed start keeps the previous state.
        if (title < 0) return false;
    }
    active_ = true;
    open_ = false;
    alt_armed_ = false;
    title_ = title;
    entry_ = -1;
    // Must follow the assignments above: OpenTitle goes through SelectedTitle, which answers -1
    // while active_ is false.
    if (character) OpenTitle(items, false);
    return true;
}

void HostMenuKeyboard::End() {
    active_ = open_ = alt_armed_ = false;
    title_ = 0;
    entry_ = -1;
}

int HostMenuKeyboard::SelectedTitle(const std::vector<HostMenuItem>& items) const {
    if (!active_) return -1;
    const std::vector<int> titles = HostMenuTitles(items);
    if (titles.empty()) return -1;
    // If the bar has shrunk below the stored place, its last title stands in; title_ itself is
    // left alone here.
    return titles[static_cast<size_t>(title_) < titles.size() ? static_cast<size_t>(title_) : titles.size() - 1];
}

int HostMenuKeyboard::HighlightedEntry(const std::vector<HostMenuItem>& items) const {
    if (!active_ || !open_ || entry_ < 0) return -1;
    const std::vector<int> entries = HostMenuEntries(items, SelectedTitle(items));
    return static_cast<size_t>(entry_) < entries.size() ? entries[static_cast<size_t>(entry_)] : -1;
}

void HostMenuKeyboard::OpenTitle(const std::vector<HostMenuItem>& items, bool last_entry) {
    open_ = true;
    // A popup with nothing selectable still opens, with entry_ at -1.
    entry_ = Step(items, HostMenuEntries(items, SelectedTitle(items)), -1, last_entry ? -1 : 1);
}

HostMenuKeyResult HostMenuKeyboard::Choose(const std::vector<HostMenuItem>& items) {
    const int at = HighlightedEntry(items);
    if (at < 0) return {false, 0};
    const HostMenuItem& item = items[static_cast<size_t>(at)];
    // A greyed entry or a nested popup leaves the loop running and the popup open.
    if (item.kind != kHostMenuCommand || (item.state & kHostMenuGreyed)) return {false, 0};
    End();
    return {true, item.id};
}

// Expects the letter already in lower case and not 0, since 0 would match texts without a
// mnemonic; Key sees to both.
HostMenuKeyResult HostMenuKeyboard::Letter(const std::vector<HostMenuItem>& items, uint8_t letter) {
    if (!open_) {
        const std::vector<int> titles = HostMenuTitles(items);
        for (size_t i = 0; i < titles.size(); ++i) {
            if (HostMenuMnemonic(items[static_cast<size_t>(titles[i])].text.c_str()) != letter) continue;
            title_ = static_cast<int>(i);
            OpenTitle(items, false);
            break;
        }
        return {false, 0};
    }
    // One entry with the letter is chosen; several take turns being highlighted.
    const std::vector<int> entries = HostMenuEntries(items, SelectedTitle(items));
    const int n = static_cast<int>(entries.size());
    int first = -1, next = -1, count = 0;
    for (int i = 0; i < n; ++i) {
        const HostMenuItem& item = items[static_cast<size_t>(entries[static_cast<size_t>(i)])];
        if (!Selectable(item) || HostMenuMnemonic(item.text.c_str()) != letter) continue;
        ++count;
        if (first < 0) first = i;
        if (next < 0 && i > entry_) next = i;
    }
    if (count == 0) return {false, 0};
    // With matches at 0, 2 and 5, entry 2 moves on to 5, and from 5 none is later, so it wraps to
    // 0.
    entry_ = next >= 0 ? next : first;
    return count == 1 ? Choose(items) : HostMenuKeyResult{false, 0};
}

HostMenuKeyResult HostMenuKeyboard::Key(const std::vector<HostMenuItem>& items, uint32_t message, uint32_t vk,
                                        uint32_t flags) {
    if (!active_) return {false, 0};
    vk &= 0xFF;
    if (message == WM_KEYUP || message == WM_SYSKEYUP) {
        // The release of the Alt that was already down at Start does not end the loop, because
        // Start clears alt_armed_.
        if (vk == kVkMenu && alt_armed_) {
            End();
            return {true, 0};
        }
        return {false, 0};
    }
    // Mnemonics are typed characters, as the keyboard's layout gives them.
    if (message == WM_CHAR || message == WM_SYSCHAR) {
        alt_armed_ = false;
        const uint8_t c = Lower(static_cast<uint8_t>(vk));
        // Control characters and the space are dropped here; Return and Esc act through their
        // key-down messages instead.
        return c > ' ' ? Letter(items, c) : HostMenuKeyResult{false, 0};
    }
    if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) return {false, 0};
    if (vk == kVkMenu) {
        // Auto-repeat of a held Alt has the previous-state flag set and must not arm it again
        // after another key has disarmed it.
        if (!(flags & kKeyFlagPrevious)) alt_armed_ = true;
        return {false, 0};
    }
    alt_armed_ = false;
    const int titles = static_cast<int>(HostMenuTitles(items).size());
    // The items may have lost all their titles since the last key; ending here also keeps the
    // remainder by titles below from dividing by zero.
    if (titles == 0) {
        End();
        return {true, 0};
    }
    if (title_ >= titles) title_ = titles - 1;
    switch (vk) {
    case kVkF10: End(); return {true, 0};
    case kVkEscape:
        if (!open_) {
            End();
            return {true, 0};
        }
        open_ = false;
        entry_ = -1;
        return {false, 0};
    case kVkLeft:
    case kVkRight:
        // Left adds titles - 1 rather than subtracting 1, which keeps the sum from going negative:
        // of 3 titles, 0 goes to (0 + 2) % 3 = 2.
        title_ = (title_ + (vk == kVkRight ? 1 : titles - 1)) % titles;
        if (open_) OpenTitle(items, false);
        return {false, 0};
    case kVkUp:
    case kVkDown: {
        const int step = vk == kVkDown ? 1 : -1;
        // On a closed title, Down opens the popup at its first selectable entry and Up at its
        // last.
        if (!open_) OpenTitle(items, step < 0);
        else entry_ = Step(items, HostMenuEntries(items, SelectedTitle(items)), entry_, step);
        return {false, 0};
    }
    case kVkReturn:
        if (!open_) {
            OpenTitle(items, false);
            return {false, 0};
        }
        return Choose(items);
    default: return {false, 0};
    }
}

// Puts the menu table and the menu update callback back as the test found
// them. The game's start installs a callback that greys and checks entries
// whenever a window display builds its bar, so a test that leaves either
// changed would change the table under every later test that opens a display.
#pragma once
#include <cstring>

#include "platform/platform.h"

class MenuTableGuard {
public:
    MenuTableGuard() : callback_(menu_update_callback) { memcpy(saved_, menu_table, sizeof saved_); }
    ~MenuTableGuard() {
        memcpy(menu_table, saved_, sizeof saved_);
        menu_update_callback = callback_;
    }
    MenuTableGuard(const MenuTableGuard&) = delete;
    MenuTableGuard& operator=(const MenuTableGuard&) = delete;

private:
    MenuEntry saved_[kMenuEntryCount];
    MenuUpdateCallback callback_;
};

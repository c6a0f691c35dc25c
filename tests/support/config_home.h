// Points the settings store at a folder of the test's own through
// XDG_CONFIG_HOME and puts the variable back afterwards. The store is closed
// at both ends so that no key opened in one folder is written in another.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/platform.h"

class ScopedConfigHome {
public:
    explicit ScopedConfigHome(const std::filesystem::path& dir) {
        const char* old = getenv("XDG_CONFIG_HOME");
        had_old_ = old != nullptr;
        if (old) old_ = old;
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        CloseSettingsKey();
    }
    ~ScopedConfigHome() {
        CloseSettingsKey();
        if (had_old_) setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }
    ScopedConfigHome(const ScopedConfigHome&) = delete;
    ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

private:
    bool had_old_ = false;
    std::string old_;
};

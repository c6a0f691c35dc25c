// Tests of language files: the files live in the test's own work folder and
// the settings store in a fresh config folder there, so the stored language
// choice is the test's own and is put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "resources/resources.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/work_folder.h"

class LanguageFolderTest : public ::testing::Test {
protected:
    explicit LanguageFolderTest(const char* folder) : folder_(folder) {}

    void SetUp() override {
        CreateMemoryPool();
        const char* xdg = getenv("XDG_CONFIG_HOME");
        saved_xdg_ = xdg ? xdg : "";
        had_xdg_ = xdg != nullptr;
        setenv("XDG_CONFIG_HOME", (folder_.path() / "config").c_str(), 1);
        CloseSettingsKey();
        saved_registry_enabled_ = registry_enabled;
        registry_enabled = 1;
    }
    void TearDown() override {
        UnloadLanguageFile();
        CloseSettingsKey();
        registry_enabled = saved_registry_enabled_;
        if (had_xdg_) setenv("XDG_CONFIG_HOME", saved_xdg_.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        DestroyMemoryPool();
    }

    FatalCatcher catcher_;
    ScopedWorkFolder folder_;

private:
    std::string saved_xdg_;
    bool had_xdg_ = false;
    uint8_t saved_registry_enabled_ = 1;
};

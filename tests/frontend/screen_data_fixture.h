// A front-end screen run in-process: the dummy display, the demo data
// library and the menu font in a fresh folder, the stepped clock, and input
// scripts fed one action per presented frame.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/work_folder.h"
#include "tools/demo/anims_art.h"
#include "tools/demo/media_parts.h"
#include "tools/writer.h"

// Gives each test the libraries and display a screen needs, and puts the globals it touches back
// afterwards. SetUp writes both libraries into a folder of the test's own, hands the animation
// bytes over directly as well, and then resets the game resources. Both libraries are built once
// and shared by reference between tests, so they must stay unchanged. TearDown drops the input
// script first and closes the libraries before it lets the folder go.
class ScreenDataTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        StepClock(1);
        HostSetPresenter(&shown_);
        folder_.emplace(std::string("screen_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        CloseDataLibrary();
        CloseAnimationLibrary();
        folder_->Write(kDataLibraryName, DataLibrary());
        folder_->Write(kAnimLibraryName, FontLibrary());
        AcceptAnimationLibrary(FontLibrary().data(), FontLibrary().size());
        ResetGameResources();
        // Only the pointers are kept, not the text; TearDown puts the same pointers back.
        saved_texts_[0] = language_strings[154];
        saved_texts_[1] = language_strings[155];
        language_strings[154] = "New high score!";
        language_strings[155] = "Enter your name";
        quit_requested = 0;
    }
    void TearDown() override {
        HostSetTestScript({});
        ResetGameResources();
        CloseDataLibrary();
        CloseAnimationLibrary();
        folder_.reset();
        language_strings[154] = saved_texts_[0];
        language_strings[155] = saved_texts_[1];
        quit_requested = 0;
        ScreenTest::TearDown();
    }

    // Every resource of the demo's "Data.w7d".
    static const Bytes& DataLibrary() {
        // Built on the first call and reused by later tests. The lambda returns a value, so it
        // can't use a fatal assertion; a failed build is reported and whatever bytes were made are
        // returned.
        static const Bytes library = [] {
            std::vector<LibraryResource> resources;
            std::vector<LibraryAlias> aliases;
            demo_media::BuildLibraryResources(&resources, &aliases);
            Bytes out;
            std::string error;
            EXPECT_TRUE(BuildDataLibrary(resources, aliases, &out, &error)) << error;
            return out;
        }();
        return library;
    }
    // An animation library holding only the demo's MENUFONT.
    static const Bytes& FontLibrary() {
        static const Bytes library = [] {
            auto source = std::make_unique<AnimLibrarySource>();
            source->sets[61] = demo_anims::BuildMenuFontSet();
            Bytes out;
            std::string error;
            EXPECT_TRUE(BuildAnimationLibrary(*source, &out, &error)) << error;
            return out;
        }();
        return library;
    }

    // The assertion leaves only this function: after a script that doesn't parse, the calling test
    // goes on with no new script set.
    static void RunScript(const std::string& text) {
        std::vector<HostScriptAction> actions;
        uint32_t bad_line = 0;
        std::string bad_text;
        ASSERT_TRUE(HostParseTestScript(text.data(), text.size(), &actions, &bad_line, &bad_text))
            << bad_line << ": " << bad_text;
        HostSetTestScript(std::move(actions));
    }

    // The host is given this object's address in SetUp.
    KeptFramePresenter shown_;
    std::optional<ScopedWorkFolder> folder_;
    const char* saved_texts_[2] = {};
};

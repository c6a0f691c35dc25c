// Menu screens run in-process on a 320 x 200 window on the stepped clock, with
// a settings store of the test's own in a fresh folder, driven by an input
// script that ends with the window's close request, so every screen unwinds
// in the end.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "game/network_game.h"
#include "host/host.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/render/game_display_fixture.h"
#include "tests/support/config_home.h"
#include "tests/support/work_folder.h"

// Asks the program to quit once a test has run too many frames, so that a
// script that lost its step fails the test instead of hanging it.
class FrameLimitPresenter : public RecordingPresenter {
public:
    bool Present(const HostFrame& frame) override {
        if (++frames > kFrameLimit) quit_requested = 1;
        return RecordingPresenter::Present(frame);
    }
    static constexpr uint32_t kFrameLimit = 4000;
    uint32_t frames = 0;
};

class ScreenRunTest : public GameDisplayTest {
protected:
    void SetUp() override {
        GameDisplayTest::SetUp();
        HostSetPresenter(&limiter_);
        CreateMemoryPool();
        saved_sound_ = sound_enabled;
        sound_enabled = 0;
        HostMarkMainThread();
        test_mode = 1;
        HostUseSteppedClock(5);
        StartMillisecondClock();
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_.emplace(std::string(test->test_suite_name()) + "_" + test->name());
        config_.emplace(folder_->path() / "config");
        ASSERT_TRUE(Set(kDisplayAnyWindowed, 320, 200, 8));
        is_server = 0;
        safe_mode = 0;
        quit_requested = 0;
    }
    void TearDown() override {
        HostSetTestScript({});
        EXPECT_LE(limiter_.frames, FrameLimitPresenter::kFrameLimit) << "the script lost its step";
        config_.reset();
        folder_.reset();
        DestroyMemoryPool();
        test_mode = 0;
        sound_enabled = saved_sound_;
        GameDisplayTest::TearDown();
    }

    static void Script(const std::string& text) {
        std::vector<HostScriptAction> actions;
        uint32_t line = 0;
        std::string bad;
        const std::string whole = text + "\nwait 2\nquit\n";
        ASSERT_TRUE(HostParseTestScript(whole.data(), whole.size(), &actions, &line, &bad)) << line << ": " << bad;
        HostSetTestScript(actions);
    }

    // The screens entered, in order, from the log's trace lines.
    std::vector<std::string> Screens() const {
        std::vector<std::string> names;
        for (const std::string& line : video_lines) {
            const size_t at = line.find("TEST: screen ");
            if (at != std::string::npos) names.push_back(line.substr(at + 13));
        }
        return names;
    }

    FrameLimitPresenter limiter_;
    std::optional<ScopedWorkFolder> folder_;
    std::optional<ScopedConfigHome> config_;
    uint8_t saved_sound_ = 0;
};

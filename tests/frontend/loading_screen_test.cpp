// The loading screen in-process with the build's data set: the texts drawn
// into the picture, the blinking block of a client's wait, the download bar,
// and everything freed at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/play_sequence.h"
#include "frontend/screens.h"
#include "game/game_state.h"
#include "host/host.h"
#include "net/net_records.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/render/game_display_fixture.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/work_folder.h"

namespace {

namespace fs = std::filesystem;

// The last presented 8-bit frame, with questions about its black pixels.
class KeepFramePresenter : public KeptFramePresenter {
public:
    // Every pixel of the rectangle is 0.
    bool Black(uint32_t x, uint32_t y, uint32_t w, uint32_t h) const {
        for (uint32_t r = y; r < y + h; ++r)
            for (uint32_t c = x; c < x + w; ++c)
                if (pixels[size_t(r) * width + c] != 0) return false;
        return true;
    }
    bool AnyBlack(uint32_t x, uint32_t y, uint32_t w, uint32_t h) const {
        for (uint32_t r = y; r < y + h; ++r)
            for (uint32_t c = x; c < x + w; ++c)
                if (pixels[size_t(r) * width + c] == 0) return true;
        return false;
    }
};

struct TextCall {
    int32_t x, y;
    std::string text;
};
std::vector<TextCall> texts;

class LoadingScreen : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        saved_safe_ = safe_mode;
        safe_mode = 0;
        HostSetPresenter(&shown_);
        folder_.emplace("loading_screen");
        const fs::path build = fs::path(PELL2_EXE).parent_path();
        for (const char* file : {"Data.w7d", "Anims.w7a", "Demo1.w7l"}) {
            std::error_code error;
            fs::create_hard_link(build / file, folder_->path() / file, error);
            if (error) fs::copy_file(build / file, folder_->path() / file);
        }
        // The build's own library passes the check.
        Bytes anims;
        std::string error;
        ASSERT_TRUE(ReadFileBytes("Anims.w7a", &anims, &error)) << error;
        ASSERT_TRUE(AcceptAnimationLibrary(anims.data(), anims.size()));
        ASSERT_TRUE(Set(kDisplayAnyWindowed, 640, 480, 8));
        texts.clear();
        text_call_observer = [](const char*, int32_t x, int32_t y, const char* text, int32_t) {
            texts.push_back({x, y, text});
        };
        local_client.download_chunks = 0;
        local_client.download_received = 0;
        saved_level_ = level_state;
    }
    void TearDown() override {
        text_call_observer = nullptr;
        EndLoadingScreen();
        ResetGameResources();
        CloseAnimationLibrary();
        CloseDataLibrary();
        folder_.reset();
        safe_mode = saved_safe_;
        local_client.download_chunks = 0;
        local_client.download_received = 0;
        level_state = saved_level_;
        ScreenTest::TearDown();
    }

    KeepFramePresenter shown_;
    std::optional<ScopedWorkFolder> folder_;
    uint8_t saved_safe_ = 0;
    LevelState saved_level_;
};

TEST_F(LoadingScreen, ALevelLoadShowsItsTitle) {
    strcpy(level_state.current_level_file, "Demo1.w7l");
    ShowLoadingScreen(0);
    EXPECT_STREQ(loading_title, "Demo Meadow");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].x, kTextCentred);
    EXPECT_EQ(texts[0].y, 280);
    EXPECT_EQ(texts[1].y, 340);
    EXPECT_EQ(texts[1].text, "Demo Meadow");
    EXPECT_GE(shown_.frames, 1u);
    EXPECT_EQ(shown_.width, 640u);
    // The letters were drawn into the picture: its rows of the title differ
    // from the same picture loaded afresh.
    ASSERT_NE(menu_picture, nullptr);
    const std::vector<uint8_t> drawn(menu_picture_view.pixels, menu_picture_view.pixels + 640 * 480);
    LoadMenuPicture("Picture.Loading");
    const std::vector<uint8_t> plain(menu_picture_view.pixels, menu_picture_view.pixels + 640 * 480);
    EXPECT_NE(std::vector<uint8_t>(drawn.begin() + 330 * 640, drawn.begin() + 380 * 640),
              std::vector<uint8_t>(plain.begin() + 330 * 640, plain.begin() + 380 * 640));
    // The blitter slot the letters took is the game's own again.
    EXPECT_NE(sprite_blitters[kBlitPlain], &DrawLoadingLetter);
}

// Waiting: the block in the middle blinks with each redraw; nothing else
// on the screen is black where it goes.
TEST_F(LoadingScreen, AWaitBlinksABlockAndADownloadGrowsABar) {
    // -safe: no periodic redraw of its own comes between the test's.
    safe_mode = 1;
    ShowLoadingScreen(1);
    EXPECT_STREQ(loading_title, "");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].y, 340);
    const uint32_t top = 480 - 4 * 24, rows = 24;
    loading_tick_count = 0;
    LoadingScreenTick(0, 0);
    EXPECT_FALSE(shown_.AnyBlack(300, top, 40, rows));
    LoadingScreenTick(0, 0);
    EXPECT_TRUE(shown_.Black(300, top, 40, rows));
    EXPECT_FALSE(shown_.AnyBlack(280, top, 20, rows));
    EXPECT_EQ(loading_tick_count, 2u);
    EndLoadingScreen();

    ShowLoadingScreen(2);
    local_client.download_chunks = 10;
    local_client.download_received = 620;
    LoadingScreenTick(0, 0);
    // Half the bytes: a quarter of the width, from a quarter on.
    EXPECT_TRUE(shown_.Black(160, top, 160, rows));
    EXPECT_FALSE(shown_.AnyBlack(320, top, 20, rows));
    local_client.download_received = 5000;
    LoadingScreenTick(0, 0);
    EXPECT_TRUE(shown_.Black(160, top, 320, rows));
    EXPECT_FALSE(shown_.AnyBlack(480, top, 20, rows));

    EndLoadingScreen();
    EXPECT_EQ(menu_picture, nullptr);
    EXPECT_EQ(menu_work_buffer, nullptr);
    // After the end a redraw draws nothing.
    const uint32_t frames = shown_.frames;
    LoadingScreenTick(0, 0);
    EXPECT_EQ(shown_.frames, frames);
}

} // namespace

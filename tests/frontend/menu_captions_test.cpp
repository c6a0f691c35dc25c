// The menus' captions in the demo's menu font keep whole on every screen
// size: the title line at the bottom right keeps its descenders ("Setup"
// its p) and the main menu's version text at the bottom left its first
// digit, however their waves move them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/main_menu.h"
#include "tests/frontend/screen_data_fixture.h"
#include "tests/support/test_frame.h"

namespace {

struct CaptionCall {
    std::string call, text;
    int32_t x, y, font;
};
std::vector<CaptionCall> caption_calls;

void RecordCaption(const char* call, int32_t x, int32_t y, const char* text, int32_t font) {
    caption_calls.push_back({call, text ? text : "", x, y, font});
}

// The wave moves a caption this far either way (divisor 0x8000).
constexpr int32_t kCaptionWave = 2;

class MenuCaptions : public ScreenDataTest {
protected:
    void SetUp() override {
        ScreenDataTest::SetUp();
        LoadAnimationSet(61, 0);
        text_call_observer = RecordCaption;
    }
    void TearDown() override {
        text_call_observer = nullptr;
        ScreenDataTest::TearDown();
    }
    // The call drawn, alone and still, on a frame as wide as the screen and
    // taller than it: the rows and columns its letters cover.
    static void Covered(const CaptionCall& c, int32_t w, int32_t h, int32_t* left, int32_t* right, int32_t* bottom) {
        TestFrame frame(w, h + 40, 8);
        frame.Install();
        frame.Fill(0);
        render_target.wSrc = w; // aligned as on the screen
        text_call_observer = nullptr;
        DrawText(c.x, c.y, c.text.c_str(), c.font);
        text_call_observer = RecordCaption;
        *left = w, *right = -1, *bottom = -1;
        for (int32_t y = 0; y < h + 40; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (frame.Get(x, y)) *left = std::min(*left, x), *right = std::max(*right, x), *bottom = std::max(*bottom, y);
    }
};

const std::pair<int32_t, int32_t> kCaptionScreens[] = {{320, 200}, {320, 240}, {400, 300}, {512, 384},
                                                {640, 400}, {640, 480}, {800, 600}};

TEST_F(MenuCaptions, TheTitleLineKeepsItsDescendersOnEveryScreen) {
    for (const auto& [w, h] : kCaptionScreens) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        ASSERT_TRUE(Set(kDisplayAnyWindowed, w, h, 8));
        caption_calls.clear();
        DrawMenuTitle("Setup");
        ASSERT_EQ(caption_calls.size(), 1u);
        int32_t left, right, bottom;
        Covered(caption_calls[0], w, h, &left, &right, &bottom);
        ASSERT_GE(right, 0);
        EXPECT_LT(bottom + kCaptionWave, h) << "the p of Setup cut by the bottom edge";
        EXPECT_LT(right + kCaptionWave, w);
    }
}

TEST_F(MenuCaptions, TheVersionKeepsItsFirstDigitOnEveryScreen) {
    LoadMenuTextures();
    LoadMenuPalette();
    for (const auto& [w, h] : kCaptionScreens) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        ASSERT_TRUE(Set(kDisplayAnyWindowed, w, h, 8));
        caption_calls.clear();
        DrawMainMenu();
        const auto version = std::find_if(caption_calls.begin(), caption_calls.end(), [](const CaptionCall& c) { return c.text == kVersionText; });
        ASSERT_NE(version, caption_calls.end());
        int32_t left, right, bottom;
        Covered(*version, w, h, &left, &right, &bottom);
        ASSERT_GE(right, 0);
        EXPECT_GE(left - kCaptionWave, 0) << "the 1 of 1.23 cut by the left edge";
        EXPECT_LT(bottom + kCaptionWave, h);
    }
}

} // namespace

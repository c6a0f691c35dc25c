/*
 * Draws the split-screen dividers, one player's view and the confirm prompt into a frame in
 * memory, then checks single pixels and the recorded text calls. Every test calls Frame first,
 * because that installs the 8-bit picture filled with colour 7 on which a 0 pixel shows what was
 * painted black. Drawn text arrives in the global text_calls through the observer set by
 * ViewsFixture, and Calls picks entries by their exact text. The game globals have to be set
 * between Frame and the drawing call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "tests/game/views_fixture.h"
#include "tests/support/test_frame.h"

namespace {

class ViewFrameTest : public ViewsFixture {
protected:
    void SetUp() override {
        ViewsFixture::SetUp();
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) saved_texts_[i] = language_strings[i];
        // Emptying the whole table first means that a text drawn in a test can match a name only
        // if it was set on purpose.
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) language_strings[i] = "";
        language_strings[38] = "Battle";
        language_strings[110] = "Sure?";
        language_strings[111] = "yes";
        language_strings[112] = "no";
    }
    void TearDown() override {
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) language_strings[i] = saved_texts_[i];
        frame_.reset();
        ViewsFixture::TearDown();
    }
    // Hides the static Frame of ViewsFixture, so a sprite frame lookup in these tests needs the
    // qualified name. The assignment destroys the previous picture before the new one is
    // installed, which lets a loop call this once per case.
    void Frame(int w, int h, uint8_t fill = 7) {
        frame_ = std::make_unique<TestFrame>(w, h, 8);
        frame_->Install();
        frame_->Fill(fill);
    }
    bool Black(int x, int y) const { return frame_->Get(x, y) == 0; }

    std::unique_ptr<TestFrame> frame_;
    const char* saved_texts_[kLanguageTextCount];
};

TEST_F(ViewFrameTest, DividersForTwoToFourPlayers) {
    // With two players split_vertical picks the divider, and the value 2 draws none; with three or
    // four both dividers appear whatever it holds.
    struct Case {
        int players;
        int32_t split_vertical;
        bool vertical, horizontal;
    } cases[] = {{1, 0, false, false}, {2, 1, true, false}, {2, 0, false, true}, {2, 2, false, false},
                 {3, 0, true, true},   {4, 1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.players * 10 + c.split_vertical);
        Frame(640, 480);
        local_player_count = c.players;
        level_state.split_vertical = c.split_vertical;
        viewport_height = c.players == 2 && c.split_vertical != 0 ? 480 : 240;
        DrawSplitDividers();
        // The upright divider is four columns wide, 318 to 321, and the level one two rows high,
        // 240 and 241; the pixels just outside must keep the fill colour.
        EXPECT_EQ(Black(318, 10) && Black(321, 10) && Black(318, 470), c.vertical);
        EXPECT_FALSE(Black(317, 10) || Black(322, 10));
        EXPECT_EQ(Black(5, 240) && Black(600, 241), c.horizontal);
        EXPECT_FALSE(Black(5, 239) || Black(5, 242));
        EXPECT_EQ(frame_->GuardDamage(), "");
    }
}

TEST_F(ViewFrameTest, ThreePlayersFillTheEmptyQuarter) {
    Frame(640, 480);
    local_player_count = 3;
    game_mode = kBattleMode;
    viewport_height = 240;
    DrawSplitDividers();
    const uint8_t picture = static_cast<uint8_t>(20 + anim_set::FONT);
    // The free quarter starts at (320, 240). The fixture's frames are 8 x 8, so (327, 247) is the
    // last pixel of the first one drawn there.
    EXPECT_EQ(frame_->Get(320, 240), picture);
    EXPECT_EQ(frame_->Get(327, 247), picture);
    EXPECT_TRUE(Black(319, 240));
    auto name = Calls("Battle");
    ASSERT_EQ(name.size(), 1u);
    EXPECT_EQ(name[0].x, 0x8000 + 160);
    EXPECT_EQ(name[0].y, 464);
    EXPECT_EQ(name[0].font, 1);
    // Other modes show no name.
    game_mode = kCaptureTheFlagMode;
    text_calls.clear();
    DrawSplitDividers();
    EXPECT_TRUE(text_calls.empty());
}

TEST_F(ViewFrameTest, TheBorderShrinksTheViewAndNothingSpills) {
    // A respawning player's view is filled black: that shows the clipped view.
    Frame(320, 200);
    viewport_width = 320;
    viewport_height = 200;
    view_inset = 10;
    players[0].active = players[0].local = 1;
    players[0].respawn_wait = 1;
    // Drawing a view may narrow the shared render target, so the copy proves that its pixels and
    // size are back afterwards.
    const RenderTarget before = render_target;
    f_ingame_draw(0);
    EXPECT_EQ(render_target.pixels, before.pixels);
    EXPECT_EQ(render_target.wSrc, 320);
    EXPECT_EQ(render_target.hSrc, 200);
    EXPECT_EQ(players[0].viewport[0], 5);
    EXPECT_EQ(players[0].viewport[1], 2);
    int black = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) black += Black(x, y);
    // The inset of 10 leaves columns 5 to 314 and rows 2 to 195, which is 310 x 194. The exact
    // count together with the corner pixels rules out both a gap and a spill.
    EXPECT_EQ(black, 310 * 194);
    EXPECT_TRUE(Black(5, 2));
    EXPECT_TRUE(Black(314, 195));
    EXPECT_FALSE(Black(4, 2));
    EXPECT_FALSE(Black(5, 196));
    EXPECT_EQ(frame_->GuardDamage(), "");
}

TEST_F(ViewFrameTest, APlayerOutOfTheGameSeesTheOutView) {
    Frame(320, 200);
    viewport_width = 320;
    viewport_height = 200;
    game_mode = kBattleMode;
    language_strings[143] = "Out";
    players[0].active = players[0].local = 1;
    // A negative count of lives puts the player out, and the view turns black with the text on
    // top.
    players[0].lives = -1;
    f_ingame_draw(0);
    EXPECT_TRUE(Black(100, 100));
    auto out = Calls("Out");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].call, "DrawWaveText");
    EXPECT_EQ(out[0].y, 20);
}

TEST_F(ViewFrameTest, TheSelectedAnswerIsInCapitals) {
    Frame(320, 200);
    // Of the two values, -1 selects yes and 1 selects no.
    for (int32_t prompt : {-1, 1}) {
        confirm_prompt = prompt;
        text_calls.clear();
        DrawConfirmPrompt();
        ASSERT_EQ(text_calls.size(), 3u);
        EXPECT_EQ(text_calls[0].text, "Sure?");
        EXPECT_EQ(text_calls[0].y, 100 - 16);
        // These references point into text_calls and hold only until the next round clears it.
        const TextCall& yes = text_calls[1];
        const TextCall& no = text_calls[2];
        EXPECT_EQ(yes.x, 0x8000 - 40);
        EXPECT_EQ(no.x, 0x8000 + 40);
        if (prompt < 1) {
            EXPECT_EQ(yes.text, "YES");
            EXPECT_EQ(yes.font, 0);
            EXPECT_EQ(no.text, "no");
            EXPECT_EQ(no.font, 1);
        } else {
            EXPECT_EQ(yes.text, "yes");
            EXPECT_EQ(no.text, "NO");
        }
    }
    // Neither this class nor ViewsFixture saves the prompt, so it is put back by hand.
    confirm_prompt = 0;
}

} // namespace

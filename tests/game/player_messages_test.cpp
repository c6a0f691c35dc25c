/*
 * Checks a player's on-screen messages: which slot a message gets, how its age advances with the
 * clock, where its text lands and when the slot is freed. The fixture installs a 320 x 200 frame
 * and fills the string table with known texts. Drawing tests fill message slots by hand, call
 * Pass, then read the draw calls recorded in text_calls together with the slot fields. The string
 * table is global, so TearDown puts the borrowed pointers back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/player.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "tests/game/views_fixture.h"
#include "tests/support/test_frame.h"

namespace {

class PlayerMessagesTest : public ViewsFixture {
protected:
    void SetUp() override {
        ViewsFixture::SetUp();
        frame_ = std::make_unique<TestFrame>(320, 200, 8);
        frame_->Install();
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) saved_texts_[i] = language_strings[i];
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) language_strings[i] = "";
        language_strings[113] = "Hello";
        language_strings[114] = "Welcome";
        language_strings[115] = "Greetings";
        language_strings[116] = "Hi";
        language_strings[117] = "Good luck";
        language_strings[118] = "Have fun, have fun, have fun, have fun!";
        language_strings[130] = "Extra life";
        players[0].active = 1;
        players[0].local = 1;
        players[0].form = 54;
        players[0].lives = 3;
        players[0].hud_clock = static_cast<int32_t>(timer_ticks_prev);
    }
    void TearDown() override {
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) language_strings[i] = saved_texts_[i];
        frame_.reset();
        ViewsFixture::TearDown();
    }
    // One HUD message pass dt clock ticks after the last.
    void Pass(int32_t dt) {
        // Emptied first, so that indexes and counts in a test refer to the latest pass alone.
        text_calls.clear();
        DrawPlayerMessages(0, dt, HudLayoutFor(render_target.wSrc));
    }

    std::unique_ptr<TestFrame> frame_;
    const char* saved_texts_[kLanguageTextCount];
};

TEST_F(PlayerMessagesTest, FindsTheSlotOfTheKindElseAFreeOneElseTheFirst) {
    MessageSlot* slots = players[2].messages;
    EXPECT_EQ(FindMessageSlot(2, 4), &slots[0]);
    slots[0].kind = 1;
    slots[2].kind = 4;
    // 0x8002 reaches the same slots as 2, so the high bit plays no part in choosing the player.
    EXPECT_EQ(FindMessageSlot(0x8002, 4), &slots[2]);
    EXPECT_EQ(FindMessageSlot(2, 6), &slots[1]);
    slots[1].kind = 6;
    slots[3].kind = 3;
    // Kinds 1, 6, 4 and 3 now fill the slots. With no slot of kind 5 and none free, the first is
    // handed out although it is in use.
    EXPECT_EQ(FindMessageSlot(2, 5), &slots[0]);
    EXPECT_EQ(FindMessageSlot(2, 3), &slots[3]);
    slots[3].age = slots[3].param = 9;
    ClearPlayerMessages(2);
    for (const MessageSlot& m : players[2].messages) EXPECT_EQ(m.kind | m.age | m.param, 0);
}

TEST_F(PlayerMessagesTest, TheGreetingShowsOnlyInTheStoryModes) {
    SeedRandom(5);
    game_mode = kCooperativeMode;
    players[0].messages[2].kind = 1;
    ResetPlayerMessages(0);
    EXPECT_EQ(players[0].messages[0].kind, 5);
    EXPECT_EQ(players[0].messages[0].age, 280);
    EXPECT_EQ(players[0].messages[2].kind, 0);
    EXPECT_EQ(players[0].hud_clock, static_cast<int32_t>(timer_ticks_prev));
    const std::string greeting = level_state.centre_message;
    bool known = false;
    // The longest greeting has 39 characters and the stored copy keeps 31, so candidates are cut
    // to that length before comparing.
    for (int i = 113; i <= 118; ++i) known |= greeting == std::string(language_strings[i]).substr(0, 31);
    EXPECT_TRUE(known) << greeting;
    EXPECT_LE(greeting.size(), 31u);

    game_mode = kBattleMode;
    ResetPlayerMessages(0);
    EXPECT_EQ(players[0].messages[0].kind, 0);
}

TEST_F(PlayerMessagesTest, TextMessagesRunByTheClock) {
    MessageSlot& m = players[0].messages[1];
    m.kind = 1;
    std::strcpy(m.text, "Got it");
    // 320 x 200, small layout: margin 5.
    Pass(20);
    ASSERT_EQ(text_calls.size(), 1u);
    EXPECT_EQ(text_calls[0].call, "DrawTextRightToLeft");
    // With 2 * 320 / 3 = 213, age 20 gives x 193; at age 50 the text has arrived at 213.
    EXPECT_EQ(text_calls[0].x, 2 * 320 / 3 + 20 - 40);
    EXPECT_EQ(text_calls[0].y, 200 + 2 * (10 - 5) - 10);
    EXPECT_EQ(text_calls[0].font, 1);
    Pass(30);
    EXPECT_EQ(text_calls[0].x, 2 * 320 / 3);
    EXPECT_EQ(text_calls[0].y, 200 - 10);
    Pass(200);  // past 180: on to the flight out
    // The ages add up to 250, but the slot jumps to 1024 and the flight out counts from there: 30
    // ticks later the age is 1054 and x is 213 + 30.
    EXPECT_EQ(m.age, 1024);
    Pass(30);
    EXPECT_EQ(text_calls[0].x, 2 * 320 / 3 + 30);
    EXPECT_EQ(m.kind, 1);
    Pass(20);  // 1074: drawn once more, then freed
    EXPECT_EQ(text_calls.size(), 1u);
    EXPECT_EQ(m.kind, 0);
}

TEST_F(PlayerMessagesTest, TheExtraLifeIsGivenOnceEvenAfterALargeStep) {
    // Steps of 5 walk through the ages while 200 jumps over them; both must add exactly one life.
    for (int32_t step : {5, 200}) {
        SCOPED_TRACE(step);
        players[0].lives = 3;
        players[0].pickup_counts[1] = 234;
        MessageSlot& m = players[0].messages[0];
        m = MessageSlot{};
        m.kind = 3;
        m.age = 128;
        m.param = 10;
        int passes = 0;
        while (m.kind == 3 && passes < 100) {
            Pass(step);
            ++passes;
        }
        EXPECT_EQ(players[0].lives, 4);
        EXPECT_EQ(players[0].gems_life_level, 200);
        // From age 128, 22 steps of 5 leave 18, still above 16; the 23rd brings it to 13 and frees
        // the slot.
        EXPECT_EQ(m.kind, 0);
        // 112 clock ticks in all: freed on the first pass at age 16 or less.
        EXPECT_EQ(passes, step == 5 ? 23 : 1);
    }
}

TEST_F(PlayerMessagesTest, PickupCountersStackAndFlyHome) {
    MessageSlot* slots = players[0].messages;
    slots[0].kind = 4;
    slots[0].param = 1;
    slots[0].age = 20;
    slots[1].kind = 4;
    // A param of -1 takes the slot's own text, whereas param 1 above shows pickup_counts[1], hence
    // "x42".
    slots[1].param = -1;
    slots[1].age = 20;
    std::strcpy(slots[1].text, "x7");
    language_strings[129] = "Coins";
    const int32_t saved_language = language_index;
    language_index = 0;
    players[0].pickup_counts[1] = 42;
    Pass(1);
    // Put back before the assertions, because a failing ASSERT leaves the test at once and would
    // keep the changed language for later tests.
    language_index = saved_language;
    auto count = Calls("x42");
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(count[0].x, 320 - 150 + 12);
    EXPECT_EQ(count[0].y, 200 - 5 - 5);
    auto text = Calls("x7");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].y, 200 - 5 - 5 - 5);
    EXPECT_EQ(Calls("Coins").size(), 1u);
    EXPECT_EQ(Calls("more").size(), 1u);
    EXPECT_EQ(slots[0].age, 1024);
}

} // namespace

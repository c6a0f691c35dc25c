// Menu text transitions on an injected clock: the letter recorders, the
// automatic effect order, the tick rule of the first frame, effect 1's end,
// effect 8's zoom limit, effect 5 with one letter, and the settled replay of
// colour-mapped letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "frontend/frontend.h"
#include "host/host.h"
#include "tests/render/sprite_list_fixture.h"

namespace {

constexpr int kFont = 5;
// Character ch of the test font lies in frame_table at kFirstFrame + ch - 32, so 'P' (80) is frame
// 148.
constexpr int kFirstFrame = 100;

// The time that the clock under test reads, in milliseconds. It moves only when a test changes it.
// Being a global, it can be read by the time source lambda, which has no captures.
uint32_t fake_ms = 0;

class TextEffects : public SpriteListFixture {
protected:
    void SetUp() override {
        SpriteListFixture::SetUp();
        fake_ms = 5000000;
        // The time source must be in place before the millisecond clock is started. TearDown keeps
        // the same order when it takes the source away again.
        HostSetTimeSource([] { return fake_ms; });
        StartMillisecondClock();
        timer_first_value = 0;
        config = 0;
        f_get_timer_ticks();
        frame_ = std::make_unique<TestFrame>(320, 200, 8);
        frame_->Install();
        frame_->Fill(0);
        // The glyphs for '!' to '|' are 5 to 8 pixels wide and filled with their own character
        // code, with gaps on every third diagonal. No code is 0, so drawn pixels stand out from a
        // cleared frame.
        for (int ch = 33; ch <= 124; ++ch)
            AddFrame(kFirstFrame + ch - 32, 5 + ch % 4, 8, 0, 0, [ch](int c, int r) { return (c + r) % 3 == 2 ? 0 : ch; });
        for (int k = 1; k < 93; ++k) frames_[k] = static_cast<uint16_t>(kFirstFrame + k);
        // The 93 entries cover characters 32 to 124. Entry 0, the space, gets no glyph and stays
        // 0.
        anim_records[kFont] = AnimRecord{93, 0, frames_};
        memcpy(saved_brightness_, brightness_table, sizeof saved_brightness_);
        // Row r adds r to a colour, modulo 256, so a wrong row gives a wrong pixel: row 41 turns
        // 80 into 121.
        for (int r = 0; r < 182; ++r)
            for (int i = 0; i < 256; ++i) brightness_table[r][i] = static_cast<uint8_t>((i + r) & 255);
    }
    void TearDown() override {
        // Ends an effect that a test may have left running while the frame still exists.
        EndMenuTextEffect();
        frame_.reset();
        HostSetTimeSource(nullptr);
        StartMillisecondClock();
        timer_first_value = 0;
        memcpy(brightness_table, saved_brightness_, sizeof saved_brightness_);
        SpriteListFixture::TearDown();
    }
    // Moves the game clock on by n ticks (70 per second).
    static void AdvanceTicks(uint32_t n) {
        // Time moves by single milliseconds because a tick lasts about 14 of them. A larger step
        // could jump past the target, and the loop waits for the exact value.
        const uint32_t target = f_get_timer_ticks() + n;
        while (f_get_timer_ticks() != target) ++fake_ms;
    }
    // One menu frame of the page: its texts recorded, then the effect played.
    void Frame(const char* text = "PELL") {
        // Recording must begin before the text is drawn, so that the letters go to letter_buffer
        // and not to the screen. Playing the effect then draws them and ends the recording.
        BeginTextRecording();
        DrawText(100, 100, text, kFont);
        PlayMenuTextEffect();
    }
    int DrawnPixels() const {
        // Counts pixels other than 0, so it is only meaningful over a frame that was filled with
        // 0.
        int n = 0;
        for (int y = 0; y < frame_->height(); ++y)
            for (int x = 0; x < frame_->width(); ++x) n += frame_->Get(x, y) != 0;
        return n;
    }
    std::unique_ptr<TestFrame> frame_;
    uint16_t frames_[93] = {};
    uint8_t saved_brightness_[182][256];
};

TEST_F(TextEffects, AutomaticStartsTakeTheEffectsInTurn) {
    // Argument 0 asks for the effect after the counter, going from 8 back to 0. From 7 the nine
    // starts give 8, 0, 1 and so on to 7, which leaves the counter at 7 again. Asking for effect 3
    // by number does not touch it, so the next automatic start gives 8.
    text_effect_counter = 7;
    std::vector<int32_t> effects;
    for (int k = 0; k < 9; ++k) {
        StartMenuTextEffect(0);
        effects.push_back(text_effect_number);
    }
    EXPECT_EQ(effects, (std::vector<int32_t>{8, 0, 1, 2, 3, 4, 5, 6, 7}));
    StartMenuTextEffect(3);
    EXPECT_EQ(text_effect_number, 3);
    EXPECT_EQ(text_effect_counter, 7);
    StartMenuTextEffect(0);
    EXPECT_EQ(text_effect_number, 8);
}

TEST_F(TextEffects, RecordersKeepEveryLetterUpTo2048AndDrawNothing) {
    StartMenuTextEffect(2);
    BeginTextRecording();
    DrawText(100, 100, "PE", kFont);
    DrawTextColourMapped(10, 20, "L", kFont);
    DrawTextColourOffset(10, 40, "L", -16, kFont);
    ASSERT_EQ(letter_count, 4);
    EXPECT_EQ(DrawnPixels(), 0);
    // Letter positions are kept in 64ths of a pixel.
    EXPECT_EQ(letter_buffer[0].home_x, 100 * 64);
    EXPECT_EQ(letter_buffer[0].home_y, 90 * 64); // text y is 10 below the glyph line
    EXPECT_EQ(letter_buffer[0].parameter, 0);
    // The brightness row is stored on top of kColourMappedLetter, which keeps it apart from plain
    // offsets such as the -16 below.
    EXPECT_EQ(letter_buffer[2].parameter, kColourMappedLetter + 41);
    EXPECT_EQ(letter_buffer[3].parameter, -16);
    // Four letters are already recorded, and this loop offers 2045 more, one beyond the limit. The
    // last, k = 2048, must be dropped, so slot 2047 still holds k = 2047.
    for (int k = 4; k < 2049; ++k) RecordLetterPlain(frame_table[kFirstFrame + 1].image, k, 0, 0);
    EXPECT_EQ(letter_count, 2048);
    EXPECT_EQ(letter_buffer[2047].home_x, 2047 * 64);
    // The slots are the real blitters again once the effect has played.
    PlayMenuTextEffect();
    EXPECT_EQ(sprite_blitters[kBlitPlain], &DrawSpritePlain8);
    EXPECT_EQ(letter_count, 0);
}

TEST_F(TextEffects, TheFirstFrameCountsTicksFromTenAheadOfTheStart) {
    struct Case {
        uint32_t ticks_after_start;
        int springs;
    } cases[] = {{0, 1}, {5, 1}, {10, 0}, {11, 1}, {12, 1}, {13, 2}, {20, 9}};
    // The count starts ten ticks after the start: 13 ticks are 3 past it and give 2 steps, 20 are
    // 10 past it and give 9. Exactly 10 gives none, and fewer than 10 give one.
    for (const Case& c : cases) {
        StartMenuTextEffect(2);
        AdvanceTicks(c.ticks_after_start);
        Frame("P");
        // Effect 2 starts at the centre with the whole way as its speed.
        int32_t x = 160 * 64, speed = letter_buffer[0].home_x - x;
        for (int k = 0; k < c.springs; ++k) {
            const int32_t distance = std::clamp(letter_buffer[0].home_x - x, -1024, 1024);
            speed = (3 * speed + distance) / 4;
            x += speed;
        }
        EXPECT_EQ(letter_buffer[0].x, x) << c.ticks_after_start << " ticks after the start";
        EndMenuTextEffect();
    }
}

TEST_F(TextEffects, Effect1EndsWithEveryLetterAtHome) {
    StartMenuTextEffect(1);
    Frame();
    // After 1024 ms the letters must be exactly at home, not merely near it.
    fake_ms += 1024;
    Frame();
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(letter_buffer[k].x, letter_buffer[k].home_x) << k;
        EXPECT_EQ(letter_buffer[k].y, letter_buffer[k].home_y) << k;
    }
    // Turning the clock back takes the first letter away from home again, so its position follows
    // from the elapsed time and is not final once reached.
    fake_ms -= 512;
    Frame();
    EXPECT_NE(letter_buffer[0].x, letter_buffer[0].home_x);
}

TEST_F(TextEffects, Effect8ShowsLettersOnceTheZoomPasses49) {
    StartMenuTextEffect(8);
    ASSERT_NE(text_blend_table, nullptr);
    Frame(); // clock 1
    // The zoom grows by 4 per tick: clock 12 gives 48, still too small to draw, and clock 13 gives
    // 52.
    AdvanceTicks(12);
    frame_->Fill(0);
    Frame(); // clock 12: zoom 48
    EXPECT_EQ(DrawnPixels(), 0);
    AdvanceTicks(1);
    Frame(); // clock 13: zoom 52
    EXPECT_GT(DrawnPixels(), 0);
    EXPECT_EQ(frame_->GuardDamage(), "");
}

TEST_F(TextEffects, Effect5WithOneLetterMakesNoExchange) {
    SeedRandom(3);
    StartMenuTextEffect(5);
    // Twenty frames of 16 ms cover 320 ms, well inside the 768 ms for which the letter is held, so
    // with no partner to change places with it must stay at home throughout.
    for (int k = 0; k < 20; ++k) {
        Frame("E");
        EXPECT_EQ(letter_buffer[0].x, letter_buffer[0].home_x); // held for 48 units of 16 ms
        fake_ms += 16;
    }
}

TEST_F(TextEffects, ASettledColourMappedLetterReplaysWithItsRow) {
    StartMenuTextEffect(3);
    BeginTextRecording();
    DrawTextColourMapped(100, 100, "PELL", kFont);
    PlayMenuTextEffect();
    fake_ms += 1040;
    // A background other than 0 gives the shadows a colour to work on.
    frame_->Fill(50);
    BeginTextRecording();
    DrawTextColourMapped(100, 100, "PELL", kFont);
    // Copied before the effect plays, because playing sets letter_count back to 0.
    std::vector<LetterRecord> letters(letter_buffer, letter_buffer + letter_count);
    PlayMenuTextEffect();
    // As the plain text routine places them, every shadow first.
    TestFrame expected(320, 200, 8);
    expected.Install();
    expected.Fill(50);
    for (const LetterRecord& r : letters) {
        // Images are numbered in the order they first appear, so P is 0, E is 1 and both Ls share
        // 2.
        const uint8_t* image = frame_table[kFirstFrame + (r.image == 0 ? 'P' : r.image == 1 ? 'E' : 'L') - 32].image;
        DrawSpriteShadow8(image, r.home_x / 64, r.home_y / 64 + 4);
    }
    // A second loop, because a shadow drawn after its neighbour's letter could cover part of it.
    for (const LetterRecord& r : letters) {
        const uint8_t* image = frame_table[kFirstFrame + (r.image == 0 ? 'P' : r.image == 1 ? 'E' : 'L') - 32].image;
        EXPECT_EQ(r.parameter, kColourMappedLetter + 41);
        DrawSpriteColourMapped8(image, r.home_x / 64, r.home_y / 64, 41);
    }
    // The expected frame was installed as the drawing target and goes away with this test, so the
    // fixture's own frame is put back.
    frame_->Install();
    EXPECT_TRUE(FramesEqual(*frame_, expected, "settled_colour_mapped"));
}

} // namespace

// The high-score table: insertion, name entry, the file, the scroll rules,
// the list texture and the receding plane, and whole screens run in-process
// on the stepped clock with input scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/high_scores.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/player_input.h"
#include "tests/frontend/screen_data_fixture.h"
#include "tools/writer.h"

namespace {

// --- Table and insertion ----------------------------------------------------------------------

TEST(HighScoreTable, DefaultsRunFrom20000DownIn1000sWithShortNames) {
    HighScoreRecord table[kHighScoreCount];
    FillDefaultHighScores(table);
    // The last entry, k = 19, comes to 20000 - 19000 = 1000, the score that later tests must reach
    // to enter the table.
    for (int k = 0; k < kHighScoreCount; ++k) {
        EXPECT_EQ(table[k].score, uint32_t(20000 - 1000 * k));
        EXPECT_GE(strlen(table[k].name), 1u);
        EXPECT_LE(strlen(table[k].name), 8u);
    }
}

TEST(HighScoreTable, AScoreGoesAboveTheFirstEntryItIsNotBelow) {
    const struct {
        uint32_t score;
        int32_t place;
    } cases[] = {
        {25000, 0}, {20000, 0}, {19999, 1}, {15500, 5}, {15000, 5}, {1000, 19}, {1001, 19}, {999, -1}, {0, -1},
    };
    HighScoreRecord table[kHighScoreCount];
    FillDefaultHighScores(table);
    // The place is the index of the first entry the score is not below: 15500 is under the 16000
    // at index 4 but not under the 15000 at index 5, so it gets 5. An equal score goes above the
    // old entry, and 999 is under all of them and gets -1.
    for (const auto& c : cases) EXPECT_EQ(HighScorePlace(table, c.score), c.place) << c.score;

    // The top: every entry moves down one and the old last one (1000) drops out.
    InsertHighScore(table, 0, 20000);
    EXPECT_EQ(table[0].score, 20000u);
    EXPECT_STREQ(table[0].name, "");
    EXPECT_STREQ(table[1].name, kDefaultHighScoreNames[0]);
    // The old entry 18, 20000 - 18000 = 2000, has moved down into the last row.
    EXPECT_EQ(table[19].score, 2000u);
    // The bottom: only the last entry is replaced.
    FillDefaultHighScores(table);
    InsertHighScore(table, 19, 1500);
    EXPECT_EQ(table[18].score, 2000u);
    EXPECT_EQ(table[19].score, 1500u);
}

// Spaces stand between the letters, never before the first: a Space still
// held from the game as the table opens types nothing.
TEST(HighScoreNames, AtMostSevenLettersDigitsSpacesAndFullStops) {
    const struct {
        const char* typed;
        const char* name;
    } cases[] = {
        {"Abc.9 xyz", "Abc.9 x"},
        {"a!b#c\xE9-d_e", "abcde"},
        {"       Z", "Z"},
        {"  Tester5", "Tester5"},
        {"A  B", "A  B"},
        {"0123456789", "0123456"},
    };
    for (const auto& c : cases) {
        char name[12] = {};
        // Characters go in with key 0, while key codes further down go in with character 0. The
        // cast makes the byte E9 arrive as 233 and not as a negative number where char is signed.
        for (const char* p = c.typed; *p; ++p) EditHighScoreName(name, 0, static_cast<uint8_t>(*p));
        EXPECT_STREQ(name, c.name) << c.typed;
    }
    char name[12] = {};
    EXPECT_EQ(EditHighScoreName(name, 0, 'Q'), kNameChanged);
    // A refused character returns 0, which is neither a change nor the end of the entry.
    EXPECT_EQ(EditHighScoreName(name, 0, '?'), 0);
    EXPECT_EQ(EditHighScoreName(name, 8, 0), kNameChanged);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(EditHighScoreName(name, 8, 0), 0) << "nothing left to take away";
    EditHighScoreName(name, 0, 'P');
    // Enter, the number pad's Enter and Esc end the entry; the name stays.
    for (uint16_t key : {13, 13 + 0x100, 27}) EXPECT_EQ(EditHighScoreName(name, key, 0), kNameEntryEnded) << key;
    EXPECT_STREQ(name, "P");
}

// --- File -------------------------------------------------------------------------------------

Bytes FileBytes(const HighScoreRecord* table) {
    // WriteHighScoreBytes is given no size, so the buffer must already have the full file length.
    Bytes bytes(kHighScoreFileSize);
    WriteHighScoreBytes(table, bytes.data());
    return bytes;
}

TEST(HighScoreFile, OnlyAWholeFileWithTheTagReplacesTheTable) {
    HighScoreRecord written[kHighScoreCount];
    FillDefaultHighScores(written);
    // The default here is 17000, so entry 3 tells whether the file or the built-in table is in
    // place.
    written[3].score = 77;
    // A name that fills its 12 bytes is cut to end inside them.
    memset(written[4].name, 'N', sizeof written[4].name);
    const Bytes good = FileBytes(written);
    // The size is the 4-byte tag plus 20 records of 16 bytes, 12 for the name and 4 for the score:
    // 4 + 320 = 324.
    ASSERT_EQ(good.size(), 324u);
    EXPECT_EQ(std::string(good.begin(), good.begin() + 4), "23  ");

    HighScoreRecord table[kHighScoreCount];
    FillDefaultHighScores(table);
    ASSERT_TRUE(ReadHighScoreBytes(good.data(), good.size(), table));
    EXPECT_EQ(table[3].score, 77u);
    EXPECT_EQ(std::string(table[4].name), std::string(11, 'N'));

    Bytes other_tag = good;
    other_tag[1] = '4';
    const Bytes short_file(good.begin(), good.end() - 1);
    // The cast gives both pointers the type const Bytes*, without which the braced list has no
    // single element type.
    for (const Bytes* bad : {static_cast<const Bytes*>(&other_tag), &short_file}) {
        FillDefaultHighScores(table);
        EXPECT_FALSE(ReadHighScoreBytes(bad->data(), bad->size(), table));
        // Still 20000 - 3 * 1000: a refused file must leave the table untouched, and 77 here would
        // mean that it was partly read.
        EXPECT_EQ(table[3].score, 17000u);
    }
    EXPECT_FALSE(ReadHighScoreBytes(nullptr, 0, table));
}

// --- Scrolling --------------------------------------------------------------------------------

TEST(HighScoreScroll, TheSpeedGrowsByOneATickUpToTheLimitAndStopsOnTheTarget) {
    const struct {
        int32_t from, to, limit;
    } cases[] = {{20480, 1024, 13}, {1024, 20480, 213}, {20480, 10240, 26}, {5000, 5000, 13}, {2048, 1024, 64}};
    for (const auto& c : cases) {
        int32_t position = c.from, speed = 0, previous = 0, ticks = 0, top = 0;
        // The speed starts at 0, which is also the sign of arrival, so the step must come before
        // the test. From 5000 to 5000 the loop ends after one step.
        do {
            StepScrollTowards(&position, &speed, c.to, c.limit);
            // Arriving stops at once; on the way the speed changes by one a tick.
            if (speed != 0) {
                ASSERT_LE(std::abs(speed - previous), 1) << c.from << " tick " << ticks;
            }
            ASSERT_LE(std::abs(speed), c.limit);
            top = std::max(top, std::abs(speed));
            previous = speed;
            // The cap turns a scroll that never settles into a failure instead of an endless loop.
            ASSERT_LT(++ticks, 100000);
        } while (speed != 0);
        EXPECT_EQ(position, c.to) << c.from;
        // Speeding up by one a tick to the limit L covers about L(L + 1) / 2, and slowing down as
        // much again, so only longer ways must reach it. For limit 13 that is 182, far less than
        // 19456; for limit 213 it is 45582, so that case is not checked.
        if (std::abs(c.to - c.from) > c.limit * (c.limit + 1)) {
            EXPECT_EQ(top, c.limit) << c.from;
        }
    }
}

// --- The list texture -------------------------------------------------------------------------

TEST(HighScoreList, BandsCarryTheNextTexelInTheHighNibble) {
    uint8_t band[kBandWidth * kBandHeight], packed[kBandWidth * kBandHeight];
    // Steps of 7 modulo 16 make neighbours differ, so swapped nibbles show. The first texels are 0
    // and 7, which pack to 0x70.
    for (int i = 0; i < kBandWidth * kBandHeight; ++i) band[i] = static_cast<uint8_t>((i * 7) % 16);
    PackHighScoreBand(band, packed);
    for (int y = 0; y < kBandHeight; ++y)
        for (int x = 0; x < kBandWidth; ++x) {
            const int i = y * kBandWidth + x;
            // The last column has no right neighbour and takes 15 instead of the first texel of
            // the next row.
            const int next = x + 1 < kBandWidth ? band[i + 1] : 15;
            ASSERT_EQ(packed[i], band[i] | next << 4) << x << "," << y;
        }
}

// Saves the globals that the screens overwrite and puts them back after each test. Screens run to
// their end inside the test, with keys fed from a script set beforehand. Tests that call
// OpenAsTheMenuDoes free the table themselves with FreeHighScores.
class HighScoreScreen : public ScreenDataTest {
protected:
    void SetUp() override {
        ScreenDataTest::SetUp();
        // The tests' figures for visible entries, page positions and glide time hold for this
        // screen of 200 lines.
        ASSERT_TRUE(Set(kDisplayAnyWindowed, 320, 200, 8));
        saved_score_ = players[0].score;
        session_active = 0;
        // Zero selects the menu form of ShowHighScores; the attract test sets -1.
        attract_step = 0;
        memcpy(saved_texture16_, menu_texture_16, sizeof saved_texture16_);
        memcpy(saved_texture32_, menu_texture_32, sizeof saved_texture32_);
        memcpy(saved_background_, background_texture, sizeof saved_background_);
    }
    void TearDown() override {
        players[0].score = saved_score_;
        attract_step = 0;
        // The menu textures the table's opening loads.
        memcpy(menu_texture_16, saved_texture16_, sizeof saved_texture16_);
        memcpy(menu_texture_32, saved_texture32_, sizeof saved_texture32_);
        memcpy(background_texture, saved_background_, sizeof saved_background_);
        // The base class goes last, the reverse of SetUp.
        ScreenDataTest::TearDown();
    }
    // The menu's state as the main menu leaves it before opening the table.
    void OpenAsTheMenuDoes() {
        LoadAnimationSet(61, 0);
        LoadMenuTextures();
        LoadMenuPalette();
        LoadHighScores();
    }
    // A script replaced before its last release was fed leaves that key held.
    static void ForgetKeys() {
        // The script is emptied first, so that it can feed no further key once the held ones are
        // cleared and the queue is flushed.
        HostSetTestScript({});
        ClearHeldKeys();
        FlushKeyboard();
    }
    static Bytes ReadScoreFile() {
        Bytes bytes;
        std::string error;
        EXPECT_TRUE(ReadFileBytes(kHighScoreFileName, &bytes, &error)) << error;
        return bytes;
    }
    int32_t saved_score_ = 0;
    uint8_t saved_texture16_[sizeof menu_texture_16];
    uint8_t saved_texture32_[sizeof menu_texture_32];
    // The copies take their length from this array, so its size decides how much of
    // background_texture is restored.
    uint8_t saved_background_[256 * 256];
};

TEST_F(HighScoreScreen, TheEntryInFrontFillsTheBottomLinesAndTheFifteenBeforeItRecede) {
    OpenAsTheMenuDoes();
    // On a screen of 200 lines the farthest line shows entry r - 14.
    for (int32_t r : {1, 10, 20}) {
        score_scroll = r * kScrollPerEntry;
        int32_t first, last;
        VisibleHighScoreEntries(&first, &last);
        // Indexes count from 0, so r = 10 gives -4 to 9. Negative ones are the blank lines above
        // the first entry.
        EXPECT_EQ(last, r - 1) << r;
        EXPECT_EQ(first, r - 14) << r;
    }
    // Bands follow the scroll position: entries outside the table are blank.
    score_scroll = 3 * kScrollPerEntry;
    UpdateHighScoreTexture();
    // The texture is a ring of 16 bands, and & 15 finds the slot for negative entries too: -11
    // lands in band 5, entry 2 in band 2.
    for (int32_t e = -11; e <= 2; ++e) EXPECT_EQ(high_score_band_entry[e & 15], e);
    auto opaque = [](int32_t e) {
        int n = 0;
        // The low nibble is the texel itself and the high one its right neighbour, so only the low
        // one is tested; values up to 13 count as drawn.
        for (int i = 0; i < kBandWidth * kBandHeight; ++i) n += (high_score_texture[(e & 15) * 4096 + i] & 15) <= 13;
        return n;
    };
    EXPECT_GT(opaque(0), 100) << "rank, name and score of entry 1";
    EXPECT_EQ(opaque(-5), 0);
    FreeHighScores();
}

TEST_F(HighScoreScreen, ThePlaneShowsEachTextureRowOnItsLinesWithAShadowEightBelow) {
    OpenAsTheMenuDoes();
    score_scroll = 7 * kScrollPerEntry;
    // The target's size, pitch and pixels are read, filled and compared under this lock, which is
    // released only after the last comparison.
    ASSERT_TRUE(f_lock_surfaces());
    const int32_t W = render_target.wSrc, H = render_target.hSrc, pitch = render_target.pitch;
    // One opaque texture row of value 7 (its neighbours 7 too), on a screen of 200.
    memset(high_score_texture, 0xFF, kListTextureSize);
    const int32_t K = score_scroll + 524288 / (H + 32) + 507853;
    const int32_t y_row = 120;
    const int32_t row = ((K - 524288 / (y_row + 32)) / 32) & 511;
    memset(high_score_texture + row * kBandWidth, 0x77, kBandWidth);
    // The value 200 marks pixels the drawing leaves alone, such as those beside the plane.
    for (int32_t y = 0; y < H; ++y) memset(render_target.pixels + y * pitch, 200, size_t(W));
    DrawHighScoreList();
    int lines = 0;
    for (int32_t y = 0; y < H; ++y) {
        // A texture row can cover more than one screen line, so the lines are found with the same
        // formula and not by assuming just y_row.
        if ((((K - 524288 / (y + 32)) / 32) & 511) != row) continue;
        ++lines;
        const int32_t width = W / 8 + (W - W / 8) * y / (H - 16);
        const int32_t left = (W - width) / 2;
        const uint8_t* line = render_target.pixels + y * pitch;
        // Texel 7 comes out as colour 40; the top 64 lines pass it through brightness_table, with
        // the row chosen by the line.
        const uint8_t want = y < 64 ? brightness_table[y + 1][40] : 40;
        EXPECT_EQ(line[left], want) << y;
        EXPECT_EQ(line[std::min(W, left + width) - 1], want) << y;
        if (left > 0) {
            EXPECT_EQ(line[left - 1], 200) << y;
        }
        // The shadow is looked for only where its line is on the screen and does not show the row
        // itself, which would cover it.
        if (y + 8 < H && (((K - 524288 / (y + 8 + 32)) / 32) & 511) != row) {
            EXPECT_EQ(render_target.pixels[(y + 8) * pitch + W / 2], 0) << "shadow of " << y;
        }
    }
    EXPECT_GE(lines, 1);
    f_unlock_surfaces();

    // The mixing table: i + f (j - i) / 16, towards zero.
    EXPECT_EQ(high_score_mix[0][9][4], 4);
    EXPECT_EQ(high_score_mix[8][12][4], 8);
    // The indexes are f, j, i. Here 15 * (2 - 10) / 16 is -7.5, cut to -7, so 10 becomes 3;
    // rounding down would give 2.
    EXPECT_EQ(high_score_mix[15][2][10], 3);
    EXPECT_EQ(high_score_mix[15][13][0], 12);
    FreeHighScores();
}

TEST_F(HighScoreScreen, PageKeysStopAtBothEndsOfTheList) {
    OpenAsTheMenuDoes();
    // A page is five entries, held within 1 and 20: 12 goes to 7 or 17, but 18 stops at 20 and 3
    // at 1.
    const struct {
        int32_t from;
        const char* key;
        int32_t to;
    } cases[] = {{18, "PageDown", 20}, {3, "PageUp", 1}, {12, "PageUp", 7}, {12, "PageDown", 17}};
    for (const auto& c : cases) {
        score_scroll = c.from * kScrollPerEntry;
        // The wait lets the scroll settle before Esc ends ScrollHighScoresByKeys.
        RunScript(std::string("key ") + c.key + "\nwait 120\nkey Esc\n");
        ScrollHighScoresByKeys();
        EXPECT_EQ(score_scroll, c.to * kScrollPerEntry) << c.from << " " << c.key;
        ForgetKeys();
    }
    // Holding Up runs towards the top and stops on entry 1.
    score_scroll = 6 * kScrollPerEntry;
    RunScript("key Up down\nwait 150\nkey Up up\nkey Esc\n");
    ScrollHighScoresByKeys();
    EXPECT_EQ(score_scroll, kScrollPerEntry);
    FreeHighScores();
}

TEST_F(HighScoreScreen, TheMenuFormGlidesToEntryTenThenStepsToTheTop) {
    LoadAnimationSet(61, 0);
    LoadMenuTextures();
    LoadMenuPalette();
    // No LoadHighScores or FreeHighScores surrounds this call: the screen must leave high_scores
    // null by itself.
    ShowHighScores();
    EXPECT_EQ(score_scroll, kScrollPerEntry);
    EXPECT_GT(shown_.frames, 300u);
    EXPECT_EQ(high_scores, nullptr) << "pool 7 freed";
    EXPECT_EQ(menu_light_count, 0);

    // Esc ends it at once.
    shown_.frames = 0;
    RunScript("screen HISCORES\nwait 3\nkey Esc\n");
    ShowHighScores();
    ForgetKeys();
    EXPECT_LT(shown_.frames, 10u);
    // The glide starts at the bottom of the list, so a position still beyond entry 10 shows that
    // Esc cut it short.
    EXPECT_GT(score_scroll, 10 * kScrollPerEntry);
}

TEST_F(HighScoreScreen, TheAttractFormShowsTheTopForTwoSecondsAfterItsGlide) {
    attract_step = -1;
    LoadAnimationSet(61, 0);
    LoadMenuTextures();
    LoadMenuPalette();
    const uint32_t start = f_ms_since_start();
    ShowHighScores();
    const uint32_t glide_ticks = 620; // 19456 units at 32 a tick on a screen of 200
    // 620 ticks at 70 a second are 8857 ms, so with the two seconds at the top the screen lasts at
    // least 10857 ms. At full speed the way takes 608 ticks; speeding up and slowing down add the
    // rest.
    EXPECT_GE(f_ms_since_start() - start, glide_ticks * 1000 / 70 + 2000);
    EXPECT_EQ(score_scroll, kScrollPerEntry);

    shown_.frames = 0;
    RunScript("screen HISCORES\nkey Esc\n");
    ShowHighScores();
    EXPECT_LT(shown_.frames, 5u);
}

TEST_F(HighScoreScreen, ANewScoreIsTypedInAndWrittenInItsPlace) {
    // The first input loses its "!" and is cut at seven letters. The second ends with Esc, which
    // keeps the name just as Enter does. The third equals the last entry, 1000, and so replaces
    // it.
    const struct {
        int32_t score;
        const char* input;
        int32_t place;
        const char* name;
    } cases[] = {
        {15500, "text \"Abc!defghij\"\nkey Enter\n", 5, "Abcdefg"},
        {20000, "text \"Zed\"\nkey Esc\n", 0, "Zed"},
        {1000, "text \"Abc\"\nkey Backspace\nkey Enter\n", 19, "Ab"},
    };
    for (const auto& c : cases) {
        // Without its file each case starts from the built-in table, which the comparisons with
        // defaults need.
        std::filesystem::remove(kHighScoreFileName);
        players[0].score = c.score;
        RunScript(std::string("screen HISCORE_ENTRY\n") + c.input);
        EnterHighScore();
        const Bytes bytes = ReadScoreFile();
        ASSERT_EQ(bytes.size(), 324u) << c.score;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "23  ");
        HighScoreRecord table[kHighScoreCount], defaults[kHighScoreCount];
        ASSERT_TRUE(ReadHighScoreBytes(bytes.data(), bytes.size(), table));
        FillDefaultHighScores(defaults);
        EXPECT_EQ(table[c.place].score, uint32_t(c.score));
        EXPECT_STREQ(table[c.place].name, c.name) << c.score;
        for (int k = 0; k < c.place; ++k) EXPECT_EQ(table[k].score, defaults[k].score);
        // Entries below the new one have moved down by one: after place 5, row 6 holds the old row
        // 5 with 15000.
        for (int k = c.place + 1; k < kHighScoreCount; ++k) EXPECT_EQ(table[k].score, defaults[k - 1].score);
        // The table is written by way of this temporary file, which must not stay behind.
        EXPECT_FALSE(std::filesystem::exists("HiScores.tmp"));
        EXPECT_EQ(level_exit_code, 0);
        EXPECT_EQ(high_scores, nullptr);
        EXPECT_EQ(score_scroll, kScrollPerEntry) << "back at the top";
        ForgetKeys();
    }

    // The next entry starts from the written table.
    players[0].score = 30000;
    RunScript("screen HISCORE_ENTRY\ntext \"X\"\nkey Enter\n");
    EnterHighScore();
    HighScoreRecord table[kHighScoreCount];
    const Bytes bytes = ReadScoreFile();
    ASSERT_TRUE(ReadHighScoreBytes(bytes.data(), bytes.size(), table));
    EXPECT_STREQ(table[0].name, "X");
    EXPECT_STREQ(table[1].name, kDefaultHighScoreNames[0]);
    EXPECT_STREQ(table[19].name, kDefaultHighScoreNames[18]) << "the 1000 typed earlier dropped out";
}

// The name being typed shows a blinking "_" after it from before its first
// letter; the entry written at the end has none.
TEST_F(HighScoreScreen, TheTypedNameShowsABlinkingCursorFromBeforeItsFirstLetter) {
    // The observer lambda captures nothing, so it can reach this list only because it is static. A
    // static list also outlives the test, hence the clear.
    static std::vector<std::string> band_texts;
    band_texts.clear();
    text_call_observer = [](const char* call, int32_t, int32_t y, const char* text, int32_t) {
        if (y == 8 && std::string(call) == "DrawText") band_texts.push_back(text);
    };
    players[0].score = 50000;
    // The waits before and after the letters give the cursor time to blink behind both the empty
    // name and "Ab".
    RunScript("screen HISCORE_ENTRY\nwait 60\ntext \"Ab\"\nwait 60\nkey Enter\n");
    EnterHighScore();
    text_call_observer = nullptr;
    ForgetKeys();
    // Each "_" follows the name it stands after.
    std::vector<std::string> cursor_after;
    // The "_" is drawn as a text of its own right after the name, so the text before it in the
    // list is the name. The first text has none before it, so the loop starts at 1.
    for (size_t i = 1; i < band_texts.size(); ++i)
        if (band_texts[i] == "_") cursor_after.push_back(band_texts[i - 1]);
    ASSERT_FALSE(cursor_after.empty());
    EXPECT_EQ(cursor_after.front(), "") << "shown before the first letter";
    EXPECT_NE(std::find(cursor_after.begin(), cursor_after.end(), "Ab"), cursor_after.end());
    const auto last = std::find(band_texts.rbegin(), band_texts.rend(), "Ab");
    ASSERT_NE(last, band_texts.rend());
    // In reverse order last - 1 is the text drawn just after the last "Ab". The first test guards
    // the step back, since nothing lies before rbegin.
    EXPECT_TRUE(last == band_texts.rbegin() || *(last - 1) != "_") << "the entered name ends without it";
}

TEST_F(HighScoreScreen, AScoreBelowEveryEntryShowsTheTableAndWritesNothing) {
    // One point under the last entry gives no place, so the script expects the HISCORES screen and
    // not the name entry.
    players[0].score = 999;
    RunScript("screen HISCORES\nwait 2\nkey Esc\n");
    EnterHighScore();
    ForgetKeys();
    EXPECT_FALSE(std::filesystem::exists(kHighScoreFileName));
    EXPECT_EQ(high_scores, nullptr);

    // A file of another version or a short one reads as the built-in table.
    Bytes bytes(kHighScoreFileSize, 0);
    memcpy(bytes.data(), "24  ", 4);
    folder_->Write(kHighScoreFileName, bytes);
    players[0].score = 1500;
    RunScript("screen HISCORE_ENTRY\nkey Enter\n");
    EnterHighScore();
    HighScoreRecord table[kHighScoreCount];
    Bytes written = ReadScoreFile();
    ASSERT_TRUE(ReadHighScoreBytes(written.data(), written.size(), table));
    EXPECT_EQ(table[18].score, 2000u);
    // 1500 lands at 19 because the built-in table was used, with 2000 above it and 1000 pushed
    // out.
    EXPECT_EQ(table[19].score, 1500u);

    // Here the tag is right and only the length is wrong; 1000 in the last row shows the built-in
    // table and not the 1500 just written.
    written.resize(100);
    folder_->Write(kHighScoreFileName, written);
    LoadHighScores();
    EXPECT_EQ(high_scores[19].score, 1000u);
    FreeHighScores();
}

TEST_F(HighScoreScreen, AFileThatCannotBeWrittenLeavesTheOldOneAndTheScreenEnds) {
    // A folder in the temporary file's place makes the write fail.
    std::filesystem::create_directory("HiScores.tmp");
    players[0].score = 50000;
    RunScript("screen HISCORE_ENTRY\nkey Enter\n");
    EnterHighScore();
    EXPECT_FALSE(std::filesystem::exists(kHighScoreFileName));
    EXPECT_EQ(high_scores, nullptr);
}

TEST_F(HighScoreScreen, ASixteenBitScreenDrawsTheListInItsColours) {
    have_mmx = 1;
    SelectVideoMode(-1);
    // Replaces the 8-bit 320 by 200 mode that SetUp chose.
    ASSERT_TRUE(Set(kDisplayAnyWindowed, 640, 480, 16));
    OpenAsTheMenuDoes();
    score_scroll = 5 * kScrollPerEntry;
    // One frame is drawn directly instead of running the whole screen, so no script is needed, and
    // the table opened above is freed here.
    DrawHighScoreFrame(2);
    EXPECT_EQ(shown_.depth, 16u);
    EXPECT_EQ(shown_.width, 640u);
    FreeHighScores();
}

} // namespace

// The input script of test runs: its line format, the messages each action
// posts and when, and the stepped clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"

namespace {

// A parse failure is recorded with its line number and the offending text, but the helper still
// returns, so a caller that indexes the list checks its size first.
std::vector<HostScriptAction> Parse(const std::string& text) {
    std::vector<HostScriptAction> actions;
    uint32_t line = 0;
    std::string bad;
    EXPECT_TRUE(HostParseTestScript(text.data(), text.size(), &actions, &line, &bad)) << line << ": " << bad;
    return actions;
}

TEST(TestScriptParser, ReadsEveryKindOfLine) {
    // The odd spellings are deliberate input: the second key line mixes letter case, has extra
    // blanks around its words and ends in a carriage return, and it must parse like a plain line.
    const std::string text = "# input for the menus\n"
                             "\n"
                             "key Up\n"
                             "  KEY  keypadenter  DOWN \r\n"
                             "key 0x41 up\n"
                             "key F12\n"
                             "key Keypad8\n"
                             "key 7\n"
                             "key 0x1FF\n"
                             "text \"a\\\"b\\\\\\xE9 \"\n"
                             "joy 3 x -32768 y 32767 buttons 0x100\n"
                             "quit\n"
                             "wait 0\n"
                             "minimise\n"
                             "screen MAIN_MENU"; // no newline at the end
    const std::vector<HostScriptAction> a = Parse(text);
    ASSERT_EQ(a.size(), 13u);
    // One row for each of the seven key lines, in script order. A key without a mode word is a
    // press. The single digit in "key 7" names the key of that character, code 0x37, while a
    // number with 0x is taken as the code itself.
    const struct {
        uint16_t code;
        HostScriptKeyMode mode;
        bool has_key;
        uint32_t line;
    } keys[] = {{0x126, kScriptPress, true, 3}, {0x10D, kScriptDown, true, 4}, {0x41, kScriptUp, true, 5},
                {0x7B, kScriptPress, true, 6},  {0x68, kScriptPress, true, 7}, {0x37, kScriptPress, true, 8},
                {0x1FF, kScriptPress, false, 9}};
    for (size_t i = 0; i < std::size(keys); ++i) {
        EXPECT_EQ(a[i].op, kScriptKey) << i;
        EXPECT_EQ(a[i].key_code, keys[i].code) << i;
        EXPECT_EQ(a[i].key_mode, keys[i].mode) << i;
        // Only the presence of a scancode is compared, not its value. Code 0x1FF is accepted as a
        // number although no key belongs to it, so its scancode stays 0.
        EXPECT_EQ(a[i].scancode != 0, keys[i].has_key) << i;
        EXPECT_EQ(a[i].line, keys[i].line) << i;
    }
    EXPECT_EQ(a[7].op, kScriptText);
    // The three escapes each become one byte: the quote, the backslash and 0xE9. The blank before
    // the closing quote belongs to the text and is kept.
    EXPECT_EQ(a[7].text, "a\"b\\\xE9 ");
    EXPECT_EQ(a[8].op, kScriptJoy);
    EXPECT_EQ(a[8].joystick, 3u);
    // Both ends of the signed 16-bit range are accepted here; the test of bad lines has 40000 and
    // -40000 refused.
    EXPECT_EQ(a[8].x, -32768);
    EXPECT_EQ(a[8].y, 32767);
    EXPECT_EQ(a[8].buttons, 0x100u);
    EXPECT_EQ(a[9].op, kScriptQuit);
    EXPECT_EQ(a[10].op, kScriptWait);
    // A wait of 0 frames is a valid line and still makes an action of its own.
    EXPECT_EQ(a[10].frames, 0u);
    EXPECT_EQ(a[11].op, kScriptMinimise);
    EXPECT_EQ(a[12].op, kScriptScreen);
    EXPECT_EQ(a[12].text, "MAIN_MENU");
    // The last line has no newline after it and must neither be dropped nor lose its number.
    EXPECT_EQ(a[12].line, 15u);
}

// Pad lines share the joystick, x, y and buttons fields with joy lines and differ in the op alone;
// an unplug line fills in just the joystick.
TEST(TestScriptParser, PadAndUnplugLinesNameAJoystick) {
    const std::vector<HostScriptAction> a = Parse("pad 2 x 100 y -200 buttons 0xF801\nunplug 3\n");
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].op, kScriptPad);
    EXPECT_EQ(a[0].joystick, 2u);
    EXPECT_EQ(a[0].x, 100);
    EXPECT_EQ(a[0].y, -200);
    EXPECT_EQ(a[0].buttons, 0xF801u);
    EXPECT_EQ(a[1].op, kScriptUnplug);
    EXPECT_EQ(a[1].joystick, 3u);
}

// Each case is one line that must be refused, many of them one step outside a limit: joystick 4,
// wait 1000001, players 0 and 33. The order of words counts too, so y before x is an error.
TEST(TestScriptParser, NamesTheFirstBadLine) {
    // The shown text is the line itself except in the last three cases. A control byte or a NUL
    // appears as a question mark, and a long line is cut after 200 characters, here "key " and 196
    // letters, with three dots added. The NUL case passes its length of 7, since a plain literal
    // would end at the NUL.
    const struct {
        std::string line;
        std::string shown;
    } cases[] = {
        {"jump", "jump"},
        {"key", "key"},
        {"key Nope", "key Nope"},
        {"key F25", "key F25"},
        {"key Up sideways", "key Up sideways"},
        {"key Up down now", "key Up down now"},
        {"key 0x200", "key 0x200"},
        {"key 0x", "key 0x"},
        {"text AB", "text AB"},
        {"text \"AB", "text \"AB"},
        {"text \"\"", "text \"\""},
        {"text \"A\" B", "text \"A\" B"},
        {"text \"\\q\"", "text \"\\q\""},
        {"text \"\\x4\"", "text \"\\x4\""},
        {"text \"\\x00\"", "text \"\\x00\""},
        {"text\"A\"", "text\"A\""},
        {"joy 4 x 0 y 0 buttons 0", "joy 4 x 0 y 0 buttons 0"},
        {"joy 0 x 40000 y 0 buttons 0", "joy 0 x 40000 y 0 buttons 0"},
        {"joy 0 y 0 x 0 buttons 0", "joy 0 y 0 x 0 buttons 0"},
        {"joy 0 x 0 y 0", "joy 0 x 0 y 0"},
        {"joy 0 x 0 y 0 buttons 0x100000000", "joy 0 x 0 y 0 buttons 0x100000000"},
        {"pad 4 x 0 y 0 buttons 0", "pad 4 x 0 y 0 buttons 0"},
        {"pad 0 x 0 y -40000 buttons 0", "pad 0 x 0 y -40000 buttons 0"},
        {"pad 0 buttons 1", "pad 0 buttons 1"},
        {"unplug", "unplug"},
        {"unplug 4", "unplug 4"},
        {"unplug 0 now", "unplug 0 now"},
        {"quit now", "quit now"},
        {"wait", "wait"},
        {"wait -1", "wait -1"},
        {"wait 1000001", "wait 1000001"},
        {"wait 99999999999999999999", "wait 99999999999999999999"},
        {"wait 1x", "wait 1x"},
        {"screen", "screen"},
        {"screen A B", "screen A B"},
        {"screen MENU!", "screen MENU!"},
        {"sleep", "sleep"},
        {"sleep -5", "sleep -5"},
        {"sleep 3600001", "sleep 3600001"},
        {"until", "until"},
        {"until -1", "until -1"},
        {"until 86400001", "until 86400001"},
        {"mark now", "mark now"},
        {"players 0", "players 0"},
        {"players 33", "players 33"},
        {"players 2 3", "players 2 3"},
        {"dump now", "dump now"},
        {"minimise now", "minimise now"},
        {"ticks 0", "ticks 0"},
        {"ticks", "ticks"},
        {"console", "console"},
        {"console hello", "console hello"},
        {std::string("key\x01Up"), "key?Up"},
        {std::string("wait 1\0", 7), "wait 1?"},
        {"key " + std::string(300, 'x'), "key " + std::string(196, 'x') + "..."},
    };
    for (const auto& c : cases) {
        // The bad line is the fourth: a good key line, a blank and a comment come before it. The
        // good lines on both sides show that one bad line refuses the whole script, not just
        // itself.
        const std::string text = "key Up\n\n# comment\n" + c.line + "\nkey Down\n";
        // The list starts with one element so that a parser that cleared it, or added the good
        // first line before failing, would be noticed.
        std::vector<HostScriptAction> actions(1);
        uint32_t line = 0;
        std::string shown;
        EXPECT_FALSE(HostParseTestScript(text.data(), text.size(), &actions, &line, &shown)) << c.line;
        EXPECT_EQ(line, 4u) << c.line;
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(actions.size(), 1u) << "a bad script leaves the list alone";
    }
}

// --- Feeding ----------------------------------------------------------------------------------

struct Posted {
    uint32_t message, wParam, lParam;
    // Comparing whole vectors of messages with EXPECT_EQ needs this operator; all three fields
    // have to agree.
    bool operator==(const Posted& o) const { return message == o.message && wParam == o.wParam && lParam == o.lParam; }
};

// Used by the test framework when a comparison fails. The hex setting of a stream persists, so
// decimal is put back at the end for whatever is printed next.
std::ostream& operator<<(std::ostream& out, const Posted& p) {
    return out << "{0x" << std::hex << p.message << ", 0x" << p.wParam << ", 0x" << p.lParam << std::dec << "}";
}

// The script's messages among whatever else the queue holds.
std::vector<Posted> TakePosted() {
    // Reads the queue until it is empty, so a second call returns only what was posted in between.
    // Messages of other kinds are taken out and dropped.
    std::vector<Posted> posted;
    HostMessage m;
    while (HostPeekMessage(0, &m)) {
        // The range from WM_KEYDOWN to WM_SYSKEYUP also takes in WM_KEYUP, WM_CHAR and
        // WM_SYSKEYDOWN; WM_CLOSE lies outside it and is tested by itself.
        const bool input = (m.message >= WM_KEYDOWN && m.message <= WM_SYSKEYUP) || m.message == WM_CLOSE;
        if (input) posted.push_back({m.message, m.wParam, m.lParam});
    }
    return posted;
}

// The lParam values the script posts: a first press carries just the repeat count of 1, and a
// release adds the flags for a key that was down and is now going up.
constexpr uint32_t kDown = 1, kUp = 1 | kKeyFlagPrevious | kKeyFlagUp;

// Runs a script against the real message queue. Script and queue outlive a test, so both are
// emptied around each one; game hooks and the time source are not reset here, and a test that sets
// them puts them back itself.
class TestScriptFeed : public ::testing::Test {
protected:
    void SetUp() override { TakePosted(); }
    void TearDown() override {
        // The script goes first, because replacing it posts releases for keys it still holds;
        // draining the queue afterwards removes those as well.
        HostSetTestScript({});
        TakePosted();
    }
    static void Run(const std::string& text) { HostSetTestScript(Parse(text)); }
};

// Nine script lines take twelve frames. A press needs two, down and then up, while text spends one
// frame on each character, with its down, character and up together. For 'a' the key code is 0x41
// but the character keeps its lower case; '!' is key 0x31 wrapped in a press and release of 0x10.
TEST_F(TestScriptFeed, EachPresentFeedsOneActionAsRealInputWouldPostIt) {
    Run("key Enter\ntext \"a!\"\nkey Esc down\nkey Esc up\nkey Alt down\nkey F4\nkey Alt up\nquit\nclose\n");
    const std::vector<std::vector<Posted>> frames = {
        {{WM_KEYDOWN, 0x0D, kDown}, {WM_CHAR, 13, 1}},
        {{WM_KEYUP, 0x0D, kUp}},
        {{WM_KEYDOWN, 0x41, kDown}, {WM_CHAR, 'a', 1}, {WM_KEYUP, 0x41, kUp}},
        {{WM_KEYDOWN, 0x10, kDown}, {WM_KEYDOWN, 0x31, kDown}, {WM_CHAR, '!', 1}, {WM_KEYUP, 0x31, kUp},
         {WM_KEYUP, 0x10, kUp}},
        {{WM_KEYDOWN, 0x1B, kDown}, {WM_CHAR, 27, 1}},
        {{WM_KEYUP, 0x1B, kUp}},
        // With Alt held keys are system keys and type nothing; Alt itself is one.
        {{WM_SYSKEYDOWN, 0x12, kDown}},
        {{WM_SYSKEYDOWN, 0x73, kDown}},
        {{WM_SYSKEYUP, 0x73, kUp}},
        {{WM_SYSKEYUP, 0x12, kUp}},
        // quit ends the game as a signal does, asking nothing; close is the close button.
        {{WM_CLOSE, kCloseWithoutAsking, 0}},
        {{WM_CLOSE, 0, 0}},
        {},
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        // The script must still be running before each frame that is expected to post something.
        // The last, empty frame is exempt, since by then the script is used up.
        EXPECT_TRUE(HostTestScriptRunning() || frames[i].empty()) << i;
        HostTestScriptFramePresented();
        EXPECT_EQ(TakePosted(), frames[i]) << "frame " << i;
    }
    EXPECT_FALSE(HostTestScriptRunning());
    // The key state behind the messages has to be let go too, both for the Alt key the script
    // released by name and for the 0x10 that the '!' pressed.
    EXPECT_FALSE(HostAsyncKeyDown(0x12));
    EXPECT_FALSE(HostAsyncKeyDown(0x10));
}

// A screen line that is met takes no frame: the present after MENU is entered already posts the
// release of A. A wait line does use up its frames, so with wait 2 the first key goes down on the
// third present.
TEST_F(TestScriptFeed, WaitsCountFramesAndScreenLinesWaitForTheirScreen) {
    Run("wait 2\nkey A down\nscreen MENU\nkey A up\nkey B down\nscreen LOAD\nscreen LOAD\nkey B up\n");
    const std::vector<Posted> a_down = {{WM_KEYDOWN, 0x41, kDown}}, a_up = {{WM_KEYUP, 0x41, kUp}};
    const std::vector<Posted> b_down = {{WM_KEYDOWN, 0x42, kDown}}, b_up = {{WM_KEYUP, 0x42, kUp}};
    HostTestScriptFramePresented();
    HostTestScriptFramePresented();
    EXPECT_TRUE(TakePosted().empty());
    HostTestScriptFramePresented();
    EXPECT_EQ(TakePosted(), a_down);
    // Entering a screen of another name must not release the line, however many presents follow.
    HostTestScriptScreenEntered("OTHER");
    HostTestScriptFramePresented();
    HostTestScriptFramePresented();
    EXPECT_TRUE(TakePosted().empty()) << "still waiting for MENU";
    HostTestScriptScreenEntered("MENU");
    HostTestScriptFramePresented();
    EXPECT_EQ(TakePosted(), a_up);
    HostTestScriptFramePresented();
    EXPECT_EQ(TakePosted(), b_down);
    // Entered while the key was still down: the first screen line is met at
    // once, the second needs a second entry.
    HostTestScriptScreenEntered("LOAD");
    HostTestScriptFramePresented();
    EXPECT_TRUE(TakePosted().empty());
    HostTestScriptScreenEntered("LOAD");
    HostTestScriptFramePresented();
    EXPECT_EQ(TakePosted(), b_up);
    EXPECT_FALSE(HostTestScriptRunning());
}

TEST_F(TestScriptFeed, WithoutPresentsEverySixteenPumpPassesFeedOne) {
    Run("key C down\nkey C up\nkey D down\nkey D up\n");
    const std::vector<Posted> c_down = {{WM_KEYDOWN, 0x43, kDown}}, c_up = {{WM_KEYUP, 0x43, kUp}};
    // After a start or a present it takes a seventeenth pass to feed an action. Once the passes
    // themselves have fed one, the next follows after sixteen more, which is why the second loop
    // runs to 15.
    for (int i = 0; i < 16; ++i) HostTestScriptPumpPass();
    EXPECT_TRUE(TakePosted().empty()) << "a menu frame pumps up to 16 times between presents";
    HostTestScriptPumpPass();
    EXPECT_EQ(TakePosted(), c_down);
    for (int i = 0; i < 15; ++i) HostTestScriptPumpPass();
    EXPECT_TRUE(TakePosted().empty());
    HostTestScriptPumpPass();
    EXPECT_EQ(TakePosted(), c_up);
    // A present starts the count again.
    for (int i = 0; i < 10; ++i) HostTestScriptPumpPass();
    // The present feeds D's press itself and discards the ten passes counted so far. Had they been
    // kept, the sixteen passes below would have fed the release too early.
    HostTestScriptFramePresented();
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_KEYDOWN, 0x44, kDown}}));
    for (int i = 0; i < 16; ++i) HostTestScriptPumpPass();
    EXPECT_TRUE(TakePosted().empty());
    HostTestScriptPumpPass();
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_KEYUP, 0x44, kUp}}));
}

// The lines of real-clock runs: sleep on the clock, players on the game's
// count (exactly), dump at once, without taking a frame.
uint32_t players_in_game = 0;
// The hooks below capture nothing and work on these globals. A dump is recorded by the line number
// of its script line, which tells two dumps apart.
std::vector<uint32_t> dumped_lines;
// The value carries over from one test to the next, so tests rely on differences or set it first.
uint32_t fake_now = 1000;
uint32_t FakeClock() { return fake_now; }

TEST_F(TestScriptFeed, SleepPlayersAndDumpLinesWaitForTheGame) {
    // The hooks stand in the order player count, dump, tick count and console search; a test
    // leaves those it does not use null.
    HostSetTestScriptGameHooks(
        {[] { return players_in_game; }, [](uint32_t line) { dumped_lines.push_back(line); }, nullptr, nullptr});
    HostSetTimeSource(FakeClock);
    players_in_game = 1;
    dumped_lines.clear();
    Run("players 3\ndump\nkey A\nsleep 500\nplayers 2\ndump\nkey B down\n");
    HostTestScriptFramePresented();
    players_in_game = 4;
    HostTestScriptFramePresented();
    EXPECT_TRUE(dumped_lines.empty()) << "players waits for exactly its count";
    EXPECT_TRUE(TakePosted().empty());
    players_in_game = 3;
    // One present passes the players line, runs the dump and posts the press of A. It goes on
    // through lines that are met until one posts input or has to wait.
    HostTestScriptFramePresented();
    EXPECT_EQ(dumped_lines, (std::vector<uint32_t>{2}));
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_KEYDOWN, 0x41, kDown}})) << "the dump took no frame";
    HostTestScriptFramePresented();
    TakePosted();
    HostTestScriptFramePresented(); // the sleep starts
    fake_now += 499;
    // The count that the next players line wants is set early, so that at 499 ms the sleep alone
    // is holding the script back.
    players_in_game = 2;
    HostTestScriptFramePresented();
    EXPECT_EQ(dumped_lines.size(), 1u) << "499 ms of 500";
    fake_now += 1;
    HostTestScriptFramePresented();
    EXPECT_EQ(dumped_lines, (std::vector<uint32_t>{2, 6}));
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_KEYDOWN, 0x42, kDown}}));
    EXPECT_FALSE(HostTestScriptRunning());
    HostSetTimeSource(nullptr);
    HostSetTestScriptGameHooks({});
}

// Until lines keep a long script to its own clock: each waits for its time
// after the last mark, so the frames its keys take and a screen that held
// the script up are made good by the next until instead of adding up.
TEST_F(TestScriptFeed, UntilLinesKeepToTheClockSinceTheLastMark) {
    const std::vector<HostScriptAction> parsed = Parse("until 1000\nuntil 86400000\nmark\n");
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[0].op, kScriptUntil);
    // For an until line the frames field holds milliseconds, not frames.
    EXPECT_EQ(parsed[0].frames, 1000u);
    EXPECT_EQ(parsed[1].frames, 86400000u);
    EXPECT_EQ(parsed[2].op, kScriptMark);

    HostSetTimeSource(FakeClock);
    fake_now = 5000;
    Run("key A\nmark\nkey B\nuntil 1000\nkey C\nuntil 2000\nkey D\nuntil 3000\nmark\nuntil 0\nkey E down\n");
    // The clock moves before the mark is reached. If the until lines counted from the start of the
    // script, all three times would already have passed and nothing below would wait.
    fake_now += 10000; // the mark comes after key A, however late
    HostTestScriptFramePresented();
    HostTestScriptFramePresented();
    EXPECT_EQ(TakePosted().size(), 2u) << "key A: down and up";
    const uint32_t mark = fake_now;
    HostTestScriptFramePresented(); // the mark, then B's press at once
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_KEYDOWN, 0x42, kDown}}));
    HostTestScriptFramePresented();
    TakePosted();
    fake_now = mark + 999;
    HostTestScriptFramePresented();
    EXPECT_TRUE(TakePosted().empty()) << "999 ms of 1000 since the mark";
    fake_now = mark + 1000;
    HostTestScriptFramePresented();
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_KEYDOWN, 0x43, kDown}}));
    // Held up past the next until (a loading screen): the script runs on at
    // once and is on time again at the one after it.
    fake_now = mark + 2500;
    // This present only finishes the press of C, as its release was still due; the until line
    // after it is looked at on the next present.
    HostTestScriptFramePresented();
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_KEYUP, 0x43, kUp}}));
    HostTestScriptFramePresented();
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_KEYDOWN, 0x44, kDown}})) << "until 2000 had passed";
    HostTestScriptFramePresented();
    TakePosted();
    HostTestScriptFramePresented();
    EXPECT_TRUE(TakePosted().empty()) << "until 3000 is still ahead";
    fake_now = mark + 3000;
    HostTestScriptFramePresented();
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_KEYDOWN, 0x45, kDown}})) << "a new mark and until 0 at once";
    EXPECT_FALSE(HostTestScriptRunning());
    HostSetTimeSource(nullptr);
}

// A key pressed again while the script holds it repeats, as holding a key
// down does: the down message says the key was held before.
TEST_F(TestScriptFeed, ADownWhileHeldIsARepeat) {
    // A repeat also types its character again. The release clears the held state, so the last down
    // is an ordinary first press without the previous flag.
    Run("key Enter down\nkey Enter down\nkey Enter up\nkey Enter down\n");
    for (int i = 0; i < 4; ++i) HostTestScriptFramePresented();
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_KEYDOWN, 0x0D, kDown},
                                                 {WM_CHAR, 13, 1},
                                                 {WM_KEYDOWN, 0x0D, kDown | kKeyFlagPrevious},
                                                 {WM_CHAR, 13, 1},
                                                 {WM_KEYUP, 0x0D, kUp},
                                                 {WM_KEYDOWN, 0x0D, kDown},
                                                 {WM_CHAR, 13, 1}}));
    // A new script lets go of the key this one left down.
    HostSetTestScript({});
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_KEYUP, 0x0D, kUp}}));
}

// A ticks line counts the game's ticks from where it begins, however many
// frames come between; a console line waits for a line holding its text,
// and is met by one that came and went before the script reached it.
uint32_t ticks_now = 0;
std::string console_text;

TEST_F(TestScriptFeed, TicksAndConsoleLinesWaitForTheGame) {
    HostSetTestScriptGameHooks({nullptr, nullptr, [] { return ticks_now; },
                                [](const char* text) { return console_text.find(text) != std::string::npos; }});
    // Two ticks on from 0xFFFFFFFE the counter reads 0. The wait must use the unsigned difference,
    // 0 - 0xFFFFFFFE = 2; comparing against a target value would go wrong here.
    ticks_now = 0xFFFFFFFEu; // the count wraps
    console_text.clear();
    Run("ticks 2\nkey A\nconsole \"he said: hello\"\nkey B\n");
    // Five presents without a tick: the first starts the count, and the others must not bring it
    // forward.
    for (int i = 0; i < 5; ++i) HostTestScriptFramePresented();
    ++ticks_now;
    HostTestScriptFramePresented();
    EXPECT_TRUE(TakePosted().empty()) << "one tick of two";
    ++ticks_now;
    HostTestScriptFramePresented();
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_KEYDOWN, 0x41, kDown}}));
    HostTestScriptFramePresented();
    TakePosted();
    // One letter short of the wanted text, so no match. The longer line further down does match,
    // since the text may stand anywhere in it.
    console_text = "he said: hell";
    HostTestScriptFramePresented();
    EXPECT_TRUE(TakePosted().empty());
    console_text = "Player 2: he said: hello";
    HostTestScriptFramePresented();
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_KEYDOWN, 0x42, kDown}}));

    console_text.clear();
    // B was pressed but its release was still to come, so installing this script posts that
    // release.
    Run("ticks 2\nconsole \"all stop\"\nkey C\n");
    TakePosted();  // the new script lets go of B
    HostTestScriptFramePresented();
    console_text = "Player 1: all stop";
    // The line shows up while the ticks line still holds the script. It has to be remembered from
    // here, because the text is replaced before the console line has its turn.
    HostTestScriptFramePresented();
    console_text = "Player 3: hi";  // the line is gone before the ticks have passed
    ticks_now += 2;
    HostTestScriptFramePresented();
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_KEYDOWN, 0x43, kDown}}));
    HostSetTestScriptGameHooks({});
}

// --- Stepped clock ------------------------------------------------------------------------------

TEST(SteppedClock, MovesOnlyWhenTheGameWaits) {
    HostMarkMainThread();
    HostUseSteppedClock();
    ASSERT_TRUE(HostClockIsStepped());
    const uint32_t start = HostGetTickCount();
    EXPECT_EQ(HostGetTickCount(), start);
    HostAdvanceSteppedClock(1);
    EXPECT_EQ(HostGetTickCount(), start + 1);
    HostSleep(60000); // returns at once
    EXPECT_EQ(HostGetTickCount(), start + 60001);
    EXPECT_EQ(HostPerformanceCounter(), uint64_t(start + 60001) * 1000);
    HostSetTimeSource(nullptr);
    EXPECT_FALSE(HostClockIsStepped());
    const uint32_t real = HostGetTickCount();
    // The advance is far larger than the 1000 ms allowed below, so if it reached the real clock
    // the check would fail.
    HostAdvanceSteppedClock(100000);
    EXPECT_LT(HostGetTickCount() - real, 1000u) << "the real clock is not stepped";
}

// Only a step uses the step size: two steps of 15 give 30, then the advance of 1 and the sleep of
// 4 add exactly that and make 35.
TEST(SteppedClock, AStepMovesItByTheStepSize) {
    HostMarkMainThread();
    HostUseSteppedClock(15);
    const uint32_t start = HostGetTickCount();
    HostStepSteppedClock();
    HostStepSteppedClock();
    EXPECT_EQ(HostGetTickCount(), start + 30);
    HostAdvanceSteppedClock(1);
    HostSleep(4);
    EXPECT_EQ(HostGetTickCount(), start + 35);
    // Choosing the stepped clock again keeps the time it had reached and returns the step to its
    // default of 1, hence 36.
    HostUseSteppedClock();
    HostStepSteppedClock();
    EXPECT_EQ(HostGetTickCount(), start + 36);
    HostSetTimeSource(nullptr);
    // A step while the real clock is in use must not switch the stepped clock back on.
    HostStepSteppedClock();
    EXPECT_FALSE(HostClockIsStepped());
}

} // namespace

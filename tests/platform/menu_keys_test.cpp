// The menu bar from the keyboard: F10, Alt alone and Alt with a letter reach
// the window procedure as the keyboard menu command, and the menu loop's keys,
// driven through injected key events and the message pump.
#include <functional>
#include <string>
#include <vector>

#include "host/host_menu.h"
#include "host/host_menu_keys.h"
#include "render/render.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/menu_table_guard.h"

namespace {

// One injected event. mod is sent exactly as given, so a hand-written sequence has to keep it in
// step with Alt itself: KMOD_LALT from Alt's press on, KMOD_NONE on its release.
// SDL_SCANCODE_UNKNOWN is no key at all but a marker that Play turns into a close request.
struct Press {
    SDL_Scancode scancode;
    bool down;
    Uint16 mod;
    const char* text = nullptr; // what the press types, sent after it as SDL does
};

// A key pressed and let go; with Alt, Alt is held around it.
std::vector<Press> Tap(SDL_Scancode sc) { return {{sc, true, KMOD_NONE}, {sc, false, KMOD_NONE}}; }
// A letter: its press types it.
std::vector<Press> Type(SDL_Scancode sc, const char* text) {
    // The text hangs on the press, so Play sends key down, text, key up. Text on the release would
    // reach the menu one event later than real typing does.
    return {{sc, true, KMOD_NONE, text}, {sc, false, KMOD_NONE}};
}
// Alt goes down first and comes up last, around the whole letter. echo is text that arrives
// although Alt is held, and it goes with the letter's press like any typed text.
std::vector<Press> AltTap(SDL_Scancode sc, const char* echo = nullptr) {
    return {{SDL_SCANCODE_LALT, true, KMOD_LALT},
            {sc, true, KMOD_LALT, echo},
            {sc, false, KMOD_LALT},
            {SDL_SCANCODE_LALT, false, KMOD_NONE}};
}
// With no event between the press and the release, this is the sequence that counts as Alt alone.
// A single key in between makes it a different case, which KeyTable also covers.
std::vector<Press> AltAlone() { return {{SDL_SCANCODE_LALT, true, KMOD_LALT}, {SDL_SCANCODE_LALT, false, KMOD_NONE}}; }

// Joins the parts in order into one list, so that Play queues them all ahead of a single pump.
// Keys({Tap(F10), Tap(RIGHT)}) gives four events: F10 down and up, Right down and up.
std::vector<Press> Keys(std::initializer_list<std::vector<Press>> parts) {
    std::vector<Press> all;
    for (const std::vector<Press>& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Gives each test a newly built bar and an empty message queue, and puts back the display, pause
// and option globals that menu commands can change.
class MenuKeysTest : public MainWindowTest {
protected:
    void SetUp() override {
        // The base set-up runs first, so the values saved below are the ones in force once it is
        // done.
        MainWindowTest::SetUp();
        saved_kind_ = display_kind;
        saved_paused_ = app_paused;
        saved_textured_ = textured_background_option;
        saved_lighting_ = ambient_lighting_option;
        saved_detail_ = low_detail_option;
        // Set before the bar is built, so that BuildMenuBar already finds the windowed display
        // kind. A bar still standing is taken down in between.
        display_kind = kDisplayDibWindow;
        HostRemoveMenuBar();
        BuildMenuBar();
        Drop();
    }
    void TearDown() override {
        HostRemoveMenuBar();
        Drop();
        display_kind = saved_kind_;
        textured_background_option = saved_textured_;
        ambient_lighting_option = saved_lighting_;
        low_detail_option = saved_detail_;
        MainWindowTest::TearDown();
        // Restored after the base tear-down, unlike the other globals, so that nothing running
        // there has the last word on the pause state.
        app_paused = saved_paused_;
    }
    // Messages left from the set-up go nowhere.
    static void Drop() {
        // Takes messages off the queue without dispatching them, so the window procedure never
        // sees them. For the same reason menu_loop_active is cleared by hand afterwards: a dropped
        // message can no longer change it.
        HostMessage m;
        while (HostPeekMessage(0, &m)) {
        }
        menu_loop_active = 0;
    }
    // Queues the whole sequence and then pumps once, so the menu has to cope with keys that are
    // already waiting when it opens or closes. A test that needs to look at a state in between
    // calls Play twice.
    void Play(const std::vector<Press>& keys) {
        for (const Press& p : keys) {
            // No key: the window manager's close request.
            if (p.scancode == SDL_SCANCODE_UNKNOWN) {
                // Pushed directly as an SDL event with this window's id. It keeps its place among
                // the keys, so the close request lies between Alt's press and its release.
                SDL_Event e = {};
                e.type = SDL_WINDOWEVENT;
                e.window.windowID = Id();
                e.window.event = SDL_WINDOWEVENT_CLOSE;
                SDL_PushEvent(&e);
                continue;
            }
            PushKey(p.scancode, p.down, p.mod);
            if (p.text) PushText(p.text);
        }
        Pump();
    }

    uint8_t saved_kind_ = 0, saved_paused_ = 0, saved_textured_ = 0, saved_lighting_ = 0, saved_detail_ = 0;
    MenuTableGuard menu_guard_;
};

struct MenuKeyCase {
    const char* what;
    // Played in one go; the selection is looked at after the last key.
    std::vector<Press> keys;
    std::string selection; // as HostMenuKeySelection gives it; "" = the menu is closed
    // An extra check on the state the keys left behind. Most rows pass nullptr, which makes an
    // empty function, so it is tested before the call.
    std::function<void()> check;
};

// The rows run in one fixture, so the loop does its own cleaning up. The Game popup shows the
// wrapping: Alt+G highlights Pause, one Down goes to Exit and a second comes back to Pause. In
// Video two entries answer to L, so the letter moves from Ambient Lighting to Low Detail and
// chooses neither, while P in Game has one entry and chooses it at once.
TEST_F(MenuKeysTest, KeyTable) {
    const std::string help_first = "Help > Read Readme file...";
    const MenuKeyCase cases[] = {
        {"F10 selects the first title", Tap(SDL_SCANCODE_F10), "Game", nullptr},
        {"so does Alt pressed and released alone", AltAlone(), "Game", nullptr},
        {"Right moves along the bar", Keys({Tap(SDL_SCANCODE_F10), Tap(SDL_SCANCODE_RIGHT)}), "Video", nullptr},
        {"Left wraps to the last title", Keys({Tap(SDL_SCANCODE_F10), Tap(SDL_SCANCODE_LEFT)}), "Help", nullptr},
        {"Enter opens the selected title",
         Keys({Tap(SDL_SCANCODE_F10), Tap(SDL_SCANCODE_RIGHT), Tap(SDL_SCANCODE_RETURN)}),
         "Video > Textured Background", nullptr},
        {"Up on the bar opens at the last entry", Keys({Tap(SDL_SCANCODE_F10), Tap(SDL_SCANCODE_UP)}), "Game > Exit",
         nullptr},
        {"a letter on the bar opens its title", Keys({Tap(SDL_SCANCODE_F10), Type(SDL_SCANCODE_M, "m")}),
         "Music > Sound & Music Properties...", nullptr},
        {"Alt+G opens Game", AltTap(SDL_SCANCODE_G), "Game > Pause", nullptr},
        {"Alt+H opens Help", AltTap(SDL_SCANCODE_H), help_first, nullptr},
        {"a text echo of Alt+M picks nothing in Music", AltTap(SDL_SCANCODE_M, "m"),
         "Music > Sound & Music Properties...", [] { EXPECT_EQ(TakeChars(), ""); }},
        {"nor is it typed when no title has the letter", AltTap(SDL_SCANCODE_X, "x"), "",
         [] { EXPECT_EQ(TakeChars(), ""); }},
        {"Alt with a letter no title has opens nothing", AltTap(SDL_SCANCODE_X), "", nullptr},
        {"nor is Alt held while the window manager closes the window (its Alt+F4)",
         {{SDL_SCANCODE_LALT, true, KMOD_LALT}, {SDL_SCANCODE_UNKNOWN, true, KMOD_LALT},
          {SDL_SCANCODE_LALT, false, KMOD_NONE}},
         "", nullptr},
        {"Alt held through another key is not alone",
         {{SDL_SCANCODE_LALT, true, KMOD_LALT},
          {SDL_SCANCODE_RIGHT, true, KMOD_LALT},
          {SDL_SCANCODE_RIGHT, false, KMOD_LALT},
          {SDL_SCANCODE_LALT, false, KMOD_NONE}},
         "", nullptr},
        {"Down wraps in the popup",
         Keys({AltTap(SDL_SCANCODE_G), Tap(SDL_SCANCODE_DOWN), Tap(SDL_SCANCODE_DOWN)}), "Game > Pause", nullptr},
        {"Up wraps the other way", Keys({AltTap(SDL_SCANCODE_G), Tap(SDL_SCANCODE_UP)}), "Game > Exit", nullptr},
        {"separators are stepped over", Keys({AltTap(SDL_SCANCODE_M), Tap(SDL_SCANCODE_DOWN)}), "Music > Mute Music",
         nullptr},
        {"Right opens the next popup", Keys({AltTap(SDL_SCANCODE_G), Tap(SDL_SCANCODE_RIGHT)}),
         "Video > Textured Background", nullptr},
        {"Left from the first popup opens the last", Keys({AltTap(SDL_SCANCODE_G), Tap(SDL_SCANCODE_LEFT)}),
         help_first, nullptr},
        {"Esc closes the popup and keeps its title", Keys({AltTap(SDL_SCANCODE_G), Tap(SDL_SCANCODE_ESCAPE)}), "Game",
         nullptr},
        {"a second Esc leaves the bar",
         Keys({AltTap(SDL_SCANCODE_G), Tap(SDL_SCANCODE_ESCAPE), Tap(SDL_SCANCODE_ESCAPE)}), "", nullptr},
        {"F10 leaves the bar", Keys({Tap(SDL_SCANCODE_F10), Tap(SDL_SCANCODE_F10)}), "", nullptr},
        {"Alt alone leaves it from an open popup", Keys({AltTap(SDL_SCANCODE_G), AltAlone()}), "", nullptr},
        {"two entries with one letter take turns, neither is chosen",
         Keys({AltTap(SDL_SCANCODE_V), Type(SDL_SCANCODE_L, "l")}), "Video > Ambient Lighting",
         [this] { EXPECT_EQ(ambient_lighting_option, saved_lighting_); }},
        {"and the letter again moves on",
         Keys({AltTap(SDL_SCANCODE_V), Type(SDL_SCANCODE_L, "l"), AltTap(SDL_SCANCODE_L, "l")}),
         "Video > Low Detail", [this] { EXPECT_EQ(low_detail_option, saved_detail_); }},
        {"a letter of one entry chooses it", Keys({AltTap(SDL_SCANCODE_G), Type(SDL_SCANCODE_P, "p")}), "",
         [] { EXPECT_EQ(app_paused & 4, 4); }},
        {"Enter chooses the highlighted entry", Keys({AltTap(SDL_SCANCODE_V), Tap(SDL_SCANCODE_RETURN)}), "",
         [this] { EXPECT_EQ(textured_background_option, saved_textured_ == 0 ? 1 : 0); }},
        {"Alt+G then E ends the program", Keys({AltTap(SDL_SCANCODE_G), Type(SDL_SCANCODE_E, "e")}), "",
         [] { EXPECT_EQ(quit_requested, 3); }},
    };
    for (const MenuKeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The row that chooses Pause sets bit 4 of app_paused and the one that chooses Exit sets
        // quit_requested to 3. Starting from zero keeps one row's result from passing for the next
        // one's.
        quit_requested = 0;
        app_paused = 0;
        Play(c.keys);
        EXPECT_EQ(HostMenuKeySelection(), c.selection);
        // The window hears the loop begin and end.
        EXPECT_EQ(menu_loop_active, c.selection.empty() ? 0 : 1);
        // Must come before the clean-up below, which resets the textured option and empties the
        // character queue that these checks look at.
        if (c.check) c.check();
        // Leave the bar for the next case.
        HostRemoveMenuBar();
        // Delivers what is still queued while no bar stands. Drop then discards whatever is left
        // after the rebuild, so the next row starts with an empty queue and the loop flag at 0.
        Pump();
        BuildMenuBar();
        Drop();
        // The row that presses Enter in Video toggles this option. The rows on Ambient Lighting
        // and Low Detail expect those two to stay as they were, so they need no reset here.
        textured_background_option = saved_textured_;
        // Both queues are emptied, because later rows compare the typed characters with an empty
        // string.
        TakeKeyEvents();
        TakeChars();
    }
}

TEST_F(MenuKeysTest, GreyedEntriesAreHighlightedButNeverChosen) {
    // The word is changed before BuildMenuBar, so that the rebuilt bar shows the entry greyed.
    SetMenuItemWord(FindMenuEntry(2), 4128); // "Use &MMX Capabilities", greyed as the game leaves it
    BuildMenuBar();
    Drop();
    const uint8_t mmx = mmx_support_option;
    // For an enabled entry a letter of its own chooses it and closes the menu, as P does in Game.
    // Here it may do no more than move the highlight, and the name comes back without its
    // ampersand.
    Play(Keys({AltTap(SDL_SCANCODE_V), Type(SDL_SCANCODE_M, "m")}));
    EXPECT_EQ(HostMenuKeySelection(), "Video > Use MMX Capabilities");
    // Enter on the greyed entry neither runs the command nor closes the popup, so the selection
    // stays and the loop is still active at the end.
    Play(Tap(SDL_SCANCODE_RETURN));
    EXPECT_EQ(HostMenuKeySelection(), "Video > Use MMX Capabilities");
    EXPECT_EQ(mmx_support_option, mmx);
    EXPECT_EQ(menu_loop_active, 1);
}

TEST_F(MenuKeysTest, NoKeyMenuSwallowsTheCommand) {
    video_mode_selection.noKeyMenu = 1;
    // The three ways into the menu from the keyboard. With noKeyMenu set, each must leave both the
    // selection empty and the loop flag at 0.
    for (const std::vector<Press>& keys : {Tap(SDL_SCANCODE_F10), AltAlone(), AltTap(SDL_SCANCODE_G)}) {
        Play(keys);
        EXPECT_EQ(HostMenuKeySelection(), "");
        EXPECT_EQ(menu_loop_active, 0);
    }
    // The keys went to the game as any others.
    PushKey(SDL_SCANCODE_RIGHT, true);
    Pump();
    // The queue still holds events of the keys played above, so just the last one is compared. It
    // is the press of Right.
    const std::vector<uint16_t> events = TakeKeyEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), 0x127);
}

TEST_F(MenuKeysTest, MenuKeysStayOutOfTheGamesQueues) {
    Play(Tap(SDL_SCANCODE_F10));
    ASSERT_EQ(HostMenuKeySelection(), "Game");
    // F10 itself went in before the menu opened.
    EXPECT_EQ(TakeKeyEvents(), (std::vector<uint16_t>{0x79, 0x8079}));
    // Right moves from Game to Video and Down opens that popup at its first entry. The text after
    // it must neither move the highlight nor reach the game.
    PushKey(SDL_SCANCODE_RIGHT, true);
    PushKey(SDL_SCANCODE_RIGHT, false);
    PushKey(SDL_SCANCODE_DOWN, true);
    PushText("s");
    Pump();
    EXPECT_EQ(HostMenuKeySelection(), "Video > Textured Background");
    EXPECT_TRUE(TakeKeyEvents().empty());
    EXPECT_EQ(TakeChars(), "");
    // The table of held keys uses the same codes as the queue. Had the presses of Right and Down
    // been entered there, the game would see both keys as held after the menu closes.
    EXPECT_EQ(key_down[0x127], 0);
    EXPECT_EQ(key_down[0x128], 0);
    // Closed, the keyboard is the game's again; what the closing keys typed is not.
    Play(Keys({Tap(SDL_SCANCODE_ESCAPE), Tap(SDL_SCANCODE_ESCAPE)}));
    EXPECT_EQ(menu_loop_active, 0);
    Play(AltTap(SDL_SCANCODE_G));
    // The press of P chooses Pause and closes the menu, so its text and its release arrive when
    // the loop is already over. The "p" still belongs to the menu and must not turn up as typed
    // text.
    PushKey(SDL_SCANCODE_P, true);
    PushText("p");
    PushKey(SDL_SCANCODE_P, false);
    Pump();
    EXPECT_EQ(menu_loop_active, 0);
    EXPECT_EQ(app_paused & 4, 4);
    EXPECT_EQ(TakeChars(), "");
    // Discards what the sequence above left in the key queue, so that the next check sees A alone.
    // A is never released, hence the single 0x41.
    TakeKeyEvents();
    PushKey(SDL_SCANCODE_A, true);
    PushText("a");
    Pump();
    EXPECT_EQ(TakeKeyEvents(), (std::vector<uint16_t>{0x41}));
    EXPECT_EQ(TakeChars(), "a");
}

TEST_F(MenuKeysTest, NothingOpensWithoutABar) {
    // Takes away the bar the fixture built. TearDown removes it once more, so removal has to cope
    // with there being none.
    HostRemoveMenuBar();
    Drop();
    Play(Tap(SDL_SCANCODE_F10));
    Play(AltTap(SDL_SCANCODE_G));
    EXPECT_EQ(HostMenuKeySelection(), "");
    EXPECT_EQ(menu_loop_active, 0);
}

// A doubled ampersand is a literal one and is stepped over: in "Sound && Music &Properties..." the
// pair is passed and the P after the single one comes back as 'p', in lower case. An ampersand
// with nothing after it gives 0, as does text without one.
TEST(MenuMnemonic, LetterAfterASingleAmpersand) {
    const struct {
        const char* text;
        uint8_t mnemonic;
    } cases[] = {{"&Game", 'g'}, {"Sound && Music &Properties...", 'p'}, {"Use &MMX", 'm'},
                 {"&8-bit color", '8'}, {"640x480", 0},  {"A && B", 0}, {"trailing &", 0}, {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(HostMenuMnemonic(c.text), c.mnemonic) << c.text;
}

} // namespace

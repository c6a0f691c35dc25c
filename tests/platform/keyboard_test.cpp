// Keys and typed characters, driven through injected SDL events and the pump.
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/main_window_fixture.h"

namespace {

struct KeyStep {
    SDL_Scancode scancode;
    bool down;
    Uint16 mod;
    bool repeat;
};

struct KeyCase {
    const char* name;
    std::vector<KeyStep> steps;
    const char* text; // pushed after the steps, as SDL sends it; null for none
    std::vector<uint16_t> events;
    std::string chars;
};

class KeyQueues : public MainWindowTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyQueues, QueueTheCodesOfTheKeys) {
    const KeyCase& c = GetParam();
    for (const KeyStep& s : c.steps) PushKey(s.scancode, s.down, s.mod, s.repeat);
    if (c.text) PushText(c.text);
    Pump();
    EXPECT_EQ(TakeKeyEvents(), c.events);
    EXPECT_EQ(TakeChars(), c.chars);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyQueues,
    ::testing::Values(
        KeyCase{"LetterGivesEventAndChar", {{SDL_SCANCODE_A, true, 0, false}, {SDL_SCANCODE_A, false, 0, false}},
                "a", {0x41, 0x8041}, "a"},
        KeyCase{"RightCtrlIsExtended",
                {{SDL_SCANCODE_RCTRL, true, 0, false}, {SDL_SCANCODE_RCTRL, false, 0, false}}, nullptr,
                {0x111, 0x8111}, ""},
        KeyCase{"RightAltIsExtended", {{SDL_SCANCODE_RALT, true, 0, false}}, nullptr, {0x112}, ""},
        KeyCase{"NumLockIsExtended", {{SDL_SCANCODE_NUMLOCKCLEAR, true, KMOD_NUM, false}}, nullptr, {0x190}, ""},
        KeyCase{"RepeatsArePresses",
                {{SDL_SCANCODE_S, true, 0, false},
                 {SDL_SCANCODE_S, true, 0, true},
                 {SDL_SCANCODE_S, true, 0, true},
                 {SDL_SCANCODE_S, false, 0, false}},
                nullptr, {0x53, 0x53, 0x53, 0x8053}, ""},
        // Enter and Esc choose and go back: held down, they act once.
        KeyCase{"EnterAndEscActOncePerPress",
                {{SDL_SCANCODE_RETURN, true, 0, false},
                 {SDL_SCANCODE_RETURN, true, 0, true},
                 {SDL_SCANCODE_RETURN, true, 0, true},
                 {SDL_SCANCODE_RETURN, false, 0, false},
                 {SDL_SCANCODE_KP_ENTER, true, 0, false},
                 {SDL_SCANCODE_KP_ENTER, true, 0, true},
                 {SDL_SCANCODE_ESCAPE, true, 0, false},
                 {SDL_SCANCODE_ESCAPE, true, 0, true},
                 {SDL_SCANCODE_RETURN, true, 0, false}},
                nullptr, {0x0D, 0x800D, 0x10D, 0x1B, 0x0D}, "\r\r\x1b\r"},
        KeyCase{"UnknownScancodeIgnored", {{SDL_SCANCODE_INTERNATIONAL1, true, 0, false}}, nullptr, {}, ""},
        KeyCase{"KeypadWithNumLock", {{SDL_SCANCODE_KP_1, true, KMOD_NUM, false}}, nullptr, {0x61}, ""},
        KeyCase{"KeypadWithoutNumLock", {{SDL_SCANCODE_KP_1, true, 0, false}}, nullptr, {0x23}, ""},
        KeyCase{"ControlCharacters",
                {{SDL_SCANCODE_RETURN, true, 0, false},
                 {SDL_SCANCODE_KP_ENTER, true, 0, false},
                 {SDL_SCANCODE_BACKSPACE, true, 0, false},
                 {SDL_SCANCODE_BACKSPACE, true, 0, true},
                 {SDL_SCANCODE_TAB, true, 0, false},
                 {SDL_SCANCODE_ESCAPE, true, 0, false}},
                nullptr, {0x0D, 0x10D, 0x08, 0x08, 0x09, 0x1B}, "\r\r\b\b\t\x1b"},
        KeyCase{"TextOutsideTheCodePageIsDropped", {}, "\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD" "a\xE2\x80\x94",
                {}, "\xE9\x80" "a\x97"},
        KeyCase{"ArrowsAreExtended", {{SDL_SCANCODE_LEFT, true, 0, false}, {SDL_SCANCODE_DELETE, true, 0, false}},
                nullptr, {0x125, 0x12E}, ""}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

using Keyboard = MainWindowTest;

TEST_F(Keyboard, HeldStateFollowsPressAndRelease) {
    PushKey(SDL_SCANCODE_RCTRL, true);
    Pump();
    EXPECT_EQ(key_down[0x111], 1);
    EXPECT_EQ(key_down[0x11], 0);
    PushKey(SDL_SCANCODE_RCTRL, false);
    Pump();
    EXPECT_EQ(key_down[0x111], 0);
}

// Space selects in the menus: its repeats are taken with the character they
// type, so a held Space neither selects again nor falls out of step with the
// characters of the keys after it. The key stays held for the game.
TEST_F(Keyboard, HeldSpaceSelectsOnceAndStaysHeld) {
    PushKey(SDL_SCANCODE_SPACE, true);
    PushText(" ");
    PushKey(SDL_SCANCODE_SPACE, true, KMOD_NONE, true);
    PushText(" ");
    PushKey(SDL_SCANCODE_S, true);
    PushText("s");
    Pump();
    EXPECT_EQ(key_down[0x20], 1);
    PushKey(SDL_SCANCODE_SPACE, false);
    PushKey(SDL_SCANCODE_S, false);
    Pump();
    EXPECT_EQ(TakeKeyEvents(), (std::vector<uint16_t>{0x20, 0x53, 0x8020, 0x8053}));
    EXPECT_EQ(TakeChars(), " s");
}

TEST_F(Keyboard, PauseTogglesWithoutEvents) {
    for (uint8_t expected : {1, 0, 1}) {
        PushKey(SDL_SCANCODE_PAUSE, true);
        PushKey(SDL_SCANCODE_PAUSE, false);
        Pump();
        EXPECT_EQ(key_down[0x13], expected);
    }
    EXPECT_TRUE(TakeKeyEvents().empty());
}

TEST_F(Keyboard, AltEnterFlipsTheSwitchRequestAndQueuesNothingForEnter) {
    key_down[0x12] = 1;
    f_kbd_hook(0, 0x0D, 0);
    EXPECT_EQ(display_switch_request, 1);
    f_kbd_hook(0, 0x0D, 0);
    EXPECT_EQ(display_switch_request, 0);
    EXPECT_TRUE(TakeKeyEvents().empty());
    // Right Alt counts too; with noAltEnter Enter is an ordinary key.
    key_down[0x12] = 0;
    key_down[0x112] = 1;
    video_mode_selection.noAltEnter = 1;
    f_kbd_hook(0, 0x0D, 0);
    EXPECT_EQ(display_switch_request, 0);
    EXPECT_EQ(TakeKeyEvents(), std::vector<uint16_t>{0x0D});

    // Through SDL: the Alt press is queued, Enter is neither queued nor typed.
    video_mode_selection.noAltEnter = 0;
    key_down[0x112] = 0;
    PushKey(SDL_SCANCODE_LALT, true, KMOD_LALT);
    PushKey(SDL_SCANCODE_RETURN, true, KMOD_LALT);
    Pump();
    EXPECT_EQ(TakeKeyEvents(), std::vector<uint16_t>{0x12});
    EXPECT_EQ(TakeChars(), "");
    EXPECT_EQ(display_switch_request, 0); // the pump acted on it and cleared it
    PushKey(SDL_SCANCODE_RETURN, false, KMOD_LALT);
    PushKey(SDL_SCANCODE_LALT, false);
    Pump();
}

TEST_F(Keyboard, AltF4RequestsQuitAndStillQueuesF4) {
    PushKey(SDL_SCANCODE_F4, true);
    Pump();
    EXPECT_EQ(quit_requested, 0);
    PushKey(SDL_SCANCODE_LALT, true, KMOD_LALT);
    PushKey(SDL_SCANCODE_F4, true, KMOD_LALT);
    Pump();
    EXPECT_EQ(quit_requested, 2);
    EXPECT_EQ(TakeKeyEvents(), (std::vector<uint16_t>{0x73, 0x12, 0x73}));
    PushKey(SDL_SCANCODE_F4, false);
    PushKey(SDL_SCANCODE_LALT, false);
    Pump();
}

TEST_F(Keyboard, OpenMenuFreezesKeysAndClosingReleasesThem) {
    PushKey(SDL_SCANCODE_B, true);
    Pump();
    TakeKeyEvents();
    MainWindowProc(Id(), WM_ENTERMENULOOP, 0, 0);
    PushKey(SDL_SCANCODE_A, true);
    PushText("a");
    PushKey(SDL_SCANCODE_B, false);
    PushKey(SDL_SCANCODE_PAUSE, true);
    Pump();
    EXPECT_TRUE(TakeKeyEvents().empty());
    EXPECT_EQ(TakeChars(), "");
    EXPECT_EQ(key_down[0x41], 0);
    EXPECT_EQ(key_down[0x42], 1);
    EXPECT_EQ(key_down[0x13], 0);
    // Alt+F4 still quits.
    PushKey(SDL_SCANCODE_LALT, true, KMOD_LALT);
    PushKey(SDL_SCANCODE_F4, true, KMOD_LALT);
    Pump();
    EXPECT_EQ(quit_requested, 2);
    EXPECT_TRUE(TakeKeyEvents().empty());
    MainWindowProc(Id(), WM_EXITMENULOOP, 0, 0);
    EXPECT_EQ(TakeKeyEvents(), std::vector<uint16_t>{0x8042});
    EXPECT_EQ(key_down[0x42], 0);
    PushKey(SDL_SCANCODE_LALT, false);
    PushKey(SDL_SCANCODE_A, false);
    Pump();
}

TEST_F(Keyboard, SuspendedInputIsRecordedAsReleases) {
    input_suspended = 1;
    PushKey(SDL_SCANCODE_A, true);
    Pump();
    EXPECT_EQ(TakeKeyEvents(), std::vector<uint16_t>{0x8041});
    EXPECT_EQ(key_down[0x41], 0);
    input_suspended = 0;
    PushKey(SDL_SCANCODE_A, false);
    Pump();
}

TEST_F(Keyboard, LockKeysReadTheirToggleState) {
    SDL_SetModState(static_cast<SDL_Keymod>(KMOD_CAPS | KMOD_NUM));
    PushKey(SDL_SCANCODE_CAPSLOCK, true, KMOD_CAPS | KMOD_NUM);
    PushKey(SDL_SCANCODE_NUMLOCKCLEAR, true, KMOD_CAPS | KMOD_NUM);
    Pump();
    EXPECT_EQ(key_down[512], 1);
    EXPECT_EQ(key_down[513], 1);
    EXPECT_EQ(key_down[514], 0);
    // Losing the focus forgets the held keys but not the lock states.
    MainWindowProc(Id(), WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(key_down[0x14], 0);
    EXPECT_EQ(key_down[512], 1);
    PushKey(SDL_SCANCODE_CAPSLOCK, false);
    PushKey(SDL_SCANCODE_NUMLOCKCLEAR, false);
    Pump();
}

TEST_F(Keyboard, FocusReadsTheKeysHeldNow) {
    PushKey(SDL_SCANCODE_LSHIFT, true, KMOD_LSHIFT);
    PushKey(SDL_SCANCODE_RCTRL, true, KMOD_LSHIFT | KMOD_RCTRL);
    Pump();
    memset(key_down, 0, sizeof key_down);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    EXPECT_EQ(key_down[0x10], 1);
    EXPECT_EQ(key_down[0xA0], 1);
    EXPECT_EQ(key_down[0xA1], 0);
    EXPECT_EQ(key_down[0x11], 1);
    EXPECT_EQ(key_down[0xA3], 1);
    EXPECT_EQ(key_down[0x111], 0); // the extended half is never read back
    PushKey(SDL_SCANCODE_LSHIFT, false);
    PushKey(SDL_SCANCODE_RCTRL, false);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Pump();
}

TEST_F(Keyboard, FullQueuesOverwriteTheOldestSlots) {
    // 300 events: the reader, 300 behind, finds the newer entries in its slots.
    for (uint32_t i = 0; i < 300; ++i) f_kbd_hook(0, 0x41 + (i % 20), kKeyFlagUp);
    for (uint32_t i = 0; i < 300; ++i) PutTypedChar(static_cast<uint8_t>(1 + i % 250));
    std::vector<uint16_t> events = TakeKeyEvents();
    std::string chars = TakeChars();
    ASSERT_EQ(events.size(), 300u);
    ASSERT_EQ(chars.size(), 300u);
    for (uint32_t i = 0; i < 300; ++i) {
        const uint32_t slot = i & 0xFF;
        const uint32_t newest = slot < 300 - 256 ? slot + 256 : slot;
        EXPECT_EQ(events[i], 0x8041 + (newest % 20)) << i;
        EXPECT_EQ(static_cast<uint8_t>(chars[i]), 1 + newest % 250) << i;
    }
    EXPECT_EQ(GetKeyEvent(), 0);
    EXPECT_EQ(GetTypedChar(), 0);
}

// A screen that starts keeps the presses still queued (made while the
// screens changed) and drops the releases; a pause between films takes an Esc
// press and leaves the keys around it.
TEST_F(Keyboard, PressesOutlastReleasesAndAnEscIsTakenAlone) {
    const uint32_t sequence[][2] = {{0x41, 0}, {0x41, kKeyFlagUp}, {0x1B, 0}, {0x28, kKeyFlagExtended},
                                    {0x28, kKeyFlagExtended | kKeyFlagUp}, {0x1B, kKeyFlagUp}, {0x0D, 0}};
    for (const auto& k : sequence) f_kbd_hook(0, k[0], k[1]);
    EXPECT_TRUE(TakeKeyPress(0x1B));
    EXPECT_FALSE(TakeKeyPress(0x1B)) << "its release is no press";
    DropKeyReleases();
    EXPECT_EQ(TakeKeyEvents(), (std::vector<uint16_t>{0x41, 0x128, 0x0D}));
    EXPECT_FALSE(TakeKeyPress(0x0D));
    // Past a full queue only the newest 256 events are left to keep.
    for (uint32_t i = 0; i < 300; ++i) f_kbd_hook(0, 0x41 + (i % 20), i < 299 ? kKeyFlagUp : 0);
    DropKeyReleases();
    EXPECT_EQ(TakeKeyEvents(), (std::vector<uint16_t>{0x41 + 299 % 20}));
}

// A screen that starts keeps the presses no screen has read yet, made while
// the screens changed; those queued while a screen read its queues (fire
// pressed through a film that reads one event a frame, the letters of a name
// typed), whether it took them or not, go, and so do the releases.
TEST_F(Keyboard, AStartingScreenKeepsOnlyThePressesNoScreenHasRead) {
    const struct {
        const char* name;
        std::vector<uint32_t> before_read, after_read; // presses, each with its release
        bool read_typed;                               // the read was of the typed characters
        std::vector<uint16_t> kept;
    } cases[] = {
        {"nothing read since", {}, {0x20, 0x0D}, false, {0x20, 0x0D}},
        {"presses before a read of the keys", {0x20, 0x11, 0x20}, {0x0D}, false, {0x0D}},
        {"presses before a read of the typed characters", {0x54, 0x45, 0x20}, {0x28}, true, {0x28}},
        {"all before the read", {0x1B, 0x20}, {}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        while (GetKeyEvent()) {
        }
        for (uint32_t vk : c.before_read) f_kbd_hook(0, vk, 0), f_kbd_hook(0, vk, kKeyFlagUp);
        // The screen reads one event (or character) and takes nothing.
        if (c.read_typed) GetTypedChar();
        else if (!c.before_read.empty()) GetKeyEvent();
        for (uint32_t vk : c.after_read) f_kbd_hook(0, vk, 0), f_kbd_hook(0, vk, kKeyFlagUp);
        KeepPressesSinceLastRead();
        EXPECT_EQ(TakeKeyEvents(), c.kept);
    }
}

TEST_F(Keyboard, KeysPushTheIdleDeadlines) {
    FreezeClock();
    SetNow(5000);
    InitIdleDeadlines();
    screensaver_deadline = poweroff_deadline = 0;
    PushKey(SDL_SCANCODE_A, false);
    Pump();
    EXPECT_EQ(screensaver_deadline, 0u);
    PushKey(SDL_SCANCODE_A, true);
    Pump();
    EXPECT_EQ(screensaver_deadline, 5000u + 300000u);
    EXPECT_EQ(poweroff_deadline, 5000u + 600000u);
    PushKey(SDL_SCANCODE_A, false);
    Pump();
}

} // namespace

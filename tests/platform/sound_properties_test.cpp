// The sound properties dialog: values to controls and back, and what OK,
// Cancel and the close button keep.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "host/host.h"
#include "host/host_dialog.h"
#include "host/sound_kit.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/kept_value.h"

namespace {

// Position and volume mirror each other around the 0 to 128 range, position = 128 - volume. Volume
// 77 therefore sits at position 51, and 51 turns back into 77.
TEST(SoundDialogValues, SlidersPutLoudAtTheTop) {
    EXPECT_EQ(SliderPositionOfVolume(128), 0);
    EXPECT_EQ(SliderPositionOfVolume(0), 128);
    EXPECT_EQ(VolumeOfSliderPosition(SliderPositionOfVolume(77)), 77);
}

TEST(SoundDialogValues, RatesAndTheirButtons) {
    const struct {
        uint32_t id, rate;
    } cases[] = {{1020, 11025}, {1022, 22050}, {1023, 44100}};
    for (const auto& c : cases) {
        EXPECT_EQ(RateOfRateButton(c.id), c.rate);
        EXPECT_EQ(RateButtonOfRate(c.rate), c.id);
    }
    // Zero is the answer for no match in both directions: 48000 has no button, and 1011 is the OK
    // button, not a rate.
    EXPECT_EQ(RateButtonOfRate(48000), 0u);
    EXPECT_EQ(RateOfRateButton(1011), 0u);
}

// The product has to be above zero, not merely nonzero: -5 times 1 is -5 and still counts as
// silent.
TEST(SoundDialogValues, AudibleIsVolumeTimesSwitch) {
    EXPECT_TRUE(SoundColumnAudible(1, 1));
    EXPECT_FALSE(SoundColumnAudible(0, 1));
    EXPECT_FALSE(SoundColumnAudible(128, 0));
    EXPECT_FALSE(SoundColumnAudible(-5, 1));
}

// Runs the real dialog (reported in words without a display) with what the
// user does played in after WM_INITDIALOG.
std::function<void(Dialog*)> script;
// The real procedure runs first, so the controls already show the settings when the script reads
// or changes them. The script runs inside the DialogBoxParam call, so its lambda can check the
// globals while the dialog is still open.
intptr_t ScriptedProc(Dialog* d, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    const intptr_t r = SoundPropertiesDialogProc(d, message, wParam, lParam);
    if (message == WM_INITDIALOG && script) script(d);
    return r;
}

// Plays one click in the two steps a real button takes: first the control's own look changes, then
// the dialog gets WM_COMMAND. The message goes straight to SoundPropertiesDialogProc, so a press
// does not pass through ScriptedProc again.
void Press(Dialog* d, uint32_t id) {
    // Automatic buttons change their look before the dialog hears of them.
    if (id == 1020 || id == 1022 || id == 1023) {
        // The rate buttons form one group, so checking the pressed one has to uncheck the other
        // two.
        for (uint32_t r : {1020u, 1022u, 1023u}) CheckDialogButton(d, r, r == id);
    } else if (id != 1010 && id != 1011) {
        // What is left are check boxes, which flip. OK (1011) and Cancel (1010) have no checked
        // state to change.
        CheckDialogButton(d, id, !IsDialogButtonChecked(d, id));
    }
    SoundPropertiesDialogProc(d, WM_COMMAND, id, 0);
}

class SoundPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver that the environment already names.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        CreateMemoryPoolSized(4u << 20);
        // The null device has to be chosen before f_init_sound, which would otherwise look for a
        // real one.
        SndKitUseNullDevice(true);
        sound_enabled = 1;
        use_directsound = -1;
        f_init_sound();
        // These are assigned after f_init_sound, so whatever it left in them is replaced before
        // f_sound_restart runs. The expected numbers in the tests all start from here: music 80,
        // sounds 100, 22050 Hz, options 3.
        music_active = sfx_active = 1;
        music_volume = saved_music_volume = 80;
        sfx_volume = 100;
        mixing_rate = 22050;
        mixing_options = 3;
        f_sound_restart();
    }
    void TearDown() override {
        // The script is global; left set, it would run in the next test that opens a dialog
        // through ScriptedProc.
        script = nullptr;
        // Sound is shut down while the null device and the memory pool it was started with are
        // still in place; the pool goes last.
        ShutdownSound();
        SndKitUseNullDevice(false);
        DestroyMemoryPool();
        sound_enabled = 1;
        use_directsound = -1;
    }
    FatalCatcher catcher_;    // The player's volume settings, which the tests set and the fades move.
    // Members are built before SetUp runs, so these read the settings as they stood before the
    // fixture overwrote them.
    KeptValue<int32_t> kept_music_volume_{music_volume};
    KeptValue<int32_t> kept_saved_music_volume_{saved_music_volume};
    KeptValue<int32_t> kept_sfx_volume_{sfx_volume};
    KeptValue<uint8_t> kept_music_active_{music_active};
    KeptValue<uint8_t> kept_sfx_active_{sfx_active};
};

TEST_F(SoundPropertiesTest, ControlsShowTheSettings) {
    music_active = 0;
    script = [](Dialog* d) {
        // 128 - 80 = 48 for the music and 128 - 100 = 28 for the sounds.
        EXPECT_EQ(GetDialogSlider(d, 1017), 48);
        EXPECT_EQ(GetDialogSlider(d, 1019), 28);
        // The Mute boxes show the opposite of the active flags: music_active is 0, so 1018 is
        // checked, while sfx_active is 1 and 1021 is not.
        EXPECT_TRUE(IsDialogButtonChecked(d, 1018));
        EXPECT_FALSE(IsDialogButtonChecked(d, 1021));
        EXPECT_TRUE(IsDialogButtonChecked(d, 1022));
        EXPECT_FALSE(IsDialogButtonChecked(d, 1020));
        EXPECT_TRUE(IsDialogButtonChecked(d, 1040));
        EXPECT_TRUE(IsDialogButtonChecked(d, 1039));
        EXPECT_FALSE(IsDialogButtonChecked(d, 1041));
        EXPECT_TRUE(IsDialogButtonChecked(d, 1042));
        Press(d, 1011);
    };
    EXPECT_EQ(DialogBoxParam(119, ScriptedProc, 0), 0);
}

TEST_F(SoundPropertiesTest, OkKeepsEverything) {
    script = [](Dialog* d) {
        Press(d, 1020);
        // Position 128 is the bottom of the slider, volume 0. Setting it tells the dialog nothing,
        // so the scroll message follows by hand with the slider's id in lParam.
        SetDialogSlider(d, 1017, 0, 128, 19, 128);
        SoundPropertiesDialogProc(d, WM_VSCROLL, 5, 1017);
        Press(d, 1021);
        Press(d, 1011);
    };
    DialogBoxParam(119, ScriptedProc, 0);
    EXPECT_EQ(mixing_rate, 11025u);
    EXPECT_EQ(music_volume, 0);
    EXPECT_EQ(sfx_active, 0);
}

TEST_F(SoundPropertiesTest, CancelRestoresVolumesMutesAndRateButNotOptions) {
    script = [](Dialog* d) {
        Press(d, 1020);
        // The rate takes effect at the press, not at OK, so Cancel has something to undo.
        EXPECT_EQ(mixing_rate, 11025u);
        Press(d, 1040);
        Press(d, 1042);
        Press(d, 1018);
        // Position 100 means volume 128 - 100 = 28, which the dialog also applies at once.
        SetDialogSlider(d, 1019, 0, 128, 19, 100);
        SoundPropertiesDialogProc(d, WM_VSCROLL, 5, 1019);
        EXPECT_EQ(sfx_volume, 28);
        Press(d, 1010);
    };
    DialogBoxParam(119, ScriptedProc, 0);
    EXPECT_EQ(mixing_rate, 22050u);
    EXPECT_EQ(music_active, 1);
    EXPECT_EQ(sfx_volume, 100);
    // Options went from 3 to 2 when 1040 cleared the lowest bit, and Cancel leaves them so. The
    // output choice made with 1042 stays as well.
    EXPECT_EQ(mixing_options, 2u); // stereo stays switched off
    EXPECT_EQ(use_directsound, 0);
    EXPECT_EQ(sound_output_active, 1);
}

// Opened while a death's fade has lowered the music to 20, the slider shows
// the player's own 80; a move sets both, Cancel puts both back.
TEST_F(SoundPropertiesTest, TheMusicSliderIsThePlayersVolumeNotTheFadedOne) {
    // Only the current volume is lowered; saved_music_volume keeps the 80 from SetUp, hence the
    // slider at 48.
    music_volume = 20;
    script = [](Dialog* d) {
        EXPECT_EQ(GetDialogSlider(d, 1017), 48);
        SetDialogSlider(d, 1017, 0, 128, 19, 28);
        SoundPropertiesDialogProc(d, WM_VSCROLL, 5, 1017);
        EXPECT_EQ(music_volume, 100);
        EXPECT_EQ(saved_music_volume, 100);
        Press(d, 1011);
    };
    DialogBoxParam(119, ScriptedProc, 0);
    EXPECT_EQ(saved_music_volume, 100);

    // The first half left both volumes at 100, so the faded state is set up again. Cancel must
    // then restore two different values, 20 and 80, after the slider went to the top (128).
    music_volume = 20;
    saved_music_volume = 80;
    script = [](Dialog* d) {
        SetDialogSlider(d, 1017, 0, 128, 19, 0);
        SoundPropertiesDialogProc(d, WM_VSCROLL, 5, 1017);
        Press(d, 1010);
    };
    DialogBoxParam(119, ScriptedProc, 0);
    EXPECT_EQ(music_volume, 20);
    EXPECT_EQ(saved_music_volume, 80);
}

TEST_F(SoundPropertiesTest, CloseButtonKeepsTheRate) {
    script = [](Dialog* d) {
        Press(d, 1023);
        Press(d, 1021);
        // Without a display the framework closes it as the close button would.
    };
    DialogBoxParam(119, ScriptedProc, 0);
    // Closing lies between OK and Cancel: the new rate stays, but the mute pressed on 1021 is
    // taken back.
    EXPECT_EQ(mixing_rate, 44100u);
    EXPECT_EQ(sfx_active, 1);
}

TEST_F(SoundPropertiesTest, MixingControlsDoNothingWithSoundOff) {
    // Switched off only after SetUp has started the sound, so the dialog itself has to ignore the
    // rate and option buttons.
    sound_enabled = 0;
    script = [](Dialog* d) {
        Press(d, 1020);
        Press(d, 1041);
        Press(d, 1011);
    };
    DialogBoxParam(119, ScriptedProc, 0);
    EXPECT_EQ(mixing_rate, 22050u);
    EXPECT_EQ(mixing_options, 3u);
}

// The dialog in a window of its own (SDL's dummy driver), worked from the keyboard.
std::vector<uint32_t> heard; // command ids, and 0x10000 + id for a slider's move
// Notes each message before passing it on. Command ids are masked to 16 bits, so a slider's entry,
// such as 0x10000 + 1017, cannot be mistaken for a command.
intptr_t HearingProc(Dialog* d, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_COMMAND) heard.push_back(static_cast<uint32_t>(wParam & 0xFFFF));
    if (message == WM_VSCROLL) heard.push_back(0x10000 + static_cast<uint32_t>(lParam));
    return SoundPropertiesDialogProc(d, message, wParam, lParam);
}

SDL_Keysym Key(SDL_Scancode sc, Uint16 mod = 0) {
    SDL_Keysym k{};
    k.scancode = sc;
    k.sym = SDL_GetKeyFromScancode(sc);
    k.mod = mod;
    return k;
}

// Everything is queued before the dialog opens, and the dialog's own loop then takes it. A list
// must end with a key that closes the dialog, or the call would keep waiting. Alt travels in the
// keysym's mod field, with no key events of its own.
void PushKeys(const std::vector<SDL_Keysym>& keys) {
    for (const SDL_Keysym& key : keys)
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym = key;
            SDL_PushEvent(&e);
        }
}

class SoundPropertiesKeysTest : public SoundPropertiesTest {
protected:
    void SetUp() override {
        // Set before the base SetUp and HostDialogsCanShow, so that video comes up on the dummy
        // driver unless the environment names another.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        SoundPropertiesTest::SetUp();
        HostForceDialogWindows(true);
        // Video started, so the keys below get their layout's characters.
        ASSERT_TRUE(HostDialogsCanShow());
        heard.clear();
    }
    void TearDown() override {
        HostForceDialogWindows(false);
        // The keys went through the keyboard hook as well.
        while (GetKeyEvent()) {
        }
        while (GetTypedChar()) {
        }
        // Queued keys, typed characters and held-key flags are all global, and would otherwise
        // show up in later tests.
        memset(key_down, 0, sizeof key_down);
        SoundPropertiesTest::TearDown();
    }
};

TEST_F(SoundPropertiesKeysTest, KeysWorkEveryControl) {
    const SDL_Keysym enter = Key(SDL_SCANCODE_RETURN), esc = Key(SDL_SCANCODE_ESCAPE), tab = Key(SDL_SCANCODE_TAB),
                     space = Key(SDL_SCANCODE_SPACE);
    // The choice f_init_sound settled on is remembered, because every row starts from it and one
    // row flips it.
    const uint8_t directsound = use_directsound;
    // The heard lists are exact. Alt+M adds no entry, since it only moves the focus among controls
    // sharing that letter; Space then sends the command. Two Down arrows take 80 to 78 with an
    // entry each, while Page Up at 128 changes nothing and adds none.
    const struct {
        const char* what;
        std::vector<SDL_Keysym> keys;
        std::vector<uint32_t> heard;
        std::function<void()> check;
    } cases[] = {
        {"Alt+L picks the low rate, Esc is Cancel and takes it back",
         {Key(SDL_SCANCODE_L, KMOD_LALT), esc}, {1020, 1010}, [] { EXPECT_EQ(mixing_rate, 22050u); }},
        {"arrows step through the rates", {Key(SDL_SCANCODE_L, KMOD_LALT), Key(SDL_SCANCODE_UP), enter},
         {1020, 1022, 1011}, [] { EXPECT_EQ(mixing_rate, 22050u); }},
        {"Alt+H picks the high rate, Return is OK", {Key(SDL_SCANCODE_H, KMOD_LALT), enter}, {1023, 1011},
         [] { EXPECT_EQ(mixing_rate, 44100u); }},
        {"Alt+S switches stereo off", {Key(SDL_SCANCODE_S, KMOD_LALT), enter}, {1040, 1011},
         [] { EXPECT_EQ(mixing_options, 2u); }},
        {"Alt+D flips the output choice", {Key(SDL_SCANCODE_D, KMOD_LALT), enter}, {1042, 1011},
         [directsound] { EXPECT_EQ(use_directsound, directsound == 0 ? 1 : 0); }},
        {"Alt+M goes to the first of three M's, Space mutes the music", {Key(SDL_SCANCODE_M, KMOD_LALT), space, enter},
         {1018, 1011}, [] {
             EXPECT_EQ(music_active, 0);
             EXPECT_EQ(sfx_active, 1);
         }},
        {"Alt+M again goes to the sound's Mute", {Key(SDL_SCANCODE_M, KMOD_LALT), Key(SDL_SCANCODE_M, KMOD_LALT), space,
                                                  enter},
         {1021, 1011}, [] {
             EXPECT_EQ(music_active, 1);
             EXPECT_EQ(sfx_active, 0);
         }},
        {"Tab reaches the music slider, End is silence", {tab, Key(SDL_SCANCODE_END), enter}, {0x10000 + 1017, 1011},
         [] { EXPECT_EQ(music_volume, 0); }},
        {"Down arrows lower the volume a step each", {tab, Key(SDL_SCANCODE_DOWN), Key(SDL_SCANCODE_DOWN), enter},
         {0x10000 + 1017, 0x10000 + 1017, 1011}, [] { EXPECT_EQ(music_volume, 78); }},
        {"Page Up on the loudest does nothing", {tab, Key(SDL_SCANCODE_HOME), Key(SDL_SCANCODE_PAGEUP), enter},
         {0x10000 + 1017, 1011}, [] { EXPECT_EQ(music_volume, 128); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        // What one row keeps with Return would carry into the next, so each row resets all the
        // settings it may touch.
        music_active = sfx_active = 1;
        music_volume = saved_music_volume = 80;
        mixing_rate = 22050;
        mixing_options = 3;
        use_directsound = directsound;
        PushKeys(c.keys);
        // The result is 0 whether Return or Esc ended the dialog, so only the settings tell OK
        // from Cancel.
        EXPECT_EQ(DialogBoxParam(119, HearingProc, 0), 0);
        EXPECT_EQ(heard, c.heard);
        c.check();
    }
}

} // namespace

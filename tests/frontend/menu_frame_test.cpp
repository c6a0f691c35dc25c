// The menu frame and the menu input: the status bar's shading against a
// plain reference, keys and a joystick turned into menu values, the select
// sound, the paused rule and the frame's bracket.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "frontend/frontend.h"
#include "game/game_state.h"
#include "game/player_input.h"
#include "host/sound_kit.h"
#include "host/sound_kit_internal.h"
#include "platform/sound/sound.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/render/game_display_fixture.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/menu_input_fixture.h"
#include "tests/support/music_fixtures.h"
#include "tests/support/test_frame.h"
#include "tests/support/virtual_pads.h"
#include "tests/support/work_folder.h"

namespace {

// --- Status bar ---------------------------------------------------------------------------------

class StatusBarShade : public ::testing::Test {
protected:
    void SetUp() override {
        memcpy(saved_table_, brightness_table, sizeof saved_table_);
        saved_format_ = pixel_format;
        // Every row its own mapping, so a wrong row shows.
        for (int r = 0; r < 182; ++r)
            for (int i = 0; i < 256; ++i) brightness_table[r][i] = uint8_t(i * 7 + r * 13);
    }
    void TearDown() override {
        memcpy(brightness_table, saved_table_, sizeof saved_table_);
        pixel_format = saved_format_;
    }

    static void FillPattern(TestFrame& f) {
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x) f.Set(x, y, (uint32_t(x) * 2654435761u + uint32_t(y) * 40503u) >> 7);
    }

    // The sizes on both sides of the 400-pixel rule, and a screen lower than the bar.
    struct Size {
        int width, height, rows;
    };
    static constexpr Size kSizes[] = {{320, 200, 16}, {400, 300, 16}, {401, 300, 20}, {640, 480, 20}, {640, 12, 20}};

    uint8_t saved_table_[182][256];
    PixelFormat16 saved_format_{};
};

TEST_F(StatusBarShade, EightBitRowsGoThroughFallingBrightnessRows) {
    for (const Size& s : kSizes) {
        TestFrame frame(s.width, s.height, 8), expected(s.width, s.height, 8);
        FillPattern(frame);
        FillPattern(expected);
        for (int k = 0; k < s.rows; ++k) {
            const int y = s.height - s.rows + k;
            if (y < 0) continue;
            for (int x = 0; x < s.width; ++x) expected.Set(x, y, brightness_table[97 - 4 * k][expected.Get(x, y)]);
        }
        frame.Install();
        ShadeStatusBar();
        EXPECT_TRUE(FramesEqual(frame, expected, "status_bar_8")) << s.width << "x" << s.height;
        EXPECT_EQ(frame.GuardDamage(), "");
    }
}

TEST_F(StatusBarShade, SixteenBitPixelsAverageWithAGreyThatFadesToBlack) {
    struct Format {
        PixelFormat16 format;
        const char* name;
    };
    const Format formats[] = {
        {{0x565, 11, 5, 0xF800, 5, 6, 0x07E0, 0, 5, 0x001F}, "565"},
        {{0x555, 10, 5, 0x7C00, 5, 5, 0x03E0, 0, 5, 0x001F}, "555"},
    };
    for (const Format& f : formats) {
        pixel_format = f.format;
        const PixelFormat16& p = f.format;
        const uint32_t shifts[3] = {p.red_shift, p.green_shift, p.blue_shift};
        const uint32_t bits[3] = {p.red_bits, p.green_bits, p.blue_bits};
        for (const Size& s : kSizes) {
            TestFrame frame(s.width, s.height, 16), expected(s.width, s.height, 16);
            FillPattern(frame);
            FillPattern(expected);
            for (int k = 0; k < s.rows; ++k) {
                const int y = s.height - s.rows + k;
                if (y < 0) continue;
                const uint32_t g = uint32_t(s.rows - k);
                for (int x = 0; x < s.width; ++x) {
                    const uint32_t in = expected.Get(x, y);
                    uint32_t out = 0;
                    // Channel by channel: the mean of the grey and the pixel,
                    // each without its lowest bit.
                    for (int c = 0; c < 3; ++c) {
                        const uint32_t max = (1u << bits[c]) - 1;
                        const uint32_t pixel = (in >> shifts[c]) & max;
                        const uint32_t grey = g << (bits[c] - 5);
                        out |= (((grey & ~1u) + (pixel & ~1u)) / 2) << shifts[c];
                    }
                    expected.Set(x, y, out & 0xFFFF);
                }
            }
            frame.Install();
            ShadeStatusBar();
            EXPECT_TRUE(FramesEqual(frame, expected, std::string("status_bar_16_") + f.name))
                << f.name << " " << s.width << "x" << s.height;
            EXPECT_EQ(frame.GuardDamage(), "");
        }
    }
}

// --- Menu input ------------------------------------------------------------------------------------

// The three menu values of the last poll.
struct Values {
    int32_t v, h, s;
    bool operator==(const Values& o) const { return v == o.v && h == o.h && s == o.s; }
};

std::ostream& operator<<(std::ostream& out, const Values& v) {
    return out << "v " << v.v << " h " << v.h << " s " << v.s;
}

class MenuInput : public MenuInputTest {
protected:
    static Values Now() { return {menu_vertical, menu_horizontal, menu_select}; }
};

TEST_F(MenuInput, KeysAndTheQuitRequestGiveTheMenuValues) {
    const struct {
        const char* name;
        SDL_Scancode scancode; // SDL_SCANCODE_UNKNOWN: no key
        bool down;
        Uint16 mod;
        uint8_t quit;
        Values values;
        uint16_t result;
        bool screenshot;
    } cases[] = {
        {"nothing", SDL_SCANCODE_UNKNOWN, true, 0, 0, {0, 0, 0}, 0, false},
        {"up", SDL_SCANCODE_UP, true, 0, 0, {-1, 0, 0}, 0x126, false},
        {"keypad up", SDL_SCANCODE_KP_8, true, 0, 0, {-1, 0, 0}, 0x26, false},
        {"down", SDL_SCANCODE_DOWN, true, 0, 0, {1, 0, 0}, 0x128, false},
        {"left", SDL_SCANCODE_LEFT, true, 0, 0, {0, -1, 0}, 0x125, false},
        {"right", SDL_SCANCODE_RIGHT, true, 0, 0, {0, 1, 0}, 0x127, false},
        {"enter", SDL_SCANCODE_RETURN, true, 0, 0, {0, 0, 1}, 0x0D, false},
        {"keypad enter", SDL_SCANCODE_KP_ENTER, true, 0, 0, {0, 0, 1}, 0x10D, false},
        {"space", SDL_SCANCODE_SPACE, true, 0, 0, {0, 0, 1}, 0x20, false},
        {"esc", SDL_SCANCODE_ESCAPE, true, 0, 0, {0, 0, -1}, 0x1B, false},
        {"a letter", SDL_SCANCODE_A, true, 0, 0, {0, 0, 0}, 0x41, false},
        {"f12", SDL_SCANCODE_F12, true, 0, 0, {0, 0, 0}, 0x7B, true},
        {"insert", SDL_SCANCODE_INSERT, true, 0, 0, {0, 0, 0}, 0x12D, false},
        {"release", SDL_SCANCODE_UP, false, 0, 0, {0, 0, 0}, 0, false},
        {"release while quitting", SDL_SCANCODE_UP, false, 0, 1, {0, 0, -1}, 0, false},
        {"nothing while quitting", SDL_SCANCODE_UNKNOWN, true, 0, 1, {0, 0, -1}, 0, false},
        {"up while quitting", SDL_SCANCODE_UP, true, 0, 1, {0, 0, -1}, 0x126, false},
    };
    for (const auto& c : cases) {
        ResetState();
        quit_requested = c.quit;
        screenshot_request = 0;
        menu_select = menu_vertical = menu_horizontal = 7; // cleared by every poll
        if (c.scancode != SDL_SCANCODE_UNKNOWN) PushKey(c.scancode, c.down, c.mod);
        EXPECT_EQ(PollMenuInput(0, 1), c.result) << c.name;
        EXPECT_EQ(Now(), c.values) << c.name;
        EXPECT_EQ(screenshot_request != 0, c.screenshot) << c.name;
        if (c.down && c.scancode != SDL_SCANCODE_UNKNOWN) PushKey(c.scancode, false);
        Pump();
    }
    quit_requested = 0;
}

// Space, J and F12 compare the whole event; no key of a keyboard sends their
// extended twins, but the rule keeps them apart.
TEST_F(MenuInput, ExtendedTwinsOfSpaceJAndF12AreOtherKeys) {
    joystick_inputs[0].present = 1;
    for (uint32_t vk : {0x20u, 0x4Au, 0x7Bu}) {
        f_kbd_hook(0, vk, kKeyFlagExtended);
        EXPECT_EQ(PollMenuInput(0, 1), vk + 0x100);
        EXPECT_EQ(Now(), (Values{0, 0, 0})) << vk;
        EXPECT_EQ(screenshot_request, 0) << vk;
        EXPECT_EQ(joystick_inputs[0].present, 1) << "no new detection";
    }
}

TEST_F(MenuInput, OneKeyEventPerPoll) {
    PushKey(SDL_SCANCODE_DOWN, true);
    PushKey(SDL_SCANCODE_DOWN, false);
    PushKey(SDL_SCANCODE_RETURN, true);
    PushKey(SDL_SCANCODE_RETURN, false);
    const Values expected[] = {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}};
    for (const Values& v : expected) {
        PollMenuInput(0, 0);
        EXPECT_EQ(Now(), v);
    }
}

// A virtual stick as the joystick tests attach it.
class MenuJoystick : public WithVirtualStick<MenuInput> {};

TEST_F(MenuJoystick, OneLatchServesEveryDirectionAndButton) {
    const struct {
        int16_t x, y;
        uint32_t buttons;
        SDL_Scancode key;
        Values values;
        int32_t latch;
    } steps[] = {
        {0, -20000, 0, SDL_SCANCODE_UNKNOWN, {-1, 0, 0}, -2},
        {0, -20000, 0, SDL_SCANCODE_UNKNOWN, {0, 0, 0}, -2}, // held: once
        {0, 20000, 0, SDL_SCANCODE_UNKNOWN, {1, 0, 0}, 2},   // straight to down: again
        {0, 0, 0, SDL_SCANCODE_UNKNOWN, {0, 0, 0}, 0},
        {-20000, 0, 0, SDL_SCANCODE_UNKNOWN, {0, -1, 0}, -1},
        {20000, 0, 0, SDL_SCANCODE_UNKNOWN, {0, 1, 0}, 1},
        {16000, 0, 0, SDL_SCANCODE_UNKNOWN, {0, 0, 0}, 0}, // the threshold itself is the centre
        {16001, 0, 0, SDL_SCANCODE_UNKNOWN, {0, 1, 0}, 1},
        {0, 0, 0x1, SDL_SCANCODE_UNKNOWN, {0, 0, 1}, 128},
        {0, 0, 0x1, SDL_SCANCODE_UNKNOWN, {0, 0, 0}, 128}, // held: one select
        {0, 0, 0, SDL_SCANCODE_UNKNOWN, {0, 0, 0}, 0},
        {0, 0, 0x100, SDL_SCANCODE_UNKNOWN, {0, 0, -1}, 256},
        {0, 0, 0x100, SDL_SCANCODE_UNKNOWN, {0, 0, 0}, 0}, // held: every second poll
        {0, 0, 0x100, SDL_SCANCODE_UNKNOWN, {0, 0, -1}, 256},
        {0, 0, 0, SDL_SCANCODE_UNKNOWN, {0, 0, 0}, 256},
        {0, 0, 0x8, SDL_SCANCODE_UNKNOWN, {0, 0, 1}, 128}, // button 4
        {0, 0, 0, SDL_SCANCODE_RETURN, {0, 0, 1}, 128},    // the keyboard's select skips the buttons
        {0, 0, 0x1, SDL_SCANCODE_ESCAPE, {0, 0, -1}, 128},
        {0, 0, 0x101, SDL_SCANCODE_RETURN, {0, 0, -1}, 256}, // but not the back button
        {0, 0, 0x10, SDL_SCANCODE_UNKNOWN, {0, 0, 0}, 256},  // button 5 is neither
    };
    joystick_inputs[index_].present = 1;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto& s = steps[i];
        Move(s.x, s.y, s.buttons);
        if (s.key != SDL_SCANCODE_UNKNOWN) PushKey(s.key, true);
        PollMenuInput(index_, 1);
        EXPECT_EQ(Now(), s.values) << "step " << i;
        EXPECT_EQ(joystick_latch, s.latch) << "step " << i;
        if (s.key != SDL_SCANCODE_UNKNOWN) {
            PushKey(s.key, false);
            Pump();
            GetKeyEvent();
        }
    }
}

TEST_F(MenuJoystick, AStickCountsOnlyOnceJFoundIt) {
    Move(0, -20000, 0);
    PollMenuInput(index_, 1);
    EXPECT_EQ(Now(), (Values{0, 0, 0})) << "not present";
    PushKey(SDL_SCANCODE_J, true);
    EXPECT_EQ(PollMenuInput(index_, 1), 0x4A);
    EXPECT_EQ(joystick_inputs[index_].present, 1);
    EXPECT_EQ(Now(), (Values{-1, 0, 0}));
    // An unplugged stick is found missing by the next J.
    PushKey(SDL_SCANCODE_J, false);
    PollMenuInput(index_, 1);
    SDL_JoystickClose(stick_);
    stick_ = nullptr;
    SDL_JoystickDetachVirtual(index_);
    index_ = -1;
    PushKey(SDL_SCANCODE_J, true);
    PollMenuInput(0, 1);
    for (const JoystickInput& j : joystick_inputs) EXPECT_EQ(j.present, 0);
}

// A game controller plugged in while a menu runs answers at once: its d-pad
// and stick move, South or Start select, East or Back go back.
TEST_F(MenuInput, APadPluggedInCountsAtOnceAndAnswersByItsLayout) {
    VirtualPads pads;
    joysticks_enabled = 1;
    ClearJoystickStates();
    PollMenuInput(0, 1);
    EXPECT_EQ(joystick_inputs[0].present, 0);
    const int pad = pads.PlugPad("Menu pad");
    using P = VirtualPads;
    const struct {
        Sint16 x;
        Uint8 hat;
        uint32_t buttons;
        Values values;
    } steps[] = {
        {0, SDL_HAT_DOWN, 0, {1, 0, 0}},
        {0, SDL_HAT_DOWN, 0, {0, 0, 0}}, // held: once
        {0, SDL_HAT_UP, 0, {-1, 0, 0}},
        {-20000, SDL_HAT_CENTERED, 0, {0, -1, 0}}, // the stick as well
        {0, SDL_HAT_CENTERED, 1u << P::kA, {0, 0, 1}},
        {0, SDL_HAT_CENTERED, 0, {0, 0, 0}},
        {0, SDL_HAT_CENTERED, 1u << P::kX, {0, 0, 0}}, // West and North do nothing
        {0, SDL_HAT_CENTERED, 1u << P::kY, {0, 0, 0}},
        {0, SDL_HAT_CENTERED, 1u << P::kB, {0, 0, -1}},
        {0, SDL_HAT_CENTERED, 0, {0, 0, 0}},
        {0, SDL_HAT_CENTERED, 1u << P::kStart, {0, 0, 1}},
        {0, SDL_HAT_CENTERED, 0, {0, 0, 0}},
        {0, SDL_HAT_CENTERED, 1u << P::kBack, {0, 0, -1}},
        {0, SDL_HAT_CENTERED, 0, {0, 0, 0}},
        {0, SDL_HAT_CENTERED, 1u << P::kLeftStick, {0, 0, 0}}, // the plain stick's back button is its click
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        pads.Move(pad, steps[i].x, 0, steps[i].hat, steps[i].buttons);
        PollMenuInput(0, 1);
        EXPECT_EQ(joystick_inputs[0].present, 1) << "step " << i;
        EXPECT_EQ(Now(), steps[i].values) << "step " << i;
    }
    pads.Unplug(pad);
    PollMenuInput(0, 1);
    EXPECT_EQ(joystick_inputs[0].present, 0) << "pulled out";
}

// --- Select sound and the paused rule, with the sound layer on a silent device -----------------

class MenuInputSound : public MenuInput {
protected:
    void SetUp() override {
        MenuInput::SetUp();
        CreateMemoryPoolSized(4u << 20);
        sound_enabled = 1;
        use_directsound = -1;
        sound_output_active = 0;
        music_active = sfx_active = 1;
        music_volume = 80;
        sfx_volume = 128;
        mixing_rate = 22050;
        mixing_options = 3;
        SndKitUseNullDevice(true);
        f_init_sound();
        ASSERT_TRUE(f_sound_restart());
    }
    void TearDown() override {
        for (SndKitSample*& s : sound_samples) {
            if (s) FreeSample(s);
            s = nullptr;
        }
        ShutdownSound();
        SndKitUseNullDevice(false);
        DestroyMemoryPool();
        use_directsound = -1;
        MenuInput::TearDown();
    }
    // The sample voices that play.
    static std::vector<const SndKitVoice*> Playing() {
        std::vector<const SndKitVoice*> voices;
        for (const SndKitVoice& v : Kit().voices)
            if (v.playing && !v.music) voices.push_back(&v);
        return voices;
    }
};

TEST_F(MenuInputSound, EachMenuEventPlaysOneSelectSoundDrawnAtRandom) {
    for (uint16_t id : menu_select_sounds) {
        if (sound_samples[id]) continue;
        Bytes wave = BuildWaveSample(std::vector<int16_t>(20000, int16_t(id)), 22050, 1, 16);
        sound_samples[id] = LoadSampleFromMemory(wave.data(), uint32_t(wave.size()));
        ASSERT_NE(sound_samples[id], nullptr);
    }
    const struct {
        SDL_Scancode key;
        int32_t horizontal_sound;
        bool sound;
    } cases[] = {
        {SDL_SCANCODE_RETURN, 0, true}, {SDL_SCANCODE_ESCAPE, 0, true}, {SDL_SCANCODE_DOWN, 0, true},
        {SDL_SCANCODE_LEFT, 0, false},  {SDL_SCANCODE_LEFT, 1, true},   {SDL_SCANCODE_A, 1, false},
    };
    SeedRandom(77);
    for (const auto& c : cases) {
        for (SndKitVoice& v : Kit().voices) v.playing = 0;
        // The draw the poll will make.
        uint8_t table[260];
        memcpy(table, random_table, sizeof table);
        const uint32_t index = random_index;
        const uint16_t id = menu_select_sounds[RandomDraw() & 7];
        memcpy(random_table, table, sizeof table);
        random_index = index;

        PushKey(c.key, true);
        PollMenuInput(0, c.horizontal_sound);
        const std::vector<const SndKitVoice*> playing = Playing();
        if (!c.sound) {
            EXPECT_TRUE(playing.empty()) << c.key;
            EXPECT_EQ(random_index, index) << "no draw";
        } else {
            ASSERT_EQ(playing.size(), 1u) << c.key;
            EXPECT_EQ(playing[0]->sample, sound_samples[id]) << c.key;
            EXPECT_EQ(playing[0]->volume, KitVolumeOfGameVolume(64));
            EXPECT_EQ(playing[0]->pan, KitPanOfGamePan(32));
        }
        PushKey(c.key, false);
        Pump();
        GetKeyEvent();
    }
}

TEST_F(MenuInputSound, APausedProgramReadsNothingAndStopsTheMusicOnce) {
    Bytes module = ModuleBytes(OnePatternModule({{Cell(0, 48, 0)}}, 64, {OneSampleInstrument(SineCycle())}));
    ASSERT_TRUE(LoadMusicFromMemory(module.data(), uint32_t(module.size())));
    ASSERT_TRUE(StartMusic());

    PostToWindow(WM_ACTIVATEAPP, 0, 0, true); // another application takes the focus
    PushKey(SDL_SCANCODE_RETURN, true);
    EXPECT_EQ(PollMenuInput(0, 1), 0);
    EXPECT_EQ(app_paused, 1);
    EXPECT_EQ(menu_music_paused, 1);
    EXPECT_EQ(Now(), (Values{0, 0, 0}));
    EXPECT_FALSE(SndKitMusicPlaying());
    // Started again by someone else, the music is not stopped a second time.
    ASSERT_TRUE(StartMusic());
    EXPECT_EQ(PollMenuInput(0, 1), 0);
    EXPECT_TRUE(SndKitMusicPlaying());
    StopMusic();

    PostToWindow(WM_ACTIVATEAPP, 1, 0, true);
    EXPECT_EQ(PollMenuInput(0, 1), 0x0D) << "the key waited";
    EXPECT_EQ(menu_select, 1);
    EXPECT_EQ(menu_music_paused, 0);
    EXPECT_TRUE(SndKitMusicPlaying()) << "the first poll after the pause restarts it";
    StopMusic();
    PollMenuInput(0, 1);
    EXPECT_FALSE(SndKitMusicPlaying()) << "only once";
    UnloadMusic();
}

// --- The frame ------------------------------------------------------------------------------------

class MenuFrame : public GameDisplayTest {};

TEST_F(MenuFrame, BracketsOneTickAndWritesARequestedScreenshot) {
    ScopedWorkFolder folder("menu_frame_screenshot");
    ASSERT_TRUE(Set(kDisplayDibWindow, 320, 200, 8));
    confirm_prompt = 3;
    menu_light_count = 0;
    BeginMenuFrame();
    EXPECT_EQ(menu_frame_active, 1);
    ASSERT_NE(render_target.pixels, nullptr);
    const uint32_t started = timer_ticks_prev;
    EXPECT_EQ(started, f_get_timer_ticks());
    DrawPattern();
    screenshot_request = 1;
    EndMenuFrame(0);
    EXPECT_EQ(menu_frame_active, 0);
    EXPECT_EQ(confirm_prompt, 0);
    EXPECT_EQ(screenshot_request, 0);
    EXPECT_EQ(render_target.pixels, nullptr) << "unlocked";
    EXPECT_NE(f_get_timer_ticks(), started) << "returns in the next tick";
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Pell0001.pcx"));
}

} // namespace

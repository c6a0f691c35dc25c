// The settings file's defaults.
#include <gtest/gtest.h>

#include <cstring>

#include "frontend/settings.h"
#include "game/player_input.h"
#include "platform/platform.h"

namespace {

class DefaultSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        memcpy(saved_records_, input_records, sizeof input_records);
        memcpy(saved_joysticks_, joystick_inputs, sizeof joystick_inputs);
        saved_bindings_ = control_bindings;
        saved_ = {use_directsound, saved_music_volume, music_volume, sfx_volume, mixing_rate, mixing_options,
                  joysticks_enabled};
    }
    void TearDown() override {
        memcpy(input_records, saved_records_, sizeof input_records);
        memcpy(joystick_inputs, saved_joysticks_, sizeof joystick_inputs);
        control_bindings = saved_bindings_;
        use_directsound = saved_.directsound;
        saved_music_volume = saved_.chosen_music;
        music_volume = saved_.music;
        sfx_volume = saved_.sfx;
        mixing_rate = saved_.rate;
        mixing_options = saved_.options;
        joysticks_enabled = saved_.joysticks;
    }

private:
    InputRecord saved_records_[kInputRecords];
    JoystickInput saved_joysticks_[4];
    ControlBindings saved_bindings_;
    struct {
        int16_t directsound;
        int32_t chosen_music, music, sfx;
        uint32_t rate, options;
        uint8_t joysticks;
    } saved_;
};

// Everything a player set is replaced, except the keyboard set and joystick
// words, which the level start derives from the device anyway.
TEST_F(DefaultSettingsTest, ReplacesDevicesBindingsAndSound) {
    for (int i = 0; i < kInputRecords; ++i) input_records[i] = {3, 9 + i, 20 + i};
    memset(&control_bindings, 0x5A, sizeof control_bindings);
    use_directsound = 0;
    saved_music_volume = music_volume = 11;
    sfx_volume = 12;
    mixing_rate = 44100;
    mixing_options = 0;
    joysticks_enabled = 0; // no joystick answers
    for (JoystickInput& j : joystick_inputs) j.present = 1, j.pause_latch = 1;

    DefaultSettings();

    // Players 3 and 4 on joysticks 3 and 4.
    const int32_t devices[kInputRecords] = {0, 1, 4, 5};
    for (int i = 0; i < kInputRecords; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(input_records[i].device, devices[i]);
        EXPECT_EQ(input_records[i].keyboard_set, 9 + i);
        EXPECT_EQ(input_records[i].joystick, 20 + i);
        EXPECT_EQ(joystick_inputs[i].present, 0);
        EXPECT_EQ(joystick_inputs[i].pause_latch, 1);
    }
    EXPECT_EQ(use_directsound, 1);
    EXPECT_EQ(saved_music_volume, 64);
    EXPECT_EQ(music_volume, 64);
    EXPECT_EQ(sfx_volume, 128);
    EXPECT_EQ(mixing_rate, 22050u);
    EXPECT_EQ(mixing_options, 3u);
    // Keyboard set 1: arrows, Space, Enter, right and left Ctrl, Shift.
    const int32_t set1[16] = {294, 0, 296, 0, 293, 0, 295, 0, 32, 0, 13, 0, 273, 17, 16, 0};
    EXPECT_EQ(memcmp(control_bindings.codes[0], set1, sizeof set1), 0);
    const int32_t set2[16] = {87, 0, 83, 0, 65, 0, 68, 0, 72, 0, 70, 0, 71, 0, 74, 0};
    EXPECT_EQ(memcmp(control_bindings.codes[1], set2, sizeof set2), 0);
    // Joysticks: the stick; jump and fire on a game controller's South and
    // West (buttons 1 and 3), next weapon North (4), run East (2).
    const int32_t stick[16] = {1027, 0, 1028, 0, 1025, 0, 1026, 0, 2052, 0, 2056, 0, 2049, 0, 2050, 0};
    for (int s = 2; s < kBindingSets; ++s) EXPECT_EQ(memcmp(control_bindings.codes[s], stick, sizeof stick), 0) << s;
}

} // namespace

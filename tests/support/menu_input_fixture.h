// The main window with sound off, and the menu input's state (joysticks,
// their latch, the menu values, the paused music and the screenshot request)
// cleared before and after each test.
#pragma once
#include <cstring>

#include "frontend/frontend.h"
#include "game/game.h"
#include "platform/platform.h"
#include "render/render.h"
#include "tests/support/main_window_fixture.h"

class MenuInputTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        saved_sound_ = sound_enabled;
        sound_enabled = 0;
        ResetMenuInput();
    }
    void TearDown() override {
        ResetMenuInput();
        sound_enabled = saved_sound_;
        MainWindowTest::TearDown();
    }
    static void ResetMenuInput() {
        memset(joystick_inputs, 0, sizeof joystick_inputs);
        joystick_latch = 0;
        menu_music_paused = 0;
        screenshot_request = 0;
        menu_select = menu_vertical = menu_horizontal = 0;
    }

private:
    uint8_t saved_sound_ = 0;
};

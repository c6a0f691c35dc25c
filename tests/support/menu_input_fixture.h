// The main window with sound off, and the menu input's state (joysticks,
// their latch, the menu values, the paused music and the screenshot request)
// cleared before and after each test.
#pragma once
#include <SDL2/SDL.h>

#include <cstring>

#include "frontend/frontend.h"
#include "game/player_input.h"
#include "host/host.h"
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
        menu_joystick_changes = JoystickChanges();
        joystick_latch = 0;
        menu_music_paused = 0;
        screenshot_request = 0;
        menu_select = menu_vertical = menu_horizontal = 0;
    }

private:
    uint8_t saved_sound_ = 0;
};

// A virtual plain stick (four axes, twelve buttons) attached over the fixture Base
// for each test, as the menus' joystick tests use it.
template <class Base>
class WithVirtualStick : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        HostForgetJoysticks();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        joysticks_enabled = 1;
        ClearJoystickStates();
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 4, 12, 0);
        ASSERT_GE(index_, 0) << SDL_GetError();
        ASSERT_LT(index_, 4);
        stick_ = SDL_JoystickOpen(index_);
        ASSERT_NE(stick_, nullptr);
    }
    void TearDown() override {
        if (stick_) SDL_JoystickClose(stick_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        HostForgetJoysticks();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        Base::TearDown();
    }
    void Move(int16_t x, int16_t y, uint32_t buttons) {
        SDL_JoystickSetVirtualAxis(stick_, 0, x);
        SDL_JoystickSetVirtualAxis(stick_, 1, y);
        for (int b = 0; b < 12; ++b) SDL_JoystickSetVirtualButton(stick_, b, (buttons >> b) & 1);
    }
    int index_ = -1;
    SDL_Joystick* stick_ = nullptr;
};

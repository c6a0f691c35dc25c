// Joysticks read through SDL's virtual joysticks.
#include <SDL2/SDL.h>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/host.h"
#include "platform/platform.h"
#include "platform/startup_hooks.h"

namespace {

// Each test starts with sticks enabled, their recorded states cleared and the idle deadlines set
// up, because a poll is judged against what was recorded before it.
class Joysticks : public ::testing::Test {
protected:
    void SetUp() override {
        HostForgetJoysticks();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        joysticks_enabled = 1;
        ClearJoystickStates();
        StartMillisecondClock();
        InitIdleDeadlines();
    }
    void TearDown() override {
        // Handles are closed before their devices are detached. Attach records an entry even when
        // the open failed, so a null handle is skipped.
        for (auto& [index, joy] : attached) {
            if (joy) SDL_JoystickClose(joy);
        }
        // SDL renumbers the devices behind a detached one, so detaching from the last to the first
        // keeps the remaining stored indices valid.
        for (auto it = attached.rbegin(); it != attached.rend(); ++it) SDL_JoystickDetachVirtual(it->first);
        attached.clear();
        joysticks_enabled = 1;
        HostForgetJoysticks();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // A virtual plain stick; returns its number and the handle that moves it.
    int Attach(int axes, int buttons, SDL_Joystick** handle) {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, axes, buttons, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        *handle = SDL_JoystickOpen(index);
        EXPECT_NE(*handle, nullptr) << SDL_GetError();
        attached.emplace_back(index, *handle);
        return index;
    }

    std::vector<std::pair<int, SDL_Joystick*>> attached;
};

TEST_F(Joysticks, ReadsCentredAxesAndButtonBits) {
    SDL_Joystick* stick;
    const uint32_t n = static_cast<uint32_t>(Attach(4, 8, &stick));
    EXPECT_TRUE(DetectJoystick(n));
    // Of the four axes, the third appears nowhere in the expected state: 1234 in the second row is
    // dropped, while the fourth, -500, comes through. The last expected value stays at -32768 in
    // all three rows.
    const struct {
        Sint16 axes[4];
        uint32_t buttons;
        JoystickState expected;
    } cases[] = {
        {{0, 0, 0, 0}, 0, {0, 0, 0, 0, -32768}},
        {{-32768, 32767, 1234, -500}, 0x21, {-32768, 32767, 0x21, -500, -32768}},
        {{100, -100, -32768, 32767}, 0x80, {100, -100, 0x80, 32767, -32768}},
    };
    for (const auto& c : cases) {
        for (int a = 0; a < 4; ++a) SDL_JoystickSetVirtualAxis(stick, a, c.axes[a]);
        // Bit b of the mask drives button b, so 0x21 presses buttons 0 and 5, and 0x80 presses
        // button 7 alone.
        for (int b = 0; b < 8; ++b) SDL_JoystickSetVirtualButton(stick, b, (c.buttons >> b) & 1);
        JoystickState s = {};
        ASSERT_TRUE(PollJoystick(n, &s));
        EXPECT_EQ(s.x, c.expected.x);
        EXPECT_EQ(s.y, c.expected.y);
        EXPECT_EQ(s.buttons, c.expected.buttons);
        EXPECT_EQ(s.r, c.expected.r);
        EXPECT_EQ(s.z, c.expected.z);
        // A poll must also store its reading, since the next poll looks for activity by comparing
        // with it.
        EXPECT_EQ(joystick_previous[n].buttons, c.expected.buttons);
    }
}

TEST_F(Joysticks, AStickWithoutRudderReadsItAtOneEnd) {
    SDL_Joystick* stick;
    const uint32_t n = static_cast<uint32_t>(Attach(2, 2, &stick));
    JoystickState s = {};
    ASSERT_TRUE(PollJoystick(n, &s));
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.r, -32768);
}

TEST_F(Joysticks, JitterIsNoActivityButMovesAndButtonsAre) {
    SDL_Joystick* stick;
    const uint32_t n = static_cast<uint32_t>(Attach(4, 4, &stick));
    JoystickState s;
    ASSERT_TRUE(PollJoystick(n, &s)); // at rest against the cleared record
    // Movement is measured against the recorded state, not against rest. Going from x = 0 to 2048
    // counts, staying at 2048 does not, and a change of 2047 on either axis is still jitter. A
    // button counts when it goes down, not while it is held.
    const struct {
        Sint16 x, y;
        uint8_t button;
        bool activity;
    } steps[] = {
        {2047, 0, 0, false}, {0, -2047, 0, false}, {2048, -2047, 0, true},
        {2048, 0, 0, false}, {2048, 0, 1, true},   {2048, 0, 1, false},
    };
    for (const auto& step : steps) {
        SDL_JoystickSetVirtualAxis(stick, 0, step.x);
        SDL_JoystickSetVirtualAxis(stick, 1, step.y);
        SDL_JoystickSetVirtualButton(stick, 0, step.button);
        // Both deadlines are zeroed before the poll, so a nonzero value afterwards can only come
        // from this step.
        screensaver_deadline = poweroff_deadline = 0;
        ASSERT_TRUE(PollJoystick(n, &s));
        EXPECT_EQ(screensaver_deadline != 0, step.activity) << step.x << "," << step.y << "," << int(step.button);
        EXPECT_EQ(poweroff_deadline != 0, step.activity);
    }
}

TEST_F(Joysticks, SwitchedOffOrUnpluggedSticksReadNothing) {
    SDL_Joystick* stick;
    const uint32_t n = static_cast<uint32_t>(Attach(4, 4, &stick));
    // These marker values show that a failed poll leaves the caller's state untouched: x must
    // still be 1.
    JoystickState s = {1, 2, 3, 4, 5};
    joysticks_enabled = 0;
    EXPECT_FALSE(DetectJoystick(n));
    EXPECT_FALSE(PollJoystick(n, &s));
    EXPECT_EQ(s.x, 1);
    joysticks_enabled = 1;
    ASSERT_TRUE(PollJoystick(n, &s));

    // Pulled out mid-game.
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(attached.back().first);
    // The handle is already closed and the device gone, so the entry is dropped to keep TearDown
    // from releasing them again.
    attached.clear();
    s = {1, 2, 3, 4, 5};
    EXPECT_FALSE(PollJoystick(n, &s));
    EXPECT_FALSE(DetectJoystick(n));
    EXPECT_EQ(s.x, 1);
    EXPECT_FALSE(PollJoystick(31, &s));
    EXPECT_FALSE(PollJoystick(1000, &s));
}

} // namespace

// The pause menu's input step (shared with the main menu), the yes/no prompt
// with keys and a joystick, the plasma table against its formula and the
// glass panel against a plain reference loop in 8 and 16 bits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/frontend.h"
#include "frontend/glass_panel.h"
#include "frontend/overlay_menus.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/player_input.h"
#include "platform/display/display.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/menu_input_fixture.h"
#include "tests/support/test_frame.h"

namespace {

// --- Plasma table and glass panel -------------------------------------------------------------

int32_t Sine(int64_t i) { return sine_table[((i % 1024) + 1024) % 1024]; }

// Rebuilds each entry from three sine terms: one from the distances of row and column from 64, one
// from the row and one from the column. The sign is dropped before the division, so no entry is
// negative.
TEST(PlasmaTable, EveryEntryFollowsTheFormula) {
    InitPlasmaTable();
    for (int i = 0; i < 128; ++i) {
        for (int j = 0; j < 128; ++j) {
            const int64_t v = (int64_t(std::abs(64 - i)) * std::abs(64 - j)) / 32;
            const int64_t sum = int64_t(Sine(v)) + Sine(16 * i - 768) + Sine(16 * j - 768);
            ASSERT_EQ(plasma_table[128 * i + j], (sum < 0 ? -sum : sum) / 9362) << i << "," << j;
            ASSERT_LE(plasma_table[128 * i + j], 21);
        }
    }
    // A fixed number that does not go through the loop's own formula. At row and column 64, v is 0
    // and both other terms are Sine(16 * 64 - 768) = Sine(256), a quarter of the way round the
    // table.
    EXPECT_EQ(plasma_table[128 * 64 + 64], 14);
}

// The panel written plainly from its description: every pixel of the area
// tested against both edge rules, sources read from the frame as it changes.
void ReferencePanel(TestFrame& f, uint32_t t, uint32_t (*shade)(int32_t ramp, uint32_t source)) {
    const int32_t left = f.width() / 2 - 80, top = f.height() / 2 - 85;
    int32_t R[180];
    // One table of offsets serves both directions, indexed by row for the left and right edges and
    // by column for the top and bottom. A step of 8 in 1024 repeats the wave after 128 entries,
    // and 4 * t repeats it after 256 steps of t.
    for (int k = 0; k < 180; ++k) R[k] = Sine(4 * int64_t(t) + 8 * k) / 16384 + 4;
    const int32_t A = Sine(2 * int64_t(t) + 256) / 512 + 128 * (Sine(t) / 2048);
    const int32_t B = Sine(t) / 1024 + 128 * (Sine(4 * int64_t(t) + 256) / 1024);
    for (int y = 0; y < 170; ++y) {
        for (int x = 0; x < 170; ++x) {
            bool in_row = R[y] < x && x < R[y] + 160;
            // The rule above is exclusive at both ends, 159 pixels. Rows 8 to 161 get one more at
            // the right: with R[y] = 4 they run from x = 5 to 164.
            if (y >= 8 && y <= 161 && x == R[y] + 160) in_row = true;
            const bool in_column = R[x] < y && y < R[x] + 160;
            if (!in_row || !in_column) continue;
            // A can be negative and % keeps the sign in C++, so 16384 is added and the remainder
            // taken again. An index of -1 becomes 16383, inside the 128 * 128 entries.
            const int a = plasma_table[((A + 128 * y + x) % 16384 + 16384) % 16384];
            const int b = plasma_table[((B + 128 * y + x) % 16384 + 16384) % 16384];
            const int k = (a + b) % 32;
            // Folds 0 to 31 into a ramp that climbs and comes back: 15 and 16 both give 15, and 31
            // gives 0. There is no jump where k wraps, and the result fits the 16 rows of
            // shade_table.
            const int32_t ramp = k < 16 ? k : 31 - k;
            // The source lies b / 4 to the right and a / 4 down, and neither is negative. Going
            // left to right and top to bottom, the loop reads pixels it has not shaded yet;
            // running it backwards would shade some of them twice.
            f.Set(left + x, top + y, shade(ramp, f.Get(left + x + b / 4, top + y + a / 4)));
        }
    }
}

void FillPattern(TestFrame& f, uint32_t mask) {
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width(); ++x) f.Set(x, y, ((uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u)) >> 9 & mask);
}

class GlassPanel : public ::testing::Test {
protected:
    // The plasma table must be built before ReferencePanel reads it. The shade rows hold i * 5 + r
    // * 17 + 3 cut to a byte: 5 is odd, so no two sources share a shade within a row, and row 2
    // maps source 10 to 87.
    void SetUp() override {
        InitPlasmaTable();
        saved_format_ = pixel_format;
        memcpy(saved_shade_, shade_table, sizeof saved_shade_);
        // Every row its own mapping, so a wrong shade shows.
        for (int r = 0; r < 16; ++r)
            for (int i = 0; i < 256; ++i) shade_table[r][i] = uint8_t(i * 5 + r * 17 + 3);
    }
    void TearDown() override {
        pixel_format = saved_format_;
        memcpy(shade_table, saved_shade_, sizeof saved_shade_);
    }
    PixelFormat16 saved_format_{};
    uint8_t saved_shade_[16][256];
};

TEST_F(GlassPanel, EightBitPixelsTakeTheShadeRowOfTheirSource) {
    // The sine index wraps at 1024, so the times include 0, the last value before the wrap and one
    // far past it.
    for (uint32_t t : {0u, 1u, 77u, 300u, 1023u, 123457u}) {
        for (auto [w, h] : {std::pair{640, 480}, std::pair{320, 200}}) {
            TestFrame frame(w, h, 8), expected(w, h, 8);
            FillPattern(frame, 0xFF);
            FillPattern(expected, 0xFF);
            ReferencePanel(expected, t, [](int32_t ramp, uint32_t source) { return uint32_t(shade_table[ramp][source]); });
            frame.Install();
            DrawGlassPanel(t);
            EXPECT_TRUE(FramesEqual(frame, expected, "glass_8")) << "t " << t << " " << w << "x" << h;
            EXPECT_EQ(frame.GuardDamage(), "");
        }
    }
}

TEST_F(GlassPanel, SixteenBitPixelsAverageWithAGrey) {
    const PixelFormat16 formats[] = {{0x565, 11, 5, 0xF800, 5, 6, 0x07E0, 0, 5, 0x001F},
                                     {0x555, 10, 5, 0x7C00, 5, 5, 0x03E0, 0, 5, 0x001F}};
    for (const PixelFormat16& format : formats) {
        pixel_format = format;
        // A static can be used in the lambda without capturing it, and the lambda has to stay free
        // of captures to be passed as a function pointer.
        static PixelFormat16 f;
        f = format;
        for (uint32_t t : {0u, 5u, 640u, 99999u}) {
            TestFrame frame(640, 480, 16), expected(640, 480, 16);
            FillPattern(frame, 0xFFFF);
            FillPattern(expected, 0xFFFF);
            ReferencePanel(expected, t, [](int32_t ramp, uint32_t source) {
                // Per channel: the mean of twice the ramp value (at the channel's
                // top five bits) and the pixel, each without its lowest bit.
                const uint32_t shifts[3] = {f.red_shift, f.green_shift, f.blue_shift};
                const uint32_t bits[3] = {f.red_bits, f.green_bits, f.blue_bits};
                uint32_t out = 0;
                for (int c = 0; c < 3; ++c) {
                    const uint32_t max = (1u << bits[c]) - 1;
                    const uint32_t pixel = (source >> shifts[c]) & max;
                    const uint32_t grey = uint32_t(2 * ramp) << (bits[c] - 5);
                    // Both numbers are even, so the halved sum is exact and stays inside its
                    // channel. With ramp 10, a five-bit pixel of 31 becomes (20 + 30) / 2 = 25,
                    // and a six-bit one of 63 becomes (40 + 62) / 2 = 51.
                    out |= (((grey & ~1u) + (pixel & ~1u)) / 2) << shifts[c];
                }
                return out;
            });
            frame.Install();
            DrawGlassPanel(t);
            EXPECT_TRUE(FramesEqual(frame, expected, "glass_16")) << format.pixel_format_code << " t " << t;
            EXPECT_EQ(frame.GuardDamage(), "");
        }
    }
}

TEST_F(GlassPanel, AFrameSmallerThanThePanelIsNotWrittenOutside) {
    // The panel's corner falls at (50 - 80, 30 - 85) = (-30, -55), so its 170 x 170 area sticks
    // out on all four sides.
    TestFrame frame(100, 60, 8);
    FillPattern(frame, 0xFF);
    frame.Install();
    DrawGlassPanel(42);
    EXPECT_EQ(frame.GuardDamage(), "");
    // This rectangle needs clipping as well: it begins left of the frame and ends right of it, and
    // of rows 50 to 89 just 50 to 59 exist.
    FillBlackRect(-10, 50, 500, 40);
    EXPECT_EQ(frame.GuardDamage(), "");
    for (int x = 0; x < 100; ++x) EXPECT_EQ(frame.Get(x, 55), 0u);
}

TEST(PauseMenuDrawing, WithoutTheFontOnlyTheBlackBarIsDrawn) {
    const uint32_t saved_font = anim_set_first[45];
    anim_set_first[45] = 0;
    const int32_t saved_item = pause_menu_item;
    pause_menu_item = 2;
    TestFrame frame(320, 200, 8);
    frame.Fill(7);
    frame.Install();
    DrawPauseMenu();
    // The bar: 150 x 20 from (W/2 - 70, H/2 + 20 x item - 31).
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // With item 2 in a 320 x 200 frame the bar starts at (160 - 70, 100 + 40 - 31) = (90,
            // 109). The fill of 7 makes its zeros stand out.
            const bool bar = x >= 90 && x < 240 && y >= 109 && y < 129;
            ASSERT_EQ(frame.Get(x, y), bar ? 0u : 7u) << x << "," << y;
        }
    EXPECT_EQ(frame.GuardDamage(), "");
    anim_set_first[45] = saved_font;
    pause_menu_item = saved_item;
}

// --- Pause menu input ------------------------------------------------------------------------

class PauseMenu : public MenuInputTest {
protected:
    void SetUp() override {
        MenuInputTest::SetUp();
        Reset();
    }
    void TearDown() override {
        Reset();
        MenuInputTest::TearDown();
    }
    // Also called by the loops over cases, so that a row does not start from the state the row
    // before left. It does not touch quit_requested; the test that sets that clears it itself.
    static void Reset() {
        session_active = 0;
        MultiplayerConnection = 0;
        confirm_prompt = 0;
        pending_save_load = save_menu_request = setup_menu_request = 0;
        level_exit_code = 0;
        pause_menu_open = 0;
        pause_menu_item = 0;
        camera_reset_count = 0;
    }
    // One key press and the step that reads it; the release is dropped.
    template <class Step>
    auto Press(SDL_Scancode key, Step step) {
        if (key != SDL_SCANCODE_UNKNOWN) PushKey(key, true);
        const auto result = step();
        if (key != SDL_SCANCODE_UNKNOWN) {
            PushKey(key, false);
            Pump();
            // Drains what the step left in the key queue, together with the release, so the next
            // press is the first event its step sees.
            while (GetKeyEvent()) {
            }
        }
        return result;
    }
    int32_t MenuKey(SDL_Scancode key) { return Press(key, [] { return HandlePauseMenuInput(); }); }
    // The game loop pumps messages before the prompt takes its key.
    int32_t PromptKey(SDL_Scancode key) {
        return Press(key, [] {
            Pump();
            return HandleConfirmPromptInput();
        });
    }
};

TEST_F(PauseMenu, OpeningStartsOnTheFirstItemWithNothingPending) {
    pause_menu_item = 3;
    level_exit_code = 6;
    direct_level = 1;
    joystick_latch = 128;
    menu_select = 1;
    OpenPauseMenu();
    EXPECT_EQ(pause_menu_open, 1);
    EXPECT_EQ(pause_menu_item, 0);
    EXPECT_EQ(level_exit_code, 0);
    EXPECT_EQ(direct_level, 0);
    EXPECT_EQ(joystick_latch, 0);
    EXPECT_EQ(menu_select, 0);
}

TEST_F(PauseMenu, UpAndDownWrapAndANetworkGameSkipsTheMiddleItems) {
    const struct {
        int32_t network, from;
        SDL_Scancode key;
        int32_t to;
    } cases[] = {
        {0, 4, SDL_SCANCODE_DOWN, 0}, {0, 0, SDL_SCANCODE_UP, 4},   {0, 1, SDL_SCANCODE_DOWN, 2},
        {0, 3, SDL_SCANCODE_UP, 2},   {0, 2, SDL_SCANCODE_A, 2},    {1, 0, SDL_SCANCODE_DOWN, 4},
        {1, 4, SDL_SCANCODE_UP, 0},   {1, 4, SDL_SCANCODE_DOWN, 0}, {1, 0, SDL_SCANCODE_UP, 4},
        {2, 0, SDL_SCANCODE_DOWN, 4},
    };
    // Outside a network game the items wrap between 0 and 4. With a connection of 1 or 2, both
    // directions lead straight from 0 to 4 and from 4 to 0.
    for (const auto& c : cases) {
        MultiplayerConnection = c.network;
        session_active = c.network ? 1 : 0;
        pause_menu_open = 1;
        pause_menu_item = c.from;
        EXPECT_EQ(MenuKey(c.key), kPauseMenuStaysOpen) << c.network << " " << c.from;
        EXPECT_EQ(pause_menu_item, c.to) << "network " << c.network << " from " << c.from;
        // The step leaves its result in camera_reset_count as well as returning it, and the tests
        // check both.
        EXPECT_EQ(camera_reset_count, kPauseMenuStaysOpen);
        EXPECT_EQ(pause_menu_open, 1);
    }
}

TEST_F(PauseMenu, EscClosesTheGamesMenuAndMovesTheMainMenuToQuit) {
    session_active = 1;
    pause_menu_open = 1;
    pause_menu_item = 2;
    EXPECT_EQ(MenuKey(SDL_SCANCODE_ESCAPE), kPauseMenuClosed);
    EXPECT_EQ(pause_menu_open, 0);
    EXPECT_EQ(camera_reset_count, kPauseMenuClosed);
    EXPECT_EQ(confirm_prompt, 0);

    // The same step serves the main menu, told apart by session_active being 0. There Esc moves to
    // item 4 without choosing it, so level_exit_code stays 0.
    session_active = 0;
    pause_menu_open = 1;
    pause_menu_item = 2;
    EXPECT_EQ(MenuKey(SDL_SCANCODE_ESCAPE), kPauseMenuStaysOpen);
    EXPECT_EQ(pause_menu_open, 1);
    EXPECT_EQ(pause_menu_item, 4);
    EXPECT_EQ(level_exit_code, 0);
}

TEST_F(PauseMenu, DirectionsAndSelectRestartTheIdleTime) {
    pause_menu_open = 1;
    for (auto [key, moves] : {std::pair{SDL_SCANCODE_A, false}, std::pair{SDL_SCANCODE_DOWN, true},
                              std::pair{SDL_SCANCODE_ESCAPE, true}}) {
        menu_idle_start = 5;
        timer_ticks_prev = 900;
        MenuKey(key);
        EXPECT_EQ(menu_idle_start, moves ? 900u : 5u);
    }
}

TEST_F(PauseMenu, EachItemsChoiceInTheGameTheMainMenuAndANetworkGame) {
    enum Where { kGame, kMain, kNet };
    // The prompt column holds the question a choice opens: in a running game items 0 and 4 ask
    // first, with 3 and 1. In the main menu item 4 sets level_exit_code to 4 without asking.
    const struct {
        Where where;
        int32_t item;
        int32_t result, prompt, pending, save, setup, code;
    } cases[] = {
        {kGame, 0, 4, 3, 0, 0, 0, 0}, {kGame, 1, 4, 0, 1, 0, 0, 0}, {kGame, 2, 4, 0, 0, 1, 0, 0},
        {kGame, 3, 4, 0, 0, 0, 1, 0}, {kGame, 4, 4, 1, 0, 0, 0, 0},
        {kMain, 0, 4, 0, 0, 0, 0, 0}, {kMain, 1, 4, 0, 1, 0, 0, 0}, {kMain, 2, 4, 0, 0, 0, 0, 0},
        {kMain, 3, 4, 0, 0, 0, 0, 0}, {kMain, 4, 4, 0, 0, 0, 0, 4},
        {kNet, 0, 4, 3, 0, 0, 0, 0},  {kNet, 1, 2, 0, 0, 0, 0, 0},  {kNet, 2, 2, 0, 0, 0, 0, 0},
        {kNet, 3, 2, 0, 0, 0, 0, 0},  {kNet, 4, 4, 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Reset();
        session_active = c.where == kMain ? 0 : 1;
        MultiplayerConnection = c.where == kNet ? 1 : 0;
        pause_menu_open = 1;
        pause_menu_item = c.item;
        save_menu_request = c.pending ? 1 : 0; // the load choice clears it
        const std::string what = std::to_string(c.where) + " item " + std::to_string(c.item);
        EXPECT_EQ(MenuKey(SDL_SCANCODE_RETURN), c.result) << what;
        EXPECT_EQ(camera_reset_count, c.result) << what;
        EXPECT_EQ(pause_menu_open, c.result == kPauseMenuStaysOpen ? 1 : 0) << what;
        EXPECT_EQ(confirm_prompt, c.prompt) << what;
        EXPECT_EQ(pending_save_load, c.pending) << what;
        EXPECT_EQ(save_menu_request, c.save) << what;
        EXPECT_EQ(setup_menu_request, c.setup) << what;
        EXPECT_EQ(level_exit_code, c.code) << what;
    }
}

// --- Yes/no prompt ---------------------------------------------------------------------------

TEST_F(PauseMenu, EachPromptKeyHighlightsConfirmsOrCancels) {
    // The size of confirm_prompt says which question is open and its sign which answer is
    // highlighted: positive is no, negative is yes. Left turns 3 into -3, and Enter then answers
    // yes, which leaves confirm_prompt at 0 and level_exit_code at 2.
    const struct {
        const char* name;
        int32_t prompt;
        SDL_Scancode key;
        int32_t after, code, pending, menu_open;
    } cases[] = {
        {"nothing", 1, SDL_SCANCODE_UNKNOWN, 1, 0, 0, 1},
        {"other key", 1, SDL_SCANCODE_A, 1, 0, 0, 1},
        {"left", 1, SDL_SCANCODE_LEFT, -1, 0, 0, 1},
        {"keypad left", 3, SDL_SCANCODE_KP_4, -3, 0, 0, 1},
        {"right", -1, SDL_SCANCODE_RIGHT, 1, 0, 0, 1},
        {"keypad right", -3, SDL_SCANCODE_KP_6, 3, 0, 0, 1},
        {"esc", -1, SDL_SCANCODE_ESCAPE, 0, 0, 0, 1},
        {"n", -3, SDL_SCANCODE_N, 0, 0, 0, 1},
        {"y abandons", 1, SDL_SCANCODE_Y, 0, 3, 0, 1},
        {"y new game", 3, SDL_SCANCODE_Y, 0, 2, 0, 0},
        {"y load", 2, SDL_SCANCODE_Y, 0, 0, 1, 0},
        {"enter on no", 1, SDL_SCANCODE_RETURN, 0, 0, 0, 1},
        {"enter on yes", -1, SDL_SCANCODE_RETURN, 0, 3, 0, 1},
        {"keypad enter on yes", -3, SDL_SCANCODE_KP_ENTER, 0, 2, 0, 0},
        {"space on yes", -2, SDL_SCANCODE_SPACE, 0, 0, 1, 0},
        {"space on no", 2, SDL_SCANCODE_SPACE, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        Reset();
        pause_menu_open = 1;
        confirm_prompt = c.prompt;
        EXPECT_EQ(PromptKey(c.key), c.after) << c.name;
        EXPECT_EQ(confirm_prompt, c.after) << c.name;
        EXPECT_EQ(level_exit_code, c.code) << c.name;
        EXPECT_EQ(pending_save_load, c.pending) << c.name;
        EXPECT_EQ(pause_menu_open, c.menu_open) << c.name;
    }
    // The quit request cancels whatever was pressed.
    Reset();
    // Enter on this highlighted yes would give code 3, as in the table; with the quit request set
    // it must give 0.
    confirm_prompt = -1;
    quit_requested = 1;
    EXPECT_EQ(PromptKey(SDL_SCANCODE_RETURN), 0);
    EXPECT_EQ(level_exit_code, 0);
    quit_requested = 0;
}

class PromptJoystick : public WithVirtualStick<PauseMenu> {
protected:
    void Move(int16_t x, uint32_t buttons) { WithVirtualStick::Move(x, 0, buttons); }
};

TEST_F(PromptJoystick, LeftIsYesRightIsNoAndFireConfirms) {
    joystick_inputs[index_].present = 1;
    const struct {
        int16_t x;
        uint32_t buttons;
        int32_t after, code;
    } steps[] = {
        {-20000, 0, -1, 0}, {0, 0, -1, 0}, {20000, 0, 1, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, // fire on no
    };
    confirm_prompt = 1;
    // The steps build on each other. Centring the stick keeps the last highlight, so the fire
    // press at the end meets the 1 chosen two steps before and cancels without a code.
    for (size_t i = 0; i < std::size(steps); ++i) {
        Move(steps[i].x, steps[i].buttons);
        EXPECT_EQ(HandleConfirmPromptInput(), steps[i].after) << "step " << i;
        EXPECT_EQ(level_exit_code, steps[i].code) << "step " << i;
    }
    // Released, then left and fire together: yes, confirmed.
    Move(0, 0);
    // Runs one step with the stick centred and fire up, so that the press below counts as a new
    // one.
    HandleConfirmPromptInput();
    confirm_prompt = 1;
    Move(-20000, 0);
    EXPECT_EQ(HandleConfirmPromptInput(), -1);
    Move(-20000, 1);
    EXPECT_EQ(HandleConfirmPromptInput(), 0);
    EXPECT_EQ(level_exit_code, 3);
}

} // namespace

// The players' input: bindings read into input bytes, joysticks, the
// assignments at level start, the pause and fire latches, and the in-game
// keys (chat line, server commands, view size, weapons, function keys, cheat
// words), driven through the keyboard hook's queues.
#include <SDL2/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/chat_commands.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/input_macros.h"
#include "game/local_views.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/player_input.h"
#include "game/player_movement.h"
#include "game/sound_channels.h"
#include "host/host.h"
#include "net/net.h"
#include "platform/display/display.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "platform/startup_hooks.h"
#include "program/game_calls.h"
#include "render/render.h"
#include "tests/game/game_level_fixture.h"
#include "tests/support/virtual_pads.h"
#include "tools/game_fakes.h"

namespace {

using game_test::GameLevelFixture;

// Virtual-key codes, used directly as indices into key_down. Codes from 0x100 up stand for the
// extended keys, so 0x11 is the left Ctrl and 0x111 the right one, and 0x125 to 0x128 are the
// arrow keys.
constexpr uint32_t kShift = 0x10, kCtrl = 0x11;

// What the in-game commands asked of the other subsystems.
std::vector<std::string>& Calls() {
    // The recording callbacks capture nothing and reach the log through this function. The list
    // lives as long as the program, so SetUp empties it for each test, and tables that compare it
    // per case must clear it themselves.
    static std::vector<std::string> calls;
    return calls;
}
// The initialisers are positional and must follow the member order of PlayerInputCalls. Several
// callbacks share one signature, for example OpenPauseMenu, LogPacketStats and LayoutViewports, so
// swapping two of those would still compile and merely record the wrong name.
PlayerInputCalls RecordingCalls() {
    return {
        [] { Calls().push_back("OpenPauseMenu"); },
        [](const char* text) { Calls().push_back(std::string("SendChatMessage '") + text + "'"); },
        [](int32_t client, int32_t reason) {
            Calls().push_back("DropClient " + std::to_string(client) + " " + std::to_string(reason));
        },
        [](int32_t player) { Calls().push_back("AddPlayerToBanList " + std::to_string(player)); },
        [] { Calls().push_back("LogPacketStats"); },
        [](VideoModeRecord* m) {
            Calls().push_back("SetVideoMode " + std::to_string(m->width) + "x" + std::to_string(m->height));
            // The answer depends on the width alone. A request for 320x200 is refused and the step
            // back to 640x480 succeeds, while with a former mode 800 wide both attempts fail and
            // the failure path runs.
            return m->width == 640; // only the former mode works
        },
        [](const VideoModeRecord& m) { Calls().push_back("ReportVideoModeFailure " + std::to_string(m.width)); },
        [] { Calls().push_back("LayoutViewports"); },
    };
}

// Fixture that starts each test with one active local player on the default bindings, empty key
// queues and recording callbacks. Input state is held in globals, so whatever is replaced here is
// saved in SetUp and given back in TearDown; a test that changes other globals, such as game_ticks
// or joysticks_enabled, puts them back itself.
class PlayerInput : public GameLevelFixture {
protected:
    void SetUp() override {
        GameLevelFixture::SetUp();
        f_setup_kbd_hook();
        memset(key_down, 0, sizeof key_down);
        EmptyKeyQueues();
        Calls().clear();
        player_input_calls = RecordingCalls();
        // The copies must be taken before the defaults are written over the bindings and records,
        // otherwise TearDown would give back the defaults instead of what was there.
        saved_bindings_ = control_bindings;
        memcpy(saved_records_, input_records, sizeof input_records);
        control_bindings = default_control_bindings;
        // A record holds the chosen device, then the keyboard set and the joystick it resolves to,
        // both counted from 1 with 0 for none. They stay 0 until PrepareInputAssignments fills
        // them in.
        for (int i = 0; i < kInputRecords; ++i) input_records[i] = {default_input_devices[i], 0, 0};
        memset(joystick_inputs, 0, sizeof joystick_inputs);
        ResetGlobals();
        game_player_count = local_player_count = 1;
        players[0].active = 1;
        players[0].local = 1;
        // Comes last because the assignment is worked out from the player records and the chosen
        // devices set above. A test that changes either one has to call it again.
        PrepareInputAssignments();
    }
    void TearDown() override {
        ResetGlobals();
        player_input_calls = DefaultPlayerInputCalls();
        control_bindings = saved_bindings_;
        memcpy(input_records, saved_records_, sizeof input_records);
        memset(joystick_inputs, 0, sizeof joystick_inputs);
        memset(key_down, 0, sizeof key_down);
        EmptyKeyQueues();
        f_remove_kbd_hook();
        local_player_count = 1;
        GameLevelFixture::TearDown();
    }
    // Puts the switches, latches and text buffers back to rest, where own_client is 255 and
    // show_name_tags is 1 and the others are 0. Tables call it between cases too. It leaves
    // key_down, the player records, game_mode, game_ticks, MultiplayerConnection and the call log
    // alone, so cases reset those on their own.
    static void ResetGlobals() {
        game_paused = pause_menu_open = 0;
        fire_after_pause_latch = 0;
        pause_key_latch = 0;
        memset(chat_text, 0, sizeof chat_text);
        chat_length = chat_target = 0;
        memset(typed_text, 0, sizeof typed_text);
        typed_length = 0;
        view_border_pos = view_border_speed = 0;
        view_inset = 0;
        is_server = is_client = 0;
        own_client = 255;
        attract_mode = recording_macro = 0;
        cheat_mode = direct_level = 0;
        no_clip_mode = 0;
        info_display = 0;
        screenshot_request = help_screen_request = pending_save_load = save_menu_request = 0;
        show_name_tags = 1;
        camera_reset_count = 0;
        level_exit_code = 0;
        macro_word_count = 0;
    }

    // One key press as the hook queues it; the key stays held until released.
    static void Press(uint32_t vk, uint8_t typed = 0) {
        // The hook takes the low byte and a flag for extended keys: 0x125 goes in as 0x25 with
        // kKeyFlagExtended. The typed character travels in a queue of its own, so a key without a
        // character leaves that queue untouched.
        f_kbd_hook(0, vk & 0xFF, vk > 0xFF ? kKeyFlagExtended : 0);
        if (typed) PutTypedChar(typed);
    }
    // A press that is let go before the next tick (its release is not queued).
    static void Tap(uint32_t vk, uint8_t typed = 0) {
        Press(vk, typed);
        // Clearing the held state by hand adds no event, so one tap leaves exactly one key event
        // for one input step. The index is the full code, which keeps left and right variants of a
        // key apart.
        key_down[vk] = 0;
    }
    // Taps one key and runs the player's input step for it.
    static void Key(uint32_t vk, uint8_t typed = 0, int player = 0) {
        Tap(vk, typed);
        // One step takes one key event from the queue. Calling the step after each tap therefore
        // keeps the queue from filling up and ties each effect to the key that caused it.
        ProcessPlayerInput(player);
    }
    // Types a text (letters, digits, blanks) one key per step.
    static void Type(const std::string& text, int player = 0) {
        for (char c : text) {
            // Letter keys carry the codes of the capitals, so 'k' is sent as key 'K' with the
            // character 'k'. For digits and the blank the key code equals the character;
            // punctuation would get a wrong key code here.
            const uint32_t vk = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : static_cast<uint8_t>(c);
            Key(vk, static_cast<uint8_t>(c), player);
        }
    }

    // The font set's second animation, with a glyph for the characters drawable() accepts.
    template <class Drawable>
    void InstallSmallFont(Drawable drawable) {
        const int32_t frame = AddFrame(game_test::SolidFrame(4, 4));
        // Entry 0 belongs to the blank, character 32, and entry 95 to character 127. A frame
        // number of 0 means that the font has no glyph for the character, and the drawable ones
        // all share one frame.
        for (int c = 0; c < 96; ++c) glyphs_[c] = drawable(c + 32) ? static_cast<uint16_t>(frame) : 0;
        const uint16_t first = AddAnim(frame);
        AddAnim(frame);
        // The second record was added only to reserve the slot behind first; it is now replaced by
        // one of 96 frames. This relies on two AddAnim calls in a row giving neighbouring records.
        // glyphs_ is a fixture member, so the table lasts as long as the test that uses it.
        anim_records[first + 1] = AnimRecord{96, 0, glyphs_};
        anim_set_first[45] = first;
    }

    uint16_t glyphs_[96] = {};
    ControlBindings saved_bindings_;
    InputRecord saved_records_[kInputRecords];
};

// --- Reading bindings ---------------------------------------------------------------------

TEST_F(PlayerInput, KeyboardSetsGiveDirectionsAndButtons) {
    // The field local is the player's number on this machine, counted from 1. With two local
    // players the assignment gives each a keyboard set of their own, so one key_down table can be
    // checked against both.
    players[1].active = 1;
    players[1].local = 2;
    game_player_count = local_player_count = 2;
    PrepareInputAssignments();
    // Byte 0 holds two signed nibbles, horizontal in the low one and vertical in the high one: 1
    // is right or down, 0xF is left or up, so left and up together give 0xFF. Byte 1 has one bit
    // per action: 0x02 fire, 0x04 next weapon, 0x08 jump, 0x10 run, which add up to 0x1E.
    const struct {
        const char* name;
        std::vector<uint32_t> held;
        uint8_t byte0[2], byte1[2];
    } cases[] = {
        {"nothing", {}, {0, 0}, {0, 0}},
        {"left and right: right wins", {0x125, 0x127}, {0x01, 0}, {0, 0}},
        {"up and down: down wins", {0x126, 0x128}, {0x10, 0}, {0, 0}},
        {"left and up", {0x125, 0x126}, {0xFF, 0}, {0, 0}},
        {"fire, weapon, jump by left Ctrl, run", {0x20, 0x0D, 0x11, 0x10}, {0, 0}, {0x1E, 0}},
        {"jump by right Ctrl", {0x111}, {0, 0}, {0x08, 0}},
        {"second set: A and D, S and W", {'A', 'D', 'S', 'W'}, {0, 0x11}, {0, 0}},
        {"second set buttons", {'H', 'F', 'G', 'J'}, {0, 0}, {0, 0x1E}},
    };
    for (const auto& c : cases) {
        memset(key_down, 0, sizeof key_down);
        // Controls are read from the held state and not from queued events, so setting the table
        // directly is enough and leaves the queues empty.
        for (uint32_t k : c.held) key_down[k] = 1;
        for (int p = 0; p < 2; ++p) {
            // Both bytes start with leftovers. Byte 0 has to be replaced as a whole, while in byte
            // 1 the reading clears 0x3E and keeps the rest: 0xFF without 0x3E is 0xC1, the value
            // joined to each expected byte below.
            players[p].input[0] = 0x77;
            players[p].input[1] = 0xFF; // 0x01, 0x40 and 0x80 stay
            ReadPlayerControls(p);
            EXPECT_EQ(players[p].input[0], c.byte0[p]) << c.name << " player " << p;
            EXPECT_EQ(players[p].input[1], c.byte1[p] | 0xC1) << c.name << " player " << p;
        }
    }
}

// Caps Lock's state has its own entry, at index kKeyCodes of key_down. The second reading must
// also take the run bit away again, which shows that the bit is worked out afresh and does not
// linger from the first.
TEST_F(PlayerInput, CapsLockRunsOnlyWithOneLocalPlayer) {
    key_down[kKeyCodes] = 1;
    ReadPlayerControls(0);
    EXPECT_EQ(players[0].input[1], 0x10);
    local_player_count = 2;
    ReadPlayerControls(0);
    EXPECT_EQ(players[0].input[1], 0);
}

TEST_F(PlayerInput, DamagedBindingsAreNeverHeld) {
    // Codes past the keyboard table or of the wrong kind, as a damaged settings file may hold.
    for (int a = 0; a < 16; ++a) control_bindings.codes[0][a] = a % 2 ? 1023 : 515 + a;
    control_bindings.codes[0][8] = -5;
    // With every entry of the table held, a bad code that was still looked up inside it would show
    // up as a pressed key. The codes used are 1023, the odd numbers from 515 to 529 and, for fire,
    // a negative one.
    memset(key_down, 1, sizeof key_down);
    input_records[0] = {0, 7, 9}; // neither a keyboard set nor a joystick
    ReadPlayerControls(0);
    EXPECT_EQ(players[0].input[0], 0);
    input_records[0] = {0, 1, 0};
    ReadPlayerControls(0);
    EXPECT_EQ(players[0].input[0], 0);
    EXPECT_EQ(players[0].input[1], 0x10) << "only Caps Lock's run";
}

TEST_F(PlayerInput, JoystickCodesByTheirKind) {
    // The row of codes follows the device number, not the joystick number: devices 0 and 1 are the
    // keyboard sets and device 2 is joystick 1, so its bindings are in row 2 and its state in
    // joystick_inputs[0].
    input_records[0] = {2, 0, 1};
    JoystickInput& j = joystick_inputs[0];
    // A button code is 2048 plus a mask, and all bits of the mask must be down. 2048 + 3 needs
    // buttons 1 and 2, 2052 is 2048 + 4 for button 3, and 2112 is 2048 + 64 for button 7. With
    // buttons equal to 3, fire and the jump on button 2 are both active, 0x02 + 0x08 = 0x0A.
    control_bindings.codes[2][8] = 2048 + 3; // fire: buttons 1 and 2 together
    control_bindings.codes[2][10] = 2052;    // next weapon: button 3
    control_bindings.codes[2][12] = 2050;    // jump: button 2
    control_bindings.codes[2][14] = 2112;    // run: button 7
    const struct {
        int32_t x, y;
        uint32_t buttons;
        uint8_t byte0, byte1;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {-1, 0, 0, 0x0F, 0},
        {1, 1, 0, 0x11, 0},
        {0, -1, 0, 0xF0, 0},
        {0, 0, 1, 0, 0},         // button 1 alone: no fire
        {0, 0, 3, 0, 0x0A},      // buttons 1 and 2: fire, and button 2 jumps
        {0, 0, 4 | 64, 0, 0x14}, // button 3 weapon, button 7 run
    };
    for (const auto& c : cases) {
        j.x_direction = c.x;
        j.y_direction = c.y;
        j.buttons = c.buttons;
        j.last_poll_tick = game_ticks; // read just now: the stored values count
        // Starts with all four action bits set, so an action left over from the former reading
        // would show in the comparison.
        players[0].input[1] = 0x1E;
        ReadPlayerControls(0);
        EXPECT_EQ(players[0].input[0], c.byte0) << c.x << "," << c.y << " buttons " << c.buttons;
        EXPECT_EQ(players[0].input[1], c.byte1) << c.x << "," << c.y << " buttons " << c.buttons;
        // Each action has two code slots, and 2 * action is the first of them. Fire is slot 8, the
        // one bound above, so this call must agree with the fire bit in the input byte.
        EXPECT_EQ(IsJoystickBindingActive(0, 2 * kActionFire), (c.byte1 & 0x02) != 0);
    }
    input_records[0].joystick = 0;
    EXPECT_FALSE(IsJoystickBindingActive(0, 2 * kActionJump));
}

// Button 9, mask 0x100, flips the pause when it goes down, and a latch keeps a held button from
// flipping it again. Press, hold, release and press give 1, 1, 1, 0.
TEST_F(PlayerInput, JoystickPauseButtonOnlyInSinglePlayer) {
    input_records[0] = {2, 0, 1};
    JoystickInput& j = joystick_inputs[0];
    auto tick = [&](uint32_t buttons) {
        j.buttons = buttons;
        // Marking the state as just polled keeps the reading from fetching the device, which would
        // replace the buttons set by hand.
        j.last_poll_tick = game_ticks;
        ReadPlayerControls(0);
    };
    tick(0x100);
    EXPECT_EQ(game_paused, 1);
    tick(0x100); // still held: once per press
    EXPECT_EQ(game_paused, 1);
    tick(0);
    tick(0x100);
    EXPECT_EQ(game_paused, 0);
    game_mode = kCooperativeMode;
    tick(0);
    tick(0x100);
    EXPECT_EQ(game_paused, 0);
    // Outside single player the button is not even latched, so a press made there leaves no trace.
    EXPECT_EQ(j.pause_latch, 0);
}

// The press that ends the pause is swallowed until the key has been seen released. The four
// readings are: pause ends without a shot, still held without a shot, released, pressed again and
// bit 0x02 set.
TEST_F(PlayerInput, FireThatEndsAPauseDoesNotShoot) {
    game_paused = 1;
    key_down[0x20] = 1;
    ReadPlayerControls(0);
    EXPECT_EQ(game_paused, 0);
    EXPECT_EQ(players[0].input[1] & 0x02, 0);
    ReadPlayerControls(0); // still held
    EXPECT_EQ(players[0].input[1] & 0x02, 0);
    key_down[0x20] = 0;
    ReadPlayerControls(0);
    key_down[0x20] = 1;
    ReadPlayerControls(0);
    EXPECT_EQ(players[0].input[1] & 0x02, 0x02);
}

TEST_F(PlayerInput, AssignmentsAtLevelStart) {
    // Devices 0 and 1 are the keyboard sets and 2 to 5 are joysticks 1 to 4. In the last case
    // player 1 chose device 4, so he gets joystick 3 and also keyboard set 1, which nobody else
    // uses; the players after him get their joysticks alone.
    const struct {
        const char* name;
        int players;
        int32_t devices[4];
        InputRecord expected[4];
    } cases[] = {
        {"one player on the second set falls back to the first", 1, {1, 1, 4, 5},
         {{1, 1, 0}, {1, 0, 0}, {4, 0, 0}, {5, 0, 0}}},
        {"two players on both sets", 2, {0, 1, 4, 5}, {{0, 1, 0}, {1, 2, 0}, {4, 0, 0}, {5, 0, 0}}},
        {"joysticks keep the first set free for player 1", 3, {4, 2, 3, 5},
         {{4, 1, 3}, {2, 0, 1}, {3, 0, 2}, {5, 0, 0}}},
    };
    for (const auto& c : cases) {
        memset(players, 0, sizeof players);
        for (int p = 0; p < c.players; ++p) {
            players[p].active = 1;
            players[p].local = p + 1;
        }
        game_player_count = c.players;
        // The 9s are marks that no assignment produces, so a record that was left untouched can be
        // told from one that was set to 0.
        for (int i = 0; i < 4; ++i) input_records[i] = {c.devices[i], 9, 9};
        PrepareInputAssignments();
        for (int i = 0; i < 4; ++i) {
            // Records past the number of players must keep their marks. Their entries in the table
            // are not compared: with two players, record 2 is expected as 4, 9, 9.
            const InputRecord want = i < c.players || i == 0 ? c.expected[i] : InputRecord{c.devices[i], 9, 9};
            EXPECT_EQ(input_records[i].keyboard_set, want.keyboard_set) << c.name << " record " << i;
            EXPECT_EQ(input_records[i].joystick, want.joystick) << c.name << " record " << i;
        }
    }
}

// Joysticks through SDL's virtual sticks: read at most every third tick.
TEST_F(PlayerInput, JoystickIsPolledEveryThirdTick) {
    HostForgetJoysticks();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    const uint8_t saved_enabled = joysticks_enabled;
    joysticks_enabled = 1;
    ClearJoystickStates();
    // The virtual stick has two axes, eight buttons and no hat. It must be device 0, because the
    // test goes on to use it as joystick 1.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 8, 0);
    ASSERT_EQ(index, 0) << SDL_GetError();
    // SDL moves a virtual stick through an open handle, so the test needs one of its own beside
    // whatever the host opens.
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);

    PrepareInputAssignments();
    EXPECT_EQ(input_records[0].joystick, 1) << "a one-player game takes joystick 1 as well";
    game_ticks = 10;
    // Fixes the start of the polling interval. Ticks 11 and 12 still use the stored centre
    // position, and tick 13, three after the last poll, fetches the new axis value; the poll at 16
    // finds the stick still to the right.
    joystick_inputs[0].last_poll_tick = 10;
    SDL_JoystickSetVirtualAxis(stick, 0, 20000);
    std::vector<int> right;
    for (int t = 11; t <= 17; ++t) {
        game_ticks = t;
        ReadPlayerControls(0);
        right.push_back(players[0].input[0] == 0x01);
    }
    EXPECT_EQ(right, (std::vector<int>{0, 0, 1, 1, 1, 1, 1})) << "read at tick 13";
    SDL_JoystickSetVirtualAxis(stick, 0, -15000); // inside the dead zone
    SDL_JoystickSetVirtualButton(stick, 0, 1);     // button 1: jump
    // The last poll was at tick 16, so by tick 20 the interval is over and both changes are
    // fetched in one reading.
    game_ticks = 20;
    ReadPlayerControls(0);
    EXPECT_EQ(players[0].input[0], 0);
    EXPECT_EQ(players[0].input[1], 0x08);
    // While paused the stick is read every tick.
    game_paused = 1;
    SDL_JoystickSetVirtualAxis(stick, 1, -30000);
    // One tick after the reading at 20, an unpaused game would still use the stored values and
    // report no direction. Seeing 0xF0, up, shows that the pause lifts the interval.
    game_ticks = 21;
    ReadPlayerControls(0);
    EXPECT_EQ(players[0].input[0], 0xF0);

    // Taken apart in the reverse order of the set-up: the handle is closed before its device is
    // detached, and the host forgets its joysticks before the subsystem quits.
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    joysticks_enabled = saved_enabled;
    ClearJoystickStates();
    HostForgetJoysticks();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    game_ticks = 0;
}

// Game controllers through the real input path: SDL's virtual pads, the
// host, PollJoystick and the default bindings, one pad per player.
TEST_F(PlayerInput, TwoAndFourPadsInSplitScreenEachSteerTheirOwnPlayer) {
    const uint8_t saved_enabled = joysticks_enabled;
    joysticks_enabled = 1;
    using P = VirtualPads;
    // Each player's pad, and the input bytes it gives (byte 1 without the macro bit).
    const struct {
        Sint16 x, y;
        Uint8 hat;
        uint32_t buttons;
        uint8_t directions, actions;
    } moves[4] = {
        {16001, 0, SDL_HAT_CENTERED, 1u << P::kA, 0x01, 0x08},      // just past the threshold; A jumps
        {16000, -16001, SDL_HAT_CENTERED, 1u << P::kX, 0xF0, 0x02}, // x on the threshold is no move; X fires
        {0, 0, SDL_HAT_LEFT, 1u << P::kY, 0x0F, 0x04},              // the d-pad; Y takes the next weapon
        {-3000, 0, SDL_HAT_DOWN, 1u << P::kB, 0x10, 0x10},          // B runs
    };
    for (int count : {2, 4}) {
        // Each round gets its own set of pads, gone again at the end of the loop body, so the
        // four-player round starts counting its pads from the first joystick.
        VirtualPads pads;
        ClearJoystickStates();
        memset(joystick_inputs, 0, sizeof joystick_inputs);
        int ids[4];
        for (int p = 0; p < count; ++p) ids[p] = pads.PlugPad("Split pad");
        game_player_count = local_player_count = count;
        for (int p = 0; p < count; ++p) {
            players[p].active = 1;
            players[p].local = p + 1;
            // Device 2 + p is joystick p + 1, the pad plugged in for that player. The pads are
            // plugged in and the player records filled before the assignment below runs.
            input_records[p] = {2 + p, 0, 0};
        }
        PrepareInputAssignments();
        // The joystick states were cleared, so their last poll counts as tick 0, and tick 10 is
        // past the three-tick interval. The release below moves on by ten more ticks for the same
        // reason.
        game_ticks = 10;
        for (int p = 0; p < count; ++p) pads.Move(ids[p], moves[p].x, moves[p].y, moves[p].hat, moves[p].buttons);
        for (int p = 0; p < count; ++p) {
            ReadPlayerControls(p);
            EXPECT_EQ(players[p].input[0], moves[p].directions) << count << " players, player " << p;
            // The mask 0x3E picks the bits that a reading sets or clears and leaves out 0x01, the
            // macro bit, and the two top bits.
            EXPECT_EQ(players[p].input[1] & 0x3E, moves[p].actions) << count << " players, player " << p;
        }
        // Pads let go: everybody stands.
        game_ticks = 20;
        for (int p = 0; p < count; ++p) pads.Move(ids[p], 0, 0, SDL_HAT_CENTERED, 0);
        for (int p = 0; p < count; ++p) {
            ReadPlayerControls(p);
            EXPECT_EQ(players[p].input[0], 0) << count << " players, player " << p;
            EXPECT_EQ(players[p].input[1] & 0x3E, 0) << count << " players, player " << p;
        }
        // Empties all four records, so no input byte or local number from this round reaches the
        // next one or the end of the test.
        for (int p = 0; p < 4; ++p) players[p] = Player{};
    }
    EXPECT_TRUE(Calls().empty());
    joysticks_enabled = saved_enabled;
    game_ticks = 0;
}

TEST_F(PlayerInput, APadPulledOutPausesAGameOfThisMachineAndLeavesANetworkPlayerStanding) {
    const uint8_t saved_enabled = joysticks_enabled;
    joysticks_enabled = 1;
    // Losing the pad opens the pause menu only when the game runs on one machine and the pad has
    // been used before. In all three cases the player must stand still, and must not go on with
    // the last direction read.
    const struct {
        const char* what;
        int32_t connection;
        bool played;
        bool pauses;
    } cases[] = {
        {"one machine, the pad in play", 0, true, true},
        {"one machine, a pad never touched (a wireless pad gone to sleep)", 0, false, false},
        {"network game", 1, true, false},
    };
    for (const auto& c : cases) {
        VirtualPads pads;
        int pad = pads.PlugPad("Play pad");
        MultiplayerConnection = c.connection;
        ClearJoystickStates();
        memset(joystick_inputs, 0, sizeof joystick_inputs);
        Calls().clear();
        input_records[0] = {2, 0, 0};
        PrepareInputAssignments();
        game_ticks = 100;
        // In the played cases this reading moves the stick and presses a button, which is what
        // makes the pad count as in play. In the other case the pad is plugged in and read but
        // reports nothing.
        pads.Move(pad, c.played ? 20000 : 0, 0, SDL_HAT_CENTERED, c.played ? 1u << VirtualPads::kA : 0);
        ReadPlayerControls(0);
        EXPECT_EQ(players[0].input[0], c.played ? 0x01 : 0) << c.what;

        pads.Unplug(pad);
        // Two readings follow the unplugging, yet the expected list holds a single OpenPauseMenu:
        // the loss is reported once and not at each reading.
        for (int32_t tick : {110, 120}) {
            game_ticks = tick;
            ReadPlayerControls(0);
            EXPECT_EQ(players[0].input[0], 0) << c.what << ": the player stands";
            EXPECT_EQ(players[0].input[1] & 0x3E, 0) << c.what;
        }
        EXPECT_EQ(Calls(), c.pauses ? std::vector<std::string>{"OpenPauseMenu"} : std::vector<std::string>{})
            << c.what;

        // No new assignment is made here. A pad of the same name plugged in again must take over
        // the former joystick number, so the player's record still fits.
        pad = pads.PlugPad("Play pad");
        pads.Move(pad, -20000, 0, SDL_HAT_CENTERED, 0);
        game_ticks = 130;
        ReadPlayerControls(0);
        EXPECT_EQ(players[0].input[0], 0x0F) << c.what << ": plugged back, the same joystick";
    }
    MultiplayerConnection = 0;
    joysticks_enabled = saved_enabled;
    game_ticks = 0;
}

TEST_F(PlayerInput, StartIsAPadsPauseButtonAndButtonNineAPlainSticks) {
    const uint8_t saved_enabled = joysticks_enabled;
    const int32_t saved_mode = game_mode;
    joysticks_enabled = 1;
    game_mode = kSinglePlayerMode;
    const struct {
        bool pad;
        // Masks of the button that pauses and of a neighbour that must not. A pad uses Start; a
        // plain stick uses button 9, which is 0x100, and its button 8 is 0x80.
        uint32_t pause, other;
    } cases[] = {{true, 1u << VirtualPads::kStart, 1u << VirtualPads::kLeftStick}, {false, 0x100, 0x80}};
    for (const auto& c : cases) {
        VirtualPads pads;
        const int id = c.pad ? pads.PlugPad("Pause pad") : pads.PlugStick("Pause stick", 2, 12, 0);
        ClearJoystickStates();
        memset(joystick_inputs, 0, sizeof joystick_inputs);
        input_records[0] = {2, 0, 0};
        PrepareInputAssignments();
        game_paused = 0;
        const struct {
            uint32_t buttons;
            int32_t paused;
        } steps[] = {{c.other, 0}, {0, 0}, {c.pause, 1}, {c.pause, 1}, {0, 1}, {c.pause, 0}};
        int32_t tick = 200;
        for (const auto& step : steps) {
            pads.Move(id, 0, 0, SDL_HAT_CENTERED, step.buttons);
            // Ten ticks per step is more than the polling interval, so each step's buttons are
            // really fetched from the device.
            game_ticks = tick += 10;
            ReadPlayerControls(0);
            EXPECT_EQ(game_paused, step.paused) << (c.pad ? "pad " : "stick ") << step.buttons;
        }
    }
    game_paused = 0;
    game_mode = saved_mode;
    joysticks_enabled = saved_enabled;
    game_ticks = 0;
}

// One press feeds the key queue and the character queue, so both have to be emptied, or an old
// character could still turn up in a chat line. Both getters return 0 when their queue is empty.
TEST_F(PlayerInput, FlushKeyboardEmptiesBothQueues) {
    Press('A', 'a');
    Press('B', 'b');
    FlushKeyboard();
    EXPECT_EQ(GetKeyEvent(), 0);
    EXPECT_EQ(GetTypedChar(), 0);
}

// --- Chat line and server commands ---------------------------------------------------------

// One step of a chat case: a key event, the character it typed (0 none), Shift held.
struct ChatStep {
    uint32_t key;
    uint8_t typed;
    bool shift;
};
std::vector<ChatStep> Typed(const std::string& text) {
    std::vector<ChatStep> steps;
    for (char c : text) {
        // The key code and the character are queued apart, and this works out the key code:
        // capitals for letters, 0xDC for '|', and the character's own value for the rest.
        const uint32_t vk = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c == '|' ? 0xDC : static_cast<uint8_t>(c);
        steps.push_back({vk, static_cast<uint8_t>(c), false});
    }
    return steps;
}
const ChatStep kOpen = {'T', 't', false};
const ChatStep kEnter = {0x0D, 13, false};
const ChatStep kEsc = {0x1B, 27, false};
const ChatStep kBack = {0x08, 8, false};

// Builds the steps for a whole line: T, the text, then the ending, Enter unless told otherwise. An
// empty ending leaves the line open so that its contents can be examined, and kEsc drops it.
std::vector<ChatStep> Line(bool open_with_shift, const std::string& text, std::vector<ChatStep> end = {kEnter}) {
    std::vector<ChatStep> steps = {{'T', 't', open_with_shift}};
    for (const ChatStep& s : Typed(text)) steps.push_back(s);
    steps.insert(steps.end(), end.begin(), end.end());
    return steps;
}

TEST_F(PlayerInput, ChatLineAndServerCommands) {
    struct Case {
        const char* name;
        bool server;
        std::vector<ChatStep> steps;
        std::string text; // chat_text afterwards
        int32_t length, target;
        std::vector<std::string> calls;
        std::vector<std::string> logs;
    };
    // An open line starts with a blank, so an empty one has length 1 and a sent text begins with a
    // blank. On the server, a number after kick counts from 1: 3 means index 2, whose client 5 is
    // dropped with reason 11, while a ban uses reason 12. The log names the index. Numbers 0 and 1
    // are ignored, and so is one too large for 32 bits.
    const Case cases[] = {
        {"T opens a line to everybody without the T", false, {kOpen}, " ", 1, 0, {}, {}},
        {"Shift+T opens it to the own group", false, {{'T', 't', true}}, " ", 1, 2, {}, {}},
        {"Enter sends the line", false, Line(false, "hi all"), "", 0, 0, {"SendChatMessage ' hi all'"}, {}},
        {"an empty line is not sent", false, Line(false, ""), "", 0, 0, {}, {}},
        {"Backspace keeps the leading blank", false, {kOpen, {'A', 'a', false}, kBack, kBack, kBack}, " ", 1, 0, {}, {}},
        {"Esc closes without sending", false, Line(false, "bye", {kEsc}), "", 0, 0, {}, {}},
        {"characters without a glyph are refused, | is not", false, Line(false, "a~|{", {}), " a|", 3, 0, {}, {}},
        {"on a client a kick is chat", false, Line(false, " kick 3"), "", 0, 0, {"SendChatMessage '  kick 3'"}, {}},
        {"kick 3 kicks index 2", true, Line(false, "kick 3"), "", 0, 0, {"DropClient 5 11"},
         {"Server kicks off player 2"}},
        {"kick 1 and kick 0 do nothing", true, Line(false, "kick 1"), "", 0, 0, {}, {}},
        {"kick 0", true, Line(false, "kick 0"), "", 0, 0, {}, {}},
        {"a kick of a huge number does nothing", true, Line(false, "kick 99999999999"), "", 0, 0, {}, {}},
        {"kick by a name right after the word", true, Line(false, "kickbob"), "", 0, 0, {"DropClient 6 11"},
         {"Server kicks off player 4"}},
        {"a name after a blank matches nobody", true, Line(false, "kick bob"), "", 0, 0, {}, {}},
        {"kick of a player without a client only logs", true, Line(false, "kick 2"), "", 0, 0, {},
         {"Server kicks off player 1"}},
        {"kick of a player not in the game", true, Line(false, "kick 9"), "", 0, 0, {}, {}},
        {"ban 3", true, Line(false, "BAN 3"), "", 0, 0, {"AddPlayerToBanList 2", "DropClient 5 12"},
         {"Server bans player 2"}},
        {"the word alone is chat", true, Line(false, "kick", {kEnter}), "", 0, 0, {"SendChatMessage ' kick'"}, {}},
    };
    game_mode = kBattleMode;
    // The small font draws only the letters and digits.
    InstallSmallFont([](int c) { return isalnum(c) != 0; });

    for (const Case& c : cases) {
        // Has to come before the lines below, because it clears the server flag and own_client
        // that they set.
        ResetGlobals();
        MultiplayerConnection = 1;
        own_client = 3;
        is_server = c.server;
        memset(players, 0, sizeof players);
        // Index 3 is left out and the clients are 5 and 6, so the expected calls show whether a
        // client number or a player index was passed on. Player 1 keeps client 0, which is why
        // kicking him writes the log line but drops nobody.
        for (int p : {0, 1, 2, 4}) players[p].active = 1;
        players[0].local = 1;
        players[2].client = 5;
        players[4].client = 6;
        strcpy(players[4].name, "Bob");
        Calls().clear();
        log_lines().clear();
        for (const ChatStep& s : c.steps) {
            if (s.shift) key_down[kShift] = 1;
            Key(s.key, s.typed);
            key_down[kShift] = 0;
        }
        EXPECT_EQ(std::string(chat_text), c.text) << c.name;
        EXPECT_EQ(chat_length, c.length) << c.name;
        EXPECT_EQ(chat_target, c.target) << c.name;
        EXPECT_EQ(Calls(), c.calls) << c.name;
        std::vector<std::string> server_lines;
        // Other code may write log lines as well; just the ones that begin with "Server " are
        // compared. Asking rfind to look at position 0 makes it a test for a prefix.
        for (const std::string& l : log_lines())
            if (l.rfind("Server ", 0) == 0) server_lines.push_back(l);
        EXPECT_EQ(server_lines, c.logs) << c.name;
        if (c.steps.back().key == 0x0D) {
            // Enter is also player 1's key for the next weapon. Marking it as held when the line
            // closes keeps that same press from changing the weapon too.
            EXPECT_EQ(players[0].weapon_change_held, 1) << c.name;
        }
    }
}

TEST_F(PlayerInput, ChatLineHoldsAtMost58Characters) {
    MultiplayerConnection = 1;
    InstallSmallFont([](int) { return true; });
    Key('T', 't');
    // The leading blank counts towards the 58, so 57 of these 60 characters fit and the last three
    // are refused.
    for (int i = 0; i < 60; ++i) Key('X', 'x');
    EXPECT_EQ(chat_length, 58);
    EXPECT_EQ(strlen(chat_text), 58u);
    Key(0xC0, 200); // characters 128 to 255 are refused
    Key('1', '1');
    EXPECT_EQ(chat_length, 58);
    // While the line is open the controls are not read.
    key_down[0x127] = 1;
    players[0].input[0] = 0;
    // The right arrow is held during this step. Byte 0 was set to 0 just before and would become
    // 0x01 if the controls were read.
    Key(0x10, 0);
    EXPECT_EQ(players[0].input[0], 0);
    MultiplayerConnection = 0;
}

TEST_F(PlayerInput, BanListNameLosesControlCharacters) {
    // The 13 bytes are twelve characters and the terminator. Carriage return, line feed, 0x01 and
    // 0x7F are dropped and the letters close up, so a name cannot break a line of the ban list.
    memcpy(players[3].name, "Ev\ril\nName\x01\x7f", 13);
    char out[25];
    BanListNameOf(3, out);
    EXPECT_STREQ(out, "EvilName");
    // The copy has to stop by itself after 24 characters, because there is no end mark to find;
    // out has room for these and the terminator.
    memset(players[3].name, 'x', sizeof players[3].name); // no terminator in the record
    BanListNameOf(3, out);
    EXPECT_EQ(std::string(out), std::string(24, 'x'));
}

// --- The other keys --------------------------------------------------------------------------

TEST_F(PlayerInput, EscOpensThePauseMenu) {
    Key(0x1B, 27);
    EXPECT_EQ(Calls(), std::vector<std::string>{"OpenPauseMenu"});
}

TEST_F(PlayerInput, FunctionKeys) {
    struct Case {
        const char* name;
        bool net, ctrl, shift;
        uint32_t key;
        int32_t help, info, shot, tags, load, save;
        std::vector<std::string> calls;
    };
    // Tags are 1 at rest, so a 0 in that column means that F8 switched them off. Help and saving
    // are refused in a network game, while the name tags and the packet statistics need one. With
    // Ctrl held the same keys choose video modes instead, so Ctrl+F1 opens no help.
    const Case cases[] = {
        {"F1 help", false, false, false, 0x70, 1, 0, 0, 1, 0, 0, {}},
        {"F1 in a network game", true, false, false, 0x70, 0, 0, 0, 1, 0, 0, {}},
        {"F9 info", false, false, false, 0x78, 0, 1, 0, 1, 0, 0, {}},
        {"F12 screenshot", false, false, false, 0x7B, 0, 0, 1, 1, 0, 0, {}},
        {"F8 name tags", true, false, false, 0x77, 0, 0, 0, 0, 0, 0, {}},
        {"F8 alone", false, false, false, 0x77, 0, 0, 0, 1, 0, 0, {}},
        {"Shift+F7 packet stats", true, false, true, 0x76, 0, 0, 0, 1, 0, 0, {"LogPacketStats"}},
        {"F7 without Shift", true, false, false, 0x76, 0, 0, 0, 1, 0, 0, {}},
        {"F5 load menu", false, false, false, 0x74, 0, 0, 0, 1, 1, 0, {}},
        {"F6 save menu", false, false, false, 0x75, 0, 0, 0, 1, 0, 1, {}},
        {"F6 in a network game", true, false, false, 0x75, 0, 0, 0, 1, 0, 0, {}},
        {"Ctrl+F1 falls back to the former mode", false, true, false, 0x70, 0, 0, 0, 1, 0, 0,
         {"SetVideoMode 320x200", "SetVideoMode 640x480", "LayoutViewports"}},
        {"Ctrl+F6 is the mode in use", false, true, false, 0x75, 0, 0, 0, 1, 0, 0, {}},
        {"Ctrl+F12 is no mode key", false, true, false, 0x7B, 0, 0, 0, 1, 0, 0, {}},
    };
    const RenderTarget saved_target = render_target;
    const VideoModeRecord saved_mode = current_video_mode;
    // Target and current mode are both 640x480. Ctrl+F6 therefore asks for the mode already in use
    // and makes no call, and the fallback after a refused mode is one that the recorder accepts.
    render_target.wSrc = 640;
    render_target.hSrc = 480;
    current_video_mode.width = 640;
    current_video_mode.height = 480;
    for (const Case& c : cases) {
        ResetGlobals();
        Calls().clear();
        MultiplayerConnection = c.net;
        key_down[kCtrl] = c.ctrl;
        key_down[kShift] = c.shift;
        Key(c.key);
        key_down[kCtrl] = key_down[kShift] = 0;
        EXPECT_EQ(help_screen_request, c.help) << c.name;
        EXPECT_EQ(info_display, c.info) << c.name;
        EXPECT_EQ(screenshot_request, c.shot) << c.name;
        EXPECT_EQ(show_name_tags, c.tags) << c.name;
        EXPECT_EQ(pending_save_load, c.load) << c.name;
        EXPECT_EQ(save_menu_request, c.save) << c.name;
        EXPECT_EQ(Calls(), c.calls) << c.name;
    }
    // F9 cycles 0, 1, 2, 0; a refused mode and a refused former mode end the program.
    ResetGlobals();
    for (int want : {1, 2, 0}) {
        Key(0x78);
        EXPECT_EQ(info_display, want);
    }
    // The height stays 480 from above, so the mode to return to is now 800x480, which the recorder
    // refuses like any width but 640. The failure report names 400, the width that was asked for
    // first.
    current_video_mode.width = 800;
    Calls().clear();
    key_down[kCtrl] = 1;
    Key(0x72);
    key_down[kCtrl] = 0;
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetVideoMode 400x300", "SetVideoMode 800x480",
                                                  "ReportVideoModeFailure 400", "LayoutViewports"}));
    EXPECT_EQ(camera_reset_count, 4);
    render_target = saved_target;
    current_video_mode = saved_mode;
    MultiplayerConnection = 0;
}

TEST_F(PlayerInput, ViewSizeKeysEaseAndKeep80Rows) {
    const RenderTarget saved_target = render_target;
    const int32_t saved_height = view_height;
    render_target.wSrc = 320;
    view_height = 100;
    // The view size follows the held key, not key events, so each step below counts as one more
    // tick with F3 down.
    key_down[0x72] = 1; // F3 held
    std::vector<int32_t> insets;
    for (int t = 0; t < 40; ++t) {
        ProcessPlayerInput(0);
        insets.push_back(view_inset);
    }
    // The speed grows by 0x6000 a tick and eases by 15/16; the border stops at 20 rows (80 rows left).
    EXPECT_EQ(insets.front(), 0);
    EXPECT_EQ(insets.back(), 40);
    // The position is in fixed point: 20 << 17 is the same as 40 << 16, which matches the inset of
    // 40. The first tick moves it by at most 0x6000, less than one whole 0x10000, so the first
    // inset is still 0.
    EXPECT_EQ(view_border_pos, 20 << 17);
    EXPECT_EQ(camera_reset_count, 3);
    key_down[0x72] = 0;
    key_down[0x73] = 1; // F4 grows the view back
    // Sixty ticks are enough to turn the speed round and reach the full view. At that end the
    // speed must be 0 as well, otherwise it would build up against the limit and delay the next
    // F3.
    for (int t = 0; t < 60; ++t) ProcessPlayerInput(0);
    EXPECT_EQ(view_inset, 0);
    EXPECT_EQ(view_border_pos, 0);
    EXPECT_EQ(view_border_speed, 0);
    // Ctrl held: F3 is a video-mode key, not the view size.
    key_down[0x73] = 0;
    key_down[0x72] = 1;
    key_down[kCtrl] = 1;
    ProcessPlayerInput(0);
    EXPECT_EQ(view_border_speed, 0);
    // A view lower than 80 rows keeps no border at all.
    key_down[kCtrl] = 0;
    // With 60 rows, the room for a border, 60 - 80, is negative. It has to count as none, or the
    // inset would go below 0.
    view_height = 60;
    for (int t = 0; t < 5; ++t) ProcessPlayerInput(0);
    EXPECT_EQ(view_inset, 0);
    render_target = saved_target;
    view_height = saved_height;
}

TEST_F(PlayerInput, PauseKeyTogglesOncePerPress) {
    key_down[0x13] = 1; // the toggle flipped by a press
    ProcessPlayerInput(0);
    EXPECT_EQ(game_paused, 1);
    ProcessPlayerInput(0);
    EXPECT_EQ(game_paused, 1);
    // This entry flips at each press and does not show whether the key is down, so going back to 0
    // is a second press. The step acts on a change in either direction, and an unchanged value
    // does nothing.
    key_down[0x13] = 0;
    ProcessPlayerInput(0);
    EXPECT_EQ(game_paused, 0);
}

TEST_F(PlayerInput, WeaponKeysInAOnePlayerGame) {
    RecordingSoundLayer sounds;
    memset(sound_channels, 0, sizeof sound_channels);
    // Counts the channels that are playing sound 113. The table is cleared first, so the number
    // rises by one for each horn that a key sets off.
    auto horns = [] {
        int n = 0;
        for (const SoundChannel& c : sound_channels) n += c.sound == 113 && c.channel_state != kChannelFree;
        return n;
    };
    Player& p = players[0];
    // Starts on weapon 4 so that key 1 has something to change. Key n selects weapon n - 1: key 3
    // finds the 5 rounds in ammo[2], and key 4 finds no ammunition for weapon 3.
    p.weapon = 4;
    p.ammo[2] = 5;
    Key('1');
    EXPECT_EQ(p.weapon, 0);
    EXPECT_EQ(horns(), 0) << "key 1 is silent";
    Key('3');
    EXPECT_EQ(p.weapon, 2);
    EXPECT_EQ(horns(), 1);
    Key('4'); // no ammunition: the horn sounds, the weapon stays
    EXPECT_EQ(p.weapon, 2);
    EXPECT_EQ(horns(), 2);
    memset(sound_channels, 0, sizeof sound_channels);
}

TEST_F(PlayerInput, TwoLocalPlayersShareTheKeyQueue) {
    players[1].active = 1;
    players[1].local = 2;
    players[1].ammo[2] = 5;
    game_player_count = local_player_count = 2;
    // Three events are queued before any step runs. Each step takes the one at the front,
    // whichever player it is run for, so the keys go to players 0, 1 and 0 in turn.
    Tap(0x7B);
    Tap(0x1B, 27);
    Tap('3');
    ProcessPlayerInput(0); // takes F12
    EXPECT_EQ(screenshot_request, 1);
    EXPECT_TRUE(Calls().empty());
    ProcessPlayerInput(1); // takes Esc
    EXPECT_EQ(Calls(), std::vector<std::string>{"OpenPauseMenu"});
    ProcessPlayerInput(0); // takes 3: no weapon keys with two players
    EXPECT_EQ(players[0].weapon, 0);
    // The 3 changed no weapon but was still taken from the queue, so it cannot reach a later step.
    EXPECT_EQ(GetKeyEvent(), 0);
}

// --- Cheat words -----------------------------------------------------------------------------

TEST_F(PlayerInput, CheatWordPrefixAndRestartRules) {
    // Letters collect in typed_text once they follow "ph". Until the prefix is complete, a wrong
    // letter or Backspace empties the buffer, and a wrong letter does not start a new prefix, so
    // "pp" leaves nothing. After it, Backspace removes one letter: "phrx<eld" becomes "phreld" and
    // fires. The limit of 31 leaves room for 29 letters behind the prefix.
    const struct {
        const char* name;
        std::string keys; // '<' stands for Backspace
        std::string typed;
        int32_t ammo0; // 99 when "phreld" fired
    } cases[] = {
        {"the word", "phreld", "", 99},
        {"a second prefix restarts the word", "phxphreld", "", 99},
        {"prefix, a letter and Space empty the buffer", "phx ", "", 0},
        {"a letter breaking the prefix empties it", "pq", "", 0},
        {"p p keeps nothing", "pp", "", 0},
        {"Backspace in the prefix", "p<h", "", 0},
        {"Backspace after the prefix", "phrx<eld", "", 99},
        {"digits count after the prefix", "ph1", "ph1", 0},
        {"digits before the prefix do nothing", "1p", "p", 0},
        {"an unknown word stays", "phabc", "phabc", 0},
        {"the buffer never grows past 31", "ph" + std::string(40, 'x'), "ph" + std::string(29, 'x'), 0},
    };
    for (const auto& c : cases) {
        ResetGlobals();
        // Ammunition and word count start at 0 in each case, so 99 and 1 afterwards can only come
        // from a word that fired.
        players[0].ammo[0] = 0;
        players[0].cheat_count = 0;
        for (char ch : c.keys) {
            if (ch == '<') Key(0x08, 8);
            else Type(std::string(1, ch));
        }
        EXPECT_EQ(std::string(typed_text), c.typed) << c.name;
        EXPECT_EQ(typed_length, static_cast<int32_t>(c.typed.size())) << c.name;
        EXPECT_EQ(players[0].ammo[0], c.ammo0) << c.name;
        EXPECT_EQ(players[0].cheat_count, c.ammo0 ? 1 : 0) << c.name;
    }
}

TEST_F(PlayerInput, ShorterCheatWordFiresFirst) {
    // Words are compared after each letter, so a longer word that begins with a shorter one cannot
    // be finished. The m fires and empties the buffer, and o and b then meet an empty buffer,
    // where only a p is kept.
    players[0].lives = 3;
    players[0].energy = 5;
    Type("phmob");
    // "phm" fired at its third letter; "ob" start nothing.
    EXPECT_EQ(players[0].lives, 2);
    EXPECT_EQ(players[0].energy, 0);
    EXPECT_EQ(players[0].carrier, 0);
    EXPECT_EQ(players[0].cheat_count, 1);
    EXPECT_EQ(std::string(typed_text), "");
}

TEST_F(PlayerInput, CheatWordsOnlyInSinglePlayerGames) {
    // The same letters are typed in both modes, so the game mode alone decides whether the word
    // fires.
    game_mode = kCooperativeMode;
    Type("phf");
    EXPECT_EQ(cheat_mode, 0);
    game_mode = kSinglePlayerMode;
    Type("phf");
    EXPECT_EQ(cheat_mode, 1);
    Type("phj");
    EXPECT_EQ(level_exit_code, 4);
    EXPECT_EQ(direct_level, 1);
    EXPECT_EQ(cheat_mode, 1);
}

TEST_F(PlayerInput, CheatWordEffects) {
    RecordingSoundLayer sounds;
    memset(sound_channels, 0, sizeof sound_channels);
    players[1].active = 1;
    players[1].local = 2;
    // Two players are in the game, but the keys are typed for player 0. Many checks below look at
    // q, who types nothing, to tell words that reach the other local player from those that affect
    // the typist alone.
    game_player_count = 2;
    Player& p = players[0];
    Player& q = players[1];

    Type("phtux");
    EXPECT_EQ(p.ammo[0], 99);
    EXPECT_EQ(q.ammo[5], 3168);
    EXPECT_EQ(q.powered[8], 1);
    EXPECT_EQ(q.powered[9], 0);
    EXPECT_EQ(q.invulnerable, 21000);
    Type("phzet");
    EXPECT_EQ(q.invulnerable, 0);
    EXPECT_EQ(q.cheat_count, 2) << "every local player counts the word";

    // The word moves on to the next shield and after the fourth back to none. Taking a shield
    // gives 2800 ticks, and dropping it leaves -1000 in the counter instead of 0.
    for (int32_t want : {1, 2, 3, 4, 0}) {
        Type("phgravlo");
        EXPECT_EQ(p.shield, want);
        EXPECT_EQ(p.shield_ticks, want ? 2800 : -1000);
        EXPECT_EQ(q.shield, 0) << "only the typing player";
    }
    // "phqueltr" cannot be typed whole: "phq" fires first and the rest breaks the prefix.
    Type("phqueltr");
    EXPECT_EQ(no_clip_mode, 0);
    // Two words before the loop, five times the shield word and once "phq" make 8. The shield word
    // counts for q even though it gives him no shield.
    EXPECT_EQ(q.cheat_count, 8);
    Type("phbaxem");
    EXPECT_EQ(q.light_on, 1);
    Type("phwurt");
    Type("phbrisk");
    EXPECT_EQ(q.pickup_counts[0], 35);
    EXPECT_EQ(q.pickup_counts[4], 10);
    q.fire_interval = 10;
    Type("phkelb");
    EXPECT_EQ(q.fire_interval, 9);
    Type("phgart");
    // The word is a switch: the first time it starts the 1400 ticks and stops the music, and the
    // second time it sets them to 0 and starts the music again.
    EXPECT_EQ(q.sugar_rush, 1400);
    EXPECT_EQ(sounds.Calls("StopMusic").size(), 2u);
    Type("phgart");
    EXPECT_EQ(q.sugar_rush, 0);
    EXPECT_EQ(sounds.Calls("StartMusic").size(), 2u);
    Type("phtuvix"); // two players: no morph
    EXPECT_EQ(p.form, 0);

    strcpy(level_info.next_level, "NEXT.W7L");
    Type("phsolv");
    EXPECT_EQ(level_exit_code, 6);
    EXPECT_STREQ(level_state.current_level_file, "NEXT.W7L");
    // A next level's name with path parts in it is not taken over; the current file name becomes
    // empty instead. The plain name above was copied as it stood.
    strcpy(level_info.next_level, "../../etc");
    Type("phzod");
    EXPECT_STREQ(level_state.current_level_file, "") << "a level header does not steer a path";
    Type("phcrondu");
    EXPECT_EQ(level_exit_code, 7);
    EXPECT_STREQ(level_state.current_level_file, "ENDING");
    memset(sound_channels, 0, sizeof sound_channels);
}

TEST_F(PlayerInput, MorphCheatCyclesTheForms) {
    anim_set_first[46] = 1; // the frog's set is loaded
    players[0].form = 54;
    // Each typing goes on from the form the player has now, 54 to 85, 8, 46 and back to 54, so
    // four words close the ring.
    for (int32_t want : {85, 8, 46, 54}) {
        Type("phtuvix");
        EXPECT_EQ(players[0].form, want);
    }
}

TEST_F(PlayerInput, CompanionBirdCheatGivesEveryLocalPlayerABird) {
    game_mode = kSinglePlayerMode;
    // The word puts a bird into the object array, so the array must exist before it is typed.
    AllocateObjectArray();
    players[1].active = 1;
    players[1].local = 2;
    game_player_count = 2;
    players[0].x = game_test::Px(100);
    players[0].y = game_test::Px(50);
    // The two players start in opposite states, so one word has to give player 0 a bird and take
    // player 1's away. The second word turns both round again.
    players[1].has_companion_bird = 1;
    Type("phlomp");
    EXPECT_EQ(players[0].has_companion_bird, 1);
    EXPECT_EQ(players[1].has_companion_bird, 0) << "a bird already there is taken away";
    int birds = 0;
    for (int s = 1; s < object_high_water; ++s) {
        // The bird is known by its creator value, and slot 0 is skipped. One is expected, at
        // player 0's x position, since player 1 merely lost his flag.
        if (objects[s].creator != 0x8000) continue;
        ++birds;
        EXPECT_EQ(objects[s].x, game_test::Px(100));
        EXPECT_EQ(objects[s].aux1, 0x8000);
    }
    EXPECT_EQ(birds, 1);
    Type("phlomp");
    EXPECT_EQ(players[0].has_companion_bird, 0);
    EXPECT_EQ(players[1].has_companion_bird, 1);
}

// --- Playback --------------------------------------------------------------------------------

TEST_F(PlayerInput, PlaybackEndsOnAKeyOrWhenTheMacroRunsOut) {
    // Letters, Enter, Esc and Space end the playback with exit code 3 when they go down. Digits,
    // function keys and the release of a key do not.
    const struct {
        const char* name;
        uint32_t key; // 0 none
        bool released;
        int32_t exit;
    } cases[] = {
        {"no key", 0, false, 0},
        {"a letter", 'Q', false, 3},
        {"a released letter", 'Q', true, 0},
        {"Enter", 0x0D, false, 3},
        {"Esc", 0x1B, false, 3},
        {"Space", 0x20, false, 3},
        {"a digit", '5', false, 0},
        {"F12", 0x7B, false, 0},
    };
    for (const auto& c : cases) {
        ResetGlobals();
        attract_mode = 1;
        game_ticks = 3;
        // The word at index game_ticks supplies both input bytes: the low byte 0x01 goes to byte 0
        // and the high byte 0x0A to byte 1. While the playback goes on, bit 0x01 is added to byte
        // 1, giving 0x0B; on the step that ends it the byte stays 0x0A.
        macro_buffer[3] = 0x0A01;
        macro_word_count = 10;
        // Calls the hook directly because Press cannot send a release, and no typed character is
        // queued.
        if (c.key) f_kbd_hook(0, c.key, c.released ? kKeyFlagUp : 0);
        ProcessPlayerInput(0);
        EXPECT_EQ(level_exit_code, c.exit) << c.name;
        EXPECT_EQ(players[0].input[0], 0x01) << c.name;
        EXPECT_EQ(players[0].input[1], c.exit ? 0x0A : 0x0B) << c.name;
        EXPECT_TRUE(Calls().empty()) << c.name << ": nothing else runs during playback";
    }
    ResetGlobals();
    attract_mode = 1;
    // Ten words fill the indices 0 to 9, so at tick 10 there is none left to play. The level ends
    // as it does for a key, and the macro bit is off.
    game_ticks = 10;
    macro_word_count = 10;
    ProcessPlayerInput(0);
    EXPECT_EQ(level_exit_code, 3);
    EXPECT_EQ(players[0].input[1] & 1, 0);
    game_ticks = 0;
    // The macro buffer is cleared by neither ResetGlobals nor TearDown, so the word written above
    // is removed here.
    memset(macro_buffer, 0, sizeof macro_buffer);
}

} // namespace

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/sound_channels.h"
#include "platform/platform.h"
#include "platform/platform_hooks.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tools/game_fakes.h"

namespace {

constexpr int32_t Px(int32_t n) { return n * kPx; }

// What the loop's calls out did, by name, in order.
std::vector<std::string> calls;
std::vector<std::string> log_lines;

struct TickSeen {
    int32_t tick;
    int32_t more_ticks_left;
    int32_t sprites;
    bool operator==(const TickSeen&) const = default;
};
std::vector<TickSeen> ticks_seen;

// The clock reading of each pass; the run ends after the last one.
std::vector<uint32_t> clock_script;
size_t pass_number = 0;
FakeGameClock* the_clock = nullptr;
// Run at the end of each tick, when set.
void (*on_tick)() = nullptr;

int Count(const std::string& name) {
    int n = 0;
    for (const std::string& c : calls) n += c == name;
    return n;
}

void Note(const char* name) { calls.push_back(name); }
void NoteFor(const char* name, int player) { calls.push_back(std::string(name) + " " + std::to_string(player)); }

GameLoopCalls RecordingCalls() {
    GameLoopCalls c = game_loop_calls;
    c.prepare_input_assignments = [] { Note("PrepareInputAssignments"); };
    c.reset_player_messages = [](int p) { NoteFor("ResetPlayerMessages", p); };
    c.process_player_input = [](int) { Note("ProcessPlayerInput"); };
    c.apply_player_input = [](int, uint8_t*) { Note("ApplyPlayerInput"); };
    c.update_player = [](int) { Note("UpdatePlayer"); };
    c.activate_events_as_player_moves = [](int) { Note("ActivateEventsAsPlayerMoves"); };
    c.upd_char_anim = [](int p) { NoteFor("f_ingame_upd_char_anim", p); };
    c.ingame_draw = [](int p) { NoteFor("f_ingame_draw", p); };
    c.draw_split_dividers = [] { Note("DrawSplitDividers"); };
    c.draw_confirm_prompt = [] { Note("DrawConfirmPrompt"); };
    c.save_macro = [] { Note("SaveMacro"); };
    c.handle_confirm_prompt_input = [] { Note("HandleConfirmPromptInput"); };
    c.handle_pause_menu_input = [] { Note("HandlePauseMenuInput"); };
    c.draw_pause_menu = [] { Note("DrawPauseMenu"); };
    c.write_save_preview = [] { Note("WriteSavePreview"); };
    c.save_load_menu = [] { Note("SaveLoadMenu"); };
    c.setup_menu = [] { Note("SetupMenu"); };
    c.show_help_screen = [] { Note("ShowHelpScreen"); };
    c.show_continue_screen = [] { Note("ShowContinueScreen"); };
    c.server_do = [] { Note("Server_Do"); };
    c.client_do = [] { Note("Client_Do"); };
    c.server_send_level_change = [] { Note("ServerSendLevelChange"); };
    c.server_game_mode_tick = [] { Note("ServerGameModeTick"); };
    c.record_remote_player_positions = [] { Note("RecordRemotePlayerPositions"); };
    c.draw_net_statistics = [] { Note("DrawNetStatistics"); };
    c.draw_console = [] { Note("DrawConsole"); };
    // The passes' clock readings come from the script: the wait has nothing to wait for.
    c.wait_for_tick = [](uint32_t) {};
    return c;
}

class GameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        log_lines.clear();
        ticks_seen.clear();
        clock_script.clear();
        pass_number = 0;
        on_tick = nullptr;
        the_clock = &clock;
        SetSpyLineSink([](const char* line) { log_lines.push_back(line); });
        std::memset(players, 0, sizeof players);
        std::memset(sound_channels, 0, sizeof sound_channels);
        level_state = LevelState{};
        level_state.water_level = level_state.water_target = NO_WATER;
        game_mode = kSinglePlayerMode;
        quit_requested = 0;
        players[0].local = 1;
        players[0].active = 1;
        players[0].x = Px(500);
        players[0].y = Px(500);
        local_player_count = 1;
        saved_calls = game_loop_calls;
        game_loop_calls = RecordingCalls();
        game_loop_observer.pass_start = [] {
            if (pass_number < clock_script.size()) the_clock->Set(clock_script[pass_number]);
            ++pass_number;
            if (pass_number >= clock_script.size()) quit_requested = 1;
        };
        game_loop_observer.tick_done = [] {
            ticks_seen.push_back({game_ticks, more_ticks_left, sprite_count});
            if (on_tick) on_tick();
        };
        renderer = new RecordingRenderer(320, 200);
        sounds = new RecordingSoundLayer();
        net = new CapturingNetQueue();
    }

    void TearDown() override {
        delete net;
        delete sounds;
        delete renderer;
        game_loop_calls = saved_calls;
        game_loop_observer = {};
        SetSpyLineSink(nullptr);
        std::memset(players, 0, sizeof players);
        std::memset(sound_channels, 0, sizeof sound_channels);
        level_state = LevelState{};
        level_state.water_level = level_state.water_target = NO_WATER;
        quit_requested = 0;
        level_exit_code = 0;
        app_paused = game_paused = pause_menu_open = confirm_prompt = 0;
        pending_save_load = save_menu_request = setup_menu_request = help_screen_request = 0;
        MultiplayerConnection = is_server = is_client = 0;
        recording_macro = 0;
        music_paused = 0;
        info_display = 0;
        game_ticks = 0;
        more_ticks_left = 0;
        sprite_count = 0;
        local_player_count = 1;
    }

    // Runs the loop with one pass per clock reading (the loop reads 0 at its start).
    void Run(std::vector<uint32_t> readings) {
        clock_script = std::move(readings);
        pass_number = 0;
        quit_requested = 0;
        clock.Set(0);
        f_game_loop();
    }

    int LogCount(const std::string& line) {
        int n = 0;
        for (const std::string& l : log_lines) n += l == line;
        return n;
    }

    FakeGameClock clock;
    GameLoopCalls saved_calls;
    RecordingRenderer* renderer = nullptr;
    RecordingSoundLayer* sounds = nullptr;
    CapturingNetQueue* net = nullptr;
};

TEST_F(GameLoopTest, StartAndEndAreLogged) {
    players[1].active = 1; // a remote player
    Run({0, 1});
    EXPECT_EQ(LogCount("***gameloop started***"), 1);
    EXPECT_EQ(LogCount("***gameloop ended after 2 gameticks"), 1);
    EXPECT_EQ(calls.front(), "PrepareInputAssignments");
    EXPECT_EQ(Count("ResetPlayerMessages 0"), 1);
    EXPECT_EQ(Count("ResetPlayerMessages 1"), 0);
    // Both players are queued for drawing, only the local one is drawn.
    EXPECT_EQ(Count("f_ingame_upd_char_anim 1"), 2);
    EXPECT_EQ(Count("f_ingame_draw 0"), 2);
    EXPECT_EQ(Count("f_ingame_draw 1"), 0);
    EXPECT_EQ(Count("SaveMacro"), 0);
}

// Three ticks due: the first two are not drawn and keep the sprite list, the
// third clears it and one frame follows.
TEST_F(GameLoopTest, ThreeDueTicksDrawOnce) {
    sprite_count = 5;
    Run({2});
    EXPECT_EQ(ticks_seen, (std::vector<TickSeen>{{1, 1, 5}, {2, 1, 5}, {3, 0, 0}}));
    EXPECT_EQ(renderer->frames, 1);
    EXPECT_EQ(frames_drawn, 1);
    EXPECT_EQ(Count("f_ingame_upd_char_anim 0"), 1);
    EXPECT_EQ(camera_reset_count, 3);
}

TEST_F(GameLoopTest, StallRunsOneTickAndLogsTheSync) {
    Run({0, 200, 201});
    EXPECT_EQ(LogCount("Timer SYNC: AIFrames 200 RenderFrame 200"), 1);
    EXPECT_EQ(game_ticks, 3);
    EXPECT_EQ(renderer->frames, 3);
    // A pass with no tick due draws nothing: the frame would be the one before.
    Run({0, 0, 0});
    EXPECT_EQ(game_ticks, 1);
    EXPECT_EQ(renderer->frames, 4);
}

// The loop's idle wait over the fake clock. Each wait the loop has to make is
// ended by the next event of the table: the due tick (the clock moves to it),
// a datagram or a window that lost its picture (the clock stays).
enum class WaitEnd { Tick, Datagram, Expose };
std::vector<WaitEnd> wait_ends;
size_t passes_left = 0;
bool woken_by_datagram = false;

void WaitForTickFake(uint32_t tick) {
    woken_by_datagram = false;
    if (static_cast<int32_t>(the_clock->tick() - tick) >= 0) return;
    if (wait_ends.empty()) {
        quit_requested = 1;
        return;
    }
    const WaitEnd end = wait_ends.front();
    wait_ends.erase(wait_ends.begin());
    if (end == WaitEnd::Tick) {
        calls.push_back("sleep until tick " + std::to_string(tick));
        the_clock->Set(tick);
        return;
    }
    calls.push_back(end == WaitEnd::Datagram ? "woken by a datagram" : "woken by an expose");
    woken_by_datagram = end == WaitEnd::Datagram;
    if (end == WaitEnd::Expose) redraw_request = 1;
}

TEST_F(GameLoopTest, IdlePassesWaitForTheTickTheNetworkOrTheWindow) {
    MultiplayerConnection = is_server = 1;
    game_loop_calls.wait_for_tick = WaitForTickFake;
    game_loop_calls.woken_for_network = [] { return woken_by_datagram; };
    const PlatformHooks hooks = platform_hooks;
    platform_hooks.run_accept_callbacks = [] { Note("message pump"); };
    game_loop_observer.pass_start = nullptr;
    game_loop_observer.pass_end = [] {
        if (--passes_left == 0) quit_requested = 1;
    };
    wait_ends = {WaitEnd::Datagram, WaitEnd::Tick, WaitEnd::Expose, WaitEnd::Tick};
    passes_left = 5;
    clock.Set(40);
    f_game_loop();
    game_loop_observer.pass_end = nullptr;
    platform_hooks = hooks;
    redraw_request = 0;

    std::vector<std::string> seen;
    for (const std::string& c : calls)
        if (c.rfind("sleep", 0) == 0 || c.rfind("woken", 0) == 0 || c == "Server_Do" || c == "f_ingame_draw 0" ||
            c == "message pump")
            seen.push_back(c);
    // The first pass runs its tick at once; a datagram brings a pass that
    // only reads the network, the window's messages and the keys left to the
    // tick's pass (which pumps before its tick, and at each tick); a due tick
    // draws once; an expose draws the frame again without a tick.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "message pump", "message pump", "Server_Do", "f_ingame_draw 0",
                        "woken by a datagram", "Server_Do",
                        "sleep until tick 41", "message pump", "message pump", "Server_Do", "f_ingame_draw 0",
                        "woken by an expose", "message pump", "Server_Do", "f_ingame_draw 0",
                        "sleep until tick 42", "message pump", "message pump", "Server_Do", "f_ingame_draw 0",
                    }));
    EXPECT_EQ(game_ticks, 3);
    EXPECT_EQ(frames_drawn, 4);
    EXPECT_EQ(renderer->frames, 4);
    EXPECT_TRUE(wait_ends.empty());
}

TEST_F(GameLoopTest, PauseMenuStopsTicksOutsideNetworkGames) {
    struct Case {
        const char* name;
        int32_t network;
        int32_t ticks, pause_input, frames, player_input, menus_drawn, server_passes;
    };
    const Case cases[] = {
        {"single machine", 0, 0, 5, 2, 0, 2, 0},
        {"network server", 1, 5, 5, 2, 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        renderer->frames = 0;
        MultiplayerConnection = is_server = c.network;
        pause_menu_open = 1;
        Run({2, 4});
        EXPECT_EQ(game_ticks, c.ticks);
        EXPECT_EQ(Count("HandlePauseMenuInput"), c.pause_input);
        EXPECT_EQ(renderer->frames, c.frames);
        EXPECT_EQ(Count("ProcessPlayerInput"), c.player_input);
        EXPECT_EQ(Count("ApplyPlayerInput"), c.ticks);
        EXPECT_EQ(Count("DrawPauseMenu"), c.menus_drawn);
        EXPECT_EQ(Count("Server_Do"), c.server_passes);
        // A network game draws its console under the menu.
        EXPECT_EQ(Count("DrawConsole"), c.network ? c.frames : 0);
    }
}

// The prompt and the pause toggle halt the game too; while paused the
// keyboard commands still run, and the pause text fades the sound out once
// and back in when the pause ends.
TEST_F(GameLoopTest, PausedGameShowsTheTextAndFadesTheSound) {
    const char* saved_text = language_strings[109];
    language_strings[109] = "Paused";
    game_paused = 1;
    Run({0, 1, 2});
    EXPECT_EQ(game_ticks, 0);
    EXPECT_EQ(Count("ProcessPlayerInput"), 3);
    EXPECT_EQ(Count("ApplyPlayerInput"), 0);
    ASSERT_EQ(renderer->texts.size(), 3u);
    EXPECT_EQ(renderer->texts[0].call, "DrawBobbingText");
    EXPECT_EQ(renderer->texts[0].text, "Paused");
    EXPECT_EQ(renderer->texts[0].y, 100);
    EXPECT_EQ(sounds->Calls("FadeSoundVolumes"), std::vector<std::string>{"t=0 FadeSoundVolumes flags=2"});

    // The loop start clears a prompt left over from before.
    game_paused = 0;
    confirm_prompt = 2;
    Run({0, 1});
    EXPECT_EQ(game_ticks, 2);
    EXPECT_EQ(Count("HandleConfirmPromptInput"), 0);
    EXPECT_EQ(sounds->Calls("FadeSoundVolumes").back(), "t=1 FadeSoundVolumes flags=1");
    EXPECT_EQ(music_paused, 0);
    language_strings[109] = saved_text;
}

TEST_F(GameLoopTest, ConfirmPromptTakesTheInputOfEveryDueTick) {
    on_tick = [] {
        if (game_ticks == 1) confirm_prompt = -1;
    };
    Run({0, 3});
    EXPECT_EQ(game_ticks, 1);
    EXPECT_EQ(Count("HandleConfirmPromptInput"), 1 + 3);
    EXPECT_EQ(Count("DrawConfirmPrompt"), 2);
}

TEST_F(GameLoopTest, PendingExitKeepsTheLoopRunning) {
    on_tick = [] {
        if (game_ticks == 2) level_exit_code = 0x8006;
        if (game_ticks == 5) level_exit_code = 6;
    };
    Run({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(game_ticks, 5);
    EXPECT_EQ(pass_number, 5u);
    EXPECT_EQ(level_exit_code, 6);
}

TEST_F(GameLoopTest, NetworkStartAndPasses) {
    MultiplayerConnection = is_server = 1;
    Run({0, 1});
    EXPECT_EQ(Count("ServerSendLevelChange"), 1);
    EXPECT_EQ(Count("Server_Do"), 2);
    EXPECT_EQ(Count("ServerGameModeTick"), 2);
    EXPECT_TRUE(net->packets.empty());

    calls.clear();
    is_server = 0;
    is_client = 1;
    info_display = 1;
    Run({0, 1});
    ASSERT_EQ(net->packets.size(), 1u);
    EXPECT_EQ(net->packets[0].bytes, (std::vector<uint8_t>{0, 26}));
    EXPECT_EQ(Count("Client_Do"), 2);
    EXPECT_EQ(Count("RecordRemotePlayerPositions"), 2);
    EXPECT_EQ(Count("DrawNetStatistics"), 2);
    EXPECT_EQ(Count("ServerSendLevelChange"), 0);
    info_display = 0;
}

TEST_F(GameLoopTest, ScreensAfterTheFrame) {
    struct Case {
        int32_t pending, save, setup, help, lives;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {1, 0, 1, 1, 0, {"SaveLoadMenu"}},
        {0, 1, 1, 0, 0, {"WriteSavePreview", "SaveLoadMenu"}},
        {256, 0, 1, 1, 0, {"SetupMenu"}},
        {0, 0, 0, 1, 0, {"ShowHelpScreen"}},
        {0, 0, 0, 0, -1, {"ShowContinueScreen"}},
    };
    const std::vector<std::string> screens = {"WriteSavePreview", "SaveLoadMenu", "SetupMenu", "ShowHelpScreen",
                                              "ShowContinueScreen"};
    for (const Case& c : cases) {
        calls.clear();
        pending_save_load = c.pending;
        save_menu_request = c.save;
        setup_menu_request = c.setup;
        help_screen_request = c.help;
        players[0].lives = c.lives;
        Run({0});
        std::vector<std::string> seen;
        for (const std::string& call : calls)
            for (const std::string& s : screens)
                if (call == s) seen.push_back(call);
        EXPECT_EQ(seen, c.expected) << c.pending << c.save << c.setup << c.help << c.lives;
    }
}

TEST_F(GameLoopTest, WaterSwellsAroundItsTarget) {
    // No water: nothing moves.
    Run({0, 1, 2});
    EXPECT_EQ(level_state.water_level, NO_WATER);

    // Far from its target the surface moves a pixel a tick; at the target it
    // follows the swell of 8 px.
    level_state.water_target = Px(300);
    level_state.water_level = Px(290);
    Run({0, 1, 2, 3});
    EXPECT_EQ(level_state.water_level, Px(294));
    level_state.water_level = Px(300);
    std::vector<uint32_t> readings;
    for (uint32_t t = 0; t < 256; ++t) readings.push_back(t);
    Run(readings);
    // At tick 256 the swell is at its peak, 8 px below the target, which the
    // surface reaches within the pixel it may lag.
    EXPECT_GE(level_state.water_level, Px(307));
    EXPECT_LE(level_state.water_level, Px(308));
}

TEST_F(GameLoopTest, LevelEndTuneAndCounter) {
    const uint32_t saved_pell = anim_set_first[34], saved_rusk = anim_set_first[35];
    anim_set_first[34] = anim_set_first[35] = 1; // loaded: nothing to read
    struct Case {
        int32_t form;
        int32_t player;
        int32_t sound;
    };
    for (const Case& c : {Case{85, 0, 202}, Case{54, 0, 201}, Case{85, 40, 201}}) {
        sounds->lines.clear();
        players[0].form = c.form;
        level_state.level_end_counter = 1;
        level_state.level_end_player = c.player;
        players[0].messages[2].kind = 4;
        Run({0, 1, 2});
        EXPECT_EQ(sounds->lines, (std::vector<std::string>{"t=1 StopMusic", "t=1 PlaySample sound=" + std::to_string(c.sound) +
                                                                               " freq=-1 vol=63 pan=32 flags=0"}));
        EXPECT_EQ(level_state.level_end_counter, 4);
        EXPECT_EQ(players[0].messages[2].kind, 0);
    }
    anim_set_first[34] = saved_pell;
    anim_set_first[35] = saved_rusk;
}

// Shield warnings: the clock ticks below 420, a bell every 8 ticks below 280,
// a second bell every 16 below 140.
TEST_F(GameLoopTest, ShieldWarnings) {
    players[0].shield_ticks = 130;
    players[0].loop_channel = 255;
    std::vector<uint32_t> readings;
    for (uint32_t t = 0; t < 16; ++t) readings.push_back(t);
    Run(readings);
    EXPECT_EQ(sounds->Calls("PlaySample"), (std::vector<std::string>{
                                               "t=1 PlaySample sound=78 freq=-1 vol=63 pan=32 flags=0",
                                               "t=8 PlaySample sound=67 freq=-1 vol=63 pan=32 flags=0",
                                               "t=16 PlaySample sound=67 freq=-1 vol=63 pan=32 flags=0",
                                               "t=16 PlaySample sound=68 freq=-1 vol=63 pan=32 flags=0",
                                           }));
    EXPECT_EQ(sounds->Calls("UpdateVoice").size(), 15u);
    EXPECT_EQ(players[0].loop_channel, 0);
}

TEST_F(GameLoopTest, FinishedCounterAndMacroSave) {
    players[0].finished_ticks = 1;
    recording_macro = 1;
    Run({0, 1, 2});
    EXPECT_EQ(players[0].finished_ticks, 4);
    EXPECT_EQ(calls.back(), "SaveMacro");
}

} // namespace

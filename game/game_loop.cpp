// The game loop: fixed ticks of the game clock with catch-up, one network
// exchange per pass, and a frame drawn whenever no further tick of the
// current batch is due. Each tick is one update pass over the players, the
// objects, the level's animation, particles, water and sound channels.
#include "game/camera.h"
#include "game/effect_drawing.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/sound_channels.h"
#include "game/views.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

int32_t confirm_prompt = 0;
int32_t camera_reset_count = 0;
int32_t frames_drawn = 0;
int32_t music_paused = 0;
int32_t info_display = 0;

GameLoopObserver game_loop_observer = {};

namespace {

// More ticks due than this are not caught up: one runs and the rest is lost.
constexpr int32_t kMostDueTicks = 35;
constexpr int32_t kSoundEndTunePell = 201;
constexpr int32_t kSoundEndTuneRusk = 202;
constexpr int32_t kSoundClock = 78;
constexpr int32_t kSoundBellFire = 67;
constexpr int32_t kSoundBellFire2 = 68;
constexpr int32_t kPauseText = 109;
// st_CS_STATEREQUEST: the client asks for the object and event state.
constexpr uint8_t kStateRequestPacket = 26;

bool LocalInGame(const Player& p) { return p.local && p.active; }

// While any of these is set no tick runs and no input is read, outside network games.
bool Halted() { return app_paused || game_paused || confirm_prompt || pause_menu_open; }

// A minimised server keeps the game going for its clients but never draws.
bool MinimisedServer() { return is_server && f_is_iconic(); }

void LevelEndTune() {
    int32_t& counter = level_state.level_end_counter;
    if (counter == 1 && sound_enabled) {
        sound_layer_calls.stop_music();
        const int32_t ender = level_state.level_end_player;
        // The record comes from save games too: a player number outside the table plays Pell's tune.
        const bool rusk = ender >= 0 && ender < kMaxPlayers && players[ender].form == kFormRusk;
        EnsureAnimationSet(rusk ? anim_set::ENDTUNERUSK : anim_set::ENDTUNEPELL, 0);
        PlaySoundAt(0, 0, rusk ? kSoundEndTuneRusk : kSoundEndTunePell, 128, 0);
    }
    if (counter != 0) ++counter;
}

// The surface follows its target a pixel a tick, swelling 8 px over 1024 ticks.
void StepWaterLevel() {
    int32_t& level = level_state.water_level;
    if (level == NO_WATER) return;
    const int32_t goal = WrapAdd(level_state.water_target, WrapMul(8, sine_table[game_ticks & 1023]));
    if (goal > WrapAdd(level, kPx)) level = WrapAdd(level, kPx);
    else if (goal < WrapSub(level, kPx)) level = WrapSub(level, kPx);
}

// The window was closed in play: "Are you sure?" over the game, in place of
// the pause menu or another prompt, as the pause menu's quit asks it.
void AskAboutAClose() {
    if (close_question != 1) return;
    close_question = 2;
    pause_menu_open = 0;
    confirm_prompt = kPromptQuitProgram; // "no" highlighted first
    TraceTestScreen("PROMPT");
}

void DrawFrame() {
    ++frames_drawn;
    if (camera_reset_count > 0) {
        --camera_reset_count;
        FillScreen(0);
    }
    for (int p = 0; p < kMaxPlayers; ++p)
        if (LocalInGame(players[p])) game_loop_calls.ingame_draw(p);
    if (local_player_count > 1) game_loop_calls.draw_split_dividers();
    if (save_menu_request) game_loop_calls.write_save_preview();
    if (NetworkGameRunning()) {
        if (info_display) game_loop_calls.draw_net_statistics();
        game_loop_calls.draw_console();
    }
    if (confirm_prompt) {
        game_loop_calls.draw_confirm_prompt();
    } else if (pause_menu_open) {
        game_loop_calls.draw_pause_menu();
    } else if ((game_paused || app_paused) && !NetworkGameRunning()) {
        const char* text = language_strings[kPauseText];
        DrawBobbingText(kTextCentred, render_target.hSrc / 2, static_cast<int32_t>(timer_ticks_prev * 8u), 0x2000,
                        text ? text : "", static_cast<int32_t>(anim_set_first[anim_set::FONT]));
        if (!music_paused) {
            sound_layer_calls.fade_sound_volumes(2);
            music_paused = 1;
        }
    } else if (music_paused == 1) {
        sound_layer_calls.fade_sound_volumes(1);
        music_paused = 0;
    }
    if (screenshot_request) f_do_screenshot();
    game_loop_calls.unlock_surfaces();
    StepPaletteEffect();
    game_loop_calls.blit_flip();
}

} // namespace

void f_ingame_upd_char_move(int player) {
    Player& p = players[player];
    if (MinimisedServer()) {
        p.blink = -70;
        p.hidden = 1;
        // A flag carried by a player who cannot play goes home.
        if (objects && p.carried_flag > 0 && p.carried_flag < object_high_water) {
            GameObject& flag = objects[p.carried_flag];
            if (flag.proc == Behaviour::FlagBaseBehaviour) {
                flag.state = STATE_REST;
                flag.aux1 = 0;
            }
        }
        p.carried_flag = 0;
    } else {
        p.hidden = 0;
    }
    if (camera_reset_count) f_ingame_upd_camera(player);
    game_loop_calls.update_player(player);
    game_loop_calls.activate_events_as_player_moves(player);
    ext_ingame_upd_camera_w(player);
    if (p.finished_ticks) ++p.finished_ticks;
    // A minimised server draws no view, so the round's result screen, which
    // ends its level and starts the next one, would never come: its clients
    // would wait for that level until they time out.
    if (MinimisedServer()) DecideUnseenRoundResult(player);
    // No messages during the end of a level.
    if (level_state.level_end_counter)
        for (MessageSlot& m : p.messages) m.kind = 0;
    if (p.shield_ticks > 0 && sound_enabled) {
        if (p.shield_ticks < 420) p.loop_channel = PlayLoopingSoundAt(p.x, p.y, kSoundClock, 0, 0, p.loop_channel);
        if (p.shield_ticks < 280 && (game_ticks & 7) == 0) PlaySoundAt(p.x, p.y, kSoundBellFire, 0, 0);
        if (p.shield_ticks < 140 && (game_ticks & 15) == 0) PlaySoundAt(p.x, p.y, kSoundBellFire2, 0, 0);
    }
}

void f_ingame_update_objs() {
    if (!more_ticks_left) {
        FreeFinishedSoundChannels();
        ClearSpriteList();
    }
    const bool read_input = !Halted();
    for (int p = 0; p < kMaxPlayers; ++p) {
        if (!LocalInGame(players[p])) continue;
        if (read_input) game_loop_calls.process_player_input(p);
        game_loop_calls.apply_player_input(p, players[p].input);
        f_ingame_upd_char_move(p);
    }
    LevelEndTune();
    UpdateAllObjects();
    if (!more_ticks_left)
        for (int p = 0; p < kMaxPlayers; ++p)
            if (players[p].active) game_loop_calls.upd_char_anim(p);
    if (NetworkGameRunning()) {
        if (is_server) game_loop_calls.server_game_mode_tick();
        else if (is_client) game_loop_calls.record_remote_player_positions();
    }
    StepAnimatedTiles();
    UpdateParticles();
    StepWaterLevel();
    if (game_loop_observer.before_sounds) game_loop_observer.before_sounds();
    UpdateSoundChannels();
}

void f_game_loop() {
    game_loop_calls.prepare_input_assignments();
    camera_reset_count = 4;
    confirm_prompt = 0;
    level_exit_code = 0;
    game_ticks = 0;
    frames_drawn = 0;
    SeedRandom(0);
    for (int p = 0; p < kMaxPlayers; ++p) {
        if (!players[p].active) continue;
        if (players[p].local) game_loop_calls.reset_player_messages(p);
        BuildPlayerColourRemap(p);
    }
    // One less than the clock, so the first pass runs one tick.
    timer_ticks_prev = f_get_timer_ticks() - 1;
    StepAnimatedTiles();
    if (NetworkGameRunning()) {
        if (is_server) {
            game_loop_calls.server_send_level_change();
        } else if (is_client) {
            uint8_t request[2] = {0, kStateRequestPacket};
            game_loop_calls.send_packet_to_server(request, sizeof request);
        }
    }
    f_log_msg("***gameloop started***");
    TraceTestScreen("PLAY");
    // A recorded demo of the menu's idle cycle is nobody's game to lose.
    close_asks_first = attract_mode ? 0 : 1;
    close_question = 0;

    do {
        // Until the next tick is due nothing moves: sleep, unless a window
        // event or the network needs the pass sooner.
        game_loop_calls.wait_for_tick(timer_ticks_prev + 1);
        if (game_loop_observer.pass_start) game_loop_observer.pass_start();
        const uint32_t t = f_get_timer_ticks();
        // A pass the network woke before the next tick reads what came and
        // sends what is due; the window's messages, the keys and the test
        // script wait for the tick's pass, which takes them before its tick
        // as ever. On a busy server most passes are these (a datagram each).
        const bool network_only =
            t == timer_ticks_prev && game_loop_calls.woken_for_network && game_loop_calls.woken_for_network();
        if (!network_only) f_msg_cb_handler1();
        int32_t due = static_cast<int32_t>(t - timer_ticks_prev);
        timer_ticks_prev = t;
        // After a stall the game slows down instead of skipping ahead.
        if (due > kMostDueTicks) {
            f_log_msg("Timer SYNC: AIFrames %d RenderFrame %d", due, static_cast<int32_t>(t));
            due = 1;
        }
        if (due >= 1) {
            for (int32_t i = 0; i < due; ++i) {
                f_msg_cb_handler1();
                // A network game never stops its ticks.
                if (!Halted() || NetworkGameRunning()) {
                    ++game_ticks;
                    SeedRandom(static_cast<uint32_t>(game_ticks));
                    more_ticks_left = i + 1 < due || MinimisedServer() ? 1 : 0;
                    f_ingame_update_objs();
                    if (game_loop_observer.tick_done) game_loop_observer.tick_done();
                }
                AskAboutAClose();
                if (confirm_prompt) {
                    game_loop_calls.handle_confirm_prompt_input();
                    if (!confirm_prompt && close_question == 2) close_question = 0;
                } else if (pause_menu_open) {
                    game_loop_calls.handle_pause_menu_input();
                    more_ticks_left = 0;
                } else if (game_paused && !NetworkGameRunning()) {
                    // The Pause key and the other keyboard commands keep working while paused.
                    for (int p = 0; p < kMaxPlayers; ++p)
                        if (LocalInGame(players[p])) game_loop_calls.process_player_input(p);
                }
            }
        }

        // is_client is set for every game the command line starts; only a
        // network game has a server to talk to.
        if (NetworkGameRunning()) {
            if (is_server) game_loop_calls.server_do();
            else if (is_client) game_loop_calls.client_do();
        }

        // A pass that ran no tick would draw the frame before it again; it draws
        // only when the window lost its picture.
        if (!more_ticks_left && (due >= 1 || redraw_request) && game_loop_calls.lock_surfaces()) {
            redraw_request = 0;
            DrawFrame();
        }

        if (pending_save_load == 1 || save_menu_request == 1) game_loop_calls.save_load_menu();
        else if (setup_menu_request) game_loop_calls.setup_menu();
        else if (help_screen_request) game_loop_calls.show_help_screen();

        if (game_mode == kSinglePlayerMode && players[0].lives < 0) game_loop_calls.show_continue_screen();
        if (game_loop_observer.pass_end) game_loop_observer.pass_end();
    } while ((level_exit_code == 0 || (level_exit_code & 0x8000)) && !quit_requested);

    close_asks_first = 0;
    close_question = 0;
    f_log_msg("***gameloop ended after %u gameticks", static_cast<uint32_t>(game_ticks));
    if (recording_macro) game_loop_calls.save_macro();
}

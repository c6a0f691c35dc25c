// The main menu: the hub the main program returns to whenever no game runs.
// It reacts to how the last game ended, shows the title picture, runs the
// five-item menu and its screens, and after a long idle time plays the
// attract cycle of films, high scores, the logo screen and recorded demos.
#include "frontend/cinematic_player.h"
#include "frontend/main_menu.h"

#include <algorithm>
#include <cstring>

#include "frontend/frontend.h"
#include "frontend/overlay_menus.h"
#include "frontend/save_games.h"
#include "frontend/screens.h"
#include "frontend/setup_menu.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/input_macros.h"
#include "game/network_game.h"
#include "game/player_input.h"
#include "game/sound_channels.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/cinematics.h"
#include "resources/resources.h"

int32_t attract_demo_count = 0;
int32_t attract_next_macro = 0;

MainMenuCalls DefaultMainMenuCalls() {
    return {
        MainMenuSetUp,   RunTitleScreen, RunMainMenuLoop,     NewGameMenu,         SelectEpisode,
        SelectCharacter, SelectDifficulty, SaveLoadMenu,      ShowHighScores,      SetupMenu,
        ShowNetErrorScreen, PrepareCommandLineNetGame, PlayCinematic, ShowLogoScreen, LoadMacro,
        StopMusic,       LoadMenuTextures, LoadStandardPalette, StopAllSounds,     ClearScreenAndFlip,
    };
}
MainMenuCalls main_menu_calls = DefaultMainMenuCalls();

namespace {

constexpr int32_t kMenuTitleText = 13;
constexpr int32_t kTitlePromptText = 15;
constexpr int32_t kTitleTicks = 700;
constexpr int32_t kTitlePromptDelay = 70;
// Idle ticks that end the menu loop, and that then start the attract cycle.
constexpr int32_t kAttractTimeout = 1400;
constexpr int32_t kAttractIdle = 560;
constexpr int32_t kAttractIntro = -300;
constexpr uint8_t kNeutralLight = 64;

const char* Text(int32_t index) {
    const char* text = language_strings[index];
    return text ? text : "";
}

int32_t IdleTicks() { return static_cast<int32_t>(timer_ticks_prev - menu_idle_start); }

void ResetMenuChoice() {
    pause_menu_open = 1;
    pause_menu_item = 0;
    menu_vertical = menu_horizontal = menu_select = 0;
    level_exit_code = 0;
    direct_level = 0;
    joystick_latch = 0;
}

// The end of the menu: the standard palette and silence; a quit stays a quit.
void Leave() {
    main_menu_calls.load_standard_palette();
    if (level_exit_code != 4) level_exit_code = 0;
    main_menu_calls.stop_all_sounds();
    main_menu_calls.clear_screen_and_flip();
}

enum class Flow { kLeave, kBackToMenu };

// The new-game chain; each screen leaves level_exit_code non-zero when the
// user backs out of it.
Flow NewGameFlow() {
    int32_t resume = 0;
    for (;;) {
        level_exit_code = 0;
        main_menu_calls.new_game_menu(resume);
        if (level_exit_code) return Flow::kBackToMenu;
        if (MultiplayerConnection) return Flow::kLeave;
        if (game_mode != kSinglePlayerMode && game_mode != kCooperativeMode) return Flow::kLeave;
        // Single player: episode, character, difficulty; cooperative: episode, difficulty.
        const bool single = game_mode == kSinglePlayerMode;
        int32_t step = 0;
        while (step >= 0 && step < 3) {
            level_exit_code = 0;
            if (step == 0) main_menu_calls.select_episode();
            else if (step == 1) main_menu_calls.select_character(0);
            else main_menu_calls.select_difficulty();
            if (level_exit_code == 0) step = step == 0 && !single ? 2 : step + 1;
            else step = step == 2 && !single ? 0 : step - 1;
        }
        if (step == 3) return Flow::kLeave;
        // Backed out of the episode screen: the new-game menu again, the
        // cooperative one at its player set-up.
        resume = single ? 0 : 1;
    }
}

// One attract item; true when a demo is to play.
bool AttractItem() {
    TraceTestScreen("ATTRACT");
    main_menu_calls.stop_music();
    if (attract_step < -2) {
        TraceTestScreen("FILM");
        main_menu_calls.play_cinematic("INTRO", true, true);
        attract_step = -2;
        return false;
    }
    if (attract_step == -2) {
        main_menu_calls.show_high_scores();
        attract_step = -1;
        return false;
    }
    if (attract_step == -1) {
        TraceTestScreen("FILM");
        main_menu_calls.play_cinematic("LOGO", true, true);
        attract_step = 0;
        return false;
    }
    if (++attract_demo_count > 2 || macro_file_count <= 0) {
        attract_demo_count = 0;
        attract_step = kAttractIntro;
        main_menu_calls.show_logo_screen(false);
        return false;
    }
    pause_menu_open = 0;
    attract_mode = 1;
    main_menu_calls.load_standard_palette();
    // The list may have shrunk since the index was taken.
    if (attract_next_macro < 0 || attract_next_macro >= macro_file_count) attract_next_macro = 0;
    attract_step = attract_next_macro;
    attract_next_macro = (attract_next_macro + 1) % macro_file_count;
    memset(macro_file_name, 0, sizeof macro_file_name);
    memcpy(macro_file_name, macro_file_list[attract_step], sizeof macro_file_list[0]);
    if (!main_menu_calls.load_macro()) {
        // A demo that cannot be read is skipped, not played as an empty game.
        f_log_msg("Demo \"%s\" cannot be played", macro_file_name);
        attract_mode = 0;
        return false;
    }
    main_menu_calls.stop_all_sounds();
    main_menu_calls.clear_screen_and_flip();
    return true;
}

} // namespace

void MainMenuSetUp() {
    session_active = 0;
    MultiplayerConnection = 0;
    ResetGameResources();
    if (sound_enabled) {
        StopMusic();
        UnloadMusic();
        LoadMusic("MENU");
    }
    LoadAnimationSet(anim_set::MENU, 0);
    LoadAnimationSet(anim_set::MENUSOUNDS, 0);
    LoadAnimationSet(anim_set::MENUFONT, 0);
    RestartMusic();
    LoadMenuPalette();
    BuildShadeTable();
    BuildBrightnessTable();
    memset(light_grid_store, kNeutralLight, sizeof light_grid_store);
}

void RunTitleScreen() {
    TraceTestScreen("TITLE");
    // A press made after the film before it stopped reading is the title's.
    FlushKeyboardKeepingPresses();
    FadeInTitle("Picture.Title");
    const uint32_t t0 = f_get_timer_ticks();
    // A press while the title fades in ends it as one on the shown picture does.
    PollMenuInput(0, 0);
    const int32_t font = static_cast<int32_t>(anim_set_first[anim_set::MENUFONT]) + 1;
    while (!menu_select && !quit_requested) {
        BeginMenuFrame();
        const uint32_t t = timer_ticks_prev;
        DrawMenuPicture();
        if (static_cast<int32_t>(t - t0) > kTitlePromptDelay)
            DrawWaveText(kTextCentred, render_target.hSrc - 16, static_cast<int32_t>(16 * t), 0x4000,
                         Text(kTitlePromptText), font);
        menu_light_count = 0;
        EndMenuFrame(0);
        PollMenuInput(0, 0);
        if (static_cast<int32_t>(t - t0) >= kTitleTicks) break;
    }
    DissolveTitle();
    FreeMenuWorkBuffer();
    FreeMenuPicture();
}

void RunMainMenuLoop() {
    main_menu_calls.load_menu_textures();
    menu_idle_start = timer_ticks_prev = f_get_timer_ticks();
    pause_menu_open = 1;
    // Down and Enter pressed while the title dissolved are the menu's.
    FlushKeyboardKeepingPresses();
    StartMenuTextEffect(0);
    TraceTestScreen("MAIN_MENU");
    // Once a run: the menu comes back after every item of its idle cycle.
    static bool menu_reported = false;
    if (!menu_reported) f_terminal_msg("Pell Hobblefoot 2: the main menu is up");
    menu_reported = true;
    while (pause_menu_open == 1 && level_exit_code == 0 && !quit_requested &&
           !(macro_file_count > 0 && IdleTicks() > kAttractTimeout)) {
        HandlePauseMenuInput();
        DrawMainMenu();
    }
    EndMenuTextEffect();
}

void DrawMainMenu() {
    menu_light_count = 2;
    Particle& corner = particles[0];
    corner.x = 32 << 16;
    corner.y = 16 << 16;
    corner.type = 0;
    corner.size = 2;

    BeginMenuFrame();
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    const int32_t font = static_cast<int32_t>(anim_set_first[anim_set::MENUFONT]);
    DrawMenuBackground();
    BeginTextRecording();
    DrawMenuTitle(Text(kMenuTitleText));

    const int32_t y0 = H * 60 / 200, step = H * 22 / 200;
    for (int32_t i = 0; i < 5; ++i) {
        const char* text = Text(kMainMenuItemTexts[i]);
        if (i == pause_menu_item)
            DrawWaveText(kTextCentred, y0 + i * step, static_cast<int32_t>(16 * timer_ticks_prev), 0x4000, text, font);
        else
            DrawText(kTextCentred, y0 + i * step, text, font);
    }
    // The second light follows the highlighted item.
    Particle& follower = particles[1];
    follower.x = static_cast<int32_t>(static_cast<uint32_t>(W) * 32768u);
    follower.y = static_cast<int32_t>(static_cast<uint32_t>(y0 + pause_menu_item * step) << 16);
    follower.type = 0;
    follower.size = 0;

    // Effect 5 draws its letters under the version text, the others over it.
    const bool effect_first = text_effect_number == 5;
    if (effect_first) PlayMenuTextEffect();
    // A few pixels in from the left edge, so that the wave keeps the first
    // digit whole; raised as the title is where its rows would pass the bottom.
    const int32_t version_y = std::min(H - 6, H - 1 - 2 - FontRowsBelow(font + 1));
    DrawWaveText(kVersionLeft, version_y, static_cast<int32_t>(8 * timer_ticks_prev), 0x8000, kVersionText, font + 1);
    if (!effect_first) PlayMenuTextEffect();
    EndMenuFrame(1);
}

void MainMenu() {
    for (;;) {
        // A demo that played has ended by the time the menu runs again.
        attract_mode = 0;
        main_menu_calls.menu_set_up();

        bool new_game_now = false;
        if (level_exit_code == 8) {
            main_menu_calls.load_menu_textures();
            main_menu_calls.show_net_error_screen();
        }
        if (level_exit_code == 9) {
            main_menu_calls.load_menu_textures();
            main_menu_calls.prepare_command_line_net_game();
            main_menu_calls.stop_all_sounds();
            main_menu_calls.clear_screen_and_flip();
            return;
        }
        if (level_exit_code == 2) {
            level_exit_code = 0;
            main_menu_calls.load_menu_textures();
            menu_idle_start = f_get_timer_ticks();
            pause_menu_open = 1;
            pause_menu_item = 0;
            new_game_now = true;
        } else {
            level_exit_code = 0;
            // The pause menu's quit leaves its highlight on the last item: a
            // player coming back from a game starts on New Game, not on Quit.
            pause_menu_item = 0;
            main_menu_calls.title_screen();
        }

        bool attract = false;
        while (!attract) {
            if (!new_game_now) {
                main_menu_calls.menu_loop();
                // A quit or the quit item goes before the attract cycle.
                if (macro_file_count > 0 && IdleTicks() > kAttractIdle && level_exit_code != 4 &&
                    !quit_requested) {
                    attract = true;
                    break;
                }
                attract_mode = 0;
                if (level_exit_code == 4 || quit_requested) {
                    Leave();
                    return;
                }
                switch (pause_menu_item) {
                case 0: new_game_now = true; break;
                case 1:
                    main_menu_calls.save_load_menu();
                    if (pending_save_load) {
                        Leave();
                        return;
                    }
                    // Back in the menu with the load item still highlighted; a
                    // code the screen left would otherwise end the menu at once.
                    if (level_exit_code != 4) level_exit_code = 0;
                    continue;
                case 2:
                    main_menu_calls.show_high_scores();
                    ResetMenuChoice();
                    continue;
                case 3:
                    main_menu_calls.setup_menu();
                    ResetMenuChoice();
                    continue;
                default: Leave(); return;
                }
            }
            new_game_now = false;
            if (NewGameFlow() == Flow::kLeave) {
                Leave();
                return;
            }
            ResetMenuChoice();
        }
        if (AttractItem()) {
            // The main program's play sequence plays the demo.
            level_exit_code = 0;
            return;
        }
    }
}

// The main menu's flow with its screens, films and frame loops replaced by
// recorders: the attract cycle's order, what each item leads to and where
// the highlight is afterwards, the new-game chain's back steps, and the exit
// codes it reacts to on entry.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "frontend/main_menu.h"
#include "frontend/overlay_menus.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/input_macros.h"
#include "game/network_game.h"
#include "platform/platform.h"

namespace {

std::vector<std::string> calls;
// What each run of the menu loop does, in turn; an empty queue quits.
std::deque<std::function<void()>> loop_actions;
// Run when the queue is empty; null quits.
std::function<void()> default_loop;
// Each screen of the new-game chain backs out while its queue starts with true.
std::deque<bool> new_game_backs, episode_backs, character_backs, difficulty_backs;
int32_t new_game_mode = kSinglePlayerMode;
bool macro_loads = true;

void Note(const std::string& what) { calls.push_back(what); }

void BackOrGo(std::deque<bool>& backs) {
    const bool back = !backs.empty() && backs.front();
    if (!backs.empty()) backs.pop_front();
    level_exit_code = back ? 1 : 0;
}

MainMenuCalls Recorders() {
    MainMenuCalls c{};
    c.menu_set_up = [] { Note("set-up"); };
    c.title_screen = [] { Note("title"); };
    c.menu_loop = [] {
        Note("menu " + std::to_string(pause_menu_item));
        pause_menu_open = 1;
        if (loop_actions.empty() && default_loop) {
            default_loop();
            return;
        }
        if (loop_actions.empty()) {
            pause_menu_item = 4;
            level_exit_code = 4;
            pause_menu_open = 0;
            return;
        }
        auto action = loop_actions.front();
        loop_actions.pop_front();
        action();
    };
    c.new_game_menu = [](int32_t resume) {
        Note("new game " + std::to_string(resume));
        game_mode = new_game_mode;
        BackOrGo(new_game_backs);
    };
    c.select_episode = [] {
        Note("episode");
        BackOrGo(episode_backs);
    };
    c.select_character = [](int32_t) {
        Note("character");
        BackOrGo(character_backs);
    };
    c.select_difficulty = [] {
        Note("difficulty");
        BackOrGo(difficulty_backs);
    };
    c.save_load_menu = [] {
        Note("load screen");
        pending_save_load = 0; // backed out
        level_exit_code = 1;
    };
    c.show_high_scores = [] { Note("high scores"); };
    c.setup_menu = [] { Note("setup"); };
    c.show_net_error_screen = [] {
        Note("net error");
        level_exit_code = 0;
    };
    c.prepare_command_line_net_game = [] {
        Note("net game");
        return int32_t{1};
    };
    c.play_cinematic = [](const char* name, bool, bool) {
        Note(std::string("film ") + name);
        return true;
    };
    c.show_logo_screen = [](bool) {
        Note("logo screen");
        return true;
    };
    c.load_macro = [] {
        Note(std::string("demo ") + macro_file_name);
        return macro_loads;
    };
    c.stop_music = [] {};
    c.load_menu_textures = [] {};
    c.load_standard_palette = [] {};
    c.stop_all_sounds = [] {};
    c.clear_screen_and_flip = [] {};
    return c;
}

// The menu loop ends by itself after the idle time.
void IdleTimeout() {
    menu_idle_start = 1000;
    timer_ticks_prev = 1000 + 1401;
}
// The loop ends with item k chosen, as the input step leaves it.
std::function<void()> Choose(int32_t item) {
    return [item] {
        pause_menu_item = item;
        pause_menu_open = 0;
        menu_idle_start = timer_ticks_prev;
        if (item == 1) pending_save_load = 1;
    };
}

class MainMenuFlow : public ::testing::Test {
protected:
    void SetUp() override {
        main_menu_calls = Recorders();
        calls.clear();
        loop_actions.clear();
        default_loop = nullptr;
        new_game_backs.clear();
        episode_backs.clear();
        character_backs.clear();
        difficulty_backs.clear();
        new_game_mode = kSinglePlayerMode;
        macro_loads = true;
        level_exit_code = 0;
        quit_requested = 0;
        pause_menu_item = 0;
        pause_menu_open = 0;
        pending_save_load = 0;
        MultiplayerConnection = 0;
        attract_step = attract_demo_count = attract_next_macro = 0;
        attract_mode = 0;
        memset(macro_file_list, 0, sizeof macro_file_list);
        macro_file_count = 0;
        menu_idle_start = timer_ticks_prev = 0;
    }
    void TearDown() override {
        main_menu_calls = DefaultMainMenuCalls();
        default_loop = nullptr;
        macro_file_count = 0;
        attract_mode = 0;
        level_exit_code = 0;
        game_mode = kSinglePlayerMode;
        // A network set-up (a recorder's, say) leaves its connection chosen.
        MultiplayerConnection = 0;
        // The menu leaves its flag set; a game loop run later in this process
        // would take it for an open pause menu and never end.
        pause_menu_open = 0;
        pause_menu_item = 0;
        // So does a chosen save: a game loop run later would open the load screen.
        pending_save_load = 0;
    }
    static void TwoMacros() {
        strcpy(macro_file_list[0], "ONE.W7M");
        strcpy(macro_file_list[1], "TWO.W7M");
        macro_file_count = 2;
    }
    // What happened since the last call, one item per line.
    static std::string Take() {
        std::string out;
        for (const std::string& c : calls) out += c + "\n";
        calls.clear();
        return out;
    }
};

TEST_F(MainMenuFlow, EightIdleTimeOutsPlayTheAttractCycleInOrder) {
    TwoMacros();
    std::vector<std::string> items;
    int timeouts = 0;
    default_loop = [&timeouts] {
        ++timeouts;
        IdleTimeout();
    };
    for (int runs = 0; timeouts < 8 && runs < 20; ++runs) {
        MainMenu();
        ASSERT_EQ(level_exit_code, 0);
    }
    // Non-demo items go back to the menu by themselves; a demo returns to play.
    for (const std::string& c : calls)
        if (c.rfind("film", 0) == 0 || c == "high scores" || c == "logo screen" || c.rfind("demo", 0) == 0)
            items.push_back(c);
    const std::vector<std::string> expected = {"demo ONE.W7M", "demo TWO.W7M",  "logo screen", "film INTRO",
                                               "high scores",  "film LOGO",     "demo ONE.W7M", "demo TWO.W7M"};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(level_exit_code, 0);
    EXPECT_EQ(attract_mode, 1);
    EXPECT_EQ(pause_menu_open, 0);
}

TEST_F(MainMenuFlow, ADemoThatCannotBeReadIsSkipped) {
    TwoMacros();
    macro_loads = false;
    loop_actions.push_back(IdleTimeout);
    MainMenu();
    EXPECT_EQ(Take(), "set-up\ntitle\nmenu 0\ndemo ONE.W7M\nset-up\ntitle\nmenu 0\n");
    EXPECT_EQ(attract_mode, 0);
    EXPECT_EQ(level_exit_code, 4);
}

TEST_F(MainMenuFlow, TheLoadItemKeepsItsHighlightAndTheOthersReturnToTheFirst) {
    loop_actions = {Choose(1), Choose(2), Choose(3)};
    MainMenu();
    EXPECT_EQ(Take(), "set-up\ntitle\nmenu 0\nload screen\nmenu 1\nhigh scores\nmenu 0\nsetup\nmenu 0\n");
    EXPECT_EQ(level_exit_code, 4);
}

TEST_F(MainMenuFlow, AChosenSaveLeavesTheMenuToPlay) {
    main_menu_calls.save_load_menu = [] { Note("load screen"); }; // keeps pending_save_load 1
    loop_actions = {Choose(1)};
    MainMenu();
    EXPECT_EQ(Take(), "set-up\ntitle\nmenu 0\nload screen\n");
    EXPECT_EQ(level_exit_code, 0);
    EXPECT_EQ(pending_save_load, 1);
}

TEST_F(MainMenuFlow, SinglePlayerBackStepsGoDifficultyCharacterEpisodeNewGame) {
    loop_actions = {Choose(0)};
    new_game_backs = {false, false};
    episode_backs = {false, true, false};
    character_backs = {false, true, false};
    difficulty_backs = {true, false};
    MainMenu();
    EXPECT_EQ(Take(), "set-up\ntitle\nmenu 0\nnew game 0\nepisode\ncharacter\ndifficulty\ncharacter\nepisode\n"
                      "new game 0\nepisode\ncharacter\ndifficulty\n");
    EXPECT_EQ(level_exit_code, 0);
}

TEST_F(MainMenuFlow, CooperativeBackStepsAndBackingOutOfTheNewGameMenu) {
    new_game_mode = kCooperativeMode;
    loop_actions = {Choose(0), Choose(0)};
    new_game_backs = {true, false, false};
    episode_backs = {false, true, false};
    difficulty_backs = {true, false};
    MainMenu();
    EXPECT_EQ(Take(), "set-up\ntitle\nmenu 0\nnew game 0\nmenu 0\nnew game 0\nepisode\ndifficulty\nepisode\n"
                      "new game 1\nepisode\ndifficulty\n");
    EXPECT_EQ(level_exit_code, 0);
}

TEST_F(MainMenuFlow, ANetworkOrMultiplayerSetUpLeavesAfterTheNewGameMenu) {
    for (int32_t mode : {kBattleMode, kCaptureTheFlagMode}) {
        new_game_mode = mode;
        loop_actions = {Choose(0)};
        MainMenu();
        EXPECT_EQ(Take(), "set-up\ntitle\nmenu 0\nnew game 0\n") << mode;
    }
    main_menu_calls.new_game_menu = [](int32_t) {
        Note("new game");
        MultiplayerConnection = 1;
        level_exit_code = 0;
    };
    loop_actions = {Choose(0)};
    MainMenu();
    EXPECT_EQ(Take(), "set-up\ntitle\nmenu 0\nnew game\n");
}

TEST_F(MainMenuFlow, TheExitCodeOnEntryChoosesTitleNewGameNetErrorOrNetStart) {
    const struct {
        int32_t code;
        std::string flow;
        int32_t after;
    } cases[] = {
        {0, "set-up\ntitle\nmenu 0\n", 4},
        {5, "set-up\ntitle\nmenu 0\n", 4},
        {3, "set-up\ntitle\nmenu 0\n", 4},
        {2, "set-up\nnew game 0\nepisode\ncharacter\ndifficulty\n", 0},
        {8, "set-up\nnet error\ntitle\nmenu 0\n", 4},
        {9, "set-up\nnet game\n", 9},
    };
    for (const auto& c : cases) {
        level_exit_code = c.code;
        // Where the pause menu's quit leaves its highlight: back from a game
        // the menu starts on its first item all the same.
        pause_menu_item = 4;
        MainMenu();
        EXPECT_EQ(Take(), c.flow) << c.code;
        EXPECT_EQ(level_exit_code, c.after) << c.code;
    }
}

TEST_F(MainMenuFlow, TheQuitRequestLeavesWithoutTheAttractCycle) {
    TwoMacros();
    loop_actions.push_back([] {
        IdleTimeout();
        quit_requested = 1;
    });
    MainMenu();
    EXPECT_EQ(Take(), "set-up\ntitle\nmenu 0\n");
    EXPECT_EQ(attract_mode, 0);
    quit_requested = 0;
}

} // namespace

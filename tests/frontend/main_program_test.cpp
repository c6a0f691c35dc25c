// The main program: its first video mode, the start-up sequence and the
// menu and play loop with stand-ins for the films, the screens and the
// clock; and the whole program headless with the data set its build wrote
// beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "frontend/main_program.h"
#include "frontend/screens.h"
#include "frontend/settings.h"
#include "game/chat_commands.h"
#include "game/frontend_state.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "render/render.h"
#include "tests/support/pcx_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/run_sim.h"

namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void WriteScript(const fs::path& dir, const std::string& script) {
    std::string error;
    ASSERT_TRUE(WriteFileBytes((dir / "s.txt").string(), Bytes(script.begin(), script.end()), &error)) << error;
}

// --- The start-up sequence with stand-ins -----------------------------------------------

std::vector<std::string> calls;
uint32_t now = 0;
// One item of the sequence: whether it plays to its end, and what happens
// when it stops: an Esc esc_after ms later (-1 none), or the quit request.
struct Item {
    std::string name;
    bool played = true;
    int32_t esc_after = -1;
    bool quit = false;
};
std::vector<Item> items;
std::vector<std::string> existing_files;
// The key events still to come, each from its time on.
std::vector<std::pair<uint32_t, uint16_t>> keys;

bool RunItem(const std::string& name) {
    calls.push_back(name);
    for (const Item& item : items) {
        if (item.name != name) continue;
        if (item.esc_after >= 0) keys.push_back({now + static_cast<uint32_t>(item.esc_after), 27});
        if (item.quit) quit_requested = 1;
        return item.played;
    }
    return true;
}

MainProgCalls RecordingCalls() {
    MainProgCalls c = DefaultMainProgCalls();
    c.save_video_mode = [] { calls.emplace_back("SaveVideoMode"); };
    c.restore_video_mode = [] { calls.emplace_back("RestoreVideoMode"); };
    c.play_cinematic = [](const char* name, bool, bool) { return RunItem(name); };
    c.show_logo_screen = [](bool) { return RunItem("logo screen"); };
    c.file_exists = [](const char* path) {
        for (const std::string& f : existing_files)
            if (f == path) return true;
        return false;
    };
    c.pump_messages = [] {};
    c.take_key_press = [](uint16_t key) {
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i].first > now || keys[i].second != key) continue;
            keys.erase(keys.begin() + static_cast<ptrdiff_t>(i));
            return true;
        }
        return false;
    };
    // Every reading of the clock moves it 10 ms on.
    c.ms_since_start = [] { return now += 10; };
    c.main_menu = [] {
        calls.push_back("MainMenu");
        level_exit_code = calls.size() > 6 ? 4 : 0;
    };
    c.run_play_session = [] {
        calls.push_back("RunPlaySession");
        direct_level = 0;
    };
    return c;
}

class MainProgramTest : public testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        items.clear();
        keys.clear();
        existing_files.clear();
        now = 0;
        quit_requested = 0;
        level_exit_code = 0;
        saved_direct_ = direct_level;
        saved_safe_ = safe_mode;
        saved_request_ = video_request;
        main_prog_calls = RecordingCalls();
    }
    void TearDown() override {
        main_prog_calls = DefaultMainProgCalls();
        quit_requested = 0;
        level_exit_code = 0;
        direct_level = saved_direct_;
        safe_mode = saved_safe_;
        video_request = saved_request_;
    }

private:
    int32_t saved_direct_ = 0;
    uint8_t saved_safe_ = 0, saved_request_ = 0;
};

TEST_F(MainProgramTest, TheStartUpSequenceSkipsByEscAndQuit) {
    const std::vector<std::string> all = {"SaveVideoMode", "Logo", "logo screen", "ZUL", "K5", "Intro",
                                          "RestoreVideoMode"};
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::vector<std::string> files;
        std::vector<std::string> expected;
    } cases[] = {
        {"played out", {}, {"ZULLq.w7v", "K5Lq.w7v"}, all},
        {"optional films missing", {}, {}, {"SaveVideoMode", "Logo", "logo screen", "Intro", "RestoreVideoMode"}},
        {"only K5", {}, {"K5Lq.w7v"}, {"SaveVideoMode", "Logo", "logo screen", "K5", "Intro", "RestoreVideoMode"}},
        // Esc stops the film; the next item follows after the pause.
        {"Esc", {{"Logo", false}}, {"ZULLq.w7v", "K5Lq.w7v"}, all},
        // A second Esc inside the 250 ms skips the rest.
        {"Esc twice", {{"Logo", false, 100}}, {"ZULLq.w7v"}, {"SaveVideoMode", "Logo", "RestoreVideoMode"}},
        {"Esc too late", {{"Logo", false, 300}}, {"ZULLq.w7v", "K5Lq.w7v"}, all},
        {"Esc twice on the logo screen", {{"logo screen", false, 0}}, {"ZULLq.w7v"},
         {"SaveVideoMode", "Logo", "logo screen", "RestoreVideoMode"}},
        {"Esc twice on ZUL", {{"ZUL", false, 200}}, {"ZULLq.w7v", "K5Lq.w7v"},
         {"SaveVideoMode", "Logo", "logo screen", "ZUL", "RestoreVideoMode"}},
        {"Esc twice on the intro", {{"Intro", false, 10}}, {}, {"SaveVideoMode", "Logo", "logo screen", "Intro",
                                                                  "RestoreVideoMode"}},
        // The quit request ends the sequence at once, the mode put back.
        {"quit", {{"Logo", false, -1, true}}, {"ZULLq.w7v"}, {"SaveVideoMode", "Logo", "RestoreVideoMode"}},
        {"quit on the logo screen", {{"logo screen", false, -1, true}}, {"ZULLq.w7v"},
         {"SaveVideoMode", "Logo", "logo screen", "RestoreVideoMode"}},
        {"quit on K5", {{"K5", false, -1, true}}, {"ZULLq.w7v", "K5Lq.w7v"},
         {"SaveVideoMode", "Logo", "logo screen", "ZUL", "K5", "RestoreVideoMode"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        keys.clear();
        quit_requested = 0;
        items = c.items;
        existing_files = c.files;
        PlayStartupSequence();
        EXPECT_EQ(calls, c.expected);
    }
}

// A film played to its end is followed at once: nothing waits or reads keys.
TEST_F(MainProgramTest, NoPauseAfterAnItemPlayedToItsEnd) {
    existing_files = {"ZULLq.w7v", "K5Lq.w7v"};
    keys = {{0, 27}};
    PlayStartupSequence();
    EXPECT_EQ(now, 0u);
    EXPECT_EQ(keys.size(), 1u);
    // Other keys in a pause do not skip; they stay queued for what comes next.
    items = {{"Logo", false}};
    keys = {{0, 'A'}, {0, 32}};
    calls.clear();
    PlayStartupSequence();
    EXPECT_EQ(calls.size(), 7u);
    EXPECT_GE(now, 250u);
    EXPECT_EQ(keys.size(), 2u);
}

TEST_F(MainProgramTest, TheFirstModeFallsBackToPlainerRequests) {
    static std::vector<std::string> tried;
    static int accept_at;
    struct Case {
        int accept_at; // the attempt that succeeds; 0 none
        std::vector<std::string> expected;
        bool reported;
    } cases[] = {
        {1, {"640x480x8 kind 1"}, false},
        {3, {"640x480x8 kind 1", "640x480x8 kind 1", "640x480x8 kind 0"}, false},
        {5,
         {"640x480x8 kind 1", "640x480x8 kind 1", "640x480x8 kind 0", "640x480x8 kind 0", "320x200x8 kind 0"},
         false},
        {0,
         {"640x480x8 kind 1", "640x480x8 kind 1", "640x480x8 kind 0", "640x480x8 kind 0", "320x200x8 kind 0",
          "report 320x200x8 kind 0"},
         true},
    };
    main_prog_calls.set_video_mode = [](VideoModeRecord* r) {
        tried.push_back(std::to_string(r->width) + "x" + std::to_string(r->height) + "x" + std::to_string(r->depth) +
                        " kind " + std::to_string(r->kind));
        // A mode that fails may leave another depth behind.
        if (tried.size() == 1) r->depth = 16;
        return static_cast<int>(tried.size()) == accept_at;
    };
    main_prog_calls.report_video_mode_failure = [](const VideoModeRecord& r) {
        tried.push_back("report " + std::to_string(r.width) + "x" + std::to_string(r.height) + "x" +
                        std::to_string(r.depth) + " kind " + std::to_string(r.kind));
    };
    // -safe: the stored size is not read.
    safe_mode = 1;
    video_request = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accept_at);
        tried.clear();
        accept_at = c.accept_at;
        SetFirstVideoMode();
        // The depth is 8 again from the second attempt on.
        std::vector<std::string> expected = c.expected;
        EXPECT_EQ(tried, expected);
    }
}

TEST_F(MainProgramTest, TheLoopAlternatesMenuAndPlayUntilQuit) {
    struct Case {
        const char* name;
        int32_t direct;
        std::vector<std::string> expected;
    } cases[] = {
        {"menu", 0, {"MainMenu", "RunPlaySession", "MainMenu", "RunPlaySession", "MainMenu", "RunPlaySession", "MainMenu"}},
        // A level from the command line skips the menu once.
        {"direct", 1, {"RunPlaySession", "MainMenu", "RunPlaySession", "MainMenu", "RunPlaySession", "MainMenu", "RunPlaySession", "MainMenu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        direct_level = c.direct;
        level_exit_code = 0;
        RunMainLoop();
        EXPECT_EQ(calls, c.expected);
    }
    // A quit during the films: not even the menu.
    quit_requested = 1;
    calls.clear();
    RunMainLoop();
    EXPECT_TRUE(calls.empty());
    quit_requested = 0;
    // Quit in the menu (code 4) or the window's quit request: no play.
    main_prog_calls.main_menu = [] {
        calls.push_back("MainMenu");
        quit_requested = 1;
    };
    calls.clear();
    level_exit_code = 0;
    RunMainLoop();
    EXPECT_EQ(calls, (std::vector<std::string>{"MainMenu"}));
    // Code 4 or the quit request after a game ends the loop.
    quit_requested = 0;
    main_prog_calls.main_menu = [] { calls.push_back("MainMenu"); };
    main_prog_calls.run_play_session = [] {
        calls.push_back("RunPlaySession");
        level_exit_code = 4;
    };
    calls.clear();
    RunMainLoop();
    EXPECT_EQ(calls, (std::vector<std::string>{"MainMenu", "RunPlaySession"}));
}

// --- The whole program -------------------------------------------------------------------

// The game's own copy with its data in a folder of the test: what the game
// writes lands in its own folder.
fs::path CopyOfTheGame(const std::string& name) {
    const fs::path dir = FreshFolder(name);
    const fs::path build = fs::path(PELL2_EXE).parent_path();
    for (const fs::directory_entry& e : fs::directory_iterator(build)) {
        const std::string file = e.path().filename().string();
        const bool data = file.find(".w7") != std::string::npos || file.find(".W7") != std::string::npos;
        if (!e.is_regular_file() || !(data || e.path() == fs::path(PELL2_EXE))) continue;
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".W7M") == 0) continue;
        std::error_code error;
        fs::create_hard_link(e.path(), dir / file, error);
        if (error) fs::copy_file(e.path(), dir / file);
    }
    return dir;
}

// Runs the program in dir with the test variables and an input script.
ProgramRun RunScripted(const fs::path& dir, const std::string& args, const std::string& script,
                       const std::string& env) {
    WriteScript(dir, script);
    const std::string command = "cd '" + dir.string() +
                                "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME='" +
                                (dir / "config").string() + "' XDG_RUNTIME_DIR='" + dir.string() +
                                "' PELL2_TEST_SCRIPT=s.txt " + env + " ./pell2 " + args + " 2> stderr.txt";
    const int status = std::system(command.c_str());
    ProgramRun run;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.stderr_text = ReadWholeFile(dir / "stderr.txt");
    return run;
}

// The films, Esc and Esc again skipping them, a one-player game through the
// menus, the pause menu's quit confirmed; back in the main menu Enter starts
// a new game again (the highlight is on its first item, not on the quit the
// pause menu left); then the main menu's quit and the credits: the program
// ends by itself and writes its settings beside itself.
TEST(MainProgram, FilmsMenuGameAndQuitEndByThemselves) {
    const fs::path dir = CopyOfTheGame("main_program_game");
    const ProgramRun run = RunScripted(dir, "-nosound", "screen FILM\nkey Esc\nkey Esc\nscreen TITLE\nkey Enter\nscreen MAIN_MENU\nkey Enter\n"
                                       "screen NEW_GAME_1\nkey Enter\nscreen EPISODES\nkey Enter\nscreen CHARACTER\n"
                                       "key Enter\nscreen DIFFICULTY\nkey Enter\nscreen LOADING\nwait 60\nkey Esc\n"
                                       "screen PAUSE\nkey Up\nkey Enter\nscreen PROMPT\nkey Y\nscreen TITLE\n"
                                       "key Enter\nscreen MAIN_MENU\nkey Enter\nscreen NEW_GAME_1\nkey Esc\n"
                                       "screen MAIN_MENU\nkey Esc\nkey Enter\nscreen CREDITS\nkey Enter\n",
                                       "PELL2_TEST_CLOCK=step:15 PELL2_TEST_EXIT_AFTER_MS=600000");
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    const std::string log = ReadWholeFile(dir / "pell2.log");
    EXPECT_FALSE(Contains(log, "TEST: screen LOGO")) << log;
    const size_t again = log.rfind("TEST: screen NEW_GAME_1\r\n");
    ASSERT_NE(again, std::string::npos) << log;
    EXPECT_LT(log.find("***gameloop ended after "), again) << "the menu after the game starts a new one";
    const size_t loading = log.find("Loading level 'Meadow Trail' (EPMEAD.W7L)\r\n");
    ASSERT_NE(loading, std::string::npos) << log;
    EXPECT_LT(log.find("TEST: screen FILM\r\n"), loading) << log;
    EXPECT_LT(log.find("TEST: screen LOADING\r\n"), loading) << log;
    const size_t ended = log.find("***gameloop ended after ");
    ASSERT_NE(ended, std::string::npos) << log;
    EXPECT_LT(ended, log.rfind("TEST: screen TITLE\r\n")) << log;
    EXPECT_LT(ended, log.find("total memory ")) << log;
    EXPECT_LT(log.find("total memory "), log.find("Normally exiting program\r\n")) << log;
    EXPECT_LT(log.find("Normally exiting program\r\n"), log.find("TEST: screen CREDITS\r\n")) << log;
    const std::string settings = ReadWholeFile(dir / "PELL2.CFG");
    ASSERT_EQ(settings.size(), 456u);
    // A first run's devices: both keyboard sets, then joysticks 3 and 4.
    const uint8_t devices[4] = {0, 1, 4, 5};
    for (int i = 0; i < 4; ++i) {
        const std::string word = settings.substr(4 + 12 * i, 4);
        EXPECT_EQ(word, std::string({static_cast<char>(devices[i]), 0, 0, 0})) << "player " << i + 1;
    }
    const std::string store = ReadWholeFile(dir / "config" / "pell2" / "user.reg");
    EXPECT_TRUE(Contains(store, "VideoSize")) << store;
}

// The screens a run entered, in order.
std::vector<std::string> ScreensEntered(const std::string& log) {
    std::vector<std::string> screens;
    const std::string mark = "TEST: screen ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        const size_t begin = at + mark.size();
        screens.push_back(log.substr(begin, log.find_first_of("\r\n", begin) - begin));
    }
    return screens;
}

std::string Repeated(const std::string& lines, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += lines;
    return out;
}

// One key press acts once, on the screen where it was pressed. Enter held
// on the title, its repeats going on into the main menu, opens the menu and
// nothing more; Esc held in a game opens the pause menu once. A single press
// acts from a screen's first frames: Enter while the title fades in ends
// it, and each menu's first Enter opens the next screen.
TEST(MainProgram, OneKeyPressActsOnceOnTheScreenWhereItWasPressed) {
    const std::string to_title = "screen FILM\nkey Esc\nkey Esc\nscreen TITLE\n";
    const struct {
        const char* name;
        const char* args;
        std::string script;
        std::vector<std::string> screens;
    } cases[] = {
        {"Enter held on the title", "-nosound",
         to_title + "key Enter down\n" + Repeated("wait 20\nkey Enter down\n", 12) + "key Enter up\nwait 30\nquit\n",
         {"FILM", "TITLE", "MAIN_MENU"}},
        {"Esc held in a game", "-nosound Demo4",
         "screen PLAY\nwait 30\nkey Esc down\n" + Repeated("wait 10\nkey Esc down\n", 12) + "key Esc up\nwait 30\nquit\n",
         {"LOADING", "PLAY", "PAUSE"}},
        // The films play out, so no key of theirs is left queued: a press
        // lost on the title would leave the second Enter to end it.
        {"Enter while the title fades in", "-nosound",
         "screen TITLE\nkey Enter\nwait 150\nkey Enter\nwait 30\nquit\n",
         {"FILM", "LOGO", "FILM", "TITLE", "MAIN_MENU", "NEW_GAME_1", "MAIN_MENU"}},
        {"each menu's first Enter", "-nosound",
         to_title + "key Enter\nscreen MAIN_MENU\nkey Up\nkey Up\nkey Enter\nscreen SETUP\nkey Up\nkey Up\n"
                    "key Enter\nscreen SETUP_LANGUAGE\nkey Down\nkey Enter\nscreen SETUP\nkey Down\nkey Enter\n"
                    "screen MAIN_MENU\nkey Enter\nscreen NEW_GAME_1\nkey Esc\nscreen MAIN_MENU\nquit\n",
         {"FILM", "TITLE", "MAIN_MENU", "SETUP", "SETUP_LANGUAGE", "SETUP", "MAIN_MENU", "NEW_GAME_1", "MAIN_MENU"}},
    };
    for (const auto& c : cases) {
        const fs::path dir = CopyOfTheGame("main_program_one_press");
        const ProgramRun run = RunScripted(dir, c.args, c.script, "PELL2_TEST_CLOCK=step:15 PELL2_TEST_EXIT_AFTER_MS=120000");
        EXPECT_EQ(run.exit_code, 0) << c.name << "\n" << run.stderr_text;
        EXPECT_EQ(ScreensEntered(ReadWholeFile(dir / "pell2.log")), c.screens) << c.name;
    }
}

// A key pressed while one screen gives way to the next (right after the key
// that ended it: the next frames are a film's pause, the menu's set-up, the
// title's fade or dissolve, a game's end) is taken by the next screen, once,
// and by no later one: a second key pressed in the same change was there
// when that screen read its keys, and goes with it. The films end on the
// first Esc and its pause's Esc; each case's keys after the one that ends a
// screen are what the next screen must show it took.
TEST(MainProgram, KeysPressedWhileScreensChangeAreTakenOnceByTheNext) {
    const std::string to_title = "screen FILM\nkey Esc\nkey Esc\n";
    const struct {
        const char* name;
        const char* args;
        std::string script;
        std::vector<std::string> screens;
    } cases[] = {
        // Enter after the pause's Esc ends the title that follows; the next,
        // pressed before the title read its keys, does not reach the menu.
        {"films to the title", "-nosound", to_title + "key Enter\nkey Enter\nscreen MAIN_MENU\nwait 30\nquit\n",
         {"FILM", "TITLE", "MAIN_MENU"}},
        // Down while the title dissolves moves the menu one item, to Load.
        {"title to the main menu", "-nosound",
         to_title + "screen TITLE\nwait 80\nkey Enter\nkey Down\nkey Enter\nscreen LOAD_SCREEN\n"
                    // Back from the load screen (its item stays lit): two Downs to Setup.
                    "key Esc\nkey Down\nkey Down\nkey Enter\nscreen SETUP\n"
                    // Back from the setup menu (the first item lit again): one Down to Load.
                    "key Esc\nkey Down\nkey Enter\nscreen LOAD_SCREEN\nwait 30\nquit\n",
         {"FILM", "TITLE", "MAIN_MENU", "LOAD_SCREEN", "MAIN_MENU", "SETUP", "MAIN_MENU", "LOAD_SCREEN", "MAIN_MENU"}},
        // The game's end: Enter after the prompt's Y ends the title, the next
        // (pressed before the title read its keys, as fire pressed through a
        // game's end is) does not reach the menu; one pressed in the menu does.
        {"a game to the title", "-nosound Demo4",
         "screen PLAY\nwait 30\nkey Esc\nscreen PAUSE\nkey Up\nkey Enter\nscreen PROMPT\nkey Y\nkey Enter\n"
         "key Enter\nscreen MAIN_MENU\nwait 30\nkey Enter\nscreen NEW_GAME_1\nwait 30\nquit\n",
         {"LOADING", "PLAY", "PAUSE", "PROMPT", "TITLE", "MAIN_MENU", "NEW_GAME_1", "MAIN_MENU"}},
    };
    // The quit at the end backs out of the last screen to the main menu.
    for (const auto& c : cases) {
        const fs::path dir = CopyOfTheGame("main_program_keys_between_screens");
        const ProgramRun run = RunScripted(dir, c.args, c.script, "PELL2_TEST_CLOCK=step:15 PELL2_TEST_EXIT_AFTER_MS=120000");
        EXPECT_EQ(run.exit_code, 0) << c.name << "\n" << run.stderr_text;
        EXPECT_EQ(ScreensEntered(ReadWholeFile(dir / "pell2.log")), c.screens) << c.name;
    }
}

// Closing the window while a level is played asks "Are you sure?" as the
// pause menu's quit does: No plays on, Yes ends the program, a second close
// while it asks ends it too, and a screen opened from the level gives way to
// the question. Outside a level the window closes at once. Each run ends
// long before the timed quit would end it.
TEST(MainProgram, ClosingTheWindowInALevelAsksFirst) {
    const struct {
        const char* name;
        const char* args;
        std::string script;
        std::vector<std::string> screens;
    } cases[] = {
        {"No, then Yes", "-nosound Demo4",
         "screen PLAY\nwait 30\nclose\nscreen PROMPT\nkey N\nwait 30\nclose\nscreen PROMPT\nwait 10\nkey Y\n",
         {"LOADING", "PLAY", "PROMPT", "PROMPT"}},
        {"Alt+F4, then the close button", "-nosound Demo4",
         "screen PLAY\nwait 30\nkey Alt down\nkey F4\nkey Alt up\nscreen PROMPT\nwait 10\nclose\n",
         {"LOADING", "PLAY", "PROMPT"}},
        {"the setup menu opened from the level", "-nosound Demo4",
         "screen PLAY\nwait 30\nkey Esc\nscreen PAUSE\nkey Up\nkey Up\nkey Enter\nscreen SETUP\nwait 10\nclose\n"
         "screen PROMPT\nkey Y\n",
         {"LOADING", "PLAY", "PAUSE", "SETUP", "PROMPT"}},
        {"the main menu", "-nosound", "screen FILM\nkey Esc\nkey Esc\nscreen TITLE\nkey Enter\nscreen MAIN_MENU\nclose\n",
         {"FILM", "TITLE", "MAIN_MENU"}},
    };
    for (const auto& c : cases) {
        const fs::path dir = CopyOfTheGame("main_program_close");
        const ProgramRun run = RunScripted(dir, c.args, c.script, "PELL2_TEST_CLOCK=step:15 PELL2_TEST_EXIT_AFTER_MS=120000");
        EXPECT_EQ(run.exit_code, 0) << c.name << "\n" << run.stderr_text;
        const std::string log = ReadWholeFile(dir / "pell2.log");
        EXPECT_EQ(ScreensEntered(log), c.screens) << c.name;
        const size_t ended = log.find("***gameloop ended after ");
        if (ended == std::string::npos) continue;
        EXPECT_LT(std::stol(log.substr(ended + 24)), 2000) << c.name << ": the timed quit ended it";
    }
}

// Without an episode file a new game ends the program: the message, the
// installation advice once, and the fatal error's exit code.
TEST(MainProgram, NoEpisodeFileEndsANewGameWithTheAdviceOnce) {
    const fs::path dir = CopyOfTheGame("main_program_no_episodes");
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".w7e" || e.path().extension() == ".W7E") fs::remove(e.path());
    const ProgramRun run = RunScripted(dir, "-nosound", "screen FILM\nkey Esc\nkey Esc\nscreen TITLE\nkey Enter\n"
                                       "screen MAIN_MENU\nkey Enter\nscreen NEW_GAME_1\nkey Enter\nwait 200\n",
                                       "PELL2_TEST_CLOCK=step:15 PELL2_TEST_EXIT_AFTER_MS=600000");
    EXPECT_EQ(run.exit_code, 4) << run.stderr_text;
    // The box and the log show the message with the advice after it, once.
    const auto count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    const std::string log = ReadWholeFile(dir / "pell2.log");
    for (const std::string* text : {&run.stderr_text, &log}) {
        const size_t messages = count(*text, "No Episodes could be found.");
        EXPECT_GE(messages, 1u) << *text;
        const std::regex advised("No Episodes could be found\\.\\s+Make sure Pell Hobblefoot 2 has been installed "
                                 "correctly and retry\\.");
        EXPECT_EQ(static_cast<size_t>(std::distance(std::sregex_iterator(text->begin(), text->end(), advised),
                                                    std::sregex_iterator())),
                  messages)
            << *text;
        EXPECT_EQ(count(*text, "reinstall"), messages) << *text;
    }
}

// The mean brightness of a screenshot, from its own palette.
double MeanBrightness(const Pcx& shot) {
    double sum = 0;
    for (uint8_t p : shot.pixels)
        sum += 0.299 * shot.palette[3 * p] + 0.587 * shot.palette[3 * p + 1] + 0.114 * shot.palette[3 * p + 2];
    return shot.pixels.empty() ? 0 : sum / double(shot.pixels.size());
}

// The main menu is lit like the other menu screens (the new-game and setup
// menus): its mean brightness lies within theirs, not at a fraction of them.
TEST(MainProgram, TheMainMenuIsAsBrightAsTheOtherMenus) {
    const fs::path dir = CopyOfTheGame("main_program_brightness");
    const std::string settle = "wait 150\nkey F12\nwait 5\n";
    const ProgramRun run = RunScripted(dir, "-nosound",
                                       "screen FILM\nkey Esc\nkey Esc\nscreen TITLE\nkey Enter\nscreen MAIN_MENU\n" + settle +
                                           "key Enter\nscreen NEW_GAME_1\n" + settle +
                                           "key Esc\nscreen MAIN_MENU\nkey Up\nkey Up\nkey Enter\nscreen SETUP\n" + settle +
                                           "quit\n",
                                       "PELL2_TEST_CLOCK=step:15 PELL2_TEST_EXIT_AFTER_MS=600000");
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    double mean[3] = {};
    for (int i = 0; i < 3; ++i) {
        char name[16];
        snprintf(name, sizeof name, "Pell%04d.pcx", i + 1);
        Pcx shot;
        ASSERT_TRUE(ReadPcx(ReadBytes(dir / name), true, &shot)) << name;
        mean[i] = MeanBrightness(shot);
    }
    const double low = std::min(mean[1], mean[2]), high = std::max(mean[1], mean[2]);
    EXPECT_GE(mean[0], 0.9 * low) << "main menu " << mean[0] << ", the others " << low << " to " << high;
    EXPECT_LE(mean[0], 1.1 * high) << "main menu " << mean[0] << ", the others " << low << " to " << high;
}

// The preview of a game saved in the first level, as the load screen shows
// it from the game and from the main menu (whose palette is the title
// picture's): the level's frame in the menu palette's grey ramp, bright sky
// above dark earth, with no other hue in the box (the box of a 640 x 480
// screen: 320 x 240 at (312, 120)).
TEST(MainProgram, TheSavePreviewShowsTheLevelInGreys) {
    const fs::path dir = CopyOfTheGame("main_program_preview");
    const ProgramRun run = RunScripted(dir, "-nosound",
                                       "screen FILM\nkey Esc\nkey Esc\nscreen TITLE\nkey Enter\nscreen MAIN_MENU\nkey Enter\n"
                                       "screen NEW_GAME_1\nkey Enter\nscreen EPISODES\nkey Enter\nscreen CHARACTER\n"
                                       "key Enter\nscreen DIFFICULTY\nkey Enter\nscreen LOADING\nwait 60\nkey Esc\n"
                                       "screen PAUSE\nkey Down\nkey Down\nkey Enter\nwait 10\nkey Enter\nwait 10\n"
                                       "text \"PREVIEW\"\nkey Enter\nwait 10\nkey Esc\nscreen PAUSE\nkey Down\nkey Enter\n"
                                       "screen LOAD_SCREEN\nwait 20\nkey F12\nwait 5\nkey Esc\nwait 10\nkey Esc\n"
                                       "screen PAUSE\nkey Up\nkey Enter\nscreen PROMPT\nkey Y\nscreen TITLE\nkey Enter\n"
                                       "screen MAIN_MENU\nkey Down\nkey Enter\nscreen LOAD_SCREEN\nwait 20\nkey F12\n"
                                       "wait 5\nquit\n",
                                       "PELL2_TEST_CLOCK=step:15 PELL2_TEST_EXIT_AFTER_MS=600000");
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    for (const char* name : {"Pell0001.pcx", "Pell0002.pcx"}) {
        SCOPED_TRACE(name[7] == '1' ? "the load screen of the game" : "the load screen of the main menu");
        Pcx shot;
        ASSERT_TRUE(ReadPcx(ReadBytes(dir / name), true, &shot));
        ASSERT_EQ(shot.width, 640u);
        ASSERT_EQ(shot.height, 480u);
        double top = 0, bottom = 0;
        int coloured = 0;
        for (uint32_t y = 120; y < 360; ++y)
            for (uint32_t x = 312; x < 632; ++x) {
                const uint8_t* c = &shot.palette[3 * shot.pixels[size_t(y) * shot.width + x]];
                if (c[0] != c[1] || c[1] != c[2]) ++coloured;
                if (y < 180) top += c[1];
                else if (y >= 300) bottom += c[1];
            }
        EXPECT_EQ(coloured, 0) << "pixels of the preview that are not grey";
        EXPECT_GT(top, bottom) << "the sky is brighter than the earth";
    }
}

// A custom level named on the command line plays at once, without the films;
// with its tileset gone the program ends with the level's message.
TEST(MainProgram, ALevelOnTheCommandLinePlaysAtOnce) {
    const fs::path dir = CopyOfTheGame("main_program_direct");
    fs::copy_file(dir / "Demo2.w7l", dir / "MYLEVEL.W7L");
    ProgramRun run = RunScripted(dir, "-windowed -nosound mylevel", "screen LOADING\nwait 20\nquit\n",
                                 "PELL2_TEST_CLOCK=step:15 PELL2_TEST_EXIT_AFTER_MS=600000");
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    std::string log = ReadWholeFile(dir / "pell2.log");
    EXPECT_FALSE(Contains(log, "TEST: screen FILM")) << log;
    const size_t loading = log.find("Loading level '");
    ASSERT_NE(loading, std::string::npos) << log;
    EXPECT_TRUE(Contains(log.substr(loading, log.find('\r', loading) - loading), "' (MYLEVEL.W7L)")) << log;
    EXPECT_TRUE(Contains(log, "***gameloop ended after ")) << log;
    EXPECT_TRUE(Contains(log, "Normally exiting program\r\n")) << log;

    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string file = e.path().filename().string();
        if (file.size() > 4 && (file.substr(file.size() - 4) == ".w7t" || file.substr(file.size() - 4) == ".W7T"))
            fs::remove(e.path());
    }
    run = RunScripted(dir, "-windowed -nosound mylevel", "", "PELL2_TEST_CLOCK=step:15 PELL2_TEST_EXIT_AFTER_MS=600000");
    EXPECT_NE(run.exit_code, 0);
    log = ReadWholeFile(dir / "pell2.log");
    EXPECT_TRUE(Contains(log, "Could not find level file or tileset for level \"MYLEVEL.W7L\".")) << log;
}

// A game controller through the whole program: found at the start, pulled
// out while it steers, which opens the pause menu, and plugged back in as
// joystick 1 again; the log says each.
TEST(MainProgram, APadPulledOutInALevelPausesTheGameAndComesBackAsJoystickOne) {
    const fs::path dir = CopyOfTheGame("main_program_pad");
    const ProgramRun run = RunScripted(dir, "demo1 -RECORD -nosound",
                                       "pad 0 x 0 y 0 buttons 0\nscreen PLAY\nwait 20\npad 0 x 30000 y 0 buttons 0\n"
                                       "wait 20\nunplug 0\nscreen PAUSE\nwait 5\npad 0 x 0 y 0 buttons 0\nwait 5\nquit\n",
                                       "PELL2_TEST_CLOCK=step:15 PELL2_TEST_EXIT_AFTER_MS=600000");
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    const std::string log = ReadWholeFile(dir / "pell2.log");
    size_t at = 0;
    for (const char* line : {"Joystick 1: Scripted pad, game controller (mapped)\r\n", "TEST: screen PLAY",
                             "Joystick 1: Scripted pad unplugged\r\n", "TEST: screen PAUSE",
                             "Joystick 1: Scripted pad, game controller (mapped)\r\n"}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "no " << line << " after " << at << " in\n" << log;
        at = found + 1;
    }
}

// Four players with -RECORD: F12 shows the four views with the dividers
// between them, and the level's macro plays back to its end.
TEST(MainProgram, FourPlayersRecordAMacroAndAScreenshot) {
    const fs::path dir = CopyOfTheGame("main_program_record");
    const ProgramRun run = RunScripted(dir, "demo1 -RECORD -PLAYER4 -nosound", "wait 20\nkey F12\nwait 120\nquit\n",
                                       "PELL2_TEST_CLOCK=step:15 PELL2_TEST_EXIT_AFTER_MS=600000");
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    const std::string log = ReadWholeFile(dir / "pell2.log");
    EXPECT_TRUE(Contains(log, "Macro Recording ON\r\n")) << log;
    EXPECT_TRUE(Contains(log, "Saving macro: name DEMO1.W7M\r\n")) << log;

    Pcx shot;
    ASSERT_TRUE(ReadPcx(ReadBytes(dir / "Pell0001.pcx"), true, &shot));
    ASSERT_EQ(shot.width, 640u);
    ASSERT_EQ(shot.height, 480u);
    // The dividers: four black columns in the middle, two black rows under the top views.
    for (uint32_t y = 0; y < 480; y += 7)
        for (uint32_t x = 318; x < 322; ++x) ASSERT_EQ(shot.pixels[y * 640 + x], 0) << x << "," << y;
    for (uint32_t y = 240; y < 242; ++y)
        for (uint32_t x = 0; x < 640; x += 5) ASSERT_EQ(shot.pixels[y * 640 + x], 0) << x << "," << y;
    // Each view draws something of the level.
    for (uint32_t view = 0; view < 4; ++view) {
        const uint32_t x0 = view % 2 * 320 + 20, y0 = view / 2 * 242 + 40;
        int lit = 0;
        for (uint32_t y = y0; y < y0 + 100; ++y)
            for (uint32_t x = x0; x < x0 + 200; ++x) lit += shot.pixels[y * 640 + x] != 0;
        EXPECT_GT(lit, 1000) << "view " << view;
    }

    const ToolRun play = RunSim({"run", "--play", (dir / "DEMO1.W7M").string()});
    EXPECT_EQ(play.code, 0) << play.err;
    EXPECT_TRUE(Contains(play.out, "***gameloop ended after ")) << play.out;
}

// The start-up sequence on a stepped clock of one logo tick a step: the logo
// show follows the "Logo" film, Esc stops it and the program goes on to the
// title; the last frame shown is written at the end.
TEST(MainProgram, TheLogoShowFollowsTheLogoFilmAndEscStopsIt) {
    const fs::path dir = FreshFolder("main_program_logo");
    WriteScript(dir, "screen LOGO\nwait 40\nkey Esc\nscreen TITLE\nwait 5\nquit\n");
    const ProgramRun run = RunPell2(dir, "-nosound",
                                    "PELL2_TEST_CLOCK=step:15 PELL2_TEST_SCRIPT=s.txt PELL2_TEST_LAST_FRAME=last.pcx "
                                    "PELL2_TEST_EXIT_AFTER_MS=600000");
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    const std::string log = ReadWholeFile(dir / "pell2.log");
    const size_t logo = log.find("TEST: screen LOGO\r\n");
    ASSERT_NE(logo, std::string::npos) << log;
    const size_t title = log.find("TEST: screen TITLE\r\n");
    ASSERT_NE(title, std::string::npos) << log;
    EXPECT_LT(logo, title) << log;
    Pcx last;
    ASSERT_TRUE(ReadPcx(ReadBytes(dir / "last.pcx"), true, &last));
    EXPECT_EQ(last.width, 640u);
    EXPECT_EQ(last.height, 480u);
}

// Closed while a death's fade has lowered the music, the game stores the
// player's own volume (a first run's 64) in the settings file and in the
// registry, not the faded one.
TEST(MainProgram, ClosedDuringADeathsMusicFadeItStoresThePlayersVolume) {
    const fs::path dir = CopyOfTheGame("main_program_death_fade");
    fs::copy_file(dir / "Demo2.w7l", dir / "MYLEVEL.W7L");
    const ProgramRun run = RunScripted(dir, "-windowed mylevel", "screen PLAY\nwait 20\ntext \"phvost\"\nticks 10\nquit\n",
                                       "PELL2_TEST_CLOCK=step:15 PELL2_TEST_EXIT_AFTER_MS=600000 PELL2_TRACE_RESPAWNS=1");
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    const std::string log = ReadWholeFile(dir / "pell2.log");
    ASSERT_TRUE(Contains(log, "trace: player 0 (local 1) dies at ")) << log;
    EXPECT_FALSE(Contains(log, "Sound disabled")) << log;
    EXPECT_TRUE(Contains(log, "Normally exiting program\r\n")) << log;
    const std::string settings = ReadWholeFile(dir / "PELL2.CFG");
    ASSERT_EQ(settings.size(), sizeof(SettingsFileRecord));
    int32_t stored = 0;
    memcpy(&stored, settings.data() + offsetof(SettingsFileRecord, music_volume), 4);
    EXPECT_EQ(stored, 64);
    const std::string store = ReadWholeFile(dir / "config" / "pell2" / "user.reg");
    EXPECT_TRUE(Contains(store, "\"Music Volume\"=hex:40,00,00,00\n")) << store;
}

// The test runs' default: the program quits at once, skipping films and menu.
TEST(MainProgram, AQuitAtOnceSkipsFilmsAndMenu) {
    const fs::path dir = FreshFolder("main_program_quit");
    const ProgramRun run = RunPell2(dir, "-nosound");
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    const std::string log = ReadWholeFile(dir / "pell2.log");
    EXPECT_FALSE(Contains(log, "Loading level")) << log;
    EXPECT_FALSE(Contains(log, "TEST: screen LOGO")) << log;
    EXPECT_TRUE(Contains(log, "Normally exiting program\r\n")) << log;
}

} // namespace

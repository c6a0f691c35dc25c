// The README's cheap command lines, run headless as a new user would type
// them (the game in a copy of its folder, a script standing in for the keys):
// which level names start at once, what a server needs, when the credits
// run, starting outside the game's folder, and a recorded macro read back;
// and the tools the README runs, built by make run, and knowing the commands
// that it and the pages of docs/ name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pell2_processes.h"
#include "tests/support/run_program.h"
#include "tests/support/run_sim.h"
#include "tests/support/run_tool.h"
#include "tools/sim/sim.h"
#include "tools/writer.h"

namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const char kSteppedRun[] = "PELL2_TEST_CLOCK=step:15 PELL2_TEST_EXIT_AFTER_MS=600000 PELL2_TEST_SCRIPT=s.txt";

// The game started in its folder with the arguments and an input script.
ProgramRun RunWithScript(const fs::path& dir, const std::string& args, const std::string& script) {
    std::string error;
    EXPECT_TRUE(WriteFileBytes((dir / "s.txt").string(), Bytes(script.begin(), script.end()), &error)) << error;
    // The copy in dir, so that what it writes beside itself lands there.
    return RunPell2(dir, args, kSteppedRun, dir / fs::path(PELL2_EXE).filename());
}

// A page of the documentation with each run of spaces and line breaks made
// one space, so that a command broken over two lines reads as one.
std::string DocText(const fs::path& page) {
    const std::string raw = ReadWholeFile(page);
    std::string text;
    for (char c : raw) {
        const bool space = c == ' ' || c == '\n';
        if (!space || (!text.empty() && text.back() != ' ')) text += space ? ' ' : c;
    }
    return text;
}

std::string ReadmeText() { return DocText(fs::path(PELL2_SOURCE_DIR) / "README.md"); }

// The README and every page of docs/, one after another.
std::string AllDocsText() {
    std::string text = ReadmeText();
    std::vector<fs::path> pages;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(PELL2_SOURCE_DIR) / "docs"))
        if (e.path().extension() == ".md") pages.push_back(e.path());
    std::sort(pages.begin(), pages.end());
    for (const fs::path& page : pages) text += " " + DocText(page);
    return text;
}

// The targets that the Makefile's run recipe builds (after --target).
std::set<std::string> MakeRunTargets() {
    std::istringstream makefile(ReadWholeFile(fs::path(PELL2_SOURCE_DIR) / "Makefile"));
    std::set<std::string> targets;
    bool in_run = false;
    for (std::string line; std::getline(makefile, line);) {
        if (line.rfind("run:", 0) == 0) in_run = true;
        else if (in_run && (line.empty() || line[0] != '\t')) break;
        const size_t at = line.find("--target ");
        if (!in_run || at == std::string::npos) continue;
        std::istringstream words(line.substr(at + 9));
        for (std::string w; words >> w;) targets.insert(w);
    }
    return targets;
}

std::string LoadedLevel(const fs::path& dir) {
    const std::string log = ReadWholeFile(dir / "pell2.log");
    const size_t at = log.find("Loading level '");
    return at == std::string::npos ? "" : log.substr(at, log.find('\r', at) - at);
}

// make run ARGS=Demo4 plays at once; Demo2 is one of the names the game keeps
// for its own levels, which start at once only with -RECORD.
TEST(ReadmeCommandLines, LevelNamesStartAtOnceUnlessTheGameKeepsThemWithoutRecord) {
    const struct {
        const char* args;
        const char* level; // null when the game starts as usual
    } cases[] = {{"Demo4", "(DEMO4.W7L)"}, {"Demo2", nullptr}, {"Demo2 -RECORD", "(DEMO2.W7L)"}};
    fs::path dir;
    for (const auto& c : cases) {
        dir = PrepareProcessFolder("readme_level");
        // A level that plays: the README's own example of a scripted run.
        const ProgramRun run = RunWithScript(dir, std::string(c.args) + " -nosound",
                                             c.level ? "screen PLAY\nwait 100\nquit\n" : "screen FILM\nquit\n");
        EXPECT_EQ(run.exit_code, 0) << c.args << "\n" << run.stderr_text;
        const std::string level = LoadedLevel(dir);
        if (c.level) {
            EXPECT_TRUE(Contains(level, c.level)) << c.args << ": " << level;
            // The terminal says so too.
            EXPECT_TRUE(Contains(run.stdout_text, "Pell Hobblefoot 2: level '")) << c.args << ": " << run.stdout_text;
            EXPECT_TRUE(Contains(run.stdout_text, std::string(c.level) + " starts\n")) << c.args << ": " << run.stdout_text;
        } else {
            EXPECT_EQ(level, "") << c.args;
        }
    }

    // The macro the -RECORD run (the last) wrote, described and played back.
    const ToolRun info = RunTool({"macro-info", (dir / "DEMO2.W7M").string()});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_TRUE(Contains(info.out, "level: \"DEMO2.W7L\"\n")) << info.out;
    const ToolRun play = RunSim({"run", "--play", (dir / "DEMO2.W7M").string(), "--data", dir.string()});
    EXPECT_EQ(play.code, 0) << play.out << play.err;
    EXPECT_TRUE(Contains(play.out, "***gameloop ended after ")) << play.out;
}

// The credits run after the main menu's quit, not after the window is closed.
TEST(ReadmeCommandLines, TheCreditsFollowTheMenusQuitOnly) {
    const std::string to_menu = "screen FILM\nkey Esc\nkey Esc\nscreen TITLE\nkey Enter\nscreen MAIN_MENU\n";
    const struct {
        const char* name;
        std::string script;
        bool credits;
    } cases[] = {{"menu quit", to_menu + "key Esc\nkey Enter\nscreen CREDITS\nwait 20\nkey Enter\n", true},
                 {"window closed", to_menu + "close\nwait 50\n", false}};
    for (const auto& c : cases) {
        const fs::path dir = PrepareProcessFolder("readme_credits");
        const ProgramRun run = RunWithScript(dir, "-nosound", c.script);
        EXPECT_EQ(run.exit_code, 0) << c.name << "\n" << run.stderr_text;
        const std::string log = ReadWholeFile(dir / "pell2.log");
        EXPECT_TRUE(Contains(log, "TEST: screen MAIN_MENU")) << c.name;
        EXPECT_TRUE(Contains(run.stdout_text, "Pell Hobblefoot 2: the main menu is up\n")) << c.name;
        EXPECT_EQ(Contains(log, "TEST: screen CREDITS"), c.credits) << c.name << "\n" << log;
    }
}

// Left alone, the menu plays its cycle one item at a time with the title
// between items, in the README's order: two demos, the logo show, the
// "Intro" film, the high scores, the "Logo" film, the demos again.
TEST(ReadmeCommandLines, TheIdleMenuPlaysItsCycleInTheOrderTheReadmeGives) {
    const fs::path dir = PrepareProcessFolder("readme_idle");
    // One short demo of two seconds in place of the set's: the cycle takes it twice.
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".W7M") fs::remove(e.path());
    // The recording lands in the working folder, as the game's beside itself.
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    const ToolRun record = RunSim({"run", (dir / "Demo1.w7l").string(), "--ticks", "140", "--record", "--data", dir.string()});
    fs::current_path(previous);
    ASSERT_EQ(record.code, 0) << record.out << record.err;
    ASSERT_TRUE(fs::exists(dir / "DEMO1.W7M"));
    // A 320 x 200 screen: the order is the same, the frames cheaper.
    std::string error;
    fs::create_directories(dir / "config" / "pell2");
    const std::string store = "[HKEY_CURRENT_USER\\Software\\Vorn Blastware\\Pell Hobblefoot 2\\1.23\\VideoSize]\n"
                              "\"Width\"=hex:40,01,00,00\n\"Height\"=hex:c8,00,00,00\n";
    ASSERT_TRUE(WriteFileBytes((dir / "config" / "pell2" / "user.reg").string(), Bytes(store.begin(), store.end()), &error))
        << error;
    const std::vector<std::string> cycle = {"ATTRACT", "LOADING", "ATTRACT", "LOADING", "ATTRACT", "LOGO",
                                            "ATTRACT", "FILM",    "ATTRACT", "HISCORES", "ATTRACT", "FILM",
                                            "ATTRACT", "LOADING"};
    // No key is pressed: the script only watches the screens go by and
    // closes the window once the cycle has come round to the demos again
    // (or the time runs out when it does not).
    std::string script;
    for (const std::string& screen : cycle) script += "screen " + screen + "\n";
    script += "quit\n";
    ASSERT_TRUE(WriteFileBytes((dir / "s.txt").string(), Bytes(script.begin(), script.end()), &error)) << error;
    const ProgramRun run = RunPell2(dir, "-nosound", "PELL2_TEST_CLOCK=step:15 PELL2_TEST_EXIT_AFTER_MS=330000 PELL2_TEST_SCRIPT=s.txt",
                                    dir / fs::path(PELL2_EXE).filename());
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    const std::string log = ReadWholeFile(dir / "pell2.log");
    std::vector<std::string> items;
    const std::string mark = "TEST: screen ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        const size_t begin = at + mark.size();
        const std::string screen = log.substr(begin, log.find_first_of("\r\n", begin) - begin);
        // The start-up films and logo show come before the first menu.
        if (screen == "ATTRACT" || (!items.empty() && items.back() == "ATTRACT")) items.push_back(screen);
    }
    ASSERT_GE(items.size(), cycle.size()) << log;
    // The menu came back after each item; the terminal heard of it once.
    const std::string up = "Pell Hobblefoot 2: the main menu is up\n";
    const size_t first = run.stdout_text.find(up);
    EXPECT_NE(first, std::string::npos) << run.stdout_text;
    EXPECT_EQ(run.stdout_text.find(up, first + 1), std::string::npos) << run.stdout_text;
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + static_cast<ptrdiff_t>(cycle.size())), cycle);
}

// Started from another folder the game finds its data beside itself, logs
// in the folder it was started in, and plays from its own folder.
TEST(ReadmeCommandLines, StartedElsewhereItPlaysFromItsOwnFolder) {
    const fs::path game = PrepareProcessFolder("readme_game");
    const fs::path elsewhere = FreshFolder("readme_elsewhere");
    std::string error;
    const std::string script = "screen PLAY\nwait 20\nquit\n";
    ASSERT_TRUE(WriteFileBytes((elsewhere / "s.txt").string(), Bytes(script.begin(), script.end()), &error));
    const std::string command = "cd '" + elsewhere.string() +
                                "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME='" +
                                (game / "config").string() + "' XDG_RUNTIME_DIR='" + (game / "run").string() +
                                "' PELL2_TEST_CLOCK=step:15 PELL2_TEST_EXIT_AFTER_MS=600000 PELL2_TEST_SCRIPT='" +
                                (elsewhere / "s.txt").string() + "' '" +
                                (game / fs::path(PELL2_EXE).filename()).string() + "' Demo4 -nosound 2> stderr.txt";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(Contains(ReadWholeFile(elsewhere / "stderr.txt"), "Data files are missing."));
    EXPECT_TRUE(Contains(ReadWholeFile(elsewhere / "pell2.log"), "Loading level 'Demo Woods' (DEMO4.W7L)"));
    EXPECT_TRUE(fs::exists(game / "PELL2.CFG")) << "the settings go beside the program";
}

// -SERVER needs a mode, which names its level, or a level name; alone it ends
// with the level's message.
TEST(ReadmeCommandLinesFixedPorts, AServerNeedsAModeOrALevelName) {
    const struct {
        const char* args;
        int exit_code;
        const char* logged;
    } cases[] = {{"-SERVER -BATTLE", 0, "Loading level 'Demo Battle' (BATTLE1.W7L)"},
                 {"-SERVER -COOP Demo4", 0, "Loading level 'Demo Woods' (DEMO4.W7L)"},
                 {"-SERVER", 4, "Could not find level file or tileset for level \"\"."}};
    for (const auto& c : cases) {
        const fs::path dir = PrepareProcessFolder("readme_server");
        const ProgramRun run = RunWithScript(dir, std::string(c.args) + " -nosound", "wait 100\nquit\n");
        EXPECT_EQ(run.exit_code, c.exit_code) << c.args << "\n" << run.stderr_text;
        const std::string log = ReadWholeFile(dir / "pell2.log");
        EXPECT_TRUE(Contains(log, "Computer is SERVER")) << c.args;
        EXPECT_TRUE(Contains(log, c.logged)) << c.args << "\n" << log;
    }
}

// The programs the README calls are ones that make run builds (a newcomer has
// run nothing else), and every w7tool or pell2-sim command that it or a page
// of docs/ names is one the tool has.
TEST(ReadmeCommandLines, MakeRunBuildsTheToolsTheReadmeRunsAndTheyKnowItsCommands) {
    const std::string readme = ReadmeText();
    const std::set<std::string> built = MakeRunTargets();
    EXPECT_TRUE(built.count("pell2")) << "make run builds no game";
    for (const char* program : {"w7tool", "pell2-sim", "objsim", "menu_probe", "net_probe", "pell2-netdump",
                                "pell2-listserver", "platform_demo", "platform_modes"}) {
        const std::string name = program;
        if (Contains(readme, "`" + name + " ") || Contains(readme, "`./" + name + " ")) {
            EXPECT_TRUE(built.count(name)) << "the README calls " << name << ", which make run does not build";
        }
    }

    const std::regex command(R"(`(?:\./)?(w7tool|pell2-sim) ([a-z][a-z-]*))");
    const std::string docs = AllDocsText();
    int named = 0;
    for (std::sregex_iterator m(docs.begin(), docs.end(), command), end; m != end; ++m, ++named) {
        const std::string tool = (*m)[1], name = (*m)[2];
        bool known = name == "help";
        if (tool == "w7tool")
            for (size_t i = 0; i < w7tool_command_count; ++i) known = known || name == w7tool_commands[i].name;
        else
            for (size_t i = 0; i < sim_command_count; ++i) known = known || name == sim_commands[i].name;
        EXPECT_TRUE(known) << m->str() << ": " << tool << " has no command " << name;
    }
    EXPECT_GE(named, 10) << "the tool commands of the README and docs/ were not found";
}

// The demo replay, typed as the README writes it, in the folder it names:
// the game's own build folder, which holds pell2-sim and the demo data.
TEST(ReadmeCommandLines, TheDemoReplayRunsAsWrittenInTheGamesFolder) {
    const std::string typed = "./pell2-sim run --play EPMEAD.W7M";
    ASSERT_TRUE(Contains(ReadmeText(), "`" + typed + "`"));
    const fs::path game = fs::path(PELL2_EXE).parent_path();
    ASSERT_EQ(fs::path(PELL2_SIM_EXE).parent_path(), game) << "pell2-sim is not built beside the game";
    const fs::path out = FreshFolder("readme_replay") / "out.txt";
    const std::string line = "cd '" + game.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + typed +
                             " > '" + out.string() + "' 2>&1";
    const int status = std::system(line.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ReadWholeFile(out);
    EXPECT_TRUE(Contains(ReadWholeFile(out), "***gameloop ended after ")) << ReadWholeFile(out);
}

} // namespace

/*
 * Runs the simulator's template, help and setup commands in-process through RunSim and checks
 * their exit codes, output and errors. The setup tests write a small level, tileset and animation
 * library to a scratch folder, then start games on them in several modes. Game tables and globals
 * are shared by the whole process, so some tests set or restore them and check that a run leaves
 * them as it found them.
 */
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/level_files.h"
#include "tests/support/run_sim.h"
#include "tests/support/work_folder.h"
#include "tools/sim/sim.h"

namespace {

// Positions and speeds are 16.16 fixed point, so speed_x=0x10000 is one pixel a tick. Fields that
// are zero are left out, except that proc is still printed as 0 for an object without a behaviour.
TEST(Pell2SimTemplate, PrintsTheNonZeroFieldsWithNamesAndAnimations) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"template", "117"},
         "proc=TurtleBehaviour speed_x=0x10000 anim=TURTLE+7 anim_set=99 kill_anim=AMMO+81 energy=1 kind=0x38 "
         "points=100\n"},
        {{"template", "224"}, "proc=0\n"},
        {{"template", "21"},
         "proc=SmokeRingBehaviour speed_x=0x10000 speed_y=-0x8000 accel_y=-0x100 anim=CATERPIL+6 anim_set=20 "
         "hit_mode=1 kind=0x8\n"},
        {{"template", "1"},
         "proc=ShotBehaviour speed_x=0x60000 accel_x=0x2000 anim=AMMO+17 kill_anim=AMMO+80 light_type=2 kind=0x1 "
         "strength=1 special=AMMO+21 aux4=1 shot_lifetime=35\n"},
        {{"template", "199", "--difficulty", "2"},
         "proc=BromBehaviour anim=BROM+0 anim_set=14 kill_anim=AMMO+80 hit_mode=3 energy=124 kind=0x38 points=4000\n"},
        {{"template", "42"}, "proc=VineBehaviour anim=VINE+0 anim_set=102 hit_mode=1 kind=0x8 direction=1\n"},
    };
    // The expected text for object 117 has no aux5, so this change to the live table must neither
    // show up in the output nor be undone by the command.
    ObjectTypeTable[117].aux5 = 1234;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        ToolRun run = RunSim(c.args);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
    // The game's own table is left as it was.
    EXPECT_EQ(ObjectTypeTable[117].aux5, 1234);
    // The table is shared with the other tests in this process, so the value is put back.
    ObjectTypeTable[117].aux5 = 0;
}

TEST(Pell2SimTemplate, RefusesBadArguments) {
    // The first entry spells out its type so that the element type of the braced list can be
    // deduced; the others then convert to it. 256 and -1 lie just outside the object numbers 0 to
    // 255.
    for (std::vector<std::string> args : {std::vector<std::string>{"template"}, {"template", "256"},
                                          {"template", "-1"}, {"template", "1", "2"}, {"template", "x"},
                                          {"template", "1", "--difficulty", "3"}}) {
        ToolRun run = RunSim(args);
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find("usage: pell2-sim template"), std::string::npos);
    }
    ToolRun unknown = RunSim({"fly"});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.err.find("unknown command 'fly'"), std::string::npos);
    EXPECT_EQ(RunSim({"help"}).code, 0);
}

// The command list is one line a command; a command's help names every
// option of its usage in a row of its own, and no line passes 100 columns.
TEST(Pell2SimHelp, OneLineACommandAndEveryOptionUnderItsOwnHelp) {
    // A newline ends a line and does not start another, so text ending in one yields no empty last
    // entry. Without a closing newline, end is npos and substr takes the rest of the text.
    const auto lines = [](const std::string& text) {
        std::vector<std::string> v;
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            v.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return v;
    };
    const ToolRun list = RunSim({"help"});
    const std::vector<std::string> list_lines = lines(list.out);
    // One heading line comes before the commands. The count has to stop the test when wrong,
    // because the loop below indexes list_lines by command.
    ASSERT_EQ(list_lines.size(), 1 + sim_command_count) << list.out;
    for (size_t i = 0; i < sim_command_count; ++i) {
        // rfind with position 0 tests only the start of the line. The space after the name keeps a
        // command from matching a longer name that begins with it.
        EXPECT_EQ(list_lines[1 + i].rfind(std::string("  ") + sim_commands[i].name + " ", 0), 0u) << list.out;
        EXPECT_LE(list_lines[1 + i].size(), 100u) << list_lines[1 + i];
    }
    for (size_t i = 0; i < sim_command_count; ++i) {
        const SimCommand& c = sim_commands[i];
        SCOPED_TRACE(c.name);
        const ToolRun help = RunSim({"help", c.name});
        ASSERT_EQ(help.code, 0) << help.err;
        for (const std::string& line : lines(help.out)) EXPECT_LE(line.size(), 100u) << line;
        // Every --option of the full usage starts a row of the option list.
        const std::string usage = c.usage;
        // Each option runs from its two dashes to the next space or closing bracket, and the
        // search resumes two characters on so that it does not find the same dashes again.
        for (size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 2)) {
            const std::string option = usage.substr(at, usage.find_first_of(" ]", at) - at);
            // An option counts as listed when it starts a row or follows a comma in one, as a
            // second spelling would.
            bool listed = false;
            for (const std::string& line : lines(help.out))
                listed = listed || line.rfind("  " + option, 0) == 0 || line.find(", " + option) != std::string::npos;
            // Commands that declare no options have no list to look in, so they pass.
            EXPECT_TRUE(listed || c.option_count == 0) << option << "\n" << help.out;
        }
    }
    const ToolRun bad = RunSim({"help", "fly"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("unknown command 'fly'"), std::string::npos) << bad.err;
    // An error names the short usage and where the rest is.
    const ToolRun no_level = RunSim({"run"});
    EXPECT_EQ(no_level.code, 2);
    EXPECT_NE(no_level.err.find("usage: pell2-sim run <level.w7l> [options]; pell2-sim help run"), std::string::npos)
        << no_level.err;
}

} // namespace

// --- setup ----------------------------------------------------------------------------------------

namespace {

// A level of 64 x 48 tiles and its tileset written by our own writers, and a
// small animation library, in a scratch folder.
class Pell2SimSetup : public ::testing::Test {
protected:
    // Builds the files the tests share: one animation set of 90 animations, each a single 4 x 4
    // frame in colour 7, and the tileset that every written level names. A failed assertion here
    // keeps the test body from running.
    void SetUp() override {
        AnimLibrarySource source;
        for (int a = 0; a < 90; ++a) {
            AnimSource anim;
            AnimFrameSource frame;
            frame.width = frame.height = 4;
            Bytes pixels(16, 7);
            frame.image = EncodeSpriteImage(pixels.data(), 4, 4, 0, false);
            frame.mask = BuildFrameMask(pixels.data(), 4, 4, 0);
            anim.frames.push_back(frame);
            source.sets[0].animations.push_back(anim);
        }
        Bytes library;
        std::string error;
        ASSERT_TRUE(BuildAnimationLibrary(source, &library, &error)) << error;
        folder_.Write("Test.w7a", library);
        folder_.Write("Tiles.w7t", BuildTileset(SmallTileset()));
    }

    // Writes the level holding the events (column, row, word).
    void WriteLevel(const std::vector<std::tuple<int, int, uint32_t>>& events) {
        // The layer has a size but no rows of tiles, so only the events matter to these tests. The
        // words are written in decimal here, while the dump prints them in hexadecimal.
        std::string text = "tileset Tiles.w7t\nlayer 3 64 48\n";
        for (const auto& [column, row, word] : events)
            text += "event " + std::to_string(column) + " " + std::to_string(row) + " " + std::to_string(word) + "\n";
        folder_.Write("Level.w7l", BuildLevel(ParsedLevel(text)));
    }

    static ToolRun Setup(std::vector<std::string> args) {
        // The prefix goes in front, so a test passes only the options it varies. Level.w7l must
        // have been written by WriteLevel first.
        args.insert(args.begin(), {"setup", "Level.w7l", "--anims", "Test.w7a"});
        return RunSim(args);
    }

    static bool HasLine(const std::string& out, const std::string& line) {
        // Newlines on both sides make this match whole lines only, so "objects 1" does not match
        // "objects 12"; the one put in front lets the first line match too.
        return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
    }

    ScopedWorkFolder folder_{"pell2_sim_setup"};
};

// Event 108 is the bat and event 31 the start. In battle the bat is erased from the event map
// before anything spawns, hence no objects, while the start's word stays untouched.
TEST_F(Pell2SimSetup, NetworkGamesDropTheObjectsThatDoNotWorkOverTheNetwork) {
    WriteLevel({{5, 6, 108}, {9, 9, 31}});
    ToolRun battle = Setup({"--mode", "battle", "--net", "server", "--dump-events"});
    ASSERT_EQ(battle.code, 0) << battle.err;
    EXPECT_TRUE(HasLine(battle.out, "log: Object 108 illegal in multiplayer game")) << battle.out;
    EXPECT_EQ(battle.out.find("event 5 6 "), std::string::npos) << battle.out;
    EXPECT_TRUE(HasLine(battle.out, "event 9 9 0x0000001F")) << battle.out;
    EXPECT_TRUE(HasLine(battle.out, "objects 0")) << battle.out;

    // Cooperative: the bat stays, and the whole level is live at once.
    ToolRun coop = Setup({"--mode", "coop", "--net", "server", "--dump-events"});
    ASSERT_EQ(coop.code, 0) << coop.err;
    EXPECT_EQ(coop.out.find("illegal"), std::string::npos) << coop.out;
    // 108 is 0x6C, and the added 0x800 marks an event whose object is live.
    EXPECT_TRUE(HasLine(coop.out, "event 5 6 0x0000086C")) << coop.out;
    EXPECT_TRUE(HasLine(coop.out, "objects 1")) << coop.out;
    // The one start, a top-left corner and less than half a pixel.
    EXPECT_NE(coop.out.find("player 0 x=0x0120"), std::string::npos) << coop.out;
}

TEST_F(Pell2SimSetup, ALevelWithoutStartsKeepsTheFallbackPosition) {
    WriteLevel({{5, 6, 108}});
    ToolRun run = Setup({});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(HasLine(run.out, "log: WARNING: No Start positions found!")) << run.out;
    // In 16.16 fixed point this is x = 160 and y = -32 pixels, above the top of the level.
    EXPECT_TRUE(HasLine(run.out, "player 0 x=0x00A00000 y=0xFFE00000")) << run.out;

    // A random start is what a network game needs: there the level cannot be played.
    // The run starts on a machine in no game (an earlier test may have left another mode).
    game_mode = kSinglePlayerMode;
    MultiplayerConnection = 0;
    // CatchFatal hands back the text of the fatal error and lets the test go on, so the checks
    // below can see what the aborted run left behind.
    EXPECT_EQ(CatchFatal([] { Setup({"--mode", "battle", "--net", "client"}); }),
              "No Start positions found!\n\nThis is an internal error and cannot be solved.");
    // Everything the run set up went with it.
    EXPECT_FALSE(memPoolExists());
    // The run asked for a battle as a client, so zeros here show that the mode and connection from
    // before it were put back.
    EXPECT_EQ(MultiplayerConnection, 0);
    EXPECT_EQ(game_mode, 0);
    EXPECT_EQ(players[0].active, 0);
}

TEST_F(Pell2SimSetup, OnePlayerActivatesTheWindowAroundItsStart) {
    // Bats every fourth tile, and on the rows and columns either side of the window's edges.
    std::vector<std::tuple<int, int, uint32_t>> events = {{30, 20, 29}};
    // A set, because the loops below overlap: tile 9, 41 comes from both the column and the row
    // loop and must be one event and count once. None of them produces 30, 20, so the start is not
    // overwritten.
    std::set<std::pair<int, int>> tiles;
    for (int c = 0; c < 64; c += 4)
        for (int r = 0; r < 48; r += 4) tiles.insert({c, r});
    for (int c : {9, 10, 50, 51})
        for (int r = 1; r < 48; r += 8) tiles.insert({c, r});
    for (int r : {40, 41})
        for (int c = 1; c < 64; c += 8) tiles.insert({c, r});
    for (const auto& [c, r] : tiles) events.push_back({c, r, 108});
    WriteLevel(events);

    ToolRun run = Setup({"--dump-events"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The start at column 30, row 20 is 30 * 32 = 960 = 0x3C0 and 20 * 32 = 640 = 0x280 pixels.
    EXPECT_TRUE(HasLine(run.out, "player 0 x=0x03C00000 y=0x02800000")) << run.out;
    int spawned = 0;
    for (const auto& [c, r] : tiles) {
        // The window reaches 20 tiles each way from the start: columns 10 to 50 and rows 0 to 40.
        // Its upper edge is the top of the level, so no lower limit on r is needed.
        const bool inside = c >= 10 && c <= 50 && r <= 40;
        char line[64];
        // Bats inside carry the live mark 0x800, and those outside keep their plain word.
        snprintf(line, sizeof line, "event %d %d 0x%08X", c, r, inside ? 0x86Cu : 0x6Cu);
        EXPECT_TRUE(HasLine(run.out, line)) << line;
        spawned += inside;
    }
    // The total catches objects spawned without a matching event, which the line by line checks
    // would miss.
    EXPECT_TRUE(HasLine(run.out, "objects " + std::to_string(spawned))) << run.out;
}

TEST_F(Pell2SimSetup, TheDemoLevelsStart) {
    // The demo data lies beside the programs; its library is found there.
    for (const char* level : {"Demo1.w7l", "Demo2.w7l"}) {
        SCOPED_TRACE(level);
        std::filesystem::path demo = std::filesystem::path(PELL2_EXE).parent_path() / level;
        ToolRun run = RunSim({"setup", demo.string(), "--difficulty", "2"});
        ASSERT_EQ(run.code, 0) << run.err;
        // A printed player and no warning together mean that the level loaded and a start position
        // was found in it.
        EXPECT_NE(run.out.find("player 0 x="), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("WARNING"), std::string::npos) << run.out;
    }
}

TEST_F(Pell2SimSetup, RefusesWhatItCannotRun) {
    // Leaves a valid level in the folder, so the case with the missing library fails on the
    // library alone.
    WriteLevel({});
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    // Code 2 is for a command line that cannot be understood, code 1 for files that cannot be
    // loaded. The missing level is paired with a good library for the same reason: just one thing
    // is wrong in each case.
    const Case cases[] = {
        {{"setup"}, 2, "no level named"},
        {{"setup", "Level.w7l", "--mode", "chess"}, 2, "unknown game mode 'chess'"},
        {{"setup", "Level.w7l", "--net", "peer"}, 2, "--net takes server or client, not 'peer'"},
        {{"setup", "Level.w7l", "--players", "33"}, 2, "--players takes 1 to 32, not '33'"},
        {{"setup", "Level.w7l", "--difficulty"}, 2, "--difficulty needs 0, 1 or 2"},
        {{"setup", "Level.w7l", "Other.w7l"}, 2, "unexpected argument 'Other.w7l'"},
        {{"setup", "Missing.w7l", "--anims", "Test.w7a"}, 1, "Missing.w7l: cannot load the level (File not found)"},
        {{"setup", "Level.w7l", "--anims", "None.w7a"}, 1, "cannot read the animation library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        ToolRun run = RunSim(c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    // The refused runs, including those that failed while loading, must leave no memory pool
    // behind for the next run.
    EXPECT_FALSE(memPoolExists());
}

} // namespace

// The game options of the command line: what each line sets up, the server
// shortcut file and -CONNECT, the level named at the end, and the
// single-instance lock that ends the option parsing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "net/net.h"
#include "net/net_records.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/run_program.h"
#include "tests/support/work_folder.h"

namespace {

namespace fs = std::filesystem;

// Feeds whole command lines to the parser and compares the globals, the log lines and the leftover
// text with what each line should give. Most tests go through Run, which puts the globals back to
// known values, parses inside the test process and releases the lock again, so the cases of a
// table do not affect each other. Log lines arrive here through a sink that SetUp installs. The
// last test starts the real program instead, because there the process itself has to end.
std::vector<std::string> log_lines;

std::string Text(size_t n, char c) { return std::string(n, c); }
Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Each line runs in a folder holding a palette library, level files and
// shortcut files, with the lock kept there and released after the run.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateMemoryPool();
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        had_runtime_ = runtime != nullptr;
        if (runtime) saved_runtime_ = runtime;
        // The single-instance lock is kept in this folder, so a game running on the same desktop
        // cannot disturb the tests.
        setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
        Bytes library;
        std::string error;
        // Every palette byte is 0x11, while ResetGlobals fills the palette with 0xAB, so one
        // colour value tells whether the parser loaded it.
        ASSERT_TRUE(BuildDataLibrary({{"Std.Palette", Bytes(1024, 0x11)}}, {}, &library, &error)) << error;
        folder_.Write(kDataLibraryName, library);
        // The names mix upper and lower case on purpose: the parser puts names in upper case and
        // must still find these files.
        folder_.Write("MYLEVEL.W7L", Bytes(16, 1));
        folder_.Write("my.w7l.bak", Bytes(16, 1));
        // Without this file, the case that refuses a plain "battle1" would pass merely because the
        // level is missing.
        folder_.Write("Battle1.w7l", Bytes(16, 1));
        folder_.Write("Server.w7i", BytesOf("192.168.1.2:7000\r\nname of the server\r\n"));
        folder_.Write("noport.w7i", BytesOf("10.1.2.3"));
        folder_.Write("bad.w7i", BytesOf("10.1.2"));
        // The address text has 10 characters, so these two files are 511 and 512 bytes long. The
        // first is accepted and the second is ignored, which pins the size limit from both sides.
        folder_.Write("at511.w7i", BytesOf("1.2.3.4:99" + Text(501, ' ')));
        folder_.Write("at512.w7i", BytesOf("1.2.3.4:99" + Text(502, ' ')));
        log_lines.clear();
        SetSpyLineSink([](const char* line) { log_lines.push_back(line); });
    }
    void TearDown() override {
        // The sink goes first, so nothing logged by the later steps of the teardown is collected.
        SetSpyLineSink(nullptr);
        ResetGlobals();
        CloseDataLibrary();
        DestroyMemoryPool();
        if (had_runtime_) setenv("XDG_RUNTIME_DIR", saved_runtime_.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }

    // Several values, such as a score limit of 77 and a cheat mode of 3, are unlike what the
    // parser sets, so an untouched global can be told from a written one. max_players is not reset
    // here: the tables expect 16 without an option, so the parser itself must set it on each run.
    static void ResetGlobals() {
        max_cache_sections = 512;
        triple_buffering = 1;
        level_exit_code = 0;
        is_server = 0;
        is_client = 0;
        local_player_count = 1;
        game_player_count = 0;
        game_mode = kSinglePlayerMode;
        cheat_mode = 3;
        recording_macro = 0;
        direct_level = 0;
        level_state.score_limit = 77;
        level_state.difficulty = 1;
        level_state.current_level_file[0] = 0;
        server_address = {};
        chosen_server = {};
        server_selected = -1;
        memset(game_palette, 0xAB, sizeof game_palette);
    }

    void Run(const std::string& line) {
        ResetGlobals();
        log_lines.clear();
        CutPlatformSwitches(line.c_str());
        ParseCommandLine();
        // The leftover text has to be copied before FreeCommandLine releases it.
        left_ = command_line ? command_line : "";
        FreeCommandLine();
        ResetPlatformSwitches();
        // Each run takes the lock anew, so it must be given back before the next line is parsed.
        ReleaseSingleInstanceLock();
    }

    // The whole line must match, not just a part of it.
    bool Logged(const std::string& text) const {
        for (const std::string& l : log_lines)
            if (l == text) return true;
        return false;
    }

    FatalCatcher catcher_;
    ScopedWorkFolder folder_{"command_line"};
    std::string saved_runtime_;
    bool had_runtime_ = false;
    std::string left_;
};

TEST_F(CommandLineTest, LinesSetModePlayersLimitsAndLevel) {
    // The defaults are what a line gives when none of its options changes anything, so a case
    // names only the fields that differ.
    struct Case {
        const char* line;
        int32_t mode = 0;
        int32_t difficulty = 1;
        int32_t players = 1;
        int32_t local = 1;
        int32_t max = 16;
        int32_t score = 77;
        const char* level = "";
        int32_t direct = 0;
        int32_t code = 0;
        int32_t cheat = -1; // -1: 0 with a direct start, else unchanged
    } cases[] = {
        {.line = "-player 3 -battle", .mode = kBattleMode, .players = 3, .local = 3},
        {.line = "-PLAYER 3 -BATTLE -SERVER", .mode = kBattleMode, .players = 3, .local = 3, .score = 5,
         .level = "BATTLE1.W7L", .code = 9},
        // Only spaces left over by the cut options name no level.
        {.line = "-server -hard -battle", .mode = kBattleMode, .difficulty = 2, .score = 5, .level = "BATTLE1.W7L",
         .code = 9},
        {.line = "-server -treasure", .mode = kTreasureHuntMode, .score = 5, .level = "TREASUR1.W7L", .code = 9},
        {.line = "-capture -server -race", .mode = kRaceMode, .score = 5, .level = "-CAPTURE.W7L", .code = 9},
        {.line = "-player"},
        {.line = "-player 0"},
        {.line = "-player 9", .players = 4, .local = 4},
        {.line = "-player -3"},
        {.line = "-player   2   -coop", .mode = kCooperativeMode, .players = 2, .local = 2},
        {.line = "-player 99999999999999", .players = 4, .local = 4},
        {.line = "-coop -battle", .mode = kCooperativeMode}, // -BATTLE.W7L does not exist
        {.line = "-race -easy -hard", .mode = kRaceMode, .difficulty = 2},
        {.line = "-easy -medium", .difficulty = 1},
        {.line = "-EaSy", .difficulty = 0},
        {.line = "-maxplayers 1", .max = 2},
        {.line = "-maxplayers 99", .max = 32},
        {.line = "-maxplayers", .max = 2},
        {.line = "-counts 0", .score = 1},
        {.line = "-counts 500", .score = 100},
        {.line = "-counts -7 -server", .score = 1, .code = 9}, // -COUNTS is read after -SERVER
        {.line = "mylevel", .level = "MYLEVEL.W7L", .direct = 1},
        {.line = "-player 2 -hard MyLevel.w7l", .difficulty = 2, .players = 2, .local = 2, .level = "MYLEVEL.W7L",
         .direct = 1},
        {.line = "  my.w7l.bak  ", .level = "MY.W7L.BAK", .direct = 1},
        {.line = "battle1"}, // a built-in level needs -RECORD
        {.line = "-record -battle battle1", .mode = kBattleMode, .level = "BATTLE1.W7L", .direct = 1},
        // A server takes the level as a direct start would, then never starts it.
        {.line = "-server mylevel", .score = 5, .level = "MYLEVEL.W7L", .code = 9, .cheat = 0},
        {.line = "-server nosuch", .score = 5, .level = "NOSUCH.W7L", .code = 9},
        {.line = "-server abcdefghijklmnopqrstuvwxyz0", .score = 5, .level = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0.W7L",
         .code = 9},
        {.line = "-server -battle abcdefghijklmnopqrstuvwxyz01", .mode = kBattleMode, .score = 5, .code = 9},
        {.line = "-server abcdefghijklmnopqrstuvwxyz0.w7l", .score = 5, .level = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0.W7L",
         .code = 9},
        {.line = "-server x", .score = 5, .level = "X.W7L", .code = 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Run(c.line);
        // One mode option is taken and a second one stays behind as the level name. "-capture
        // -server -race" gives a race with the level -CAPTURE.W7L, although -capture comes first
        // in the line.
        EXPECT_EQ(game_mode, c.mode);
        EXPECT_EQ(level_state.difficulty, c.difficulty);
        // Counts are held between 1 and 4: 0 and -3 give 1, and both 9 and 99999999999999 give 4.
        EXPECT_EQ(game_player_count, c.players);
        EXPECT_EQ(local_player_count, c.local);
        // The limit is held between 2 and 32, and an option without a number counts as too low and
        // gives 2.
        EXPECT_EQ(max_players, c.max);
        // A server starts with 5 unless -COUNTS says otherwise. The count is held between 1 and
        // 100, so -7 gives 1 even beside -server.
        EXPECT_EQ(level_state.score_limit, c.score);
        // A name may have 31 characters with its extension. The 27 letters and digits of the
        // longest accepted case plus ".W7L" just fit; one more leaves the name empty, and the
        // server does not fall back to BATTLE1.W7L.
        EXPECT_STREQ(level_state.current_level_file, c.level);
        EXPECT_EQ(direct_level, c.direct);
        // An expected value in the case comes first. Without one, a direct start must have set 0
        // and any other line must have kept the 3 from ResetGlobals.
        EXPECT_EQ(cheat_mode, c.cheat >= 0 ? c.cheat : c.direct ? 0 : 3);
        EXPECT_EQ(level_exit_code, c.code);
        // Within this table the exit code 9 comes only from -server. Lines that connect to a
        // server give 9 as well, with is_server left at 0.
        EXPECT_EQ(is_server, c.code == 9 ? 1 : 0);
        EXPECT_EQ(is_client, 1);
        EXPECT_EQ(game_palette[0].red, 0x11) << "the standard palette is loaded";
        EXPECT_EQ(players[1].character, 85);
        EXPECT_EQ(players[2].character, 54);
    }
}

TEST_F(CommandLineTest, OptionsAreCutInAnyCaseAndTheLastCacheLimitInOrderWins) {
    // The order meant here is the parser's own, not that of the line: 8 wins over 128 when written
    // last, and 2 wins over 32 when written first.
    struct Case {
        const char* line;
        uint32_t sections;
        uint8_t triple;
        int32_t recording;
        const char* left;
    } cases[] = {
        {"-maxcache32", 32, 1, 0, ""},
        {"-MAXCACHE128 -MAXCACHE8", 8, 1, 0, " "},
        {"-MAXCACHE2 -MAXCACHE32", 2, 1, 0, " "},
        {"Demo2 -NoTriple -coop", 512, 0, 0, "DEMO2  "},
        {"-player 2 -nofilter x", 512, 1, 0, " X"},
        {"-record Demo2", 512, 1, 1, " DEMO2"},
        {"Demo1 -RECORD -RECORD", 512, 1, 1, "DEMO1  -RECORD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Run(c.line);
        EXPECT_EQ(max_cache_sections, c.sections);
        EXPECT_EQ(triple_buffering, c.triple);
        EXPECT_EQ(recording_macro, c.recording);
        EXPECT_EQ(Logged("Macro Recording ON"), c.recording == 1);
        // Cutting an option leaves the spaces around it, so "Demo2 -NoTriple -coop" ends with two
        // of them. Only the first -RECORD is cut; the second remains as text.
        EXPECT_EQ(left_, c.left);
    }
}

// No defaults and no palette: only the lists and the lock.
TEST_F(CommandLineTest, AnEmptyLineSetsNothing) {
    // The steps of Run are repeated by hand, because Run would reset the values set below just
    // before parsing.
    ResetGlobals();
    game_mode = kRaceMode;
    level_state.difficulty = 0;
    // The parser sets 1 for recording and the reset gives 0, so a 7 that survives proves that
    // nothing was written.
    recording_macro = 7;
    CutPlatformSwitches("");
    ParseCommandLine();
    FreeCommandLine();
    ResetPlatformSwitches();
    ReleaseSingleInstanceLock();
    EXPECT_EQ(game_mode, kRaceMode);
    EXPECT_EQ(level_state.difficulty, 0);
    // Any line with text in the other tables brings this to at least 1, so the 0 shows that the
    // defaults were skipped too.
    EXPECT_EQ(game_player_count, 0);
    EXPECT_EQ(recording_macro, 7);
    EXPECT_EQ(game_palette[0].red, 0xAB);
    EXPECT_TRUE(log_lines.empty());
}

TEST_F(CommandLineTest, ServersComeFromShortcutFilesAndConnect) {
    struct Case {
        std::string line;
        uint32_t address; // 0: nothing set
        uint16_t port;
        std::string log;
    } cases[] = {
        {"-connect pell2://10.0.0.5", 0x0A000005, 10052, "Server specified on command line 10.0.0.5"},
        {"-CONNECT   10.0.0.5:2000 -player 2", 0x0A000005, 2000, "Server specified on command line 10.0.0.5"},
        {"-connect 1.2.3.256", 0x01020400, 10052, "Server specified on command line 1.2.4.0"},
        {"-connect 10.0.0", 0, 0, "-CONNECT: syntax error \"10.0.0\""},
        {"-connect pell2://x", 0, 0, "-CONNECT: syntax error \"X\""},
        {"-connect", 0, 0, "-CONNECT: syntax error \"\""},
        {"-w7i \"server.w7i\" -hard", 0xC0A80102, 7000,
         "Server 192.168.1.2 specified through .w7i file \"SERVER.W7I\""},
        {"-w7i \"noport.w7i", 0x0A010203, 10052, "Server 10.1.2.3 specified through .w7i file \"NOPORT.W7I\""},
        {"-w7i \"at511.w7i\"", 0x01020304, 99, "Server 1.2.3.4 specified through .w7i file \"AT511.W7I\""},
        {"-w7i \"at512.w7i\"", 0, 0, ""},
        {"-w7i \"missing.w7i\"", 0, 0, ""},
        {"-w7i \"bad.w7i\"", 0, 0, "-W7I: syntax error \"10.1.2\""},
        {"-w7i bad.w7i", 0, 0, ""}, // the name must be quoted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Run(c.line);
        // A case without a log text demands complete silence: a missing, too long or unquoted
        // shortcut file is passed over without a line. The message after << is built only on
        // failure, so front() is not called on an empty list.
        if (!c.log.empty()) EXPECT_TRUE(Logged(c.log)) << (log_lines.empty() ? "" : log_lines.back());
        else EXPECT_TRUE(log_lines.empty()) << log_lines.front();
        EXPECT_EQ(level_exit_code, c.address ? 9 : 0);
        EXPECT_EQ(server_address.family, c.address ? kNetFamilyIp : 0);
        EXPECT_EQ(server_address.ip.address, c.address);
        EXPECT_EQ(server_address.ip.port, c.port);
        EXPECT_EQ(chosen_server.state, c.address ? 1 : 0);
        // Index 0 means the address was also entered as the chosen server; -1 is the untouched
        // value from ResetGlobals.
        EXPECT_EQ(server_selected, c.address ? 0 : -1);
        EXPECT_EQ(direct_level, 0);
        EXPECT_STREQ(level_state.current_level_file, "");
        EXPECT_EQ(is_server, 0);
    }
}

// A level file named beside -CONNECT never starts: the network game does.
TEST_F(CommandLineTest, ANetworkStartNeverStartsALevelDirectly) {
    Run("-w7i \"server.w7i\"");
    // The shortcut option is not cut from the line as others are, only its closing quote is gone.
    // This leftover could be taken for a level name, which is what the test guards against.
    EXPECT_EQ(left_, "-W7I \"SERVER.W7I");
    EXPECT_EQ(direct_level, 0);
    // This is the very name the leftover text would give as a level. With the file present, only
    // the rule that a network start comes first can keep direct_level at 0.
    folder_.Write("-CONNECT 10.0.0.5.W7L", Bytes(4, 1));
    Run("-connect 10.0.0.5");
    EXPECT_EQ(level_exit_code, 9);
    EXPECT_EQ(direct_level, 0);
    EXPECT_STREQ(level_state.current_level_file, "");
}

TEST_F(CommandLineTest, AnOverlongLevelNameIsRefusedWithOneLine) {
    // The name has 336 characters, far more than a level name may have.
    Run("abcdefghijklmnopqrstuvwxyz0123456789" + Text(300, 'q'));
    EXPECT_STREQ(level_state.current_level_file, "");
    EXPECT_EQ(direct_level, 0);
    // An ASSERT is needed here, since the next line reads the first entry.
    ASSERT_EQ(log_lines.size(), 1u);
    EXPECT_NE(log_lines[0].find("too long"), std::string::npos) << log_lines[0];
}

TEST(ServerAddressText, ReadsAsTheCLibraryWould) {
    // The count is how many numbers were read before the text stopped fitting. Spaces are skipped
    // before a number but not before a dot or colon, so " : 5" ends the fourth case's neighbour at
    // 4 while ": 5" still gives 5. Values wrap to 32 bits: -4 is 0xFFFFFFFC and 4294967297 is 1.
    struct Case {
        const char* text;
        int32_t count;
        uint32_t values[5];
    } cases[] = {
        {"1.2.3.4:5", 5, {1, 2, 3, 4, 5}},
        {" 1. 2.+3.-4 : 5", 4, {1, 2, 3, 0xFFFFFFFC}},
        {"1.2.3.4: 5", 5, {1, 2, 3, 4, 5}},
        {"4294967297.0.0.0", 4, {1, 0, 0, 0}},
        {"1.2.3", 3, {1, 2, 3}},
        {"1..2.3.4", 1, {1}},
        {"", 0, {}},
        {"-", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t v[5] = {};
        EXPECT_EQ(ScanServerAddress(c.text, v), c.count);
        // Only the numbers that were read are compared; the count alone decides about the rest.
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(v[i], c.values[i]) << i;
    }
}

// A second copy of the game ends when the options have been read, saying why
// in a box (on stderr without a display) and in its log; a server does not
// take the lock.
TEST(ParseCommandLine, ASecondCopyEndsWithCodeOneAndSaysWhy) {
    const fs::path dir = FreshFolder("second_copy");
    const fs::path lock = dir / "Lock_Pell Hobblefoot 2";
    // The test plays the first copy by holding the lock itself. O_CLOEXEC keeps the started
    // programs from inheriting the descriptor.
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // A lock taken with flock belongs to this opening of the file, so the program's own attempt on
    // it must fail. LOCK_NB makes a lock held elsewhere fail the test at once instead of hanging
    // it.
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    const ProgramRun run = RunPell2(dir, "");
    EXPECT_EQ(run.exit_code, 1) << run.stderr_text;
    EXPECT_NE(run.stderr_text.find("Pell Hobblefoot 2 is already running on this desktop"), std::string::npos)
        << run.stderr_text;
    EXPECT_NE(run.stderr_text.find("-SERVER"), std::string::npos) << run.stderr_text;
    // The log is checked apart from stderr, because the player's message and the log line are
    // worded differently and only the log names the lock.
    const std::string log = ReadWholeFile(dir / "pell2.log");
    EXPECT_NE(log.find("Another copy of Pell Hobblefoot 2 is running on this desktop (it holds \"Lock_Pell "
                       "Hobblefoot 2\"): this copy ends"),
              std::string::npos)
        << log;
    // The lock is still held during this run, so an exit code of 0 shows that the server did not
    // need it. Closing the descriptor any earlier would make the check meaningless.
    const ProgramRun server = RunPell2(dir, "-server");
    EXPECT_EQ(server.exit_code, 0) << server.stderr_text;
    close(fd);
}

} // namespace

// The attract cycle's demos as the build ships them beside the program: each
// is what its script records today, plays back through the game loop to the
// tick it was recorded to with the recording's score and place, and shows
// purposeful play (a score, no life lost, most of the level crossed, short
// of the exit); and the program itself, left in its main menu, plays one to
// the same end. A change that breaks a demo fails here rather than in the
// attract cycle.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

#include "tests/support/pell2_processes.h"
#include "tests/support/run_sim.h"
#include "tests/support/work_folder.h"
#include "tools/demo/demo_macros.h"
#include "tools/writer.h"

namespace fs = std::filesystem;

namespace {

fs::path DemoData() { return fs::path(PELL2_EXE).parent_path(); }

constexpr const char* kWatch = "p0.x,p0.y,p0.score,p0.lives";

// How a pell2-sim run ended: its last tick's watched fields, its tick count
// and exit code.
struct RunEnd {
    long ticks = -1;
    int exit_code = -1;
    int64_t x = 0, y = 0, score = 0, lives = 0;
};

int64_t WatchedValue(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) return -1;
    return static_cast<int64_t>(strtoll(line.c_str() + at + name.size() + 2, nullptr, 0));
}

RunEnd ParseEnd(const std::string& out) {
    RunEnd end;
    std::string last_watch;
    size_t from = 0;
    while (from < out.size()) {
        const size_t eol = out.find('\n', from);
        const std::string line = out.substr(from, eol == std::string::npos ? std::string::npos : eol - from);
        if (line.rfind("t=", 0) == 0) last_watch = line;
        else if (line.rfind("ticks ", 0) == 0) end.ticks = strtol(line.c_str() + 6, nullptr, 10);
        else if (line.rfind("level_exit_code ", 0) == 0) end.exit_code = atoi(line.c_str() + 16);
        if (eol == std::string::npos) break;
        from = eol + 1;
    }
    end.x = WatchedValue(last_watch, "p0.x");
    end.y = WatchedValue(last_watch, "p0.y");
    end.score = WatchedValue(last_watch, "p0.score");
    end.lives = WatchedValue(last_watch, "p0.lives");
    return end;
}

Bytes FileBytes(const fs::path& path) {
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(ReadFileBytes(path.string(), &bytes, &error)) << error;
    return bytes;
}

uint32_t Le32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

class ShippedDemo : public ::testing::TestWithParam<DemoMacro> {};

TEST_P(ShippedDemo, IsItsScriptsRecordingAndPlaysBackToItsRecordedEnd) {
    const DemoMacro& m = GetParam();
    const fs::path shipped = DemoData() / m.macro;
    ASSERT_TRUE(fs::is_regular_file(shipped)) << shipped;

    // One player on the level, single-player mode, a word a tick.
    const Bytes file = FileBytes(shipped);
    ASSERT_GE(file.size(), 56u);
    EXPECT_EQ(strncasecmp(reinterpret_cast<const char*>(file.data() + 4), m.level, 32), 0);
    EXPECT_EQ(Le32(file, 40), 0u) << "game mode";
    EXPECT_EQ(Le32(file, 44), 1u) << "players";
    EXPECT_EQ(Le32(file, 52), static_cast<uint32_t>(m.ticks)) << "words";
    EXPECT_EQ(file.size(), 56u + 2u * static_cast<uint32_t>(m.ticks));
    // 30 to 60 seconds of play.
    EXPECT_GE(m.ticks, 30 * 70);
    EXPECT_LE(m.ticks, 60 * 70);

    ScopedWorkFolder folder(std::string("demo_macro_") + m.macro);
    const ToolRun recorded = RunSim({"run", (DemoData() / m.level).string(), "--data", DemoData().string(), "--ticks",
                                     std::to_string(m.ticks), "--record", "--input", m.input(), "--watch", kWatch});
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    EXPECT_TRUE(FileBytes(folder.path() / m.macro) == file) << "the shipped demo is not what its script records";

    const ToolRun played =
        RunSim({"run", "--play", shipped.string(), "--data", DemoData().string(), "--watch", kWatch});
    ASSERT_EQ(played.code, 0) << played.err;
    const RunEnd r = ParseEnd(recorded.out), p = ParseEnd(played.out);
    EXPECT_EQ(p.exit_code, 3) << "the playback did not run out of words";
    EXPECT_EQ(p.ticks, m.ticks);
    EXPECT_EQ(p.ticks, r.ticks);
    EXPECT_EQ(p.score, r.score);
    EXPECT_EQ(p.x, r.x);
    EXPECT_EQ(p.y, r.y);
    EXPECT_EQ(p.lives, r.lives);

    // Purposeful play: points gathered, no life lost, the level crossed.
    EXPECT_GE(p.score, m.least_score);
    EXPECT_GE(p.lives, 3);
    EXPECT_GE(p.x >> 21, m.reach_column);
}

std::string DemoName(const ::testing::TestParamInfo<DemoMacro>& info) {
    std::string name;
    for (const char* c = info.param.macro; *c && *c != '.'; ++c) name += *c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryDemo, ShippedDemo,
                         ::testing::ValuesIn(kDemoMacros, kDemoMacros + kDemoMacroCount), DemoName);

// Two episode levels and a level of the other set, each once.
TEST(ShippedDemos, ThreeDemosOnTheEpisodesAndAnotherLevel) {
    ASSERT_GE(kDemoMacroCount, 3u);
    int episodes = 0;
    for (size_t i = 0; i < kDemoMacroCount; ++i) {
        for (size_t k = 0; k < i; ++k) EXPECT_STRNE(kDemoMacros[i].level, kDemoMacros[k].level);
        episodes += strncasecmp(kDemoMacros[i].level, "EP", 2) == 0;
    }
    EXPECT_EQ(episodes, 2);
}

// Left alone in its main menu, the program starts its attract cycle and plays
// one of the demos to its end, its hero where pell2-sim's playback leaves it
// with the same gems: the attract cycle plays what was recorded. (The game
// loop finishes the ticks of the pass in which the words ran out, so the
// program may run a few ticks past the recording; each demo ends with its
// hero standing.)
TEST(ShippedDemos, TheMenuLeftAlonePlaysADemoToItsRecordedEnd) {
    const fs::path dir = PrepareProcessFolder("attract_demo");
    Pell2Process game;
    // Films and title skipped; the menu then waits for its 20 idle seconds.
    ASSERT_TRUE(game.Start(dir, {}, "screen FILM\nkey Esc\nkey Esc\nscreen TITLE\nkey Enter\n",
                           {"PELL2_TEST_CLOCK=step:15", "PELL2_TEST_EXIT_AFTER_MS=600000",
                            "PELL2_TEST_DUMP=" + (dir / "dump.txt").string()}));
    const bool ended = game.WaitForLog("***gameloop ended after ", 240000);
    game.Stop();
    const std::string log = game.Log();
    ASSERT_TRUE(ended) << log << game.Stderr();

    const size_t menu = log.find("TEST: screen MAIN_MENU"), attract = log.find("TEST: screen ATTRACT");
    ASSERT_NE(menu, std::string::npos) << log;
    ASSERT_NE(attract, std::string::npos) << log;
    EXPECT_LT(menu, attract);
    // The macro names its level in capitals.
    const DemoMacro* demo = nullptr;
    for (size_t i = 0; i < kDemoMacroCount; ++i) {
        std::string level = kDemoMacros[i].level;
        for (char& c : level) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        if (log.find(" (" + level + ")") != std::string::npos) demo = &kDemoMacros[i];
    }
    ASSERT_NE(demo, nullptr) << log;
    const long ticks = strtol(log.c_str() + log.find("***gameloop ended after ") + 24, nullptr, 10);
    EXPECT_GE(ticks, demo->ticks) << log;
    EXPECT_LT(ticks, demo->ticks + 16) << log;

    const std::string dump = ReadWholeFile(dir / "dump.txt");
    const size_t level_end = dump.find("dump level end\nplayer 0 ");
    ASSERT_NE(level_end, std::string::npos) << dump;
    int x = -1, y = -1, gems = -1;
    ASSERT_EQ(sscanf(dump.c_str() + level_end,
                     "dump level end\nplayer 0 active %*d client %*d x %d y %d energy %*d score %*d treasure %d", &x,
                     &y, &gems),
              3)
        << dump;
    const ToolRun played = RunSim({"run", "--play", (DemoData() / demo->macro).string(), "--data",
                                   DemoData().string(), "--watch", "p0.x,p0.y,p0.pickup_counts[1]"});
    ASSERT_EQ(played.code, 0) << played.err;
    const RunEnd p = ParseEnd(played.out);
    const size_t last = played.out.rfind("\nt=");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(gems, WatchedValue(played.out.substr(last + 1, played.out.find('\n', last + 1) - last - 1),
                                 "p0.pickup_counts[1]"));
    // Eight pixels a tick at most for the ticks past the recording (a knock-back).
    const int64_t slack = 8 * (ticks - demo->ticks);
    EXPECT_LE(std::abs(x - (p.x >> 16)), slack) << x << " against " << (p.x >> 16);
    EXPECT_LE(std::abs(y - (p.y >> 16)), slack) << y << " against " << (p.y >> 16);
}

} // namespace

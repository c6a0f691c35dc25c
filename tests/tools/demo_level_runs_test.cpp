// Every demo level played headless for 3000 ticks by a scripted player in
// each mode it is made for: the run ends cleanly, comes out the same twice,
// and a macro recorded of it plays back to the same game state. One test per
// level and mode, so that ctest runs them side by side.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_sim.h"
#include "tests/support/work_folder.h"
#include "tools/demo/demo_data.h"

namespace {

std::filesystem::path DemoData() { return std::filesystem::path(PELL2_EXE).parent_path(); }

struct LevelRun {
    const char* level;
    const char* mode;
    int players;
};

// Players run right, jump now and then, fire in bursts; a second player
// runs the other way first and turns back.
std::string ScriptedInput(int players, int ticks) {
    std::string lines = "1-" + std::to_string(ticks) + " 0 R";
    for (int t = 1; t + 30 < ticks; t += 45) {
        lines += ";" + std::to_string(t + 10) + "-" + std::to_string(t + 22) + " 0 jump";
        lines += ";" + std::to_string(t + 30) + "-" + std::to_string(t + 33) + " 0 fire";
    }
    if (players > 1) {
        lines += ";1-400 1 L+run;401-" + std::to_string(ticks) + " 1 R";
        for (int t = 5; t + 30 < ticks; t += 61)
            lines += ";" + std::to_string(t) + "-" + std::to_string(t + 9) + " 1 jump+fire";
    }
    return lines;
}

std::string LineStarting(const std::string& text, const std::string& start) {
    const size_t at = ("\n" + text).find("\n" + start);
    if (at == std::string::npos) return "";
    return text.substr(at, text.find('\n', at) - at);
}

// The hash of the state the run ended in (not one of a tick's).
std::string EndHash(const std::string& text) {
    size_t from = 0;
    while (from < text.size()) {
        const size_t end = text.find('\n', from);
        const std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (line.rfind("hash ", 0) == 0 && line.rfind("hash t=", 0) != 0) return line;
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return "";
}

class DemoLevelRun : public ::testing::TestWithParam<LevelRun> {};

TEST_P(DemoLevelRun, PlaysTheSameTwiceAndReplaysItsMacro) {
    constexpr int kTicks = 3000;
    const LevelRun& c = GetParam();
    ScopedWorkFolder folder(std::string("demo_run_") + c.level + "_" + c.mode);
    const std::string level = (DemoData() / c.level).string();
    std::vector<std::string> args = {"run",       level,
                                     "--ticks",   std::to_string(kTicks),
                                     "--data",    DemoData().string(),
                                     "--mode",    c.mode,
                                     "--players", std::to_string(c.players),
                                     "--input",   ScriptedInput(c.players, kTicks)};

    // The same input twice: the same game, to the last bit of its state.
    args.push_back("--hash");
    const ToolRun first = RunSim(args), second = RunSim(args);
    ASSERT_EQ(first.code, 0) << first.err;
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(first.out.find("WARNING"), std::string::npos) << first.out;
    const std::string hash = EndHash(first.out);
    ASSERT_FALSE(hash.empty()) << first.out;
    EXPECT_EQ(EndHash(second.out), hash);

    // Recorded as a macro, the run plays back to the same game state on its
    // last tick (before the loop's end saves the macro).
    const std::string at = std::to_string(kTicks - 1);
    args.back() = "--hash-gameplay";
    args.insert(args.end(), {"--hash-at", at, "--record"});
    const ToolRun recorded = RunSim(args);
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    const std::string gameplay = LineStarting(recorded.out, "hash t=" + at + " ");
    ASSERT_FALSE(gameplay.empty()) << recorded.out;
    std::string macro;
    for (const char* p = c.level; *p && *p != '.'; ++p) macro += static_cast<char>(toupper(*p));
    macro += ".W7M";
    ASSERT_TRUE(std::filesystem::exists(folder.path() / macro)) << recorded.out;
    const ToolRun play = RunSim({"run", level, "--play", macro, "--data", DemoData().string(), "--ticks",
                                 std::to_string(kTicks), "--hash-gameplay", "--hash-at", at});
    ASSERT_EQ(play.code, 0) << play.err;
    EXPECT_EQ(LineStarting(play.out, "ticks "), LineStarting(recorded.out, "ticks ")) << play.out;
    EXPECT_EQ(LineStarting(play.out, "hash t=" + at + " "), gameplay);
}

const LevelRun kRuns[] = {
    {"Demo1.w7l", "single", 1}, {"Demo2.w7l", "coop", 2},       {"Demo3.w7l", "single", 1},
    {"Demo4.w7l", "coop", 2},   {"Demo5.w7l", "single", 1},     {"Demo5.w7l", "coop", 2},
    {"Demo6.w7l", "single", 1}, {"Demo7.w7l", "coop", 2},       {"BATTLE1.W7L", "battle", 2},
    {"RACE1.W7L", "race", 2},   {"TREASUR1.W7L", "treasure", 2}, {"CAPTURE1.W7L", "ctf", 2},
};

std::string RunName(const ::testing::TestParamInfo<LevelRun>& info) {
    std::string name;
    for (const char* c = info.param.level; *c && *c != '.'; ++c) name += *c;
    return name + "_" + info.param.mode;
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, DemoLevelRun, ::testing::ValuesIn(kRuns), RunName);

// Every level of the set has its runs above.
TEST(DemoLevelRuns, CoverEveryLevel) {
    for (const char* level : kDemoLevelFiles) {
        bool found = false;
        for (const LevelRun& run : kRuns) found |= std::string(run.level) == level;
        EXPECT_TRUE(found) << level;
    }
}

} // namespace

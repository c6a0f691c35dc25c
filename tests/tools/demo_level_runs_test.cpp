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
        for (int t = 5; t + 30 < ticks; t += 61) lines += ";" + std::to_string(t) + "-" + std::to_string(t + 9) + " 1 jump+fire";
    }
    return lines;
}

std::string LineStarting(const std::string& text, const std::string& start) {
    const size_t at = ("\n" + text).find("\n" + start);
    if (at == std::string::npos) return "";
    return text.substr(at, text.find('\n', at) - at);
}

class DemoLevelRun : public ::testing::TestWithParam<LevelRun> {};

TEST_P(DemoLevelRun, PlaysTheSameTwiceAndReplaysItsMacro) {
    constexpr int kTicks = 3000;
    const LevelRun& c = GetParam();
    ScopedWorkFolder folder(std::string("demo_run_") + c.level + "_" + c.mode);
    const std::string level = (DemoData() / c.level).string();
    const std::string input = ScriptedInput(c.players, kTicks);
    const std::vector<std::string> common = {"--data", DemoData().string(), "--mode", c.mode, "--players",
                                             std::to_string(c.players)};

    std::vector<std::string> args = {"run", level, "--ticks", std::to_string(kTicks), "--input", input, "--hash",
                                     "--record", "--hash-gameplay"};
    args.insert(args.end(), common.begin(), common.end());
    const ToolRun first = RunSim(args);
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out.find("WARNING"), std::string::npos) << first.out;
    const std::string hash = LineStarting(first.out, "hash ");
    ASSERT_FALSE(hash.empty()) << first.out;
    const std::string ticks = LineStarting(first.out, "ticks ");

    // The same input again: the same game, tick for tick.
    args.erase(std::find(args.begin(), args.end(), "--record"));
    const ToolRun second = RunSim(args);
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(LineStarting(second.out, "hash "), hash);

    // The recorded macro played back reaches the same state.
    std::string macro;
    for (const char* c2 = c.level; *c2 && *c2 != '.'; ++c2) macro += static_cast<char>(toupper(*c2));
    macro += ".W7M";
    ASSERT_TRUE(std::filesystem::exists(folder.path() / macro)) << first.out;
    const ToolRun play = RunSim({"run", level, "--play", macro, "--data", DemoData().string(), "--ticks",
                                 std::to_string(kTicks), "--hash", "--hash-gameplay"});
    ASSERT_EQ(play.code, 0) << play.err;
    EXPECT_EQ(LineStarting(play.out, "ticks "), ticks) << play.out;
    EXPECT_EQ(LineStarting(play.out, "hash "), hash);
}

const LevelRun kRuns[] = {
    {"Demo1.w7l", "single", 1},      {"Demo2.w7l", "single", 1},     {"Demo3.w7l", "single", 1},
    {"Demo3.w7l", "coop", 2},        {"Demo4.w7l", "single", 1},     {"Demo4.w7l", "coop", 2},
    {"Demo5.w7l", "single", 1},      {"Demo6.w7l", "single", 1},     {"BATTLE1.W7L", "battle", 2},
    {"RACE1.W7L", "race", 2},        {"TREASUR1.W7L", "treasure", 2}, {"CAPTURE1.W7L", "ctf", 2},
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

// pell2-sim run records a macro of the run and plays one back to the same state.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/level_files.h"
#include "tests/support/run_sim.h"
#include "tests/support/sim_level.h"
#include "tests/support/work_folder.h"

namespace {

// The newline put in front lets the first line match too, so the line must match whole, from its
// start to its newline.
bool HasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// The added newline shifts the text by one and the match begins on a newline, so at is already the
// line's start in text: in "a\nhash" the match for "hash" is at 2. A last line without a newline
// is returned to its end, and no match gives an empty string.
std::string LineStarting(const std::string& text, const std::string& start) {
    const size_t at = ("\n" + text).find("\n" + start);
    if (at == std::string::npos) return "";
    return text.substr(at, text.find('\n', at) - at);
}

// Reads the lowest byte first: 2C 01 00 00 gives 300. The top byte is widened before its shift so
// that a value of 0x80 or more does not land in the sign bit of an int. The caller makes sure that
// four bytes are there.
uint32_t Le32At(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The x a --watch line of tick t shows for the field.
std::string WatchedAt(const std::string& text, long t, const std::string& field) {
    // The space after the number keeps tick 1 from matching t=14 or t=149.
    const std::string line = LineStarting(text, "t=" + std::to_string(t) + " ");
    const size_t at = line.find(" " + field + "=");
    if (at == std::string::npos) return "";
    // Skips the space, the name and the '='; the value runs to the next space or, for the last
    // field, to the line's end.
    const size_t from = at + field.size() + 2;
    return line.substr(from, line.find(' ', from) - from);
}

TEST(SimMacro, RecordingPlaysBackToTheSameState) {
    ScopedWorkFolder folder("sim_macro");
    WriteFlatLevel(folder);
    // Both players walk and jump on their keyboard sets; the macro keeps what the input reader read.
    const std::string input = "1-60 0 R;30-34 0 jump;10-70 1 L+run;50-53 1 jump";
    ToolRun rec = RunSim({"run", "flat.w7l", "--data", DemoData(), "--players", "2", "--mode", "coop", "--ticks",
                          "150", "--record", "--hash-at", "149", "--hash-gameplay", "--input", input, "--watch",
                          "p0.x,p1.x"});
    ASSERT_EQ(rec.code, 0) << rec.err;
    EXPECT_TRUE(HasLine(rec.out, "log: Saving macro: name FLAT.W7M")) << rec.out;
    EXPECT_TRUE(HasLine(rec.out, "log: Macro Saved OK")) << rec.out;
    Bytes macro;
    std::string error;
    ASSERT_TRUE(ReadFileBytes((folder.path() / "FLAT.W7M").string(), &macro, &error)) << error;
    // Checked before the fields are read, as Le32At needs their bytes. The 300 below equals two
    // players times 150 ticks.
    ASSERT_EQ(macro.size(), 660u);
    EXPECT_EQ(Le32At(macro, 44), 2u);
    EXPECT_EQ(Le32At(macro, 56), 300u);
    const std::string hash = LineStarting(rec.out, "hash t=149 ");
    // Without this, a hash line missing from both runs would compare as equal.
    ASSERT_FALSE(hash.empty()) << rec.out;

    // No level, players, mode, tick count or input is given here, so the run has to get them from
    // the macro.
    ToolRun play = RunSim({"run", "--play", "FLAT.W7M", "--data", DemoData(), "--hash-at", "149", "--hash-gameplay",
                           "--watch", "p0.x,p1.x"});
    ASSERT_EQ(play.code, 0) << play.err;
    EXPECT_TRUE(HasLine(play.out, "log: ***gameloop ended after 150 gameticks")) << play.out;
    EXPECT_TRUE(HasLine(play.out, "level_exit_code 3")) << play.out;
    EXPECT_EQ(LineStarting(play.out, "hash t=149 "), hash);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(DemoData()) / "FLAT.W7M"));
    // The replayed players walked where the recorded ones did, each its own way.
    for (const std::string field : {"p0.x", "p1.x"}) {
        const std::string start = WatchedAt(play.out, 1, field), end = WatchedAt(play.out, 149, field);
        ASSERT_FALSE(start.empty()) << play.out;
        EXPECT_NE(end, start) << field << "\n" << play.out;
        EXPECT_EQ(end, WatchedAt(rec.out, 149, field)) << field;
    }
    // Player 0 held right and player 1 left, so their order shows that the inputs were not
    // swapped.
    EXPECT_GT(std::stoll(WatchedAt(play.out, 149, "p0.x"), nullptr, 16),
              std::stoll(WatchedAt(play.out, 149, "p1.x"), nullptr, 16));
}

TEST(SimMacro, RefusesWhatItCannotPlay) {
    ScopedWorkFolder folder("sim_macro_bad");
    WriteFlatLevel(folder);
    ToolRun missing = RunSim({"run", "--play", "NONE.W7M", "--data", DemoData()});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("cannot load the macro 'NONE.W7M'"), std::string::npos) << missing.err;
    folder.Write("BAD.W7M", Bytes{'2', '3', ' ', ' ', 'x'});
    EXPECT_EQ(RunSim({"run", "--play", "BAD.W7M", "--data", DemoData()}).code, 1);
    // BAD.W7M alone ends with 1, so the 2 shows that the clash of options is refused before the
    // file matters.
    ToolRun both = RunSim({"run", "flat.w7l", "--record", "--play", "BAD.W7M"});
    EXPECT_EQ(both.code, 2);
    EXPECT_NE(both.err.find("--record and --play do not go together"), std::string::npos) << both.err;
    EXPECT_EQ(RunSim({"run", "flat.w7l", "--hash-at", "x"}).code, 2);
}

} // namespace

/*
 * Drives the simulator's run command on a small flat level and judges it by exit code, printed
 * lines and error text. The fixture writes that level into a work folder, its Run helper supplies
 * the level and the demo data, and a test adds the options it is about. CountLines turns the
 * output into a count of whole lines, so an expected line that is missing or doubled fails. The
 * refusal test calls RunSim directly, because some of its cases need argument lists that lack the
 * level or the data.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/level_files.h"
#include "tests/support/run_sim.h"
#include "tests/support/sim_level.h"
#include "tests/support/work_folder.h"

namespace {

class SimRunTest : public ::testing::Test {
protected:
    // folder_ has to exist before the level can be written into it. Run later names flat.w7l
    // without any folder.
    SimRunTest() : folder_("sim_run") { WriteFlatLevel(folder_); }

    static ToolRun Run(std::vector<std::string> more) {
        std::vector<std::string> args = {"run", "flat.w7l", "--data", DemoData()};
        args.insert(args.end(), more.begin(), more.end());
        return RunSim(args);
    }

    // A match counts only as a whole line: a newline must follow it, and it must start the text or
    // follow another newline. A last line without its newline is not counted. The line asked for
    // must not be empty, because the search advances by its length.
    static int CountLines(const std::string& text, const std::string& line) {
        int n = 0;
        size_t at = 0;
        while ((at = text.find(line + "\n", at)) != std::string::npos) {
            if (at == 0 || text[at - 1] == '\n') ++n;
            // This lands on the newline, not past it, so a repeat of the line directly below is
            // still found with a newline before it.
            at += line.size();
        }
        return n;
    }

    ScopedWorkFolder folder_;
};

TEST_F(SimRunTest, RunsTheLoopForTheTicksAsked) {
    ToolRun run = Run({"--ticks", "20"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(CountLines(run.out, "log: ***gameloop started***"), 1) << run.out;
    EXPECT_EQ(CountLines(run.out, "log: ***gameloop ended after 20 gameticks"), 1) << run.out;
    EXPECT_EQ(CountLines(run.out, "ticks 20 frames 20"), 1) << run.out;
    EXPECT_EQ(run.out.find("Timer SYNC"), std::string::npos);

    // A stall at pass 10: one tick runs for it and the time is lost.
    run = Run({"--ticks", "20", "--stall", "50@10"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(CountLines(run.out, "log: Timer SYNC: AIFrames 50 RenderFrame 58"), 1) << run.out;
    // The stall does not change the total: the loop still ends at the 20 ticks asked for.
    EXPECT_EQ(CountLines(run.out, "log: ***gameloop ended after 20 gameticks"), 1) << run.out;
}

TEST_F(SimRunTest, PlaysASoundBesideThePlayer) {
    struct Case {
        std::string request, line;
    };
    // The requests differ only in the sign of the third number: 100 gives pan 37 and -100 gives
    // pan 27, five to either side of 32, at the same volume. The first number returns as t=3, so
    // the run must last beyond tick 3.
    const Case cases[] = {
        {"3:138:100:0", "t=3 PlaySample sound=138 freq=-1 vol=60 pan=37 flags=0"},
        {"3:138:-100:0", "t=3 PlaySample sound=138 freq=-1 vol=60 pan=27 flags=0"},
    };
    for (const Case& c : cases) {
        ToolRun run = Run({"--ticks", "5", "--play-sound", c.request, "--trace-sound"});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(CountLines(run.out, c.line), 1) << run.out;
    }
    // Without the trace nothing of the sound layer is printed.
    ToolRun quiet = Run({"--ticks", "5", "--play-sound", "3:138:100:0"});
    EXPECT_EQ(quiet.out.find("PlaySample"), std::string::npos);
}

TEST_F(SimRunTest, SameRunSameHash) {
    const std::vector<std::string> args = {"--ticks", "30", "--hash", "--players", "2", "--mode", "coop"};
    ToolRun first = Run(args), second = Run(args);
    ASSERT_EQ(first.code, 0) << first.err;
    const size_t at = first.out.find("hash ");
    ASSERT_NE(at, std::string::npos);
    // The 5 covers "hash " and the 64 covers the characters after it, so the runs may differ
    // elsewhere in their output.
    EXPECT_EQ(first.out.substr(at, 5 + 64), second.out.substr(second.out.find("hash "), 5 + 64));

    // A changed setting changes the state, and so the hash.
    std::vector<std::string> changed = args;
    // This setting is the one difference from the first run, so a changed hash can be put down to
    // it.
    changed.insert(changed.end(), {"--set", "p1.score=100"});
    ToolRun third = Run(changed);
    ASSERT_EQ(third.code, 0) << third.err;
    EXPECT_NE(first.out.substr(at, 5 + 64), third.out.substr(third.out.find("hash "), 5 + 64));
}

TEST_F(SimRunTest, SetsAndWatchesFields) {
    // Values may be given in decimal or with 0x. The trace has its own form for a field: 12 comes
    // back as 0x0000000C, while own_client stays a plain 7.
    ToolRun run = Run({"--ticks", "2", "--set", "p0.ammo[7]=12,return_snapshot_active=1,level_echo=0x20,own_client=7",
                       "--watch", "p0.ammo[7],return_snapshot_active,level_echo,own_client"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(CountLines(run.out, "t=1 p0.ammo[7]=0x0000000C return_snapshot_active=0x00000001 "
                                  "level_echo=0x00000020 own_client=7"),
              1)
        << run.out;
    // The same values at t=2 show that running a tick does not put the fields back.
    EXPECT_EQ(CountLines(run.out, "t=2 p0.ammo[7]=0x0000000C return_snapshot_active=0x00000001 "
                                  "level_echo=0x00000020 own_client=7"),
              1)
        << run.out;
}

TEST_F(SimRunTest, NetworkRolesRunTheirBranches) {
    ToolRun client = Run({"--ticks", "2", "--net", "client"});
    ASSERT_EQ(client.code, 0) << client.err;
    // The client role prints this packet once at t=0; the server role below must print no stream
    // packet at all.
    EXPECT_EQ(CountLines(client.out, "t=0 stream packet: 00 1a"), 1) << client.out;
    ToolRun server = Run({"--ticks", "2", "--net", "server"});
    ASSERT_EQ(server.code, 0) << server.err;
    EXPECT_EQ(server.out.find("stream packet"), std::string::npos);
}

TEST_F(SimRunTest, RefusesBadArguments) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // Code 2 stands for arguments that are refused, code 1 for a level or data folder that cannot
    // be used. Several rows sit right on a limit: ammo has 10 elements, so index 10 is the first
    // one refused, and p32 is the first player past p31.
    const Case cases[] = {
        {{"run"}, 2, "no level named"},
        {{"run", "flat.w7l", "--ticks", "x"}, 2, "--ticks takes"},
        {{"run", "flat.w7l", "--stall", "50"}, 2, "--stall takes"},
        {{"run", "flat.w7l", "--stall", "50@1"}, 2, "--stall takes"},
        {{"run", "flat.w7l", "--play-sound", "3:999:0:0"}, 2, "--play-sound takes"},
        {{"run", "flat.w7l", "--play-sound", "3:1:0"}, 2, "--play-sound takes"},
        {{"run", "flat.w7l", "--set", "lives"}, 2, "--set takes"},
        {{"run", "flat.w7l", "--data", DemoData(), "--set", "p0.wings=1"}, 2, "no field 'wings'"},
        {{"run", "flat.w7l", "--data", DemoData(), "--set", "p0.ammo=1"}, 2, "has 10 elements"},
        {{"run", "flat.w7l", "--data", DemoData(), "--set", "p0.ammo[10]=1"}, 2, "no element 10"},
        {{"run", "flat.w7l", "--data", DemoData(), "--set", "p0.energy=300"}, 2, "does not fit"},
        {{"run", "flat.w7l", "--data", DemoData(), "--watch", "p32.x"}, 2, "p0 to p31"},
        {{"run", "flat.w7l", "--trace-anim", "p32"}, 2, "--trace-anim takes a player p0..p31"},
        {{"run", "flat.w7l", "--trace-anim", "0"}, 2, "--trace-anim takes a player p0..p31"},
        {{"run", "flat.w7l", "--frobnicate"}, 2, "unexpected argument '--frobnicate'"},
        {{"run", "missing.w7l", "--data", DemoData()}, 1, "cannot find the level"},
        {{"run", "flat.w7l", "--data", "no-such-folder"}, 1, "does not exist"},
        {{"run", "flat.w7l", "--data", "."}, 1, "has no Data.w7d"},
    };
    for (const Case& c : cases) {
        ToolRun run = RunSim(c.args);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

} // namespace

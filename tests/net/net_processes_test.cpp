// Whole programs on the game's fixed ports: server and clients as processes
// of their own, each in its own folder (tests/support/pell2_processes.h).
#include <string>

#include <gtest/gtest.h>

#include "tests/support/pell2_processes.h"

namespace {

constexpr uint32_t kStartMs = 20000;

// Both copies run at once, each with its own working folder, log and lock.
TEST(NetProcessesFixedPorts, RunnerStartsCopiesSideBySide) {
    Pell2Process server, client;
    ASSERT_TRUE(server.Start(PrepareProcessFolder("proc_server"), {"-windowed", "-SERVER", "-BATTLE", "NETTEST"}));
    ASSERT_TRUE(client.Start(PrepareProcessFolder("proc_client"), {"-windowed", "-CONNECT", "127.0.0.1"}));
    for (Pell2Process* p : {&server, &client}) {
        EXPECT_TRUE(p->WaitForLog("---- Starting execution: invoke MainProg()", kStartMs)) << p->Stderr();
        EXPECT_TRUE(std::filesystem::exists(p->dir() / "NETTEST.W7L"));
        EXPECT_TRUE(std::filesystem::exists(p->dir() / "Demo.w7t"));
    }
    EXPECT_TRUE(server.Running() || server.LogHas("---- Exiting program"));
    server.Stop();
    client.Stop();
    EXPECT_FALSE(server.Running());
    EXPECT_FALSE(client.Running());
    EXPECT_NE(server.Log(), client.Log());
}

// The two-process game: the server quits once the client has joined.
TEST(NetProcessesFixedPorts, ClientPlaysOnAServerAndEndsWhenItCloses) {
    Pell2Process server, client;
    ASSERT_TRUE(server.Start(PrepareProcessFolder("play_server"), {"-windowed", "-SERVER", "-BATTLE", "NETTEST"},
                             "screen PLAY\nplayers 2\nsleep 500\nquit\n"));
    ASSERT_TRUE(server.WaitForLog("***gameloop started***", kStartMs)) << server.Log();
    for (const char* line : {"NetStart", "Computer is CLIENT", "Computer is SERVER", "Starting TCP Network"})
        EXPECT_TRUE(server.LogHas(line)) << line;
    ASSERT_TRUE(client.Start(PrepareProcessFolder("play_client"), {"-windowed", "-CONNECT", "127.0.0.1"}));
    ASSERT_TRUE(client.WaitForLog("***gameloop started***", kStartMs)) << client.Log();
    EXPECT_GE(server.WaitExit(60000), 0);
    EXPECT_TRUE(client.WaitForLog("NetDeInitialize", kStartMs)) << client.Log();
    client.Stop();
}

} // namespace

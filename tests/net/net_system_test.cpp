// Starting and closing the socket layer, in-process, in the whole program and
// in the net_probe tool.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/net_fixture.h"
#include "tests/support/run_program.h"

namespace {

// Routes the socket layer's log lines into the shared NetLogLines() list while the object lives.
// The lambda captures nothing, so the lines land in that shared list and not in the object. The
// destructor also runs when an ASSERT leaves a test early, so the next test finds no leftover sink
// and network_enabled back at 1.
struct NetLogCapture {
    NetLogCapture() {
        NetLogLines().clear();
        SetSpyLineSink([](const char* line) { NetLogLines().push_back(line); });
    }
    ~NetLogCapture() {
        SetSpyLineSink(nullptr);
        network_enabled = 1;
    }
};

// Asks the machine for its own name, so the expected line holds on whichever host the tests run.
std::string HostNameLine(const char* description) {
    char name[128];
    HostNet().host_name(name, sizeof name);
    return std::string("NET: WinSock v1.1 \"") + description + "\", Status: Running, Host: " + name;
}

// Runs the tool through the shell: the quotes keep a path with spaces in one piece, while args is
// split into words. Error output is merged into the returned text. *code stays as it was if the
// pipe cannot be opened, and becomes -1 if the tool did not exit normally, as when a signal ends
// it.
std::string RunTool(const std::string& args, int* code) {
    std::string output;
    FILE* pipe = popen((std::string("'") + NET_PROBE_EXE + "' " + args + " 2>&1").c_str(), "r");
    if (!pipe) return output;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // Reached only after the end of the output, so the tool cannot be stuck on a full pipe while
    // pclose waits for it.
    const int status = pclose(pipe);
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

} // namespace

TEST(NetSystem, StartsOnceAndCloses) {
    NetLogCapture capture;
    network_enabled = 1;
    f_init_winsock();
    f_init_winsock();
    ASSERT_EQ(NetLogLines().size(), 1u);
    EXPECT_EQ(NetLogLines()[0], HostNameLine("POSIX sockets"));
    EXPECT_TRUE(netProviderAvailable(kNetFamilyIp));
    NET_HANDLE* provider = netGetProviderHandle(kNetFamilyIp);
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->kind, kNetKindDatagram);
    EXPECT_EQ(netGetLocalAddress(provider)->family, kNetFamilyIp);
    EXPECT_NE(netGetLocalAddress(provider)->ip.port, 0);
    // The IPX provider failed quietly, leaving its error behind.
    EXPECT_EQ(netGetLastErrorCode(), kNetErrorFamily);

    const NetAddress local = NetIpAddress(kNetTestHost, 0);
    // Stays open until the close below, so the final count of zero covers a handle that was still
    // in use.
    ASSERT_NE(netListen(&local, RecordAccept), nullptr);
    // Emptied here so that the comparison below proves one closing line for two calls.
    NetLogLines().clear();
    netCloseSystem();
    netCloseSystem();
    EXPECT_EQ(NetLogLines(), std::vector<std::string>{"NET: Closing network system"});
    EXPECT_FALSE(netProviderAvailable(kNetFamilyIp));
    EXPECT_EQ(netGetProviderHandle(kNetFamilyIp), nullptr);
    EXPECT_EQ(netCountHandles(0), 0);
}

TEST(NetSystem, NothingStartsWithTheNetworkSwitchedOff) {
    NetLogCapture capture;
    network_enabled = 0;
    f_init_winsock();
    EXPECT_TRUE(NetLogLines().empty());
    EXPECT_FALSE(netProviderAvailable(kNetFamilyIp));
    const NetAddress local = NetIpAddress(kNetTestHost, 0);
    EXPECT_EQ(netListen(&local, RecordAccept), nullptr);
    // Read straight after netListen, before the two calls below can replace the error.
    EXPECT_STREQ(netGetLastError(), "WSAStartup() not called");
    EXPECT_EQ(netConnect(&local), nullptr);
    EXPECT_EQ(netOpenDatagram(&local), nullptr);
    netCloseSystem();
    EXPECT_TRUE(NetLogLines().empty());
}

TEST(NetSystem, LoopbackNetworkNamesItself) {
    NetLogCapture capture;
    HostLoopbackReset();
    // Selected before the start and put back only after the close, so both work on the same
    // network.
    HostNetSelect(&HostNetLoopback());
    f_init_winsock();
    EXPECT_EQ(NetLogLines(), std::vector<std::string>{"NET: WinSock v1.1 \"Loopback sockets\", Status: Running, Host: loopback"});
    netCloseSystem();
    HostNetSelect(nullptr);
}

TEST(NetProgram, GameStartsAndClosesTheSocketLayer) {
    const std::string started = HostNameLine("POSIX sockets") + "\r\n";
    std::filesystem::path dir = FreshFolder("net_on");
    ProgramRun run = RunPell2(dir, "-windowed -nosound");
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    std::string log = ReadWholeFile(dir / "pell2.log");
    const size_t up = log.find(started), down = log.find("NET: Closing network system\r\n");
    EXPECT_NE(up, std::string::npos) << log;
    EXPECT_NE(down, std::string::npos) << log;
    EXPECT_LT(up, down);
    // A missing text gives npos, the largest value, so this also fails when the exit line is
    // absent.
    EXPECT_LT(log.find("---- Exiting program"), down);

    dir = FreshFolder("net_off");
    run = RunPell2(dir, "-windowed -nosound -nonetwork");
    EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
    log = ReadWholeFile(dir / "pell2.log");
    EXPECT_EQ(log.find("NET:"), std::string::npos) << log;
}

TEST(NetProgram, ProbePrintsAddressesAndEchoes) {
    int code = -1;
    EXPECT_EQ(RunTool("addr 192.168.1.2 10052", &code), "192.168.1.2 port 10052\n");
    EXPECT_EQ(code, 0);
    // 70000 is above 65535, the largest port number, and has to end in exit code 2.
    RunTool("addr 1.2.3.4 70000", &code);
    EXPECT_EQ(code, 2);

    for (const char* args : {"echo", "--loopback echo"}) {
        const std::string out = RunTool(args, &code);
        EXPECT_EQ(code, 0) << out;
        EXPECT_EQ(out.rfind("listening on 127.0.0.1 port ", 0), 0u) << out;
        EXPECT_NE(out.find("\naccepted 127.0.0.1 port "), std::string::npos) << out;
        EXPECT_NE(out.find("\nsent 20 bytes: Hello from net_probe\nreceived 20 bytes: Hello from net_probe\n"),
                  std::string::npos)
            << out;
    }

    // Comes last, so the checks above have already run if the test is skipped here.
    SKIP_WITHOUT_SYSTEM_LOCALHOST();
    EXPECT_EQ(RunTool("addr localhost 80", &code), "127.0.0.1 port 80\n");
}

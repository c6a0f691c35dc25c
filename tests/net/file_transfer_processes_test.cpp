// The download between two copies of the game: a client whose folder lacks
// the server's level and tileset fetches both into its "cache".
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/pell2_processes.h"

namespace {

// Longest wait for one log line; each WaitForLog call gets the whole of it.
constexpr uint32_t kStartMs = 20000;

// A file that cannot be opened gives an empty string, so two missing files would compare equal.
std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The server has to be in its game loop before the client starts to connect. Progress is read from
// the logs of both processes, and the result from the files on disk.
TEST(FileTransferProcessesFixedPorts, ClientDownloadsTheLevelAndTilesetIntoItsCache) {
    Pell2Process server, client;
    const std::filesystem::path server_dir = PrepareProcessFolder("download_server");
    const std::filesystem::path client_dir = PrepareProcessFolder("download_client");
    // The client's folder is prepared like the server's, so both files must go before it starts,
    // or there is nothing to download.
    std::filesystem::remove(client_dir / "NETTEST.W7L");
    std::filesystem::remove(client_dir / "Demo.w7t");
    ASSERT_TRUE(server.Start(server_dir, {"-windowed", "-SERVER", "-BATTLE", "NETTEST"}, "wait 1500\nquit\n"));
    ASSERT_TRUE(server.WaitForLog("***gameloop started***", kStartMs)) << server.Log();
    ASSERT_TRUE(client.Start(client_dir, {"-windowed", "-CONNECT", "127.0.0.1"}));
    ASSERT_TRUE(client.WaitForLog("Downloading [Demo.w7t]", kStartMs)) << client.Log();
    // Both downloads report what they received.
    const auto received_twice = [&] {
        // Both searches use one copy of the log, and the second starts past the first match so
        // that one line is not counted twice.
        const std::string log = client.Log();
        const size_t first = log.find(" bytes received in ");
        return first != std::string::npos && log.find(" bytes received in ", first + 1) != std::string::npos;
    };
    // At least 1000 * 20 ms, 20 seconds, unless both reports arrive or the client ends sooner.
    for (int i = 0; i < 1000 && !received_twice() && client.Running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(received_twice()) << client.Log();
    EXPECT_TRUE(client.LogHas("Downloading [NETTEST.W7L]")) << client.Log();
    EXPECT_TRUE(client.LogHas("Loading level 'Net Test' (cache/NETTEST.W7L)")) << client.Log();
    EXPECT_TRUE(FileBytes(client_dir / "cache" / "NETTEST.W7L") == FileBytes(server_dir / "NETTEST.W7L"));
    EXPECT_TRUE(FileBytes(client_dir / "cache" / "Demo.w7t") == FileBytes(server_dir / "Demo.w7t"));
    // Rules out that the tilesets matched only because both were empty or missing.
    EXPECT_FALSE(FileBytes(server_dir / "Demo.w7t").empty());
    client.Stop();
    server.Stop();
}

} // namespace

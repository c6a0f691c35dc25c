// net_probe: tries the socket layer from the command line.
//   net_probe addr <address or host name> <port>   prints the address as the log shows it
//   net_probe echo [text]                          a listener and a client on 127.0.0.1 pass
//                                                  the text there and back and print what went
//   net_probe host --connection <1|2> --seconds <n> [--name <text>]
//                                                  hosts a game as the network start does (no
//                                                  level) and serves it for n seconds
//   net_probe browse --connection <1|2> [--seconds <n>]
//                                                  runs the server browser for n seconds (3) and
//                                                  prints each server: name, state, ping in ms
// Add --loopback to run on the in-process loopback network instead of the system's sockets.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/new_game.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "host/host_net.h"
#include "net/datagram_protocol.h"
#include "net/net.h"
#include "net/net_game.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kLocalHost = 0x7F000001;
constexpr uint32_t kWaitMs = 5000;

NET_HANDLE* accepted = nullptr;

void OnAccept(NET_HANDLE* handle) {
    if (!accepted) accepted = handle;
    else netClose(handle);
}

int Fail(const char* what) {
    const char* error = netGetLastError();
    fprintf(stderr, "net_probe: %s: %s\n", what, error ? error : "failed");
    return 1;
}

// Pumps until the handle holds length bytes or the time is up; reads them into out.
bool ReadAll(NET_HANDLE* handle, std::vector<char>* out, size_t length) {
    const uint32_t started = f_ms_since_start();
    while (out->size() < length) {
        char buffer[256];
        const int32_t n = netRead(handle, buffer, static_cast<int32_t>(sizeof buffer));
        if (n < 0) return false;
        out->insert(out->end(), buffer, buffer + n);
        if (n > 0) continue;
        if (netIsClosed(handle) || f_ms_since_start() - started > kWaitMs) return false;
        f_msg_cb_handler1();
        f_msleep(1);
    }
    return true;
}

int Address(const char* name, const char* port_text) {
    char* end = nullptr;
    const unsigned long port = strtoul(port_text, &end, 10);
    if (!*port_text || *end || port > 65535) {
        fprintf(stderr, "net_probe: bad port \"%s\"\n", port_text);
        return 2;
    }
    const NetAddress* found = netGetHostAddr(name);
    if (!found) return Fail(name);
    NetAddress address = *found;
    address.ip.port = static_cast<uint16_t>(port);
    printf("%s\n", netAddressToText(&address, true));
    return 0;
}

int Echo(const std::string& text) {
    if (!netProviderAvailable(kNetFamilyIp)) return Fail("no network");
    const NetAddress local = NetIpAddress(kLocalHost, 0);
    NET_HANDLE* listener = netListen(&local, OnAccept);
    if (!listener) return Fail("listen");
    const NetAddress server = *netGetLocalAddress(listener);
    printf("listening on %s\n", netAddressToText(&server, true));
    NET_HANDLE* client = netConnect(&server);
    if (!client) return Fail("connect");
    const uint32_t started = f_ms_since_start();
    while (!accepted && f_ms_since_start() - started < kWaitMs) {
        f_msg_cb_handler1();
        f_msleep(1);
    }
    if (!accepted) return Fail("accept");
    printf("accepted %s\n", netAddressToText(netGetPeerAddress(accepted), true));

    if (!netWrite(client, text.data(), static_cast<uint32_t>(text.size()), true)) return Fail("client write");
    printf("sent %zu bytes: %s\n", text.size(), text.c_str());
    std::vector<char> at_server;
    if (!ReadAll(accepted, &at_server, text.size())) return Fail("server read");
    if (!netWrite(accepted, at_server.data(), static_cast<uint32_t>(at_server.size()), true))
        return Fail("server write");
    std::vector<char> back;
    if (!ReadAll(client, &back, text.size())) return Fail("client read");
    printf("received %zu bytes: %.*s\n", back.size(), static_cast<int>(back.size()), back.data());
    netClose(client);
    netClose(accepted);
    netClose(listener);
    return std::string(back.begin(), back.end()) == text ? 0 : 1;
}

// The options after a host or browse command: --connection, --seconds, --name.
struct GameOptions {
    int32_t connection = 0;
    long seconds = -1;
    std::string name = "net_probe";
};

bool ParseGameOptions(const std::vector<std::string>& args, GameOptions* out) {
    for (size_t i = 1; i < args.size(); ++i) {
        if (i + 1 >= args.size()) return false;
        const std::string& option = args[i];
        const std::string& value = args[++i];
        char* end = nullptr;
        if (option == "--connection") {
            out->connection = static_cast<int32_t>(strtol(value.c_str(), &end, 10));
            if (value.empty() || *end || out->connection < 1 || out->connection > 2) return false;
        } else if (option == "--seconds") {
            out->seconds = strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || out->seconds < 0) return false;
        } else if (option == "--name") {
            out->name = value;
        } else {
            return false;
        }
    }
    return out->connection != 0;
}

void PrintLogLine(const char* line) {
    printf("%s\n", line);
    fflush(stdout);
}

bool Elapsed(uint32_t started, long seconds) { return f_ms_since_start() - started >= static_cast<uint32_t>(seconds) * 1000u; }

// A dedicated server: no local players, a battle for up to 16.
int Host(const GameOptions& options) {
    if (options.seconds < 0) return 2;
    MultiplayerConnection = options.connection;
    is_server = 1;
    is_client = 0;
    max_players = 16;
    game_mode = kBattleMode;
    snprintf(net_server_name, sizeof net_server_name, "%s", options.name.c_str());
    if (NetStart() != 1) return Fail("host");
    const uint32_t started = f_ms_since_start();
    while (!Elapsed(started, options.seconds)) {
        f_msg_cb_handler1();
        Server_Do();
        f_msleep(1);
    }
    NetDeInitialize();
    return 0;
}

int Browse(const GameOptions& options) {
    MultiplayerConnection = options.connection;
    server_selected = -1;
    const bool started_ok = BrowserStart();
    if (!started_ok) printf("browser: no list server reachable\n");
    const uint32_t started = f_ms_since_start();
    const long seconds = options.seconds < 0 ? 3 : options.seconds;
    while (!Elapsed(started, seconds)) {
        f_msg_cb_handler1();
        if (options.connection == 1) {
            BrowserReadListServers();
        } else {
            BroadcastStatusRequest();
            ClientReadDatagrams();
        }
        PingServerList();
        f_msleep(5);
    }
    for (int32_t i = 0; server_list && i < server_count; ++i) {
        const ServerListEntry& e = server_list[i];
        NetAddress address;
        memcpy(&address, &e.address, sizeof address);
        printf("server %d: \"%.*s\" %s state %u ping %u ms\n", static_cast<int>(i), static_cast<int>(sizeof e.name),
               e.name, netAddressToText(&address, true), e.state, e.ping_time);
    }
    printf("%d servers\n", static_cast<int>(server_count));
    BrowserStop();
    return started_ok || server_count > 0 ? 0 : 1;
}

int Usage() {
    fprintf(stderr, "usage: net_probe [--loopback] addr <address or host name> <port>\n"
                    "       net_probe [--loopback] echo [text]\n"
                    "       net_probe host --connection <1|2> --seconds <n> [--name <text>]\n"
                    "       net_probe browse --connection <1|2> [--seconds <n>]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--loopback") == 0) HostNetSelect(&HostNetLoopback());
        else args.push_back(argv[i]);
    }
    if (args.empty()) return Usage();
    const bool game = args[0] == "host" || args[0] == "browse";
    GameOptions options;
    if (game && !ParseGameOptions(args, &options)) return Usage();
    StartMillisecondClock();
    if (game) {
        // The game's own start: the settings store (for "List Servers"), the
        // memory pools the browser takes, and the network.
        network_enabled = 1;
        registry_enabled = 1;
        CreateMemoryPool();
        SeedRandom(0);
        SetSpyLineSink(PrintLogLine);
    }
    f_init_winsock();
    int code = 2;
    if (args[0] == "addr" && args.size() == 3) code = Address(args[1].c_str(), args[2].c_str());
    else if (args[0] == "echo" && args.size() <= 2) code = Echo(args.size() == 2 ? args[1] : "Hello from net_probe");
    else if (args[0] == "host") code = Host(options);
    else if (args[0] == "browse") code = Browse(options);
    else code = Usage();
    netCloseSystem();
    return code;
}

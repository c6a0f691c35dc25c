// net_probe: tries the socket layer from the command line.
//   net_probe addr <address or host name> <port>   prints the address as the log shows it
//   net_probe echo [text]                          a listener and a client on 127.0.0.1 pass
//                                                  the text there and back and print what went
// Add --loopback to run on the in-process loopback network instead of the system's sockets.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_net.h"
#include "net/net.h"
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

int Usage() {
    fprintf(stderr, "usage: net_probe [--loopback] addr <address or host name> <port>\n"
                    "       net_probe [--loopback] echo [text]\n");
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
    StartMillisecondClock();
    f_init_winsock();
    int code = 2;
    if (args[0] == "addr" && args.size() == 3) code = Address(args[1].c_str(), args[2].c_str());
    else if (args[0] == "echo" && args.size() <= 2) code = Echo(args.size() == 2 ? args[1] : "Hello from net_probe");
    else code = Usage();
    netCloseSystem();
    return code;
}

// pell2-listserver: a list server for trying out registration and the server
// browser on one machine or a local network.
//   pell2-listserver [--seconds <n>]
// Takes registrations on TCP port 10054 and serves the list on 10053; prints
// each record received as hex, each player-count update and each list served.
// Runs until ended, or for n seconds.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/net_socket.h"
#include "platform/platform.h"
#include "tools/list_server_tool.h"

namespace {

void PrintLine(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

int Usage() {
    std::fprintf(stderr, "usage: pell2-listserver [--seconds <n>]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    long seconds = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            char* end = nullptr;
            seconds = std::strtol(argv[++i], &end, 10);
            if (!*argv[i] || *end || seconds < 0) return Usage();
        } else {
            return Usage();
        }
    }
    StartMillisecondClock();
    network_enabled = 1;
    f_init_winsock();
    if (!ListServerToolStart(PrintLine)) {
        const char* error = netGetLastError();
        std::fprintf(stderr, "pell2-listserver: cannot listen: %s\n", error ? error : "failed");
        netCloseSystem();
        return 1;
    }
    const uint32_t started = f_ms_since_start();
    while (seconds < 0 || f_ms_since_start() - started < static_cast<uint32_t>(seconds) * 1000u) {
        f_msg_cb_handler1();
        ListServerToolPoll();
        f_msleep(5);
    }
    ListServerToolStop();
    netCloseSystem();
    return 0;
}

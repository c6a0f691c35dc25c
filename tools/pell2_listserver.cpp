// pell2-listserver: the list server a community runs in front of its game
// servers (pell2-listserver(6) gives every rule and its number).
//   pell2-listserver [--seconds <n>] [--quiet] [--stats <s>]
//                    [--register-port <p>] [--browse-port <p>]
// Takes registrations on TCP port 10054 and serves the list on 10053. Prints
// each registration, refusal and expiry (not with --quiet), and every s
// seconds a line of figures. Runs until ended (SIGTERM, SIGINT), or for n seconds.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host_event_set.h"
#include "net/net_socket.h"
#include "platform/clock.h"
#include "tools/list_server_tool.h"

namespace {

volatile std::sig_atomic_t stop_asked = 0;

void PrintLine(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

int Usage() {
    std::fprintf(stderr, "usage: pell2-listserver [--seconds <n>] [--quiet] [--stats <seconds>] "
                         "[--register-port <port>] [--browse-port <port>]\n");
    return 2;
}

bool Number(const char* text, long low, long high, long* out) {
    char* end = nullptr;
    *out = std::strtol(text, &end, 10);
    return *text && !*end && *out >= low && *out <= high;
}

void PrintStats() {
    const ListServerStats s = ListServerToolStats();
    std::printf("stats: registrations %d connections %d registered %u answered %u refused-browses %u "
                "refused-registrations %u expired %u timed-out %u dropped %u descriptors %d memory-kb %ld\n",
                s.registrations, s.connections, s.registered, s.browses_answered, s.browses_refused,
                s.registrations_refused, s.expired, s.timed_out, s.dropped, HostOpenDescriptors(), HostResidentKb());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    long seconds = -1;
    long stats_every = 0;
    ListServerOptions options;
    for (int i = 1; i < argc; ++i) {
        long value = 0;
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--seconds") == 0 && has_value && Number(argv[i + 1], 0, 1L << 30, &value)) seconds = value;
        else if (std::strcmp(argv[i], "--stats") == 0 && has_value && Number(argv[i + 1], 1, 86400, &value)) stats_every = value;
        else if (std::strcmp(argv[i], "--register-port") == 0 && has_value && Number(argv[i + 1], 1, 65535, &value))
            options.register_port = static_cast<uint16_t>(value);
        else if (std::strcmp(argv[i], "--browse-port") == 0 && has_value && Number(argv[i + 1], 1, 65535, &value))
            options.browse_port = static_cast<uint16_t>(value);
        else if (std::strcmp(argv[i], "--quiet") == 0) {
            options.verbose = false;
            continue;
        } else return Usage();
        ++i;
    }
    std::signal(SIGTERM, [](int) { stop_asked = 1; });
    std::signal(SIGINT, [](int) { stop_asked = 1; });
    StartMillisecondClock();
    if (!ListServerToolStart(PrintLine, options)) {
        std::fprintf(stderr, "pell2-listserver: cannot listen on ports %u and %u\n", options.register_port,
                     options.browse_port);
        return 1;
    }
    const uint32_t started = f_ms_since_start();
    uint32_t next_stats = started + static_cast<uint32_t>(stats_every) * 1000u;
    while (!stop_asked && (seconds < 0 || f_ms_since_start() - started < static_cast<uint32_t>(seconds) * 1000u)) {
        ListServerToolPoll(100);
        if (stats_every > 0 && static_cast<int32_t>(f_ms_since_start() - next_stats) >= 0) {
            next_stats += static_cast<uint32_t>(stats_every) * 1000u;
            PrintStats();
        }
    }
    PrintStats();
    ListServerToolStop();
    return 0;
}

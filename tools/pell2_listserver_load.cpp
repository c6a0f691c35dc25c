// pell2-listserver-load: the list server under a community's load. Starts
// pell2-listserver (pinned to one core), registers raw game servers from
// many addresses, then browses at steady rates from many addresses, and
// prints one table row per step: servers held, browses asked and answered
// in full, answer time p50/p99/max, the list server's processor share,
// memory and descriptors, and the kernel's listen-queue overflows; then a
// burst of 200 browsers within 10 ms.
//   pell2-listserver-load [--server <path>] [--seconds <n>] [--servers 100,1000,10000]
//                         [--rates 10,100,1000] [--core <n>]
// Run it in a network namespace of its own (make listserver-load does): it
// takes the game's list-server ports and 127.0.0.0/8 addresses.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/list_server.h"
#include "net/net_records.h"
#include "net/net_wire.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Takes the address and port in host byte order and converts both, so callers can do sums on
// addresses: 0x7F010000 + 300 is 0x7F01012C, 127.1.1.44.
sockaddr_in Address(uint32_t address, uint16_t port) {
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address);
    return a;
}

// A non-blocking stream from a loopback address to the list server's port; -1 on failure.
int StartConnect(uint32_t from, uint16_t port) {
    // Non-blocking, so one thread can have many connections under way; connect then normally
    // returns EINPROGRESS, which is not a failure here. The outcome comes later, through
    // WaitWritable or epoll.
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    // Port 0 leaves the choice of local port to the kernel; only the source address is fixed.
    const sockaddr_in local = Address(from, 0);
    const sockaddr_in remote = Address(0x7F000001, port);
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        (connect(s, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)) {
        close(s);
        return -1;
    }
    return s;
}

// Waits for a started connect to end. A socket turns writable when the connect fails as well as
// when it succeeds, so SO_ERROR has to tell the two apart. A timeout counts as failure.
bool WaitWritable(int s, int ms) {
    pollfd p = {s, POLLOUT, 0};
    if (poll(&p, 1, ms) != 1) return false;
    int error = 0;
    socklen_t n = sizeof error;
    getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &n);
    return error == 0;
}

// One reading of a process. The ticks are a running total since the process started, so a
// processor share needs two readings and their difference.
struct Process {
    long ticks = 0; // user and system
    long rss_kb = 0;
    int descriptors = 0;
};

// Reads the figures from /proc. For a process that is gone the files do not open, and ticks and
// memory stay 0.
Process ReadProcess(pid_t pid) {
    Process p;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The second field is the program's name in parentheses and may itself hold spaces or
    // parentheses, so fields are counted from the last ')'. What follows it and one space is field
    // 3.
    const size_t paren = line.rfind(')');
    if (paren != std::string::npos) {
        std::istringstream rest(line.substr(paren + 2));
        std::string field;
        long utime = 0, stime = 0;
        // Numbered as the kernel numbers them: field 14 is user time, field 15 system time, both
        // in clock ticks.
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::atol(field.c_str());
            if (i == 15) stime = std::atol(field.c_str());
        }
        p.ticks = utime + stime;
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) p.rss_kb = std::atol(line.c_str() + 6);
    const std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
    std::string command = "ls " + fd_dir + " 2>/dev/null | wc -l";
    if (FILE* f = popen(command.c_str(), "r")) {
        if (std::fscanf(f, "%d", &p.descriptors) != 1) p.descriptors = -1;
        pclose(f);
    }
    return p;
}

// The kernel's count of connections its listen queues had no room for.
long ListenOverflows() {
    // The file comes in pairs of lines, names first and then values in the same order, so both are
    // read together and walked in step. Gives -1 if the counter cannot be found.
    std::ifstream netstat("/proc/net/netstat");
    std::string names, values;
    while (std::getline(netstat, names) && std::getline(netstat, values)) {
        if (names.rfind("TcpExt:", 0) != 0) continue;
        std::istringstream n(names), v(values);
        std::string name, value;
        while (n >> name && v >> value)
            if (name == "ListenOverflows") return std::atol(value.c_str());
    }
    return -1;
}

// The registered game servers. sockets and players run in parallel by index, and the sockets stay
// open until main closes them at the end of a step.
struct Registrations {
    std::vector<int> sockets;
    std::vector<uint8_t> players;
    Clock::time_point last_refresh;
};

// n servers, each from an address of its own (an answer holds one server per address).
bool Register(Registrations& r, int32_t n) {
    // n is the total wanted, not a number to add: counting starts from the sockets already held.
    for (int32_t i = static_cast<int32_t>(r.sockets.size()); i < n; ++i) {
        const int s = StartConnect(0x7F010000u + static_cast<uint32_t>(i), kListServerRegisterPort);
        if (s < 0 || !WaitWritable(s, 5000)) {
            std::fprintf(stderr, "registration %d could not connect: %s\n", i, std::strerror(errno));
            if (s >= 0) close(s);
            return false;
        }
        ListServerRecord record = {};
        record.game_port = kListServerGamePort;
        std::snprintf(record.name, sizeof record.name, "Load server %d", i);
        record.max_players = 16;
        // Runs through 0 to 16, so no server shows more players than its max_players of 16.
        record.players = static_cast<uint8_t>(i % 17);
        std::memcpy(record.tag, "21  ", 4);
        // The record must go out whole in one send; a partial send counts as a failed
        // registration.
        if (send(s, &record, sizeof record, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof record)) {
            close(s);
            return false;
        }
        r.sockets.push_back(s);
        r.players.push_back(record.players);
    }
    r.last_refresh = Clock::now();
    return true;
}

// The sign of life every registration gives, as the game server does.
void Refresh(Registrations& r) {
    // RunRate calls this on each turn of its loop, so it returns at once until a full refresh
    // period has passed.
    if (Seconds(r.last_refresh, Clock::now()) < kListServerRefreshMs / 1000.0) return;
    r.last_refresh = Clock::now();
    for (size_t i = 0; i < r.sockets.size(); ++i) {
        uint8_t update[2];
        EncodePlayerCountUpdate(r.players[i], update);
        send(r.sockets[i], update, sizeof update, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
}

// One browse under way. A socket of -1 marks a free slot, which the timeout scan in RunRate passes
// over.
struct Browse {
    int socket = -1;
    Clock::time_point started;
    std::string bytes;
};

// One table row. Each browse asked ends in exactly one of answered, short_answers or failed, so
// these three add up to asked. Times are in milliseconds, and overflows is -1 when the kernel's
// counter could not be read.
struct Row {
    int32_t servers = 0;
    int32_t held = 0;
    int32_t rate = 0;
    int32_t asked = 0, answered = 0, short_answers = 0, failed = 0;
    double p50 = 0, p99 = 0, max = 0;
    double share = 0;
    long rss_kb = 0;
    int descriptors = 0;
    long overflows = 0;
};

// Counts the servers of a whole answer; -1 when it is not one.
int32_t ServersIn(const std::string& bytes) {
    // Walks the entries by their own lengths. A tail too short to decode makes the whole answer
    // invalid, and list markers are stepped over without being counted.
    int32_t servers = 0;
    for (size_t at = 0; at < bytes.size();) {
        ListServerReply r;
        if (DecodeListServerReply(reinterpret_cast<const uint8_t*>(bytes.data()) + at,
                                  static_cast<int32_t>(bytes.size() - at), &r))
            return -1;
        if (!IsListMarker(r)) ++servers;
        at += r.length;
    }
    return servers;
}

// Asks at a fixed schedule whether or not earlier browses were answered, so a slow list server
// does not lower its own load. When the time is up it asks no more but goes on until the last open
// browse has ended, and only then takes the closing readings.
Row RunRate(Registrations& regs, pid_t server, int32_t rate, double seconds, int32_t held) {
    Row row;
    row.rate = rate;
    row.held = held;
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    // Starts with one entry that is never handed out: free_slots is empty, so the first browse
    // gets slot 1. The timeout scan below starts at 1 for that reason.
    std::vector<Browse> browses(1);
    std::vector<size_t> free_slots;
    std::vector<double> times;
    // An answer holds at most kListServerMostEntries servers, so with more registered a full
    // answer is that many.
    const int32_t expected = std::min<int32_t>(held, kListServerMostEntries);
    const long overflows_before = ListenOverflows();
    const Process before = ReadProcess(server);
    const Clock::time_point start = Clock::now();
    int32_t open = 0;
    uint32_t next_address = 0;
    // The one way out for a browse that got a socket; ended says that the list server closed the
    // stream in the normal way. It must run once per browse, as it lowers open and gives the slot
    // back.
    const auto finish = [&](size_t slot, bool ended) {
        Browse& b = browses[slot];
        epoll_ctl(epoll, EPOLL_CTL_DEL, b.socket, nullptr);
        close(b.socket);
        --open;
        if (!ended) ++row.failed;
        else {
            // Only full answers add a time, so the percentiles leave out short and failed browses.
            const int32_t servers = ServersIn(b.bytes);
            if (servers == expected) {
                ++row.answered;
                times.push_back(Seconds(b.started, Clock::now()) * 1000.0);
            } else ++row.short_answers;
        }
        b = Browse{};
        free_slots.push_back(slot);
    };
    for (;;) {
        const Clock::time_point now = Clock::now();
        const double elapsed = Seconds(start, now);
        const bool asking = elapsed < seconds;
        // The browses due by now, each from the next of 4,096 addresses.
        while (asking && row.asked < static_cast<int32_t>(elapsed * rate) + 1) {
            const int s = StartConnect(0x7F020000u + (next_address++ % 4096), kListServerBrowsePort);
            // Counted before the socket is checked, since asked is what moves the schedule on. At
            // 100 a second, 0.25 s in, 25 + 1 = 26 browses are due; a turn that comes late asks
            // all the missing ones at once.
            ++row.asked;
            if (s < 0) {
                ++row.failed;
                continue;
            }
            size_t slot;
            // Reusing slots keeps the vector as long as the most browses open at once, not as long
            // as the number asked.
            if (free_slots.empty()) {
                slot = browses.size();
                browses.emplace_back();
            } else {
                slot = free_slots.back();
                free_slots.pop_back();
            }
            // The time starts before the connection is made, so an answer time includes connecting
            // and any wait in the listen queue.
            browses[slot] = {s, now, {}};
            epoll_event e = {};
            e.events = EPOLLIN;
            // The index, not a pointer: emplace_back may move the browses to new memory.
            e.data.u64 = slot;
            epoll_ctl(epoll, EPOLL_CTL_ADD, s, &e);
            ++open;
        }
        if (!asking && open == 0) break;
        epoll_event ready[256];
        // Waits at most 1 ms, so that the schedule is kept even when nothing arrives. Sockets
        // beyond the 256 taken stay ready for the next turn.
        const int n = epoll_wait(epoll, ready, 256, 1);
        for (int i = 0; i < n; ++i) {
            const size_t slot = ready[i].data.u64;
            Browse& b = browses[slot];
            char buffer[8192];
            for (;;) {
                // The browser sends nothing; it reads until the list server closes the stream, and
                // that close marks the end of the answer. A refused connection shows up here too,
                // as a recv error.
                const ssize_t got = recv(b.socket, buffer, sizeof buffer, 0);
                if (got > 0) {
                    b.bytes.append(buffer, static_cast<size_t>(got));
                    continue;
                }
                if (got == 0) finish(slot, true);
                else if (errno != EAGAIN && errno != EWOULDBLOCK) finish(slot, false);
                break;
            }
        }
        // A browse not ended within 5 s has failed.
        for (size_t slot = 1; slot < browses.size(); ++slot)
            if (browses[slot].socket >= 0 && Seconds(browses[slot].started, Clock::now()) > 5.0) finish(slot, false);
        // Done inside the loop so that the registrations keep giving their sign of life during a
        // long run.
        Refresh(regs);
    }
    const Clock::time_point end = Clock::now();
    const Process after = ReadProcess(server);
    close(epoll);
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        // With 200 times, p50 is times[100], p99 is times[198] and max is times[199].
        row.p50 = times[times.size() / 2];
        row.p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
        row.max = times.back();
    }
    // Percent of one core over the whole run, the wait for the last answers included: 50 ticks at
    // 100 ticks a second over 5 s is 10 %.
    row.share = 100.0 * static_cast<double>(after.ticks - before.ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)) /
                Seconds(start, end);
    row.rss_kb = after.rss_kb;
    row.descriptors = after.descriptors;
    const long overflows_after = ListenOverflows();
    row.overflows = overflows_before >= 0 && overflows_after >= 0 ? overflows_after - overflows_before : -1;
    return row;
}

// Empty items are skipped, so "100,,1000" gives 100 and 1000.
std::vector<int32_t> ParseList(const char* text) {
    std::vector<int32_t> out;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) out.push_back(std::atoi(item.c_str()));
    return out;
}

// The held registrations, from the list server's own figures line.
int32_t HeldBy(const std::string& log) {
    // The last such line is the newest; 21 is the length of the text searched for, so the number
    // starts right after it. Gives -1 while no figures have been printed.
    const size_t at = log.rfind("stats: registrations ");
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + 21);
}

// A file that does not exist gives an empty string, which main relies on while the list server has
// yet to create its log.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

} // namespace

// Runs a fresh list server for each server count, with all rates and then the burst against it.
// Exits with 0 when every check held, 1 when one did not, and 2 for an unknown option.
int main(int argc, char** argv) {
    std::string server_path;
    double seconds = 5;
    int core = -1;
    std::vector<int32_t> server_counts = {100, 1000, 10000};
    std::vector<int32_t> rates = {10, 100, 1000};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--server") server_path = argv[i + 1];
        else if (key == "--seconds") seconds = std::atof(argv[i + 1]);
        else if (key == "--servers") server_counts = ParseList(argv[i + 1]);
        else if (key == "--rates") rates = ParseList(argv[i + 1]);
        else if (key == "--core") core = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (server_path.empty()) {
        // Without --server, the list server is looked for in the directory this program was
        // started from.
        const std::string self = argv[0];
        const size_t slash = self.rfind('/');
        server_path = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/pell2-listserver";
    }
    // Each registration and each open browse takes a descriptor, so the soft limit goes up to the
    // hard one. The list server inherits the raised limit through fork and exec.
    rlimit limit = {};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    signal(SIGPIPE, SIG_IGN);
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (core < 0) core = static_cast<int>(cores - 1);

    std::printf("| servers | held | browses/s | asked | answered in full | short | failed | p50 ms | p99 ms | max ms | "
                "list server CPU %% | memory MB | descriptors | queue overflows |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
    bool all_good = true;
    for (const int32_t count : server_counts) {
        const std::string log = "/tmp/pell2-listserver-load-" + std::to_string(getpid()) + ".log";
        const pid_t server = fork();
        if (server == 0) {
            // The list server's output goes to the log because main reads it back: first to see
            // that it is listening, then for the registrations it holds.
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(static_cast<size_t>(core), &set);
            // The pinning survives exec, so the list server runs on this core alone and its share
            // can be read against 100 %.
            sched_setaffinity(0, sizeof set, &set);
            execl(server_path.c_str(), server_path.c_str(), "--quiet", "--stats", "1", static_cast<char*>(nullptr));
            // Reached only if exec failed. _exit ends the child without running the parent's exit
            // handlers or flushing its copied output buffers.
            _exit(127);
        }
        // Waits up to 100 x 50 ms = 5 s for the list server to come up, then goes on either way.
        for (int i = 0; i < 100 && ReadFile(log).find("listening") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Registrations regs;
        const bool registered = Register(regs, count);
        int32_t held = -1;
        // A finished connect does not show that the list server has taken the record, so its own
        // count decides. The figures come once a second; the wait lasts at most 60 x 250 ms = 15
        // s.
        for (int i = 0; i < 60 && held != count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            held = HeldBy(ReadFile(log));
        }
        for (const int32_t rate : rates) {
            Row row = RunRate(regs, server, rate, seconds, held);
            row.servers = count;
            // Read again after the run, so registrations lost under load show in the row and fail
            // the check below.
            row.held = HeldBy(ReadFile(log));
            std::printf("| %d | %d | %d | %d | %d | %d | %d | %.1f | %.1f | %.1f | %.1f | %.1f | %d | %ld |\n", row.servers,
                        row.held, row.rate, row.asked, row.answered, row.short_answers, row.failed, row.p50, row.p99,
                        row.max, row.share, static_cast<double>(row.rss_kb) / 1024.0, row.descriptors, row.overflows);
            std::fflush(stdout);
            all_good = all_good && registered && row.held == count && row.answered == row.asked && row.p99 < 100.0;
        }
        // A burst: 200 browsers within 10 ms.
        Row burst = RunRate(regs, server, 20000, 0.01, held);
        // 20,000 a second for 0.01 s makes at most 200 browses; the number really asked is
        // printed. The processor column holds a dash, as clock ticks are too coarse for so short a
        // run.
        std::printf("| %d | %d | burst of %d in 10 ms | %d | %d | %d | %d | %.1f | %.1f | %.1f | - | %.1f | %d | %ld |\n",
                    count, HeldBy(ReadFile(log)), burst.asked, burst.asked, burst.answered, burst.short_answers,
                    burst.failed, burst.p50, burst.p99, burst.max, static_cast<double>(burst.rss_kb) / 1024.0,
                    burst.descriptors, burst.overflows);
        std::fflush(stdout);
        // The burst is judged on full answers alone; its times are printed but have no limit.
        all_good = all_good && burst.answered == burst.asked;
        for (int s : regs.sockets) close(s);
        kill(server, SIGTERM);
        // The next list server listens on the same ports, so this one must have ended before the
        // loop goes on.
        waitpid(server, nullptr, 0);
        unlink(log.c_str());
    }
    std::printf("%s\n", all_good ? "every browse answered in full, p99 under 100 ms" : "NOT every browse answered in full under 100 ms");
    return all_good ? 0 : 1;
}

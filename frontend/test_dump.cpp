// The state dump of network test runs. A block per dump:
//   dump <when>
//   player <n> active <a> client <c> x <px> y <px> energy <e> score <s> treasure <t> speed_y <16.16> name <name>
//   console <byte 0> <text>
//   gem <slot> id <net id> proc <behaviour code> type <t> x <px> y <px>
//   net_failure_reason <r>
//   login_state <s>
//   stats clock_us <t> passes <n> pass_mean_us <t> pass_p99_us <t> pass_max_us <t> loops <n>
//         loop_started_us <t> bytes_in <n> bytes_out <n> datagrams_in <n> datagrams_out <n>
//         longest_missed_run <n>   (one line)
//   loss missing <datagrams never arrived> faults_dropped <by this copy's fault stage>
//   actions datagrams <n> ack_only <n> header_bytes <n> record_bytes <n> again_bytes <n> applied <n>
//           duplicates <n>   (sent, then received)
//   teams <score 0> <score 1> carriers <player or -1> <player or -1>   (capture the flag)
//   level_sent <client> <t>         (server: when the client was last sent its level)
//   memory pool_size <bytes> pool_used <bytes> heap_used <bytes>
//                                   (server: the game's pool, and all the process
//                                   allocated, the pool's block included)
//   arrived_from_peers <n>          (server: datagrams from known clients; client: from its server)
//   sent_to <client> <n>            (server: datagrams sent to the client's address)
//   (the exit block has the last two kinds of line, not the other figures)
//   end
// Names and texts come from peers: they are written with every byte outside
// printable ASCII as '?', so no line of the dump can be forged.
#include "frontend/test_dump.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "game/records.h"
#include "host/host.h"
#include "host/host_net.h"
#include "net/console.h"
#include "net/net.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "platform/memory.h"
#include "net/net_records.h"
#include "platform/platform.h"

namespace {

std::string dump_path;
bool exit_hook_set = false;

// The index of Player::pickup_counts that counts the gems a treasure hunt scores.
constexpr int kTreasureCount = 1;
// The bytes written as they are; every other is written '?'.
constexpr unsigned char kFirstPrintable = 0x20, kLastPrintable = 0x7E;

// A 16.16 position in whole pixels, rounded down.
int32_t Pixels(int32_t position) { return position >> 16; }

void AppendPrintable(std::string* out, const char* text, size_t size) {
    for (size_t i = 0; i < size && text[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out->push_back(c >= kFirstPrintable && c <= kLastPrintable ? static_cast<char>(c) : '?');
    }
}

void AppendLine(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendLine(std::string* out, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out->append(line);
}

void AppendTail(std::string* out) {
    AppendLine(out, "net_failure_reason %u\n", static_cast<unsigned>(net_failure_reason));
    AppendLine(out, "login_state %u\n", static_cast<unsigned>(local_client.login_state));
}

// --- The load test's figures -------------------------------------------------------------------

// A pass that ran a tick is timed from its start to its end: the wait for
// the next tick lies before its start. Its time goes into 10 us buckets up to
// 100 ms; the last bucket takes the longer ones.
constexpr uint64_t kPassBucketUs = 10;
constexpr size_t kPassBuckets = 10000;

struct RunFigures {
    uint32_t buckets[kPassBuckets];
    uint64_t passes, total_us, max_us;
    uint64_t pass_started_us;
    bool ticked;
    uint32_t loops;            // game loops started: the first level and each level change
    uint64_t loop_started_us;  // f_monotonic_us of the last loop's first pass
};
RunFigures figures;

// A new game loop sets game_ticks to 0 and its first pass always runs a tick,
// so a pass that starts at tick 0 is the first of its loop.
void PassStarted() {
    const uint64_t now = f_monotonic_us();
    if (game_ticks == 0) {
        ++figures.loops;
        figures.loop_started_us = now;
    }
    figures.pass_started_us = now;
    figures.ticked = false;
}

void PassEnded() {
    if (!figures.ticked) return;
    const uint64_t us = f_monotonic_us() - figures.pass_started_us;
    ++figures.buckets[std::min<uint64_t>(us / kPassBucketUs, kPassBuckets - 1)];
    ++figures.passes;
    figures.total_us += us;
    figures.max_us = std::max(figures.max_us, us);
}

void TickDone() { figures.ticked = true; }

// The time within which 99 of 100 passes ended, to a bucket's width.
uint64_t PassPercentile99() {
    const uint64_t wanted = (figures.passes * 99 + 99) / 100;
    uint64_t seen = 0;
    for (size_t b = 0; b < kPassBuckets; ++b) {
        seen += figures.buckets[b];
        if (seen >= wanted && wanted > 0) return std::min((b + 1) * kPassBucketUs, figures.max_us);
    }
    return figures.max_us;
}

// The exit dump has them too: once the network stopped they count everything.
void AppendPeerCounts(std::string* out) {
    AppendLine(out, "arrived_from_peers %u\n", net_run_figures.datagrams_from_peers);
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c)
        if (net_run_figures.datagrams_sent_to[c])
            AppendLine(out, "sent_to %d %u\n", c, net_run_figures.datagrams_sent_to[c]);
}

void AppendFigures(std::string* out) {
    const NetTraffic traffic = OwnNetTraffic();
    const ActionChannelFigures actions = NetActionFigures();
    const HostNetFaultCounts faults = HostNetGetFaultCounts();
    const unsigned long long mean = figures.passes ? figures.total_us / figures.passes : 0;
    AppendLine(out,
               "stats clock_us %llu passes %llu pass_mean_us %llu pass_p99_us %llu pass_max_us %llu loops %u "
               "loop_started_us %llu bytes_in %u bytes_out %u datagrams_in %u datagrams_out %u "
               "longest_missed_run %d\n",
               static_cast<unsigned long long>(f_monotonic_us()), static_cast<unsigned long long>(figures.passes),
               mean, static_cast<unsigned long long>(PassPercentile99()),
               static_cast<unsigned long long>(figures.max_us), figures.loops,
               static_cast<unsigned long long>(figures.loop_started_us), traffic.bytes_received, traffic.bytes_sent,
               traffic.datagrams_received, traffic.datagrams_sent, net_run_figures.longest_missed_run);
    AppendLine(out, "loss missing %u faults_dropped %u\n", net_run_figures.datagrams_missing,
               faults.out_dropped + faults.in_dropped);
    AppendLine(out,
               "actions datagrams %u ack_only %u header_bytes %u record_bytes %u again_bytes %u applied %u "
               "duplicates %u\n",
               actions.datagrams, actions.ack_only, actions.header_bytes, actions.record_bytes,
               actions.record_bytes_again, actions.records_applied, actions.duplicates);
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c)
        if (net_run_figures.level_sent_us[c])
            AppendLine(out, "level_sent %d %llu\n", c,
                       static_cast<unsigned long long>(net_run_figures.level_sent_us[c]));
    // What the server holds, for the soak's leak check: the pool is one block
    // taken whole at the start, whose pages count as resident only once touched.
    if (is_server && memPoolExists()) {
        unsigned long long heap = 0;
#if defined(__GLIBC__)
        const struct mallinfo2 m = mallinfo2();
        heap = m.uordblks + m.hblkhd;
#endif
        AppendLine(out, "memory pool_size %u pool_used %u heap_used %llu\n", memTotalSize(),
                   memTotalSize() - memTotalFree(), heap);
    }
    AppendPeerCounts(out);
}

void WriteBlock(const std::string& text) {
    if (dump_path.empty()) return;
    FILE* f = fopen(dump_path.c_str(), "ab");
    if (!f) {
        f_log_msg("TEST: cannot write the dump \"%s\"", dump_path.c_str());
        return;
    }
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

void DumpAtExit() {
    std::string text = "dump exit\n";
    AppendTail(&text);
    AppendPeerCounts(&text);
    text += "end\n";
    WriteBlock(text);
}

void DumpForScript(uint32_t line) {
    char when[32];
    snprintf(when, sizeof when, "script line %u", line);
    WriteTestDump(when);
}

uint32_t GameTicks() { return static_cast<uint32_t>(game_ticks); }

bool ConsoleHas(const char* text) {
    for (int i = 0; i < CONSOLE_LINES; ++i) {
        if (console_times[i] == 0) continue;
        const char* line = reinterpret_cast<const char*>(console_lines[i]) + 1;
        if (memmem(line, strnlen(line, CONSOLE_LINE_SIZE - 1), text, strlen(text))) return true;
    }
    return false;
}

} // namespace

uint32_t PlayersInGame() {
    uint32_t count = 0;
    for (const Player& p : players)
        if (p.active == kPlayerJoined) ++count;
    return count;
}

std::string TestDumpText(const char* when) {
    std::string text = "dump ";
    AppendPrintable(&text, when, strlen(when));
    text += '\n';
    for (int i = 0; i < kMaxPlayers; ++i) {
        const Player& p = players[i];
        if (!p.active) continue;
        AppendLine(&text, "player %d active %d client %d x %d y %d energy %d score %d treasure %d speed_y %d name ",
                   i, p.active, p.client, Pixels(p.x), Pixels(p.y), p.energy, p.mode_score,
                   p.pickup_counts[kTreasureCount], p.speed_y);
        AppendPrintable(&text, p.name, sizeof p.name);
        text += '\n';
    }
    for (int i = 0; i < CONSOLE_LINES; ++i) {
        if (console_times[i] == 0) continue;
        const char* line = reinterpret_cast<const char*>(console_lines[i]);
        AppendLine(&text, "console %u ", static_cast<unsigned>(console_lines[i][0]));
        AppendPrintable(&text, line + 1, CONSOLE_LINE_SIZE - 1);
        text += '\n';
    }
    if (objects) {
        for (int32_t s = 1; s < object_high_water && s < object_capacity; ++s) {
            const GameObject& o = objects[s];
            const bool gem = o.type >= object_type::RED_GEM && o.type <= object_type::PURPLE_GEM;
            if (o.proc == Behaviour::None || !gem) continue;
            AppendLine(&text, "gem %d id 0x%04X proc 0x%08X type %u x %d y %d\n", s,
                       object_net_ids ? static_cast<unsigned>(object_net_ids[s]) : 0u, static_cast<uint32_t>(o.proc),
                       static_cast<unsigned>(o.type), Pixels(o.x), Pixels(o.y));
        }
    }
    // Who carries each flag in capture the flag: the players whose carried flag is that flag's object.
    int32_t carriers[std::size(flag_slot)] = {-1, -1};
    for (size_t f = 0; f < std::size(flag_slot) && game_mode == kCaptureTheFlagMode; ++f)
        for (int i = 0; i < kMaxPlayers; ++i)
            if (players[i].active && flag_slot[f] > 0 && players[i].carried_flag == flag_slot[f]) carriers[f] = i;
    AppendLine(&text, "teams %d %d carriers %d %d\n", team_score[0], team_score[1], carriers[0], carriers[1]);
    AppendTail(&text);
    AppendFigures(&text);
    text += "end\n";
    return text;
}

void StartRunFigures() {
    std::memset(&figures, 0, sizeof figures);
    game_loop_observer.pass_start = PassStarted;
    game_loop_observer.pass_end = PassEnded;
    game_loop_observer.tick_done = TickDone;
}

void WriteTestDump(const char* when) {
    if (!dump_path.empty()) WriteBlock(TestDumpText(when));
}

void StartTestDump() {
    HostSetTestScriptGameHooks({PlayersInGame, DumpForScript, GameTicks, ConsoleHas});
    const char* path = getenv("PELL2_TEST_DUMP");
    if (!path || !*path) return;
    // The working folder moves to the program's folder: a relative name is
    // taken from where the program started.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    dump_path = error ? std::string(path) : absolute.string();
    StartRunFigures();
    if (!exit_hook_set) {
        exit_hook_set = true;
        std::atexit(DumpAtExit);
    }
}

// The list server: one thread, one event set, no fixed table of places.
#include "tools/list_server_tool.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "host/host_event_set.h"
#include "host/host_net.h"
#include "net/net_wire.h"
#include "platform/clock.h"

namespace {

// The kernel caps it at its own limit (somaxconn, 4096 by default): a burst of
// browsers waits there while the loop accepts, instead of being turned away.
constexpr int kListenBacklog = 4096;
// Connections taken from one listener per wake-up, so the other port and the
// open connections are served between bursts.
constexpr int kAcceptsPerWake = 256;
constexpr int kEventsPerWait = 512;
// Descriptors kept free for the event set, the listeners and the log.
constexpr int kSpareDescriptors = 32;
// After the system ran out of descriptors, the listeners rest this long.
constexpr uint32_t kListenRestMs = 100;
constexpr uint32_t kSweepMs = 1000;

// The kind picks the handler in ListServerToolPoll and the counter that ForgetAddressUse takes
// back. kFree has to stay the default, because a slot is freed by assigning a fresh Connection to
// it.
enum class Kind : uint8_t { kFree, kRegisterListener, kBrowseListener, kUnfinished, kRegistered, kAnswering };

struct Connection {
    Kind kind = Kind::kFree;
    uint32_t peer = 0;
    uint16_t peer_port = 0;
    uint32_t deadline = 0;        // ms: the whole record, the answer taken, or the next sign of life
    int32_t fill = 0;             // record bytes so far
    uint8_t bytes[sizeof(ListServerRecord)] = {};
    bool update_started = false;  // the leading 0 of an update came
    // While this is not negative, state.listed at this index holds this connection's own socket
    // number. Unlist keeps the two in step.
    int32_t listed_at = -1;       // index in the listed registrations
    ListServerRecord record = {};
    std::string answer;           // what a browser still has to take
    size_t answer_sent = 0;
    // Compared with state.answer_serial, which is raised before the first use, so the 0 of a new
    // connection does not look already chosen.
    uint32_t chosen_in = 0;       // the answer that took it last
};

// Limits counted per address. The first two fields follow open connections. browses belongs to the
// second in browse_second alone and starts again at 0 when a browse comes in another one.
struct AddressUse {
    int32_t registrations = 0;
    int32_t unfinished = 0;
    uint32_t browse_second = 0;
    int32_t browses = 0;
};

struct State {
    bool running = false;
    ListServerOptions options;
    ListServerToolPrint print = nullptr;
    HostEventSet* events = nullptr;
    int register_listener = -1;
    int browse_listener = -1;
    std::vector<Connection> connections; // by socket number
    std::vector<int> listed;             // sockets of the registrations, in list order
    std::unordered_map<uint32_t, AddressUse> by_address;
    ListServerStats stats = {};
    int descriptor_limit = 0;
    uint32_t listen_rest_until = 0;
    bool listeners_resting = false;
    uint32_t next_sweep = 0;
    uint32_t busy_turn = 0;  // where the next answer starts among the busy servers
    uint32_t other_turn = 0; // and among the others
    uint32_t answer_serial = 0;
};
// Allocated and not deleted, so no destructor runs for it at exit and the functions below can
// still use it then.
State& state = *new State;
uint32_t (*clock_now)() = nullptr;

uint32_t Now() { return clock_now ? clock_now() : f_ms_since_start(); }
// Whether deadline has passed at now, across the clock's wrap.
bool Passed(uint32_t now, uint32_t deadline) { return static_cast<int32_t>(now - deadline) >= 0; }

void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Returns before formatting when there is no sink. A line longer than 511 characters is cut there.
void Print(const char* format, ...) {
    if (!state.print) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    state.print(line);
}

std::string AddressText(uint32_t a) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
    return text;
}

// Unchecked: Room must have covered the number before. The reference points into a vector, so it
// must not be kept across a call to Room that could grow it.
Connection& At(int socket) { return state.connections[static_cast<size_t>(socket)]; }
// Makes the table reach a socket number: it grows by doubling.
void Room(int socket) {
    const size_t need = static_cast<size_t>(socket) + 1;
    // With 6 slots, socket 6 needs 7 and gets 12; socket 40 would get 41, as doubling alone would
    // not reach it.
    if (need > state.connections.size()) state.connections.resize(std::max(need, state.connections.size() * 2));
}

// Removes in constant time by moving the last entry into the gap, so the list order changes. With
// sockets 7, 9, 12 listed, unlisting 7 leaves 12, 9 and sets the index of 12 to 0.
void Unlist(Connection& c) {
    if (c.listed_at < 0) return;
    const int moved = state.listed.back();
    state.listed[static_cast<size_t>(c.listed_at)] = moved;
    At(moved).listed_at = c.listed_at;
    state.listed.pop_back();
    // Has to come last: when the connection is itself the last entry, the move above has just
    // written its old index back.
    c.listed_at = -1;
}

// Takes back what the connection counted for its address, judged by its present kind, so it must
// run before the slot is reset. A kAnswering connection takes nothing back.
void ForgetAddressUse(const Connection& c) {
    auto it = state.by_address.find(c.peer);
    if (it == state.by_address.end()) return;
    if (c.kind == Kind::kRegistered) --it->second.registrations;
    if (c.kind == Kind::kUnfinished) --it->second.unfinished;
    const AddressUse& use = it->second;
    // An entry with browses stays although its connection is gone; otherwise each closed browse
    // would wipe the count that limits the next one. Sweep removes it later.
    if (use.registrations <= 0 && use.unfinished <= 0 && use.browses == 0) state.by_address.erase(it);
}

// Ends a connection; a registration is first told why in one line (the game
// server logs it), which a server that is gone never reads.
void End(int socket, const char* why = nullptr) {
    Connection& c = At(socket);
    if (why && (c.kind == Kind::kUnfinished || c.kind == Kind::kRegistered)) {
        char line[160];
        // The result is the wanted length, not the written one, so a reason must fit: 13
        // characters of prefix, at most 95 from a 96-byte buffer and the newline make 109 of the
        // 160.
        const int n = std::snprintf(line, sizeof line, "%s%s\n", kListServerReasonPrefix, why);
        int error = 0;
        HostNet().send(socket, line, static_cast<uint32_t>(n), &error);
    }
    // These steps read kind, listed_at and peer, so they come before the reset. The event set
    // drops the socket before the close, since the system may hand out the same number again
    // afterwards.
    if (c.kind == Kind::kRegistered) --state.stats.registrations;
    Unlist(c);
    ForgetAddressUse(c);
    HostEventSetForget(state.events, socket);
    HostNet().close(socket);
    // References to this slot stay valid but now show kFree. ReadRegistration relies on that to
    // notice that TakeRecord ended the connection.
    c = Connection{};
    --state.stats.connections;
}

// Checks a whole record; the reason when the browser could not use it.
const char* CheckRecord(const ListServerRecord& r) {
    if (r.game_port == 0) return "bad record: game port 0";
    if (r.max_players == 0 || r.max_players > 32) return "bad record: maximum players not 1 to 32";
    if (r.players > r.max_players) return "bad record: more players than places";
    return nullptr;
}

// Runs once the last byte of the record is in. It either turns the connection from kUnfinished
// into kRegistered or ends it, so the caller must look at the kind afterwards.
void TakeRecord(int socket, uint32_t now) {
    Connection& c = At(socket);
    NetBytes name;
    DecodeListServerRecord(c.bytes, c.fill, &c.record, &name);
    if (const char* bad = CheckRecord(c.record)) {
        ++state.stats.dropped;
        if (state.options.verbose) Print("refused %s: %s", AddressText(c.peer).c_str(), bad);
        return End(socket, bad);
    }
    // The name goes to every browser as it is: control bytes become '?'.
    for (char& ch : c.record.name)
        if (ch && static_cast<uint8_t>(ch) < 32) ch = '?';
    // A sender may fill the whole field without a terminator; this ends the string at the cost of
    // its last byte.
    c.record.name[sizeof c.record.name - 1] = 0;
    // The reference is good until End, which may erase the entry.
    AddressUse& use = state.by_address[c.peer];
    // Both limits are tested before any counter moves, so a refused connection is still
    // kUnfinished and End takes back exactly that count.
    if (use.registrations >= state.options.limits.registrations_per_address ||
        state.stats.registrations >= state.options.limits.most_registrations) {
        ++state.stats.registrations_refused;
        char why[96];
        // When both limits are reached, the address limit is the reason given.
        if (use.registrations >= state.options.limits.registrations_per_address)
            std::snprintf(why, sizeof why, "refused: %d registrations from this address already",
                          state.options.limits.registrations_per_address);
        else std::snprintf(why, sizeof why, "refused: the list is full (%d servers)", state.options.limits.most_registrations);
        if (state.options.verbose) Print("refused %s: %s", AddressText(c.peer).c_str(), why);
        return End(socket, why);
    }
    // The counters and the kind change together: ForgetAddressUse later chooses the counter by
    // kind, and a mismatch would leave the address charged for good.
    --use.unfinished;
    ++use.registrations;
    c.kind = Kind::kRegistered;
    c.deadline = now + state.options.limits.lifetime_ms;
    // The index is the size before the push, which is where the socket lands.
    c.listed_at = static_cast<int32_t>(state.listed.size());
    state.listed.push_back(socket);
    ++state.stats.registrations;
    ++state.stats.registered;
    if (!state.options.verbose) return;
    std::string hex;
    for (uint8_t b : c.bytes) {
        char two[4];
        std::snprintf(two, sizeof two, "%s%02X", hex.empty() ? "" : " ", b);
        hex += two;
    }
    Print("registered %s: %d bytes: %s", AddressText(c.peer).c_str(), c.fill, hex.c_str());
}

// Takes a registration's bytes: the record, then two-byte updates. Any bytes
// of a registered server count as its sign of life.
void ReadRegistration(int socket, uint32_t now) {
    uint8_t bytes[512];
    int error = 0;
    const int n = HostNet().receive(socket, bytes, sizeof bytes, &error);
    if (n < 0) {
        // With nothing to read or an interrupted call, the connection stays as it was, with its
        // deadline unchanged.
        if (error != kHostNetWouldBlock && error != kHostNetInterrupted) End(socket);
        return;
    }
    if (n == 0) {
        if (state.options.verbose && At(socket).kind == Kind::kRegistered)
            Print("closed %s: the server ended its registration", AddressText(At(socket).peer).c_str());
        return End(socket);
    }
    Connection& c = At(socket);
    // One read may hold the end of the record and updates after it: the bytes following the
    // record, say 0 and 5, go on through this loop and set the players to 5.
    for (int i = 0; i < n; ++i) {
        const uint8_t b = bytes[i];
        if (c.kind == Kind::kUnfinished) {
            c.bytes[c.fill++] = b;
            if (c.fill < static_cast<int32_t>(sizeof c.bytes)) continue;
            TakeRecord(socket, now);
            // The record was refused and the slot reset, so the remaining bytes must not be taken
            // for updates.
            if (c.kind != Kind::kRegistered) return;
        } else if (!c.update_started) {
            // update_started lives in the connection, so an update split over two reads is still
            // put together.
            if (b != 0) {
                ++state.stats.dropped;
                if (state.options.verbose) Print("dropped %s: bytes that are no update", AddressText(c.peer).c_str());
                return End(socket, "closed: player-count update without its leading 0");
            }
            c.update_started = true;
        } else {
            c.update_started = false;
            if (b > c.record.max_players) {
                ++state.stats.dropped;
                if (state.options.verbose) Print("dropped %s: %u players of %u", AddressText(c.peer).c_str(), b, c.record.max_players);
                return End(socket, "closed: more players than places");
            }
            // Servers repeat an unchanged count as their sign of life; only a change is worth a
            // line.
            if (state.options.verbose && b != c.record.players)
                Print("players %s: %u", AddressText(c.peer).c_str(), b);
            c.record.players = b;
        }
    }
    // Only a registered server gains time. An unfinished one keeps the deadline set by Accept, so
    // sending its record byte by byte does not hold the connection open.
    if (c.kind == Kind::kRegistered) c.deadline = now + state.options.limits.lifetime_ms;
}

// Of 16 places, 5 taken is busy, while 0 and 16 are not: empty and full servers both count among
// the others.
bool Busy(const ListServerRecord& r) { return r.players > 0 && r.players < r.max_players; }

// The answer: the "LIST" record, then at most answer_servers servers.
std::string BuildAnswer() {
    std::string out;
    const uint8_t marker[LIST_REPLY_MIN] = {LIST_REPLY_MIN, 'L', 'I', 'S', 'T', 0, 0};
    out.append(reinterpret_cast<const char*>(marker), sizeof marker);
    const ListServerLimits& limits = state.options.limits;
    const size_t count = state.listed.size();
    // With nothing listed the browser still gets the marker. The return also keeps the remainders
    // by count below from dividing by zero.
    if (count == 0) return out;
    std::vector<int> chosen;
    chosen.reserve(static_cast<size_t>(limits.answer_servers));
    // A new serial makes the marks of every earlier answer stale at once, so no pass over the list
    // is needed to clear them.
    ++state.answer_serial;
    // The browser keeps one entry per address and port: a second server
    // there would take a place of the answer for nothing.
    std::unordered_set<uint64_t> places;
    places.reserve(static_cast<size_t>(limits.answer_servers) * 2);
    // Takes servers of one kind (busy or not) in turn from *turn until the
    // answer holds most; those in it already are passed over.
    const auto take = [&](int kind, int32_t most, uint32_t* turn) {
        // The list may have shrunk since the turn was stored, so it is brought back into range
        // first.
        const size_t start = *turn % count;
        size_t looked = 0;
        // Stops after one full round, or earlier when the answer is large enough. The turn then
        // stands at the first server not looked at, where the next pass of this kind goes on.
        for (; looked < count && static_cast<int32_t>(chosen.size()) < most; ++looked) {
            const int s = state.listed[(start + looked) % count];
            Connection& c = At(s);
            if (c.chosen_in == state.answer_serial || Busy(c.record) != (kind == 1)) continue;
            // Marked before the place is tested, so a duplicate is passed over without another
            // lookup if a later pass meets it.
            c.chosen_in = state.answer_serial;
            if (!places.insert(uint64_t{c.peer} << 16 | c.record.game_port).second) continue;
            chosen.push_back(s);
        }
        *turn = static_cast<uint32_t>((start + looked) % count);
    };
    // With the default limits, 200 busy servers and 10 others at distinct places, the three passes
    // bring the answer to 96, then 106, then 128. With 50 others the second pass already reaches
    // 128 and the third adds none.
    take(1, std::min(limits.answer_busy_servers, limits.answer_servers), &state.busy_turn);
    take(0, limits.answer_servers, &state.other_turn);
    // Few others: more busy ones fill the answer.
    take(1, limits.answer_servers, &state.busy_turn);
    uint8_t record[LIST_REPLY_NAME_MAX];
    for (int s : chosen) {
        const Connection& c = At(s);
        // Points into the stored record without copying it, so it is encoded before anything can
        // change the list. The length is bounded by the field.
        const NetBytes name = {reinterpret_cast<const uint8_t*>(c.record.name),
                               static_cast<uint32_t>(strnlen(c.record.name, sizeof c.record.name))};
        const int32_t n = EncodeListServerReply(c.peer, c.record.game_port, name, record);
        out.append(reinterpret_cast<const char*>(record), static_cast<size_t>(n));
    }
    return out;
}

// Sends what the browser has room for; the answer ends with the stream.
void SendAnswer(int socket) {
    // Called first by Browse and again by the poll when the socket turns writable; answer_sent
    // carries the position between the calls.
    Connection& c = At(socket);
    while (c.answer_sent < c.answer.size()) {
        int error = 0;
        const int n = HostNet().send(socket, c.answer.data() + c.answer_sent,
                                     static_cast<uint32_t>(c.answer.size() - c.answer_sent), &error);
        if (n <= 0) {
            if (n < 0 && error == kHostNetWouldBlock) {
                // Writability is watched only once a send has blocked. The deadline is not moved,
                // so a browser that takes its answer slowly still has request_ms in all.
                HostEventSetWatch(state.events, socket, kHostNetWritable | kHostNetReadable);
                return;
            }
            return End(socket);
        }
        c.answer_sent += static_cast<size_t>(n);
    }
    // Counted only when the socket has taken the last byte; answers broken off earlier are left
    // out.
    ++state.stats.browses_answered;
    End(socket);
}

void Browse(int socket, uint32_t now) {
    Connection& c = At(socket);
    AddressUse& use = state.by_address[c.peer];
    // The rate is counted in whole clock seconds, not over a sliding one: browses at 4999 ms and
    // at 5000 ms fall into seconds 4 and 5, and the second one starts a new count.
    const uint32_t second = now / 1000;
    if (use.browse_second != second) {
        use.browse_second = second;
        use.browses = 0;
    }
    if (use.browses >= state.options.limits.browses_per_address_per_second) {
        ++state.stats.browses_refused;
        // Closed without a word: a browser reads any bytes as list records.
        return End(socket);
    }
    ++use.browses;
    c.kind = Kind::kAnswering;
    c.deadline = now + state.options.limits.request_ms;
    c.answer = BuildAnswer();
    // May end the connection and reset the slot, so nothing may use c after it.
    SendAnswer(socket);
}

// The listeners stay open and in the event set with no events wanted, so new connections wait in
// the backlog until Sweep turns them on again.
void RestListeners(uint32_t now) {
    state.listeners_resting = true;
    state.listen_rest_until = now + kListenRestMs;
    HostEventSetWatch(state.events, state.register_listener, 0);
    HostEventSetWatch(state.events, state.browse_listener, 0);
}

void Accept(int listener, uint32_t now) {
    const bool browse = listener == state.browse_listener;
    for (int k = 0; k < kAcceptsPerWake; ++k) {
        // Tested before each accept. With a limit of 1024 and 32 spare, the listeners rest once
        // 992 connections are open.
        if (state.stats.connections + kSpareDescriptors >= state.descriptor_limit) return RestListeners(now);
        HostNetEndpoint peer = {};
        int error = 0;
        const int s = HostNet().accept(listener, &peer, &error);
        if (s < 0) {
            if (error == kHostNetNoDescriptors) RestListeners(now);
            return;
        }
        // May move the whole table, so it has to come before the reference is taken.
        Room(s);
        Connection& c = At(s);
        c = Connection{};
        c.kind = Kind::kUnfinished;
        c.peer = peer.address;
        c.peer_port = peer.port;
        c.deadline = now + state.options.limits.request_ms;
        ++state.stats.connections;
        // Undone by hand instead of through End, which would take back an unfinished count this
        // connection has not been given yet.
        if (!HostEventSetWatch(state.events, s, kHostNetReadable)) {
            HostNet().close(s);
            c = Connection{};
            --state.stats.connections;
            continue;
        }
        if (browse) {
            // Set before Browse so that an End in there does not lower the address's unfinished
            // count, which browsers never raise.
            c.kind = Kind::kAnswering;
            Browse(s, now);
            continue;
        }
        AddressUse& use = state.by_address[c.peer];
        if (use.unfinished >= state.options.limits.unfinished_per_address) {
            ++state.stats.registrations_refused;
            c.kind = Kind::kAnswering; // counted in no address's unfinished ones
            char why[96];
            std::snprintf(why, sizeof why, "refused: %d unfinished registrations from this address",
                          state.options.limits.unfinished_per_address);
            char line[160];
            const int n = std::snprintf(line, sizeof line, "%s%s\n", kListServerReasonPrefix, why);
            // Sent here because End speaks only to kUnfinished and kRegistered connections, and
            // this one has just become kAnswering.
            HostNet().send(s, line, static_cast<uint32_t>(n), &error);
            End(s);
            continue;
        }
        ++use.unfinished;
    }
}

void Sweep(uint32_t now) {
    // Looked at on every poll, ahead of the once-a-second test below, so that a rest of 100 ms
    // does not stretch to a second.
    if (state.listeners_resting && Passed(now, state.listen_rest_until)) {
        state.listeners_resting = false;
        HostEventSetWatch(state.events, state.register_listener, kHostNetReadable);
        HostEventSetWatch(state.events, state.browse_listener, kHostNetReadable);
    }
    if (!Passed(now, state.next_sweep)) return;
    state.next_sweep = now + kSweepMs;
    // Addresses that only browsed in an earlier second are forgotten.
    for (auto it = state.by_address.begin(); it != state.by_address.end();) {
        const AddressUse& use = it->second;
        if (use.registrations <= 0 && use.unfinished <= 0 && use.browse_second != now / 1000) it = state.by_address.erase(it);
        else ++it;
    }
    // Ending connections inside the loop is fine: End resets the slot in place and does not resize
    // the table. Since this runs about once a second, a connection can outlive its deadline by
    // that much or more if polls are rare.
    for (size_t s = 0; s < state.connections.size(); ++s) {
        Connection& c = state.connections[s];
        // Listeners are left out too: their deadline stays at 0 and would soon count as passed.
        if (c.kind != Kind::kUnfinished && c.kind != Kind::kRegistered && c.kind != Kind::kAnswering) continue;
        if (!Passed(now, c.deadline)) continue;
        const int socket = static_cast<int>(s);
        if (c.kind == Kind::kRegistered) {
            ++state.stats.expired;
            if (state.options.verbose) Print("expired %s: no sign of life", AddressText(c.peer).c_str());
            char why[96];
            std::snprintf(why, sizeof why, "closed: no sign of life for %u s", state.options.limits.lifetime_ms / 1000);
            End(socket, why);
        } else {
            ++state.stats.timed_out;
            End(socket, c.kind == Kind::kUnfinished ? "closed: no whole registration in time" : nullptr);
        }
    }
}

int OpenListener(uint16_t port, Kind kind) {
    int error = 0;
    const int s = HostNet().open(kHostNetIp, kHostNetStream, &error);
    if (s < 0) return -1;
    if (!HostNet().bind(s, {state.options.address, port}, true, &error) || !HostNet().listen(s, kListenBacklog, &error) ||
        !HostEventSetWatch(state.events, s, kHostNetReadable)) {
        // Closed here because the socket is not in the table yet, and ListServerToolStop closes
        // only what it finds there.
        HostNet().close(s);
        return -1;
    }
    Room(s);
    At(s).kind = kind;
    return s;
}

} // namespace

bool ListServerToolStart(ListServerToolPrint print, const ListServerOptions& options) {
    // Has to precede the assignments, since it clears the print function.
    ListServerToolStop();
    state.options = options;
    state.print = print;
    state.stats = {};
    state.descriptor_limit = HostRaiseDescriptorLimit();
    if (state.descriptor_limit <= 0) state.descriptor_limit = 1024;
    state.events = HostEventSetOpen();
    if (!state.events) return false;
    state.register_listener = OpenListener(options.register_port, Kind::kRegisterListener);
    // The second port is tried only after the first opened, so a negative browse_listener stands
    // for a failure of either. The stop below then closes whatever did open.
    state.browse_listener = state.register_listener >= 0 ? OpenListener(options.browse_port, Kind::kBrowseListener) : -1;
    state.running = true;
    if (state.browse_listener < 0) {
        ListServerToolStop();
        return false;
    }
    state.next_sweep = Now() + kSweepMs;
    Print("listening for registrations on port %u and browsers on port %u (descriptors %d)", options.register_port,
          options.browse_port, state.descriptor_limit);
    return true;
}

void ListServerToolPoll(int timeout_ms) {
    if (!state.running) return;
    HostNetPollEntry ready[kEventsPerWait];
    const int n = HostEventSetWait(state.events, ready, kEventsPerWait, timeout_ms);
    // Read after the wait, so time spent waiting is not taken off the deadlines set in this round.
    // One value serves the whole batch.
    const uint32_t now = Now();
    for (int i = 0; i < n; ++i) {
        const int s = ready[i].socket;
        if (s < 0 || static_cast<size_t>(s) >= state.connections.size()) continue;
        // The kind is read afresh for each event, because an earlier one in the batch may have
        // changed it; a freed slot is passed over.
        switch (At(s).kind) {
        case Kind::kRegisterListener:
        case Kind::kBrowseListener:
            // Accept may have put both listeners to rest earlier in this batch while the other's
            // event was already in the array.
            if (!state.listeners_resting) Accept(s, now);
            break;
        case Kind::kUnfinished:
        case Kind::kRegistered:
            ReadRegistration(s, now);
            break;
        case Kind::kAnswering:
            if (ready[i].ready & (kHostNetHangUp | kHostNetError)) {
                End(s);
                break;
            }
            // Reading is what reveals that the browser closed its side (0 bytes). After End the
            // case is left at once, so SendAnswer does not run on a freed slot.
            if (ready[i].ready & kHostNetReadable) {
                // A browser has nothing to say: what it sends is dropped.
                uint8_t ignored[256];
                int error = 0;
                const int got = HostNet().receive(s, ignored, sizeof ignored, &error);
                if (got == 0 || (got < 0 && error != kHostNetWouldBlock)) {
                    End(s);
                    break;
                }
            }
            if (ready[i].ready & kHostNetWritable) SendAnswer(s);
            break;
        case Kind::kFree:
            break;
        }
    }
    // Runs even when nothing was ready; without regular polls no deadline is enforced and resting
    // listeners stay at rest.
    Sweep(now);
}

// May be called at any time, also twice or before a start. It closes sockets directly instead of
// through End, so registered servers get no reason line.
void ListServerToolStop() {
    if (state.events) {
        for (size_t s = 0; s < state.connections.size(); ++s) {
            if (state.connections[s].kind == Kind::kFree) continue;
            HostEventSetForget(state.events, static_cast<int>(s));
            HostNet().close(static_cast<int>(s));
        }
        HostEventSetClose(state.events);
    }
    state.events = nullptr;
    state.connections.clear();
    state.listed.clear();
    state.by_address.clear();
    state.register_listener = state.browse_listener = -1;
    state.listeners_resting = false;
    state.running = false;
    state.print = nullptr;
}

bool ListServerToolRunning() { return state.running; }

// Kept outside the state, so a clock set before a start stays in use through later stops and
// starts.
void ListServerToolSetClock(uint32_t (*now_ms)()) { clock_now = now_ms; }

ListServerStats ListServerToolStats() { return state.stats; }

std::vector<ListServerEntry> ListServerToolEntries() {
    std::vector<ListServerEntry> out;
    out.reserve(state.listed.size());
    // The peer's port is the one the registration came from; the port players join is game_port in
    // the record.
    for (int s : state.listed) out.push_back({NetIpAddress(At(s).peer, At(s).peer_port), At(s).record});
    return out;
}

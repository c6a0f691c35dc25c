// The datagram fault stage: a table of socket primitives over the one in use
// that loses, doubles, reorders and delays datagrams on the way out (send_to)
// and on the way in (receive_from), from one seeded random sequence, so a run
// with the same traffic meets the same faults.
//
// Held datagrams wait in one list under the stage's mutex. The socket
// thread's wait (poll) ends when the next is due: a due outgoing one is sent
// then, a due incoming one makes its socket readable, and receive_from hands
// it over. Closing a socket forgets what it held, so a datagram never leaves
// through a later socket that got the same number.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "host/host_net.h"

namespace {

constexpr uint32_t kPerTenThousand = 10000;
constexpr uint32_t kReorderHoldMs = 50;
// The most datagrams held at once; beyond it a datagram is dropped (and counted).
constexpr size_t kMostHeld = 8192;
// What the stage keeps of one incoming datagram; the game reads 512 bytes.
constexpr uint32_t kHeldBytes = 2048;

struct Held {
    uint32_t due;
    uint64_t order;  // ties go in the order they were held
    int socket;
    bool outgoing;
    bool broadcast;
    HostNetEndpoint peer;  // the destination (out) or the sender (in)
    int length;            // the datagram's whole length (in: may pass the bytes kept)
    std::vector<uint8_t> bytes;
};

std::mutex mutex;
// Read on every call of HostNet, so without the mutex.
std::atomic<bool> active{false};
HostNetFaults faults = {};
HostNetFaultCounts counts = {};
uint64_t random_state = 0;
uint64_t next_order = 0;
std::vector<Held> held;
std::atomic<const HostNetOps*> inner{nullptr};
std::atomic<uint32_t (*)()> clock_source{nullptr};

uint32_t SteadyMs() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t Now() {
    uint32_t (*clock)() = clock_source.load();
    return clock ? clock() : SteadyMs();
}

// Signed: the clock wraps at 32 bits.
int32_t Until(uint32_t due, uint32_t now) { return static_cast<int32_t>(due - now); }

// splitmix64: one sequence from the seed, whatever the platform.
uint64_t NextRandom() {
    uint64_t z = (random_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool Chance(uint32_t per_ten_thousand) {
    return per_ten_thousand > 0 && NextRandom() % kPerTenThousand < per_ten_thousand;
}

bool SideActive(const HostNetFaultSide& s) {
    return s.loss || s.duplicate || s.reorder || s.delay_ms || s.jitter_ms;
}

// The delay of one copy: the delay give or take the jitter, never below 0,
// and for a reordered copy the hold on top.
uint32_t CopyDelay(const HostNetFaultSide& s, bool reordered) {
    int64_t ms = s.delay_ms;
    if (s.jitter_ms) ms += static_cast<int64_t>(NextRandom() % (2 * uint64_t{s.jitter_ms} + 1)) - s.jitter_ms;
    if (reordered) ms += kReorderHoldMs + 2 * int64_t{s.jitter_ms};
    return static_cast<uint32_t>(std::max<int64_t>(ms, 0));
}

// The copies of one datagram and their delays: none when it is lost.
struct Fate {
    int copies;
    uint32_t delay[2];
};

Fate Decide(bool outgoing) {
    const HostNetFaultSide& s = outgoing ? faults.out : faults.in;
    uint32_t& seen = outgoing ? counts.out_seen : counts.in_seen;
    ++seen;
    Fate fate = {0, {0, 0}};
    if (Chance(s.loss)) {
        ++(outgoing ? counts.out_dropped : counts.in_dropped);
        return fate;
    }
    fate.copies = Chance(s.duplicate) ? 2 : 1;
    if (fate.copies == 2) ++(outgoing ? counts.out_doubled : counts.in_doubled);
    for (int i = 0; i < fate.copies; ++i) {
        const bool reordered = Chance(s.reorder);
        if (reordered) ++(outgoing ? counts.out_reordered : counts.in_reordered);
        fate.delay[i] = CopyDelay(s, reordered);
    }
    return fate;
}

bool Hold(const Held& h) {
    if (held.size() >= kMostHeld) {
        ++(h.outgoing ? counts.out_dropped : counts.in_dropped);
        return false;
    }
    held.push_back(h);
    return true;
}

// The earliest held datagram that is due (of the socket, or any with -1) and
// of the direction, or -1.
int DueIndex(uint32_t now, int socket, bool outgoing) {
    int best = -1;
    for (size_t i = 0; i < held.size(); ++i) {
        const Held& h = held[i];
        if (h.outgoing != outgoing || (socket >= 0 && h.socket != socket) || Until(h.due, now) > 0) continue;
        if (best < 0 || Until(h.due, held[static_cast<size_t>(best)].due) < 0 ||
            (h.due == held[static_cast<size_t>(best)].due && h.order < held[static_cast<size_t>(best)].order))
            best = static_cast<int>(i);
    }
    return best;
}

// Sends every outgoing datagram that is due, oldest first.
void SendDueLocked(const HostNetOps& ops) {
    const uint32_t now = Now();
    for (int i; (i = DueIndex(now, -1, true)) >= 0;) {
        Held h = std::move(held[static_cast<size_t>(i)]);
        held.erase(held.begin() + i);
        int error = 0;
        ops.send_to(h.socket, h.bytes.data(), static_cast<uint32_t>(h.bytes.size()), h.peer, &error);
    }
}

// ms until the next held datagram is due (0 when one is), or -1 for none.
int NextDueMsLocked() {
    if (held.empty()) return -1;
    const uint32_t now = Now();
    int32_t soonest = INT32_MAX;
    for (const Held& h : held) soonest = std::min(soonest, Until(h.due, now));
    return soonest < 0 ? 0 : soonest;
}

bool HasDueIncomingLocked(int socket, uint32_t now) { return DueIndex(now, socket, false) >= 0; }

// --- The table ------------------------------------------------------------------------

const HostNetOps& Inner() { return *inner.load(); }

bool Start(int* error) { return Inner().start(error); }
void Stop() { Inner().stop(); }
void HostName(char* buffer, size_t size) { Inner().host_name(buffer, size); }
int Open(int family, int kind, int* error) { return Inner().open(family, kind, error); }

void Close(int socket) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        held.erase(std::remove_if(held.begin(), held.end(), [socket](const Held& h) { return h.socket == socket; }),
                   held.end());
    }
    Inner().close(socket);
}

bool Bind(int socket, const HostNetEndpoint& local, bool reuse, int* error) {
    return Inner().bind(socket, local, reuse, error);
}
bool Listen(int socket, int backlog, int* error) { return Inner().listen(socket, backlog, error); }
int Accept(int socket, HostNetEndpoint* peer, int* error) { return Inner().accept(socket, peer, error); }
bool Connect(int socket, const HostNetEndpoint& remote, int* error) { return Inner().connect(socket, remote, error); }
int Send(int socket, const void* data, uint32_t length, int* error) { return Inner().send(socket, data, length, error); }
int Receive(int socket, void* buffer, uint32_t size, int* error) { return Inner().receive(socket, buffer, size, error); }

// A lost datagram still counts as sent: the sender never learns of the loss.
int SendTo(int socket, const void* data, uint32_t length, const HostNetEndpoint& to, int* error) {
    const HostNetOps& ops = Inner();
    bool wake = false;
    int result = static_cast<int>(length);
    {
        std::lock_guard<std::mutex> lock(mutex);
        const Fate fate = Decide(true);
        const int before = NextDueMsLocked();
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        for (int i = 0; i < fate.copies; ++i) {
            if (fate.delay[i] == 0) {
                result = ops.send_to(socket, data, length, to, error);
                continue;
            }
            Held h = {Now() + fate.delay[i], next_order++, socket, true, false, to, static_cast<int>(length),
                      std::vector<uint8_t>(bytes, bytes + length)};
            Hold(h);
        }
        // The socket thread's wait must end sooner than it was going to.
        const int after = NextDueMsLocked();
        wake = after >= 0 && (before < 0 || after < before);
    }
    if (wake) ops.wake();
    return result;
}

int ReceiveFrom(int socket, void* buffer, uint32_t size, HostNetEndpoint* from, bool* broadcast, int* error) {
    const HostNetOps& ops = Inner();
    std::lock_guard<std::mutex> lock(mutex);
    for (;;) {
        const int due = DueIndex(Now(), socket, false);
        if (due >= 0) {
            Held h = std::move(held[static_cast<size_t>(due)]);
            held.erase(held.begin() + due);
            std::memcpy(buffer, h.bytes.data(), std::min<size_t>(size, h.bytes.size()));
            if (from) *from = h.peer;
            if (broadcast) *broadcast = h.broadcast;
            return h.length;
        }
        uint8_t bytes[kHeldBytes];
        HostNetEndpoint sender = {0, 0};
        bool to_broadcast = false;
        const int n = ops.receive_from(socket, bytes, sizeof bytes, &sender, &to_broadcast, error);
        if (n < 0) return n;
        const Fate fate = Decide(false);
        const size_t kept = std::min<size_t>(static_cast<size_t>(n), sizeof bytes);
        bool handed = false;
        for (int i = 0; i < fate.copies; ++i) {
            if (fate.delay[i] == 0 && !handed) {
                handed = true;
                continue;
            }
            Hold({Now() + fate.delay[i], next_order++, socket, false, to_broadcast, sender, n,
                  std::vector<uint8_t>(bytes, bytes + kept)});
        }
        if (!handed) continue;
        std::memcpy(buffer, bytes, std::min<size_t>(size, kept));
        if (from) *from = sender;
        if (broadcast) *broadcast = to_broadcast;
        return n;
    }
}

bool LocalEndpoint(int socket, HostNetEndpoint* local, int* error) { return Inner().local_endpoint(socket, local, error); }
bool PeerEndpoint(int socket, HostNetEndpoint* peer, int* error) { return Inner().peer_endpoint(socket, peer, error); }
bool PermitBroadcast(int socket, int* error) { return Inner().permit_broadcast(socket, error); }
int PendingError(int socket) { return Inner().pending_error(socket); }

// The wait ends by the next held datagram's time at the latest; due ones go
// out, and a socket with a due incoming one is reported readable.
int Poll(HostNetPollEntry* entries, size_t count, int timeout_ms, bool with_wake) {
    const HostNetOps& ops = Inner();
    int wait = timeout_ms;
    {
        std::lock_guard<std::mutex> lock(mutex);
        SendDueLocked(ops);
        const int next = NextDueMsLocked();
        if (next >= 0 && (wait < 0 || next < wait)) wait = next;
    }
    int ready = ops.poll(entries, count, wait, with_wake);
    std::lock_guard<std::mutex> lock(mutex);
    SendDueLocked(ops);
    const uint32_t now = Now();
    for (size_t i = 0; i < count; ++i) {
        HostNetPollEntry& e = entries[i];
        if (!(e.events & kHostNetReadable) || !HasDueIncomingLocked(e.socket, now)) continue;
        if (!e.ready) ++ready;
        e.ready |= kHostNetReadable;
    }
    return ready;
}

void Wake() { Inner().wake(); }
int Lookup(const char* name, uint32_t* address) { return Inner().lookup(name, address); }

// Its description is the table's under it, which the start-up line names.
HostNetOps faulty_ops = {
    "",
    Start, Stop, HostName, Open, Close, Bind, Listen, Accept, Connect, Send, Receive, SendTo, ReceiveFrom,
    LocalEndpoint, PeerEndpoint, PermitBroadcast, PendingError, Poll, Wake, Lookup,
    // Every datagram passes the stage on its own.
    nullptr,
};

// --- The switch's text -------------------------------------------------------------------

bool Fail(char* why, size_t size, const char* text) {
    snprintf(why, size, "%s", text);
    return false;
}

// A percentage with up to two decimals, as a count per 10000.
bool ParsePercent(const char* text, uint32_t* out) {
    uint32_t whole = 0, fraction = 0;
    int digits = 0, decimals = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
        whole = whole * 10 + static_cast<uint32_t>(*p - '0');
        if (whole > 100) return false;
    }
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9'; ++p, ++decimals) {
            if (decimals == 2) return false;
            fraction = fraction * 10 + static_cast<uint32_t>(*p - '0');
        }
        if (decimals == 0) return false;
    }
    if (*p || digits == 0) return false;
    if (decimals == 1) fraction *= 10;
    const uint32_t value = whole * 100 + fraction;
    if (value > kPerTenThousand) return false;
    *out = value;
    return true;
}

bool ParseWhole(const char* text, uint32_t most, uint32_t* out) {
    if (!*text) return false;
    uint64_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > most) return false;
    }
    *out = static_cast<uint32_t>(value);
    return true;
}

void DescribeSide(const HostNetFaultSide& s, char* out, size_t size) {
    if (!SideActive(s)) {
        snprintf(out, size, "none");
        return;
    }
    snprintf(out, size, "loss %u.%02u%% dup %u.%02u%% reorder %u.%02u%% delay %u+-%u ms", s.loss / 100, s.loss % 100,
             s.duplicate / 100, s.duplicate % 100, s.reorder / 100, s.reorder % 100, s.delay_ms, s.jitter_ms);
}

} // namespace

bool HostNetParseFaults(const char* text, HostNetFaults* out, char* why, size_t why_size) {
    HostNetFaults f = {};
    if (!text) return Fail(why, why_size, "no text");
    const char* item = text;
    while (*item) {
        const char* end = std::strchr(item, ',');
        const size_t length = end ? static_cast<size_t>(end - item) : std::strlen(item);
        char word[64];
        if (length == 0 || length >= sizeof word) return Fail(why, why_size, "an empty or overlong item");
        std::memcpy(word, item, length);
        word[length] = 0;
        char* equals = std::strchr(word, '=');
        if (!equals) return Fail(why, why_size, "an item without '='");
        *equals = 0;
        const char* key = word;
        const char* value = equals + 1;
        bool in = true, out_side = true;
        if (std::strncmp(key, "in.", 3) == 0) {
            out_side = false;
            key += 3;
        } else if (std::strncmp(key, "out.", 4) == 0) {
            in = false;
            key += 4;
        }
        uint32_t number = 0;
        uint32_t HostNetFaultSide::*field = nullptr;
        bool percent = false;
        if (std::strcmp(key, "loss") == 0) field = &HostNetFaultSide::loss, percent = true;
        else if (std::strcmp(key, "dup") == 0) field = &HostNetFaultSide::duplicate, percent = true;
        else if (std::strcmp(key, "reorder") == 0) field = &HostNetFaultSide::reorder, percent = true;
        else if (std::strcmp(key, "delay") == 0) field = &HostNetFaultSide::delay_ms;
        else if (std::strcmp(key, "jitter") == 0) field = &HostNetFaultSide::jitter_ms;
        if (std::strcmp(key, "seed") == 0 && in && out_side) {
            if (!ParseWhole(value, UINT32_MAX, &f.seed)) return Fail(why, why_size, "seed must be a whole number");
        } else if (!field) {
            return Fail(why, why_size, "keys are loss, dup, reorder, delay, jitter (with in. or out.) and seed");
        } else if (percent ? !ParsePercent(value, &number) : !ParseWhole(value, kHostNetFaultMostDelayMs, &number)) {
            return Fail(why, why_size,
                        percent ? "loss, dup and reorder are percentages from 0 to 100 (two decimals at most)"
                                : "delay and jitter are whole ms from 0 to 10000");
        } else {
            if (in) f.in.*field = number;
            if (out_side) f.out.*field = number;
        }
        item += length;
        if (*item == ',') ++item;
    }
    *out = f;
    return true;
}

void HostNetDescribeFaults(const HostNetFaults& f, char* out, size_t size) {
    char a[96], b[96];
    DescribeSide(f.out, a, sizeof a);
    DescribeSide(f.in, b, sizeof b);
    snprintf(out, size, "out: %s; in: %s; seed %u", a, b, f.seed);
}

void HostNetSetFaults(const HostNetFaults* f) {
    std::lock_guard<std::mutex> lock(mutex);
    held.clear();
    counts = {};
    const bool on = f && (SideActive(f->out) || SideActive(f->in));
    faults = on ? *f : HostNetFaults{};
    active.store(on);
    random_state = faults.seed;
    next_order = 0;
}

bool HostNetFaultsActive() { return active.load(); }

HostNetFaults HostNetCurrentFaults() {
    std::lock_guard<std::mutex> lock(mutex);
    return faults;
}

HostNetFaultCounts HostNetGetFaultCounts() {
    std::lock_guard<std::mutex> lock(mutex);
    return counts;
}

void HostNetSetFaultClock(uint32_t (*now_ms)()) { clock_source.store(now_ms); }

const HostNetOps& HostNetWithFaults(const HostNetOps& base) {
    if (!HostNetFaultsActive() || &base == &faulty_ops) return base;
    if (inner.load() != &base) {
        std::lock_guard<std::mutex> lock(mutex);
        faulty_ops.description = base.description;
        inner.store(&base);
    }
    return faulty_ops;
}

// The loopback network: the socket primitives over an in-process model of one
// machine, so the socket layer and the network game run without the system's
// sockets. Behaves as the system does where the game can see it: non-blocking
// calls, stream ends, refused and unanswered connections, dropped datagrams.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/host_net.h"

namespace {

// Addresses are in host byte order here, with the first octet in the top byte, which is what
// IsLocal's shift by 24 relies on.
constexpr uint32_t kLoopbackAddress = 0x7F000001;
constexpr uint32_t kBroadcastAddress = 0xFFFFFFFF;
constexpr size_t kStreamBuffer = 64 * 1024;
size_t stream_buffer = kStreamBuffer;
constexpr size_t kDatagramQueue = 256;
constexpr uint32_t kLargestDatagram = 65507;
// Automatic ports run from here to 65535 inclusive, 16384 of them, handed out in turn by
// EphemeralPort.
constexpr uint16_t kFirstEphemeralPort = 49152;
// The system's "invalid argument" and "already under way", which the socket
// layer reports as unknown errors.
constexpr int kInvalidArgument = 22;
constexpr int kAlreadyUnderWay = 114;

struct Datagram {
    HostNetEndpoint from;
    std::vector<uint8_t> bytes;
    bool broadcast;
};

// One slot of the socket table. A stream is idle, listening, connecting, refused or connected, and
// Readiness and the primitives choose their answer from these flags. Connect creates the server
// end of a connection as a slot of its own.
struct FakeSocket {
    bool used = false;
    int kind = 0;
    bool bound = false;
    bool reuse = false;
    bool broadcast = false;
    HostNetEndpoint local = {0, 0};
    HostNetEndpoint peer = {0, 0};
    // Listening streams: connections waiting for accept.
    bool listening = false;
    size_t backlog = 0;
    std::deque<int> pending;
    // Connecting and connected streams.
    bool connecting = false; // started, never answered
    bool refused = false;    // answered with a refusal
    bool connected = false;
    // An index rather than a pointer, because the table may move when it grows. It names the other
    // end only while connected is set and peer_closed is not; CloseLocked puts it back to -1 so
    // that a reused slot is never taken for the old peer.
    int peer_socket = -1;
    bool peer_closed = false;
    int pending_error = 0;
    // Bytes the peer has sent and this socket has not read yet. Send on the other end appends here
    // directly, so there is no separate send queue.
    std::deque<uint8_t> in;
    // Datagram sockets.
    std::deque<Datagram> datagrams;
};

// Guards all the state below. The helpers down to Readiness expect it to be held already, and it
// is not recursive, so a primitive must not call another primitive while holding it.
std::mutex mutex;
std::condition_variable changed;
// A socket number is an index into this table. Growing it invalidates every FakeSocket pointer and
// reference.
std::vector<FakeSocket> sockets;
bool woken = false;
uint16_t next_port = kFirstEphemeralPort;
uint32_t lookup_delay_ms = 0;
std::vector<std::pair<std::string, uint32_t>> hosts;

// Null for a negative number, one past the table or a closed slot. The pointer holds good only
// until the table grows or the lock is released.
FakeSocket* Get(int s) {
    if (s < 0 || static_cast<size_t>(s) >= sockets.size() || !sockets[static_cast<size_t>(s)].used) return nullptr;
    return &sockets[static_cast<size_t>(s)];
}

// The any-address and all of 127.x.x.x, as the system's loopback has them.
bool IsLocal(uint32_t address) { return address == 0 || (address >> 24) == 127; }

// Streams and datagrams have separate port ranges, and the local address plays no part: a port
// bound on one loopback address is taken on all of them.
bool PortTaken(int kind, uint16_t port, bool reuse) {
    for (const FakeSocket& f : sockets) {
        if (!f.used || !f.bound || f.kind != kind || f.local.port != port) continue;
        // Streams share a port only when both sides asked for reuse and no one listens.
        if (kind == kHostNetDatagram || !reuse || !f.reuse || f.listening) return true;
    }
    return false;
}

uint16_t EphemeralPort(int kind) {
    for (;;) {
        const uint16_t port = next_port;
        // The wrap is explicit because plain 16-bit overflow would go on from port 0 instead of
        // the first automatic port.
        next_port = next_port == 65535 ? kFirstEphemeralPort : static_cast<uint16_t>(next_port + 1);
        if (!PortTaken(kind, port, false)) return port;
    }
}

void BindEphemeral(FakeSocket* f) {
    f->bound = true;
    f->local = {0, EphemeralPort(f->kind)};
}

// Reuses the lowest free slot before growing the table, so a closed number soon comes back for
// another socket. Callers must look up again whatever they held by pointer or reference.
int NewSocket(int kind) {
    size_t i = 0;
    while (i < sockets.size() && sockets[i].used) ++i;
    if (i == sockets.size()) sockets.emplace_back();
    sockets[i] = FakeSocket{};
    sockets[i].used = true;
    sockets[i].kind = kind;
    return static_cast<int>(i);
}

void CloseLocked(int s) {
    FakeSocket* f = Get(s);
    if (!f) return;
    if (FakeSocket* p = Get(f->peer_socket)) {
        // The peer keeps its unread bytes. It can drain them first and only then sees the end of
        // the stream.
        p->peer_closed = true;
        p->peer_socket = -1;
    }
    // Taken out before the slot is reset, which would lose the numbers. These are server ends
    // nobody accepted; closing each of them tells its client that the connection is gone.
    std::deque<int> pending = std::move(f->pending);
    *f = FakeSocket{};
    for (int q : pending) CloseLocked(q);
}

// What Poll would report for a socket before masking. A closed or unknown one reports nothing, and
// so does a stream that is idle or whose connection is never answered.
uint32_t Readiness(const FakeSocket* f) {
    if (!f) return 0;
    if (f->kind == kHostNetDatagram) return (f->datagrams.empty() ? 0 : kHostNetReadable) | kHostNetWritable;
    if (f->listening) return f->pending.empty() ? 0 : kHostNetReadable;
    if (f->refused) return kHostNetWritable | kHostNetError;
    if (!f->connected) return 0;
    uint32_t bits = 0;
    // A closed peer counts as readable even with nothing queued, so that the reader calls Receive
    // and gets the 0 that marks the end.
    if (!f->in.empty() || f->peer_closed) bits |= kHostNetReadable;
    if (f->peer_closed) bits |= kHostNetHangUp | kHostNetWritable;
    else if (const FakeSocket* p = Get(f->peer_socket); p && p->in.size() < stream_buffer) bits |= kHostNetWritable;
    return bits;
}

// --- The primitives --------------------------------------------------------------------

bool Start(int*) {
    // Clears only a left-over wake-up. Sockets, hosts and settings survive a stop and start;
    // HostLoopbackReset clears those.
    std::lock_guard<std::mutex> lock(mutex);
    woken = false;
    return true;
}

void Stop() {}

void HostName(char* buffer, size_t size) {
    if (size == 0) return;
    // strncpy adds no terminator when it cuts the name, hence the explicit zero: a size of 5 gives
    // "loop".
    std::strncpy(buffer, "loopback", size - 1);
    buffer[size - 1] = 0;
}

int Open(int family, int kind, int* error) {
    if (family != kHostNetIp) {
        *error = kHostNetFamilyNotSupported;
        return -1;
    }
    if (kind != kHostNetStream && kind != kHostNetDatagram) {
        *error = kHostNetSocketNotSupported;
        return -1;
    }
    std::lock_guard<std::mutex> lock(mutex);
    return NewSocket(kind);
}

void Close(int s) {
    std::lock_guard<std::mutex> lock(mutex);
    CloseLocked(s);
    changed.notify_all();
}

// Port 0 asks for an automatic port, and address 0 is kept as it is. A socket can be bound once,
// and an automatic bind by Listen, Connect or SendTo counts as that once.
bool Bind(int s, const HostNetEndpoint& local, bool reuse, int* error) {
    std::lock_guard<std::mutex> lock(mutex);
    FakeSocket* f = Get(s);
    if (!f) *error = kHostNetNotSocket;
    else if (f->bound) *error = kInvalidArgument;
    else if (!IsLocal(local.address)) *error = kHostNetAddressNotAvailable;
    else if (local.port && PortTaken(f->kind, local.port, reuse)) *error = kHostNetAddressInUse;
    else {
        f->bound = true;
        f->reuse = reuse;
        f->local = {local.address, local.port ? local.port : EphemeralPort(f->kind)};
        return true;
    }
    return false;
}

bool Listen(int s, int backlog, int* error) {
    std::lock_guard<std::mutex> lock(mutex);
    FakeSocket* f = Get(s);
    if (!f) *error = kHostNetNotSocket;
    else if (f->kind != kHostNetStream || f->connected || f->connecting) *error = kHostNetOperationNotSupported;
    else {
        // A stream that was never bound still listens, on an automatic port the caller can learn
        // from LocalEndpoint.
        if (!f->bound) BindEphemeral(f);
        f->listening = true;
        // As the system does, the queue holds one more than the backlog.
        f->backlog = static_cast<size_t>(backlog > 0 ? backlog : 0) + 1;
        return true;
    }
    return false;
}

int Accept(int s, HostNetEndpoint* peer, int* error) {
    std::lock_guard<std::mutex> lock(mutex);
    FakeSocket* f = Get(s);
    if (!f) *error = kHostNetNotSocket;
    else if (!f->listening) *error = kInvalidArgument;
    else if (f->pending.empty()) *error = kHostNetWouldBlock;
    else {
        // The connection was completed by Connect, so the client may already have sent data into
        // this socket. Accept only hands over its number and the client's endpoint.
        const int q = f->pending.front();
        f->pending.pop_front();
        *peer = sockets[static_cast<size_t>(q)].peer;
        return q;
    }
    return -1;
}

// Returns false even when the connection is made at once, with would-block as the error. The
// outcome shows in Poll: writable for a connection, writable with error for a refusal, nothing at
// all for an attempt that goes unanswered.
bool Connect(int s, const HostNetEndpoint& remote, int* error) {
    std::lock_guard<std::mutex> lock(mutex);
    FakeSocket* f = Get(s);
    if (!f) *error = kHostNetNotSocket;
    else if (f->kind != kHostNetStream || f->listening) *error = kHostNetOperationNotSupported;
    else if (f->connected) *error = kHostNetAlreadyConnected;
    else if (f->connecting || f->refused) *error = kAlreadyUnderWay;
    else {
        if (!f->bound) BindEphemeral(f);
        *error = kHostNetWouldBlock;
        if (!IsLocal(remote.address)) {
            f->connecting = true; // a host that never answers
            return false;
        }
        int listener = -1;
        for (size_t i = 0; i < sockets.size(); ++i) {
            const FakeSocket& l = sockets[i];
            if (l.used && l.listening && l.local.port == remote.port && IsLocal(l.local.address))
                listener = static_cast<int>(i);
        }
        if (listener < 0) {
            f->refused = true;
            // Kept for PendingError, since the call itself reports only would-block.
            f->pending_error = kHostNetConnectionRefused;
        } else if (sockets[static_cast<size_t>(listener)].pending.size() >= sockets[static_cast<size_t>(listener)].backlog) {
            f->connecting = true; // the system drops the attempt of a full queue
        } else {
            const uint16_t port = sockets[static_cast<size_t>(listener)].local.port;
            // From here on f must not be used. The sockets are reached again by number, and the
            // listener's port was copied beforehand.
            const int q = NewSocket(kHostNetStream); // may move the table
            FakeSocket& client = sockets[static_cast<size_t>(s)];
            FakeSocket& server = sockets[static_cast<size_t>(q)];
            // A socket bound to one of the loopback addresses comes from it.
            if (client.local.address == 0) client.local.address = kLoopbackAddress;
            client.connected = true;
            client.peer = {kLoopbackAddress, port};
            client.peer_socket = q;
            // The server end has the listener's port but is not marked bound, so PortTaken passes
            // over it and open connections do not keep the port taken once the listener closes.
            server.connected = true;
            server.local = {kLoopbackAddress, port};
            server.peer = client.local;
            server.peer_socket = s;
            sockets[static_cast<size_t>(listener)].pending.push_back(q);
        }
        // Wakes a Poll waiting on the listener for a connection as well as one waiting on this
        // socket for the outcome.
        changed.notify_all();
    }
    return false;
}

// May take only part of the data. With the usual 65536-byte limit and 65000 bytes unread at the
// peer, room is 536, so sending 1000 bytes returns 536 and the caller must send the rest later.
int Send(int s, const void* data, uint32_t length, int* error) {
    std::lock_guard<std::mutex> lock(mutex);
    FakeSocket* f = Get(s);
    if (!f) *error = kHostNetNotSocket;
    else if (f->kind != kHostNetStream || !f->connected) *error = kHostNetNotConnected;
    else if (f->peer_closed) *error = kHostNetConnectionReset;
    else {
        FakeSocket& p = sockets[static_cast<size_t>(f->peer_socket)];
        // The comparison comes first because the limit can be lowered below what is already
        // queued, and the unsigned subtraction would then wrap to a huge room.
        const size_t room = p.in.size() < stream_buffer ? stream_buffer - p.in.size() : 0;
        if (length > 0 && room == 0) {
            *error = kHostNetWouldBlock;
            return -1;
        }
        const size_t n = length < room ? length : room;
        const auto* bytes = static_cast<const uint8_t*>(data);
        p.in.insert(p.in.end(), bytes, bytes + n);
        changed.notify_all();
        return static_cast<int>(n);
    }
    return -1;
}

// Queued bytes come before the peer's close, so data sent just ahead of a close is still
// delivered. After that each call returns 0.
int Receive(int s, void* buffer, uint32_t size, int* error) {
    std::lock_guard<std::mutex> lock(mutex);
    FakeSocket* f = Get(s);
    if (!f) *error = kHostNetNotSocket;
    else if (f->kind != kHostNetStream || !f->connected) *error = kHostNetNotConnected;
    else if (!f->in.empty()) {
        const size_t n = size < f->in.size() ? size : f->in.size();
        std::copy(f->in.begin(), f->in.begin() + static_cast<std::ptrdiff_t>(n), static_cast<uint8_t*>(buffer));
        f->in.erase(f->in.begin(), f->in.begin() + static_cast<std::ptrdiff_t>(n));
        // Reading makes room, which can turn the sending end writable for a waiting Poll.
        changed.notify_all();
        return static_cast<int>(n);
    } else if (f->peer_closed) return 0;
    else *error = kHostNetWouldBlock;
    return -1;
}

int SendTo(int s, const void* data, uint32_t length, const HostNetEndpoint& to, int* error) {
    std::lock_guard<std::mutex> lock(mutex);
    FakeSocket* f = Get(s);
    if (!f) *error = kHostNetNotSocket;
    else if (f->kind != kHostNetDatagram) *error = kHostNetOperationNotSupported;
    else if (length > kLargestDatagram) *error = kHostNetMessageSize;
    else if (to.address == kBroadcastAddress && !f->broadcast) *error = kHostNetAccessDenied;
    else {
        if (!f->bound) BindEphemeral(f);
        // A sender bound to the any-address appears to come from the loopback address, so the
        // receiver has an endpoint it can answer.
        const HostNetEndpoint from = {f->local.address ? f->local.address : kLoopbackAddress, f->local.port};
        const auto* bytes = static_cast<const uint8_t*>(data);
        if (IsLocal(to.address) || to.address == kBroadcastAddress) {
            for (FakeSocket& d : sockets) {
                if (!d.used || d.kind != kHostNetDatagram || !d.bound || d.local.port != to.port) continue;
                if (to.address != kBroadcastAddress && !IsLocal(d.local.address)) continue;
                // A full receive buffer drops the datagram, as the system does.
                if (d.datagrams.size() < kDatagramQueue)
                    d.datagrams.push_back({from, {bytes, bytes + length}, to.address == kBroadcastAddress});
            }
            changed.notify_all();
        }
        // The full length is reported even if nobody received the datagram: no socket on that
        // port, a full queue or an address outside the machine all look like success to the
        // sender.
        return static_cast<int>(length);
    }
    return -1;
}

// Takes the whole datagram off the queue whatever the buffer holds. A 300-byte datagram read into
// 100 bytes copies 100 and returns 300; a result above the size tells the caller it was cut, and
// the other 200 bytes are gone.
int ReceiveFrom(int s, void* buffer, uint32_t size, HostNetEndpoint* from, bool* broadcast, int* error) {
    std::lock_guard<std::mutex> lock(mutex);
    FakeSocket* f = Get(s);
    if (!f) *error = kHostNetNotSocket;
    else if (f->kind != kHostNetDatagram) *error = kHostNetOperationNotSupported;
    else if (f->datagrams.empty()) *error = kHostNetWouldBlock;
    else {
        Datagram d = std::move(f->datagrams.front());
        f->datagrams.pop_front();
        const size_t n = size < d.bytes.size() ? size : d.bytes.size();
        if (n) std::memcpy(buffer, d.bytes.data(), n);
        *from = d.from;
        if (broadcast) *broadcast = d.broadcast;
        return static_cast<int>(d.bytes.size());
    }
    return -1;
}

bool LocalEndpoint(int s, HostNetEndpoint* local, int* error) {
    std::lock_guard<std::mutex> lock(mutex);
    const FakeSocket* f = Get(s);
    if (!f) {
        *error = kHostNetNotSocket;
        return false;
    }
    *local = f->local;
    return true;
}

// Still answers after the peer has closed, because connected stays set until this end is closed
// too.
bool PeerEndpoint(int s, HostNetEndpoint* peer, int* error) {
    std::lock_guard<std::mutex> lock(mutex);
    const FakeSocket* f = Get(s);
    if (!f) *error = kHostNetNotSocket;
    else if (!f->connected) *error = kHostNetNotConnected;
    else {
        *peer = f->peer;
        return true;
    }
    return false;
}

bool PermitBroadcast(int s, int* error) {
    std::lock_guard<std::mutex> lock(mutex);
    FakeSocket* f = Get(s);
    if (!f) {
        *error = kHostNetNotSocket;
        return false;
    }
    f->broadcast = true;
    return true;
}

// Reading the error clears it, so a second call gives 0. The refused flag stays, and Poll goes on
// reporting the socket as in error.
int PendingError(int s) {
    std::lock_guard<std::mutex> lock(mutex);
    FakeSocket* f = Get(s);
    if (!f) return kHostNetNotSocket;
    const int e = f->pending_error;
    f->pending_error = 0;
    return e;
}

int Poll(HostNetPollEntry* entries, size_t count, int timeout_ms, bool with_wake) {
    std::unique_lock<std::mutex> lock(mutex);
    // Fixed once, so that wake-ups for other sockets do not stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 0);
    for (;;) {
        int ready = 0;
        for (size_t i = 0; i < count; ++i) {
            // Hang-up and error are reported whether or not the caller asked for them, as poll
            // does.
            const uint32_t asked = entries[i].events | kHostNetHangUp | kHostNetError;
            // Looked up afresh on each pass, since sockets may have closed or the table moved
            // while the wait had released the lock.
            entries[i].ready = Readiness(Get(entries[i].socket)) & asked;
            if (entries[i].ready) ++ready;
        }
        const bool wake = with_wake && woken;
        // A wake-up is used up by one waking Poll, which may then return 0 with nothing ready.
        // Polls without with_wake leave it for the one it is meant for.
        if (wake) woken = false;
        if (ready || wake || timeout_ms == 0) return ready;
        // A negative timeout waits without limit. When a timed wait runs out, the timeout becomes
        // 0 and the loop looks once more before it returns, so a change at the last moment is not
        // missed.
        if (timeout_ms < 0) changed.wait(lock);
        else if (changed.wait_until(lock, deadline) == std::cv_status::timeout) timeout_ms = 0;
    }
}

void Wake() {
    std::lock_guard<std::mutex> lock(mutex);
    // Stays set until a Poll consumes it, so a wake-up sent before the wait begins is not lost.
    woken = true;
    changed.notify_all();
}

int Lookup(const char* name, uint32_t* address) {
    uint32_t delay = 0;
    int error = kHostNetHostNotFound;
    {
        // The lock is held only for this block. Sleeping with it would stall every other socket
        // call for the length of the delay.
        std::lock_guard<std::mutex> lock(mutex);
        delay = lookup_delay_ms;
        if (std::strcmp(name, "localhost") == 0) {
            *address = kLoopbackAddress;
            error = 0;
        }
        // No early exit, so the entry added last wins, and an added "localhost" replaces the
        // built-in answer. The address is left alone when no name matches.
        for (const auto& [host, value] : hosts) {
            if (host != name) continue;
            *address = value;
            error = 0;
        }
    }
    // The answer is ready; the delay only makes the caller wait for it.
    if (delay) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return error;
}

// The entries are matched by position, so their order must follow HostNetOps. The last, null here,
// is where the POSIX table has ReceiveMany.
constexpr HostNetOps kLoopbackOps = {
    "Loopback sockets", Start,       Stop,          HostName,     Open,            Close,
    Bind,               Listen,      Accept,        Connect,      Send,            Receive,
    SendTo,             ReceiveFrom, LocalEndpoint, PeerEndpoint, PermitBroadcast, PendingError,
    Poll,               Wake,        Lookup,      nullptr,
};

} // namespace

const HostNetOps& HostNetLoopback() { return kLoopbackOps; }

void HostLoopbackReset() {
    std::lock_guard<std::mutex> lock(mutex);
    // Drops all sockets at once without marking peers closed. A Poll woken below finds its numbers
    // unknown and reports them as not ready.
    sockets.clear();
    stream_buffer = kStreamBuffer;
    hosts.clear();
    lookup_delay_ms = 0;
    next_port = kFirstEphemeralPort;
    woken = false;
    changed.notify_all();
}

void HostLoopbackAddHost(const char* name, uint32_t address) {
    std::lock_guard<std::mutex> lock(mutex);
    hosts.emplace_back(name, address);
}

// Applies to all streams at once. Lowering it discards nothing: a queue over the new limit just
// takes no more until it has been read down.
void HostLoopbackSetStreamBuffer(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    stream_buffer = bytes;
}

// Lookup reads this when it starts, so a change leaves lookups already waiting as they are. Names
// that are not found wait as long as those that are.
void HostLoopbackSetLookupDelay(uint32_t ms) {
    std::lock_guard<std::mutex> lock(mutex);
    lookup_delay_ms = ms;
}

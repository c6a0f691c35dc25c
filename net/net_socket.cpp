// Socket handles: the handle list, the receive queues that the socket thread
// fills, and the operations of the game thread.
#include <atomic>
#include <cstring>
#include <vector>

#include "host/host_net.h"
#include "net/net_internal.h"
#include "platform/platform.h"

std::mutex net_socket_mutex;
bool net_initialised = false;
NET_HANDLE* net_provider_handles[2] = {nullptr, nullptr};
NetProviderTimes net_provider_times[2] = {{0, 500}, {10000, 10000}};
uint32_t net_send_queue_limit = kNetSendQueueLimit;

namespace {

constexpr char kSignature[4] = {'S', 'O', 'C', 'K'};
constexpr int kListenBacklog = 3;
// Datagrams taken per wake-up, so one busy endpoint holds the mutex only briefly.
constexpr int kDatagramsPerEvent = 64;
// How long one wait of netConnect lasts between two message pumps.
constexpr uint32_t kConnectPollMs = 5;
// The socket netConnect waits on (the game thread's only connect at a time).
int connecting_socket = -1;
// Whether its connection has been made or has failed, after a wait of kConnectPollMs at the most.
bool ConnectDone() { return HostNetWaitWritable(connecting_socket, kConnectPollMs); }

// The sentinel heads the list; handles follow by ascending socket number.
NET_HANDLE list_head = [] {
    NET_HANDLE sentinel = {};
    std::memcpy(sentinel.signature, kSignature, 4);
    sentinel.socket = -1;
    return sentinel;
}();
// Set by the socket thread (under the mutex) when it made a kind-4 handle.
std::atomic<bool> accept_pending{false};

HostNetEndpoint ToEndpoint(const NetAddress& a) { return {a.ip.address, a.ip.port}; }
NetAddress FromEndpoint(const HostNetEndpoint& e) { return NetIpAddress(e.address, e.port); }

// Only IP addresses reach the system; anything else is a family it lacks.
bool Convert(const NetAddress* a, HostNetEndpoint* e, int* error) {
    if (!a || a->family != kNetFamilyIp) {
        *error = kHostNetFamilyNotSupported;
        return false;
    }
    *e = ToEndpoint(*a);
    return true;
}

int FamilyOf(const NetAddress* a) { return a && a->family == kNetFamilyIp ? kHostNetIp : kHostNetIpx; }

// A handle is found by walking the list, never by reading through the pointer,
// so a stale pointer is refused without touching freed memory.
bool IsListedLocked(const NET_HANDLE* handle) {
    if (!handle) return false;
    for (const NET_HANDLE* h = list_head.next; h; h = h->next)
        if (h == handle) return std::memcmp(h->signature, kSignature, 4) == 0 && h->kind <= kNetKindConnecting;
    return false;
}

NET_HANDLE* FindBySocketLocked(int socket) {
    for (NET_HANDLE* h = list_head.next; h && h->socket <= socket; h = h->next)
        if (h->socket == socket) return h;
    return nullptr;
}

// A new handle goes in front of the first handle whose socket number is not smaller.
void InsertLocked(NET_HANDLE* handle) {
    NET_HANDLE* previous = &list_head;
    while (previous->next && previous->next->socket < handle->socket) previous = previous->next;
    handle->next = previous->next;
    previous->next = handle;
}

void UnlinkLocked(NET_HANDLE* handle) {
    for (NET_HANDLE* previous = &list_head; previous->next; previous = previous->next) {
        if (previous->next != handle) continue;
        previous->next = handle->next;
        return;
    }
}

void FreeSendQueueLocked(NET_HANDLE* handle) {
    while (NetStreamChunk* c = handle->send_head) {
        handle->send_head = c->next;
        f_free(c);
    }
    handle->send_tail = nullptr;
    handle->send_queued = 0;
}

void FreeQueueLocked(NET_HANDLE* handle) {
    FreeSendQueueLocked(handle);
    while (NetStreamChunk* c = handle->chunk_head) {
        handle->chunk_head = c->next;
        f_free(c);
    }
    while (NetDatagram* d = handle->datagram_head) {
        handle->datagram_head = d->next;
        f_free(d);
    }
    f_free(handle->held);
    handle->chunk_tail = nullptr;
    handle->datagram_tail = nullptr;
    handle->held = nullptr;
}

NET_HANDLE* NewHandle(int socket, uint8_t kind) {
    auto* h = static_cast<NET_HANDLE*>(f_malloc(sizeof(NET_HANDLE)));
    std::memcpy(h->signature, kSignature, 4);
    h->socket = socket;
    h->kind = kind;
    h->queue_limit = kNetQueueLimit;
    return h;
}

// What the socket thread waits for on a handle: a stream's bytes unless its
// receive queue is full, and room to send while bytes wait in its send queue.
uint32_t WatchedEventsLocked(const NET_HANDLE* h) {
    if (h->kind == kNetKindListen || h->kind == kNetKindDatagram) return kHostNetReadable;
    if (h->closed) return 0;
    return (h->reading_paused ? 0 : kHostNetReadable) | (h->send_head ? kHostNetWritable : 0);
}

void UpdateWatchLocked(NET_HANDLE* h) { HostNetWatch(h->socket, WatchedEventsLocked(h)); }

// The stream is over: nothing more is read from it or sent to it.
void EndStreamLocked(NET_HANDLE* h) {
    h->closed = 1;
    FreeSendQueueLocked(h);
    UpdateWatchLocked(h);
}

void AppendSendLocked(NET_HANDLE* h, const uint8_t* bytes, uint32_t length) {
    while (length > 0) {
        NetStreamChunk* tail = h->send_tail;
        if (!tail || tail->filled == kNetChunkBytes) {
            tail = static_cast<NetStreamChunk*>(f_malloc(sizeof(NetStreamChunk)));
            if (h->send_tail) h->send_tail->next = tail;
            else h->send_head = tail;
            h->send_tail = tail;
        }
        const uint32_t room = static_cast<uint32_t>(kNetChunkBytes - tail->filled);
        const uint32_t n = length < room ? length : room;
        std::memcpy(tail->data + tail->filled, bytes, n);
        tail->filled += static_cast<int32_t>(n);
        h->send_queued += n;
        bytes += n;
        length -= n;
    }
}

// Sends from the send queue until the system takes no more; false with the
// error when the stream failed.
bool DrainSendLocked(NET_HANDLE* h, int* error) {
    const HostNetOps& net = HostNet();
    while (NetStreamChunk* c = h->send_head) {
        const int n = net.send(h->socket, c->data + c->read_offset, static_cast<uint32_t>(c->filled - c->read_offset),
                               error);
        if (n > 0) {
            c->read_offset += n;
            h->send_queued -= static_cast<uint32_t>(n);
            if (c->read_offset == c->filled) {
                h->send_head = c->next;
                if (!c->next) h->send_tail = nullptr;
                f_free(c);
            }
            continue;
        }
        if (n < 0 && *error == kHostNetInterrupted) continue;
        return n == 0 || *error == kHostNetWouldBlock;
    }
    return true;
}

void Insert(NET_HANDLE* handle, uint32_t events) {
    std::lock_guard<std::mutex> lock(net_socket_mutex);
    InsertLocked(handle);
    HostNetWatch(handle->socket, events);
}

// The failure road of the opening operations: record, close, free.
NET_HANDLE* FailOpen(int socket, int error) {
    NetRecordSystemError(nullptr, error);
    if (socket >= 0) HostNet().close(socket);
    return nullptr;
}

// --- The socket thread's work ------------------------------------------------------------

void AcceptConnectionsLocked(NET_HANDLE* listener) {
    const HostNetOps& net = HostNet();
    for (;;) {
        HostNetEndpoint peer = {0, 0};
        int error = 0;
        const int socket = net.accept(listener->socket, &peer, &error);
        if (socket < 0) {
            // A connection that ended before it was taken leaves the others waiting.
            if (error == kHostNetConnectionAborted || error == kHostNetInterrupted) continue;
            return;
        }
        NET_HANDLE* h = NewHandle(socket, kNetKindAccepted);
        h->queue_limit = listener->queue_limit;
        h->accept_callback = listener->accept_callback;
        h->peer = FromEndpoint(peer);
        HostNetEndpoint local = {0, 0};
        if (net.local_endpoint(socket, &local, &error)) h->local = FromEndpoint(local);
        InsertLocked(h);
        HostNetWatch(socket, kHostNetReadable);
        accept_pending.store(true);
    }
}

// Appends a received record to the handle's queue, dropping the oldest past its limit.
void QueueDatagramLocked(NET_HANDLE* h, NetDatagram* d) {
    d->next = nullptr;
    if (h->datagram_tail) h->datagram_tail->next = d;
    else h->datagram_head = d;
    h->datagram_tail = d;
    h->queued_records += 1;
    h->queued_bytes += d->length;
    if (h->queued_records > h->queue_limit) {
        NetDatagram* oldest = h->datagram_head;
        h->datagram_head = oldest->next;
        h->queued_records -= 1;
        h->queued_bytes -= oldest->length;
        f_free(oldest);
    }
}

// An empty datagram queues nothing; a longer one than a record holds is
// dropped whole rather than handed on cut.
bool Queueable(int n) { return n > 0 && n <= kNetDatagramBytes; }

// The records a batch is received into; those it did not fill wait for the
// next one, so a wake-up with one datagram does not allocate a batch's worth.
constexpr int kBatch = 16;
NetDatagram* batch_records[kBatch] = {};

// Up to kDatagramsPerEvent datagrams, a batch a system call where the table can.
void ReceiveDatagramBatchesLocked(NET_HANDLE* h, const HostNetOps& net) {
    NetDatagram** records = batch_records;
    HostNetDatagramSlot slots[kBatch];
    int taken = 0;
    while (taken < kDatagramsPerEvent) {
        const int want = kDatagramsPerEvent - taken < kBatch ? kDatagramsPerEvent - taken : kBatch;
        for (int i = 0; i < want; ++i) {
            if (!records[i]) records[i] = static_cast<NetDatagram*>(f_malloc(sizeof(NetDatagram)));
            slots[i] = {records[i]->data, kNetDatagramBytes, 0, {0, 0}, false};
        }
        int error = 0;
        const int n = net.receive_many(h->socket, slots, want, &error);
        if (n <= 0) break;
        // They all arrived by now: one reading of the clock serves the batch.
        const uint32_t now = f_ms_since_start();
        for (int i = 0; i < n; ++i) {
            const int length = static_cast<int>(slots[i].length);
            if (!Queueable(length)) continue;
            NetDatagram* d = records[i];
            records[i] = nullptr;
            d->time = now;
            d->sender = FromEndpoint(slots[i].from);
            d->length = length;
            d->broadcast = slots[i].broadcast ? 1 : 0;
            QueueDatagramLocked(h, d);
        }
        taken += n;
        // Fewer than asked for: nothing more waited.
        if (n < want) break;
    }
}

void ReceiveDatagramsLocked(NET_HANDLE* h) {
    const HostNetOps& net = HostNet();
    if (net.receive_many) {
        ReceiveDatagramBatchesLocked(h, net);
        return;
    }
    NetDatagram* spare = nullptr;
    for (int i = 0; i < kDatagramsPerEvent; ++i) {
        NetDatagram* d = spare ? spare : static_cast<NetDatagram*>(f_malloc(sizeof(NetDatagram)));
        spare = d;
        HostNetEndpoint from = {0, 0};
        int error = 0;
        bool broadcast = false;
        const int n = net.receive_from(h->socket, d->data, kNetDatagramBytes, &from, &broadcast, &error);
        if (n < 0) break;
        if (!Queueable(n)) continue;
        spare = nullptr;
        d->time = f_ms_since_start();
        d->sender = FromEndpoint(from);
        d->length = n;
        d->broadcast = broadcast ? 1 : 0;
        QueueDatagramLocked(h, d);
    }
    f_free(spare);
}

void ReceiveStreamLocked(NET_HANDLE* h) {
    const HostNetOps& net = HostNet();
    for (;;) {
        if (h->queued_bytes >= kNetStreamQueueCap) {
            h->reading_paused = 1;
            UpdateWatchLocked(h);
            return;
        }
        NetStreamChunk* tail = h->chunk_tail;
        const bool fresh = !tail || tail->filled == kNetChunkBytes;
        if (fresh) tail = static_cast<NetStreamChunk*>(f_malloc(sizeof(NetStreamChunk)));
        int32_t room = kNetChunkBytes - tail->filled;
        if (room > kNetStreamQueueCap - h->queued_bytes) room = kNetStreamQueueCap - h->queued_bytes;
        int error = 0;
        const int n = net.receive(h->socket, tail->data + tail->filled, static_cast<uint32_t>(room), &error);
        if (n > 0) {
            if (fresh) {
                if (h->chunk_tail) h->chunk_tail->next = tail;
                else h->chunk_head = tail;
                h->chunk_tail = tail;
            }
            tail->filled += n;
            h->queued_bytes += n;
            continue;
        }
        if (fresh) f_free(tail);
        if (n < 0 && (error == kHostNetWouldBlock || error == kHostNetInterrupted)) return;
        // End of stream, hang-up or a failed connection: the stream is over,
        // whatever its kind; what is queued stays readable.
        EndStreamLocked(h);
        return;
    }
}

} // namespace

void NetSocketEvent(int socket, uint32_t ready) {
    std::lock_guard<std::mutex> lock(net_socket_mutex);
    NET_HANDLE* h = FindBySocketLocked(socket);
    if (!h) return;
    if (h->kind == kNetKindListen) {
        AcceptConnectionsLocked(h);
        return;
    }
    if (h->kind == kNetKindDatagram) {
        ReceiveDatagramsLocked(h);
        return;
    }
    // A connection under way is the game thread's (netConnectProgress); it is never watched.
    if (h->closed || h->kind == kNetKindConnecting) return;
    if ((ready & kHostNetWritable) && h->send_head) {
        int error = 0;
        if (!DrainSendLocked(h, &error)) {
            EndStreamLocked(h);
            return;
        }
        UpdateWatchLocked(h);
    }
    if (!h->reading_paused && (ready & ~kHostNetWritable)) ReceiveStreamLocked(h);
}

void NetRunSocketEventsNow() {
    // Kept between calls: a fuzz target calls this several times a frame.
    static std::vector<HostNetPollEntry> entries;
    entries.clear();
    {
        std::lock_guard<std::mutex> lock(net_socket_mutex);
        for (const NET_HANDLE* h = list_head.next; h; h = h->next)
            if (const uint32_t events = WatchedEventsLocked(h)) entries.push_back({h->socket, events, 0});
    }
    if (entries.empty() || HostNet().poll(entries.data(), entries.size(), 0, false) <= 0) return;
    for (const HostNetPollEntry& e : entries)
        if (e.ready) NetSocketEvent(e.socket, e.ready);
}

// --- Opening ---------------------------------------------------------------------------------

NET_HANDLE* NetOpenDatagramHandle(const NetAddress* local, bool keep_given) {
    const HostNetOps& net = HostNet();
    int error = 0;
    const int socket = net.open(FamilyOf(local), kHostNetDatagram, &error);
    if (socket < 0) return FailOpen(-1, error);
    HostNetEndpoint bind_to = {0, 0}, bound = {0, 0};
    if (!net.permit_broadcast(socket, &error) || !Convert(local, &bind_to, &error) ||
        !net.bind(socket, bind_to, false, &error) || !net.local_endpoint(socket, &bound, &error))
        return FailOpen(socket, error);
    NET_HANDLE* h = NewHandle(socket, kNetKindDatagram);
    h->local = keep_given ? *local : FromEndpoint(bound);
    Insert(h, kHostNetReadable);
    return h;
}

NET_HANDLE* netOpenDatagram(const NetAddress* local) {
    if (!net_initialised) return FailOpen(-1, kNetSystemNotStarted);
    return NetOpenDatagramHandle(local, true);
}

NET_HANDLE* netListen(const NetAddress* local, NetAcceptCallback callback) {
    if (!net_initialised) return FailOpen(-1, kNetSystemNotStarted);
    const HostNetOps& net = HostNet();
    int error = 0;
    const int socket = net.open(FamilyOf(local), kHostNetStream, &error);
    if (socket < 0) return FailOpen(-1, error);
    HostNetEndpoint bind_to = {0, 0}, bound = {0, 0};
    // Reusing the address lets a server start again at once on its port.
    if (!Convert(local, &bind_to, &error) || !net.bind(socket, bind_to, true, &error) ||
        !net.listen(socket, kListenBacklog, &error) || !net.local_endpoint(socket, &bound, &error))
        return FailOpen(socket, error);
    NET_HANDLE* h = NewHandle(socket, kNetKindListen);
    h->local = FromEndpoint(bound);
    h->accept_callback = callback;
    Insert(h, kHostNetReadable);
    return h;
}

NET_HANDLE* netConnectStart(const NetAddress* remote) {
    if (!net_initialised) return FailOpen(-1, kNetSystemNotStarted);
    const HostNetOps& net = HostNet();
    int error = 0;
    const int socket = net.open(FamilyOf(remote), kHostNetStream, &error);
    if (socket < 0) return FailOpen(-1, error);
    HostNetEndpoint target = {0, 0}, any = {0, 0};
    if (!Convert(remote, &target, &error) || !net.bind(socket, any, false, &error)) return FailOpen(socket, error);
    const bool made = net.connect(socket, target, &error);
    if (!made && error != kHostNetWouldBlock) return FailOpen(socket, error);
    NET_HANDLE* h = NewHandle(socket, kNetKindConnecting);
    {
        // Unwatched until it is made: the socket thread reads connected streams only.
        std::lock_guard<std::mutex> lock(net_socket_mutex);
        InsertLocked(h);
    }
    if (made && netConnectProgress(h) < 0) return nullptr;
    return h;
}

int32_t netConnectProgress(NET_HANDLE* handle) {
    int socket = -1;
    {
        std::lock_guard<std::mutex> lock(net_socket_mutex);
        if (!IsListedLocked(handle)) {
            NetRecordOwnError(kNetErrorIllegalHandle);
            return -1;
        }
        if (handle->kind != kNetKindConnecting) return 1;
        socket = handle->socket;
    }
    if (!HostNetWaitWritable(socket, 0)) return 0;
    const HostNetOps& net = HostNet();
    int error = net.pending_error(socket);
    if (error == kHostNetWouldBlock) error = kHostNetTimedOut;
    HostNetEndpoint peer = {0, 0}, local = {0, 0};
    if (!error && net.peer_endpoint(socket, &peer, &error) && net.local_endpoint(socket, &local, &error)) {
        std::lock_guard<std::mutex> lock(net_socket_mutex);
        handle->peer = FromEndpoint(peer);
        handle->local = FromEndpoint(local);
        handle->kind = kNetKindStream;
        UpdateWatchLocked(handle);
        return 1;
    }
    netClose(handle);
    NetRecordSystemError(nullptr, error);
    return -1;
}

NET_HANDLE* netConnect(const NetAddress* remote) {
    NET_HANDLE* h = netConnectStart(remote);
    if (!h) return nullptr;
    connecting_socket = h->socket;
    if (!ConnectDone() && PumpUntilDeadline(net_provider_times[remote->family].connect_ms, ConnectDone)) {
        netClose(h);
        NetRecordSystemError(nullptr, kHostNetTimedOut);
        return nullptr;
    }
    return netConnectProgress(h) > 0 ? h : nullptr;
}

// --- Closing ---------------------------------------------------------------------------------

bool netClose(NET_HANDLE* handle) {
    {
        std::lock_guard<std::mutex> lock(net_socket_mutex);
        if (IsListedLocked(handle)) {
            int error = 0;
            if (handle->send_head && !handle->closed) DrainSendLocked(handle, &error);
            HostNetWatch(handle->socket, 0);
            HostNet().close(handle->socket);
            UnlinkLocked(handle);
            FreeQueueLocked(handle);
            for (NET_HANDLE*& slot : net_provider_handles)
                if (slot == handle) slot = nullptr;
            // Zeroed first, so a pointer kept elsewhere fails validation.
            std::memset(static_cast<void*>(handle), 0, sizeof *handle);
            f_free(handle);
            return true;
        }
    }
    NetFailLogged("netClose", kNetErrorIllegalHandle);
    return false;
}

void NetCloseAllHandles() {
    for (;;) {
        NET_HANDLE* first = nullptr;
        {
            std::lock_guard<std::mutex> lock(net_socket_mutex);
            first = list_head.next;
        }
        if (!first) break;
        netClose(first);
    }
    std::lock_guard<std::mutex> lock(net_socket_mutex);
    for (NetDatagram*& spare : batch_records) {
        f_free(spare);
        spare = nullptr;
    }
}

// --- Streams ---------------------------------------------------------------------------------

namespace {
// Writes on the game thread: straight to the system while nothing waits,
// else (or for what the system does not take) into the send queue. Nothing
// here waits for the peer.
bool WriteStream(NET_HANDLE* handle, const void* data, uint32_t length, bool whole_or_nothing) {
    uint32_t refused = 0;
    bool log = false, overflowed = false;
    int error = 0;
    {
        std::lock_guard<std::mutex> lock(net_socket_mutex);
        if (!IsListedLocked(handle)) {
            refused = kNetErrorIllegalHandle;
            log = true;
        } else if (handle->closed) {
            refused = kNetErrorHandleClosed;
            log = !handle->failure_logged;
            handle->failure_logged = 1;
        } else {
            const auto* bytes = static_cast<const uint8_t*>(data);
            if (handle->send_head) {
                if (whole_or_nothing) return false;
            } else {
                const HostNetOps& net = HostNet();
                const auto* first = bytes;
                while (length > 0) {
                    const int n = net.send(handle->socket, bytes, length, &error);
                    if (n > 0) {
                        bytes += n;
                        length -= static_cast<uint32_t>(n);
                        continue;
                    }
                    if (n < 0 && error == kHostNetInterrupted) continue;
                    if (n < 0 && error != kHostNetWouldBlock) break;
                    error = 0;
                    break;
                }
                if (error == 0 && length > 0 && whole_or_nothing && bytes == first) return false;
                // A send that failed may have left half a packet on the wire:
                // whatever the error, the stream cannot go on.
                if (error != 0) EndStreamLocked(handle);
            }
            if (error == 0 && length > 0) {
                if (handle->send_queued + uint64_t{length} > net_send_queue_limit) {
                    overflowed = true;
                    handle->send_overflowed = 1;
                    EndStreamLocked(handle);
                } else {
                    AppendSendLocked(handle, bytes, length);
                    UpdateWatchLocked(handle);
                }
            }
        }
    }
    if (refused) {
        if (log) NetFailLogged("netWrite", refused);
        else NetRecordOwnError(refused);
        return false;
    }
    if (error) {
        NetRecordSystemError(handle, error);
        return false;
    }
    if (overflowed) {
        NetRecordSystemError(nullptr, kHostNetNoBuffers);
        return false;
    }
    return true;
}
} // namespace

bool netWrite(NET_HANDLE* handle, const void* data, uint32_t length, bool wait) {
    return WriteStream(handle, data, length, !wait);
}

bool netWritePacket(NET_HANDLE* handle, const void* data, uint32_t length) {
    return WriteStream(handle, data, length, true);
}

NetSendInfo netGetSendInfo(NET_HANDLE* handle) {
    std::lock_guard<std::mutex> lock(net_socket_mutex);
    if (!IsListedLocked(handle)) return {0, false};
    return {handle->send_queued, handle->send_overflowed != 0};
}

int32_t netRead(NET_HANDLE* handle, void* buffer, int32_t size) {
    std::unique_lock<std::mutex> lock(net_socket_mutex);
    if (!IsListedLocked(handle)) {
        lock.unlock();
        NetFailLogged("netRead", kNetErrorIllegalHandle);
        return -1;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t copied = 0;
    while (out && copied < size && handle->chunk_head) {
        NetStreamChunk* c = handle->chunk_head;
        int32_t n = c->filled - c->read_offset;
        if (n > size - copied) n = size - copied;
        std::memcpy(out + copied, c->data + c->read_offset, static_cast<size_t>(n));
        c->read_offset += n;
        copied += n;
        if (c->read_offset < c->filled) break;
        handle->chunk_head = c->next;
        if (!c->next) handle->chunk_tail = nullptr;
        f_free(c);
    }
    handle->queued_bytes -= copied;
    if (handle->reading_paused && handle->queued_bytes <= kNetStreamQueueCap / 2) {
        handle->reading_paused = 0;
        UpdateWatchLocked(handle);
    }
    return copied;
}

bool netIsClosed(NET_HANDLE* handle) {
    int socket = -1;
    {
        std::lock_guard<std::mutex> lock(net_socket_mutex);
        if (!IsListedLocked(handle)) {
            NetRecordOwnError(kNetErrorIllegalHandle);
            return true;
        }
        if (handle->closed) return true;
        // A stream the socket thread reads ends there: its end of stream,
        // reset or hang-up wakes the thread, which sets closed. The server
        // asks this of every client several times a pass, so only a stream
        // left unread (its queue full) asks the system.
        if ((handle->kind == kNetKindStream || handle->kind == kNetKindAccepted) && !handle->reading_paused)
            return false;
        socket = handle->socket;
    }
    HostNetEndpoint peer = {0, 0};
    int error = 0;
    if (HostNet().peer_endpoint(socket, &peer, &error)) return false;
    NetRecordSystemError(handle, error);
    std::lock_guard<std::mutex> lock(net_socket_mutex);
    return handle->closed != 0;
}

// --- Datagrams ---------------------------------------------------------------------------------

NetDatagram* netRecv(NET_HANDLE* handle) {
    std::unique_lock<std::mutex> lock(net_socket_mutex);
    if (!IsListedLocked(handle)) {
        lock.unlock();
        NetFailLogged("netRecv", kNetErrorIllegalHandle);
        return nullptr;
    }
    f_free(handle->held);
    handle->held = nullptr;
    NetDatagram* d = handle->datagram_head;
    if (!d) return nullptr;
    handle->datagram_head = d->next;
    if (!d->next) handle->datagram_tail = nullptr;
    d->next = nullptr;
    handle->queued_records -= 1;
    handle->queued_bytes -= d->length;
    handle->held = d;
    return d;
}

bool netSendTo(const NetAddress* to, const void* data, uint32_t length, NET_HANDLE* handle) {
    if (!handle) {
        if (!to || to->family > kNetFamilyIp) return false;
        handle = net_provider_handles[to->family];
        if (!handle) return false;
    }
    int socket = -1;
    {
        std::lock_guard<std::mutex> lock(net_socket_mutex);
        if (IsListedLocked(handle)) socket = handle->socket;
    }
    if (socket < 0) {
        NetRecordOwnError(kNetErrorIllegalHandle);
        return false;
    }
    if (length == 0) return true;
    HostNetEndpoint target = {0, 0};
    int error = 0;
    if (!Convert(to, &target, &error)) {
        NetRecordSystemError(nullptr, error);
        return false;
    }
    const int n = HostNet().send_to(socket, data, length, target, &error);
    if (n >= 0) return static_cast<uint32_t>(n) == length;
    if (error != kHostNetWouldBlock) NetRecordSystemError(handle, error);
    return false;
}

// --- Look-up, addresses and queues ---------------------------------------------------------------

const NetAddress* netGetHostAddr(const char* name) {
    static NetAddress result;
    if (!name) {
        NetFailLogged("netGetHostAddr", kNetErrorIllegalHostName);
        return nullptr;
    }
    uint32_t address = 0;
    if (NetParseDottedAddress(name, &address)) {
        result = NetIpAddress(address, 0);
        return &result;
    }
    int error = 0;
    HostNetLookup* lookup = HostNetStartLookup(name, &error);
    if (!lookup) {
        NetRecordSystemError(nullptr, error);
        return nullptr;
    }
    // The look-up thread is left to finish alone when the time is up.
    const uint32_t started = f_ms_since_start();
    while (!HostNetLookupDone(lookup, &address, &error)) {
        if (f_ms_since_start() - started >= net_provider_times[kNetFamilyIp].lookup_ms) {
            HostNetEndLookup(lookup);
            NetRecordSystemError(nullptr, kHostNetTimedOut);
            return nullptr;
        }
        f_msg_cb_handler1();
        f_msleep(1);
    }
    HostNetEndLookup(lookup);
    if (error) {
        NetRecordSystemError(nullptr, error);
        return nullptr;
    }
    result = NetIpAddress(address, 0);
    return &result;
}

const NetAddress* netGetLocalAddress(NET_HANDLE* handle) {
    std::lock_guard<std::mutex> lock(net_socket_mutex);
    return IsListedLocked(handle) ? &handle->local : nullptr;
}

const NetAddress* netGetPeerAddress(NET_HANDLE* handle) {
    std::lock_guard<std::mutex> lock(net_socket_mutex);
    return IsListedLocked(handle) ? &handle->peer : nullptr;
}

NetQueueInfo netGetQueueInfo(NET_HANDLE* handle) {
    std::lock_guard<std::mutex> lock(net_socket_mutex);
    if (!IsListedLocked(handle)) return {0, 0};
    return {handle->queued_records, handle->queued_bytes};
}

int32_t netCountHandles(uint8_t kind) {
    std::lock_guard<std::mutex> lock(net_socket_mutex);
    int32_t count = 0;
    for (const NET_HANDLE* h = list_head.next; h; h = h->next)
        if (kind == 0 || h->kind == kind) ++count;
    return count;
}

// --- Accept callbacks ----------------------------------------------------------------------------

void netRunAcceptCallbacks() {
    while (accept_pending.load()) {
        NET_HANDLE* accepted = nullptr;
        {
            std::lock_guard<std::mutex> lock(net_socket_mutex);
            for (NET_HANDLE* h = list_head.next; h && !accepted; h = h->next)
                if (h->kind == kNetKindAccepted) accepted = h;
            if (!accepted) {
                accept_pending.store(false);
                return;
            }
            accepted->kind = kNetKindStream;
        }
        // Outside the mutex, so the callback may use every operation.
        if (accepted->accept_callback) accepted->accept_callback(accepted);
    }
}

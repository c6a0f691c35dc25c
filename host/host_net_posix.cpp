// The socket primitives over POSIX sockets (IPv4 TCP and UDP).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "host/host_epoll_bits.h"
#include "host/host_net.h"

namespace {

// errno to the socket layer's numbering; anything else keeps its errno.
struct ErrnoRow {
    int errno_value;
    int error;
};
constexpr ErrnoRow kErrnoTable[] = {
    {EINTR, kHostNetInterrupted},
    {EACCES, kHostNetAccessDenied},
    {EPERM, kHostNetAccessDenied},
    {EMFILE, kHostNetNoDescriptors},
    {ENFILE, kHostNetNoDescriptors},
    {EAGAIN, kHostNetWouldBlock},
    {EINPROGRESS, kHostNetInProgress},
    {ENOTSOCK, kHostNetNotSocket},
    {EBADF, kHostNetNotSocket},
    {EMSGSIZE, kHostNetMessageSize},
    {EPROTOTYPE, kHostNetWrongProtocol},
    {EPROTONOSUPPORT, kHostNetProtocolNotSupported},
    {ESOCKTNOSUPPORT, kHostNetSocketNotSupported},
    {EOPNOTSUPP, kHostNetOperationNotSupported},
    {EAFNOSUPPORT, kHostNetFamilyNotSupported},
    {EADDRINUSE, kHostNetAddressInUse},
    {EADDRNOTAVAIL, kHostNetAddressNotAvailable},
    {ENETDOWN, kHostNetNetworkDown},
    {ENETUNREACH, kHostNetNetworkUnreachable},
    {ENETRESET, kHostNetNetworkReset},
    {ECONNABORTED, kHostNetConnectionAborted},
    {ECONNRESET, kHostNetConnectionReset},
    // Writing to a stream whose peer has gone: the connection is gone.
    {EPIPE, kHostNetConnectionReset},
    {ENOBUFS, kHostNetNoBuffers},
    {ENOMEM, kHostNetNoBuffers},
    {EISCONN, kHostNetAlreadyConnected},
    {ENOTCONN, kHostNetNotConnected},
    {ESHUTDOWN, kHostNetShutDown},
    {ETIMEDOUT, kHostNetTimedOut},
    {ECONNREFUSED, kHostNetConnectionRefused},
    {EHOSTUNREACH, kHostNetHostUnreachable},
};

int MapErrno(int e) {
    for (const ErrnoRow& row : kErrnoTable)
        if (row.errno_value == e) return row.error;
    return e;
}

int Fail(int* error) {
    *error = MapErrno(errno);
    return -1;
}

int MapLookupError(int code) {
    switch (code) {
    case EAI_NONAME: return kHostNetHostNotFound;
#ifdef EAI_NODATA
    case EAI_NODATA: return kHostNetNoData;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return kHostNetNoData;
#endif
    case EAI_AGAIN: return kHostNetTryAgain;
    case EAI_FAIL: return kHostNetNoRecovery;
    case EAI_MEMORY: return kHostNetNoBuffers;
    case EAI_SYSTEM: return MapErrno(errno);
    default: return kHostNetNoRecovery;
    }
}

sockaddr_in ToSockaddr(const HostNetEndpoint& e) {
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(e.port);
    a.sin_addr.s_addr = htonl(e.address);
    return a;
}

// A system address of another family leaves the endpoint untouched.
void FromSockaddr(const sockaddr_storage& s, HostNetEndpoint* e) {
    if (s.ss_family != AF_INET) return;
    const auto* a = reinterpret_cast<const sockaddr_in*>(&s);
    e->address = ntohl(a->sin_addr.s_addr);
    e->port = ntohs(a->sin_port);
}

int wake_pipe[2] = {-1, -1};

// The socket thread's wait: an epoll set that keeps its sockets between
// waits, so a wait costs the system the sockets that are ready, not every
// watched one (poll looks at each of them on every call: a server polls a
// stream for each client several hundred times a second). Each wait brings
// the set in line with the entries it is given. A socket leaves the set
// when it is closed: the system drops it, and Close forgets it here in the
// same step, so a later socket of the same number is added afresh.
struct WaitSet {
    std::mutex mutex;
    int epoll = -1;
    std::vector<uint32_t> events;  // by socket: what the set asks for, kNotInSet when it is not in it
    std::vector<int> in_set;       // the sockets in it
};
constexpr uint32_t kNotInSet = ~uint32_t{0};
WaitSet& wait_set = *new WaitSet;

void ForgetInWaitSetLocked(int s) {
    if (s >= 0 && static_cast<size_t>(s) < wait_set.events.size()) wait_set.events[static_cast<size_t>(s)] = kNotInSet;
    for (size_t i = 0; i < wait_set.in_set.size(); ++i) {
        if (wait_set.in_set[i] != s) continue;
        wait_set.in_set[i] = wait_set.in_set.back();
        wait_set.in_set.pop_back();
        return;
    }
}

void CloseWaitSet() {
    std::lock_guard<std::mutex> lock(wait_set.mutex);
    if (wait_set.epoll >= 0) ::close(wait_set.epoll);
    wait_set.epoll = -1;
    wait_set.events.clear();
    wait_set.in_set.clear();
}

bool Start(int* error) {
    if (wake_pipe[0] >= 0) return true;
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
        Fail(error);
        return false;
    }
    return true;
}

void Stop() {
    CloseWaitSet();
    for (int& fd : wake_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void HostName(char* buffer, size_t size) {
    if (size == 0) return;
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) name[0] = 0;
    std::strncpy(buffer, name, size - 1);
    buffer[size - 1] = 0;
}

int Open(int family, int kind, int* error) {
    if (family != kHostNetIp) {
        *error = kHostNetFamilyNotSupported;
        return -1;
    }
    const int type = kind == kHostNetStream ? SOCK_STREAM : SOCK_DGRAM;
    const int s = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return Fail(error);
    // Each datagram's destination comes with it, so a broadcast can be told.
    if (kind != kHostNetStream) {
        int on = 1;
        setsockopt(s, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    }
    return s;
}

void Close(int s) {
    std::lock_guard<std::mutex> lock(wait_set.mutex);
    ForgetInWaitSetLocked(s);
    ::close(s);
}

bool Bind(int s, const HostNetEndpoint& local, bool reuse, int* error) {
    if (reuse) {
        int on = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in a = ToSockaddr(local);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        Fail(error);
        return false;
    }
    return true;
}

bool Listen(int s, int backlog, int* error) {
    if (::listen(s, backlog) != 0) {
        Fail(error);
        return false;
    }
    return true;
}

int Accept(int s, HostNetEndpoint* peer, int* error) {
    sockaddr_storage a;
    socklen_t length = sizeof a;
    const int n = accept4(s, reinterpret_cast<sockaddr*>(&a), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (n < 0) return Fail(error);
    FromSockaddr(a, peer);
    return n;
}

bool Connect(int s, const HostNetEndpoint& remote, int* error) {
    sockaddr_in a = ToSockaddr(remote);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
    // A non-blocking connection under way is the would-block of the socket layer.
    *error = errno == EINPROGRESS ? kHostNetWouldBlock : MapErrno(errno);
    return false;
}

int Send(int s, const void* data, uint32_t length, int* error) {
    const ssize_t n = ::send(s, data, length, MSG_NOSIGNAL);
    if (n < 0) return Fail(error);
    return static_cast<int>(n);
}

int Receive(int s, void* buffer, uint32_t size, int* error) {
    const ssize_t n = ::recv(s, buffer, size, 0);
    if (n < 0) return Fail(error);
    return static_cast<int>(n);
}

int SendTo(int s, const void* data, uint32_t length, const HostNetEndpoint& to, int* error) {
    sockaddr_in a = ToSockaddr(to);
    const ssize_t n = ::sendto(s, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (n < 0) return Fail(error);
    return static_cast<int>(n);
}

// Where one received datagram goes: its bytes, its sender, the address it was sent to.
struct ReceivePlaces {
    sockaddr_storage sender;
    iovec part;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
};

void PrepareReceive(ReceivePlaces& places, void* buffer, uint32_t size, msghdr* m) {
    places.part = {buffer, size};
    std::memset(m, 0, sizeof *m);
    m->msg_name = &places.sender;
    m->msg_namelen = sizeof places.sender;
    m->msg_iov = &places.part;
    m->msg_iovlen = 1;
    m->msg_control = places.control;
    m->msg_controllen = sizeof places.control;
}

// Sent to an address that is not the one it arrived at: a broadcast.
bool SentAsBroadcast(msghdr* m) {
    bool broadcast = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(m); c; c = CMSG_NXTHDR(m, c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
        in_pktinfo info;
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        broadcast = info.ipi_addr.s_addr == htonl(INADDR_BROADCAST) || info.ipi_addr.s_addr != info.ipi_spec_dst.s_addr;
    }
    return broadcast;
}

int ReceiveFrom(int s, void* buffer, uint32_t size, HostNetEndpoint* from, bool* broadcast, int* error) {
    ReceivePlaces places;
    msghdr m;
    PrepareReceive(places, buffer, size, &m);
    // MSG_TRUNC makes the result the datagram's whole length.
    const ssize_t n = ::recvmsg(s, &m, MSG_TRUNC);
    if (n < 0) return Fail(error);
    FromSockaddr(places.sender, from);
    if (broadcast) *broadcast = SentAsBroadcast(&m);
    return static_cast<int>(n);
}

// One system call for all that waits, up to kMostAtOnce a call: a busy
// server's socket thread finds several datagrams each time it wakes.
constexpr int kMostAtOnce = 16;

int ReceiveMany(int s, HostNetDatagramSlot* slots, int count, int* error) {
    if (count > kMostAtOnce) count = kMostAtOnce;
    if (count <= 0) return 0;
    ReceivePlaces places[kMostAtOnce];
    mmsghdr messages[kMostAtOnce];
    for (int i = 0; i < count; ++i) {
        PrepareReceive(places[i], slots[i].buffer, slots[i].size, &messages[i].msg_hdr);
        messages[i].msg_len = 0;
    }
    // As in ReceiveFrom, each length is the datagram's whole length.
    const int n = ::recvmmsg(s, messages, static_cast<unsigned>(count), MSG_TRUNC, nullptr);
    if (n < 0) return Fail(error);
    for (int i = 0; i < n; ++i) {
        HostNetDatagramSlot& slot = slots[i];
        slot.length = messages[i].msg_len;
        slot.from = {0, 0};
        FromSockaddr(places[i].sender, &slot.from);
        slot.broadcast = SentAsBroadcast(&messages[i].msg_hdr);
    }
    return n;
}

bool LocalEndpoint(int s, HostNetEndpoint* local, int* error) {
    sockaddr_storage a;
    socklen_t length = sizeof a;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        Fail(error);
        return false;
    }
    FromSockaddr(a, local);
    return true;
}

bool PeerEndpoint(int s, HostNetEndpoint* peer, int* error) {
    sockaddr_storage a;
    socklen_t length = sizeof a;
    if (getpeername(s, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        Fail(error);
        return false;
    }
    FromSockaddr(a, peer);
    return true;
}

bool PermitBroadcast(int s, int* error) {
    int on = 1;
    if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        Fail(error);
        return false;
    }
    return true;
}

int PendingError(int s) {
    int value = 0;
    socklen_t length = sizeof value;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &value, &length) != 0) return MapErrno(errno);
    return value ? MapErrno(value) : 0;
}

// Brings the set in line with the entries: adds, changes and drops sockets.
// False when the set cannot be made.
bool UpdateWaitSetLocked(const HostNetPollEntry* entries, size_t count) {
    if (wait_set.epoll < 0) {
        wait_set.epoll = epoll_create1(EPOLL_CLOEXEC);
        if (wait_set.epoll < 0) return false;
        epoll_event e = {};
        e.events = EPOLLIN;
        e.data.fd = wake_pipe[0];
        if (epoll_ctl(wait_set.epoll, EPOLL_CTL_ADD, wake_pipe[0], &e) != 0) {
            ::close(wait_set.epoll);
            wait_set.epoll = -1;
            return false;
        }
    }
    // Marks of the sockets still wanted: the events' top bit, kept clear in the set's own values.
    constexpr uint32_t kWanted = 1u << 31;
    for (size_t i = 0; i < count; ++i) {
        const int s = entries[i].socket;
        if (s < 0) continue;
        const size_t at = static_cast<size_t>(s);
        if (at >= wait_set.events.size()) wait_set.events.resize(at + 1, kNotInSet);
        const uint32_t asked = HostEpollWantedBits(entries[i].events);
        uint32_t& held = wait_set.events[at];
        if (held != kNotInSet && (held & ~kWanted) == asked) {
            held |= kWanted;
            continue;
        }
        epoll_event e = {};
        e.events = asked;
        e.data.fd = s;
        const bool added = held == kNotInSet;
        int done = epoll_ctl(wait_set.epoll, added ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, s, &e);
        if (done != 0 && added && errno == EEXIST) done = epoll_ctl(wait_set.epoll, EPOLL_CTL_MOD, s, &e);
        if (done != 0) {
            // A socket closed since the entries were taken is no longer there to wait on.
            if (!added) ForgetInWaitSetLocked(s);
            continue;
        }
        if (added) wait_set.in_set.push_back(s);
        held = asked | kWanted;
    }
    for (size_t i = 0; i < wait_set.in_set.size();) {
        const int s = wait_set.in_set[i];
        uint32_t& held = wait_set.events[static_cast<size_t>(s)];
        if (held & kWanted) {
            held &= ~kWanted;
            ++i;
            continue;
        }
        epoll_ctl(wait_set.epoll, EPOLL_CTL_DEL, s, nullptr);
        held = kNotInSet;
        wait_set.in_set[i] = wait_set.in_set.back();
        wait_set.in_set.pop_back();
    }
    return true;
}

// The socket thread's wait over its epoll set; -1 when there is no set, and the plain wait serves.
int WaitOnSet(HostNetPollEntry* entries, size_t count, int timeout_ms) {
    int epoll = -1;
    {
        std::lock_guard<std::mutex> lock(wait_set.mutex);
        if (!UpdateWaitSetLocked(entries, count)) return -1;
        epoll = wait_set.epoll;
    }
    for (size_t i = 0; i < count; ++i) entries[i].ready = 0;
    thread_local std::vector<epoll_event> got;
    got.resize(count + 1);
    const int n = epoll_wait(epoll, got.data(), static_cast<int>(got.size()), timeout_ms);
    if (n <= 0) return 0;
    // The entries by socket, for the few that are ready.
    thread_local std::vector<int32_t> entry_of;
    bool indexed = false;
    int ready = 0;
    bool woken = false;
    for (int k = 0; k < n; ++k) {
        const int s = got[static_cast<size_t>(k)].data.fd;
        if (s == wake_pipe[0]) {
            woken = true;
            continue;
        }
        if (!indexed) {
            indexed = true;
            for (size_t i = 0; i < count; ++i) {
                const size_t at = static_cast<size_t>(entries[i].socket);
                if (entries[i].socket < 0) continue;
                if (at >= entry_of.size()) entry_of.resize(at + 1, -1);
                entry_of[at] = static_cast<int32_t>(i);
            }
        }
        const size_t at = static_cast<size_t>(s);
        if (s < 0 || at >= entry_of.size() || entry_of[at] < 0) continue;
        HostNetPollEntry& e = entries[static_cast<size_t>(entry_of[at])];
        if (!e.ready) ++ready;
        e.ready |= HostEpollReadyBits(got[static_cast<size_t>(k)].events);
    }
    for (size_t i = 0; i < count && indexed; ++i)
        if (entries[i].socket >= 0 && static_cast<size_t>(entries[i].socket) < entry_of.size())
            entry_of[static_cast<size_t>(entries[i].socket)] = -1;
    if (woken) {
        char drain[64];
        while (::read(wake_pipe[0], drain, sizeof drain) > 0) {
        }
    }
    return ready;
}

int Poll(HostNetPollEntry* entries, size_t count, int timeout_ms, bool with_wake) {
    if (with_wake && wake_pipe[0] >= 0) {
        const int ready = WaitOnSet(entries, count, timeout_ms);
        if (ready >= 0) return ready;
    }
    // One-off waits, and the socket thread's should no epoll set be had.
    thread_local std::vector<pollfd> fds;
    fds.resize(count + 1);
    for (size_t i = 0; i < count; ++i) {
        short events = 0;
        if (entries[i].events & kHostNetReadable) events |= POLLIN;
        if (entries[i].events & kHostNetWritable) events |= POLLOUT;
        fds[i] = {entries[i].socket, events, 0};
        entries[i].ready = 0;
    }
    nfds_t n = static_cast<nfds_t>(count);
    if (with_wake && wake_pipe[0] >= 0) fds[n++] = {wake_pipe[0], POLLIN, 0};
    if (::poll(fds.data(), n, timeout_ms) <= 0) return 0;
    int ready = 0;
    for (size_t i = 0; i < count; ++i) {
        const short r = fds[i].revents;
        uint32_t bits = 0;
        if (r & POLLIN) bits |= kHostNetReadable;
        if (r & POLLOUT) bits |= kHostNetWritable;
        if (r & POLLHUP) bits |= kHostNetHangUp;
        if (r & POLLERR) bits |= kHostNetError;
        entries[i].ready = bits;
        if (bits) ++ready;
    }
    if (n > count && (fds[count].revents & POLLIN)) {
        char drain[64];
        while (::read(wake_pipe[0], drain, sizeof drain) > 0) {
        }
    }
    return ready;
}

void Wake() {
    if (wake_pipe[1] < 0) return;
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] ssize_t n = ::write(wake_pipe[1], &byte, 1);
}

int Lookup(const char* name, uint32_t* address) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    const int code = getaddrinfo(name, nullptr, &hints, &answer);
    if (code != 0) return MapLookupError(code);
    int error = kHostNetNoData;
    for (addrinfo* a = answer; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr) continue;
        *address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
        error = 0;
        break;
    }
    freeaddrinfo(answer);
    return error;
}

constexpr HostNetOps kPosixOps = {
    "POSIX sockets", Start,         Stop,         HostName,      Open,           Close,
    Bind,            Listen,        Accept,       Connect,       Send,           Receive,
    SendTo,          ReceiveFrom,   LocalEndpoint, PeerEndpoint, PermitBroadcast, PendingError,
    Poll,            Wake,          Lookup,        ReceiveMany,
};

} // namespace

const HostNetOps& HostNetPosix() { return kPosixOps; }

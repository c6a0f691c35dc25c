// The machine's sockets, as the socket layer (net/) uses them: a table of
// socket primitives with a real side (POSIX sockets over IPv4) and a fake side
// (an in-process loopback network for tests and headless runs), the socket
// thread that waits on every watched socket, and the host-name resolver.
//
// Errors are reported as the socket layer's system error numbers, the
// numbering its error table is written in (10035 would block, 10061 refused,
// 11001 host not found, ...). A system error that has no such number keeps
// its own number, which the table reports as an unknown error.
#pragma once
#include <cstddef>
#include <cstdint>

// System error numbers the seam reports.
constexpr int kHostNetInterrupted = 10004;
constexpr int kHostNetAccessDenied = 10013;
constexpr int kHostNetNoDescriptors = 10024;
constexpr int kHostNetWouldBlock = 10035;
constexpr int kHostNetInProgress = 10036;
constexpr int kHostNetNotSocket = 10038;
constexpr int kHostNetMessageSize = 10040;
constexpr int kHostNetWrongProtocol = 10041;
constexpr int kHostNetProtocolNotSupported = 10043;
constexpr int kHostNetSocketNotSupported = 10044;
constexpr int kHostNetOperationNotSupported = 10045;
constexpr int kHostNetFamilyNotSupported = 10047;
constexpr int kHostNetAddressInUse = 10048;
constexpr int kHostNetAddressNotAvailable = 10049;
constexpr int kHostNetNetworkDown = 10050;
constexpr int kHostNetNetworkUnreachable = 10051;
constexpr int kHostNetNetworkReset = 10052;
constexpr int kHostNetConnectionAborted = 10053;
constexpr int kHostNetConnectionReset = 10054;
constexpr int kHostNetNoBuffers = 10055;
constexpr int kHostNetAlreadyConnected = 10056;
constexpr int kHostNetNotConnected = 10057;
constexpr int kHostNetShutDown = 10058;
constexpr int kHostNetTimedOut = 10060;
constexpr int kHostNetConnectionRefused = 10061;
constexpr int kHostNetHostUnreachable = 10065;
constexpr int kHostNetHostNotFound = 11001;
constexpr int kHostNetTryAgain = 11002;
constexpr int kHostNetNoRecovery = 11003;
constexpr int kHostNetNoData = 11004;

// Address families: the socket layer's provider numbers. IPX does not exist
// here; opening a socket of that family fails with kHostNetFamilyNotSupported.
constexpr int kHostNetIpx = 0;
constexpr int kHostNetIp = 1;
constexpr int kHostNetStream = 1;
constexpr int kHostNetDatagram = 2;

// An IPv4 address and port, both in host byte order.
struct HostNetEndpoint {
    uint32_t address;
    uint16_t port;
};

// Poll event bits: asked for (readable, writable) and reported (all four).
constexpr uint32_t kHostNetReadable = 1;
constexpr uint32_t kHostNetWritable = 2;
constexpr uint32_t kHostNetHangUp = 4;
constexpr uint32_t kHostNetError = 8;

struct HostNetPollEntry {
    int socket;
    uint32_t events; // asked for
    uint32_t ready;  // filled by poll
};

// One datagram of a receive_many: the buffer to fill, and what arrived in it.
struct HostNetDatagramSlot {
    void* buffer;
    uint32_t size;
    uint32_t length; // as receive_from's result: the datagram's whole length
    HostNetEndpoint from;
    bool broadcast;
};

// Every socket is non-blocking: a call that would wait fails with
// kHostNetWouldBlock. Sends never raise a signal.
struct HostNetOps {
    const char* description; // the start-up log line's name of the socket interface
    // The wake-up means of the socket thread; false (with the error) when it cannot be made.
    bool (*start)(int* error);
    void (*stop)();
    // The machine's name, cut to fit (size includes the terminator).
    void (*host_name)(char* buffer, size_t size);
    // A socket of a family and kind, or -1 with the error.
    int (*open)(int family, int kind, int* error);
    void (*close)(int socket);
    // reuse lets a listener bind a port whose old connections are still winding down.
    bool (*bind)(int socket, const HostNetEndpoint& local, bool reuse, int* error);
    bool (*listen)(int socket, int backlog, int* error);
    int (*accept)(int socket, HostNetEndpoint* peer, int* error);
    // Starts a connection: kHostNetWouldBlock while it is under way; it ends
    // when the socket turns writable, with pending_error telling how.
    bool (*connect)(int socket, const HostNetEndpoint& remote, int* error);
    // Bytes moved, or -1 with the error; receive gives 0 at the end of the stream.
    int (*send)(int socket, const void* data, uint32_t length, int* error);
    int (*receive)(int socket, void* buffer, uint32_t size, int* error);
    int (*send_to)(int socket, const void* data, uint32_t length, const HostNetEndpoint& to, int* error);
    // The datagram's whole length, even when only size bytes of it fitted
    // (a result above size means it was cut); -1 with the error. broadcast
    // (may be null) tells whether it was sent to a broadcast address, which
    // only the local network can do.
    int (*receive_from)(int socket, void* buffer, uint32_t size, HostNetEndpoint* from, bool* broadcast, int* error);
    bool (*local_endpoint)(int socket, HostNetEndpoint* local, int* error);
    bool (*peer_endpoint)(int socket, HostNetEndpoint* peer, int* error);
    bool (*permit_broadcast)(int socket, int* error);
    // Takes the socket's pending error (0 when none).
    int (*pending_error)(int socket);
    // Waits up to timeout_ms (-1: without end) until an entry is ready, and
    // with with_wake also until wake is called; returns the number of ready entries.
    int (*poll)(HostNetPollEntry* entries, size_t count, int timeout_ms, bool with_wake);
    void (*wake)();
    // Blocks until the name is resolved to its first IPv4 address; 0 or the error.
    int (*lookup)(const char* name, uint32_t* address);
    // Up to count waiting datagrams in one call, each as receive_from takes
    // one; the number taken, or -1 with the error (kHostNetWouldBlock when
    // none waits). Null in a table that takes them one at a time.
    int (*receive_many)(int socket, HostNetDatagramSlot* slots, int count, int* error);
};

// The table in use: POSIX sockets unless a test or tool chose another.
const HostNetOps& HostNet();
// Chooses the table; null goes back to POSIX sockets. Only while the socket
// thread is stopped.
void HostNetSelect(const HostNetOps* ops);
const HostNetOps& HostNetPosix();
const HostNetOps& HostNetLoopback();

// --- The datagram fault stage -----------------------------------------------------
// A seeded stage between the socket layer and the table in use that loses,
// doubles, holds back and delays datagrams, as a real link does: each
// direction on its own, what this copy sends ("out") and what it receives
// ("in"). Streams pass untouched. Held datagrams go on from the socket
// thread's wait, which ends when the next one is due; none waits on the game.
struct HostNetFaultSide {
    uint32_t loss;       // per 10000 datagrams: dropped
    uint32_t duplicate;  // per 10000: delivered twice, each copy delayed on its own
    uint32_t reorder;    // per 10000: held a further 50 ms plus twice the jitter, so later ones overtake it
    uint32_t delay_ms;   // every datagram, ...
    uint32_t jitter_ms;  // ... give or take up to this (evenly spread)
};
struct HostNetFaults {
    HostNetFaultSide out, in;
    uint32_t seed;
};
// What the stage did so far (counted since HostNetSetFaults).
struct HostNetFaultCounts {
    uint32_t out_seen, out_dropped, out_doubled, out_reordered;
    uint32_t in_seen, in_dropped, in_doubled, in_reordered;
};
constexpr uint32_t kHostNetFaultMostDelayMs = 10000;
// The text of the PELL2_NET_FAULTS switch: comma-separated key=value items,
// keys loss, dup, reorder (percent, up to two decimals), delay, jitter (ms,
// up to kHostNetFaultMostDelayMs) and seed. A key alone sets both
// directions, "in." or "out." before it one; "loss=5,in.loss=0" loses 5% of
// what this copy sends only. False with the reason for a bad text.
bool HostNetParseFaults(const char* text, HostNetFaults* faults, char* why, size_t why_size);
// "out: loss 5% dup 1% reorder 2% delay 80+-40 ms; in: none; seed 7", for log lines and tables.
void HostNetDescribeFaults(const HostNetFaults& faults, char* out, size_t size);
// Puts the stage over every table HostNet returns (null takes it away; a
// stage whose every figure is 0 is none). Only while the socket thread is stopped.
void HostNetSetFaults(const HostNetFaults* faults);
bool HostNetFaultsActive();
// The faults set (all 0 when none).
HostNetFaults HostNetCurrentFaults();
HostNetFaultCounts HostNetGetFaultCounts();
// The stage's clock in ms (a steady clock unless a test injects one; null puts it back).
void HostNetSetFaultClock(uint32_t (*now_ms)());
// The stage over a table: the table itself while no faults are set.
const HostNetOps& HostNetWithFaults(const HostNetOps& base);

// --- The loopback network ----------------------------------------------------------
// One machine: 127.x.x.x and the any-address are its addresses (a socket
// bound to 127.0.0.5 sends and connects from it, as another machine would);
// a connection to any other address, or to a listener whose backlog is full,
// never answers.
// Each stream direction buffers 64 KB, each datagram socket 256 datagrams.
// "localhost" resolves to 127.0.0.1; tests add names and a resolver delay,
// and a fuzz target a smaller stream buffer.
void HostLoopbackReset();
void HostLoopbackAddHost(const char* name, uint32_t address);
void HostLoopbackSetLookupDelay(uint32_t ms);
void HostLoopbackSetStreamBuffer(size_t bytes);

// --- The socket thread -------------------------------------------------------------
// Called on the socket thread with a watched socket and what is ready on it.
using HostNetEventHandler = void (*)(int socket, uint32_t ready);
// Starts the table's wake-up means and the thread; false with the error.
bool HostNetStartEvents(HostNetEventHandler handler, int* error);
// Ends and joins the thread; watches are forgotten.
void HostNetStopEvents();
// Sets what the thread waits for on a socket (kHostNetReadable and/or
// kHostNetWritable); 0 stops watching it. Hang-ups and errors of a watched
// socket are always reported. Any thread may call it.
void HostNetWatch(int socket, uint32_t events);
// Waits up to ms on the calling thread until the socket can be written or has
// failed; true when it can.
bool HostNetWaitWritable(int socket, uint32_t ms);

// --- The resolver ----------------------------------------------------------------------
// A look-up runs on a detached thread of its own, so a caller can give up on
// it: the thread then finishes alone and forgets its answer.
struct HostNetLookup;
// Null with the error when no thread could be started.
HostNetLookup* HostNetStartLookup(const char* name, int* error);
// True once the look-up has ended; then address or error hold its answer.
bool HostNetLookupDone(HostNetLookup* lookup, uint32_t* address, int* error);
// The caller's end of a look-up, finished or not.
void HostNetEndLookup(HostNetLookup* lookup);

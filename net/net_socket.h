// The socket layer: network addresses, socket handles and their operations.
// Every other part of the network game reaches the network only through it.
//
// Two threads share it: the game thread calls every operation; the socket
// thread fills the handles' receive queues and accepts connections under the
// socket mutex. Accept callbacks run on the game thread from the message pump.
// Only IP (TCP streams, UDP datagrams) exists; IPX (provider 0) fails to open
// with "Address family not supported", so its provider is never available.
#pragma once
#include <cstddef>
#include <cstdint>

// --- Addresses ---------------------------------------------------------------------------
// The family flag is also the provider number.
constexpr uint16_t kNetFamilyIpx = 0;
constexpr uint16_t kNetFamilyIp = 1;

// A network address of either family, 14 bytes. Addresses compare on all 14
// bytes, so the bytes a form does not use stay zero. The record is packed, so
// its 32-bit field may be unaligned: read it by value, never through a
// pointer or reference.
#pragma pack(push, 2)
struct NetAddress {
    uint16_t family;
    union {
        struct {
            uint16_t port;    // host byte order
            uint32_t address; // host byte order: the first number of the dotted text is the top byte
            uint8_t unused[6];
        } ip;
        struct {
            uint8_t network[4]; // wire order
            uint8_t node[6];    // wire order
            uint16_t socket;    // host byte order
        } ipx;
    };
};
#pragma pack(pop)
static_assert(sizeof(NetAddress) == 14);
static_assert(offsetof(NetAddress, ip.port) == 2);
static_assert(offsetof(NetAddress, ip.address) == 4);
static_assert(offsetof(NetAddress, ip.unused) == 8);
static_assert(offsetof(NetAddress, ipx.network) == 2);
static_assert(offsetof(NetAddress, ipx.node) == 6);
static_assert(offsetof(NetAddress, ipx.socket) == 12);

// An IP address with every unused byte zero.
NetAddress NetIpAddress(uint32_t address, uint16_t port);
bool NetAddressEqual(const NetAddress& a, const NetAddress& b);
// The address without its port (IP) or socket (IPX): one machine.
NetAddress NetHostOf(const NetAddress& address);
// Two addresses of one machine, whatever their ports or sockets.
bool NetSameHost(const NetAddress& a, const NetAddress& b);
// "a.b.c.d" with four decimal numbers 0 to 255 and nothing else; false otherwise.
bool NetParseDottedAddress(const char* text, uint32_t* address);
// IP "%u.%u.%u.%u" (with " port %u"), IPX network ":" node in hexadecimal
// (with " socket %04Xh"), else "Unknown network address". The text lives in
// a buffer that the next call overwrites.
const char* netAddressToText(const NetAddress* address, bool with_port);

// --- Handles and their queues ------------------------------------------------------------
constexpr uint8_t kNetKindListen = 1;   // listening stream
constexpr uint8_t kNetKindDatagram = 2; // datagram endpoint
constexpr uint8_t kNetKindStream = 3;   // connected stream
constexpr uint8_t kNetKindAccepted = 4; // accepted stream whose accept callback has not run yet
constexpr uint8_t kNetKindConnecting = 5; // stream whose connection is under way (netConnectStart)

constexpr int32_t kNetChunkBytes = 8192;
constexpr int32_t kNetDatagramBytes = 512;
constexpr int32_t kNetQueueLimit = 550;
// A stream queues at most this much; the socket thread stops reading it until
// the game has read it down to half, so a flooding peer cannot eat memory.
constexpr int32_t kNetStreamQueueCap = 64 * 1024;
// What a stream's send queue may hold before the stream counts as ended: the
// game never waits for a peer to read, so a peer that reads nothing would
// otherwise grow it without end. 128 KB is about two seconds of a level
// download at the server's full pace (eight 128-byte chunks a frame), though
// a download's chunks only go while nothing else waits, and many minutes of
// everything else a client is sent. Tests lower it.
constexpr uint32_t kNetSendQueueLimit = 128 * 1024;

// One piece of a stream's receive queue: bytes are appended at the filled
// count of the tail chunk and taken from the read offset of the head chunk.
struct NetStreamChunk {
    NetStreamChunk* next;
    int32_t filled;
    int32_t read_offset;
    uint8_t data[kNetChunkBytes];
};

// One received datagram. Datagrams longer than the data field are dropped.
struct NetDatagram {
    NetDatagram* next;
    NetAddress sender;
    uint32_t time; // f_ms_since_start when it was received
    int32_t length;
    uint8_t data[kNetDatagramBytes];
    uint8_t broadcast; // sent to a broadcast address: it came from the local network
};
// What the readers of datagrams see: sender, time, length, data, in this order.
static_assert(offsetof(NetDatagram, time) - offsetof(NetDatagram, sender) == 16);
static_assert(offsetof(NetDatagram, length) - offsetof(NetDatagram, sender) == 20);
static_assert(offsetof(NetDatagram, data) - offsetof(NetDatagram, sender) == 24);

struct NET_HANDLE;
// Called on the game thread with each new connection of a listening handle.
using NetAcceptCallback = void (*)(NET_HANDLE* handle);

// One socket endpoint. A handle is valid while it is in the handle list; the
// list, the queues, the counts, the closed flag and the kind belong to the
// socket mutex.
struct NET_HANDLE {
    char signature[4]; // "SOCK"
    NET_HANDLE* next;  // the handle list, sorted by socket number
    int32_t socket;
    uint8_t kind;
    uint8_t closed;         // the stream has ended: only ever goes from clear to set
    uint8_t reading_paused; // the stream's queue is full: the socket thread left it unread
    uint8_t send_overflowed;  // the send queue passed its limit and the stream was ended for it
    uint8_t failure_logged;   // a write to the ended stream was logged once; later ones are not
    NetDatagram* held;      // the record netRecv handed out last
    NetStreamChunk* chunk_head;
    NetStreamChunk* chunk_tail;
    NetDatagram* datagram_head;
    NetDatagram* datagram_tail;
    NetAcceptCallback accept_callback;
    NetAddress local;
    NetAddress peer;
    int32_t queue_limit; // most datagram records kept
    int32_t queued_records;
    int32_t queued_bytes;
    // Streams: bytes written but not yet taken by the system, in arrival
    // order; the socket thread sends them on whenever the socket can take more.
    NetStreamChunk* send_head;
    NetStreamChunk* send_tail;
    uint32_t send_queued;
};

struct NetQueueInfo {
    int32_t records;
    int32_t bytes;
};

// --- Errors ----------------------------------------------------------------------------------
constexpr uint32_t kNetErrorUnknown = 1;
constexpr uint32_t kNetErrorTimeOut = 2;
constexpr uint32_t kNetErrorFamily = 5;
constexpr uint32_t kNetErrorIllegalHandle = 22;
constexpr uint32_t kNetErrorHandleClosed = 23;
constexpr uint32_t kNetErrorIllegalHostName = 24;
// The system error number an opening operation records before the socket
// layer is started (the table's "WSAStartup() not called" row).
constexpr int kNetSystemNotStarted = 10093;

// One row of the error table: the own code, the system error it stands for
// (-1 for the own errors), whether it shows that a stream has ended, and its text.
struct NetErrorRow {
    uint32_t code;
    int32_t system_error;
    bool closes;
    const char* text;
};
extern const NetErrorRow net_error_table[];
extern const size_t net_error_table_size;

// The pending error text, or null; taking it clears it (the code stays).
const char* netGetLastError();
uint32_t netGetLastErrorCode();

// --- Time limits ------------------------------------------------------------------------------
struct NetProviderTimes {
    uint32_t lookup_ms;  // host look-up
    uint32_t connect_ms; // connect
};
// Index 0 IPX, 1 IP. Tests shorten them.
extern NetProviderTimes net_provider_times[2];
// The send queue's limit in bytes (kNetSendQueueLimit unless a test lowered it).
extern uint32_t net_send_queue_limit;

// --- Operations --------------------------------------------------------------------------------
// Start-up (does nothing while network_enabled is clear) and shut-down.
void f_init_winsock();
void netCloseSystem();
bool netProviderAvailable(int32_t provider);
// The provider's datagram endpoint opened at start-up, or null.
NET_HANDLE* netGetProviderHandle(int32_t provider);

NET_HANDLE* netListen(const NetAddress* local, NetAcceptCallback callback);
NET_HANDLE* netOpenDatagram(const NetAddress* local);
// Waits, pumping messages, at most the provider's connect time-out.
NET_HANDLE* netConnect(const NetAddress* remote);
// A connection made without waiting, for the game's frames: netConnectStart
// begins it and returns a handle of kind kNetKindConnecting (null with the
// error when it cannot begin); netConnectProgress asks on later frames, never
// waiting: 1 once it is made (the handle is a connected stream from then on),
// 0 while it is under way, -1 when it failed (the error recorded, the handle
// closed). The caller keeps the time: giving up is netClose.
NET_HANDLE* netConnectStart(const NetAddress* remote);
int32_t netConnectProgress(NET_HANDLE* handle);
// A stream's send queue gets one last try to go out; what the system does
// not take then is dropped with the handle.
bool netClose(NET_HANDLE* handle);
// Sends every byte without ever waiting: what the system does not take at
// once waits in the stream's send queue, which the socket thread empties as
// the peer reads. With wait the bytes are always taken (true), unless the
// queue would pass net_send_queue_limit: then the stream is ended ("No more
// buffer space"), its queue dropped, and the write fails. Without wait they
// are taken whole or not at all: false, with no error, when bytes still wait
// in the queue or the system takes none of them now. A write to an ended
// stream fails with "NET_HANDLE has closed", logged once per stream.
bool netWrite(NET_HANDLE* handle, const void* data, uint32_t length, bool wait);
// A whole packet or nothing, as a netWrite without wait: the stream never
// carries half a packet, and the packet goes only while nothing waits.
bool netWritePacket(NET_HANDLE* handle, const void* data, uint32_t length);
// Bytes in the stream's send queue, and whether its limit ended the stream.
struct NetSendInfo {
    uint32_t queued;
    bool overflowed;
};
NetSendInfo netGetSendInfo(NET_HANDLE* handle);
// Copies up to size queued stream bytes; 0 when none, -1 for an invalid handle.
int32_t netRead(NET_HANDLE* handle, void* buffer, int32_t size);
// The oldest queued datagram, valid until the next netRecv or netClose of the handle.
NetDatagram* netRecv(NET_HANDLE* handle);
// A null handle sends through the provider handle of the address's family.
bool netSendTo(const NetAddress* to, const void* data, uint32_t length, NET_HANDLE* handle);
// Whether the stream has ended (an invalid handle counts as ended). A stream
// the socket thread reads is ended by the thread as the system reports it;
// one left unread with a full queue is asked of the system.
bool netIsClosed(NET_HANDLE* handle);
// A dotted address at once, else a look-up that pumps messages while it
// waits. The result lives in a record that the next call overwrites.
const NetAddress* netGetHostAddr(const char* name);
const NetAddress* netGetLocalAddress(NET_HANDLE* handle);
const NetAddress* netGetPeerAddress(NET_HANDLE* handle);
// The queued record and byte counts, taken together under the socket mutex.
NetQueueInfo netGetQueueInfo(NET_HANDLE* handle);
// Runs the accept callbacks of new connections; the message pumps call it.
void netRunAcceptCallbacks();
// Handles of a kind in the handle list (0: all), for tests and diagnosis.
int32_t netCountHandles(uint8_t kind);
// The socket thread's work for every handle that is ready now, done on the
// calling thread: a fuzz target that stopped the socket thread runs the
// network one step at a time with it.
void NetRunSocketEventsNow();

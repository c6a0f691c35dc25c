// What the socket layer's files tell each other.
#pragma once
#include <mutex>

#include "net/net_socket.h"

// Guards the handle list and every handle's queue, counts, closed flag and kind.
extern std::mutex net_socket_mutex;
// Set by a successful start-up; game thread only.
extern bool net_initialised;
// The provider handles: index 0 IPX, 1 IP; null when the provider failed to open.
extern NET_HANDLE* net_provider_handles[2];

// The socket thread's work for a socket that is ready.
void NetSocketEvent(int socket, uint32_t ready);
// A datagram endpoint bound to local; with keep_given the handle's local
// address is the one given, else the one the system chose. Records the error
// and returns null on failure.
NET_HANDLE* NetOpenDatagramHandle(const NetAddress* local, bool keep_given);
void NetCloseAllHandles();

// Recording an error: a system error is looked up in the table (and a closing
// one sets the handle's closed flag; the caller must not hold the socket
// mutex); an own error sets its code and text.
void NetRecordSystemError(NET_HANDLE* handle, int error);
void NetRecordOwnError(uint32_t code);
// Records an own error and logs "NET: <operation> failed: <text>".
void NetFailLogged(const char* operation, uint32_t code);

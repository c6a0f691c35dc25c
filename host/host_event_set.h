// An event set for a program that serves many sockets from one thread (the
// list server): sockets are added once and a wait costs what is ready, not
// what is watched. Over the machine's sockets it is an epoll set; over any
// other table (the loopback network of the tests) it polls its sockets.
#pragma once
#include <cstdint>

#include "host/host_net.h"

struct HostEventSet;

// Null when the system cannot make one.
HostEventSet* HostEventSetOpen();
void HostEventSetClose(HostEventSet* set);
// What to wait for on a socket (kHostNetReadable and/or kHostNetWritable);
// 0 leaves it in the set unwatched. Hang-ups and errors are always reported.
bool HostEventSetWatch(HostEventSet* set, int socket, uint32_t events);
// Takes a socket out of the set; call it before closing the socket.
void HostEventSetForget(HostEventSet* set, int socket);
// Waits up to timeout_ms (0: not at all) for ready sockets; fills at most
// size entries (socket and ready bits) and returns how many.
int HostEventSetWait(HostEventSet* set, HostNetPollEntry* ready, int size, int timeout_ms);

// Raises the soft limit of open descriptors to the hard one; returns the
// limit in force.
int HostRaiseDescriptorLimit();
// Descriptors open in this process now, and its resident memory in KB
// (-1 where the system does not tell).
int HostOpenDescriptors();
long HostResidentKb();

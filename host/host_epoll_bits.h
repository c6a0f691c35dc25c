// The readiness bits of host_net.h as epoll has them, both ways: the socket
// layer's event wait and the event set share one mapping.
#pragma once
#include <sys/epoll.h>

#include <cstdint>

#include "host/host_net.h"

inline uint32_t HostEpollWantedBits(uint32_t events) {
    uint32_t bits = 0;
    if (events & kHostNetReadable) bits |= EPOLLIN;
    if (events & kHostNetWritable) bits |= EPOLLOUT;
    return bits;
}

inline uint32_t HostEpollReadyBits(uint32_t e) {
    uint32_t bits = 0;
    if (e & EPOLLIN) bits |= kHostNetReadable;
    if (e & EPOLLOUT) bits |= kHostNetWritable;
    if (e & EPOLLHUP) bits |= kHostNetHangUp;
    if (e & EPOLLERR) bits |= kHostNetError;
    return bits;
}

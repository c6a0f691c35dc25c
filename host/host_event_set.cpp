// The event set: epoll over the machine's sockets, a poll of every member
// over other tables.
#include "host/host_event_set.h"
#include "host/host_epoll_bits.h"

#include <dirent.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Waits for readiness on many sockets in one of two forms, fixed when the set is opened: epoll
// when the network table in use is the POSIX one, otherwise a member list handed to that table's
// poll. Later calls tell the forms apart by whether the epoll descriptor is negative. In the epoll
// form the kernel keeps the watch list and members stays empty; in the polled form got stays
// unused.
struct HostEventSet {
    int epoll = -1; // -1: the polled form
    std::vector<HostNetPollEntry> members;
    std::vector<epoll_event> got;
};

namespace {

HostNetPollEntry* EventSetMember(HostEventSet* set, int socket) {
    for (HostNetPollEntry& m : set->members)
        if (m.socket == socket) return &m;
    return nullptr;
}

} // namespace

HostEventSet* HostEventSetOpen() {
    auto* set = new HostEventSet;
    if (&HostNet() == &HostNetPosix()) {
        set->epoll = epoll_create1(EPOLL_CLOEXEC);
        // A failed epoll_create1 must end here: its -1 left in the set would read as the polled
        // form.
        if (set->epoll < 0) {
            delete set;
            return nullptr;
        }
    }
    return set;
}

void HostEventSetClose(HostEventSet* set) {
    if (!set) return;
    if (set->epoll >= 0) ::close(set->epoll);
    delete set;
}

bool HostEventSetWatch(HostEventSet* set, int socket, uint32_t events) {
    if (!set || socket < 0) return false;
    if (set->epoll >= 0) {
        epoll_event e = {};
        e.events = HostEpollWantedBits(events);
        e.data.fd = socket;
        // Modify comes first and add follows only on ENOENT, so the caller need not know whether
        // the socket is already in the set. Any other error gives false.
        if (epoll_ctl(set->epoll, EPOLL_CTL_MOD, socket, &e) == 0) return true;
        return errno == ENOENT && epoll_ctl(set->epoll, EPOLL_CTL_ADD, socket, &e) == 0;
    }
    // Updating the entry in place keeps each socket in the list at most once, which the removal
    // below relies on.
    if (HostNetPollEntry* m = EventSetMember(set, socket)) m->events = events;
    else set->members.push_back({socket, events, 0});
    return true;
}

void HostEventSetForget(HostEventSet* set, int socket) {
    if (!set || socket < 0) return;
    if (set->epoll >= 0) {
        epoll_ctl(set->epoll, EPOLL_CTL_DEL, socket, nullptr);
        return;
    }
    for (size_t i = 0; i < set->members.size(); ++i) {
        if (set->members[i].socket != socket) continue;
        // The last member fills the gap, so removal shifts nothing but does not keep the order.
        set->members[i] = set->members.back();
        set->members.pop_back();
        return;
    }
}

int HostEventSetWait(HostEventSet* set, HostNetPollEntry* ready, int size, int timeout_ms) {
    if (!set || size <= 0) return 0;
    if (set->epoll >= 0) {
        // The buffer lives in the set, so repeated waits can reuse its storage.
        set->got.resize(static_cast<size_t>(size));
        const int n = epoll_wait(set->epoll, set->got.data(), size, timeout_ms);
        for (int i = 0; i < n; ++i)
            ready[i] = {set->got[static_cast<size_t>(i)].data.fd, 0, HostEpollReadyBits(set->got[static_cast<size_t>(i)].events)};
        // A failed or interrupted wait gives 0, just like a timeout.
        return n > 0 ? n : 0;
    }
    if (set->members.empty()) {
        // With no members the wait still takes its time, or a caller's loop would spin; 20 ms
        // becomes 20000 microseconds.
        if (timeout_ms > 0) usleep(static_cast<useconds_t>(timeout_ms) * 1000);
        return 0;
    }
    if (HostNet().poll(set->members.data(), set->members.size(), timeout_ms, false) <= 0) return 0;
    // Entries are taken in list order up to size: with size 2 and three ready members, the first
    // two are returned.
    int n = 0;
    for (const HostNetPollEntry& m : set->members)
        if (m.ready && n < size) ready[n++] = m;
    return n;
}

int HostRaiseDescriptorLimit() {
    rlimit limit = {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        // Read back because the raise may be refused; the result is then the old soft limit.
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    // Capped at 1073741824 so that an unlimited value still fits an int.
    return limit.rlim_cur > 1u << 30 ? 1 << 30 : static_cast<int>(limit.rlim_cur);
}

int HostOpenDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int n = 0;
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.') ++n;
    closedir(dir);
    // With 0, 1 and 2 open, the folder itself adds a fourth entry and the result is 3.
    return n - 1; // the directory's own descriptor
}

long HostResidentKb() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    // Stays -1 when no line starts with the label.
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
    std::fclose(f);
    return kb;
}

// The socket thread and the resolver threads over the chosen socket table.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/host_net.h"

namespace {

const HostNetOps* chosen = nullptr;

struct Watch {
    int socket;
    uint32_t events;
};

// The watch list is shared by the socket thread and whoever changes it.
std::mutex watch_mutex;
std::vector<Watch> watches;

std::thread socket_thread;
std::atomic<bool> stop_requested{false};
thread_local bool on_socket_thread = false;

// The socket thread's body: waits on every watched socket and the wake-up,
// and hands each ready socket to the socket layer. A change of the watch list
// wakes it so that the next wait sees the change.
void f_msg_thread(const HostNetOps* ops, HostNetEventHandler handler) {
    on_socket_thread = true;
    std::vector<HostNetPollEntry> entries;
    while (!stop_requested.load()) {
        {
            std::lock_guard<std::mutex> lock(watch_mutex);
            entries.clear();
            for (const Watch& w : watches) entries.push_back({w.socket, w.events, 0});
        }
        if (ops->poll(entries.data(), entries.size(), -1, true) <= 0) continue;
        for (const HostNetPollEntry& e : entries) {
            if (stop_requested.load()) return;
            if (e.ready) handler(e.socket, e.ready);
        }
        // What was queued is read at once, not when the game's wait runs out.
        HostWakeMain();
    }
}

// A process that ends without closing the socket layer (a second copy of
// the game, an early exit) must not leave the thread running into the
// destruction of what it uses.
void StopAtExit() { HostNetStopEvents(); }

} // namespace

const HostNetOps& HostNet() { return HostNetWithFaults(chosen ? *chosen : HostNetPosix()); }

void HostNetSelect(const HostNetOps* ops) { chosen = ops; }

bool HostNetStartEvents(HostNetEventHandler handler, int* error) {
    if (socket_thread.joinable()) return true;
    const HostNetOps* ops = &HostNet();
    if (!ops->start(error)) return false;
    {
        std::lock_guard<std::mutex> lock(watch_mutex);
        watches.clear();
    }
    static const bool stops_at_exit = std::atexit(StopAtExit) == 0;
    (void)stops_at_exit;
    stop_requested.store(false);
    try {
        socket_thread = std::thread(f_msg_thread, ops, handler);
    } catch (const std::system_error&) {
        ops->stop();
        *error = kHostNetNoBuffers;
        return false;
    }
    return true;
}

void HostNetStopEvents() {
    if (!socket_thread.joinable() || on_socket_thread) return;
    const HostNetOps& ops = HostNet();
    stop_requested.store(true);
    ops.wake();
    socket_thread.join();
    ops.stop();
    std::lock_guard<std::mutex> lock(watch_mutex);
    watches.clear();
}

void HostNetWatch(int socket, uint32_t events) {
    events &= kHostNetReadable | kHostNetWritable;
    {
        std::lock_guard<std::mutex> lock(watch_mutex);
        bool found = false;
        for (size_t i = 0; i < watches.size(); ++i) {
            if (watches[i].socket != socket) continue;
            found = true;
            if (events) watches[i].events = events;
            else watches.erase(watches.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
        if (!found && events) watches.push_back({socket, events});
    }
    // The thread rebuilds its wait after each round anyway.
    if (!on_socket_thread) HostNet().wake();
}

bool HostNetWaitWritable(int socket, uint32_t ms) {
    HostNetPollEntry entry = {socket, kHostNetWritable, 0};
    HostNet().poll(&entry, 1, static_cast<int>(ms), false);
    return entry.ready != 0;
}

// --- Resolver ------------------------------------------------------------------------------

namespace {
// Shared by the caller and the look-up thread; the last one to let go frees it.
struct LookupState {
    std::string name;
    uint32_t address = 0;
    int error = 0;
    // Written after address and error, so a reader that sees it set sees them.
    std::atomic<bool> done{false};
};
} // namespace

struct HostNetLookup {
    std::shared_ptr<LookupState> state;
};

HostNetLookup* HostNetStartLookup(const char* name, int* error) {
    auto state = std::make_shared<LookupState>();
    state->name = name;
    const HostNetOps* ops = &HostNet();
    try {
        std::thread([state, ops] {
            uint32_t address = 0;
            const int e = ops->lookup(state->name.c_str(), &address);
            state->address = address;
            state->error = e;
            state->done.store(true, std::memory_order_release);
            HostWakeMain();
        }).detach();
    } catch (const std::system_error&) {
        *error = kHostNetNoBuffers;
        return nullptr;
    }
    return new HostNetLookup{state};
}

bool HostNetLookupDone(HostNetLookup* lookup, uint32_t* address, int* error) {
    if (!lookup->state->done.load(std::memory_order_acquire)) return false;
    *address = lookup->state->address;
    *error = lookup->state->error;
    return true;
}

void HostNetEndLookup(HostNetLookup* lookup) { delete lookup; }

// The test list server: registrations in, reply records out.
#include "tools/list_server_tool.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "net/list_server.h"
#include "net/net_wire.h"

namespace {

ListServerToolPrint print_line = nullptr;
NET_HANDLE* register_listener = nullptr;
NET_HANDLE* browse_listener = nullptr;
ListServerRegistration registrations[kListServerToolSlots];
// Browsers keep their stream until they close it, so nothing sent is cut off.
NET_HANDLE* browsers[kListServerToolSlots];

void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Print(const char* format, ...) {
    if (!print_line) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    print_line(line);
}

std::string PeerText(const NetAddress& address) { return netAddressToText(&address, false); }

void OnRegister(NET_HANDLE* handle) {
    for (ListServerRegistration& r : registrations) {
        if (r.stream) continue;
        std::memset(&r, 0, sizeof r);
        r.stream = handle;
        const NetAddress* peer = netGetPeerAddress(handle);
        if (peer) r.peer = *peer;
        return;
    }
    netClose(handle);
}

void OnBrowse(NET_HANDLE* handle) {
    for (NET_HANDLE*& b : browsers) {
        if (b) continue;
        b = handle;
        uint8_t reply[kListServerToolSlots * 64 + 16];
        const int32_t length = ListServerToolReply(reply, sizeof reply);
        const NetAddress* peer = netGetPeerAddress(handle);
        const std::string who = peer ? PeerText(*peer) : "?";
        if (netWrite(handle, reply, static_cast<uint32_t>(length), true)) Print("served %d bytes to %s", length, who.c_str());
        else Print("could not serve %s", who.c_str());
        return;
    }
    netClose(handle);
}

void Drop(ListServerRegistration& r, const char* why) {
    Print("dropped %s: %s", PeerText(r.peer).c_str(), why);
    netClose(r.stream);
    std::memset(&r, 0, sizeof r);
}

void ReadRegistration(ListServerRegistration& r) {
    uint8_t bytes[256];
    const int32_t n = netRead(r.stream, bytes, sizeof bytes);
    if (n < 0) return Drop(r, "read error");
    if (n == 0) {
        if (netIsClosed(r.stream)) Drop(r, "stream closed");
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t b = bytes[i];
        if (!r.registered) {
            r.received[r.fill++] = b;
            if (r.fill < static_cast<int32_t>(sizeof r.received)) continue;
            NetBytes name;
            DecodeListServerRecord(r.received, r.fill, &r.record, &name);
            r.registered = true;
            std::string hex;
            for (uint8_t c : r.received) {
                char two[4];
                std::snprintf(two, sizeof two, "%s%02X", hex.empty() ? "" : " ", c);
                hex += two;
            }
            Print("registered %s: %d bytes: %s", PeerText(r.peer).c_str(), r.fill, hex.c_str());
        } else if (!r.pending_update) {
            if (b != 0) return Drop(r, "player-count update without its leading 0");
            r.pending_update = 1;
        } else {
            r.pending_update = 0;
            r.record.players = b;
            Print("players %s: %u", PeerText(r.peer).c_str(), b);
        }
    }
}

} // namespace

bool ListServerToolStart(ListServerToolPrint print, uint16_t register_port, uint16_t browse_port) {
    print_line = print;
    std::memset(registrations, 0, sizeof registrations);
    std::memset(browsers, 0, sizeof browsers);
    const NetAddress reg = NetIpAddress(0, register_port ? register_port : kListServerRegisterPort);
    const NetAddress browse = NetIpAddress(0, browse_port ? browse_port : kListServerBrowsePort);
    register_listener = netListen(&reg, OnRegister);
    browse_listener = register_listener ? netListen(&browse, OnBrowse) : nullptr;
    if (!browse_listener) {
        ListServerToolStop();
        return false;
    }
    Print("listening for registrations on port %u and browsers on port %u", reg.ip.port, browse.ip.port);
    return true;
}

void ListServerToolPoll() {
    for (ListServerRegistration& r : registrations)
        if (r.stream) ReadRegistration(r);
    for (NET_HANDLE*& b : browsers) {
        if (!b) continue;
        uint8_t ignored[64];
        if (netRead(b, ignored, sizeof ignored) < 0 || netIsClosed(b)) {
            netClose(b);
            b = nullptr;
        }
    }
}

void ListServerToolStop() {
    for (ListServerRegistration& r : registrations)
        if (r.stream) netClose(r.stream);
    for (NET_HANDLE*& b : browsers)
        if (b) netClose(b);
    std::memset(registrations, 0, sizeof registrations);
    std::memset(browsers, 0, sizeof browsers);
    if (register_listener) netClose(register_listener);
    if (browse_listener) netClose(browse_listener);
    register_listener = browse_listener = nullptr;
    print_line = nullptr;
}

const ListServerRegistration* ListServerToolRegistrations() { return registrations; }

int32_t ListServerToolReply(uint8_t* out, int32_t size) {
    int32_t at = 0;
    // The browser skips a record whose address reads "LIST"; it heads the reply.
    const uint8_t marker[LIST_REPLY_MIN] = {LIST_REPLY_MIN, 'L', 'I', 'S', 'T', 0, 0};
    if (size < LIST_REPLY_MIN) return 0;
    std::memcpy(out, marker, sizeof marker);
    at += LIST_REPLY_MIN;
    for (const ListServerRegistration& r : registrations) {
        if (!r.stream || !r.registered) continue;
        const NetBytes name = {reinterpret_cast<const uint8_t*>(r.record.name),
                               static_cast<uint32_t>(strnlen(r.record.name, sizeof r.record.name))};
        if (size - at < LIST_REPLY_NAME_MAX) break;
        at += EncodeListServerReply(r.peer.ip.address, r.record.game_port, name, out + at);
    }
    return at;
}

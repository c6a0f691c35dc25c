// The server browser: the list of servers a player may join, filled from list
// servers (connection 1) or from status answers on the local network, and
// pinged until each server has answered.
#include <cstdio>
#include <cstring>

#include "game/network_game.h"
#include "net/datagram_protocol.h"
#include "net/list_server.h"
#include "net/net_game.h"
#include "platform/platform.h"

// Keeps one shared list, server_list with server_count, that BrowserStart allocates and empties
// and BrowserStop frees. For connection 1 the start also opens a stream to the first list server
// that accepts one. After that BrowserReadListServers turns the bytes of the stream into entries,
// and PingServerList sends the pings and then reads the datagrams that came in. Both return at
// once while server_list is null, so calls before the start or after the stop do nothing.
ServerListEntry* server_list = nullptr;
int32_t server_count = 0;
ListServerSlot* list_server_slots = nullptr;

namespace {

constexpr int kSlotPool = 12;
// Type and index bytes, then a time of four bytes at 4 and a version tag of four at 8: 8 + 4 = 12.
constexpr int32_t kPingSize = 12;
constexpr uint8_t kNotStored = 255;
constexpr int32_t kSecondMs = 1000;

// A zeroed list is all empty entries. TakeReply makes an entry kEntryToPing, and PingServerList
// moves it to kEntryPingSent and back after the retry time. That loop acts on these two states
// alone, so an entry with any other value is not pinged.
enum EntryState : uint8_t { kEntryEmpty = 0, kEntryToPing = 1, kEntryPingSent = 2 };

// The send times of the last kBrowserPingsPerSecond pings, oldest at
// ping_oldest once pings_sent reached the count; and the entry the next
// pass begins at, so a pass cut short by the bound goes on where it stopped.
uint32_t ping_times[kBrowserPingsPerSecond];
int32_t ping_oldest = 0;
int32_t pings_sent = 0;
int32_t ping_cursor = 0;

void ResetPingBound() {
    std::memset(ping_times, 0, sizeof ping_times);
    ping_oldest = pings_sent = ping_cursor = 0;
}

// One more ping fits the bound of pings a second; it is counted when it does.
bool TakePing(uint32_t now) {
    // Once the ring is full, the slot at ping_oldest holds the ping sent kBrowserPingsPerSecond
    // pings ago, and a new one must be at least 1000 ms later. If that one went out at 5000, a
    // ping at 5999 is refused and one at 6000 is taken.
    if (pings_sent >= kBrowserPingsPerSecond && MsSince(now, ping_times[ping_oldest]) < static_cast<int32_t>(kSecondMs))
        return false;
    ping_times[ping_oldest] = now;
    ping_oldest = (ping_oldest + 1) % kBrowserPingsPerSecond;
    // Stops at the ring's size. Until then the slots ahead are still unused, and their zeros must
    // not be compared as times.
    if (pings_sent < kBrowserPingsPerSecond) ++pings_sent;
    return true;
}

// An entry to be pinged that may be now: never pinged, or not for its retry time.
bool PingDue(const ServerListEntry& e, uint32_t now) {
    return e.ping_send_time == 0 || MsSince(now, e.ping_send_time) > static_cast<int32_t>(kPingRetryMs);
}

// The entry of address and port among all places, or -1.
int32_t FindEntry(const ServerListEntry* list, const NetAddress& address) {
    for (int32_t i = 0; i < kServerListEntries; ++i) {
        NetAddress kept;
        std::memcpy(&kept, &list[i].address, sizeof kept);
        if (NetAddressEqual(kept, address)) return i;
    }
    return -1;
}

// Adds a server under its address and port, or renames the one already there. A new server is
// dropped when the list is full, and the caller is not told.
void TakeReply(const ListServerReply& reply, ServerListEntry* list, int32_t* count) {
    const NetAddress address = NetIpAddress(reply.address, reply.port);
    int32_t at = FindEntry(list, address);
    // A server listed again keeps its state and ping times, whatever a list
    // server sends: only its name may change.
    if (at >= 0) {
        if (reply.name.length > 0) SanitizePeerText(reply.name, list[at].name, sizeof list[at].name);
        return;
    }
    if (*count >= kServerListEntries) return;
    at = (*count)++;
    ServerListEntry& e = list[at];
    // The zeroed ping_send_time means never pinged, so PingDue lets the first ping go without
    // waiting for the retry time.
    std::memset(&e, 0, sizeof e);
    e.state = kEntryToPing;
    std::memcpy(&e.address, &address, sizeof address);
    e.stored_slot = kNotStored;
    if (reply.name.length > 0) SanitizePeerText(reply.name, e.name, sizeof e.name);
}

// Clearing the stream makes a second close do nothing and makes BrowserReadListServers pass over
// the slot.
void CloseSlot(ListServerSlot& slot) {
    if (slot.stream) netClose(slot.stream);
    slot.stream = nullptr;
}

// A registry value named by the slot in three digits, "007" for slot 7, goes before the built-in
// host. A missing or empty value falls back to the built-in one, and safe mode skips the registry.
// Slots past the built-in hosts then give null.
const char* ListServerHost(int32_t slot) {
    if (!safe_mode) {
        char name[8];
        std::snprintf(name, sizeof name, "%03u", static_cast<unsigned>(slot));
        const char* host = ReadRegistryString(kListServersKey, name);
        if (host && *host) return host;
    }
    return slot < kBuiltInListServers ? built_in_list_servers[slot] : nullptr;
}

} // namespace

// Takes the whole records from the front of the buffer and leaves a cut one there for the next
// read to complete. The progress lives in the slot because a list may arrive over many reads.
ListServerRead ReadListServerRecords(uint8_t* buffer, int32_t* fill, ServerListEntry* list, int32_t* count,
                                     ListServerProgress* progress) {
    int32_t at = 0;
    ListServerRead result = ListServerRead::kGoOn;
    while (at < *fill && result == ListServerRead::kGoOn) {
        ListServerReply reply;
        const char* reason = DecodeListServerReply(buffer + at, *fill - at, &reply);
        // Compared as a pointer, not by its text, so the decoder has to return this very constant
        // for an unfinished record.
        if (reason == kCutShort) break;
        if (reason) {
            result = ListServerRead::kMalformed;
            break;
        }
        at += reply.length;
        if (IsListMarker(reply)) {
            // A marker heads a list: after any record it begins the list again.
            if (progress->entries > 0 || progress->markers > 0) result = ListServerRead::kListEnded;
            ++progress->markers;
            continue;
        }
        TakeReply(reply, list, count);
        // Counts records, not new servers: repeated ones and those dropped by a full list count
        // too, so a stream that repeats itself still reaches the bound.
        if (++progress->entries >= kListServerMostEntries) result = ListServerRead::kListEnded;
    }
    // A list that ended or was malformed gives up its remaining bytes. Otherwise, with 20 bytes
    // filled and 14 used, the last 6 move to the front and fill becomes 6.
    if (result != ListServerRead::kGoOn) at = *fill;
    *fill -= at;
    if (*fill > 0) std::memmove(buffer, buffer + at, static_cast<size_t>(*fill));
    return result;
}

bool BrowserStart() {
    // Frees the slots of an earlier start before allocating again, while a server_list that still
    // exists is reused and only cleared.
    memPoolFree(kSlotPool);
    list_server_slots = static_cast<ListServerSlot*>(memPoolAlloc(kSlotPool, kListServerSlots * sizeof(ListServerSlot)));
    std::memset(list_server_slots, 0, kListServerSlots * sizeof(ListServerSlot));
    if (!server_list) server_list = static_cast<ServerListEntry*>(f_memAlloc_1(kServerListEntries * sizeof(ServerListEntry)));
    std::memset(server_list, 0, kServerListEntries * sizeof(ServerListEntry));
    std::memset(&chosen_server, 0, sizeof chosen_server);
    server_count = 0;
    ResetPingBound();

    net_provider = MultiplayerConnection == 3 ? kNetFamilyIpx : kNetFamilyIp;
    local_client.PacketHandle = netGetProviderHandle(net_provider);
    // The lists stay allocated on this return; BrowserStop or the next start releases or reuses
    // them.
    if (!local_client.PacketHandle) {
        f_log_msg("Could not open Listening handle");
        return false;
    }
    const NetAddress* own = netGetLocalAddress(local_client.PacketHandle);
    local_client.own_address = own ? *own : NetAddress{};
    net_game_running = 1;
    local_client.login_state = LOGIN_PINGING_SERVERS;
    is_client = 1;
    // The other connections have no list server to ask, so an open packet handle is enough for
    // them.
    if (MultiplayerConnection != 1) return true;

    for (int32_t i = 0; i < kListServerSlots; ++i) {
        const char* host = ListServerHost(i);
        if (!host) continue;
        const NetAddress* found = netGetHostAddr(host);
        if (!found) continue;
        ListServerSlot& slot = list_server_slots[i];
        slot.in_use = 1;
        slot.address = *found;
        slot.address.ip.port = kListServerBrowsePort;
        slot.stream = netConnect(&slot.address);
        // Its quiet time counts from the connect.
        slot.last_received = f_ms_since_start();
        // One connected list server is enough; later slots are tried only while the earlier ones
        // gave no host, address or stream.
        if (slot.stream) return true;
    }
    return server_count > 0;
}

void BrowserReadListServers() {
    if (!list_server_slots || !server_list) return;
    for (int32_t i = 0; i < kListServerSlots; ++i) {
        ListServerSlot& slot = list_server_slots[i];
        if (!slot.stream) continue;
        // New bytes go behind the cut record kept from the last read, so the room shrinks by what
        // is already there.
        int32_t room = kListServerBuffer - slot.fill;
        if (room > kListServerReadChunk) room = kListServerReadChunk;
        const int32_t n = netRead(slot.stream, slot.buffer + slot.fill, room);
        if (n < 0) {
            f_log_msg("NET: Error reading, closing handle, cleaning up");
            CloseSlot(slot);
            continue;
        }
        const uint32_t now = f_ms_since_start();
        // The end is judged only when a read brings nothing, so bytes that arrived before the
        // other side closed are still taken.
        if (n == 0) {
            // Read to its end: a list server that closed or has gone quiet is done.
            if (netIsClosed(slot.stream) || MsSince(now, slot.last_received) > static_cast<int32_t>(kListServerQuietMs)) {
                f_log_msg("NET: List server %s: its list has ended (%i servers), closing its stream",
                          netAddressToText(&slot.address, true), slot.progress.entries);
                CloseSlot(slot);
            }
            continue;
        }
        slot.fill += n;
        slot.last_received = now;
        const ListServerRead read =
            ReadListServerRecords(slot.buffer, &slot.fill, server_list, &server_count, &slot.progress);
        if (read == ListServerRead::kMalformed) {
            f_log_msg("NET: List server %s sent a record shorter than 7 bytes, closing its stream",
                      netAddressToText(&slot.address, true));
            CloseSlot(slot);
        } else if (read == ListServerRead::kListEnded) {
            f_log_msg("NET: List server %s: its list has ended (%i servers), closing its stream",
                      netAddressToText(&slot.address, true), slot.progress.entries);
            CloseSlot(slot);
        }
    }
}

void PingServerList() {
    if (!server_list) return;
    const uint32_t now = f_ms_since_start();
    const int32_t count = server_count < kServerListEntries ? server_count : kServerListEntries;
    // The list may have become shorter than the place where the last pass stopped.
    if (ping_cursor >= count) ping_cursor = 0;
    bool bound_reached = false;
    // Starts at the cursor and wraps: with 5 entries and the cursor at 3 the order is 3, 4, 0, 1,
    // 2. It runs on after the bound is reached, so that sent pings can still come up for retry.
    for (int32_t k = 0; k < count; ++k) {
        const int32_t i = (ping_cursor + k) % count;
        ServerListEntry& e = server_list[i];
        if (e.state == kEntryToPing && !bound_reached && PingDue(e, now)) {
            if (!TakePing(now)) {
                // The rest waits for the next pass, which begins here.
                bound_reached = true;
                ping_cursor = i;
                continue;
            }
            uint8_t ping[kPingSize] = {};
            ping[2] = dg_PING;
            ping[3] = static_cast<uint8_t>(i);
            PutU32(ping + 4, now);
            std::memcpy(ping + 8, net_version_tag, 4);
            NetAddress to;
            std::memcpy(&to, &e.address, sizeof to);
            NetSendPacket(&to, ping, kPingSize, false);
            e.state = kEntryPingSent;
            e.ping_send_time = now;
        } else if (e.state == kEntryPingSent && now - e.ping_send_time > kPingRetryMs) {
            e.state = kEntryToPing;
        }
    }
    // Runs with an empty list too, as datagrams can come in before any server is listed.
    ClientReadDatagrams();
}

void BrowserStop() {
    LogSendFailureCounts();
    if (list_server_slots)
        for (int32_t i = 0; i < kListServerSlots; ++i) CloseSlot(list_server_slots[i]);
    // The chosen entry must be copied out before the list is freed below, since server_selected is
    // only an index into it.
    if (server_list && server_selected >= 0 && server_selected < kServerListEntries)
        std::memcpy(&chosen_server, &server_list[server_selected], sizeof chosen_server);
    server_selected = -1;
    memFree(server_list);
    server_list = nullptr;
    list_server_slots = nullptr;
    memPoolFree(kSlotPool);
    net_game_running = 0;
    local_client.login_state = LOGIN_NOT_CONNECTED;
}

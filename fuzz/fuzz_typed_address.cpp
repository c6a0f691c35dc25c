// An address typed on the join screen: whatever the text, the dotted-address
// reader takes only four numbers below 256, and adding it to a full list of
// servers keeps the list within its 255 entries with short, ended names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frontend/net_menus.h"
#include "net/datagram_protocol.h"
#include "net/net_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kTypedAddressLength + 16) return 0;
    char text[kTypedAddressLength + 17] = {};
    memcpy(text, data, size);
    uint32_t address = 0;
    const bool parsed = ParseTypedDottedAddress(text, &address);
    if (parsed) {
        // Every accepted address prints back as four numbers the reader takes again.
        char again[32];
        snprintf(again, sizeof again, "%u.%u.%u.%u", address >> 24, (address >> 16) & 255, (address >> 8) & 255,
                 address & 255);
        uint32_t same = 0;
        if (!ParseTypedDottedAddress(again, &same) || same != address) abort();
    }
    static std::vector<ServerListEntry> list(kServerListEntries);
    // No host look-ups: the typed text is only read as a dotted address.
    join_screen_calls.get_host_addr = [](const char*) -> const NetAddress* { return nullptr; };
    const int32_t start = data && size ? data[0] % 4 : 0;
    server_list = list.data();
    server_count = start == 3 ? kServerListEntries : start;
    const bool added = AddTypedServer(text);
    if (server_count < 0 || server_count > kServerListEntries) abort();
    if (added != (parsed && address != 0)) abort();
    if (added) {
        bool found = false;
        for (int32_t i = 0; i < server_count; ++i) {
            const ServerListEntry& e = list[i];
            if (memchr(e.name, 0, sizeof e.name) == nullptr || strlen(e.name) > 31) abort();
            if (e.state == 1 && e.address.ip.address == address) found = true;
        }
        if (!found && address) abort();
    }
    server_list = nullptr;
    server_count = 0;
    return 0;
}

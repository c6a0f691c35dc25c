// The server's ban list: names and addresses read from "BANLIST.LST" at
// start-up, compared with every joining player, and grown by the ban command,
// which also appends a line to "BANLIST.TXT" for the operator to keep.
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/game_state.h"
#include "net/console.h"
#include "net/list_files.h"
#include "net/net_records.h"
#include "platform/platform.h"

namespace {

constexpr char kBanListFile[] = "BANLIST.LST";
constexpr char kBanLogFile[] = "BANLIST.TXT";
constexpr size_t kFirstSize = 8192;
constexpr size_t kGrowth = 4096;
constexpr int32_t kAddressEntrySize = 7;
constexpr int32_t kNameLettersMax = 250;

// Entries packed one after the other; the buffer grows as the list does.
std::vector<uint8_t> ban_list;
size_t ban_list_used = 0;
int32_t ban_list_count = 0;

void AppendEntry(const uint8_t* bytes, size_t size) {
    if (ban_list.size() < kFirstSize) ban_list.resize(kFirstSize);
    while (ban_list_used + size > ban_list.size()) ban_list.resize(ban_list.size() + kGrowth);
    memcpy(ban_list.data() + ban_list_used, bytes, size);
    ban_list_used += size;
    ++ban_list_count;
}

void AppendAddress(uint8_t wildcards, const uint8_t numbers[4]) {
    const uint8_t entry[kAddressEntrySize] = {'i', 'p', wildcards, numbers[0], numbers[1], numbers[2], numbers[3]};
    AppendEntry(entry, sizeof entry);
}

// Adds the name's letters; a name without letters would ban everybody.
void AppendName(const char* text, int32_t length) {
    char letters[LIST_LINE_MAX + 1];
    if (NameLetters(text, length, letters, sizeof letters) == 0) return;
    AppendEntry(reinterpret_cast<const uint8_t*>(letters), strlen(letters) + 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int32_t CountDots(const char* text) {
    int32_t dots = 0;
    for (const char* p = text; *p; ++p) dots += *p == '.';
    return dots;
}

// "a.b.c.d" (at least three dots) with "*" for any number; false for a number
// above 255, which would otherwise wrap and ban some unrelated address.
bool ParseAddressLine(const char* text, uint8_t* wildcards, uint8_t numbers[4]) {
    *wildcards = 0;
    const char* p = text;
    for (int field = 0; field < 4; ++field) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '*') {
            *wildcards |= static_cast<uint8_t>(8 >> field);
            numbers[field] = 255;
        } else {
            // A field that is no number reads as 0.
            uint32_t v = 0;
            for (; IsDigit(*p); ++p) {
                v = v * 10 + static_cast<uint32_t>(*p - '0');
                if (v > 255) return false;
            }
            numbers[field] = static_cast<uint8_t>(v);
        }
        if (field < 3) {
            p = strchr(p, '.');
            ++p; // there are at least three dots
        }
    }
    return true;
}

void BanListLine(const char* text, int32_t length, void*) {
    if (text[0] == ';' || length < 3) return;
    if (IsDigit(text[0]) && strchr(text, '.')) {
        if (CountDots(text) < 3) return;
        uint8_t wildcards = 0, numbers[4] = {};
        if (ParseAddressLine(text, &wildcards, numbers)) AppendAddress(wildcards, numbers);
        else f_log_msg("Ban list: address line with a number above 255 ignored");
        return;
    }
    AppendName(text, length);
}

// IP games only: the client record's address says which kind of game it is.
bool ClientIpAddress(int32_t client, uint32_t* address) {
    if (client < 1 || client >= NET_CLIENT_RECORDS) return false;
    const NetAddress a = net_clients[client].address;
    if (a.family != kNetFamilyIp) return false;
    *address = a.ip.address;
    return true;
}

} // namespace

int32_t NameLetters(const char* text, int32_t length, char* out, int32_t out_size) {
    int32_t n = 0;
    for (int32_t i = 0; i < length && text[i] && n + 1 < out_size; ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') out[n++] = c;
    }
    out[n] = 0;
    return n;
}

void ClearBanList() {
    ban_list.clear();
    ban_list.shrink_to_fit();
    ban_list_used = 0;
    ban_list_count = 0;
}

void LoadBanList() {
    ClearBanList();
    ReadListFile(FilePathOf(kServerListFiles, kBanListFile).c_str(), BanListLine, nullptr);
}

int32_t BanListEntryCount() { return ban_list_count; }
const uint8_t* BanListBytes() { return ban_list.data(); }
int32_t BanListBytesUsed() { return static_cast<int32_t>(ban_list_used); }

namespace {

// Walks the list: an address entry matches the client's address (IP games
// only); a name entry, when letters is given, matches inside the letters.
bool MatchesEntry(int32_t client, const char* letters) {
    uint32_t address = 0;
    const bool ip = ClientIpAddress(client, &address);
    const uint8_t parts[4] = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                              static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    size_t at = 0;
    for (int32_t e = 0; e < ban_list_count && at < ban_list_used; ++e) {
        const uint8_t* entry = ban_list.data() + at;
        if (entry[0] == 'i' && entry[1] == 'p') {
            at += kAddressEntrySize;
            if (!ip) continue;
            bool match = true;
            for (int k = 0; k < 4; ++k)
                if (!(entry[2] & (8 >> k)) && entry[3 + k] != parts[k]) match = false;
            if (match) return true;
        } else {
            const char* name = reinterpret_cast<const char*>(entry);
            at += strlen(name) + 1;
            if (letters && strstr(letters, name)) return true;
        }
    }
    return false;
}

} // namespace

bool IsPlayerBanned(int32_t client, int32_t player) {
    if (ban_list_count == 0 || player < 0 || player >= kMaxPlayers) return false;
    const Player& p = players[player];
    char letters[kNameLettersMax + 1];
    NameLetters(p.name, static_cast<int32_t>(strnlen(p.name, sizeof p.name)), letters, sizeof letters);
    return MatchesEntry(client, letters);
}

bool IsClientAddressBanned(int32_t client) { return ban_list_count != 0 && MatchesEntry(client, nullptr); }

void AddPlayerToBanList(int32_t player) {
    if (player < 0 || player >= kMaxPlayers) return;
    const Player& p = players[player];
    uint32_t address = 0;
    const bool by_address = ClientIpAddress(p.client, &address);
    char line[64];
    if (by_address) {
        snprintf(line, sizeof line, "%u.%u.%u.%u", address >> 24, (address >> 16) & 255, (address >> 8) & 255,
                 address & 255);
    } else {
        // Only printable characters, so a name cannot end the line and forge another.
        size_t n = 0;
        for (size_t i = 0; i < sizeof p.name && p.name[i]; ++i) {
            const unsigned char c = static_cast<unsigned char>(p.name[i]);
            if (c >= 32 && c <= 126) line[n++] = static_cast<char>(c);
        }
        line[n] = 0;
    }
    const std::string log_file = FilePathOf(kServerListFiles, kBanLogFile, true);
    FileObject* f = f_fobj_create_append(log_file.c_str());
    if (!f) {
        f_log_msg("Ban list: cannot open %s; the ban is not kept", log_file.c_str());
        return;
    }
    fileSoftErrorsOn(f);
    fileWrite(f, "\r\n", 2);
    fileWrite(f, line, static_cast<uint32_t>(strlen(line)));
    f_fobj_destroy(f);
    if (by_address) {
        const uint8_t numbers[4] = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                                    static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
        AppendAddress(0, numbers);
    } else {
        AppendName(line, static_cast<int32_t>(strlen(line)));
    }
}

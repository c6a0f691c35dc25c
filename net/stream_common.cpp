// What both sides of the stream protocol share: sending a packet, player
// descriptors and the name rule.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "game/game_state.h"
#include "game/network_game.h"
#include "game/player.h"
#include "net/net_game.h"
#include "net/net_wire.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kPacketOverhead = 40;
constexpr int32_t kMaxSuffixSteps = 32;

// The character codes of descriptors: 1 set 85, 2 set 46, 3 set 8, 0 any other.
uint8_t CharacterCode(int32_t character) {
    switch (character) {
    case kFormRusk: return 1;
    case kFormFrog: return 2;
    case kFormBird: return 3;
    default: return 0;
    }
}

int32_t CharacterOf(uint8_t code) {
    static const int32_t kSets[4] = {kFormPell, kFormRusk, kFormFrog, kFormBird};
    return kSets[code & 3];
}

// The part of an existing player's name that a new name must equal to match it.
size_t BaseLength(const Player& p) {
    const size_t length = strnlen(p.name, sizeof p.name);
    if (p.name_suffix <= 0) return length;
    const size_t digits = p.name_suffix < 10 ? 1 : 2;
    return length >= digits ? length - digits : 0;
}

// Whether a joined player other than skipped shows the name, compared without case.
bool NameShown(const char* name, int32_t skipped) {
    for (int32_t other = 0; other < kMaxPlayers; ++other)
        if (other != skipped && players[other].active == kPlayerJoined &&
            strncasecmp(players[other].name, name, sizeof players[other].name) == 0)
            return true;
    return false;
}

// The counters wrap at 32 bits, as the statistics' fields always did.
void CountStreamBytesSent(uint32_t length) {
    const uint32_t counted = length + kPacketOverhead;
    if (is_server) server_net_stats.stream_bytes_sent += counted;
    else local_client.stream_bytes_sent += counted;
}

} // namespace

bool NetSendPrivateSecurePacket(void* stream, uint8_t* packet, uint32_t length) {
    auto* handle = static_cast<NET_HANDLE*>(stream);
    if (length < 2 || length > STREAM_PACKET_MAX) return false;
    packet[0] = static_cast<uint8_t>(length);
    // An ended stream is written no more: its end was logged once where it
    // was found, and its reader drops it.
    if (handle && netIsClosed(handle)) {
        netGetLastError();
        return false;
    }
    if (!handle || !netWrite(handle, packet, length, true)) {
        const NetAddress* peer = handle ? netGetPeerAddress(handle) : nullptr;
        const char* error = netGetLastError();
        f_log_msg("NetSendPrivateSecurePacket: netWrite to %s, length %u error %s",
                  peer ? netAddressToText(peer, true) : "Unknown network address", length, error ? error : "");
        return false;
    }
    CountStreamBytesSent(length);
    return true;
}

bool NetTrySendSecurePacket(NET_HANDLE* handle, uint8_t* packet, uint32_t length) {
    if (!handle || length < 2 || length > STREAM_PACKET_MAX) return false;
    packet[0] = static_cast<uint8_t>(length);
    if (!netWritePacket(handle, packet, length)) return false;
    CountStreamBytesSent(length);
    return true;
}

int32_t WritePlayerDescriptor(uint8_t* out, int32_t player) {
    if (player < 0 || player >= kMaxPlayers) return 0;
    const Player& p = players[player];
    PlayerDescriptor d{};
    d.player = static_cast<uint8_t>(player);
    d.character = CharacterCode(p.character);
    d.team = static_cast<uint8_t>(p.team & 15);
    std::memcpy(d.fur_colours, p.fur_colours, 4);
    // A name is never sent with bytes past its end or without one.
    d.name = {reinterpret_cast<const uint8_t*>(p.name), static_cast<uint32_t>(strnlen(p.name, sizeof p.name - 1))};
    return EncodePlayerDescriptor(d, out, 7 + static_cast<int32_t>(sizeof p.name));
}

// Sets the player's fields from a checked descriptor (player 0..31): the
// server applies the name rule, a client takes the name as sent.
static_assert(sizeof(Player{}.name) >= PLAYER_NAME_SIZE, "a player's name holds a peer's name with its suffix");

void ReadPlayerDescriptor(const PlayerDescriptor& d, bool server) {
    Player& p = players[d.player];
    p.character = CharacterOf(d.character);
    p.form = p.character;
    p.team = d.team == 15 ? -1 : d.team;
    std::memcpy(p.fur_colours, d.fur_colours, 4);
    p.active = kPlayerJoined;
    char name[PLAYER_NAME_SIZE];
    SanitizePlayerName(d.name, name);
    if (server) {
        MakeNameUnique(d.player, name);
    } else {
        std::memset(p.name, 0, sizeof p.name);
        std::memcpy(p.name, name, strnlen(name, sizeof p.name - 1));
        p.name_suffix = 0;
    }
}

void MakeNameUnique(int32_t player, const char* name) {
    if (player < 0 || player >= kMaxPlayers) return;
    // Spaces around a name show as nothing: "Alice " is "Alice".
    size_t first = 0, length = strnlen(name, PLAYER_NAME_MAX);
    while (first < length && name[first] == ' ') ++first;
    while (length > first && name[length - 1] == ' ') --length;
    const char* base = name + first;
    length -= first;
    bool taken[kMaxSuffixSteps + 2] = {};
    for (int32_t other = 0; other < kMaxPlayers; ++other) {
        const Player& o = players[other];
        if (other == player || o.active != kPlayerJoined) continue;
        const size_t o_base = BaseLength(o);
        if (o_base != length || strncasecmp(o.name, base, length) != 0) continue;
        if (o.name_suffix >= 0 && o.name_suffix < kMaxSuffixSteps + 2) taken[o.name_suffix] = true;
    }
    // 0, then 2, 3, ...: a second "Bob" is "Bob2"; and no name is shown twice
    // in any case, so "Alice2" beside a suffixed "ALICE2" is "Alice22".
    char shown[PLAYER_NAME_SIZE] = {};
    const auto show = [&](int32_t suffix) {
        // The name was cut to leave room for two digits and the NUL.
        if (suffix > 0) std::snprintf(shown, sizeof shown, "%.*s%d", static_cast<int>(length), base, suffix);
        else std::snprintf(shown, sizeof shown, "%.*s", static_cast<int>(length), base);
    };
    int32_t suffix = 0;
    for (int32_t step = 0; step < kMaxSuffixSteps; ++step) {
        if (!taken[suffix]) {
            show(suffix);
            if (!NameShown(shown, player)) break;
        }
        suffix = suffix == 0 ? 2 : suffix + 1;
    }
    show(suffix);
    Player& p = players[player];
    std::memset(p.name, 0, sizeof p.name);
    std::memcpy(p.name, shown, strnlen(shown, sizeof p.name - 1));
    p.name_suffix = suffix;
}

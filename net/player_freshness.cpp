// Whether a remote player's updates keep coming, as the view asks before it
// draws the player steadily.
#include "game/network_game.h"
#include "game/player.h"
#include "game/records.h"
#include "net/net_game.h"
#include "net/net_records.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kFreshMs = 1000;

} // namespace

// A remote player counts as fresh while its updates keep coming: on the
// server while its own client is heard (a host is a client too, so this is
// asked first), on a client while the server vouches for it and is heard.
bool RemotePlayerFresh(const Player& p) {
    const uint32_t now = f_ms_since_start();
    if (is_server) {
        if (p.client < 1 || p.client >= NET_CLIENT_RECORDS) return false;
        return now - net_clients[p.client].last_heard < kFreshMs;
    }
    if (is_client) return (p.input[1] & 0x01) != 0 && now - local_client.last_packet_time < kFreshMs;
    return true;
}

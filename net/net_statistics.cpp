// The packet statistics: the log block written when a network game ends and
// the F9 overlay with every player and the link's rates.
#include <cstdio>
#include <cstring>
#include <string>

#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "net/action_effects.h"
#include "net/net.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "net/request_rates.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

constexpr int32_t kLineStep = 10;
constexpr uint32_t kRateSampleMs = 1000;
// Team colours of the text drawer's colour-offset steps: team 0, team 1.
constexpr const char* kTeamColours[2] = {"|||", "||"};
constexpr char kTightSpacing[] = "\xA7" "1";

// A client's stream bytes are kept beside its datagram counters.
uint32_t StreamSent(const NetStats& s) { return is_server ? s.stream_bytes_sent : local_client.stream_bytes_sent; }
uint32_t StreamReceived(const NetStats& s) {
    return is_server ? s.stream_bytes_received : local_client.stream_bytes_received;
}

NetStats& OwnStats() { return is_server ? server_net_stats : local_client.stats; }

// The rates in bytes per second, taken again once a second.
void SampleRates(NetStats& s) {
    const uint32_t now = f_ms_since_start();
    const uint32_t elapsed = now - s.rate_time;
    if (elapsed <= kRateSampleMs) return;
    const NetTraffic traffic = OwnNetTraffic();
    const uint32_t received = traffic.bytes_received, sent = traffic.bytes_sent;
    // The totals wrap at 32 bits; their difference is right across the wrap,
    // and wide enough that a long first interval cannot overflow.
    s.receive_rate = static_cast<int32_t>(uint64_t{received - s.received_at_rate_time} * 1000 / elapsed);
    s.send_rate = static_cast<int32_t>(uint64_t{sent - s.sent_at_rate_time} * 1000 / elapsed);
    s.received_at_rate_time = received;
    s.sent_at_rate_time = sent;
    s.rate_time = now;
    camera_reset_count = 2;
}

} // namespace

NetTraffic OwnNetTraffic() {
    const NetStats& s = OwnStats();
    return {s.datagram_bytes_received + StreamReceived(s), s.datagram_bytes_sent + StreamSent(s),
            s.datagrams_counted, net_run_figures.datagrams_sent, s.datagrams_lost};
}

void LogPacketStats() {
    if (!net_game_running) return;
    const NetStats& s = OwnStats();
    f_log_msg("PACKETSTATS");
    // Unsigned, so the figures read right past 2 GB.
    f_log_msg("Total Packets %u", s.datagrams_counted);
    f_log_msg("Total Bytes Send %u", s.datagram_bytes_sent);
    f_log_msg("Total Secure Bytes Send %u", StreamSent(s));
    f_log_msg("Total Bytes Recv %u", s.datagram_bytes_received);
    f_log_msg("Total Secure Bytes Recv %u", StreamReceived(s));
    if (!is_server) {
        f_log_msg("Packets Lost: total:%u", s.datagrams_lost);
        f_log_msg("Packets out-of-order: total:%u", s.datagrams_out_of_order);
        return;
    }
    f_log_msg("Total Packets Lost %u", s.datagrams_lost);
    f_log_msg("Total Packets outoforder %u", s.datagrams_out_of_order);
    for (int32_t client = 1; client < NET_CLIENT_RECORDS; ++client) {
        const NetClientRecord& r = net_clients[client];
        if (!r.stream) continue;
        f_log_msg("CLIENT %i", client);
        f_log_msg("- Total Packets %u", r.datagrams_counted);
        f_log_msg("- Packets Lost %2u", r.datagrams_lost);
        f_log_msg("- Packets outoforder %2u", r.datagrams_out_of_order);
    }
    // After the block, which keeps its form: the refusals and each client's action channel.
    f_log_msg("Refused Actions %u", net_actions_refused);
    f_log_msg("Refused Requests %u", net_requests_refused);
    // Which rules refused them, those that did.
    std::string by_rule;
    for (int32_t r = 0; r < kRefusalRules; ++r) {
        if (net_refusals_by_rule[r] == 0) continue;
        by_rule += (by_rule.empty() ? " " : ", ") + std::string(RefusalRuleName(static_cast<RefusalRule>(r))) + " " +
                   std::to_string(net_refusals_by_rule[r]);
    }
    if (!by_rule.empty()) f_log_msg("Refused by rule:%s", by_rule.c_str());
    // The actions that waited for a client's first states of a level.
    if (const HeldActionFigures h = HeldClientActionFigures(); h.records > 0)
        f_log_msg("Held Actions %u: %u waits ended by the first states, %u by the time, %u full; longest %u ms",
                  h.records, h.released_by_states, h.released_late, h.released_full, h.longest_ms);
    for (int32_t client = 1; client < NET_CLIENT_RECORDS; ++client) {
        const ActionChannel& c = server_action_channels[client];
        if (!net_clients[client].stream) continue;
        f_log_msg("Actions of client %i: level %u, %i unacknowledged, resend after %i ms", client, c.level,
                  RecordsFrom(c.oldest, c.next), c.resend_ms);
    }
}

void DrawNetStatistics() {
    if (!NetworkGameRunning() || info_display == 0) return;
    NetStats& s = OwnStats();
    SampleRates(s);
    if (anim_set_first[anim_set::FONT] == 0) return;
    const int32_t font = static_cast<int32_t>(anim_set_first[anim_set::FONT]) + 1;
    const int32_t w = render_target.wSrc;
    const int32_t count_x = w / 2 + 135 < w - 32 ? w / 2 + 135 : w - 32;
    char text[64];
    int32_t y = 8;
    for (int32_t p = 0; p < kMaxPlayers; ++p) {
        const Player& player = players[p];
        if (player.active == 0 || (player.client == 0 && player.hidden)) continue;
        if (is_server && info_display == 2 && player.client >= 1 && player.client < NET_CLIENT_RECORDS)
            DrawText(w / 4, y, netAddressToText(&net_clients[player.client].address, true), font);
        std::snprintf(text, sizeof text, "%i", p + 1);
        DrawText(w / 2, y, text, font);
        std::string line = kTightSpacing;
        if (game_mode == kCaptureTheFlagMode && (player.team == 0 || player.team == 1)) line += kTeamColours[player.team];
        line.append(player.name, strnlen(player.name, sizeof player.name));
        DrawText(w / 2 + 20, y, line.c_str(), font);
        if (game_mode == kBattleMode || game_mode == kTreasureHuntMode) {
            std::snprintf(text, sizeof text, "%i ",
                          game_mode == kBattleMode ? player.mode_score : player.pickup_counts[1]);
            DrawText(count_x, y, text, font);
        }
        y += kLineStep;
    }
    DrawText(w / 2, y, "-------------", font);
    y += kLineStep;
    std::snprintf(text, sizeof text, "recv %i baud", s.receive_rate * 8);
    DrawText(w / 2, y, text, font);
    y += kLineStep;
    std::snprintf(text, sizeof text, "send %i baud", s.send_rate * 8);
    DrawText(w / 2, y, text, font);
}

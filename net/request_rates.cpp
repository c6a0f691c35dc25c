// Per-client rates of the requests that cost the server: a bucket per kind
// that holds a few requests and refills one at a time, and a count of
// refusals that drops a client which keeps asking past it. An honest client
// never comes near either: it asks for the object states once a level, for
// each file once, and chats as fast as its player types.
#include "net/request_rates.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "game/game_state.h"
#include "net/net_game.h"
#include "net/net_wire.h"
#include "platform/platform.h"

uint32_t net_requests_refused = 0;
uint32_t net_action_records_refused = 0;
bool net_action_rate_off = false;

namespace {

struct Rule {
    int32_t at_once;    // requests the bucket holds
    uint32_t refill_ms; // time for one more, and for one refusal to be forgiven
    int32_t drop_after; // refusals that drop the client
    const char* what;   // for the log line
};
constexpr Rule kRules[kRequestKinds] = {
    {2, 20000, 8, "object-state requests"},
    {4, 30000, 8, "file requests"},
    {5, 1500, 20, "chat lines"},
};

struct Rate {
    bool started;
    int32_t left;      // requests the bucket holds now
    int32_t refusals;  // not yet forgiven
    uint32_t since;    // when the bucket last gained one
};

// The action records' bucket and debt, in thousandths of a record, so that
// each millisecond adds its share exactly.
constexpr int64_t kMilli = 1000;
struct RecordRate {
    bool started;
    int64_t left;   // records the bucket holds now
    int64_t owed;   // refused records not yet forgiven
    uint32_t since; // when it was last filled
};

constexpr int kFilesPerLevel = 2;  // the level and its tileset
struct ClientRates {
    Rate rates[kRequestKinds];
    RecordRate records;
    char sent[kFilesPerLevel][TRANSFER_NAME_SIZE];
};
ClientRates client_rates[NET_CLIENT_RECORDS];

// The bucket as it stands now: one more request, and one refusal forgiven, per refill time passed.
void Refill(Rate& r, const Rule& rule, uint32_t now) {
    if (!r.started) {
        r = {true, rule.at_once, 0, now};
        return;
    }
    const int32_t elapsed = std::max<int32_t>(static_cast<int32_t>(now - r.since), 0);
    const int32_t periods = static_cast<int32_t>(static_cast<uint32_t>(elapsed) / rule.refill_ms);
    if (periods == 0) return;
    r.left = static_cast<int32_t>(std::min<int64_t>(int64_t{r.left} + periods, rule.at_once));
    r.refusals = std::max(r.refusals - periods, 0);
    r.since += static_cast<uint32_t>(periods) * rule.refill_ms;
}

bool Refuse(int32_t client, Rate& r, const Rule& rule) {
    ++net_requests_refused;
    if (++r.refusals >= rule.drop_after) {
        f_log_msg("Server: client %i sent %s too often; dropped", client, rule.what);
        DropClient(client, kDropFlooding);
    }
    return false;
}

bool Known(int32_t client) { return client >= 1 && client < NET_CLIENT_RECORDS; }

} // namespace

bool AllowRequest(int32_t client, Request kind, uint32_t now_ms) {
    if (!Known(client)) return false;
    const Rule& rule = kRules[static_cast<int>(kind)];
    Rate& r = client_rates[client].rates[static_cast<int>(kind)];
    Refill(r, rule, now_ms);
    if (r.left <= 0) return Refuse(client, r, rule);
    --r.left;
    return true;
}

bool AllowFileRequest(int32_t client, const char* name, uint32_t now_ms) {
    if (!Known(client)) return false;
    for (const char* sent : client_rates[client].sent)
        if (sent[0] && strcasecmp(sent, name) == 0) {
            const Rule& rule = kRules[static_cast<int>(Request::file)];
            Rate& r = client_rates[client].rates[static_cast<int>(Request::file)];
            Refill(r, rule, now_ms);
            return Refuse(client, r, rule);
        }
    return AllowRequest(client, Request::file, now_ms);
}

bool AllowActionRecords(int32_t client, int32_t records, int32_t players, uint32_t now_ms) {
    if (!Known(client)) return false;
    if (net_action_rate_off) return true;
    RecordRate& r = client_rates[client].records;
    // Thousandths of a record a millisecond: the records a second.
    const int64_t per_second = int64_t{kActionRecordsPerPlayerSecond} * std::clamp(players, 1, MAX_LOCAL_PLAYERS);
    const int64_t at_once = per_second * kActionRecordSecondsAtOnce * kMilli;
    if (!r.started) {
        r = {true, at_once, 0, now_ms};
    } else {
        const int64_t gained = per_second * std::max<int32_t>(static_cast<int32_t>(now_ms - r.since), 0);
        r.left = std::min(r.left + gained, at_once);
        r.owed = std::max<int64_t>(r.owed - gained, 0);
        r.since = now_ms;
    }
    const int64_t cost = int64_t{std::max(records, 0)} * kMilli;
    if (cost <= r.left) {
        r.left -= cost;
        return true;
    }
    net_action_records_refused += static_cast<uint32_t>(records);
    r.owed += cost;
    if (r.owed > per_second * kActionRecordSecondsOwed * kMilli) {
        f_log_msg("Server: client %i sent action records too often; dropped", client);
        DropClient(client, kDropFlooding);
    }
    return false;
}

void NoteFileSent(int32_t client, const char* name) {
    if (!Known(client)) return;
    ClientRates& c = client_rates[client];
    for (char* sent : c.sent)
        if (sent[0] && strcasecmp(sent, name) == 0) return;
    // A level has two files; a third name takes the older place.
    if (c.sent[1][0]) std::memcpy(c.sent[0], c.sent[1], TRANSFER_NAME_SIZE);
    char* place = c.sent[0][0] ? c.sent[1] : c.sent[0];
    std::snprintf(place, TRANSFER_NAME_SIZE, "%s", name);
}

void ForgetFilesSent() {
    for (ClientRates& c : client_rates) std::memset(c.sent, 0, sizeof c.sent);
}

void ResetRequestRates(int32_t client) {
    if (Known(client)) client_rates[client] = {};
}

void ResetAllRequestRates() {
    for (ClientRates& c : client_rates) c = {};
    net_requests_refused = 0;
    net_action_records_refused = 0;
}

// Sending and reading datagrams: the three senders, the server's and the
// client's readers with their checks, sequence accounting and dispatch, the
// per-address limit on the answers to queries, the ping and status answers
// and the browser's reading of them (the join password's own rules are in
// net/password_admission.cpp).
#include "net/datagram_io.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/game_state.h"
#include "game/network_game.h"
#include "net/datagram_protocol.h"
#include "net/net.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "net/net_wire.h"
#include "net/password_admission.h"
#include "net/request_rates.h"
#include "platform/platform.h"

namespace {

// What each datagram costs on the wire beyond its bytes (IP and UDP headers).
constexpr int32_t kDatagramOverhead = 28;
constexpr int32_t kNotAClient = 16;
constexpr int32_t kPingSize = 12;
constexpr int32_t kPingReplySize = 9;
constexpr int32_t kStatusHeaderSize = 17;
constexpr int32_t kStatusNameMax = 31;
constexpr uint8_t kPingFlagAnswer = 0x80;
constexpr uint8_t kPingFlagOtherVersion = 0x40;
constexpr uint8_t kPingFlagPassword = 0x20;
constexpr uint8_t kNoListIndex = 255;
constexpr uint32_t kStatusBroadcastMs = 1000;
constexpr uint8_t kFailPasswordRefused = 3;
constexpr uint8_t kFailPasswordAccepted = 4;
constexpr uint8_t kFailNoHandle = 7;
constexpr uint8_t kFailLinkTimeOut = 9;
constexpr uint8_t kEntryToPing = 1;
constexpr uint8_t kEntryAnswered = 3;
constexpr uint8_t kEntryOtherVersion = 4;
constexpr uint8_t kNotStoredSlot = 255;

// Answers to queries (pings, status, join passwords) per second: to one
// address, whatever ports it sends from, and in all. Datagrams carry no
// token, so a sender can be forged: a flood of queries must not turn the
// server into a flood at somebody else, nor use up the answers an honest
// browser needs. A browser asks a server once a second at most (a status
// broadcast a second, a ping every 4 s until answered), so each address's
// first answer of the second may use the whole budget, later ones leave the
// last kFirstAnswersKept of it to addresses not yet answered; and no address
// takes more than its share of the rest: split among the addresses that
// asked in this second or the last.
constexpr uint32_t kRateWindowMs = 1000;
constexpr uint8_t kQueryAnswersPerWindow = 10;
constexpr uint8_t kPasswordAnswersPerWindow = 4;
constexpr int32_t kAnswersPerWindow = 50;
constexpr int32_t kFirstAnswersKept = 10;
constexpr int32_t kRateSlots = 64;

// The two kinds keep apart slots: a machine's queries never use up its guesses.
enum class Answer : uint8_t { query, password };

struct RateSlot {
    NetAddress host;  // the sender without its port
    Answer kind;
    uint32_t window_start;  // the window its counts belong to
    uint8_t queries;
    uint8_t passwords;
    bool used;
};
RateSlot rate_slots[kRateSlots];
uint32_t answers_window_start = 0;
int32_t answers_in_window = 0;
// The addresses that asked in this window and in the last one.
int32_t askers_in_window = 0, askers_in_last_window = 0;

// Datagrams the server took from its queue, counted for the drop switch.
uint32_t datagrams_read = 0;

// The sequence numbers seen from one peer: the newest (counted on past 255)
// and a bit for it and each of the 63 before it; when the newest arrived, and
// the peer's pace (sixteenths of a millisecond between datagrams, 0 until
// known), learnt over spans of flowing datagrams that began at span_start_ms;
// wide once the peer's numbers came with their high byte, whose 16 bits the
// newest then carries as its low bits.
struct Arrivals {
    bool started;
    uint32_t newest;
    uint64_t seen;
    uint32_t newest_ms;
    uint32_t pace;
    uint32_t span_start_ms;
    uint32_t span_numbers;
    bool wide;
};
Arrivals server_arrivals[NET_CLIENT_RECORDS];
Arrivals client_arrivals;

// The high bytes of the 16-bit numbers of the datagrams the server sends each
// client and this client sends its server; the records' next_sequence holds
// the low bytes.
uint8_t sequence_high_to[NET_CLIENT_RECORDS];
uint8_t own_sequence_high;

constexpr uint32_t kPaceFine = 16;
// Steps of 1 to this many numbers at a time, the link flowing, teach the pace.
constexpr int32_t kPaceSampleMost = 4;
// The pace is the mean over at least this long: a peer sends in bursts (a
// frame's datagrams leave together), and one step inside a burst, 0 ms
// apart, says nothing about how many numbers a silence hides.
constexpr uint32_t kPaceSpanMs = 1000;
// A wait longer than this between two numbers is not the link flowing (the
// peer had nothing to send, or the link was out): it ends a span unused.
constexpr uint32_t kFlowGapMs = 250;
// A silence shorter than half a wrap of the numbers at the peer's pace needs
// no pace to be read: the 8-bit difference says how far it went.
constexpr int32_t kHalfWrap = 128, kWrap = 256;

// How far ahead of the newest a sequence number is. The 8-bit difference
// is right within 127 either way; after a silence longer than that (an
// outage of a few seconds) the datagrams the peer sent meanwhile are told by
// its pace: the number of wraps that brings the difference nearest to the
// silence divided by the pace.
int32_t AheadOf(const Arrivals& a, uint8_t sequence, uint32_t now_ms) {
    int32_t ahead = static_cast<int8_t>(sequence - static_cast<uint8_t>(a.newest));
    if (a.pace == 0) return ahead;
    const int64_t silence_ms = static_cast<int32_t>(now_ms - a.newest_ms);
    if (silence_ms <= 0) return ahead;
    const int64_t expected = silence_ms * kPaceFine / a.pace;
    if (expected < kHalfWrap / 2) return ahead;
    const int64_t wraps = (expected - ahead + kWrap / 2) / kWrap;
    return ahead + static_cast<int32_t>(wraps * kWrap);
}

// The numbers a later one passed over count as missing at once, so a peer
// that sends a few datagrams a second (a client whose view holds nobody
// moving) shows its losses within a run; one that comes after all, while it
// is still in the window, is taken off again. A number that leaves the window
// unseen never came. The longest gap is counted on the same numbers, past
// 255: one datagram that comes late across the wrap to 0 is no gap at all.
// A number with its high byte is exact across 32767 datagrams either way; a
// gap of more than 127 in one without (an outage) is read with the peer's
// pace, which can be a wrap out when the peer sent faster while cut off.
void NoteArrival(Arrivals& a, const uint8_t* datagram, int32_t length, uint32_t now_ms) {
    const uint8_t sequence = datagram[3];
    uint8_t high = 0;
    const bool wide = DatagramSequenceHigh(datagram, length, &high);
    const uint16_t number = static_cast<uint16_t>(high << 8 | sequence);
    if (!a.started) {
        a = {true, static_cast<uint32_t>(wide ? number : sequence), ~uint64_t{0}, now_ms, 0, now_ms, 0, wide};
        return;
    }
    const int32_t ahead = wide && a.wide ? static_cast<int16_t>(static_cast<uint16_t>(number - a.newest))
                                         : AheadOf(a, sequence, now_ms);
    if (ahead > 0) {
        net_run_figures.datagrams_missing += static_cast<uint32_t>(ahead - 1);
        net_run_figures.longest_missed_run = std::max(net_run_figures.longest_missed_run, ahead - 1);
        if (ahead <= kPaceSampleMost && now_ms - a.newest_ms <= kFlowGapMs) {
            a.span_numbers += static_cast<uint32_t>(ahead);
            const uint32_t span_ms = now_ms - a.span_start_ms;
            if (span_ms >= kPaceSpanMs) {
                const uint32_t sample = std::max(span_ms * kPaceFine / a.span_numbers, 1u);
                a.pace = a.pace == 0 ? sample : std::max((a.pace * 3 + sample) / 4, 1u);
                a.span_start_ms = now_ms;
                a.span_numbers = 0;
            }
        } else {
            a.span_start_ms = now_ms;
            a.span_numbers = 0;
        }
        a.seen = ahead < 64 ? a.seen << ahead : 0;
        a.newest += static_cast<uint32_t>(ahead);
        a.newest_ms = now_ms;
        a.seen |= 1;
        // The first wide number after narrow ones: the count takes the peer's
        // high bits (the low bytes agree, so it moves by whole wraps, if at all).
        if (wide && !a.wide) {
            a.wide = true;
            a.newest += static_cast<uint32_t>(static_cast<int16_t>(static_cast<uint16_t>(number - a.newest)));
        }
    } else if (-ahead < 64) {
        const uint64_t bit = uint64_t{1} << -ahead;
        if (!(a.seen & bit) && net_run_figures.datagrams_missing > 0) --net_run_figures.datagrams_missing;
        a.seen |= bit;
    }
}

// Queries and password guesses count per machine, whatever port they come
// from, and all answers together per second.
bool MayAnswer(const NetAddress& sender, Answer kind, uint32_t now) {
    if (now - answers_window_start >= kRateWindowMs) {
        // A window that follows the last one at once keeps its askers as the last window's.
        askers_in_last_window = now - answers_window_start < 2 * kRateWindowMs ? askers_in_window : 0;
        answers_window_start = now;
        answers_in_window = 0;
        askers_in_window = 0;
    }
    const NetAddress host = NetHostOf(sender);
    RateSlot* slot = nullptr;
    for (RateSlot& s : rate_slots)
        if (s.used && s.kind == kind && NetAddressEqual(s.host, host)) slot = &s;
    if (!slot) {
        // A free slot, else one that has not asked in this window, else the first.
        slot = &rate_slots[0];
        for (RateSlot& s : rate_slots) {
            if (!s.used) {
                slot = &s;
                break;
            }
            if (s.window_start != answers_window_start) slot = &s;
        }
        *slot = {host, kind, answers_window_start - kRateWindowMs, 0, 0, true};
    }
    if (slot->window_start != answers_window_start) {
        slot->window_start = answers_window_start;
        slot->queries = slot->passwords = 0;
        ++askers_in_window;
    }
    uint8_t& count = kind == Answer::query ? slot->queries : slot->passwords;
    const int32_t askers = std::max({askers_in_window, askers_in_last_window, 1});
    const int32_t share = std::max((kAnswersPerWindow - kFirstAnswersKept) / askers, 1);
    const int32_t limit = std::min<int32_t>(kind == Answer::query ? kQueryAnswersPerWindow : kPasswordAnswersPerWindow, share);
    const bool first = slot->queries == 0 && slot->passwords == 0;
    const int32_t budget = first ? kAnswersPerWindow : kAnswersPerWindow - kFirstAnswersKept;
    if (count >= limit || answers_in_window >= budget) return false;
    ++count;
    ++answers_in_window;
    return true;
}

int32_t StatusAnswerSize() {
    return kStatusHeaderSize + static_cast<int32_t>(strnlen(net_server_name, kServerNameSize - 1)) + 1;
}

// An address has shown that it receives what is sent to it once it holds a
// stream to this server: the connection's handshake went both ways.
bool ShownItReceives(const NetAddress& sender) {
    return ClientRecordsOfHost(sender) > 0 || PendingLoginsOfHost(sender) > 0;
}

// An answer larger than its request goes only to an address that has shown
// it receives, or to a request sent as a broadcast, which only the local
// network can send (the browser's status request is one): anywhere else it
// could be a forged sender's, and the answer would multiply its flood.
bool MaySendAnswer(const NetDatagram* request, int32_t answer_size) {
    return answer_size <= request->length || request->broadcast || ShownItReceives(request->sender);
}

NetStats& OwnStats() { return is_server ? server_net_stats : local_client.stats; }

// The counters are unsigned: they wrap at 32 bits, as on the machine the figures come from.
void CountReceived(NetStats& stats, int32_t length) {
    stats.datagram_bytes_received += static_cast<uint32_t>(length + kDatagramOverhead);
}

// Sequence accounting of one received datagram against the last number kept.
void AccountSequence(uint8_t* last, uint8_t received, NetStats& total, uint32_t* peer_lost, uint32_t* peer_out) {
    const SequenceCount count = CountSequence(*last, received);
    total.datagrams_lost += count.lost;
    total.datagrams_out_of_order += count.out_of_order;
    if (peer_lost) *peer_lost += count.lost;
    if (peer_out) *peer_out += count.out_of_order;
    *last = received;
}

// A send that fails fails again with every datagram after it while its cause
// lasts (no broadcast route: one a second; a dead client: 35 a second), so
// each cause, a sender with an error text, is logged once and then counted;
// the counts are logged when the network stops.
constexpr size_t kSendFailureKinds = 8;
constexpr size_t kSendErrorText = 96;
struct SendFailure {
    const char* sender;
    char error[kSendErrorText];
    uint32_t count;
};
SendFailure send_failures[kSendFailureKinds];
size_t send_failure_kinds = 0;

void NoteSendFailure(const char* sender, const char* error) {
    for (size_t i = 0; i < send_failure_kinds; ++i) {
        SendFailure& f = send_failures[i];
        if (std::strcmp(f.sender, sender) == 0 && std::strncmp(f.error, error, sizeof f.error - 1) == 0) {
            ++f.count;
            return;
        }
    }
    f_log_msg("%s Error: %s", sender, error);
    // Past the table's room a cause is logged each time, as before.
    if (send_failure_kinds == kSendFailureKinds) return;
    SendFailure& f = send_failures[send_failure_kinds++];
    f.sender = sender;
    std::snprintf(f.error, sizeof f.error, "%s", error);
    f.count = 1;
}

bool Send(const NetAddress* to, uint8_t* datagram, int32_t length, NET_HANDLE* handle, NetStats& stats,
          const char* name) {
    if (netSendTo(to, datagram, static_cast<uint32_t>(length), handle)) {
        stats.datagram_bytes_sent += static_cast<uint32_t>(length + kDatagramOverhead);
        ++net_run_figures.datagrams_sent;
        return true;
    }
    if (const char* error = netGetLastError()) NoteSendFailure(name, error);
    return false;
}

bool Sendable(const uint8_t* datagram, int32_t length) {
    return datagram && length >= DATAGRAM_HEADER_SIZE && length <= DATAGRAM_MAX_SIZE;
}

// --- Server answers ------------------------------------------------------------------------------

void AnswerPing(const NetDatagram* ping, uint32_t now) {
    const uint8_t* in = ping->data;
    // A ping cut before its send time echoes what it holds.
    uint8_t sent[4] = {};
    std::memcpy(sent, in + 4, ping->length >= 8 ? 4 : static_cast<size_t>(ping->length - 4));
    // A ping without the whole tag comes from another version.
    const bool other_version = ping->length < kPingSize || std::memcmp(in + 8, net_version_tag, 4) != 0;
    uint8_t reply[kPingReplySize];
    reply[2] = dg_PINGREPLY;
    reply[3] = in[3];
    PutU32(reply + 4, GetU32(sent) - (now - ping->time));
    reply[8] = static_cast<uint8_t>(kPingFlagAnswer | (game_mode & 0x0F) |
                                    (NetGameHasPassword() ? kPingFlagPassword : 0) |
                                    (other_version ? kPingFlagOtherVersion : 0));
    NetSendPacket(&ping->sender, reply, sizeof reply, true);
}

// --- Client side ----------------------------------------------------------------------------------

bool FromServer(const NetDatagram* record) {
    const NetAddress server = ServerGameAddress();
    return NetAddressEqual(record->sender, server);
}

// The browser entry the password entry asked, when one is highlighted.
bool FromAskedEntry(const NetDatagram* record) {
    if (!server_list || server_selected < 0 || server_selected >= server_count ||
        server_selected >= kServerListEntries)
        return false;
    return NetAddressEqual(record->sender, server_list[server_selected].address);
}

void ReadPingReply(const NetDatagram* record, uint32_t now) {
    const uint8_t index = record->data[3];
    if (record->length < kPingReplySize || index == kNoListIndex || index >= server_count ||
        index >= kServerListEntries)
        return;
    ServerListEntry& entry = server_list[index];
    if (!NetAddressEqual(record->sender, entry.address)) return;
    const uint8_t flags = record->data[8];
    entry.ping_time = record->time - GetU32(record->data + 4);
    entry.last_answer = now;
    entry.game_mode = flags & 0x0F;
    entry.password = (flags & kPingFlagPassword) ? 1 : 0;
    entry.state = (flags & kPingFlagOtherVersion) ? kEntryOtherVersion : kEntryAnswered;
    entry.top_flag = flags >> 7;
}

} // namespace

NetRunFigures net_run_figures = {};

void LogSendFailureCounts() {
    for (size_t i = 0; i < send_failure_kinds; ++i) {
        const SendFailure& f = send_failures[i];
        if (f.count > 1) f_log_msg("%s Error: %s: %u times in all", f.sender, f.error, f.count);
    }
    send_failure_kinds = 0;
}

bool ServerIgnoresClient(int32_t client) {
    return test_ignore_client != 0 && client == test_ignore_client && ClientHasJoined(client);
}

// --- Senders ----------------------------------------------------------------------------------------

namespace {

// Numbers the datagram (byte 3, from next_sequence) and returns what goes
// out: for a sequenced datagram with room, a copy in wide that ends with the
// number's high byte (net/net_wire.h), its length in *length.
uint8_t* Numbered(uint8_t* datagram, int32_t* length, uint8_t* next_sequence, uint8_t* high,
                  uint8_t (&wide)[DATAGRAM_MAX_SIZE]) {
    const uint8_t number_high = *high;
    if (*next_sequence == 0xFF) ++*high;
    StampDatagram(datagram, *length, next_sequence);
    if (!SequencedDatagram(datagram[2]) || *length >= DATAGRAM_MAX_SIZE) return datagram;
    std::memcpy(wide, datagram, static_cast<size_t>(*length));
    wide[*length] = number_high;
    // Only where the peer reads it as that: after the type's fields, whole.
    uint8_t read_back = 0;
    if (!DatagramSequenceHigh(wide, *length + 1, &read_back)) return datagram;
    ++*length;
    StampDatagramChecksum(wide, *length);
    return wide;
}

} // namespace

bool Server_SendPrivatePacket(int32_t client, uint8_t* datagram, int32_t length) {
    if (client < 1 || client >= NET_CLIENT_RECORDS || !Sendable(datagram, length) || !server_datagram_handle)
        return false;
    if (ServerIgnoresClient(client)) return false;
    NetClientRecord& record = net_clients[client];
    uint8_t wide[DATAGRAM_MAX_SIZE];
    uint8_t* numbered = Numbered(datagram, &length, &record.next_sequence, &sequence_high_to[client], wide);
    if (!Send(&record.address, numbered, length, server_datagram_handle, server_net_stats,
              "Server_SendPrivatePacket"))
        return false;
    ++net_run_figures.datagrams_sent_to[client];
    return true;
}

bool Client_SendPrivatePacket(uint8_t* datagram, int32_t length) {
    if (!Sendable(datagram, length) || !local_client.PacketHandle) return false;
    uint8_t wide[DATAGRAM_MAX_SIZE];
    uint8_t* numbered = Numbered(datagram, &length, &local_client.next_sequence, &own_sequence_high, wide);
    const NetAddress server = ServerGameAddress();
    return Send(&server, numbered, length, local_client.PacketHandle, local_client.stats,
                "Client_SendPrivatePacket");
}

bool NetSendPacket(const NetAddress* address, uint8_t* datagram, int32_t length, bool through_server_handle) {
    if (!address || !Sendable(datagram, length)) return false;
    // The server's own answers never leave through another port.
    if (through_server_handle && !server_datagram_handle) return false;
    StampDatagramChecksum(datagram, length);
    if (!Send(address, datagram, length, through_server_handle ? server_datagram_handle : nullptr, OwnStats(),
              "NetSendPacket"))
        return false;
    // An answer to a client's address reaches that client's handle as well.
    if (through_server_handle)
        for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c)
            if (net_clients[c].stream && NetAddressEqual(*address, net_clients[c].address)) {
                ++net_run_figures.datagrams_sent_to[c];
                break;
            }
    return true;
}

NetAddress ServerGameAddress() {
    NetAddress address = server_address;
    if (address.family == kNetFamilyIp) address.ip.port = kGameDatagramPort;
    else address.ipx.socket = kIpxDatagramSocket;
    return address;
}

// --- Readers ------------------------------------------------------------------------------------------

namespace {

// A client's action datagram, read as far as its rate of records allows
// (AllowActionRecords).
void ReadClientActions(uint8_t* datagram, int32_t length, int32_t client, uint32_t now) {
    const int32_t declared = length >= ACTION_HEADER_SIZE ? datagram[ACTION_COUNT_AT] : 0;
    int32_t players = 0;
    for (const uint8_t p : net_clients[client].players) players += p < kMaxPlayers;
    if (AllowActionRecords(client, declared, players, now)) {
        ApplyClientActions(datagram, length, client);
        return;
    }
    // Past the rate: the acknowledgement alone is read, the records come again.
    if (!net_clients[client].stream || length < ACTION_HEADER_SIZE) return;
    uint8_t header[ACTION_HEADER_SIZE];
    std::memcpy(header, datagram, sizeof header);
    header[ACTION_COUNT_AT] = 0;
    ApplyClientActions(header, ACTION_HEADER_SIZE, client);
}

} // namespace

void ServerReadDatagram(NetDatagram* record) {
    const int32_t length = record->length;
    if (length < DATAGRAM_HEADER_SIZE || length > DATAGRAM_MAX_SIZE) return;
    CountReceived(server_net_stats, length);

    int32_t client = kNotAClient;
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c)
        if (NetAddressEqual(record->sender, net_clients[c].address)) {
            client = c;
            break;
        }
    if (client != kNotAClient && ServerIgnoresClient(client)) return;
    if (client != kNotAClient) ++net_run_figures.datagrams_from_peers;
    if (!VerifyDatagramChecksum(record->data, length)) return;
    const bool known = client != kNotAClient;
    if (known) {
        NetClientRecord& r = net_clients[client];
        AccountSequence(&r.last_sequence_received, record->data[3], server_net_stats, &r.datagrams_lost,
                        &r.datagrams_out_of_order);
        NoteArrival(server_arrivals[client], record->data, length, record->time);
        ++server_net_stats.datagrams_counted;
        ++r.datagrams_counted;
        r.datagram_bytes_received += static_cast<uint32_t>(length + kDatagramOverhead);
    }

    const uint32_t now = f_ms_since_start();
    // A client's players are in the game only once it joined, and its states
    // and actions count only in the level it plays with the server.
    const bool playing = known && ClientPlaysServerLevel(client);
    switch (record->data[2]) {
    case dg_CS_PLAYERSTATE:
        if (playing) ServerReadPlayerState(record, client);
        break;
    case dg_PING:
        if (MaySendAnswer(record, kPingReplySize) && MayAnswer(record->sender, Answer::query, now))
            AnswerPing(record, now);
        break;
    case dg_STATUSREQUEST:
        if (MaySendAnswer(record, StatusAnswerSize()) && MayAnswer(record->sender, Answer::query, now))
            ServerSendStatus(record);
        break;
    case dg_CS_ACTIONS:
        if (known) NoteClientActionDatagram(client, record->data, length);
        // A client whose level change is held still acknowledges the last level's actions.
        if (playing || (known && LevelChangeHeld(client))) ReadClientActions(record->data, length, client, now);
        break;
    case dg_PASSWORD:
        if (MayAnswer(record->sender, Answer::password, now)) AnswerPasswordQuery(record, now);
        break;
    default:
        break;
    }
    if (known) net_clients[client].last_heard = f_ms_since_start();
}

// The socket layer's datagram slot holds the longest datagram the readers take.
static_assert(kNetDatagramBytes >= DATAGRAM_MAX_SIZE);

void ServerReadDatagrams() {
    NET_HANDLE* handle = server_datagram_handle;
    if (!handle) return;
    // A frame reads at most what one full queue holds, so a flood cannot keep it here.
    for (int32_t n = 0; n < kNetQueueLimit; ++n) {
        NetDatagram* record = netRecv(handle);
        if (!record) break;
        if (test_drop_datagrams && ++datagrams_read % test_drop_datagrams == 0) continue;
        ServerReadDatagram(record);
        if (server_datagram_handle != handle) break;
    }
}

void ClientReadDatagram(NetDatagram* record) {
    LocalClient& c = local_client;
    ++c.stats.datagrams_counted;
    if (FromServer(record)) ++net_run_figures.datagrams_from_peers;
    const int32_t length = record->length;
    if (length < DATAGRAM_HEADER_SIZE || length > DATAGRAM_MAX_SIZE) return;
    CountReceived(c.stats, length);
    if (!VerifyDatagramChecksum(record->data, length)) return;
    AccountSequence(&c.last_sequence_received, record->data[3], c.stats, nullptr, nullptr);
    if (c.login_state >= LOGIN_CLIENT_CONNECTED && FromServer(record)) NoteArrival(client_arrivals, record->data, length, record->time);
    // What the browser keeps is the server's game address, whatever port answered.
    if (record->sender.family == kNetFamilyIp) record->sender.ip.port = kGameDatagramPort;
    else record->sender.ipx.socket = kIpxDatagramSocket;
    const uint32_t now = f_ms_since_start();
    c.last_packet_time = now;

    switch (record->data[2]) {
    case dg_SC_GAMESTATE:
        if (c.login_state == LOGIN_PLAYING && FromServer(record)) ClientReadGameState(record);
        break;
    case dg_PINGREPLY:
        if (server_list) ReadPingReply(record, now);
        break;
    case dg_STATUSREPLY:
        if (server_list) ClientReadServerStatus(record);
        break;
    case dg_SC_ACTIONS:
        if (c.login_state == LOGIN_PLAYING && FromServer(record)) ApplyServerActions(record->data, length);
        break;
    case dg_PASSWORDREPLY:
        if (FromAskedEntry(record))
            net_failure_reason = record->data[3] == 1 ? kFailPasswordAccepted : kFailPasswordRefused;
        break;
    default:
        break;
    }
}

void ClientReadDatagrams() {
    LocalClient& c = local_client;
    if (!c.PacketHandle) {
        f_log_msg("LocalClient.PacketHandle==NULL");
        // Keep a reason already given (a link time-out), which is what the player must see.
        const uint8_t earlier = net_failure_reason;
        ClientDisconnect();
        net_failure_reason = earlier ? earlier : kFailNoHandle;
        return;
    }
    NET_HANDLE* handle = c.PacketHandle;
    for (int32_t n = 0; n < kNetQueueLimit && c.PacketHandle == handle; ++n) {
        NetDatagram* record = netRecv(handle);
        if (!record) break;
        ClientReadDatagram(record);
    }
    if ((c.login_state == LOGIN_CLIENT_CONNECTED || c.login_state == LOGIN_PLAYING) &&
        MsSince(f_ms_since_start(), c.last_packet_time) > net_timeout) {
        ClientDisconnect();
        net_failure_reason = kFailLinkTimeOut;
    }
}

// --- Status ----------------------------------------------------------------------------------------

void BroadcastStatusRequest() {
    const uint32_t now = f_ms_since_start();
    if (now - local_client.last_packet_time <= kStatusBroadcastMs) return;
    NetAddress broadcast = {};
    broadcast.family = static_cast<uint16_t>(net_provider);
    if (net_provider == kNetFamilyIp) {
        broadcast.ip.address = 0xFFFFFFFF;
        broadcast.ip.port = kGameDatagramPort;
    } else {
        std::memset(broadcast.ipx.node, 0xFF, sizeof broadcast.ipx.node);
        broadcast.ipx.socket = kIpxDatagramSocket;
    }
    uint8_t request[DATAGRAM_HEADER_SIZE] = {0, 0, dg_STATUSREQUEST, 0};
    NetSendPacket(&broadcast, request, sizeof request, false);
    local_client.last_packet_time = now;
}

void ServerSendStatus(const NetDatagram* request) {
    uint8_t reply[kStatusHeaderSize + kServerNameSize];
    static_assert(sizeof reply <= DATAGRAM_MAX_SIZE, "the status reply with the longest name is one datagram");
    reply[2] = dg_STATUSREPLY;
    reply[3] = 0;
    PutU32(reply + 4, f_ms_since_start() / 1000);
    std::memcpy(reply + 8, net_version_tag, 4);
    int32_t clients = 0, in_game = 0;
    for (int32_t c = 0; c < NET_CLIENT_RECORDS; ++c) clients += ClientHasJoined(c);
    for (const Player& p : players) in_game += p.active != 0;
    reply[12] = static_cast<uint8_t>(clients);
    reply[13] = static_cast<uint8_t>(in_game);
    reply[14] = static_cast<uint8_t>(game_mode);
    reply[15] = static_cast<uint8_t>(max_players);
    const size_t name = strnlen(net_server_name, kServerNameSize - 1);
    reply[16] = static_cast<uint8_t>(name);
    std::memcpy(reply + kStatusHeaderSize, net_server_name, name);
    reply[kStatusHeaderSize + name] = 0;
    NetSendPacket(&request->sender, reply, kStatusHeaderSize + static_cast<int32_t>(name) + 1, true);
}

void ClientReadServerStatus(const NetDatagram* datagram) {
    if (!server_list) {
        f_log_msg("Warning: Client: Serverstatus received while already logging in");
        return;
    }
    Datagram status;
    if (DecodeDatagram(datagram->data, datagram->length, &status) || status.type != dg_STATUSREPLY) return;
    for (int32_t i = 0; i < kServerListEntries; ++i)
        if (NetAddressEqual(server_list[i].address, datagram->sender)) return;
    for (int32_t i = 0; i < kServerListEntries; ++i) {
        ServerListEntry& entry = server_list[i];
        if (entry.state != 0) continue;
        const StatusReplyDatagram& s = status.status_reply;
        std::memset(&entry, 0, sizeof entry);
        entry.address = datagram->sender;
        entry.state = kEntryToPing;
        entry.uptime = s.uptime;
        std::memcpy(entry.tag, s.tag, sizeof entry.tag);
        entry.clients = s.clients;
        entry.players = s.players;
        entry.game_mode = s.game_mode;
        entry.max_players = s.max_players;
        SanitizePeerText(s.name, entry.name, kStatusNameMax + 1);
        entry.stored_slot = kNotStoredSlot;
        if (local_client.login_state < LOGIN_CONNECTING) local_client.login_state = LOGIN_CONNECTING;
        if (server_count < i + 1) server_count = i + 1;
        return;
    }
}

uint32_t ClientSequenceCount(int32_t client, uint8_t sequence) {
    if (client < 0 || client >= NET_CLIENT_RECORDS || !server_arrivals[client].started) return sequence;
    const Arrivals& a = server_arrivals[client];
    return a.newest - static_cast<uint8_t>(static_cast<uint8_t>(a.newest) - sequence);
}

void ForgetArrivals(int32_t client) {
    if (client < 0 || client >= NET_CLIENT_RECORDS) return;
    server_arrivals[client] = {};
    sequence_high_to[client] = 0;
}

void ResetDatagramGuards() {
    for (Arrivals& a : server_arrivals) a = {};
    client_arrivals = {};
    std::memset(sequence_high_to, 0, sizeof sequence_high_to);
    own_sequence_high = 0;
    std::memset(rate_slots, 0, sizeof rate_slots);
    answers_window_start = 0;
    answers_in_window = 0;
    askers_in_window = askers_in_last_window = 0;
    ForgetPasswordAdmissions();
}

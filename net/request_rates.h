// Server: how often each client may ask for what costs the server more than
// the asking: object states, files and relayed chat lines. The excess is
// refused and counted, and a client refused too often is dropped.
#pragma once
#include <cstdint>

#include "net/net_records.h"

enum class Request : uint8_t {
    // An object-state request beyond the one each level start brings: about
    // 380 bytes of sync for 2 bytes asked. Two at once, one more every 20 s.
    state,
    // A file request: the level and its tileset once each per level, unless
    // the upload did not end (AllowFileRequest). Four at once,
    // one more every 30 s.
    file,
    // A chat line, relayed to every other client: a person types at most a
    // line a second or two. Five at once, one more every 1.5 s.
    chat,
};
constexpr int kRequestKinds = 3;

// Server: the requests of the client refused so far, all kinds together
// (logged as "Refused Requests" after the packet statistics; reset at each
// network start).
extern uint32_t net_requests_refused;

// Whether the client may have what it asks now. A refusal is counted; a
// client refused 8 times (state and file requests) or 20 times (chat lines),
// each refusal forgiven after one more request's time, is dropped with
// reason 13 and the log line "Server: client <n> sent <what> too often;
// dropped". False for a refused request, and so for a dropped client.
bool AllowRequest(int32_t client, Request kind, uint32_t now_ms);
// A file request for a file whose upload to the client ended in full in this
// level is refused like one past the rate (and counted with them); the names
// are the transfer forms the server opens.
bool AllowFileRequest(int32_t client, const char* name, uint32_t now_ms);
// The upload of the named file to the client ended in full.
void NoteFileSent(int32_t client, const char* name);
// A new level: every client may have each file once again.
void ForgetFilesSent();
// Action records, every one a datagram declares counted, resends and all:
// an honest player at the game's fastest fires a shot a tick (the flamer and
// the spray at 70 a second) and his shots and his running bring at most as
// many pickups and hits again, 140 records a second; the channel sends a
// record again after 100 ms at the least, doubling, so twice that covers a
// lossy link: 280 a second for each of the client's players. The bucket holds
// two seconds of them (a level's start, a backlog sent again after a stall).
// A datagram the bucket cannot pay for is refused whole: its acknowledgement
// is taken, its records are left unread (a client's channel sends them again,
// so nothing honest is lost), counted in net_action_records_refused. The
// refused records are forgiven at the same rate; a client owing more than
// five seconds of them is dropped with reason 13 and the log line "Server:
// client <n> sent action records too often; dropped".
constexpr int32_t kActionRecordsPerPlayerSecond = 280;
constexpr int32_t kActionRecordSecondsAtOnce = 2;
constexpr int32_t kActionRecordSecondsOwed = 5;
extern uint32_t net_action_records_refused;
// With it set every record is read whatever the rate (the tests measure what a
// flood costs the server without the bound); never set in the game.
extern bool net_action_rate_off;
// Whether the client may have a datagram of records (its count as declared)
// at now; players is how many players it holds (at least 1 is counted).
bool AllowActionRecords(int32_t client, int32_t records, int32_t players, uint32_t now_ms);

// A record taken by a new login starts with full rates; every record at a
// network start.
void ResetRequestRates(int32_t client);
void ResetAllRequestRates();

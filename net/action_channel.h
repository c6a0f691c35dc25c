// The carriage of net actions from one machine to another: every record is
// kept by its sender, numbered, until the receiver acknowledges it, and sent
// again until then; the receiver applies each record once, in the order it
// was queued, and only in the level both ends play. One channel per peer:
// the server keeps one for each client record, a client one for its server.
//
// The action datagram (types 7 and 8):
//   0-3   the datagram header (checksum, type, sequence number)
//   4-5   u16 ack: the next record the sender of the datagram expects from
//         its receiver (every record before it has arrived)
//   6     u8 held gap, 7 u8 held count: the records ack + gap .. ack + gap +
//         count - 1 have arrived too, beyond a gap (gap 0: none)
//   8-9   u16 first: the number of the first record that follows
//   10    u8 level: the sender's count of level changes since the client's
//         login (mod 256); a datagram of another level is left unread
//   11    u8 count: the records that follow, numbered on from first
//   12..  the records, one after another
// A datagram of count 0 carries the acknowledgement alone.
//
// The mechanism: the acknowledgement rides in every action datagram each way,
// with the one block of records that came after a gap. A record goes once,
// with the flush that follows its queueing; one neither acknowledged nor
// held by the receiver goes again once it has waited the resend time: the
// measured time to an acknowledgement plus four times its spread (as TCP
// keeps them), doubled for each time it went unanswered. The receiver keeps
// what arrives after a gap and applies it once the gap is filled, so a loss
// costs the lost records once more and nothing else. Records are never
// waited on: queueing copies the record, sending happens at the flushes the
// game loop already has.
//
// Under heavy loss: a record before the block the receiver holds beyond its
// gap is known lost (a later one came), and everything after it waits for it
// to be applied in order; so it goes again each resend time, not doubled,
// while a record nothing later was heard of yet backs off as above (its loss
// cannot be told from a slow link). One record lost twice then holds the rest
// back two resend times (some 300 ms on a 100 ms link), not 1.5 s. The cost
// is the bytes of the known-lost records sent again at that pace while the
// loss lasts, counted in record_bytes_again.
#pragma once
#include <cstdint>

#include "net/net_wire.h"

constexpr int32_t ACTION_HEADER_SIZE = 12;
constexpr int32_t ACTION_ACK_AT = 4;
constexpr int32_t ACTION_HELD_GAP_AT = 6;
constexpr int32_t ACTION_HELD_COUNT_AT = 7;
constexpr int32_t ACTION_FIRST_AT = 8;
constexpr int32_t ACTION_LEVEL_AT = 10;
constexpr int32_t ACTION_COUNT_AT = 11;
// The most records a channel keeps unacknowledged, and the most a receiver
// keeps beyond a gap: at a full house's rate, many seconds of a peer that
// acknowledges nothing.
constexpr int32_t ACTION_CHANNEL_RECORDS = 1024;
// A slot holds the largest record of the table.
constexpr int32_t ACTION_RECORD_MAX = NET_ACTION_RECORD_MAX;

// Resend time bounds (ms) and the time taken before the first measurement.
constexpr int32_t ACTION_RESEND_FIRST_MS = 400;
constexpr int32_t ACTION_RESEND_MIN_MS = 100;
constexpr int32_t ACTION_RESEND_MAX_MS = 1000;

// A record kept: by the sender until acknowledged, by the receiver until the gap before it is filled.
struct ActionSlot {
    uint8_t bytes[ACTION_RECORD_MAX];
    uint8_t size;      // 0 in a receiver's slot: a record taken as received unread
    uint8_t sends;     // sender: how often it went out
    uint8_t held;      // sender: the receiver holds it beyond a gap; receiver: the slot is filled
    uint32_t sent_ms;  // sender: when it last went out
};
static_assert(sizeof(ActionSlot{}.bytes) >= NET_ACTION_RECORD_MAX, "an action slot holds every record of the table");
static_assert(NET_ACTION_RECORD_MAX <= 255, "a slot's size byte holds every record's size");

// What a channel put on the wire and took from it, for the figures of test
// runs (wrap at 32 bits).
struct ActionChannelFigures {
    uint32_t datagrams;           // action datagrams sent
    uint32_t ack_only;            // of them, those with no record
    uint32_t header_bytes;        // their headers (ACTION_HEADER_SIZE each)
    uint32_t record_bytes;        // records sent the first time
    uint32_t record_bytes_again;  // records sent again
    uint32_t records_applied;     // records received and applied (or skipped unread)
    uint32_t duplicates;          // records received a second time, left alone
};

struct ActionChannel {
    // Sending: the records oldest .. next - 1 are kept, slot = number mod ACTION_CHANNEL_RECORDS.
    uint16_t oldest;     // the oldest record not acknowledged
    uint16_t next;       // the number the next queued record gets
    uint16_t unsent;     // the first record that never went out
    uint8_t level;       // both ends' count of level changes
    bool overflowed;     // a record found no room: the receiver acknowledged nothing for too long
    uint16_t held_end;   // the receiver holds records beyond its gap up to this one (not included)
    int32_t smoothed_ms, spread_ms, resend_ms;
    // Receiving.
    uint16_t expected;   // the next record to apply
    bool ack_due;        // a record arrived since the last acknowledgement went
    ActionChannelFigures figures;
    ActionSlot slots[ACTION_CHANNEL_RECORDS];     // sent, kept
    ActionSlot arrived[ACTION_CHANNEL_RECORDS];   // received beyond a gap
};

// Empties the channel for a new peer (level 0, the figures cleared) or, the
// level counted on, for the next level: nothing of the last one is sent or
// taken, and the figures and the link's measured times stay.
void ResetActionChannel(ActionChannel& channel);
void NextLevelActionChannel(ActionChannel& channel);

// Keeps a copy of the record (size bytes) to send; returns where it is kept,
// so a caller may still fill in its payload before the next flush, or null
// when the channel is full (overflowed is then set and the record dropped).
uint8_t* QueueActionRecord(ActionChannel& channel, const uint8_t* record, uint32_t size);

// Whether a flush at now would send a datagram: records not yet sent, a
// resend due, or an acknowledgement owed.
bool ActionChannelHasWork(const ActionChannel& channel, uint32_t now);
bool ActionChannelHasRecords(const ActionChannel& channel);

// Writes the next datagram to send at now into out (type 7 or 8, the sequence
// number and checksum left to the sender) and returns its length, or 0 when
// there is nothing to send: first the records due again (one run of them a
// datagram), then those never sent, then an acknowledgement owed. A flush
// calls it until it returns 0.
int32_t WriteActionDatagram(ActionChannel& channel, uint8_t type, uint32_t now, uint8_t out[ACTION_DATAGRAM_MAX]);
// Writes a datagram of the acknowledgement alone (count 0), whatever waits:
// a client's first datagram of each level, which tells the server where that
// level's datagrams begin. Returns its length.
int32_t WriteActionAckDatagram(ActionChannel& channel, uint8_t type, uint8_t out[ACTION_DATAGRAM_MAX]);

// Reads an action datagram from the channel's peer: its acknowledgement,
// then each record not yet applied, in order, through apply (one call per
// record, with the record's bytes; the reader's rules of ActionReadable
// decide which it can read). Records after a gap are kept and applied, in
// order, once the gap is filled. A record the reader cannot read ends the
// datagram's reading, and counts, with the rest of the datagram, as
// received. False when the datagram is not of the channel's level or too
// short for its header.
template <class Byte, class Apply>
bool ReceiveActionDatagram(ActionChannel& channel, Byte* datagram, int32_t length, ActionReader reader,
                           uint32_t now, Apply apply);

// --- What ReceiveActionDatagram is made of ---------------------------------------------------

// Signed distance from a to b in record numbers (wrapping at 16 bits).
inline int32_t RecordsFrom(uint16_t a, uint16_t b) { return static_cast<int16_t>(static_cast<uint16_t>(b - a)); }
// Takes the peer's acknowledgement and the block it holds beyond a gap.
void TakeActionAck(ActionChannel& channel, const uint8_t* header, uint32_t now);
// Keeps a record that arrived beyond a gap (size 0: taken as received unread).
void KeepArrivedRecord(ActionChannel& channel, uint16_t number, const uint8_t* record, uint32_t size);
// The record kept for the next number to apply, or null; taking it moves expected on.
ActionSlot* TakeArrivedRecord(ActionChannel& channel);

template <class Byte, class Apply>
bool ReceiveActionDatagram(ActionChannel& channel, Byte* datagram, int32_t length, ActionReader reader,
                           uint32_t now, Apply apply) {
    if (length < ACTION_HEADER_SIZE || datagram[ACTION_LEVEL_AT] != channel.level) return false;
    TakeActionAck(channel, datagram, now);
    const uint16_t first = GetU16(datagram + ACTION_FIRST_AT);
    const int32_t count = datagram[ACTION_COUNT_AT];
    if (count == 0) return true;
    // Owed whatever came: a record the sender sent again tells of a lost acknowledgement.
    channel.ack_due = true;
    int32_t at = ACTION_HEADER_SIZE;
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t number = static_cast<uint16_t>(first + i);
        const int32_t ahead = RecordsFrom(channel.expected, number);
        if (!ActionReadable(datagram, length, at, reader, nullptr)) {
            // The rest cannot be read: taken as received, so it is not sent for ever.
            for (int32_t k = i; k < count; ++k) {
                const uint16_t n = static_cast<uint16_t>(first + k);
                if (n == channel.expected) {
                    channel.arrived[n % ACTION_CHANNEL_RECORDS].held = 0;
                    ++channel.expected;
                    ++channel.figures.records_applied;
                } else if (RecordsFrom(channel.expected, n) > 0) {
                    KeepArrivedRecord(channel, n, nullptr, 0);
                }
            }
            break;
        }
        Byte* record = datagram + at;
        const uint32_t size = net_action_size[record[0] & NET_ACTION_ID_MASK];
        at += static_cast<int32_t>(size);
        if (ahead < 0) {
            ++channel.figures.duplicates;
        } else if (ahead > 0) {
            KeepArrivedRecord(channel, number, record, size);
        } else {
            ++channel.expected;
            ++channel.figures.records_applied;
            apply(record);
        }
        // The gap may be filled now: what came after it follows in order.
        while (ActionSlot* kept = TakeArrivedRecord(channel))
            if (kept->size) apply(kept->bytes);
    }
    while (ActionSlot* kept = TakeArrivedRecord(channel))
        if (kept->size) apply(kept->bytes);
    return true;
}

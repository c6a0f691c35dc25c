// The carriage of net actions from one machine to another: every record is
// kept by its sender, numbered, until the receiver acknowledges it, and sent
// again until then; the receiver applies each record once, in the order it
// was queued, and only in the level both ends play. One channel per peer:
// the server keeps one for each client record, a client one for its server.
//
// The action datagram (types 7 and 8):
//   0-3  the datagram header (checksum, type, sequence number)
//   4-5  u16 ack: the next record the sender expects from the receiver (every
//        record before it has arrived)
//   6-7  u16 first: the number of the first record that follows
//   8    u8 level: the sender's count of level changes since the client's
//        login (mod 256); a datagram of another level is left unread
//   9    u8 count: the records that follow, numbered on from first
//   10.. the records, one after another
// A datagram of count 0 carries the acknowledgement alone.
//
// The mechanism: the acknowledgement rides in every action datagram each
// way; a record goes once, and again, with every record after it (go-back-N),
// once the oldest unacknowledged one has waited the resend time: the
// measured time to an acknowledgement plus four times its spread (as TCP
// keeps it), doubled after each resend that was not answered. A receiver
// drops what arrives after a gap, so the sender's records stay in order
// without a buffer at the receiver; a loss costs the records sent within one
// resend time once more. Records are never waited on: queueing copies the
// record, sending happens at the flushes the game loop already has.
#pragma once
#include <cstdint>

#include "net/net_wire.h"

constexpr int32_t ACTION_HEADER_SIZE = 10;
constexpr int32_t ACTION_ACK_AT = 4;
constexpr int32_t ACTION_FIRST_AT = 6;
constexpr int32_t ACTION_LEVEL_AT = 8;
constexpr int32_t ACTION_COUNT_AT = 9;
// The most records a channel keeps unacknowledged: at a full house's rate,
// many seconds of a receiver that acknowledges nothing.
constexpr int32_t ACTION_CHANNEL_RECORDS = 1024;
constexpr int32_t ACTION_RECORD_MAX = 12;  // the largest record of the table is 11 bytes

// Resend time bounds (ms) and the time taken before the first measurement.
constexpr int32_t ACTION_RESEND_FIRST_MS = 400;
constexpr int32_t ACTION_RESEND_MIN_MS = 100;
constexpr int32_t ACTION_RESEND_MAX_MS = 1000;

struct ActionSlot {
    uint8_t bytes[ACTION_RECORD_MAX];
    uint8_t size;
    uint8_t sends;     // how often it went out
    uint32_t sent_ms;  // when it last went out
};

// What a channel put on the wire, for the figures of test runs (wrap at 32 bits).
struct ActionChannelFigures {
    uint32_t datagrams;         // action datagrams sent
    uint32_t ack_only;          // of them, those with no record
    uint32_t header_bytes;      // their headers (ACTION_HEADER_SIZE each)
    uint32_t record_bytes;      // records sent the first time
    uint32_t record_bytes_again;// records sent again
    uint32_t records_applied;   // records received and applied (or skipped unread)
    uint32_t duplicates;        // records received a second time, left alone
};

struct ActionChannel {
    // Sending: the records oldest .. next - 1 are kept, slot = number mod ACTION_CHANNEL_RECORDS.
    uint16_t oldest;     // the oldest record not acknowledged
    uint16_t next;       // the number the next queued record gets
    uint16_t send_from;  // the next record a datagram takes
    uint8_t level;       // both ends' count of level changes
    bool overflowed;     // a record found no room: the receiver acknowledged nothing for too long
    int32_t smoothed_ms, spread_ms, resend_ms;
    // Receiving.
    uint16_t expected;   // the next record to apply
    bool ack_due;        // a record arrived since the last acknowledgement went
    ActionChannelFigures figures;
    ActionSlot slots[ACTION_CHANNEL_RECORDS];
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
// there is nothing to send. A flush calls it until it returns 0.
int32_t WriteActionDatagram(ActionChannel& channel, uint8_t type, uint32_t now, uint8_t out[ACTION_DATAGRAM_MAX]);

// Reads an action datagram from the channel's peer: its acknowledgement,
// then each record not yet applied, in order, through apply (one call per
// record, with the record's bytes; the reader's rules of ActionReadable
// decide which it can read). A record the reader cannot read ends the
// datagram's reading, and counts, with the rest of the datagram, as
// received. Records after a gap are left for their resend. False when the
// datagram is not of the channel's level or too short for its header.
template <class Byte, class Apply>
bool ReceiveActionDatagram(ActionChannel& channel, Byte* datagram, int32_t length, ActionReader reader,
                           uint32_t now, Apply apply);

// --- What ReceiveActionDatagram is made of ---------------------------------------------------

// Takes the peer's acknowledgement: the records before ack are done with.
void TakeActionAck(ActionChannel& channel, uint16_t ack, uint32_t now);
// Signed distance from a to b in record numbers (wrapping at 16 bits).
inline int32_t RecordsFrom(uint16_t a, uint16_t b) { return static_cast<int16_t>(static_cast<uint16_t>(b - a)); }

template <class Byte, class Apply>
bool ReceiveActionDatagram(ActionChannel& channel, Byte* datagram, int32_t length, ActionReader reader,
                           uint32_t now, Apply apply) {
    if (length < ACTION_HEADER_SIZE || datagram[ACTION_LEVEL_AT] != channel.level) return false;
    TakeActionAck(channel, GetU16(datagram + ACTION_ACK_AT), now);
    const uint16_t first = GetU16(datagram + ACTION_FIRST_AT);
    const int32_t count = datagram[ACTION_COUNT_AT];
    if (count == 0) return true;
    // Records already here: the sender missed the acknowledgement.
    channel.ack_due = true;
    const int32_t skip = RecordsFrom(first, channel.expected);
    // A gap before the datagram (its records come again), or records all taken.
    if (skip < 0) return true;
    if (skip >= count) {
        channel.figures.duplicates += static_cast<uint32_t>(count);
        return true;
    }
    int32_t at = ACTION_HEADER_SIZE;
    for (int32_t i = 0; i < count; ++i) {
        if (!ActionReadable(datagram, length, at, reader, nullptr)) {
            // The rest cannot be read: taken as received, so it is not sent for ever.
            if (i >= skip) {
                channel.figures.records_applied += static_cast<uint32_t>(count - i);
                channel.expected = static_cast<uint16_t>(first + count);
            }
            return true;
        }
        Byte* record = datagram + at;
        at += net_action_size[record[0] & NET_ACTION_ID_MASK];
        if (i < skip) {
            ++channel.figures.duplicates;
            continue;
        }
        ++channel.expected;
        ++channel.figures.records_applied;
        apply(record);
    }
    return true;
}

#include "net/action_channel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "net/record_slots.h"

namespace {

ActionSlot& SlotOf(ActionChannel& c, uint16_t number) { return c.slots[number % ACTION_CHANNEL_RECORDS]; }
const ActionSlot& SlotOf(const ActionChannel& c, uint16_t number) { return c.slots[number % ACTION_CHANNEL_RECORDS]; }
ActionSlot& ArrivedOf(ActionChannel& c, uint16_t number) { return c.arrived[number % ACTION_CHANNEL_RECORDS]; }

int32_t Kept(const ActionChannel& c) { return RecordsFrom(c.oldest, c.next); }

// A record sent, neither acknowledged nor held by the receiver, that has
// waited its resend time: doubled for each send that went unanswered, unless
// a later record reached the receiver (it is known lost, and holds the rest).
bool Due(const ActionChannel& c, uint16_t number, const ActionSlot& s, uint32_t now) {
    if (s.sends == 0 || s.held) return false;
    const bool known_lost = RecordsFrom(number, c.held_end) > 0;
    const int32_t doublings = known_lost ? 0 : std::min<int>(s.sends - 1, 4);
    const int32_t wait = std::min<int64_t>(int64_t{c.resend_ms} << doublings, ACTION_RESEND_MAX_MS);
    return static_cast<int32_t>(now - s.sent_ms) >= wait;
}

// The first record due again, or -1 (the number otherwise).
int32_t FirstDue(const ActionChannel& c, uint32_t now) {
    for (uint16_t n = c.oldest; RecordsFrom(n, c.unsent) > 0; ++n)
        if (Due(c, n, SlotOf(c, n), now)) return n;
    return -1;
}

// One measured time from a record's only send to its acknowledgement, taken
// into the smoothed time and its spread (the weights TCP uses).
void Measure(ActionChannel& c, int32_t ms) {
    if (c.smoothed_ms == 0 && c.spread_ms == 0) {
        c.smoothed_ms = ms;
        c.spread_ms = ms / 2;
    } else {
        c.spread_ms += (std::abs(c.smoothed_ms - ms) - c.spread_ms) / 4;
        c.smoothed_ms += (ms - c.smoothed_ms) / 8;
    }
    c.resend_ms = std::clamp(c.smoothed_ms + 4 * c.spread_ms, ACTION_RESEND_MIN_MS, ACTION_RESEND_MAX_MS);
}

// The first block of records kept beyond the gap at expected: its distance
// from expected (0: none, or too far to tell) and its length.
void HeldBlock(ActionChannel& c, uint8_t* gap, uint8_t* count) {
    *gap = *count = 0;
    for (int32_t d = 1; d <= 255 && d < ACTION_CHANNEL_RECORDS; ++d) {
        if (!ArrivedOf(c, static_cast<uint16_t>(c.expected + d)).held) continue;
        int32_t n = 0;
        while (n < 255 && d + n < ACTION_CHANNEL_RECORDS &&
               ArrivedOf(c, static_cast<uint16_t>(c.expected + d + n)).held)
            ++n;
        *gap = static_cast<uint8_t>(d);
        *count = static_cast<uint8_t>(n);
        return;
    }
}

} // namespace

// The slots are written before they are read, save the receiver's marks:
// only those and the rest start afresh.
void ResetActionChannel(ActionChannel& c) {
    c.oldest = c.next = c.unsent = c.expected = c.held_end = 0;
    c.level = 0;
    c.overflowed = c.ack_due = false;
    c.smoothed_ms = c.spread_ms = 0;
    c.resend_ms = ACTION_RESEND_FIRST_MS;
    c.figures = {};
    for (ActionSlot& s : c.arrived) s.held = 0;
}

void NextLevelActionChannel(ActionChannel& c) {
    const uint8_t level = c.level;
    const ActionChannelFigures figures = c.figures;
    const int32_t smoothed = c.smoothed_ms, spread = c.spread_ms, resend = c.resend_ms;
    ResetActionChannel(c);
    c.level = static_cast<uint8_t>(level + 1);
    c.figures = figures;
    // The link is the same: what was measured of it holds on.
    c.smoothed_ms = smoothed;
    c.spread_ms = spread;
    c.resend_ms = resend;
}

uint8_t* QueueActionRecord(ActionChannel& c, const uint8_t* record, uint32_t size) {
    if (size == 0) return nullptr;
    if (Kept(c) >= ACTION_CHANNEL_RECORDS) {
        c.overflowed = true;
        return nullptr;
    }
    ActionSlot& s = SlotOf(c, c.next);
    if (!CopyIntoSlot(s.bytes, record, size, "an action channel's sent record")) return nullptr;
    s.size = static_cast<uint8_t>(size);
    s.sends = 0;
    s.held = 0;
    s.sent_ms = 0;
    ++c.next;
    return s.bytes;
}

bool ActionChannelHasRecords(const ActionChannel& c) { return RecordsFrom(c.unsent, c.next) > 0; }

bool ActionChannelHasWork(const ActionChannel& c, uint32_t now) {
    return c.ack_due || ActionChannelHasRecords(c) || FirstDue(c, now) >= 0;
}

namespace {

// The header: the acknowledgement, the held block, the first record that follows and the level.
void WriteActionHeader(ActionChannel& c, uint8_t type, uint16_t first, uint8_t out[ACTION_DATAGRAM_MAX]) {
    std::memset(out, 0, ACTION_HEADER_SIZE);
    out[2] = type;
    PutU16(out + ACTION_ACK_AT, c.expected);
    HeldBlock(c, out + ACTION_HELD_GAP_AT, out + ACTION_HELD_COUNT_AT);
    PutU16(out + ACTION_FIRST_AT, first);
    out[ACTION_LEVEL_AT] = c.level;
}

} // namespace

int32_t WriteActionDatagram(ActionChannel& c, uint8_t type, uint32_t now, uint8_t out[ACTION_DATAGRAM_MAX]) {
    // A run of records due again, else the records never sent.
    const int32_t due = FirstDue(c, now);
    const bool again = due >= 0;
    if (!again && !c.ack_due && !ActionChannelHasRecords(c)) return 0;
    uint16_t from = again ? static_cast<uint16_t>(due) : c.unsent;
    WriteActionHeader(c, type, from, out);
    int32_t length = ACTION_HEADER_SIZE, count = 0;
    for (uint16_t n = from; count < 255 && RecordsFrom(n, c.next) > 0; ++n) {
        ActionSlot& s = SlotOf(c, n);
        if (again ? !Due(c, n, s, now) : RecordsFrom(c.unsent, n) < 0) break;
        if (length + s.size > ACTION_DATAGRAM_MAX) break;
        std::memcpy(out + length, s.bytes, s.size);
        length += s.size;
        (s.sends ? c.figures.record_bytes_again : c.figures.record_bytes) += s.size;
        if (s.sends < 255) ++s.sends;
        s.sent_ms = now;
        ++count;
        if (!again) ++c.unsent;
    }
    out[ACTION_COUNT_AT] = static_cast<uint8_t>(count);
    c.ack_due = false;
    ++c.figures.datagrams;
    if (count == 0) ++c.figures.ack_only;
    c.figures.header_bytes += ACTION_HEADER_SIZE;
    return length;
}

int32_t WriteActionAckDatagram(ActionChannel& c, uint8_t type, uint8_t out[ACTION_DATAGRAM_MAX]) {
    WriteActionHeader(c, type, c.unsent, out);
    c.ack_due = false;
    ++c.figures.datagrams;
    ++c.figures.ack_only;
    c.figures.header_bytes += ACTION_HEADER_SIZE;
    return ACTION_HEADER_SIZE;
}

void TakeActionAck(ActionChannel& c, const uint8_t* header, uint32_t now) {
    const uint16_t ack = GetU16(header + ACTION_ACK_AT);
    const int32_t done = RecordsFrom(c.oldest, ack);
    // A number beyond every record sent: no acknowledgement of ours.
    if (done < 0 || RecordsFrom(ack, c.unsent) < 0) return;
    if (done > 0) {
        // The newest record acknowledged that went once times the link (a
        // resent one cannot tell which of its sends was answered).
        const ActionSlot& newest = SlotOf(c, static_cast<uint16_t>(ack - 1));
        if (newest.sends == 1) Measure(c, static_cast<int32_t>(now - newest.sent_ms));
        c.oldest = ack;
    }
    // The block the receiver keeps beyond its gap is not sent again, and
    // what lies before it is known lost.
    const uint8_t gap = header[ACTION_HELD_GAP_AT], count = header[ACTION_HELD_COUNT_AT];
    if (gap == 0) {
        c.held_end = c.oldest;
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t n = static_cast<uint16_t>(ack + gap + i);
        if (RecordsFrom(n, c.unsent) <= 0) break;
        SlotOf(c, n).held = 1;
        if (RecordsFrom(c.held_end, n) >= 0) c.held_end = static_cast<uint16_t>(n + 1);
    }
}

void KeepArrivedRecord(ActionChannel& c, uint16_t number, const uint8_t* record, uint32_t size) {
    const int32_t ahead = RecordsFrom(c.expected, number);
    // Beyond what a receiver keeps: it comes again.
    if (ahead <= 0 || ahead >= ACTION_CHANNEL_RECORDS) return;
    ActionSlot& s = ArrivedOf(c, number);
    if (s.held) {
        ++c.figures.duplicates;
        return;
    }
    s.held = 1;
    // One that does not fit is taken as received unread, so the channel goes on.
    s.size = size && CopyIntoSlot(s.bytes, record, size, "an action channel's arrived record")
                 ? static_cast<uint8_t>(size)
                 : 0;
}

ActionSlot* TakeArrivedRecord(ActionChannel& c) {
    ActionSlot& s = ArrivedOf(c, c.expected);
    if (!s.held) return nullptr;
    s.held = 0;
    ++c.expected;
    ++c.figures.records_applied;
    return &s;
}

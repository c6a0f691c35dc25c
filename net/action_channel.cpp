#include "net/action_channel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

ActionSlot& SlotOf(ActionChannel& c, uint16_t number) { return c.slots[number % ACTION_CHANNEL_RECORDS]; }
const ActionSlot& SlotOf(const ActionChannel& c, uint16_t number) { return c.slots[number % ACTION_CHANNEL_RECORDS]; }

int32_t Kept(const ActionChannel& c) { return RecordsFrom(c.oldest, c.next); }

// The oldest record went out and has waited its resend time unanswered.
bool ResendDue(const ActionChannel& c, uint32_t now) {
    if (Kept(c) == 0 || RecordsFrom(c.oldest, c.send_from) <= 0) return false;
    const ActionSlot& s = SlotOf(c, c.oldest);
    return s.sends > 0 && static_cast<int32_t>(now - s.sent_ms) >= c.resend_ms;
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

} // namespace

// The slots are written before they are read: only the rest starts afresh.
void ResetActionChannel(ActionChannel& c) {
    c.oldest = c.next = c.send_from = c.expected = 0;
    c.level = 0;
    c.overflowed = c.ack_due = false;
    c.smoothed_ms = c.spread_ms = 0;
    c.resend_ms = ACTION_RESEND_FIRST_MS;
    c.figures = {};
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
    if (size == 0 || size > ACTION_RECORD_MAX) return nullptr;
    if (Kept(c) >= ACTION_CHANNEL_RECORDS) {
        c.overflowed = true;
        return nullptr;
    }
    ActionSlot& s = SlotOf(c, c.next);
    std::memcpy(s.bytes, record, size);
    s.size = static_cast<uint8_t>(size);
    s.sends = 0;
    s.sent_ms = 0;
    ++c.next;
    return s.bytes;
}

bool ActionChannelHasRecords(const ActionChannel& c) { return RecordsFrom(c.send_from, c.next) > 0; }

bool ActionChannelHasWork(const ActionChannel& c, uint32_t now) {
    return c.ack_due || ActionChannelHasRecords(c) || ResendDue(c, now);
}

int32_t WriteActionDatagram(ActionChannel& c, uint8_t type, uint32_t now, uint8_t out[ACTION_DATAGRAM_MAX]) {
    if (ResendDue(c, now)) {
        // Everything from the oldest goes again: the receiver dropped what came after a gap.
        c.send_from = c.oldest;
        c.resend_ms = std::min(c.resend_ms * 2, ACTION_RESEND_MAX_MS);
    }
    if (!c.ack_due && !ActionChannelHasRecords(c)) return 0;
    std::memset(out, 0, ACTION_HEADER_SIZE);
    out[2] = type;
    PutU16(out + ACTION_ACK_AT, c.expected);
    PutU16(out + ACTION_FIRST_AT, c.send_from);
    out[ACTION_LEVEL_AT] = c.level;
    int32_t length = ACTION_HEADER_SIZE, count = 0;
    while (count < 255 && RecordsFrom(c.send_from, c.next) > 0) {
        ActionSlot& s = SlotOf(c, c.send_from);
        if (length + s.size > ACTION_DATAGRAM_MAX) break;
        std::memcpy(out + length, s.bytes, s.size);
        length += s.size;
        (s.sends ? c.figures.record_bytes_again : c.figures.record_bytes) += s.size;
        if (s.sends < 255) ++s.sends;
        s.sent_ms = now;
        ++c.send_from;
        ++count;
    }
    out[ACTION_COUNT_AT] = static_cast<uint8_t>(count);
    c.ack_due = false;
    ++c.figures.datagrams;
    if (count == 0) ++c.figures.ack_only;
    c.figures.header_bytes += ACTION_HEADER_SIZE;
    return length;
}

void TakeActionAck(ActionChannel& c, uint16_t ack, uint32_t now) {
    const int32_t done = RecordsFrom(c.oldest, ack);
    // Nothing new, or a number beyond every record kept: no acknowledgement of ours.
    if (done <= 0 || RecordsFrom(ack, c.next) < 0) return;
    // The newest record acknowledged that went once times the link (a resent
    // one cannot tell which of its sends was answered).
    const ActionSlot& newest = SlotOf(c, static_cast<uint16_t>(ack - 1));
    if (newest.sends == 1) Measure(c, static_cast<int32_t>(now - newest.sent_ms));
    c.oldest = ack;
    // Taken already: a resend from the oldest skips them.
    if (RecordsFrom(c.send_from, c.oldest) > 0) c.send_from = c.oldest;
}

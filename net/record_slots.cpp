/*
 * Tallies and logs the copies that CopyIntoSlot turns away as too big.
 */
#include "net/record_slots.h"

#include "platform/platform.h"

uint32_t net_slot_refusals = 0;

void NoteSlotRefusal(const char* slot, uint32_t size, size_t room) {
    ++net_slot_refusals;
    // The casts match %u, as size_t can be wider than unsigned.
    f_log_msg("NET: %u bytes refused by %s of %u bytes", static_cast<unsigned>(size), slot,
              static_cast<unsigned>(room));
}

// Copies of a peer's bytes into fixed slots. Each slot takes its length from
// the table that defines what it holds (a static_assert beside it says so);
// the copy checks all the same, so that a slot and a table that drift apart
// refuse a record, counted and logged, instead of writing past the slot.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies refused since the network started, over all slots (wraps at 32 bits).
extern uint32_t net_slot_refusals;

// Counts the refusal and logs "NET: <size> bytes refused by <slot> of <room> bytes".
void NoteSlotRefusal(const char* slot, uint32_t size, size_t room);

// Copies size bytes into the slot, or refuses them when they do not fit (false).
template <size_t N>
bool CopyIntoSlot(uint8_t (&slot)[N], const uint8_t* bytes, uint32_t size, const char* what) {
    if (size > N) {
        NoteSlotRefusal(what, size, N);
        return false;
    }
    if (size > 0) std::memcpy(slot, bytes, size);
    return true;
}

// Objects by place, for the object pass's queries of what lies near a point,
// and the two caches beside it: the frames' reach and the lowest slot of a
// behaviour.
//
// While UpdateAllObjects runs, every live object is filed by its position in a
// coarse grid, so that the queries for objects near a point (the spring under a
// falling thing, a container in the way, what a shot touches, a swarm bee's
// neighbours, what sets off a charge of TNT) read a few cells instead of the
// whole array. They still test each candidate with their own rule, in slot
// order, and so find what a scan finds.
// The object being updated and every object spawned during its update are
// candidates of every query until that update ends; code that moves any other
// object calls ObjectMoved (slot) for it, and it is a candidate until then too.
#pragma once
#include <climits>
#include <cstdint>

#include "game/behaviours.h"
#include "game/object_array.h"
#include "game/object_motion.h"

void ObjectMoved(int slot);

// A box of 16.16 positions, edges included.
struct ObjectBox {
    int64_t left, top, right, bottom;
};
// A box no query narrows: every slot is a candidate.
constexpr ObjectBox kEverywhere = {INT64_MIN, INT64_MIN, INT64_MAX, INT64_MAX};
// The box reaching reach_x and reach_y from (x, y) either way.
constexpr ObjectBox BoxAround(int32_t x, int32_t y, int64_t reach_x, int64_t reach_y) {
    return {x - reach_x, y - reach_y, x + reach_x, y + reach_y};
}

constexpr int kObjectCandidatesMax = 1024;
struct ObjectCandidates {
    int count;
    uint16_t slots[kObjectCandidatesMax];
};
// Every slot whose object may have its position in the box, in ascending
// order. False when the caller has to scan the whole array: outside the
// object pass, or with more candidates than fit.
bool FindObjectCandidates(const ObjectBox& box, ObjectCandidates* out);

// Calls visit (slot) in ascending order for every slot whose object may lie in
// the box, until it returns true, and returns that slot (0 when none did).
// visit tests each slot with its own rule: it also meets free slots. Where the
// grid cannot answer (outside the object pass, too many candidates, a box
// beyond the 32-bit range, where wrapped differences would match objects
// outside it) every slot below the high water and the capacity is visited.
template <class Visit>
int ForEachObjectNear(const ObjectBox& box, Visit visit) {
    const bool fits =
        box.left >= INT32_MIN && box.right <= INT32_MAX && box.top >= INT32_MIN && box.bottom <= INT32_MAX;
    ObjectCandidates near;
    if (fits && FindObjectCandidates(box, &near)) {
        for (int i = 0; i < near.count; ++i) {
            const int s = near.slots[i];
            if (s >= object_high_water || s >= object_capacity) break;
            if (visit(s)) return s;
        }
        return 0;
    }
    for (int s = 1; s < object_high_water && s < object_capacity; ++s)
        if (visit(s)) return s;
    return 0;
}

// --- The frames' reach (game/frame_reach.cpp) ---------------------------------------------

// How far the loaded frames reach from their object's position, in pixels: the
// box of every frame with a mask, as the overlap test places it mirrored or
// not, lies within [px + left, px + right) x [py + top, py + bottom); and the
// largest width and height of any frame. Null outside the object pass. The
// frames are read again when the number in use changes (sets are added on top
// and taken off the top) and at every level start (AllocateObjectArray); code
// that rewrites frames in place mid-level calls ForgetFrameReach.
struct FrameReach {
    int32_t left, right, top, bottom;
    uint16_t max_width, max_height;
    bool any_box;
    uint32_t frames; // the frames read: numbers 1 to frames - 1
};
const FrameReach* LoadedFrameReach();
void ForgetFrameReach();
// True when the reach alone shows that the two sprites cannot overlap: either
// has no loaded frame, or they lie farther apart than any two frames reach.
inline bool SpritesApart(const FrameReach& reach, const SpriteView& a, const SpriteView& b) {
    // Beyond the frames in use every frame reads as one without a mask.
    if (a.frame < 1 || b.frame < 1 || static_cast<uint32_t>(a.frame) >= reach.frames ||
        static_cast<uint32_t>(b.frame) >= reach.frames || !reach.any_box)
        return true;
    const int32_t dx = a.x / 65536 - b.x / 65536, dy = a.y / 65536 - b.y / 65536;
    return (dx < 0 ? -dx : dx) >= reach.right - reach.left || (dy < 0 ? -dy : dy) >= reach.bottom - reach.top;
}

// --- The lowest slot of a behaviour (game/lowest_slot.cpp) -------------------------------

// The lowest live slot running proc, as a scan from slot 1 finds it; 0 for
// none. Only for behaviours that objects get from their template.
int LowestSlotRunning(Behaviour proc);

// --- The object array's own calls --------------------------------------------------------

void ObjectGridBeginPass();
void ObjectGridEndPass();
void ObjectGridBeginUpdate(int slot);
void ObjectGridEndUpdate(int slot);
void ObjectGridSpawned(int slot);
void ObjectGridRemoved(int slot);
void ClearLowestSlots();
void LowestSlotSpawned(int slot);
// The players CheckObjectPlayerContact tests within one object pass
// (game/object_player_contact.cpp): those active and on this machine when the
// pass starts, as no object makes another player so. Outside a pass every
// record is looked at.
void NoteLocalPlayersForPass();
void ForgetLocalPlayersForPass();
// Asks the processor for the event word of a tile ahead of its use
// (game/event_map.cpp); it changes nothing.
void PrefetchEventWord(int column, int row);
// The same for the pointer to a row of the event map, read before any word of it.
void PrefetchEventRow(int row);

// For the tests that prove the queries: false makes every query scan the whole
// array; with a check set, the pass reports every live object whose filed
// position differs from its real one after each update (a move not told), and
// every lowest slot the cache answers wrongly.
extern bool object_grid_enabled;
extern void (*object_grid_check)(const char* problem, int slot, int updated_slot);

// Objects by place, for the object pass's queries of what lies near a point.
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
#include <cstdint>

#include "game/behaviours.h"

struct SpriteView;

void ObjectMoved(int slot);

constexpr int kObjectCandidatesMax = 1024;
struct ObjectCandidates {
    int count;
    uint16_t slots[kObjectCandidatesMax];
};
// Every slot whose object may have its position in the box (16.16, edges
// included), in ascending order. False when the caller has to scan the whole
// array: outside the object pass, or with more candidates than fit.
bool FindObjectCandidates(int64_t left, int64_t top, int64_t right, int64_t bottom, ObjectCandidates* out);
// True when the box lies in the 32-bit range: a rule that compares wrapped
// differences only matches what the box holds then.
bool ObjectBoxFitsInt32(int64_t left, int64_t right);

// How far the loaded frames reach from their object's position, in pixels: the
// box of every frame with a mask, as the overlap test places it mirrored or
// not, lies within [px + left, px + right) x [py + top, py + bottom); and the
// largest width and height of any frame. Null outside the object pass. The
// frames are read again when the number in use changes (sets are added on top
// and taken off the top) and at every level start (AllocateObjectArray); code
// that rewrites frames in place mid-level calls ObjectGridForgetFrames.
struct FrameReach {
    int32_t left, right, top, bottom;
    uint16_t max_width, max_height;
    bool any_box;
};
const FrameReach* LoadedFrameReach();
void ObjectGridForgetFrames();
// The screen box in which the overlap test places the sprite; false when its
// frame has no mask or size, so that it overlaps nothing.
bool SpriteBox(const SpriteView& v, int32_t* left, int32_t* top, int32_t* width, int32_t* height);

// The lowest live slot running proc, as a scan from slot 1 finds it; 0 for
// none. Only for behaviours that objects get from their template.
int LowestSlotRunning(Behaviour proc);

// The object array's own calls.
void ObjectGridBeginPass();
void ObjectGridEndPass();
void ObjectGridBeginUpdate(int slot);
void ObjectGridEndUpdate(int slot);
void ObjectGridSpawned(int slot);
void ObjectGridRemoved(int slot);

// For the tests that prove the queries: false makes every query scan the whole
// array; with a check set, the pass reports every live object whose filed
// position differs from its real one after each update (a move not told).
extern bool object_grid_enabled;
extern void (*object_grid_check)(const char* problem, int slot, int updated_slot);

// Objects by place: while the object pass runs, every live object is filed in
// a coarse grid by its position, so that the queries for objects near a point
// read a few cells instead of the whole array. The grid only narrows the
// slots to look at: every query still tests each candidate with its own rule,
// in slot order, so it finds what a scan of the whole array finds.
//
// What keeps the filing true: every slot's filing is brought up to date with
// its object at the start of every pass (whatever loads, net changes or
// player moves did between passes), the
// object being updated and every object spawned or moved during its update
// are candidates of every query until that update ends, and then they are
// filed again.
#include <algorithm>
#include <climits>
#include <vector>

#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_grid.h"
#include "game/object_grid_internal.h"

bool object_grid_enabled = true;
void (*object_grid_check)(const char* problem, int slot, int updated_slot) = nullptr;

namespace {

constexpr int kCellShift = 22;             // 64 px cells
constexpr int64_t kMargin = 1024 * 65536;  // filed beyond the level on every side
constexpr int32_t kMaxCellsPerAxis = 1024; // 32-bit positions never need more
constexpr int kDirtyMax = 256;

// Where a slot is filed: what a query's walk down a cell reads of it lies together.
struct Filing {
    int32_t x, y;       // the position it was filed at
    int32_t next, prev; // in its cell's list, 0 = none
    int32_t cell;       // -1 = not filed
};

struct Grid {
    bool live = false;
    GameObject* array = nullptr;
    int32_t capacity = 0;
    int32_t cols = 0, rows = 0;
    int32_t col_base = 0, row_base = 0; // cell number (position >> kCellShift) of column and row 0
    std::vector<int32_t> head;          // first slot filed in each cell, 0 = none
    std::vector<Filing> slot;           // per slot
    int32_t filed_limit = 1;            // every slot filed lies below it
    int32_t current = 0;
    std::vector<uint32_t> dirty_stamp;  // per slot: the update it was last marked in
    uint32_t stamp = 1;
    int32_t dirty[kDirtyMax];
    int dirty_count = 0;
    bool dirty_overflow = false;
};

Grid grid;

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int32_t ColumnOf(int32_t x) { return std::clamp((x >> kCellShift) - grid.col_base, 0, grid.cols - 1); }
int32_t RowOf(int32_t y) { return std::clamp((y >> kCellShift) - grid.row_base, 0, grid.rows - 1); }

void Unfile(int32_t s) {
    Filing& f = grid.slot[s];
    const int32_t c = f.cell;
    if (c < 0) return;
    const int32_t p = f.prev, n = f.next;
    if (p) grid.slot[p].next = n;
    else grid.head[c] = n;
    if (n) grid.slot[n].prev = p;
    f.cell = -1;
}

void FileAt(int32_t s, int32_t c) {
    Filing& f = grid.slot[s];
    const int32_t n = grid.head[c];
    f.next = n;
    f.prev = 0;
    if (n) grid.slot[n].prev = s;
    grid.head[c] = s;
    f.cell = c;
    if (s >= grid.filed_limit) grid.filed_limit = s + 1;
}

// Files the slot where its object is now; a freed slot is taken out.
void Refile(int32_t s) {
    const GameObject& o = grid.array[s];
    if (o.proc == Behaviour::None) {
        Unfile(s);
        return;
    }
    // Most objects are where they were filed: their cell is the same.
    if (grid.slot[s].cell >= 0 && grid.slot[s].x == o.x && grid.slot[s].y == o.y) return;
    const int32_t c = RowOf(o.y) * grid.cols + ColumnOf(o.x);
    if (c != grid.slot[s].cell) {
        Unfile(s);
        FileAt(s, c);
    }
    grid.slot[s].x = o.x;
    grid.slot[s].y = o.y;
}

// The cells cover the level and a margin; anything beyond is filed in the edge
// cells, which the clamped lookups of a query reach as well. A grid of another
// shape, or for another array, is emptied.
void SizeCells() {
    const int64_t max_x = std::max<int64_t>(level_state.level_max_x, 0);
    const int64_t max_y = std::max<int64_t>(level_state.level_max_y, 0);
    const int32_t col_base = static_cast<int32_t>(-kMargin >> kCellShift);
    const int32_t row_base = col_base;
    const int32_t cols = static_cast<int32_t>(std::min<int64_t>(((max_x + kMargin) >> kCellShift) - col_base + 1, kMaxCellsPerAxis));
    const int32_t rows = static_cast<int32_t>(std::min<int64_t>(((max_y + kMargin) >> kCellShift) - row_base + 1, kMaxCellsPerAxis));
    const bool same = grid.array == objects && grid.capacity == object_capacity && grid.cols == cols &&
                      grid.rows == rows && grid.col_base == col_base && grid.row_base == row_base;
    if (same) return;
    grid.array = objects;
    grid.capacity = object_capacity;
    grid.cols = cols;
    grid.rows = rows;
    grid.col_base = col_base;
    grid.row_base = row_base;
    grid.head.assign(static_cast<size_t>(cols) * static_cast<size_t>(rows), 0);
    const size_t slots = static_cast<size_t>(object_capacity);
    grid.slot.assign(slots, Filing{0, 0, 0, 0, -1});
    grid.dirty_stamp.assign(slots, 0);
    grid.filed_limit = 1;
}

// Files every live slot where its object is now and takes every other one
// out. The filing left from the last pass is brought up to date, not built
// anew: most objects have not left their cell since (the queries sort what
// they find, so the order within a cell does not count).
void Rebuild() {
    SizeCells();
    const int32_t high = std::min(object_high_water, object_capacity);
    for (int32_t s = 1; s < high; ++s) Refile(s);
    for (int32_t s = std::max(high, 1); s < grid.filed_limit; ++s) Unfile(s);
    grid.filed_limit = std::max(high, 1);
}

bool Usable() { return grid.live && grid.array == objects && grid.capacity == object_capacity && !grid.dirty_overflow; }

// The tests' proof of the filing: every live object whose filed position is
// not its own after an update was moved without a word to the grid.
void CheckFiling(int updated_slot) {
    for (int32_t s = 1; s < object_high_water && s < object_capacity; ++s) {
        const GameObject& o = objects[s];
        if (o.proc == Behaviour::None) continue;
        if (grid.slot[s].cell < 0 || grid.slot[s].x != o.x || grid.slot[s].y != o.y) {
            object_grid_check("moved while another object was updated", s, updated_slot);
            Refile(s);
        }
    }
}

} // namespace

void ObjectGridBeginPass() {
    grid.live = false;
    if (!object_grid_enabled || !objects || object_capacity < 2 || object_capacity > 65535) return;
    Rebuild();
    grid.current = 0;
    grid.dirty_count = 0;
    grid.dirty_overflow = false;
    grid.live = true;
}

void ObjectGridEndPass() { grid.live = false; }

void ObjectGridBeginUpdate(int slot) {
    if (grid.live) grid.current = slot;
}

void ObjectGridEndUpdate(int slot) {
    if (!grid.live || grid.array != objects || grid.capacity != object_capacity) return;
    if (grid.dirty_overflow) {
        Rebuild();
        grid.dirty_overflow = false;
    } else {
        Refile(slot);
        for (int i = 0; i < grid.dirty_count; ++i) Refile(grid.dirty[i]);
    }
    grid.dirty_count = 0;
    if (++grid.stamp == 0) {
        std::fill(grid.dirty_stamp.begin(), grid.dirty_stamp.end(), 0);
        grid.stamp = 1;
    }
    grid.current = 0;
    if (object_grid_check) CheckFiling(slot);
}

void ObjectGridSpawned(int slot) {
    if (!grid.live || slot < 1 || slot >= grid.capacity || grid.array != objects) return;
    Refile(slot);
    ObjectMoved(slot);
}

void ObjectGridRemoved(int slot) {
    if (!grid.live || slot < 1 || slot >= grid.capacity || grid.array != objects) return;
    Unfile(slot);
}

void ObjectMoved(int slot) {
    if (!grid.live || slot < 1 || slot >= grid.capacity) return;
    if (grid.dirty_stamp[slot] == grid.stamp) return;
    grid.dirty_stamp[slot] = grid.stamp;
    if (grid.dirty_count == kDirtyMax) {
        grid.dirty_overflow = true;
        return;
    }
    grid.dirty[grid.dirty_count++] = slot;
}

bool FindObjectCandidates(const ObjectBox& box, ObjectCandidates* out) {
    out->count = 0;
    if (!Usable()) return false;
    if (box.left > box.right || box.top > box.bottom) return true;
    const int32_t c0 = ColumnOf(Clamp32(box.left)), c1 = ColumnOf(Clamp32(box.right));
    const int32_t r0 = RowOf(Clamp32(box.top)), r1 = RowOf(Clamp32(box.bottom));
    int n = 0;
    uint16_t* slots = out->slots;
    for (int32_t r = r0; r <= r1; ++r) {
        const int32_t* heads = grid.head.data() + static_cast<size_t>(r) * static_cast<size_t>(grid.cols);
        for (int32_t c = c0; c <= c1; ++c)
            for (int32_t s = heads[c]; s; s = grid.slot[s].next) {
                // A filed position is the object's own (the ones that may have
                // moved since are added below), so one outside the box is not a
                // candidate: the query's own test need not read its record.
                const Filing& f = grid.slot[s];
                if (f.x < box.left || f.x > box.right || f.y < box.top || f.y > box.bottom) continue;
                if (n == kObjectCandidatesMax) return false;
                slots[n++] = static_cast<uint16_t>(s);
            }
    }
    if (n + 1 + grid.dirty_count > kObjectCandidatesMax) return false;
    if (grid.current) slots[n++] = static_cast<uint16_t>(grid.current);
    for (int i = 0; i < grid.dirty_count; ++i) slots[n++] = static_cast<uint16_t>(grid.dirty[i]);
    std::sort(slots, slots + n);
    out->count = static_cast<int>(std::unique(slots, slots + n) - slots);
    return true;
}

bool ObjectGridLive() { return grid.live; }
bool ObjectGridUsable() { return Usable(); }
int ObjectGridCurrentSlot() { return grid.current; }

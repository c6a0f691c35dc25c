// How far the loaded frames reach from their object's position: the bounds
// of a query for what a sprite may touch.
#include <algorithm>
#include <climits>

#include "game/anim_frames.h"
#include "game/object_grid.h"
#include "game/object_grid_internal.h"
#include "resources/resources.h"

namespace {

// Read again when the frames in use change (sets are only ever added on top
// or taken off the top) and at every level start.
struct Reach {
    FrameReach reach{};
    bool known = false;
    uint32_t frames = 0;
    AnimFrame last{};
};

Reach cached;

bool SameFrame(const AnimFrame& a, const AnimFrame& b) {
    return a.width == b.width && a.height == b.height && a.hot_x == b.hot_x && a.hot_y == b.hot_y &&
           a.mask == b.mask;
}

constexpr AnimFrame kNoLastFrame{};

// Out of line: the check every caller makes stays short.
[[gnu::noinline, gnu::cold]] void ComputeFrameReach(uint32_t count, const AnimFrame& last) {
    FrameReach r{};
    r.left = r.top = INT32_MAX;
    r.right = r.bottom = INT32_MIN;
    for (uint32_t n = 1; n < count; ++n) {
        const AnimFrame& f = frame_table[n];
        r.max_width = std::max(r.max_width, f.width);
        r.max_height = std::max(r.max_height, f.height);
        if (!f.mask || f.width == 0 || f.height == 0) continue;
        // Unmirrored the box runs from hot x over the width; mirrored it ends at 1 - hot x.
        r.left = std::min({r.left, int32_t{f.hot_x}, -f.hot_x - f.width + 1});
        r.right = std::max({r.right, f.hot_x + f.width, -f.hot_x + 1});
        r.top = std::min(r.top, int32_t{f.hot_y});
        r.bottom = std::max(r.bottom, f.hot_y + f.height);
        r.any_box = true;
    }
    r.frames = count;
    cached.reach = r;
    cached.known = true;
    cached.frames = count;
    cached.last = last;
}

} // namespace

const FrameReach* LoadedFrameReach() {
    if (!ObjectGridLive()) return nullptr;
    const uint32_t count = std::min(frames_in_use, kFrameSlots);
    const AnimFrame& last = count > 1 ? frame_table[count - 1] : kNoLastFrame;
    if (!cached.known || cached.frames != count || !SameFrame(cached.last, last)) ComputeFrameReach(count, last);
    return &cached.reach;
}

void ForgetFrameReach() { cached.known = false; }

// The pixel-exact overlap of two sprites' masks, behind every contact test.
#include <algorithm>

#include "game/anim_frames.h"
#include "game/object_grid.h"
#include "game/object_motion.h"
#include "resources/resources.h"

namespace {

constexpr int kEnough = 8; // callers need no more than 8 common pixels

struct Placed {
    const AnimFrame* frame;
    int32_t left, top;
    bool mirrored;
};

// Where the frame lies on the screen, as the sprite drawing places it: an
// unmirrored frame's column k at x + hot x + k, a mirrored one's at x - hot x - k.
bool Place(const SpriteView& v, Placed* p) {
    if (v.frame < 1 || v.frame >= static_cast<int32_t>(kFrameSlots)) return false;
    const AnimFrame& f = FrameRecord(v.frame);
    if (!f.mask || f.width == 0 || f.height == 0) return false;
    const int32_t px = v.x / 65536, py = v.y / 65536;
    p->frame = &f;
    p->mirrored = v.direction < 0;
    p->left = p->mirrored ? px - f.hot_x - f.width + 1 : px + f.hot_x;
    p->top = py + f.hot_y;
    return true;
}

// The mask bit at screen column sx of row r of the frame.
int Bit(const Placed& p, int32_t sx, int32_t r) {
    const int32_t w = p.frame->width;
    const int32_t column = p.mirrored ? p.left + w - 1 - sx : sx - p.left;
    const uint32_t index = static_cast<uint32_t>(r) * static_cast<uint32_t>(w) + static_cast<uint32_t>(column);
    return (p.frame->mask[index >> 3] >> (index & 7)) & 1;
}

} // namespace

bool SpriteBox(const SpriteView& v, int32_t* left, int32_t* top, int32_t* width, int32_t* height) {
    Placed p;
    if (!Place(v, &p)) return false;
    *left = p.left;
    *top = p.top;
    *width = p.frame->width;
    *height = p.frame->height;
    return true;
}

int SpritesOverlap(const SpriteView& a, const SpriteView& b) {
    // Within the object pass most tests of a full array end here, without a frame read.
    if (const FrameReach* reach = LoadedFrameReach(); reach && SpritesApart(*reach, a, b)) return 0;
    Placed pa, pb;
    if (!Place(a, &pa) || !Place(b, &pb)) return 0;
    const int32_t x0 = std::max(pa.left, pb.left);
    const int32_t x1 = std::min(pa.left + pa.frame->width, pb.left + pb.frame->width);
    const int32_t y0 = std::max(pa.top, pb.top);
    const int32_t y1 = std::min(pa.top + pa.frame->height, pb.top + pb.frame->height);
    if (x0 >= x1 || y0 >= y1) return 0;
    int count = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            if (Bit(pa, x, y - pa.top) && Bit(pb, x, y - pb.top) && ++count == kEnough) return kEnough;
    return count;
}

// The glowing chain of circles along a player's last positions.
#include <algorithm>
#include <cstdint>

#include "platform/display/display.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/player_trail.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"

// Brightens or tints the pixels under a circle's outline in place, so overlapping circles build
// up. One tracer walks the outline and hands each pixel address to a rule: a palette remap for
// 8-bit targets, two byte-indexed tables for 16-bit ones. The tables depend on pixel_format, so
// BuildTrailGlowTables must run before the first 16-bit circle and again after a format change;
// unbuilt, they turn pixels black.
uint16_t trail_glow_low[256];
uint8_t trail_glow_high[256];

namespace {

uint32_t AddToField(uint32_t p, uint32_t mask, uint32_t shift, uint32_t amount) {
    // Clamping to the mask stops a full field from spilling into its neighbour: with mask 31 and
    // shift 0, 30 + 3 gives 31.
    const uint32_t field = (p & mask) + (amount << shift);
    return (p & ~mask) | std::min(field, mask);
}

uint32_t Glow(uint32_t p) {
    const PixelFormat16& f = pixel_format;
    p = AddToField(p, f.red_mask, f.red_shift, 1);
    p = AddToField(p, f.green_mask, f.green_shift, 2);
    return AddToField(p, f.blue_mask, f.blue_shift, 3);
}

// Calls rule(pixel address) for the eight points of each step of the outline;
// a point two octants share is treated twice. The view's last row is never touched.
template <typename Rule>
void TraceCircle(int32_t cx, int32_t cy, int32_t r, Rule rule) {
    const RenderTarget& t = render_target;
    if (!t.pixels) return;
    // Widened to 64 bits so that extreme centres cannot overflow the sums.
    if (static_cast<int64_t>(cx) + r < 0 || static_cast<int64_t>(cx) - r >= t.wSrc ||
        static_cast<int64_t>(cy) + r < 0 || static_cast<int64_t>(cy) - r >= t.hSrc)
        return;
    auto point = [&](int64_t px, int64_t py) {
        if (py < 0 || py > t.hSrc - 2 || px < 0 || px >= t.wSrc) return;
        rule(t.pixels + py * t.pitch + (px << pixel_shift));
    };
    int32_t x = 0, y = r, err = 0;
    while (x <= y) {
        point(int64_t{cx} + x, int64_t{cy} + y);
        point(int64_t{cx} - x, int64_t{cy} + y);
        point(int64_t{cx} + x, int64_t{cy} - y);
        point(int64_t{cx} - x, int64_t{cy} - y);
        point(int64_t{cx} + y, int64_t{cy} + x);
        point(int64_t{cx} - y, int64_t{cy} + x);
        point(int64_t{cx} + y, int64_t{cy} - x);
        point(int64_t{cx} - y, int64_t{cy} - x);
        // Integer stepping without a square root: r = 3 visits (0,3), (1,3), (2,2). A negative r
        // draws nothing; r = 0 hits the centre eight times.
        err += 2 * x + 1;
        if (err > r) {
            err -= 2 * y + 2;
            --y;
        }
        ++x;
    }
}

} // namespace

void BuildTrailGlowTables() {
    for (uint32_t i = 0; i < 256; ++i) {
        // A raised field can reach past bit 7, hence the 16-bit entry.
        trail_glow_low[i] = static_cast<uint16_t>(Glow(i));
        trail_glow_high[i] = static_cast<uint8_t>(Glow(i << 8) >> 8);
    }
}

// tint_row needs 256 entries, as any pixel value may index it.
void DrawTrailCircle8(int32_t cx, int32_t cy, int32_t r, const uint8_t* tint_row) {
    TraceCircle(cx, cy, r, [&](uint8_t* p) { *p = tint_row[*p]; });
}

void DrawTrailCircle16(int32_t cx, int32_t cy, int32_t r) {
    TraceCircle(cx, cy, r, [](uint8_t* p) {
        uint16_t* q = reinterpret_cast<uint16_t*>(p);
        *q = static_cast<uint16_t>((trail_glow_high[*q >> 8] << 8) + trail_glow_low[*q & 255]);
    });
}


// The glowing chain of circles along a player's last positions.
#include <algorithm>
#include <cstdint>

#include "game/game.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"

uint16_t trail_glow_low[256];
uint8_t trail_glow_high[256];

namespace {

uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

uint32_t AddToField(uint32_t p, uint32_t mask, uint32_t shift, uint32_t amount) {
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
        err += 2 * x + 1;
        if (err > r) {
            err -= 2 * y + 2;
            --y;
        }
        ++x;
    }
}

bool AcceleratedRoad() {
    return display_accelerated && hardware_acceleration_setting && active_mode_request.exclusive == 1;
}

} // namespace

void BuildTrailGlowTables() {
    for (uint32_t i = 0; i < 256; ++i) {
        trail_glow_low[i] = static_cast<uint16_t>(Glow(i));
        trail_glow_high[i] = static_cast<uint8_t>(Glow(i << 8) >> 8);
    }
}

void DrawTrailCircle8(int32_t cx, int32_t cy, int32_t r, const uint8_t* tint_row) {
    TraceCircle(cx, cy, r, [&](uint8_t* p) { *p = tint_row[*p]; });
}

void DrawTrailCircle16(int32_t cx, int32_t cy, int32_t r) {
    TraceCircle(cx, cy, r, [](uint8_t* p) {
        uint16_t* q = reinterpret_cast<uint16_t*>(p);
        *q = static_cast<uint16_t>((trail_glow_high[*q >> 8] << 8) + trail_glow_low[*q & 255]);
    });
}

void DrawPlayerTrail(int32_t view, int32_t player) {
    if (view < 0 || view >= kMaxPlayers || player < 0 || player >= kMaxPlayers) return;
    const int32_t T = game_ticks;
    const bool wide = bits_per_pixel == 16;
    const uint8_t* tint_row = nullptr;
    if (wide) {
        BuildTrailGlowTables();
    } else {
        // Once every 64 ticks the pulse reaches one row past the table; it keeps the last row.
        const int32_t row = 12 + (sine_table[(16 * T + 256) & 1023] >> 14);
        tint_row = cyan_tint_table[std::clamp(row, 0, 15)];
    }
    const int32_t a = AcceleratedRoad() ? 1 : 0;
    const int32_t l = low_detail_option ? 1 : 0;
    const int32_t s = 1 + a + l;
    const Player& mover = players[player];
    const Player& viewer = players[view];
    const int32_t n_speed = static_cast<int32_t>((Magnitude(mover.speed_x) >> 17) + (Magnitude(mover.speed_y) >> 17)) - a - l;
    const int32_t w = sine_table[(16 * T) & 1023] / 8192;

    int32_t e = 11;
    bool have_previous = false;
    int32_t qx = 0, qy = 0;
    for (int32_t k = 21; k > 0; k -= s, e += s) {
        const uint32_t entry = position_history[player][(T - k) & 63];
        const int32_t px = WrapSub(static_cast<int32_t>(entry << 16), viewer.camera_x);
        const int32_t py = WrapSub(static_cast<int32_t>(entry & 0xFFFF0000u), viewer.camera_y);
        if (have_previous) {
            const int32_t r = e + w;
            int32_t dx = WrapSub(px, qx), dy = WrapSub(py, qy);
            int32_t count = 1;
            if (n_speed > 1) {
                count = std::min(n_speed, 6);
                dx /= count;
                dy /= count;
            }
            for (int32_t j = 0; j < count; ++j) {
                if (wide)
                    DrawTrailCircle16(qx >> 16, qy >> 16, r);
                else
                    DrawTrailCircle8(qx >> 16, qy >> 16, r, tint_row);
                qx = WrapAdd(qx, dx);
                qy = WrapAdd(qy, dy);
            }
        } else {
            qx = px;
            qy = py;
        }
        // A point exactly on the view's left edge reads as "no point yet".
        have_previous = qx != 0;
    }
}

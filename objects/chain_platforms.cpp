// Platforms and spike balls hung on a chain from a fixed pivot: turning,
// swinging or hanging as a pendulum, with the chain drawn link by link. The
// turning angle comes from game_ticks, so every machine shows it alike.
#include "game/anim_frames.h"
#include "game/event_map.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "objects/machinery.h"
#include "objects/objects.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/resources.h"

namespace {

constexpr int32_t kPlatformRider = 2;
constexpr int32_t kFrozenCommand = 16;

struct ChainParams {
    int32_t quarter, speed, links;
    bool swing, shaded;
};

ChainParams Params(const GameObject& o) {
    const int c = o.origin_x >> 21, r = o.origin_y >> 21;
    return {GetEventParam(c, r, 0, 2), GetEventParam(c, r, 2, -6), GetEventParam(c, r, 8, 4),
            GetEventParam(c, r, 12, 1) != 0, GetEventParam(c, r, 13, 1) != 0};
}

int32_t Sin(int32_t angle) { return sine_table[static_cast<uint32_t>(angle) & 1023]; }
int32_t Cos(int32_t angle) { return sine_table[(static_cast<uint32_t>(angle) + 256) & 1023]; }

// A 16.16 distance along a sine-table direction.
int32_t Along(int32_t distance, int32_t sine) { return static_cast<int32_t>((int64_t{distance} * sine) >> 16); }

int32_t LinkFrame(const GameObject& o) { return FirstFrameOfAnim(o.kill_anim); }
// A link is its frame's width less one pixel long.
int32_t LinkLength(const GameObject& o) { return WrapMul(FrameRecord(LinkFrame(o)).width - 1, kPx); }

struct Point {
    int32_t x, y;
};
Point LinkAt(const GameObject& o, int32_t k, int32_t angle) {
    const int32_t m = WrapMul(LinkLength(o), k);
    return {WrapAdd(o.origin_x, Along(m, Sin(angle))), WrapAdd(o.origin_y, Along(m, Cos(angle)))};
}
// Link k bends behind a fast turn by its distance from the platform.
int32_t LinkAngle(const GameObject& o, int32_t angle, int32_t k) {
    return WrapAdd(angle, WrapMul(WrapSub(o.aux3, k), o.aux6));
}

void Pendulum(GameObject& o) {
    const int32_t a = o.counter & 262143;
    int32_t dev = a / 256 < 511 ? a / 256 : a / 256 - 1024;
    int32_t v = o.aux4;
    if (v >= 33 && dev > 0) dev += 32;
    if (v < -32 && dev < 0) dev -= 32;
    v = WrapSub(v, dev);
    if (v < -3072) v = -3072;
    if (v > 3072) v = 3072;
    o.aux6 = v / 256;
    if ((a < 256 || a >= 261889) && v > -32 && v < 32) {
        v = 0;
        o.counter = 0;
    }
    o.aux4 = v;
    o.counter = WrapAdd(o.counter, v);
    o.aux5 = o.counter / 256;
}

// The chain from the pivot outward, then the platform at its end; the
// platform's speed is this tick's move, so riders move with it.
void DrawChainAndPlatform(int slot, int32_t angle) {
    GameObject& o = objects[slot];
    const int32_t link = LinkFrame(o);
    const int32_t command = o.freeze ? kFrozenCommand : 0;
    for (int32_t k = 0; k < o.aux3; ++k) {
        const Point p = LinkAt(o, k, LinkAngle(o, angle, k));
        SubmitSprite(p.x, p.y, 3, 1, command, 0, link);
    }
    const Point end = LinkAt(o, o.aux3, angle);
    o.speed_x = WrapSub(end.x, o.x);
    o.speed_y = WrapSub(end.y, o.y);
    o.x = end.x;
    o.y = end.y;
    SubmitObjectSprite(slot);
}

void CarryRiders(int slot) {
    GameObject& o = objects[slot];
    const int32_t w = FrameRecord(o.frame).width / 2;
    for (Player& p : players) {
        if (!p.active) continue;
        const int32_t g = WrapSub(p.x, o.x) >> 16, f = WrapSub(p.y, o.y) >> 16;
        const bool across = g > -w && g < w;
        if (p.platform != slot) {
            // A player rising faster than the platform passes through it.
            if (!across || f < -27 || f > -21 || p.speed_y <= WrapSub(o.speed_y, kPx)) continue;
            p.platform = slot;
            p.platform_dx = WrapSub(p.x, o.x);
            p.platform_kind = kPlatformRider;
        } else if (!across || f < -27 || f > -1) {
            p.platform = 0;
            p.platform_kind = 0;
            continue;
        }
        p.stomp_phase = 120;
        p.platform_dy = -24 * kPx;
        p.platform_speed_x = 0;
        p.platform_speed_y = 0;
    }
}

// Destroyed: the links fall as debris and the platform itself becomes debris.
void BreakChain(int slot) {
    ReleaseRiders(slot);
    GameObject& o = objects[slot];
    const int32_t link = LinkFrame(o);
    for (int32_t k = 0; k < o.aux3; ++k) {
        const int32_t angle = LinkAngle(o, o.aux5, k);
        const Point p = LinkAt(o, k, angle);
        SubmitSprite(p.x, p.y, 3, 1, 0, 0, link);
        const int piece = SpawnObject(p.x, p.y, object_type::SHARD, slot);
        if (!piece) continue;
        GameObject& d = objects[piece];
        d.anim = o.kill_anim;
        d.state = STATE_ACTIVATED;
        d.speed_x = (static_cast<uint32_t>(angle) & 1023) < 513 ? -8192 : 8192;
    }
    GameObject& again = objects[slot];
    const Point end = LinkAt(again, again.aux3, again.aux5);
    again.x = end.x;
    again.y = end.y;
    again.speed_x = again.speed_y = 0;
    SubmitObjectSprite(slot);
    again.kind = CLASS_EFFECT;
    again.hit_mode = 3;
    again.energy = 10;
    again.state = STATE_ACTIVATED;
    again.proc = Behaviour::ShardBehaviour;
}

} // namespace

void PlatformBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_KILL: BreakChain(slot); return;
    case STATE_DEACTIVATE:
        ReleaseRiders(slot);
        DeactivateObject(slot);
        return;
    default: break;
    }

    int32_t angle = o.aux5;
    switch (o.state) {
    case STATE_START: {
        const ChainParams c = Params(o);
        o.aux2 = c.speed;
        o.aux3 = c.links;
        SetObjectFrame(o);
        if (c.speed) {
            if (c.swing) o.aux4 = 1;
            o.aux6 = o.aux2;
            o.aux1 = c.quarter * 256;
            o.counter = game_ticks;
            // The angle follows the global tick count: in step on every machine.
            o.aux5 = WrapAdd(o.aux1, WrapMul(o.aux2, game_ticks));
            o.state = STATE_ACTIVATED;
        } else {
            o.aux5 = 0;
            o.counter = 0;
            o.state = STATE_PENDULUM;
        }
        angle = o.aux5;
        break;
    }
    case STATE_ACTIVATED:
        // Drawn at the angle from before this tick's step.
        if (o.aux4 & 1) angle = 1024 + Sin(o.aux5) / 256;
        o.counter = WrapAdd(o.counter, 1);
        o.aux6 = o.aux2;
        o.aux5 = WrapAdd(o.aux1, WrapMul(o.aux2, o.counter));
        break;
    case STATE_PENDULUM:
        Pendulum(o);
        angle = o.aux5;
        break;
    case STATE_FREEZE:
        if (o.freeze) {
            if (o.freeze == 1) {
                if (o.aux2 != 0) {
                    o.state = Params(o).swing ? STATE_STILL : STATE_ACTIVATED;
                } else {
                    o.state = STATE_PENDULUM;
                    o.aux5 = o.counter / 256;
                    angle = o.aux5;
                }
            }
            --o.freeze;
        }
        break;
    default: break;
    }

    DrawChainAndPlatform(slot, angle);
    if (o.type != object_type::SPIKE_BALL) CarryRiders(slot);
}

void SpikeBall3DBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: {
        const ChainParams c = Params(o);
        o.aux6 = c.speed;
        o.aux3 = c.links;
        SetObjectFrame(o);
        o.aux4 = (c.swing ? 1 : 0) | (c.shaded ? 2 : 0);
        o.state = STATE_ACTIVATED;
        o.counter = game_ticks;
        o.aux1 = c.quarter * 256;
        o.aux5 = WrapAdd(o.aux1, WrapMul(o.counter, o.aux6));
        break;
    }
    case STATE_ACTIVATED:
        o.counter = WrapAdd(o.counter, 1);
        o.aux5 = WrapAdd(o.aux5, o.aux6);
        break;
    case STATE_KILL: KillObject(slot); return;
    case STATE_DEACTIVATE: DeactivateObject(slot); return;
    case STATE_FREEZE:
        o.freeze = 0;
        o.state = Params(o).swing ? STATE_STILL : STATE_ACTIVATED;
        break;
    default: break;
    }

    // The chain turns in depth: near points are drawn larger and lower.
    int32_t d = o.aux5 & 1023;
    if (o.aux4 & 1) d = 1024 + Sin(d) / 256;
    const int32_t sn = Sin(d), cs = Cos(d);
    const int32_t link_length = FrameRecord(LinkFrame(o)).width - 1;
    const bool shaded = (o.aux4 & 2) != 0;
    auto point = [&](int32_t k, int32_t* y, int32_t* s) {
        const int64_t m = int64_t{link_length} * k;
        const int64_t z = (m * sn + 0x8000) >> 16;
        // A chain longer than 128 px would reach through the viewer: the scale stays above 0.
        *s = static_cast<int32_t>(128 + z < 1 ? 1 : 128 + z);
        *y = WrapAdd(o.origin_y, static_cast<int32_t>(m * cs * 128 / *s));
    };
    auto draw = [&](int32_t k, int32_t layer, int32_t frame) {
        int32_t y, s;
        point(k, &y, &s);
        SubmitObjectStateSprite(slot, o.origin_x, y, layer, 0, s / 2, frame, shaded ? (256 - s) / 4 : 0);
    };
    const int32_t link = LinkFrame(o), ball = FirstFrameOfAnim(o.anim);
    const int32_t links = o.aux3;
    if ((d & 1023) >= 512) {
        for (int32_t k = 0; k < links; ++k) draw(k, 2, link);
        draw(links, 2, ball);
    } else {
        draw(links, 3, ball);
        for (int32_t k = links - 1; k >= 0; --k) draw(k, 3, link);
    }
    int32_t y, s;
    point(links, &y, &s);
    o.y = y;
    // It touches players only while it passes the screen plane.
    o.frame = s >= 109 && s <= 147 ? ball : 0;
}

// The bridge, a row of planks that sags in a sine curve under the players
// on it and carries them, and the vine, a pendulum the renderer draws from
// its fields and players hang on.
#include "game/anim_frames.h"
#include "game/event_map.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "objects/machinery.h"
#include "objects/objects.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

constexpr int32_t kBridgeRider = 1;
constexpr int kVineCommand = 13;

int32_t Px(int32_t n) { return WrapMul(n, kPx); }

// How many animations the loaded set has: up to the next set loaded after it.
int32_t SetAnimationCount(int set) {
    const uint32_t first = anim_set_first[set];
    if (first == 0) return 0;
    uint32_t end = anims_in_use;
    for (uint32_t s = 0; s < kAnimSetCount; ++s)
        if (anim_set_first[s] > first && anim_set_first[s] < end) end = anim_set_first[s];
    return static_cast<int32_t>(end - first);
}

struct Rider {
    int player;
    int32_t offset;
};

struct BridgeShape {
    const GameObject& o;
    // The depth at an offset: 0 at both anchors, aux2 px in the middle (16.16).
    int32_t Depth(int32_t offset) const {
        return WrapMul(o.aux2, sine_table[static_cast<uint32_t>(WrapMul(offset, 512) / o.aux1) & 0x3FF]);
    }
};

int32_t Lerp(int32_t d1, int32_t d2, int32_t o1, int32_t o2, int32_t at) {
    if (o1 == o2) return d1;
    return static_cast<int32_t>(d1 + (int64_t{at} - o1) * (int64_t{d2} - d1) / (int64_t{o2} - o1));
}

// A quarter-wave index from a share of a stretch; a stretch of no length is its end.
int32_t Share(int32_t part, int32_t whole) { return whole > 0 ? WrapMul(part, 256) / whole : 256; }

void SetUpBridge(GameObject& o) {
    const int c = o.origin_x >> 21, r = o.origin_y >> 21;
    o.state = 12;
    o.aux1 = GetEventParam(c, r, 0, 4) * 32;
    int32_t plank = GetEventParam(c, r, 4, 3);
    // The plank animation comes from level data: one the set lacks is its first.
    if (plank == 7 || plank >= SetAnimationCount(anim_set::BRIDGE)) plank = 0;
    o.anim = static_cast<uint16_t>(anim_set_first[anim_set::BRIDGE] + plank);
    o.aux3 = o.aux1 + 1;
    o.x = WrapSub(o.x, 16 * kPx);
    o.y = WrapSub(o.y, 6 * kPx);
    const int32_t s = GetEventParam(c, r, 7, 4);
    o.aux2 = o.aux1 / (s ? s : 4);
}

} // namespace

void BridgeBehaviour(int slot) {
    GameObject& o = objects[slot];
    if (o.state == 0) {
        SetUpBridge(o);
        return;
    }
    // A bridge of no length has no planks and carries nobody.
    if (o.aux1 <= 0) return;
    const BridgeShape shape{o};

    Rider riders[kMaxPlayers];
    int count = 0;
    for (int i = 0; i < kMaxPlayers; ++i) {
        Player& p = players[i];
        if (!p.active) continue;
        const int32_t off = WrapSub(p.x, o.x) >> 16, b = WrapSub(p.y, o.y) >> 16;
        if (off >= 0 && off <= o.aux1 && b >= -23 && b < o.aux2 && p.speed_y >= -0xFFFF) {
            riders[count++] = {i, off};
        } else if (p.platform == slot) {
            p.platform = 0;
            p.platform_kind = 0;
            p.platform_speed_x = 0;
            p.platform_speed_y = 0;
        }
    }

    int32_t o1 = 0, o2 = 0;
    if (count > 0) {
        o1 = o2 = riders[0].offset;
        for (int i = 1; i < count; ++i) {
            if (riders[i].offset < o1) o1 = riders[i].offset;
            if (riders[i].offset > o2) o2 = riders[i].offset;
        }
    }
    const int32_t d1 = count ? shape.Depth(o1) : 0, d2 = count ? shape.Depth(o2) : 0;
    for (int i = 0; i < count; ++i) {
        Player& p = players[riders[i].player];
        const int32_t v = riders[i].offset;
        const int32_t depth = count > 1 && v > o1 && v < o2 ? Lerp(d1, d2, o1, o2, v) : shape.Depth(v);
        p.y = WrapSub(WrapAdd(o.y, depth), 24 * kPx);
        p.platform = slot;
        p.platform_kind = kBridgeRider;
        p.platform_speed_x = 0;
        p.platform_speed_y = 0;
        if (p.stomp_phase < 50) p.stomp_phase = 50;
    }

    // The planks, one frame after the other, until the length is covered.
    const int32_t frames = AnimFrameCount(o.anim);
    int32_t e = 0;
    for (int32_t i = 0; frames > 0 && e < o.aux1; ++i) {
        const int32_t frame = AnimFrameAt(o.anim, static_cast<uint32_t>(i % frames));
        const AnimFrame& f = FrameRecord(frame);
        if (f.width == 0) break; // an empty frame would never cover the length
        int32_t y = o.y;
        if (count == 1) {
            const int32_t a = e < o1 ? Share(e, o1) : Share(e - o1, o.aux3 - o1) + 256;
            y = WrapAdd(o.y, WrapMul(d1 >> 16, sine_table[a & 0x3FF]));
        } else if (count > 1) {
            if (e < o1)
                y = WrapAdd(o.y, WrapMul(d1 >> 16, sine_table[Share(e, o1) & 0x3FF]));
            else if (e > o2)
                y = WrapAdd(o.y, WrapMul(d2 >> 16, sine_table[(Share(e - o2, o.aux3 - o2) + 256) & 0x3FF]));
            else
                y = WrapAdd(o.y, Lerp(d1, d2, o1, o2, e));
        }
        SubmitSprite(WrapSub(WrapAdd(o.x, Px(e)), Px(f.hot_x)), y, 3, o.direction, 0, 0, frame);
        e += f.width;
    }
    if (count == 0) o.aux3 = e;
}

void VineBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case 0:
        o.aux4 = 0;
        o.aux2 = 128;
        o.aux3 = 0x8000;
        o.state = STATE_ACTIVATED;
        break;
    case STATE_DEACTIVATE: DeactivateObject(slot); return;
    case 1:
        // Just let go of: it cannot be caught again at once.
        o.counter = WrapSub(o.counter, 1);
        if (o.counter < 0) o.state = STATE_ACTIVATED;
        break;
    default: break;
    }

    o.aux4 = o.aux3 > 0 ? WrapSub(o.aux4, 32) : WrapAdd(o.aux4, 32);
    o.aux3 = WrapAdd(o.aux3, o.aux4);
    o.speed_x = o.aux4 < 0 ? -4 * kPx : 4 * kPx;

    const int32_t bend = o.aux3 / 2048;
    const int32_t f = WrapSub(o.aux2, bend < 0 ? -bend : bend);
    o.x = WrapAdd(o.origin_x, WrapMul(o.aux3 / 64, WrapAdd(WrapMul(f, f), 32)));
    const int32_t y = WrapAdd(o.origin_y, Px(f + 20));
    o.speed_y = WrapSub(o.y, y);
    o.y = y;
    // The saved record could carry any length; none would divide by 0.
    o.aux1 = o.aux2 != 0 ? WrapAdd(o.aux3, WrapMul(o.aux2, 256)) / WrapMul(o.aux2, 2) : 128;

    SubmitSpriteCommand(o.origin_x, o.origin_y, 3, kVineCommand, 0, slot);
}

// Rusk's idle scene: a flying thing crosses the top of his view, he shoots it
// down, it bursts and crashes. Placed by the view's size so it fills any view.
#include "game/anim_frames.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "game/weapons.h"
#include "objects/devices.h"
#include "objects/objects.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

constexpr int32_t kApproachTicks = 80;
// The shot sprite needs the 16 ticks between this and kApproachTicks to climb to the flyer, and
// STATE_START divides the climb by the same 16 with its >> 4. Change one and the other must
// follow.
constexpr int32_t kShotTick = 64;

uint32_t Anim(int set, int offset) { return anim_set_first[set] + static_cast<uint32_t>(offset); }

} // namespace

void RuskIdlePropBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: {
        const int32_t w = render_target.wSrc, h = render_target.hSrc;
        o.state = STATE_STILL;
        o.light_intensity = 1;
        o.light_type = LIGHT_GLOW;
        o.anim = static_cast<uint16_t>(Anim(anim_set::RUSK2, 3));
        // The object's origin is the scene's anchor. The flyer starts half a view width right of
        // it and 24000/65536, about 37%, of the view height above it.
        o.x = WrapAdd(o.x, WrapMul(w, 0x8000));
        o.y = WrapSub(o.y, WrapMul(h, 24000));
        // Until the burst speed_y is the shot's climb per tick, not the flyer's own movement. At
        // tick 79 the shot has covered 15/16 of the height.
        o.speed_y = WrapMul(h, 24000) >> 4;
        o.aux1 = 1;
        // A 640-pixel view gives 320 / 80 = 4 pixels per tick to the left, so the flyer is nearly
        // above the origin when it is hit.
        o.speed_x = -(WrapMul(w, 0x8000) / kApproachTicks);
        break;
    }
    case STATE_KILL:
    case STATE_DEACTIVATE: RemoveObject(slot); return;
    default: break;
    }

    o.counter = WrapAdd(o.counter, 1);
    const int32_t t = o.counter;
    if (t < kApproachTicks) {
        o.x = WrapAdd(o.x, o.speed_x);
        if (t % 8 == 0) PlaySoundAt(o.x, o.y, sound_id::COMMON_PREEXPL1, 100, 0);
        // The sound belongs to the shot, so it plays at the origin, where the shot starts, and not
        // at the flyer.
        if (t == kShotTick) PlaySoundAt(o.origin_x, o.origin_y, sound_id::AMMO_GUN3PLOP, 0, 22050);
        if (t >= kShotTick)
            SubmitSprite(o.origin_x, WrapSub(o.origin_y, WrapMul(o.speed_y, t - kShotTick)), 3, 1, 0, 0,
                         FirstFrameOfAnim(Anim(anim_set::AMMO, 21)));
    } else {
        if (t == kApproachTicks) {
            // From here speed_y is the fall speed, so the shot's climb rate must be cleared first.
            o.speed_y = 0;
            o.speed_x /= 4;
            SpawnEffect(o.x, o.y, static_cast<int32_t>(Anim(anim_set::AMMO, 5)));
            PlaySoundAt(o.x, o.y, sound_id::COMMON_EXPL_TNT, 128, 0);
        } else if (t % 4 == 0) {
            SpawnEffect(o.x, o.y, static_cast<int32_t>(Anim(anim_set::AMMO, 72)));
            // One draw in four passes, and only then is a second number drawn, for a volume of 40
            // to 103.
            if ((RandomDraw() & 3) == 1)
                PlaySoundAt(o.x, o.y, sound_id::COMMON_PREEXPL1, 40 + static_cast<int32_t>(RandomDraw() & 63), 0);
        }
        GameObject& p = objects[slot];
        p.y = WrapAdd(p.y, p.speed_y);
        p.speed_y = WrapAdd(p.speed_y, level_state.gravity);
        p.x = WrapAdd(p.x, p.speed_x);
        p.speed_x = WrapSub(p.speed_x, 1024);
        // It lands once; afterwards it falls through.
        if (p.aux1 == 1 && IsSolidAt(p.x, p.y) != 0) {
            // Clearing aux1 disarms the landing test, so gravity carries it on through the floor.
            p.aux1 = 0;
            p.speed_y = 0;
            PlaySoundAt(p.x, p.y, sound_id::COMMON_METALHIT, 128, 0);
        }
        if (WrapSub(p.y, p.origin_y) > 240 * kPx) {
            // Returning at once keeps the drawing code below from using a removed object.
            RemoveObject(slot);
            return;
        }
    }

    GameObject& p = objects[slot];
    if ((t & 3) == 3 && ++p.frame_index > 2) p.frame_index = 0;
    SetObjectFrame(p);
    // It grows in over its first 16 ticks.
    if (t <= 15) SubmitScaledSprite(p.x, p.y, 3, t * 2, p.frame);
    else SubmitSprite(p.x, p.y, 3, 1, 0, 0, p.frame);
}

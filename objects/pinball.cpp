// Pinball bumpers, which throw a touching player away from their centre, and
// paddles, which carry players on their slope and fling them on a jump.
#include "game/anim_frames.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "objects/machinery.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/resources.h"

namespace {

// RidePaddle stores this in platform_kind together with the paddle's slot in platform, and zeroes
// the two together.
constexpr int32_t kPaddleRider = 4;

// Every fourth count steps the frame; at the end the last frame stays and the object rests.
void StepFlip(GameObject& o) {
    // BumpPlayer presets counter to 1 and frame_index to 1, so a bumper shows frame 2 after three
    // ticks. The paddle does not reset counter, so its first step comes one to four ticks after
    // the jump.
    o.counter = WrapAdd(o.counter, 1);
    if ((o.counter & 3) == 0) ++o.frame_index;
    const int32_t count = AnimFrameCount(o.anim);
    if (o.frame_index >= count) {
        o.frame_index = static_cast<uint8_t>(count > 0 ? count - 1 : 0);
        o.state = STATE_REST;
    }
}

void BumpPlayer(int slot) {
    GameObject& o = objects[slot];
    o.counter = 1;
    o.frame_index = 1;
    o.light_type = LIGHT_LAMP;
    o.light_intensity = 18;
    if (o.type == object_type::DROPPING_BUMPER && (RandomDraw() & 3) == 3)
        SpawnObject(o.x, o.y, object_type::ENERGY, slot);
    // aux1 comes from the touch rule; only a real player number is followed.
    if (o.aux1 >= 0 && o.aux1 < kMaxPlayers) {
        Player& p = players[o.aux1];
        // The throw is the player's offset from the centre, so it points outward and grows with
        // distance: 32 px to the right gives 8 px per tick, or 4 while freeze is still counting.
        const int32_t divisor = o.freeze ? 8 : 4;
        p.speed_x = WrapSub(p.x, o.x) / divisor;
        p.speed_y = WrapSub(p.y, o.y) / divisor;
        p.launched_by = 0;
        p.spin_ticks = 35;
    }
    o.state = STATE_BOUNCE;
    SetObjectFrame(o);
    PlaySoundAt(o.x, o.y, sound_id::PINBALL_BELL, 0, 0);
}

// The paddle's slope: which players stand on it, which are flung, which leave.
void RidePaddle(int slot) {
    GameObject& o = objects[slot];
    const AnimFrame& f = FrameRecord(o.frame);
    const bool left_hand = o.type == object_type::LEFT_PADDLE;
    // The box comes from the frame now shown, so SetObjectFrame must run before this. It reaches
    // 16 px above the frame and 6 px below it, and 5 px past the end the slope runs down to.
    int32_t left = WrapAdd(o.x, WrapMul(f.hot_x, kPx));
    int32_t right = WrapAdd(left, WrapMul(f.width, kPx));
    const int32_t top = WrapAdd(o.y, WrapMul(f.hot_y - 16, kPx));
    const int32_t bottom = WrapAdd(o.y, WrapMul(f.hot_y + f.height + 6, kPx));
    if (left_hand)
        right = WrapAdd(right, 5 * kPx);
    else
        left = WrapSub(left, 5 * kPx);

    for (Player& p : players) {
        if (!p.active) continue;
        const bool inside = p.x > left && p.x < right && p.y > top && p.y < bottom;
        if (!inside) {
            // Only a player riding this very paddle is let go; a player carried by another object
            // keeps that link.
            if (p.platform == slot) {
                p.platform = 0;
                p.platform_kind = 0;
            }
            continue;
        }
        // The surface drops 16 px for every 53 px from the high end: at d = 53 px it lies 16 px
        // below top, which is the frame's upper edge.
        const int32_t d = left_hand ? WrapSub(p.x, left) : WrapSub(right, p.x);
        const int32_t surface = WrapAdd(top, WrapMul(d, 16) / 53);
        // A player 8 px or more above the surface is still in the air and is not pulled down onto
        // it.
        if (WrapSub(surface, 8 * kPx) >= p.y) continue;
        p.y = surface;
        p.platform = slot;
        p.platform_kind = kPaddleRider;
        p.spin_ticks = 10;
        if (p.jump_release_ticks >= 3) continue;

        // A fresh jump flips the paddle; the farther out, the higher the throw.
        o.state = STATE_BOUNCE;
        p.no_gravity_ticks = 6;
        p.input_lock = 5;
        p.accel_y = 0;
        p.platform = 0;
        p.platform_kind = 0;
        p.spin_ticks = 35;
        const int32_t dx = WrapSub(p.x, o.x);
        // Beyond the hot point the throw grows with dx: on a left paddle, 32 px out gives 1.25 px
        // sideways and 32 px upward per tick. At or behind it the lift is a fixed 4 px.
        if (left_hand ? dx > 0 : dx < 0) {
            p.speed_x = left_hand ? WrapAdd(dx / 32, 0x4000) : WrapSub(dx / 32, 0x4000);
            p.speed_y = left_hand ? WrapSub(0, dx) : dx;
            PlaySoundAt(o.x, o.y, sound_id::COMMON_LANDPOP, 0, 0);
        } else {
            p.speed_y = -4 * kPx;
            p.speed_x = left_hand ? dx / 2 : WrapSub(0, dx / 2);
        }
    }
}

} // namespace

void PinballBumperBehaviour(int slot) {
    GameObject& o = objects[slot];
    if (o.state == STATE_START) o.state = STATE_REST;
    // Freeze runs down beside the state switch, so a bumper can still be bumped meanwhile, only
    // with half the throw.
    if (o.freeze) --o.freeze;
    switch (o.state) {
    case STATE_REST:
        o.frame_index = 0;
        o.counter = 0;
        SetObjectFrame(o);
        break;
    case STATE_ACTIVATED: BumpPlayer(slot); break;
    case STATE_BOUNCE:
        StepFlip(o);
        --o.light_intensity;
        // The light starts at 18 and goes out on the 17th tick. The flip may last longer; the
        // signed cast then reads the decremented 0 as -1, so it is put back to 0.
        if (static_cast<int8_t>(o.light_intensity) <= 1) {
            o.light_intensity = 0;
            o.light_type = LIGHT_NONE;
        }
        SetObjectFrame(o);
        break;
    default: break;
    }
    SubmitObjectSprite(slot);
}

void PinballPaddleBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_BOUNCE: StepFlip(o); break;
    case STATE_FREEZE:
        if (o.freeze) {
            if (o.freeze == 1) o.state = o.saved_state;
            --o.freeze;
        }
        break;
    default:
        o.state = STATE_REST;
        o.frame_index = 0;
        break;
    }
    SetObjectFrame(o);
    SubmitObjectSprite(slot);
    // Runs last because it measures the frame just set; a flip it starts is first stepped on the
    // next tick.
    RidePaddle(slot);
}

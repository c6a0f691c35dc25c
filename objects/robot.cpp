// The robot: idles, walks toward the players with a surging gait, and opens
// up to fire bursts of shots at a player close in front of it. Every hit
// knocks scrap off it, larger pieces the weaker it gets. Beaten, it shakes
// and explodes for 280 ticks while the cameras pan to it, then hands over to
// the master that summoned it (Morov) and is gone.
#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "objects/enemies.h"
#include "objects/late_bosses.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

using namespace late_bosses;

namespace {

constexpr int32_t Px(int32_t n) { return n * kPx; }

// Animations of ROBOT.
constexpr int kShotAnim = 0, kOpenAnim = 1, kFireAnim = 2, kArriveAnim = 3, kIdleAnim = 4, kCloseAnim = 5;
constexpr int kScrapAnim = 6, kWalkAnim = 15, kLandAnim = 17;

// The states that have no name of their own.
constexpr uint8_t kShooting = 7;
constexpr uint8_t kArriving = 24;
constexpr uint8_t kMasterEnding = 25;
constexpr uint8_t kWaiting = STATE_STUCK; // 31: placed on its own, it waits to be set going

constexpr int32_t kLookRange2 = 160000; // 400 px
constexpr int32_t kShootRange2 = 9216;  // 96 px
constexpr int32_t kDeathTicks = 280;

uint16_t Anim(int offset) { return static_cast<uint16_t>(anim_set_first[anim_set::ROBOT] + offset); }

Player* PlayerNumber(int32_t n) { return n >= 0 && n < kMaxPlayers ? &players[n] : nullptr; }

void SetAnim(GameObject& o, int offset) {
    o.anim = Anim(offset);
    o.frame_index = 0;
}

// The landing sound of each scrap kind, in kind order.
constexpr int32_t kScrapSounds[9] = {sound_id::ROBOT_METAL1,     sound_id::ROBOT_METAL1 + 1, sound_id::ROBOT_METAL1 + 2,
                                     sound_id::ROBOT_METAL1 + 3, sound_id::ROBOT_CAN1,       sound_id::ROBOT_CAN2,
                                     sound_id::ROBOT_POLE,       sound_id::ROBOT_BIG1,       sound_id::ROBOT_BIG2};

// The weaker the robot, the more kinds of scrap it may shed.
uint32_t ScrapKind(int8_t energy, uint32_t r) {
    if (energy >= 20) return (r & 255) % 3;
    if (energy >= 10) return (r & 31) % 6;
    return (r & 31) % 9;
}

void Arrive(int slot, GameObject& o) {
    StepEvery(o, 5);
    if (o.anim == Anim(kArriveAnim)) {
        // It sinks until the middle of its frame meets the floor, then lands.
        WrapFrame(o);
        const AnimFrame& f = FrameRecord(o.frame);
        const int32_t mx = WrapAdd(o.x, Px(f.hot_x + f.width / 2));
        if (IsSolidAt(mx, WrapAdd(o.y, FootOffset(o))) != 1) o.y = WrapAdd(o.y, kPx);
        else SetAnim(o, kLandAnim);
    } else if (AtAnimEnd(o)) {
        o.frame_index = 0;
        o.state = STATE_WALK;
        o.aux2 = Px(2);
        o.anim = Anim(kWalkAnim);
        o.aux3 = 2;
        PlaceObjectOnFloor(slot);
    }
}

void Walk(int slot, GameObject& o) {
    o.counter = WrapAdd(o.counter, 1);
    o.speed_y = 0;
    o.speed_x = WrapMul(WrapAdd(o.aux2, sine_table[(game_ticks & 15) * 32]), o.direction);
    WalkerStep(slot);
    if (o.aux3 <= 0 || o.counter % o.aux3 != 0) return;
    if (o.frame_index == 1 || o.frame_index == 5) {
        o.aux4 = WrapAdd(o.aux4, 1);
        int32_t step = sound_id::ROBOT_STEP1;
        if (o.aux4 == 2) step = sound_id::ROBOT_STEP1 + 1;
        if (o.aux4 >= 3 || o.aux4 < 1) {
            step = sound_id::ROBOT_STEP1 + 2;
            o.aux4 = 0;
        }
        PlaySoundAt(o.x, o.y, step, 128, 0);
    } else if (o.frame_index == 3 || o.frame_index == 7) {
        PlaySoundAt(o.x, o.y, sound_id::ROBOT_HYDROFIL, 100, 0);
    }
}

void Idle(int slot, GameObject& o) {
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter % 8 == 0) {
        ++o.frame_index;
        if (o.frame_index == 1) PlaySoundAt(o.x, o.y, sound_id::ROBOT_IDLE1, 0, 0);
        if (o.frame_index == 3) PlaySoundAt(o.x, o.y, sound_id::ROBOT_IDLE2, 0, 0);
        WrapFrame(o);
    }
    DrawEnemy(slot);
}

// After a while walking or idling: on half the looks it turns to the nearest
// player, opens fire on one within 96 px, or sets off walking from idle.
void LookForPlayers(int slot, GameObject& o) {
    if (o.counter <= 35) return;
    const uint32_t r = RandomDraw();
    if (r & 1) {
        o.counter = 0;
        return;
    }
    const int p = FindNearestPlayer(slot, kLookRange2);
    if (p >= 0) {
        o.aux1 = p;
        o.direction = players[p].x < o.x ? -1 : 1;
    }
    if (nearest_player_dist2 < kShootRange2) {
        o.aux2 = 1 + static_cast<int32_t>(RandomDraw() & 3);
        o.state = kShooting;
        o.counter = 0;
        SetAnim(o, kOpenAnim);
        // Slower shots the closer the player: about 4.5 px per tick at 96 px.
        o.aux3 = WrapMul(nearest_player_dist2, 32);
    } else if (o.state == STATE_IDLE) {
        o.counter = 0;
        o.state = STATE_WALK;
        o.anim = Anim(kWalkAnim);
        if (RandomDraw() & 1) {
            o.aux2 = 0xC000;
            o.aux3 = 4;
        } else {
            o.aux2 = Px(2);
            o.aux3 = 2;
        }
    }
}

void FireShot(int slot, GameObject& o) {
    o.frame = AnimFrameAt(o.anim, 3);
    const int made = SpawnAtGunSpot(slot, object_type::CODE_MADE);
    if (!made) return;
    GameObject& s = objects[made];
    s.proc = Behaviour::ShotBehaviour;
    s.speed_x = WrapMul(o.aux3, o.direction);
    s.accel_y = 0x1000;
    s.y = WrapAdd(s.y, Px(5));
    s.x = WrapAdd(s.x, Px(o.direction * 16));
    s.direction = o.direction;
    s.strength = 2;
    s.kind = 2;
    s.anim = Anim(kShotAnim);
    s.light_type = LIGHT_GLOW;
    s.state = STATE_STILL;
    s.kill_anim = static_cast<uint16_t>(anim_set_first[anim_set::AMMO] + 80);
    s.shot_lifetime = 35;
    PlaySoundAt(o.x, o.y, sound_id::ROBOT_SHOOT, 0, 0);
    PlaySoundAt(o.x, o.y, sound_id::ROBOT_POEP, 0, 0);
}

void Shoot(int slot, GameObject& o) {
    if (StepEvery(o, 5)) {
        const int offset = static_cast<int>(o.anim) - static_cast<int>(Anim(0));
        if (offset == kOpenAnim) {
            if (o.frame_index == 1) PlaySoundAt(o.x, o.y, sound_id::ROBOT_OPEN, 0, 0);
            if (o.frame_index == 5) PlaySoundAt(o.x, o.y, sound_id::ROBOT_HYDRO, 0, 0);
            if (AtAnimEnd(o)) SetAnim(o, kFireAnim);
        } else if (offset == kFireAnim) {
            if (o.frame_index == 3) FireShot(slot, o);
            if (AtAnimEnd(o)) {
                o.aux2 = WrapSub(o.aux2, 1);
                const Player* p = PlayerNumber(o.aux1);
                const bool in_front =
                    p && ((o.direction == 1 && p->x > o.x) || (o.direction == -1 && p->x < o.x));
                SetAnim(o, o.aux2 > 0 && in_front ? kFireAnim : kCloseAnim);
            }
        } else if (offset == kCloseAnim) {
            if (o.frame_index == 1) PlaySoundAt(o.x, o.y, sound_id::ROBOT_OPEN, 0, 0);
            if (o.frame_index == 5) PlaySoundAt(o.x, o.y, sound_id::ROBOT_HYDRO2, 0, 0);
            if (AtAnimEnd(o)) {
                SetAnim(o, kIdleAnim);
                o.state = STATE_IDLE;
            }
        }
    }
    DrawEnemy(slot);
}

// A random offset of up to half a 16.16 unit either way, times scale.
int32_t Jitter(uint32_t r, int32_t scale) { return WrapMul(static_cast<int32_t>(r & 0x7FFF) - 0x3FFF, scale); }

// Returns false once the robot has gone.
bool Die(int slot, GameObject& o) {
    o.counter = (o.counter < 0 ? o.counter : 0) - 1;
    if (o.counter < -(kDeathTicks - 1)) {
        // A saved game may name any slot; a freed one is read as it lies.
        if (GameObject* master = ObjectFromSlot(o.creator)) {
            master->counter = 0;
            master->state = kMasterEnding;
        }
        RemoveObject(slot);
        return false;
    }
    o.aux6 = 0;
    o.aux5 = static_cast<int32_t>(RandomDraw() & 3);
    int anim = -1;
    int32_t sound = 0;
    switch (RandomDraw() & 15) {
    case 0: anim = 3; sound = sound_id::AMMO_BOEM1; break;
    case 2: case 5: anim = 4; sound = sound_id::COMMON_EXPSM1; break;
    case 7: anim = 5; sound = sound_id::COMMON_EXPL_TNT; break;
    default: break;
    }
    if (anim >= 0) {
        const int32_t ex = WrapAdd(o.x, Jitter(RandomDraw(), 128));
        const int32_t ey = WrapAdd(o.y, Jitter(RandomDraw(), 128));
        SpawnEffect(ex, ey, static_cast<int32_t>(anim_set_first[anim_set::AMMO] + anim));
        if (RandomDraw() & 1) PlaySoundAt(ex, ey, sound, 64 + static_cast<int32_t>(RandomDraw() & 31), 0);
    }
    for (Player& p : players) {
        if (!p.active || p.camera_pan != 0) continue;
        p.camera_pan = 1;
        p.camera_pan_x = o.x;
        p.camera_pan_y = o.y;
    }
    // It shakes: up to a pixel up or down, for this drawing only.
    const int32_t y = o.y;
    o.y = WrapAdd(y, Jitter(RandomDraw(), 4));
    DrawEnemy(slot);
    o.y = y;
    return true;
}

void ThrowScrap(const GameObject& robot) {
    const uint32_t r = RandomDraw();
    const int made =
        SpawnObject(robot.x, WrapSub(robot.y, WrapMul(static_cast<int32_t>(r & 0x7FFF), 32)), object_type::SHARD, 0);
    if (!made) return;
    GameObject& s = objects[made];
    s.proc = Behaviour::RobotScrapBehaviour;
    const uint32_t kind = ScrapKind(robot.energy, RandomDraw());
    s.anim = Anim(kScrapAnim + static_cast<int>(kind));
    s.aux6 = kScrapSounds[kind];
    const uint32_t r2 = RandomDraw();
    const uint32_t r3 = RandomDraw();
    if (robot.aux6 == 0) {
        s.speed_x = Jitter(r2, 16);
        s.speed_y = WrapMul(4096 - static_cast<int32_t>(r3 & 0x7FFF), 32);
    } else {
        // Off the side the shot came from, in the direction it flew.
        s.speed_x = WrapMul(WrapMul(-robot.aux6, static_cast<int32_t>(r2 & 0x7FFF) + 4096), 8);
        s.direction = static_cast<int8_t>(-robot.aux6);
        s.speed_y = WrapMul(12000 - static_cast<int32_t>(r3 & 0x7FFF), 16);
    }
    s.state = STATE_ACTIVATED;
    const int32_t count = AnimFrameCount(s.anim);
    const uint32_t r4 = RandomDraw();
    s.frame_index = static_cast<uint8_t>(count > 0 ? static_cast<int32_t>(r4 & 31) % count : 0);
    const uint8_t light = static_cast<uint8_t>(RandomDraw() & 1);
    s.light_intensity = light;
    s.light_type = light ? LIGHT_SMALL_GLOW : LIGHT_NONE;
}

void EndOfTick(int slot, GameObject& o) {
    // While frozen the state from before the freeze is kept, so the robot
    // goes back to it when the ice is gone.
    if (o.state != STATE_FREEZE) o.saved_state = o.state;
    if (o.state != kWaiting) {
        for (Player& p : players) {
            if (!p.active) continue;
            if (p.finished_ticks == 0) p.boss_bar = slot;
            else if (p.boss_bar > 0) p.boss_bar = -1;
        }
    }
    while (o.aux5 > 0) {
        ThrowScrap(o);
        --o.aux5;
    }
}

} // namespace

void RobotBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: o.state = kWaiting; break;
    case kWaiting:
        StepFrameByTicks(o, 7);
        WrapFrame(o);
        DrawEnemy(slot);
        break;
    case kArriving:
        Arrive(slot, o);
        DrawEnemy(slot);
        break;
    case STATE_WALK:
        Walk(slot, o);
        LookForPlayers(slot, o);
        break;
    case STATE_IDLE:
        Idle(slot, o);
        LookForPlayers(slot, o);
        break;
    case STATE_ACTIVATED:
        o.aux2 = 1 + static_cast<int32_t>(RandomDraw() & 3);
        o.counter = 0;
        o.state = kShooting;
        SetAnim(o, kOpenAnim);
        Shoot(slot, o);
        break;
    case kShooting: Shoot(slot, o); break;
    case STATE_KILL:
        if (!Die(slot, o)) return;
        break;
    case STATE_DEACTIVATE:
        // Never deactivated: back to where it was (still frozen while the ice lasts).
        o.state = o.freeze != 0 ? static_cast<uint8_t>(STATE_FREEZE) : o.saved_state;
        break;
    case STATE_FREEZE: FrozenStep(slot); break;
    default: break;
    }
    EndOfTick(slot, o);
}

void RobotScrapBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_KILL:
    case STATE_DEACTIVATE: RemoveObject(slot); return;
    case STATE_START: {
        const uint32_t r = RandomDraw();
        const uint32_t r2 = RandomDraw();
        const uint32_t r3 = RandomDraw();
        const uint32_t r4 = RandomDraw();
        const uint32_t r5 = RandomDraw();
        o.x = WrapAdd(o.x, static_cast<int32_t>(r & 0x7FFF) - 0x3FFF);
        o.y = WrapSub(o.y, 0x4000 + static_cast<int32_t>(r2 & 0x7FFF));
        o.speed_x = Jitter(r3, 16);
        o.speed_y = WrapMul(static_cast<int32_t>(r4 & 0x7FFF) - 0x4000, 16);
        if (o.speed_x < 0) o.direction = -1;
        o.state = STATE_ACTIVATED;
        const int32_t count = AnimFrameCount(o.anim);
        o.frame_index = static_cast<uint8_t>(count > 0 ? static_cast<int32_t>(r5 & 0x3FFF) % count : 0);
        break;
    }
    case STATE_ACTIVATED:
        o.y = WrapAdd(o.y, o.speed_y);
        o.x = WrapAdd(o.x, o.speed_x);
        if (IsSolidAt(o.x, WrapAdd(o.y, Px(5))) == 0) {
            const bool under_water = level_state.water_level != NO_WATER && o.y > level_state.water_level;
            o.speed_y = WrapAdd(o.speed_y, under_water ? level_state.gravity / 4 : level_state.gravity);
        } else {
            if (o.aux6) {
                const int32_t v = o.speed_y < 0 ? -(o.speed_y / 8192) : o.speed_y / 8192;
                PlaySoundAt(o.x, o.y, o.aux6, v + 32, 22050 - static_cast<int32_t>(RandomDraw() & 0xFFF));
            }
            o.speed_y = -(o.speed_y / 2);
            if (o.speed_y > -0x4000 && o.speed_y < 0x4000) {
                o.state = STATE_DONE;
                o.aux1 = static_cast<int32_t>(RandomDraw() & 63);
            }
        }
        break;
    case STATE_DONE:
        o.aux1 = WrapAdd(o.aux1, 1);
        if (o.aux1 > 209) {
            RemoveObject(slot);
            return;
        }
        break;
    default: break;
    }
    if ((game_ticks & 3) == 0) {
        ++o.frame_index;
        WrapFrame(o);
    }
    SetObjectFrame(o);
    // Resting pieces blink before they go.
    if (o.state == STATE_DONE && o.aux1 > 140 && (frames_drawn & 1)) return;
    SubmitObjectSprite(slot);
}

// A player touching or attacking the objects with their own handling: crates
// and monitors break open, springs launch, vines and carriers take hold,
// bosses and a few enemies have rules of their own.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/contacts.h"
#include "game/effect_drawing.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/ice_shards.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "game/player.h"
#include "game/sound_channels.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "resources/sound_ids.h"

namespace {

// The touch is reported to the other machines as a collision.
constexpr int32_t kCollision = kTouchHit;
constexpr int32_t kMessageText = 1;
constexpr int kPowerUpText = 243;

namespace sound {
constexpr int32_t kCaterpilRidoe = 62;   // sCATERPIL_RIDOE
constexpr int32_t kCommonSmash = 156;    // sCOMMON_SMASH
constexpr int32_t kFencerFence1 = 213;   // sFENCER_FENCE1
} // namespace sound

// What one touch did besides its own changes.
struct Outcome {
    int32_t result = kCollision;
    int32_t sound = -1; // played at the object
    bool burst = false; // the picture bursts into pixels
    bool hit = false;   // the player hit the object: the stomp bounce or the ram's knock-back follows
};

struct Touch {
    int slot;
    int n;
    int32_t mode;
    GameObject& o;
    Player& p;
    Outcome out;

    bool Attack() const { return mode != 0; }
    // A touch that is no attack does nothing to the object: true then.
    bool NotAttacked() {
        if (Attack()) return false;
        out.result = kTouchNothing;
        return true;
    }
    // A touch that is no attack hurts the player: true then.
    bool HurtUnlessAttacked() {
        if (Attack()) return false;
        Hurt();
        return true;
    }
    void Hurt() { HurtPlayer(n, slot); }
    void Points() { AwardObjectPoints(slot, CREATOR_PLAYER + n); }
    void ShatterIfFrozen() {
        if (o.freeze) ShatterFrozenObject(slot, 1);
    }
    // Four points off; true when that killed it (state kill_state, points and the burst).
    bool Damage(uint8_t kill_state, bool burst = true) {
        o.hit_flash = 5;
        o.energy = static_cast<int8_t>(o.energy - 4);
        ShatterIfFrozen();
        out.hit = true;
        if (o.energy > 0) return false;
        o.energy = 0;
        o.state = kill_state;
        Points();
        out.burst = burst;
        return true;
    }
    // The crate's own bounce, before the stomp's.
    void CrateBounce() {
        p.speed_y = WrapSub(-4 * kPx, p.speed_y / 2);
        p.accel_y = 0;
    }
    // A broken container: its points, the burst and the glass.
    void Broken() {
        Points();
        out.burst = true;
        out.sound = sound_id::COMMON_GLASS2;
        p.invulnerable = -70;
        out.hit = true;
    }
    void BossHitDone() {
        p.invulnerable = -35;
        p.special_move = 0;
    }
};

uint32_t FormAnim(const Player& p, uint32_t offset) {
    return anim_set_first[std::clamp(p.form, 0, static_cast<int32_t>(kAnimSetCount) - 1)] + offset;
}

// The spring launches a player standing close enough to its middle; its own
// behaviour does the launch.
void SpringRule(Touch& t) {
    t.out.result = kTouchNothing;
    GameObject& o = t.o;
    if (o.freeze || o.aux3 < o.aux2) return;
    const int64_t dx = std::llabs(int64_t{o.x >> 16} - (t.p.x >> 16));
    const int64_t reach = std::max<int64_t>(16, (std::llabs(int64_t{t.p.speed_x}) >> 16) + 6);
    if (dx >= reach) return;
    o.state = STATE_LAUNCH;
    o.special = CREATOR_PLAYER + t.n;
    if (t.p.anim == FormAnim(t.p, 15) && t.p.anim_locked) t.p.anim_locked = 0;
}

// The skeleton and the dog turn on the player who touched them.
void ChaseRule(Touch& t) {
    GameObject& o = t.o;
    if (o.type == object_type::DOG && o.state != STATE_ACTIVATED) t.out.sound = sound_id::DOG_AGRESSIV;
    if (o.state == STATE_KILL || o.state == STATE_FREEZE) return;
    if (o.state != STATE_ACTIVATED) {
        o.state = STATE_ACTIVATED;
        o.aux2 = 255;
        o.counter = game_ticks & 7;
    }
    o.aux1 = t.n;
}

void PowerUp(Touch& t, int32_t w, int32_t step, int32_t cap_coop, int32_t cap_other) {
    Player& p = t.p;
    t.ShatterIfFrozen();
    // The weapon comes from the level's object words.
    if (w >= 0 && w < 10) {
        const int32_t cap = game_mode <= kCooperativeMode ? cap_coop : cap_other;
        if (!p.powered[w]) {
            p.powered[w] = 1;
            p.weapon = w;
            if (MessageSlot* m = FindMessageSlot(t.n, kMessageText)) {
                m->kind = kMessageText;
                m->age = 0;
                std::memset(m->text, 0, sizeof m->text);
                if (const char* text = language_strings[kPowerUpText]) std::strncpy(m->text, text, sizeof m->text - 1);
            }
        }
        p.ammo[w] = std::min(WrapAdd(p.ammo[w], step), cap);
    }
    t.o.state = STATE_KILL;
    t.Broken();
}

void ShieldMonitor(Touch& t, int32_t shield, int32_t ticks) {
    Player& p = t.p;
    p.shield = shield;
    p.shield_ticks = ticks;
    p.weapon = 0;
    t.o.energy = 0;
    t.o.state = STATE_KILL;
    t.out.burst = true;
}

void Boss(Touch& t) {
    GameObject& o = t.o;
    if (!t.Attack()) {
        t.out.result = kTouchNothing;
        if (o.energy < 0) return;
        if (o.type == object_type::BROM && o.state == 34) HurtPlayerWithKnockback(t.n, t.slot, o.speed_x, o.speed_y);
        else t.Hurt();
        return;
    }
    if (o.energy < 0) return;
    if (t.Damage(STATE_DONE)) o.counter = 0;
    t.BossHitDone();
}

// The boss that comes back once: aux1 is its real energy, energy shows a quarter of it.
void TwoPhaseBoss(Touch& t) {
    GameObject& o = t.o;
    if (o.aux1 <= 0) return;
    if (!t.Attack()) {
        t.Hurt();
        return;
    }
    o.hit_flash = 5;
    t.ShatterIfFrozen();
    o.aux1 = WrapSub(o.aux1, 8);
    o.energy = static_cast<int8_t>(o.aux1 / 4);
    if (o.energy < 1) {
        if (o.aux8 == 0) {
            o.state = 2;
            o.aux8 = 1;
            o.frame_index = 0;
            o.counter = 0;
            o.aux1 = 400;
            o.energy = 100;
        } else {
            o.aux1 = 0;
            o.energy = 0;
            o.state = STATE_DONE;
            o.hit_mode = 3;
            o.anim = static_cast<uint16_t>(anim_set_first[anim_set::DEVILMOROV] + 5);
            t.Points();
            t.out.burst = true;
        }
    }
    t.BossHitDone();
    t.out.hit = true;
}

// Takes hold of a carrier (the cat or the copter) for the player.
void Grab(Touch& t) {
    GameObject& o = t.o;
    t.p.carrier = t.slot + 1;
    o.aux1 = CREATOR_PLAYER + t.n;
    o.state = STATE_HELD;
    o.aux6 = t.p.jump_release_ticks == 0 ? 1 : 0;
    o.aux5 = 0;
}

// --- The rules of the rows, by family ----------------------------------------------------------

// The smoke ring reverses the controls for 256 more ticks.
void SmokeRingRule(Touch& t) {
    Player& p = t.p;
    const int32_t old_length = p.input_reverse_len;
    p.input_reverse_len = WrapAdd(p.input_reverse_ticks, 256);
    if (p.input_reverse_ticks < WrapSub(old_length, 128)) t.out.sound = sound::kCaterpilRidoe;
    t.out.result = kTouchNothing;
}

// An attack smashes the turtle shell (and the tube turtle) at once.
void Smash(Touch& t) {
    t.o.state = STATE_KILL;
    t.out.sound = sound::kCommonSmash;
    t.Points();
    t.out.burst = true;
    t.p.invulnerable = -70;
    t.out.hit = true;
}

// Crates, barrels and the gem crate break open under an attack.
void CrateRule(Touch& t) {
    if (t.NotAttacked()) return;
    t.ShatterIfFrozen();
    t.o.state = STATE_ACTIVATED;
    t.CrateBounce();
    t.Broken();
}

void AmmoCrateRule(Touch& t) {
    if (t.NotAttacked()) return;
    t.ShatterIfFrozen();
    t.o.hit_mode = 1;
    t.o.state = STATE_ACTIVATED;
    t.Broken();
}

// The swap monitor changes the hero into the other one, the bird monitor into the bird.
void MorphMonitorRule(Touch& t) {
    if (t.NotAttacked()) return;
    t.ShatterIfFrozen();
    const bool bird = t.o.type == object_type::BIRD_MONITOR;
    SetPlayerMorph(t.n, bird ? kFormBird : t.p.form == kFormPell ? kFormRusk : kFormPell);
    t.o.state = STATE_KILL;
    t.CrateBounce();
    t.Broken();
}

// The fire, bubble and lightning shields: the shield is the type's place among them.
void ShieldMonitorRule(Touch& t) {
    if (t.NotAttacked()) return;
    PlaySoundAt(t.p.x, t.p.y, sound_id::COMMON_GLASS2, 0, 0);
    const int32_t shield = t.o.type - (object_type::FIRE_SHIELD_MONITOR - 1);
    ShieldMonitor(t, shield, game_mode <= kCooperativeMode ? 2100 : 1050);
    t.out.sound = sound_id::COMMON_SHIELD1;
}

// No level places this monitor: no template makes it.
void LaserShieldMonitorRule(Touch& t) {
    if (!t.Attack() || game_mode > kCooperativeMode) {
        t.out.result = kTouchNothing;
        return;
    }
    ShieldMonitor(t, 4, 2800);
    t.out.sound = sound_id::COMMON_GLASS2;
}

// An upward spring launches only a player who is not below its top.
void UpSpringRule(Touch& t) {
    if (int64_t{t.p.y} > int64_t{t.o.y} + 4 * kPx) {
        t.out.result = kTouchNothing;
        return;
    }
    SpringRule(t);
}

void CheckpointRule(Touch& t) {
    GameObject& o = t.o;
    if (o.state == STATE_REST || (o.state == STATE_DONE && game_mode == kCooperativeMode)) {
        o.state = STATE_ACTIVATED;
        o.special = CREATOR_PLAYER + t.n;
        t.Points();
    }
}

// The sonic ship's body hurts and cannot be hurt; the ship itself is a boss.
void SonicShipRule(Touch& t) {
    if (t.o.proc == Behaviour::SonicShipBodyBehaviour) {
        if (!t.Attack()) {
            t.Hurt();
            t.out.result = kTouchNothing;
        }
        return;
    }
    Boss(t);
}

void UterusRule(Touch& t) {
    GameObject& o = t.o;
    if (o.state == STATE_HELD) {
        if (!t.Attack() && o.hit_mode == 0) t.Hurt();
        return;
    }
    // Out of its open state it cannot be hurt.
    o.energy = ObjectTypeTable[object_type::UTERUS].energy;
}

void RobotRule(Touch& t) {
    if (t.o.energy < 0 || t.HurtUnlessAttacked()) return;
    t.Damage(STATE_KILL);
    t.BossHitDone();
}

// The skeleton and the dog take the attack or hurt, then turn on the player.
void SkeletonAndDogRule(Touch& t) {
    if (!t.Attack()) {
        t.Hurt();
    } else {
        t.Damage(STATE_KILL);
        t.p.invulnerable = -70;
    }
    ChaseRule(t);
}

// A turtle in its shell (hit_mode set) does not bite.
void TurtleRule(Touch& t) {
    if (!t.Attack()) {
        if (t.o.hit_mode == 0) t.Hurt();
        else t.out.result = kTouchNothing;
        return;
    }
    if (t.Damage(STATE_KILL)) RemoveObject(t.slot);
    else t.p.invulnerable = -70;
}

void FencerRule(Touch& t) {
    if (!t.Attack()) {
        const int8_t energy = t.p.energy;
        t.Hurt();
        if (t.p.energy != energy) t.out.sound = sound::kFencerFence1;
        t.out.result = kTouchNothing;
        return;
    }
    t.Damage(STATE_KILL);
    t.p.invulnerable = -70;
}

// The carrier cat takes hold of the player only while it may.
void CarrierCatRule(Touch& t) {
    if (t.o.aux5 == 0) {
        t.out.result = kTouchNothing;
        return;
    }
    Grab(t);
    t.o.anim = static_cast<uint16_t>(anim_set_first[anim_set::CAT2] + 2);
    t.o.counter = 0;
}

// Only the heroes can hold on to the copter, and not from the airboard.
void CopterRule(Touch& t) {
    const Player& p = t.p;
    if (t.o.aux5 == 0 || p.carrier < 0 || (p.form != kFormPell && p.form != kFormRusk)) {
        t.out.result = kTouchNothing;
        return;
    }
    Grab(t);
    SendCopterState(t.slot);
}

// A rolling rock hurts only while it rolls fast.
void RollingRockRule(Touch& t) {
    const GameObject& o = t.o;
    if (o.state == STATE_STILL && std::llabs(int64_t{o.speed_x}) + std::llabs(int64_t{o.speed_y}) > 2 * kPx)
        t.Hurt();
    else
        t.out.result = kTouchNothing;
}

void ApplyRow(Touch& t) {
    using namespace object_type;
    GameObject& o = t.o;
    Player& p = t.p;
    switch (o.type) {
    // Containers and monitors.
    case CRATE_OF_AMMO: case CRATE_OF_ENERGY: case CRATE_OF_LIFE: case BARREL_OF_GEMS: case BARREL_OF_ENERGY:
    case BARREL_OF_LIFE: case CRATE_OF_BOMB: case CRATE_OF_SPRING: case GEM_CRATE: case BARREL_OF_AMMO:
    case CRATE_OF_GEMS: case TRIGGER_CRATE:
        CrateRule(t);
        return;
    case FREEZE_AMMO_CRATE: case BOUNCING_AMMO_CRATE: case SEEKER_AMMO_CRATE: case MISSILE_AMMO_CRATE:
    case FLAME_AMMO_CRATE:
        AmmoCrateRule(t);
        return;
    case SWAP_MONITOR: case BIRD_MONITOR: MorphMonitorRule(t); return;
    case FIRE_SHIELD_MONITOR: case BUBBLE_SHIELD_MONITOR: case LIGHTNING_SHIELD_MONITOR: ShieldMonitorRule(t); return;
    case LASER_SHIELD_MONITOR: LaserShieldMonitorRule(t); return;
    case BLASTER_MONITOR: case BOUNCING_MONITOR: case FREEZE_MONITOR: case SEEKER_MONITOR: case MISSILE_MONITOR:
    case TNT_MONITOR: case SPRAY_MONITOR: case RING_MONITOR:
        if (!t.NotAttacked()) PowerUp(t, o.aux4, 25, 99, 50);
        return;
    case FLAME_MONITOR:
        // The flamer counts in 1/32 of a shot.
        if (!t.NotAttacked()) PowerUp(t, 5, 800, 3168, 1600);
        return;

    // Level furniture.
    case VINE:
        if (o.state == STATE_ACTIVATED) p.held_by = t.slot;
        return;
    case BOMB: o.state = STATE_EXPLODE; return;
    case FROZEN_SPRING: case SPRING_UP_16: case SPRING_UP_24: case SPRING_UP_32: UpSpringRule(t); return;
    case SPRING_SIDE_16: case SPRING_SIDE_24: case SPRING_SIDE_32: SpringRule(t); return;
    case CHECKPOINT: CheckpointRule(t); return;
    case STEAM_JET:
        p.speed_y = -kPx;
        p.idle_ticks = 0;
        t.out.result = kTouchNothing;
        return;
    case ROLLING_ROCK: RollingRockRule(t); return;
    case BUMPER: case DROPPING_BUMPER:
        o.aux1 = t.n;
        o.state = STATE_ACTIVATED;
        t.out.result = kTouchNothing;
        return;
    case COLLAPSING_SCENERY:
        if (o.state == STATE_REST && p.y < o.y && o.counter == 0) o.counter = 1;
        return;
    case GEM_STASH:
        if (!t.NotAttacked()) o.state = STATE_KILL;
        return;
    case SPIKE_PLATFORM:
        if (p.speed_y < 0 && o.y < p.y) t.Hurt();
        else t.out.result = kTouchNothing;
        return;
    case SPIKE_BALL: case SPIKE_BALL_3D: t.Hurt(); return;
    case COPTER: CopterRule(t); return;

    // Enemies.
    case SMOKE_RING: SmokeRingRule(t); return;
    case UTERUS_PART: case FLOAT_SUCKER: case FLOAT_LIZARD:
        if (t.HurtUnlessAttacked()) return;
        t.Damage(STATE_KILL, o.type != UTERUS_PART);
        t.BossHitDone();
        return;
    case TUBE_TURTLE:
        if (!t.HurtUnlessAttacked()) Smash(t);
        return;
    case TURTLE_SHELL:
        if (!t.NotAttacked()) Smash(t);
        return;
    case SKELETON: case DOG: SkeletonAndDogRule(t); return;
    case TURTLE: TurtleRule(t); return;
    case FENCER: FencerRule(t); return;
    case CATERPILLAR:
        p.touched_object = t.slot;
        t.out.result = kTouchNothing;
        return;
    case CARRIER_CAT: CarrierCatRule(t); return;

    // Bosses.
    case SONIC_SHIP: SonicShipRule(t); return;
    case GREL_BOSS: case GORT_BOSS: case ROCK_TURTLE: case BROM: Boss(t); return;
    case UTERUS: UterusRule(t); return;
    case DEVIL_MOROV: TwoPhaseBoss(t); return;
    case ROBOT: RobotRule(t); return;
    case QUEEN: return;
    default:
        t.out.result = kTouchNothing;
        return;
    }
}

} // namespace

int32_t PlayerTouchesOwnHandlingObject(int slot, int player, int32_t mode) {
    if (!objects || slot < 1 || slot >= object_capacity || player < 0 || player >= kMaxPlayers) return kTouchNothing;
    Touch t{slot, player, mode, objects[slot], players[player], {}};
    ApplyRow(t);

    Player& p = t.p;
    if (t.out.hit && mode == 1) {
        p.stomp_phase = 50;
        p.speed_y = WrapSub(-8 * kPx, p.speed_y / 2);
        p.accel_y = 0;
    } else if (t.out.hit && mode == -101) {
        p.speed_x = -(p.speed_x / 2);
        p.accel_x = 0;
        p.speed_y = -6 * kPx;
        p.input_lock = 17;
    }
    const GameObject& o = t.o;
    if (t.out.sound >= 0)
        PlaySoundAt(o.x, o.y, t.out.sound, 0, 0);
    else if (t.out.burst)
        PlaySoundAt(o.x, o.y, sound_id::COMMON_SPLAT1 + static_cast<int32_t>(RandomDraw() & 3), 0, 0);
    if (t.out.burst) ExplodeFrameToPixels(slot, 2);
    return t.out.result;
}

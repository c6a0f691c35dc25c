// A player touching or attacking the objects with their own handling: crates
// and monitors break open, springs launch, vines and carriers take hold,
// bosses and a few enemies have rules of their own.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/anim_sets.h"
#include "game/contacts.h"
#include "game/game.h"
#include "game/player.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/resources.h"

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
    if (o.type == 116 && o.state != STATE_ACTIVATED) t.out.sound = sound_id::DOG_AGRESSIV;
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
        if (o.type == 199 && o.state == 34) HurtPlayerWithKnockback(t.n, t.slot, o.speed_x, o.speed_y);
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

void ApplyRow(Touch& t) {
    GameObject& o = t.o;
    Player& p = t.p;
    switch (o.type) {
    case 21: {
        // The smoke ring reverses the controls for 256 more ticks.
        const int32_t old_length = p.input_reverse_len;
        p.input_reverse_len = WrapAdd(p.input_reverse_ticks, 256);
        if (p.input_reverse_ticks < WrapSub(old_length, 128)) t.out.sound = sound::kCaterpilRidoe;
        t.out.result = kTouchNothing;
        return;
    }
    case 27: case 152: case 183:
        if (!t.Attack()) {
            t.Hurt();
            return;
        }
        t.Damage(STATE_KILL, o.type != 27);
        t.BossHitDone();
        return;
    case 191:
        if (!t.Attack()) {
            t.Hurt();
            return;
        }
        [[fallthrough]];
    case 41:
        if (!t.Attack()) {
            t.out.result = kTouchNothing;
            return;
        }
        o.state = STATE_KILL;
        t.out.sound = sound::kCommonSmash;
        t.Points();
        t.out.burst = true;
        p.invulnerable = -70;
        t.out.hit = true;
        return;
    case 42:
        if (o.state == STATE_ACTIVATED) p.held_by = t.slot;
        return;
    case 43:
        o.state = STATE_EXPLODE;
        return;
    case 46: case 47: case 48: case 49: case 50: case 51: case 52: case 62: case 67: case 69: case 70: case 95:
        if (!t.Attack()) {
            t.out.result = kTouchNothing;
            return;
        }
        t.ShatterIfFrozen();
        o.state = STATE_ACTIVATED;
        t.CrateBounce();
        t.Broken();
        return;
    case 53: case 54: case 55: case 56: case 57:
        if (!t.Attack()) {
            t.out.result = kTouchNothing;
            return;
        }
        t.ShatterIfFrozen();
        o.hit_mode = 1;
        o.state = STATE_ACTIVATED;
        t.Broken();
        return;
    case 71: case 94:
        if (!t.Attack()) {
            t.out.result = kTouchNothing;
            return;
        }
        t.ShatterIfFrozen();
        SetPlayerMorph(t.n, o.type == 94 ? kFormBird : p.form == kFormPell ? kFormRusk : kFormPell);
        o.state = STATE_KILL;
        t.CrateBounce();
        t.Broken();
        return;
    case 74: case 75: case 76:
        if (!t.Attack()) {
            t.out.result = kTouchNothing;
            return;
        }
        PlaySoundAt(p.x, p.y, sound_id::COMMON_GLASS2, 0, 0);
        ShieldMonitor(t, o.type - 73, game_mode <= kCooperativeMode ? 2100 : 1050);
        t.out.sound = sound_id::COMMON_SHIELD1;
        return;
    case 227:
        // No level places this monitor: no template makes it.
        if (!t.Attack() || game_mode > kCooperativeMode) {
            t.out.result = kTouchNothing;
            return;
        }
        ShieldMonitor(t, 4, 2800);
        t.out.sound = sound_id::COMMON_GLASS2;
        return;
    case 131: case 132: case 133: case 134: case 135: case 219: case 220: case 221:
        if (!t.Attack()) {
            t.out.result = kTouchNothing;
            return;
        }
        PowerUp(t, o.aux4, 25, 99, 50);
        return;
    case 136:
        if (!t.Attack()) {
            t.out.result = kTouchNothing;
            return;
        }
        // The flamer counts in 1/32 of a shot.
        PowerUp(t, 5, 800, 3168, 1600);
        return;
    case 60: case 85: case 86: case 87:
        if (int64_t{p.y} > int64_t{o.y} + 4 * kPx) {
            t.out.result = kTouchNothing;
            return;
        }
        SpringRule(t);
        return;
    case 91: case 92: case 93:
        SpringRule(t);
        return;
    case 83:
        if (o.state == STATE_REST || (o.state == STATE_DONE && game_mode == kCooperativeMode)) {
            o.state = STATE_ACTIVATED;
            o.special = CREATOR_PLAYER + t.n;
            t.Points();
        }
        return;
    case 235:
        if (o.proc == Behaviour::SonicShipBodyBehaviour) {
            if (!t.Attack()) {
                t.Hurt();
                t.out.result = kTouchNothing;
            }
            return;
        }
        Boss(t);
        return;
    case 101: case 114: case 198: case 199:
        Boss(t);
        return;
    case 195: {
        if (o.state == STATE_HELD) {
            if (!t.Attack() && o.hit_mode == 0) t.Hurt();
            return;
        }
        // Out of its open state it cannot be hurt.
        o.energy = ObjectTypeTable[195].energy;
        return;
    }
    case 200:
        TwoPhaseBoss(t);
        return;
    case 202:
        if (o.energy < 0) return;
        if (!t.Attack()) {
            t.Hurt();
            return;
        }
        t.Damage(STATE_KILL);
        t.BossHitDone();
        return;
    case 115: case 116:
        if (!t.Attack()) {
            t.Hurt();
        } else {
            t.Damage(STATE_KILL);
            p.invulnerable = -70;
        }
        ChaseRule(t);
        return;
    case 117:
        if (!t.Attack()) {
            if (o.hit_mode == 0) t.Hurt();
            else t.out.result = kTouchNothing;
            return;
        }
        if (t.Damage(STATE_KILL)) RemoveObject(t.slot);
        else p.invulnerable = -70;
        return;
    case 126:
        if (!t.Attack()) {
            const int8_t energy = p.energy;
            t.Hurt();
            if (p.energy != energy) t.out.sound = sound::kFencerFence1;
            t.out.result = kTouchNothing;
            return;
        }
        t.Damage(STATE_KILL);
        p.invulnerable = -70;
        return;
    case 110:
        p.touched_object = t.slot;
        t.out.result = kTouchNothing;
        return;
    case 112:
        if (o.aux5 == 0) {
            t.out.result = kTouchNothing;
            return;
        }
        Grab(t);
        o.anim = static_cast<uint16_t>(anim_set_first[anim_set::CAT2] + 2);
        o.counter = 0;
        return;
    case 226:
        // Only the heroes can hold on, and not from the airboard.
        if (o.aux5 == 0 || p.carrier < 0 || (p.form != kFormPell && p.form != kFormRusk)) {
            t.out.result = kTouchNothing;
            return;
        }
        Grab(t);
        SendCopterState(t.slot);
        return;
    case 129:
        p.speed_y = -kPx;
        p.idle_ticks = 0;
        t.out.result = kTouchNothing;
        return;
    case 130:
        if (o.state == STATE_STILL && std::llabs(int64_t{o.speed_x}) + std::llabs(int64_t{o.speed_y}) > 2 * kPx)
            t.Hurt();
        else
            t.out.result = kTouchNothing;
        return;
    case 139: case 140:
        o.aux1 = t.n;
        o.state = STATE_ACTIVATED;
        t.out.result = kTouchNothing;
        return;
    case 151:
        return;
    case 187:
        if (o.state == STATE_REST && p.y < o.y && o.counter == 0) o.counter = 1;
        return;
    case 189:
        if (!t.Attack()) t.out.result = kTouchNothing;
        else o.state = STATE_KILL;
        return;
    case 214:
        if (p.speed_y < 0 && o.y < p.y) t.Hurt();
        else t.out.result = kTouchNothing;
        return;
    case 215: case 223:
        t.Hurt();
        return;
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

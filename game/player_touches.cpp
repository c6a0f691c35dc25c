// What a player touching an object does: enemies hurt or are hurt, enemy
// shots hurt or turn a hero into a frog, and pickups are collected.
#include <algorithm>
#include <cstring>

#include "game/contacts.h"
#include "game/effect_drawing.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/ice_shards.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "game/player.h"
#include "game/sound_channels.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/resources.h"
#include "resources/sound_ids.h"

namespace {

// Settles what happens when a player touches an object and reports it as a kTouch code.
// PlayerTouchesObject checks the slot and player numbers, then picks a handler by the class in the
// object's kind. The handlers write straight into both records: enemies and shots get a new state,
// while a collected pickup has its behaviour replaced by the kill animation. A refused pickup
// returns kTouchNothing before that step, so it stays in the level. News for the player goes into
// one of the message slots in the player record.
constexpr int32_t kMessageText = 1, kMessageExtraLife = 3, kMessagePickup = 4;
constexpr int32_t kSugarRushTicks = 1400;

// Relies on the four eating sounds having consecutive ids, as the random 0..3 is added to the
// first.
int32_t EatSound() { return sound_id::COMMON_EAT1 + static_cast<int32_t>(RandomDraw() & 3); }

// Without a slot the message is dropped and the pickup still counts. Subtracting the camera turns
// the object's world position into the place on screen where the message starts.
void PostAt(MessageSlot* m, int32_t kind, int32_t param, int32_t age, const GameObject& o, const Player& p) {
    if (!m) return;
    m->kind = kind;
    m->param = param;
    m->age = age;
    m->start_x = WrapSub(o.x, p.camera_x);
    m->start_y = WrapSub(o.y, p.camera_y);
}

// Mode 0 hurts the player. Any other mode takes 4 energy from the enemy, and mode 1 also bounces
// the player off it.
int32_t TouchEnemy(int slot, int n, int32_t mode) {
    GameObject& o = objects[slot];
    Player& p = players[n];
    if (mode == 0) {
        HurtPlayer(n, slot);
        return kTouchHurtByEnemy;
    }
    int32_t result;
    // The sum is done in 32 bits and stored only when positive: energy 6 leaves 2 and a hit flash,
    // energy 4 or less is a kill.
    const int32_t e = o.energy - 4;
    if (e <= 0) {
        o.energy = 0;
        // Points are credited to 0x8000 plus the player number, the creator code for players.
        AwardObjectPoints(slot, CREATOR_PLAYER + n);
        if (o.freeze) {
            ShatterFrozenObject(slot, 1);
            o.state = STATE_KILL;
            result = kTouchFrozenKill;
        } else {
            o.state = STATE_KILL;
            PlaySoundAt(o.x, o.y, sound_id::COMMON_SPLAT1 + static_cast<int32_t>(RandomDraw() & 3), 0, 0);
            result = kTouchKill;
            ExplodeFrameToPixels(slot, 2);
        }
    } else {
        o.energy = static_cast<int8_t>(e);
        o.hit_flash = 5;
        if (o.freeze) {
            ShatterFrozenObject(slot, 1);
            result = kTouchFrozenHit;
        } else {
            PlaySoundAt(o.x, o.y, sound_id::COMMON_SPLAT1 + static_cast<int32_t>(RandomDraw() & 3), 0, 0);
            result = kTouchHit;
        }
    }
    if (mode == 1) {
        p.stomp_phase = 50;
        // A faster fall gives a stronger bounce: falling at 6 pixels gives -8 - 3 = -11, upwards.
        p.speed_y = WrapSub(-8 * kPx, p.speed_y / 2);
        p.accel_y = 0;
        // A negative count shows no trail, which needs a value above 0, yet it still blocks the
        // frog spell, which needs exactly 0.
        p.invulnerable = -70;
        p.special_move = 0;
    }
    return result;
}

// The shot explodes on either path. A hero who is already hurt or has a nonzero invulnerable count
// is not frogged and goes through HurtPlayer instead.
int32_t TouchEnemyShot(int slot, int n) {
    GameObject& o = objects[slot];
    Player& p = players[n];
    // The spell frogs only the two heroes; a frog or a bird is hurt by it.
    if (o.proc == Behaviour::WitchSpellBehaviour && p.hurt < 1 && p.invulnerable == 0 &&
        (p.form == kFormPell || p.form == kFormRusk)) {
        p.form = kFormFrog;
        p.morph_ticks = 140;
        // Ends flight or an airboard ride, since both live in this field.
        p.carrier = 0;
        PlaySoundAt(o.x, o.y, sound_id::FROG_PELL2FROG, 0, 0);
        o.state = STATE_EXPLODE;
        return kTouchFrogSpell;
    }
    HurtPlayer(n, slot);
    o.state = STATE_EXPLODE;
    return kTouchHurtByShot;
}

// Ammunition: weapon w grows by step up to the cap; 0 when already there.
bool TakeAmmo(Player& p, int32_t w, int32_t cap, int32_t step) {
    // The weapon number can come from the object's aux4, so it is checked before it indexes the
    // ten ammo counts.
    if (w < 0 || w > 9) return false;
    // Must run before the count grows, because the switch happens only for a weapon that was
    // empty. A player with a shield who has weapon 0 selected keeps it.
    if (p.ammo[w] == 0 && (p.shield == 0 || p.weapon != 0)) p.weapon = w;
    if (p.ammo[w] >= cap) {
        // A count above the cap is cut down to it, and the pickup is still refused.
        p.ammo[w] = cap;
        return false;
    }
    p.ammo[w] = std::min(p.ammo[w] + step, cap);
    return true;
}

// Food and drinks: every 100th item starts the rush outside boss fights;
// true when it did.
bool Eat(Player& p) {
    ++p.food;
    // The count goes up during boss fights as well, so a hundredth item eaten there is passed over
    // and the next chance comes at the following hundred.
    if (p.food % 100 != 0 || p.boss != 0) return false;
    p.sugar_rush = kSugarRushTicks;
    if (sound_enabled) {
        StopMusic();
        PlaySoundGlobal(sound_id::RUSH_RUSH);
    }
    return true;
}

void TakeGem(GameObject& o, Player& p) {
    const int32_t colour = o.aux1;
    int32_t* counts = p.pickup_counts;
    // The number is found from the address, so p must refer to an element of players, never to a
    // copy.
    const int n = static_cast<int>(&p - players);
    if (game_mode == kTreasureHuntMode) {
        // In a treasure hunt counts[1] alone holds the total worth, and no extra life message is
        // posted.
        counts[1] += colour == 2 ? 5 : colour == 3 ? 10 : 1;
        PostAt(FindMessageSlot(n, kMessagePickup), kMessagePickup, colour, 0, o, p);
        return;
    }
    // Elsewhere counts[1] is the total worth and also the count of colour 1. A gem of colour 2
    // adds 5 here and one to counts[2]; colour 1 gets its single point from the increment below,
    // and colour 4 adds nothing to the total.
    if (colour == 2) counts[1] += 5;
    else if (colour == 3) counts[1] += 10;
    // A gem's colour comes from the level: only 1..4 name a count.
    if (colour >= 1 && colour <= 4) ++counts[colour];
    // Compares whole hundreds: with gems_life_level at 95 and a total of 103, 0 < 1 posts the
    // message. Neither lives nor gems_life_level changes here.
    if (p.gems_life_level / 100 < counts[1] / 100)
        PostAt(FindMessageSlot(n, kMessageExtraLife), kMessageExtraLife, 10, 128, o, p);
    else
        PostAt(FindMessageSlot(n, kMessagePickup), kMessagePickup, colour, 0, o, p);
}

// A collectable: its effect, 0 when refused; the sound to play (0 the chime).
int32_t TouchPickup(int slot, int n) {
    using namespace object_type;
    GameObject& o = objects[slot];
    Player& p = players[n];
    const bool low_caps = game_mode >= kBattleMode;
    const int32_t type = o.type;
    int32_t sound = 0;
    int32_t result = kTouchPickup;
    switch (type) {
    case TIMED_GEM: case RED_GEM: case GREEN_GEM: case BLUE_GEM: case PURPLE_GEM: case RED_GEM_2: case GREEN_GEM_2:
    case BLUE_GEM_2:
        TakeGem(o, p);
        result = kTouchGem;
        break;
    case FREEZE_AMMO: case BOUNCING_AMMO: case SEEKER_AMMO: case MISSILE_AMMO: case TNT_AMMO: case SPRAY_AMMO:
    case RING_AMMO:
        if (!TakeAmmo(p, o.aux4, low_caps ? 50 : 99, 3)) return kTouchNothing;
        sound = sound_id::COMMON_PICKUPW1;
        break;
    case FLAME_AMMO:
        // Flame is counted 32 times finer than other ammunition: 96 is 3 * 32, and the caps are 50
        // * 32 and 99 * 32.
        if (!TakeAmmo(p, 5, low_caps ? 1600 : 3168, 96)) return kTouchNothing;
        sound = sound_id::COMMON_PICKUPW1;
        break;
    case COIN: case COIN_OF_FIVE:
        p.pickup_counts[0] += type == COIN ? 1 : 5;
        // Coins post 0 or 5 as the parameter, clear of the gem colours 1..4 that share this
        // message kind.
        PostAt(FindMessageSlot(n, kMessagePickup), kMessagePickup, type == COIN ? 0 : 5, 0, o, p);
        sound = sound_id::COMMON_COIN;
        break;
    case FAST_FIRE:
        p.fire_interval -= 3;
        // The interval stops at 6, and the text appears only if the full step fitted: 9 becomes 6
        // with the text, 8 is raised back to 6 without it.
        if (p.fire_interval < 6) {
            p.fire_interval = 6;
        } else if (MessageSlot* m = FindMessageSlot(n, kMessageText)) {
            m->kind = kMessageText;
            m->age = 0;
            // Clearing first and copying one byte less than the size keeps the text terminated.
            std::memset(m->text, 0, sizeof m->text);
            if (const char* text = language_strings[134]) std::strncpy(m->text, text, sizeof m->text - 1);
        }
        sound = sound_id::COMMON_PICKUPW1;
        break;
    case ENERGY: {
        const int32_t full = game_mode == kCaptureTheFlagMode ? 3 : 5;
        // Energy above the limit is cut to it, for instance 5 to 3 in capture the flag, and the
        // pickup stays.
        if (p.energy > full - 1) {
            p.energy = static_cast<int8_t>(full);
            return kTouchNothing;
        }
        ++p.energy;
        p.invulnerable = 70;
        sound = EatSound();
        break;
    }
    case FULL_ENERGY: {
        const int32_t full = game_mode == kCaptureTheFlagMode ? 3 : 5;
        if (p.energy >= full) return kTouchNothing;
        p.energy = static_cast<int8_t>(full);
        p.invulnerable = 350;
        sound = p.form == kFormRusk   ? sound_id::RUSKSOUNDS_HAPPY
                : p.form == kFormPell ? sound_id::PELLSOUNDS_JUMMY
                                      : EatSound();
        break;
    }
    case EXTRA_LIFE:
        ++p.lives;
        sound = sound_id::COMMON_HARP1;
        break;
    case INVINCIBILITY: p.invulnerable = 1050; break;
    // The freeze field is a single byte, so a duration above 255 would wrap.
    case FREEZING_PICKUP: p.freeze = 210; break;
    case FLIGHT: p.carrier = 1; break;
    case SHIELD_TIME:
        // Adds time only to a shield already running; the pickup is used up either way.
        if (p.shield_ticks != 0 && p.shield != 0) p.shield_ticks += 700;
        break;
    case AIRBOARD: p.carrier = -1; break;
    case PICKUP_77: p.pickup_word_77 = 210; break;
    case PICKUP_78: p.pickup_flag_78 = 1; break;
    case PICKUP_79: p.pickup_word_79 = 210; break;
    case PICKUP_89: p.pickup_word_89 += 700; break;
    default:
        if (IsDrink(type)) {
            // The result is ignored, so a drink is heard even when it starts the rush.
            Eat(p);
            sound = sound_id::COMMON_DRINKRUSKZ1 + static_cast<int32_t>(RandomDraw() & 3);
            break;
        }
        if (IsFood(type)) {
            // The rush fanfare stands alone: no eating sound beside it.
            sound = Eat(p) ? -1 : EatSound();
            break;
        }
        return kTouchNothing;
    }

    // The object is not removed here: it plays its kill animation from the first frame in the same
    // slot. A sound of -1 matches neither branch below and stays silent.
    o.frame_index = 0;
    o.proc = Behaviour::KillAnimBehaviour;
    if (sound > 0) PlaySoundAt(o.x, o.y, sound, 0, 0);
    else if (sound == 0) PlayPickupChime(o.x, o.y);
    AwardObjectPoints(slot, CREATOR_PLAYER + n);
    return result;
}

} // namespace

// The mode matters to enemies and to objects with their own handling; shots and pickups ignore it.
// Slot 0 is never accepted.
int32_t PlayerTouchesObject(int slot, int player, int32_t mode) {
    if (!objects || slot < 1 || slot >= object_capacity || player < 0 || player >= kMaxPlayers) return kTouchNothing;
    // The mask strips the flag bits: a kind of 0x45 is a pickup that is also kept always active.
    switch (objects[slot].kind & KIND_CLASS_MASK) {
    case CLASS_ENEMY: return TouchEnemy(slot, player, mode);
    case CLASS_ENEMY_SHOT: return TouchEnemyShot(slot, player);
    case CLASS_PICKUP: return TouchPickup(slot, player);
    case CLASS_OWN_HANDLING: return PlayerTouchesOwnHandlingObject(slot, player, mode);
    default: return kTouchNothing;
    }
}

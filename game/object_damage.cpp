// Hits on objects: reflection, the shot response, energy, the per-type
// reactions of the objects that handle hits themselves, the outcome and the
// shot's end; the rewards (points, kill drops, the pickup chime) and the
// nearest-object and nearest-player searches.
#include <algorithm>
#include <cstring>

#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/effect_drawing.h"
#include "game/event_map.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/ice_shards.h"
#include "game/object_array.h"
#include "game/object_grid.h"
#include "game/object_types.h"
#include "game/player.h"
#include "game/sound_channels.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "resources/sound_ids.h"

// Carries out hits on objects and pays out what they earn. DamageObject decodes the hit into a Hit
// record, settles reflection and the object's hit_mode, takes energy away, and hands objects of
// CLASS_OWN_HANDLING to TypeRule. The rules change the object directly and steer the rest through
// the record: its outcome picks points, drops and the pixel burst, its shot flags tell ShotEnd
// whether the shot explodes. Order matters, since the rules see energy and state after the energy
// step and may overrule a kill. The searches at the end stand apart; FindNearestPlayer leaves its
// squared pixel distance in this variable.
int32_t nearest_player_dist2 = 0;

namespace {

// Hit codes below this are heavy hits without a shot, with the damage counted from here: -0x4005
// is a heavy hit of 5, while -5 is an ordinary hit of 5.
constexpr int32_t kHeavyBase = -0x4000;

// What DamageObject does after the rules: Killed gives points, a possible kill drop and the pixel
// burst; Burst gives points and the pixel burst; Drop gives points and a possible kill drop
// without the burst; None gives nothing more.
enum class Outcome { None, Killed, Burst, Drop };
// How a type rule lets the call go on.
enum class Next { Outcome, ShotEnd, Stop };

// One hit on its way through DamageObject. The shot pointer is set before any rule runs, so rules
// may read its fields without testing has_shot: a hit without a shot finds zeros there. Writing to
// the shot is meant only when has_shot is set.
struct Hit {
    int slot;
    GameObject* o;
    int32_t attacker;
    bool has_shot;
    int shot_slot;
    GameObject* shot;     // slot 0 cleared when there is no shot
    int32_t damage;
    bool heavy;
    bool shot_survives = false;
    bool shot_done = false; // the rule already set the shot's end
    Outcome outcome = Outcome::None;

    bool ShortRange() const { return (shot->aux7 & SHOT_SHORT_RANGE) != 0; }
    // What breaks scenery that plain shots do not: bombs, short-range and heavy hits.
    bool BombLike() const { return shot->type == object_type::BOMB || ShortRange() || heavy; }
};

// A removed fire shot is read on from this copy, never written back.
GameObject removed_shot_copy;

bool SingleOrCoop() { return game_mode == kSinglePlayerMode || game_mode == kCooperativeMode; }
int32_t Clamp(int32_t v, int32_t limit) { return std::clamp(v, -limit, limit); }
uint16_t Anim(int set, int offset) { return static_cast<uint16_t>(anim_set_first[set] + offset); }
Player* AttackingPlayer(const Hit& h) { return PlayerFromId(h.attacker); }
void Sound(const GameObject& o, int32_t sound) { PlaySoundAt(o.x, o.y, sound, 0, 0); }

// May be called more than once for the same hit: AwardObjectPoints clears the object's points when
// it pays them, so a second call adds nothing.
void Award(const Hit& h) { AwardObjectPoints(h.slot, h.attacker); }

// A shot is plain, fire or short-range. One with both flags is neither plain nor fire. The blank
// record of a hit without a shot passes as plain, so callers test has_shot first.
bool PlainShot(const GameObject& shot) { return (shot.aux7 & (SHOT_FIRE | SHOT_SHORT_RANGE)) == 0; }
bool FireShot(const GameObject& shot) { return (shot.aux7 & (SHOT_FIRE | SHOT_SHORT_RANGE)) == SHOT_FIRE; }

// Turns the shot round with a random rise, sparks and a ricochet sound.
void SendBack(GameObject& shot, const GameObject& struck) {
    // Takes back the last step before the speed is reversed, so the shot starts its return from
    // where it was before it reached the object.
    shot.x = WrapSub(shot.x, shot.speed_x);
    shot.speed_x = -shot.speed_x;
    shot.direction = static_cast<int8_t>(-shot.direction);
    shot.accel_x = -shot.accel_x;
    const int32_t r = static_cast<int32_t>(RandomDraw() & 0x7FFF);
    // The random part runs from about -4 to +4 pixels a tick and the old vertical speed is
    // subtracted from it, so the rise is reversed as well as scattered. With r at 0x3FFF the
    // random part is 0 and the speed is simply negated, within the limit of 8.
    shot.speed_y = Clamp(WrapSub((r - 0x3FFF) * 16, shot.speed_y), 8 * kPx);
    // The result is thrown away, but the call still uses up a draw, so removing it shifts the
    // draws that follow.
    RandomDraw();
    // The bound is drawn afresh on every turn, between 8 and 15. At least 8 sparks appear, and the
    // fifteenth always ends the loop.
    for (uint32_t spawned = 0;;) {
        SpawnSparkParticle(shot.x, shot.y, shot.direction);
        ++spawned;
        if (spawned >= (RandomDraw() & 7) + 8) break;
    }
    Sound(struck, sound_id::AMMO_BUL1 + static_cast<int32_t>(RandomDraw() & 3));
    // These two mark the shot as just sent back: RecentlySentBack holds while aux10 is not 0 and
    // aux11 is at most 7.
    shot.aux11 = 0;
    ++shot.aux10;
}

// Keeps a shot from being turned round again and again by the object it is still touching. The
// test on aux10 is needed because a shot that was never sent back may also have a low aux11.
bool RecentlySentBack(const GameObject& shot) { return shot.aux10 != 0 && shot.aux11 <= 7; }

// The type rules' send-back: a recent one bursts instead.
void TypeRuleSendBack(Hit& h) {
    if (!h.has_shot || !PlainShot(*h.shot)) return;
    if (RecentlySentBack(*h.shot)) {
        h.shot->state = STATE_EXPLODE;
    } else {
        SendBack(*h.shot, *h.o);
        h.shot_survives = true;
    }
    // Set on both paths, since ShotEnd must neither explode a returned shot nor repeat the end of
    // a burst one.
    h.shot_done = true;
}

// The level's next or bonus name becomes current_level_file only as a bare
// file name, bounded and NUL-ended: the level's bytes must not steer a path.
void SetLevelEndTo(const Player& p, const char (&name)[32]) {
    // A player without energy or lives still ends the level below, but leaves current_level_file
    // as it was.
    if (p.energy > 0 && p.lives > 0) {
        char copy[sizeof level_state.current_level_file] = {};
        // The buffer starts zeroed and the loop stops one short of its size, so the copy ends in
        // NUL even when the level's 32 bytes hold none.
        for (size_t n = 0; n + 1 < sizeof copy && n < sizeof name && name[n]; ++n) copy[n] = name[n];
        if (std::strpbrk(copy, "/\\:") || std::strcmp(copy, "..") == 0 || std::strcmp(copy, ".") == 0) {
            f_log_msg("Level name \"%s\" is not a plain file name; ignored", copy);
            // A refused name becomes the empty string, which is still copied over the old level
            // name.
            copy[0] = 0;
        }
        std::memcpy(level_state.current_level_file, copy, sizeof copy);
    }
    level_state.level_end_mode = 1;
    level_state.level_end_counter = 1;
}

void SpawnSparksOfType(const GameObject& shot, int type, uint16_t anim) {
    // One to eight objects, fewer when the object array fills up.
    const uint32_t n = (RandomDraw() & 7) + 1;
    for (uint32_t i = 0; i < n; ++i) {
        const int s = SpawnObject(shot.x, shot.y, type, 0);
        if (!s) break;
        objects[s].anim = anim;
        objects[s].light_intensity = 1;
        objects[s].light_type = LIGHT_GLOW;
    }
}

void SkeletonBones(const Hit& h) {
    const GameObject& o = *h.o;
    const int n = static_cast<int>(RandomDraw() & 1) + 1;
    // The loop runs to n + 1, so two or three bones fly.
    for (int i = 0; i < n + 1; ++i) {
        const int32_t rise = static_cast<int32_t>(RandomDraw() & 0x7FFF) * 32;
        const int s = SpawnObject(o.x, WrapSub(o.y, rise), object_type::SHARD, 0);
        if (!s) break;
        GameObject& b = objects[s];
        b.proc = Behaviour::BoneDebrisBehaviour;
        b.anim = Anim(anim_set::SKELETON, 0);
        const int32_t count = AnimFrameCount(b.anim);
        const uint32_t r = RandomDraw() & 31;
        // An animation without frames gets index 0; the test also keeps the remainder from
        // dividing by zero.
        b.frame_index = static_cast<uint8_t>(count > 0 ? r % static_cast<uint32_t>(count) : 0);
        b.aux6 = sound_id::SKELETON_BONE1 + static_cast<int32_t>(RandomDraw() & 3);
        b.state = STATE_ACTIVATED;
        const int32_t r2 = static_cast<int32_t>(RandomDraw() & 0x7FFF);
        // Without a shot the bones scatter to both sides, at about -4 to +4 pixels a tick. With
        // one they all fly the shot's way, at 0 to just under 8.
        if (!h.has_shot) {
            b.speed_x = (r2 - 0x3FFF) * 16;
        } else {
            b.speed_x = WrapMul(h.shot->direction, r2 * 16);
            b.direction = h.shot->direction;
        }
        b.speed_y = (static_cast<int32_t>(RandomDraw() & 0x7FFF) - 0x4000) * 16;
    }
}

// Bosses fall when their energy drops below 0, not at 0: in this rule a boss at 2 hit by shots of
// strength 1 goes to 1, then 0, and falls on the third. The -1 stored then makes later hits return
// at once, so the end is started only once.
void BossHit(Hit& h) {
    GameObject& o = *h.o;
    if (o.energy < 0) return;
    int32_t e = o.energy - (h.has_shot ? (h.shot->strength & 0xFF) : 1);
    // A frozen boss loses one point more than the shot's strength and thaws.
    if (h.has_shot && o.freeze) {
        ShatterFrozenObject(h.slot, 0);
        o.freeze = 0;
        --e;
    }
    o.hit_flash = 5;
    if (e < 0) {
        o.energy = -1;
        o.state = STATE_DONE;
        o.counter = 0;
        h.outcome = Outcome::Burst;
    } else {
        o.energy = static_cast<int8_t>(e);
    }
}

// The first monitor of a weapon powers it up, selects it and gives ammunition only if the player
// has none; later ones add ammunition. Weapon 5 counts in steps of 640, the others in 20.
void WeaponMonitor(Hit& h, Player& p, int32_t weapon) {
    GameObject& o = *h.o;
    // The number can come from an object word, so anything outside 0..9 falls back to weapon 0
    // before it indexes the player's arrays.
    if (weapon < 0 || weapon > 9) weapon = 0;
    const int32_t step = weapon == 5 ? 640 : 20;
    if (p.powered[weapon] == 0) {
        p.powered[weapon] = 1;
        p.weapon = weapon;
        if (p.ammo[weapon] == 0) p.ammo[weapon] = step;
        MessageSlot* m = FindMessageSlot(h.attacker - CREATOR_PLAYER, 1);
        if (m) {
            m->kind = 1;
            m->age = 0;
            // Clearing the text first and copying one byte less than its size leaves a NUL at the
            // end of a message that is too long.
            std::memset(m->text, 0, sizeof m->text);
            if (const char* text = language_strings[243]) std::strncpy(m->text, text, sizeof m->text - 1);
        }
    } else {
        p.ammo[weapon] += step;
        // Only the modes from battle to capture the flag have a ceiling: 40 + 20 becomes 50 there,
        // and stays 60 elsewhere.
        if (game_mode >= kBattleMode && game_mode <= kCaptureTheFlagMode)
            p.ammo[weapon] = std::min(p.ammo[weapon], weapon == 5 ? 1600 : 50);
    }
    Sound(o, sound_id::COMMON_GLASS2);
    // With hit_mode 1 DamageObject returns before it reaches the rules, so the object reacts to no
    // further hit. Other rules use the same lock.
    o.hit_mode = 1;
    h.outcome = Outcome::Burst;
}

// --- The rules of the objects that handle hits themselves, by family ---------------------------
// Each answers for the types TypeRule hands it; Next::Outcome lets the call go on.

// The uterus boss's orbiting part: a shot knocks it out of the ring for a while.
Next UterusPartRule(Hit& h) {
    // Returning Next::ShotEnd skips the outcome, so even a kill in the energy step brings no pixel
    // burst and no kill drop here. The points are paid by the rule itself.
    GameObject& o = *h.o;
    if (!h.has_shot) {
        h.outcome = Outcome::None;
        return Next::Outcome;
    }
    if (o.energy < 1) {
        o.state = STATE_KILL;
        Award(h);
    } else {
        o.state = STATE_HIT;
    }
    o.counter = 140;
    return Next::ShotEnd;
}

// A shot drives the shell instead of destroying it. Restoring energy, state and outcome undoes
// what the energy step may just have done, a kill included.
void TurtleShellRule(Hit& h) {
    GameObject& o = *h.o;
    const GameObject& shot = *h.shot;
    if (!h.has_shot || !PlainShot(shot)) return;
    // The counter restarts only when the shot changes the shell's speed by more than one pixel a
    // tick. The difference is taken in 64 bits because two opposite speeds could overflow 32.
    if (std::abs(int64_t{o.speed_x} - shot.speed_x) > kPx) o.counter = 0;
    o.energy = 3;
    o.state = STATE_ACTIVATED;
    o.speed_x = shot.speed_x;
    h.outcome = Outcome::None;
    Sound(o, sound_id::TURTLE_HITSHELL);
}

void CrateRule(Hit& h) {
    GameObject& o = *h.o;
    o.state = STATE_ACTIVATED;
    o.hit_mode = 1;
    Award(h);
    // Drops a Killed outcome from the energy step, so the crate opens without the pixel burst and
    // kill drop; its points are already paid above.
    h.outcome = Outcome::None;
}

// A barrel breaks only under a heavy or short-range hit; other shots glance off.
void BarrelRule(Hit& h) {
    GameObject& o = *h.o;
    if (h.ShortRange() || h.heavy) {
        if (o.freeze) {
            // Shattering comes first, while the object is still live. RemoveObject clears only the
            // behaviour and the network id, so Award still finds the barrel's points and position
            // afterwards.
            ShatterFrozenObject(h.slot, 1);
            RemoveObject(h.slot);
        } else {
            o.state = STATE_ACTIVATED;
        }
        Award(h);
        Sound(o, sound_id::COMMON_GLASS2);
    } else if (h.has_shot && !FireShot(*h.shot)) {
        TypeRuleSendBack(h);
    }
}

void AmmoCrateRule(Hit& h) {
    GameObject& o = *h.o;
    o.state = STATE_ACTIVATED;
    o.hit_mode = 1;
    Sound(o, sound_id::COMMON_GLASS2);
}

void TntRule(Hit& h) {
    GameObject& o = *h.o;
    // A second hit during the explosion must not set the counter back to 0, which would start the
    // explosion over.
    if (o.state == STATE_EXPLODE) return;
    o.state = STATE_EXPLODE;
    o.counter = 0;
    h.outcome = Outcome::None;
}

// Fire thaws a frozen upward spring.
void UpSpringRule(Hit& h) {
    if (!h.has_shot || !FireShot(*h.shot)) return;
    h.o->freeze = 0;
    h.o->hit_mode = 1;
}

void GemCrateRule(Hit& h) {
    GameObject& o = *h.o;
    if (o.state == STATE_DONE) return;
    o.state = STATE_ACTIVATED;
    o.hit_mode = 1;
    h.outcome = Outcome::Burst;
}

// The cage opens for a player without a bird; a player who has one sets it back.
void BirdCageRule(Hit& h) {
    GameObject& o = *h.o;
    Player* p = AttackingPlayer(h);
    if (!p) return;
    if (p->has_companion_bird == 0) {
        // Only a cage in state 1 can be opened. The opener's id goes into aux1, and the other
        // branch acts only on a cage whose aux1 is -1.
        if (o.state == 1) {
            Award(h);
            o.hit_mode = 1;
            o.aux1 = h.attacker;
            o.state = STATE_ACTIVATED;
            p->has_companion_bird = 1;
            h.outcome = Outcome::None;
        }
    } else if (o.aux1 == -1) {
        o.state = 1;
        h.shot_survives = true;
        h.outcome = Outcome::None;
    }
}

// The swap monitor changes the hero into the other one, the bird monitor into the bird.
void MorphMonitorRule(Hit& h) {
    GameObject& o = *h.o;
    Player* p = AttackingPlayer(h);
    if (!p) return;
    const int n = h.attacker - CREATOR_PLAYER;
    o.state = STATE_KILL;
    PlaySoundAt(p->x, p->y, sound_id::COMMON_GLASS2, 0, 0);
    PlaySoundAt(p->x, p->y, sound_id::COMMON_HOLYFLUT, 0, 0);
    p->morph_fx = 2100;
    // The swap turns Pell into Rusk and every other form into Pell, so a player who is the bird
    // comes out as Pell.
    if (o.type == object_type::BIRD_MONITOR) SetPlayerMorph(n, kFormBird);
    else SetPlayerMorph(n, p->form == kFormPell ? kFormRusk : kFormPell);
    Sound(o, sound_id::COMMON_BUBBLGN1);
    h.outcome = Outcome::Burst;
}

void ShieldMonitorRule(Hit& h) {
    GameObject& o = *h.o;
    Player* p = AttackingPlayer(h);
    if (!p) return;
    // Shield numbers follow the type numbers: the fire monitor gives 1, and the other two depend
    // on how their types are numbered after it.
    p->shield = o.type - (object_type::FIRE_SHIELD_MONITOR - 1);
    p->shield_ticks = 2800;
    p->weapon = 0;
    PlaySoundAt(p->x, p->y, sound_id::COMMON_GLASS2, 0, 0);
    Sound(o, sound_id::COMMON_SHIELD1);
    h.outcome = Outcome::Burst;
}

// The exit sign ends the level, in treasure hunt only for a player with the gems.
void ExitSignRule(Hit& h) {
    GameObject& o = *h.o;
    Player* p = AttackingPlayer(h);
    if (!p) return;
    if (game_mode == kTreasureHuntMode) {
        // Too few gems leaves the sign as it was, so the player can come back and hit it again.
        if (p->pickup_counts[1] < level_state.score_limit) {
            h.outcome = Outcome::None;
            return;
        }
        // Only the first finish counts; hitting the sign again keeps the recorded tick.
        if (p->finish_tick == 0) p->finish_tick = game_ticks;
        if (p->finished_ticks == 0) p->finished_ticks = 1;
    }
    o.state = STATE_ACTIVATED;
    // Once the level is ending, a later hit may not replace the chosen level name. An aux1 of 0
    // leads to the next level, anything else to the return level.
    if (level_state.level_end_mode == 0)
        SetLevelEndTo(*p, o.aux1 == 0 ? level_info.next_level : level_info.return_level);
    h.outcome = Outcome::None;
}

void CheckpointRule(Hit& h) {
    GameObject& o = *h.o;
    // In cooperative mode a checkpoint that is already done can be taken again, and special then
    // names the latest player.
    if (o.state == 1 || (o.state == STATE_DONE && game_mode == kCooperativeMode)) {
        Award(h);
        o.state = STATE_ACTIVATED;
        // Mode 3 skips the energy step but still reaches this rule, unlike mode 1, which would
        // shut out the second taking in cooperative mode.
        o.hit_mode = 3;
        o.special = h.attacker;
    }
    h.outcome = Outcome::None;
}

void BonusSignRule(Hit& h) {
    Player* p = AttackingPlayer(h);
    if (!p || level_state.level_end_mode != 0) return;
    h.o->state = STATE_ACTIVATED;
    SetLevelEndTo(*p, level_info.return_level);
    h.outcome = Outcome::None;
}

void DogRule(Hit& h) {
    GameObject& o = *h.o;
    // The energy step may have killed the dog with this very hit; going on would bring it back as
    // an angry one.
    if (o.state == STATE_KILL) return;
    if (o.state != STATE_ACTIVATED) {
        o.state = STATE_ACTIVATED;
        Sound(o, sound_id::DOG_AGRESSIV);
    }
    o.freeze = 0;
    o.aux1 = -1;
    o.aux2 = 255;
    o.counter = game_ticks & 7;
    // Turns the dog toward where the shot came from: a shot flying left, or one without horizontal
    // speed, makes it face right.
    if (h.has_shot) o.direction = h.shot->speed_x < 1 ? 1 : -1;
}

void RollingRockRule(Hit& h) {
    GameObject& o = *h.o;
    const GameObject& shot = *h.shot;
    // Also ends hits without a shot, whose blank record has strength 0.
    if (shot.strength == 0) return;
    if (o.state == STATE_DONE) o.state = STATE_STILL;
    // The push is the shot's speed times its strength, over 8: a shot at 8 pixels a tick with
    // strength 2 adds 2 pixels a tick. The product is formed in 64 bits so that it cannot
    // overflow.
    o.speed_x = WrapAdd(o.speed_x, static_cast<int32_t>(int64_t{shot.speed_x} * shot.strength / 8));
    o.accel_x = o.speed_x < 0 ? -0x1000 : 0x1000;
}

// In STATE_HIT and STATE_IDLE the queen returns plain shots; in other states each hit is counted
// in aux6.
void QueenRule(Hit& h) {
    GameObject& o = *h.o;
    if (o.state == STATE_HIT || o.state == STATE_IDLE) {
        TypeRuleSendBack(h);
    } else {
        o.hit_flash = 5;
        ++o.aux6;
    }
}

void FloatSuckerRule(Hit& h) {
    GameObject& o = *h.o;
    if (o.state != STATE_FLOAT) return;
    o.state = STATE_HIT;
    o.speed_y = kPx / 2;
    o.frame_index = 0;
    o.counter = 0;
    o.hit_mode = 1;
    // The sucker drifts off at half the shot's speed. A hit without a shot gives 0, so it falls
    // straight down.
    o.speed_x = h.shot->speed_x / 2;
}

// A hit knocks the flying lizard off its copter, which flies on by itself.
void FloatLizardRule(Hit& h) {
    GameObject& o = *h.o;
    // Clearing aux6 lets go of the copter only once, however many hits follow. With the object
    // array full no copter appears, but the lizard still falls.
    if (o.aux6 == 1) {
        o.aux6 = 0;
        const int s = SpawnObject(o.x, WrapSub(o.y, 4 * kPx), object_type::COPTER, h.slot);
        if (s) {
            GameObject& c = objects[s];
            c.state = STATE_STILL;
            c.direction = o.direction;
            c.speed_y = -kPx / 4;
            c.speed_x = o.direction * (kPx / 4);
            c.aux4 = c.aux5 = o.aux5;
        }
    }
    if (o.state != 3 && o.state != STATE_FALL) {
        o.state = STATE_FALL;
        o.speed_y = kPx / 2;
        o.speed_x = o.direction * kPx;
        o.counter = 0;
        o.frame_index = 0;
    }
}

// Destructible scenery takes the hit itself and always ends the shot.
Next SceneryRule(Hit& h) {
    GameObject& o = *h.o;
    GameObject& shot = *h.shot;
    if (o.type == object_type::SHOT_SCENERY && o.state == STATE_DONE) return Next::Stop;
    if (o.type == object_type::COLLAPSING_SCENERY) {
        if (!h.BombLike()) return Next::Stop;
        // Starts the collapse once; a counter that is already running is left alone.
        if (o.state == 1 && o.counter == 0) o.counter = 1;
        if (h.has_shot) shot.state = STATE_EXPLODE;
        return Next::Stop;
    }
    int32_t damage = 0;
    bool applies;
    if (o.type == object_type::SHOT_SCENERY) {
        // The shift by 21 turns a 16.16 position into a tile of 32 pixels: x = 100 pixels is
        // 0x640000, which gives column 3. The origin is used because the parameter belongs to the
        // tile that spawned the object.
        const int32_t p4 = GetEventParam(o.origin_x >> 21, o.origin_y >> 21, 15, 4);
        // With parameter 0 any hit counts, unless the object shows animation 1 of its set. With
        // another value the shot's aux4 must equal it. Short-range and heavy hits always count.
        applies = (p4 == 0 && o.anim != Anim(anim_set::DESTSCEN, 1)) || h.ShortRange() || h.heavy ||
                  (h.has_shot && shot.aux4 == p4);
        damage = h.damage;
    } else {
        applies = h.BombLike();
        damage = 1;
    }
    if (applies) {
        const int32_t e = o.energy - damage;
        if (e > 0) {
            o.energy = static_cast<int8_t>(e);
            o.state = STATE_HIT;
        } else {
            // Energy is stored in 8 bits: 1 - 200 = -199 would wrap to a positive number, so it
            // stops at -128.
            o.energy = static_cast<int8_t>(std::max(e, -128));
            o.state = STATE_KILL;
            Award(h);
        }
    }
    // A shot that could not harm the scenery explodes on it all the same.
    if (h.has_shot) shot.state = STATE_EXPLODE;
    return Next::Stop;
}

void AttackSceneryRule(Hit& h) {
    GameObject& o = *h.o;
    if (h.BombLike() && o.state == 1) {
        o.energy = 0;
        o.state = STATE_KILL;
    }
    h.shot_survives = true;
}

// A shot fells a standing pole or tree toward its flight (less so under water).
void PoleRule(Hit& h) {
    GameObject& o = *h.o;
    if (!AttackingPlayer(h) || o.state != 1) return;
    o.state = STATE_HIT;
    // The sign gives the side it falls to, -8 for a shot flying right or a hit without a shot.
    // Below the water line the value drops to 2 either way.
    o.aux2 = (!h.has_shot || h.shot->direction >= 0) ? -8 : 8;
    if (LevelHasWater() && o.y > level_state.water_level) o.aux2 /= 4;
    o.creator = h.attacker;
    Award(h);
    if (o.type == object_type::SMALL_TREE) Sound(o, sound_id::SMALTREE_FALL);
}

// The uterus is hurt only while its shell is open; otherwise it heals and wakes.
Next UterusRule(Hit& h) {
    GameObject& o = *h.o;
    if (o.state == STATE_HELD) {
        if (h.has_shot && o.hit_mode == 0) {
            int32_t e = o.energy - h.damage;
            if (o.freeze) {
                o.freeze = 0;
                --e;
            }
            o.hit_flash = 5;
            // The boss is beaten with one point left: a result of 1 already ends it, and 2 does
            // not.
            if (e <= 1) {
                o.counter = 0;
                o.energy = 0;
                o.state = STATE_DONE;
                Award(h);
            } else {
                o.energy = static_cast<int8_t>(e);
            }
        }
    } else {
        // Outside STATE_HELD the energy goes back to the template's value, which also undoes what
        // the energy step took for this hit.
        o.energy = ObjectTypeTable[o.type].energy;
        if (o.state == STATE_STILL) o.state = STATE_ATTACK;
    }
    return Next::ShotEnd;
}

// The devil keeps his real energy in aux1 and comes back once when it runs out.
void DevilMorovRule(Hit& h) {
    GameObject& o = *h.o;
    if (o.aux1 <= 0) return;
    // A freezing shot does no damage here; it only stops the devil for a while.
    if (h.has_shot && h.shot->freeze != 0) {
        o.freeze = 35;
        // Saved only on the first freeze. Saving again while frozen would store STATE_FREEZE
        // itself and lose the state to return to.
        if (o.state != STATE_FREEZE) o.saved_state = o.state;
        o.state = STATE_FREEZE;
    } else {
        int32_t damage = h.damage;
        if (o.freeze) {
            // Breaking the ice costs at least 3, however weak the hit.
            damage = std::max(damage, 3);
            o.freeze = 0;
        }
        o.aux1 -= damage;
    }
    o.hit_flash = 5;
    // Only a reflection of aux1 at half scale: 195 left in aux1 shows as 97.
    o.energy = static_cast<int8_t>(o.aux1 / 2);
    if (o.aux1 > 0) return;
    // aux8 remembers that the second life has been used. The first time aux1 runs out it is
    // refilled to 200; the second time the boss is done.
    if (o.aux8 == 0) {
        o.state = 2;
        o.frame_index = 0;
        o.counter = 0;
        o.aux1 = 200;
        o.aux8 = 1;
        o.energy = 50;
    } else {
        o.counter = 0;
        o.state = STATE_DONE;
        o.energy = 0;
        o.hit_mode = 3;
        o.anim = Anim(anim_set::DEVILMOROV, 5);
        Award(h);
    }
}

// The robot turns on its attacker and sheds scrap, more the weaker it is.
void RobotRule(Hit& h) {
    GameObject& o = *h.o;
    if (h.has_shot) o.direction = static_cast<int8_t>(-h.shot->direction);
    o.aux6 = h.has_shot ? -h.shot->direction : 0;
    const uint32_t r = RandomDraw();
    // Four to eleven pieces below 10 energy, four to seven below 20, two to five otherwise. The
    // energy read is what remains after this hit.
    o.aux5 = o.energy < 10 ? static_cast<int32_t>(r & 7) + 4
             : o.energy < 20 ? static_cast<int32_t>(r & 3) + 4 : static_cast<int32_t>(r & 3) + 2;
}

// A hit swings a chain platform; the spike ball also wears down.
void PlatformRule(Hit& h) {
    GameObject& o = *h.o;
    // Damage 1 from a shot at 4 pixels a tick (0x40000) adds 1024 to the swing, and the sign
    // follows the flight. A hit without a shot has speed 0 and adds nothing.
    if (o.aux2 == 0) o.aux4 = WrapAdd(o.aux4, static_cast<int32_t>(int64_t{h.damage} * h.shot->speed_x / 256));
}

void SpikeBallRule(Hit& h) {
    GameObject& o = *h.o;
    const int32_t e = o.energy - h.damage;
    o.energy = static_cast<int8_t>(std::clamp(e, -128, 127));
    o.aux4 = WrapAdd(o.aux4, static_cast<int32_t>(int64_t{h.damage} * h.shot->speed_x / 256));
    // Tests the full result, not the 8-bit value stored above.
    if (e <= 0) o.state = STATE_KILL;
}

// Fire and short-range hits thaw a pushable block.
void PushableBlockRule(Hit& h) {
    if (h.has_shot && (FireShot(*h.shot) || h.ShortRange())) h.o->freeze = 0;
}

// Step 6: the reaction of an object that handles hits itself.
Next TypeRule(Hit& h) {
    using namespace object_type;
    GameObject& o = *h.o;
    switch (o.type) {
    // Containers and monitors.
    case CRATE_OF_AMMO: case CRATE_OF_ENERGY: case CRATE_OF_LIFE: case CRATE_OF_BOMB: case CRATE_OF_SPRING:
    case CRATE_OF_GEMS:
        CrateRule(h);
        break;
    case BARREL_OF_GEMS: case BARREL_OF_ENERGY: case BARREL_OF_LIFE: case BARREL_OF_AMMO: case TRIGGER_CRATE:
        BarrelRule(h);
        break;
    case FREEZE_AMMO_CRATE: case BOUNCING_AMMO_CRATE: case SEEKER_AMMO_CRATE: case MISSILE_AMMO_CRATE:
    case FLAME_AMMO_CRATE:
        AmmoCrateRule(h);
        break;
    case GEM_CRATE: GemCrateRule(h); break;
    case BIRD_CAGE: BirdCageRule(h); break;
    case SWAP_MONITOR: case BIRD_MONITOR: MorphMonitorRule(h); break;
    case FIRE_SHIELD_MONITOR: case BUBBLE_SHIELD_MONITOR: case LIGHTNING_SHIELD_MONITOR: ShieldMonitorRule(h); break;
    case BLASTER_MONITOR: case BOUNCING_MONITOR: case FREEZE_MONITOR: case SEEKER_MONITOR: case MISSILE_MONITOR:
    case TNT_MONITOR: case SPRAY_MONITOR: case RING_MONITOR:
        if (Player* p = AttackingPlayer(h)) WeaponMonitor(h, *p, o.aux4);
        break;
    case FLAME_MONITOR:
        if (Player* p = AttackingPlayer(h)) WeaponMonitor(h, *p, 5);
        break;

    // Level furniture.
    case TNT: TntRule(h); break;
    case FROZEN_SPRING: case SPRING_UP_16: case SPRING_UP_24: case SPRING_UP_32: UpSpringRule(h); break;
    case SPRING_SIDE_16: case SPRING_SIDE_24: case SPRING_SIDE_32: TypeRuleSendBack(h); break;
    case EXIT_SIGN: ExitSignRule(h); break;
    case CHECKPOINT: CheckpointRule(h); break;
    case BONUS_SIGN: BonusSignRule(h); break;
    case ROLLING_ROCK: RollingRockRule(h); break;
    case SHOT_SCENERY: case BOMB_SCENERY: case COLLAPSING_SCENERY: return SceneryRule(h);
    case ATTACK_SCENERY: AttackSceneryRule(h); break;
    case SMALL_TREE: case CARROT_POLE: case PSYCH_POLE: case DIAMOND_POLE: case JUNGLE_POLE: PoleRule(h); break;
    case FRUIT_PLATFORM: case BALL_PLATFORM: case GRASS_PLATFORM: case PINK_PLATFORM: case SONIC_PLATFORM:
    case SPIKE_PLATFORM:
        PlatformRule(h);
        break;
    case SPIKE_BALL: SpikeBallRule(h); break;
    case BIG_ROCK: case BIG_BOX: PushableBlockRule(h); break;

    // Enemies.
    case TURTLE_SHELL: TurtleShellRule(h); break;
    case CATERPILLAR: o.state = STATE_HIT; break;
    case CAT:
        // A cat in state 1 is set to STATE_HELD, and the shot passes on whatever the state.
        if (o.state == 1) o.state = STATE_HELD;
        h.shot_survives = true;
        break;
    case SKELETON: SkeletonBones(h); break;
    case DOG: DogRule(h); break;
    case TURTLE:
        // True only when the energy step has just killed the turtle, because a hit on an object
        // already in STATE_KILL never gets this far. Drop replaces Killed, so there is a reward
        // but no pixel burst.
        if (o.state == STATE_KILL) {
            o.creator = h.attacker;
            h.outcome = Outcome::Drop;
        }
        break;
    case FLOAT_SUCKER: FloatSuckerRule(h); break;
    case FLOAT_LIZARD: FloatLizardRule(h); break;

    // Bosses.
    case GREL_BOSS: case GORT_BOSS: case ROCK_TURTLE: case BROM: case SONIC_SHIP: BossHit(h); break;
    case QUEEN: QueenRule(h); break;
    case UTERUS_PART: return UterusPartRule(h);
    case UTERUS: return UterusRule(h);
    case DEVIL_MOROV: DevilMorovRule(h); break;
    case ROBOT: RobotRule(h); break;
    default: break;
    }
    return Next::Outcome;
}

void PixelBurst(const Hit& h) {
    if (h.has_shot && FireShot(*h.shot)) {
        Sound(*h.o, sound_id::COMMON_BURN);
        ExplodeFrameToPixels(h.slot, 1);
    } else {
        ExplodeFrameToPixels(h.slot, 0);
    }
}

void ShotEnd(Hit& h) {
    // A surviving shot flies on, and a finished one already has its state from the rule. A fire
    // shot that was removed is marked as surviving, so its copy is not exploded here.
    if (!h.has_shot || h.shot_survives || h.shot_done) return;
    GameObject& shot = *h.shot;
    shot.state = STATE_EXPLODE;
    if (shot.type == object_type::LIGHTNING_SHIELD_SHOT) {
        PlaySoundAt(shot.x, shot.y, sound_id::COMMON_ELECTRICHIT, 0, 0);
        SpawnSparksOfType(shot, object_type::SHARD, Anim(anim_set::AMMO, 75));
    } else if (shot.type == object_type::FIRE_SHIELD_SHOT) {
        SpawnSparksOfType(shot, object_type::FLYING_DEBRIS, Anim(anim_set::PICKUPS, 86));
    }
}

} // namespace

// A positive code is the slot of the shot. Zero or below means a hit without one, with the damage
// in the code itself. The attacker is a player id for the rewards and for the rules that need a
// player; with any other value those do nothing.
void DamageObject(int slot, int32_t attacker, int32_t code) {
    GameObject* o = ObjectFromSlot(slot);
    if (!o) return;
    Hit h{slot, o, attacker, code > 0, 0, nullptr, 0, code < kHeavyBase};
    if (h.has_shot) {
        h.shot = ObjectFromSlot(code);
        // A shot number outside the array is ignored, and so is an object named as its own shot.
        if (!h.shot || code == slot) return;
        h.shot_slot = code;
        h.damage = h.shot->strength;
        // A shot sent back is moved during its target's turn.
        ObjectMoved(code);
    } else {
        // Slot 0 is never handed out, so it can serve as a blank shot. It is cleared for every
        // such hit, because an earlier one may have left values in it.
        objects[0] = GameObject{};
        h.shot = &objects[0];
        h.damage = code >= kHeavyBase ? -code : -code + kHeavyBase;
    }
    if (o->state == STATE_KILL) return;

    // Bit 2 of hit_mode reflects. Plain shots are turned back and the object is unharmed; a
    // recently returned one flies on untouched. Fire shots are used up but still do their damage
    // below. Short-range shots go on as if the bit were not set.
    if ((o->hit_mode & 4) && h.has_shot) {
        GameObject& shot = *h.shot;
        if (PlainShot(shot)) {
            if (!RecentlySentBack(shot)) SendBack(shot, *o);
            return;
        }
        if (FireShot(shot)) {
            // The copy must be taken before the removal, since the freed slot can be filled again
            // by anything spawned later in this hit.
            removed_shot_copy = shot;
            RemoveObject(h.shot_slot);
            h.shot = &removed_shot_copy;
            h.shot_survives = true;
        }
    }

    // The low two bits choose the response: 0 takes energy, 1 ignores the hit, 2 stops the shot
    // without harm, and 3 skips the energy step but still runs the type rule.
    const int response = o->hit_mode & 3;
    if (response == 1) return;
    if (response == 2) {
        if (h.has_shot && !h.shot_survives) h.shot->state = STATE_EXPLODE;
        return;
    }

    if (response == 0 && o->energy > 0) {
        o->hit_flash = 5;
        if (o->freeze) {
            o->freeze = 0;
            // A hit on a frozen object thaws it and takes at least 3 energy. If that kills it, it
            // shatters and pays its points here; the outcome stays None, so there is no kill drop
            // or pixel burst unless a type rule asks for one.
            const int32_t e = o->energy - std::max(h.damage, 3);
            if (e <= 0) {
                o->energy = 0;
                ShatterFrozenObject(slot, 0);
                o->state = STATE_KILL;
                Award(h);
            } else {
                o->energy = static_cast<int8_t>(e);
            }
        } else {
            const int32_t e = o->energy - h.damage;
            if (e <= 0) {
                o->energy = 0;
                o->state = STATE_KILL;
                Award(h);
                h.outcome = Outcome::Killed;
            } else {
                // Energy is 8 bits wide; the limit matters when a negative strength would raise it
                // past 127.
                o->energy = static_cast<int8_t>(std::min(e, 127));
            }
        }
    }

    // Such a shot goes through what it hits. This comes after the response test, so an object with
    // response 2 still stops it.
    if (h.has_shot && h.shot->aux4 == 8) h.shot_survives = true;

    Next next = Next::Outcome;
    // Runs even when the energy step has just killed the object, which lets a rule replace or
    // cancel the Killed outcome.
    if ((o->kind & KIND_CLASS_MASK) == CLASS_OWN_HANDLING) next = TypeRule(h);
    if (next == Next::Stop) return;

    if (next == Next::Outcome) {
        switch (h.outcome) {
        case Outcome::Killed: {
            Award(h);
            // An attacker of 0 or below earns no drop. Shots showing animation 17 of the ammo set
            // get one in 5 on average, everything else one in 10.
            if (attacker > 0) {
                const bool basic_gun = h.has_shot && h.shot->anim == Anim(anim_set::AMMO, 17);
                AwardKillDrop(attacker, slot, basic_gun ? 5 : 10);
            }
            PixelBurst(h);
            break;
        }
        case Outcome::Burst:
            Award(h);
            PixelBurst(h);
            break;
        case Outcome::Drop:
            Award(h);
            AwardKillDrop(attacker, slot, h.has_shot && h.shot->anim == Anim(anim_set::AMMO, 17) ? 5 : 10);
            break;
        case Outcome::None:
            break;
        }
    }
    ShotEnd(h);
}

// Points are paid only in single player and cooperative games and to a valid player id. Otherwise
// they stay on the object.
void AwardObjectPoints(int slot, int32_t player_id) {
    Player* p = PlayerFromId(player_id);
    if (!p || !objects || slot < 0 || slot >= object_capacity || !SingleOrCoop()) return;
    GameObject& o = objects[slot];
    if (o.points == 0) return;
    p->score = WrapAdd(p->score, o.points);
    SpawnScoreParticle(o.x, o.y, o.points);
    o.points = 0;
}

// Only objects whose creator is at least CREATOR_EVENT_MAP count. Every eighth kill of a player
// gives a fast-fire pickup whatever the chance; the other kills may drop energy or a gem.
void AwardKillDrop(int32_t attacker, int slot, int32_t chance) {
    Player* p = PlayerFromId(attacker);
    GameObject* o = ObjectFromSlot(slot);
    if (!p || !o || !SingleOrCoop() || o->creator < CREATOR_EVENT_MAP) return;
    ++p->kill_count;
    const uint32_t r = RandomDraw();
    if ((p->kill_count & 7) == 0) {
        const int s =
            SpawnObject(o->x, WrapSub(o->y, static_cast<int32_t>(r & 0x7FFF) * 32), object_type::FAST_FIRE, attacker);
        if (s && p->form == kFormRusk) objects[s].anim = Anim(anim_set::PICKUPS, 30);
        return;
    }
    const uint32_t v = r & 0x3FFF;
    // A chance of 0 or less means no random drop and avoids the division. For v = 770 and chance 5
    // the remainder is 0, so something drops, and 770 >> 8 is 3, which picks the blue gem.
    if (chance <= 0 || v % static_cast<uint32_t>(chance) != 0) return;
    static const int kDropTypes[4] = {object_type::ENERGY, object_type::RED_GEM, object_type::GREEN_GEM,
                                     object_type::BLUE_GEM};
    const int type = kDropTypes[(v >> 8) & 3];
    const uint32_t r2 = RandomDraw();
    SpawnObject(o->x, WrapSub(o->y, static_cast<int32_t>(r2 & 0x7FFF) * 32), type, attacker);
}

// Pickups within 140 ticks of each other play a run of notes that climbs to 28050, then descends
// to 16025 and climbs again. The state is shared, so pickups by different players continue the
// same run.
void PlayPickupChime(int32_t x, int32_t y) {
    static int32_t last_tick = -1000000;
    static int32_t rate = 16025;
    static int32_t rising = 1;
    if (static_cast<int64_t>(game_ticks) - last_tick <= 140) {
        last_tick = game_ticks;
        if (rising) {
            // The factor is about 1.0595, one semitone up: 16977 is followed by 17986. The way
            // down uses about 0.891, two semitones at a time.
            rate = static_cast<int32_t>(int64_t{rate} * 69433 / 65536);
            if (rate > 28050) {
                rate = 28050;
                rising = 0;
            }
        } else {
            rate = static_cast<int32_t>(int64_t{rate} * 58386 / 65536);
            if (rate < 16025) {
                rate = 16025;
                rising = 1;
            }
        }
    } else {
        last_tick = game_ticks;
        // After a longer pause, and on the very first call because of the far-off starting tick,
        // the run begins again at its opening note.
        rising = 1;
        rate = 16977;
    }
    PlaySoundAt(x, y, sound_id::COMMON_PICKUP1, 63, rate);
}

// The limit is a squared distance in pixels: 10000 finds objects closer than 100. A negative state
// accepts any state. Returns -1, not 0, when nothing is near enough; at equal distance the lower
// slot wins.
int FindNearestObjectOfType(int32_t x, int32_t y, int32_t limit, int32_t type, int32_t state) {
    int found = -1;
    if (!objects) return found;
    int64_t best = limit;
    for (int s = 1; s < object_high_water && s < object_capacity; ++s) {
        const GameObject& o = objects[s];
        if (o.proc == Behaviour::None || o.type != type || (state >= 0 && o.state != state)) continue;
        const int64_t dx = WrapSub(o.x, x) / kPx, dy = WrapSub(o.y, y) / kPx;
        // Squares and sum are 64-bit because two differences of 32768 pixels already add up to
        // 2^31, one more than 32 bits can hold. Testing dx alone first rejects far objects early.
        if (dx * dx < best && dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            found = s;
        }
    }
    return found;
}

// Returns a player number from 0, not a player id, or -1. When nobody is closer than the limit, or
// the slot is invalid, nearest_player_dist2 holds the limit itself, so callers must check the
// result first.
int FindNearestPlayer(int slot, int32_t limit) {
    nearest_player_dist2 = limit;
    const GameObject* o = ObjectFromSlot(slot);
    if (!o) return -1;
    int found = -1;
    int64_t best = limit;
    for (int n = 0; n < kMaxPlayers; ++n) {
        const Player& p = players[n];
        // Being active is the only condition, so a player without energy can still be the nearest.
        if (!p.active) continue;
        const int64_t dx = WrapSub(p.x, o->x) / kPx, dy = WrapSub(p.y, o->y) / kPx;
        if (dx * dx < best && dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            found = n;
        }
    }
    nearest_player_dist2 = static_cast<int32_t>(best);
    return found;
}

// Hurting players: protections, the companion bird, the shield, treasure-hunt
// gem drops, energy, kills and the voice; and the blasts of explosions.
#include <algorithm>
#include <cstdlib>

#include "game/contacts.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "game/player.h"
#include "game/sound_channels.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "resources/sound_ids.h"

namespace {

// Decides what a hit or a blast does to a player. HurtPlayer refuses hits on protected players,
// then lets the companion bird, the shield, dropped gems or energy take the hit, in that order,
// and hands a player without energy to Die for lives, score and flag. The two blast routines push
// players themselves and call HurtPlayer only near the centre. In a network game the server alone
// subtracts energy and sends out gem drops and kills. An attacker is one number: 0 for nobody, an
// object slot, or CREATOR_PLAYER plus a player number.
constexpr int32_t kHurtTicks = 70;
// Negative, yet it protects: the tests in this code only ask whether blink and invulnerable differ
// from zero.
constexpr int32_t kProtectTicks = -210;
constexpr int32_t kShieldHitCost = 350;

bool IsPlayerId(int32_t id) { return id >= CREATOR_PLAYER && id < CREATOR_PLAYER + kMaxPlayers; }
// Outside a network game both this and OnClient are false, so "not the server" must not be read as
// "a client".
bool OnServer() { return NetworkGameRunning() && is_server; }
bool OnClient() { return NetworkGameRunning() && !is_server; }
bool SkipsBlinkingPlayers() {
    return game_mode == kBattleMode || game_mode == kTreasureHuntMode || game_mode == kCaptureTheFlagMode;
}

// The attacking object of an id 1..0x7FFF, when it names a slot of the array.
GameObject* AttackingObject(int32_t attacker) {
    if (attacker < 1 || attacker > 0x7FFF) return nullptr;
    return ObjectFromSlot(attacker);
}

// The player behind an attack: the attacking player, or the player who made
// the attacking object; -1 when there is none.
int KillerOf(int32_t attacker) {
    if (IsPlayerId(attacker)) return attacker - CREATOR_PLAYER;
    const GameObject* o = AttackingObject(attacker);
    if (o && IsPlayerId(o->creator)) return o->creator - CREATOR_PLAYER;
    return -1;
}

void PlayVoice(const Player& p) {
    if (p.form == kFormRusk) {
        PlaySoundAt(p.x, p.y, (RandomDraw() & 1) ? sound_id::RUSKSOUNDS_AUTSCH2 : sound_id::RUSKSOUNDS_AUTSCH1, 0, 0);
    } else if (p.form == kFormPell) {
        // One draw of 0 to 7 covers two runs of four consecutive sound ids: 2 gives
        // PELLSOUNDS_HEY1 + 2, and 6 gives PELLSOUNDS_PELLV1 + 2. Reordering those ids would
        // change the voice.
        const uint32_t r = RandomDraw() & 7;
        PlaySoundAt(p.x, p.y, r < 4 ? sound_id::PELLSOUNDS_HEY1 + r : sound_id::PELLSOUNDS_PELLV1 + (r - 4), 0, 0);
    }
}

void ShedShieldShards(int n) {
    const Player& p = players[n];
    int type;
    uint16_t anim;
    // Only shield kinds 3 and 1 shed pieces; with any other kind the function returns before it
    // spawns anything.
    if (p.shield == 3) {
        type = object_type::SHARD;
        anim = static_cast<uint16_t>(anim_set_first[anim_set::AMMO] + 75);
    } else if (p.shield == 1) {
        type = object_type::FLYING_DEBRIS;
        anim = static_cast<uint16_t>(anim_set_first[anim_set::PICKUPS] + 86);
    } else {
        return;
    }
    for (int i = 0; i < 10; ++i) {
        const int s = SpawnObject(p.x, p.y, type, CREATOR_PLAYER + n);
        if (!s) break;
        objects[s].anim = anim;
        objects[s].light_intensity = 1;
        objects[s].light_type = LIGHT_GLOW;
    }
}

// The limit must not be negative, since std::clamp needs its lower bound to be no greater than its
// upper one.
int32_t Clamp(int32_t v, int32_t limit) { return std::clamp(v, -limit, limit); }

// The gems a treasure hunter drops instead of energy.
void DropTreasureGems(int n, int32_t attacker) {
    Player& p = players[n];
    int32_t limit = 10;
    int32_t push_x = 0, push_y = 0;
    if (IsPlayerId(attacker)) {
        const Player& a = players[attacker - CREATOR_PLAYER];
        push_x = a.speed_x;
        push_y = a.speed_y;
    } else {
        const GameObject& shot = objects[attacker];
        // The cap depends on the shot: 3, 25 or the default 10. A laser shield hit on a player
        // with 30 gems throws 25, on one with 12 gems all 12. A cap above 31 would not fit the
        // five count bits of the network record.
        if (shot.aux4 <= 3 || shot.aux4 == 6) limit = 3;
        else if (shot.type == object_type::LASER_SHIELD_HIT) limit = 25;
        if (attacker < object_high_water) {
            push_x = shot.speed_x;
            push_y = shot.speed_y;
        }
    }
    const int32_t count = std::min(limit, p.pickup_counts[1]);
    // A client throws nothing by itself; its gems come from the server's record.
    if (count <= 0 || OnClient()) return;
    // The shift turns a 16.16 speed into half its whole pixels, so 10 pixels a tick becomes 655360
    // >> 17 = 5. The limit of 7 lets each value fit a signed half byte in the record.
    const int32_t dx = Clamp(push_x >> 17, 7), dy = Clamp(push_y >> 17, 7);
    int32_t id = 0;
    if (OnServer()) {
        const uint32_t seed = RandomDraw() & 0x7FF;
        id = p.net_id & 0x3FF;
        // Bits 0 to 4 hold the player, 5 to 15 the seed, 16 to 25 the first gem id and 26 to 30
        // the count. Player 3, seed 1, id 2 and 10 gems give 0x28020023.
        const uint32_t word = static_cast<uint32_t>(n & 31) | (seed << 5) | (static_cast<uint32_t>(id) << 16) |
                              (static_cast<uint32_t>(count & 31) << 26);
        const uint16_t px = static_cast<uint16_t>(p.x >> 16), py = static_cast<uint16_t>(p.y >> 16);
        const uint8_t action[10] = {actPLAYERADDTREASUREDIAMONDS,
                                    static_cast<uint8_t>(word),
                                    static_cast<uint8_t>(word >> 8),
                                    static_cast<uint8_t>(word >> 16),
                                    static_cast<uint8_t>(word >> 24),
                                    static_cast<uint8_t>(px),
                                    static_cast<uint8_t>(px >> 8),
                                    static_cast<uint8_t>(py),
                                    static_cast<uint8_t>(py >> 8),
                                    static_cast<uint8_t>((dx & 15) | ((dy & 15) << 4))};
        network_game_calls.queue_action_for_clients(action, 0);
        // The clients run the same drop from the same record and throw the same gems.
        network_game_calls.drop_treasure_gems(n, seed, static_cast<uint32_t>(id), count, px, py, dx, dy);
        return;
    }
    // Only a game without a network gets here. A gem leaves the player's count after its object
    // exists, so a failed spawn costs him nothing.
    for (int32_t i = 0; i < count; ++i) {
        const int s = SpawnObject(p.x, p.y, object_type::RED_GEM, CREATOR_PLAYER + n);
        if (!s) break;
        GameObject& g = objects[s];
        g.speed_x = WrapMul(WrapMul(dx, static_cast<int32_t>(RandomDraw() & 63)), kPx / 16);
        g.speed_y = WrapSub(WrapMul(dy, 2 * kPx), static_cast<int32_t>((RandomDraw() & 0x7FFF) * 16));
        g.kind = CLASS_PICKUP_NOT_YET;
        g.proc = Behaviour::EjectedPickupBehaviour;
        // The low ten bits number the gem and the upper six hold the player plus 32. Player 31
        // gives 63 << 10, which still fits 16 bits.
        if (object_net_ids) object_net_ids[s] = static_cast<uint16_t>((id & 0x3FF) + ((n + 32) << 10));
        ++id;
        --p.pickup_counts[1];
    }
}

// Call it after the score has changed, since the record carries the current scores of both
// players. A killer outside the player range is sent as 255 with score 0.
void QueuePlayerKill(int victim, int killer) {
    const bool named = killer >= 0 && killer < kMaxPlayers;
    const uint8_t action[5] = {actPLAYERKILL, static_cast<uint8_t>(victim),
                               static_cast<uint8_t>(players[victim].mode_score), static_cast<uint8_t>(named ? killer : 255),
                               static_cast<uint8_t>(named ? players[killer].mode_score : 0)};
    network_game_calls.queue_action_for_clients(action, 0);
    network_game_calls.console_kill_message(killer, victim);
}

void Die(int n, int32_t attacker) {
    Player& p = players[n];
    p.energy = 0;
    if (game_mode == kBattleMode) {
        // With no attacker, or on a client, battle mode takes a life and scores nobody. Otherwise
        // the killer gains a point and this function leaves the victim's lives alone.
        if (attacker == 0 || OnClient()) {
            --p.lives;
            return;
        }
        const int k = KillerOf(attacker);
        if (k >= 0) {
            Player& killer = players[k];
            ++killer.mode_score;
            // The test of finished_ticks lets a killer finish once; later kills cannot restart his
            // finish time.
            if (killer.mode_score >= level_state.score_limit && killer.finished_ticks == 0) {
                // The winning hit does not kill.
                p.energy = 1;
                killer.finished_ticks = 1;
                killer.finish_tick = game_ticks;
                if (NetworkGameRunning()) network_game_calls.send_score(k);
            }
        }
        if (OnServer()) QueuePlayerKill(n, k);
    } else if (game_mode == kCaptureTheFlagMode) {
        // A death without an attacker is reported with the victim as his own killer.
        const int k = attacker == 0 ? n : KillerOf(attacker);
        if (OnServer()) QueuePlayerKill(n, k);
        // A dying carrier gives up the flag. The slot is changed only if it still runs the flag
        // base behaviour, but carried_flag is cleared either way.
        if (is_server && p.carried_flag != 0) {
            GameObject* flag = ObjectFromSlot(p.carried_flag);
            if (flag && flag->proc == Behaviour::FlagBaseBehaviour) {
                flag->aux1 = 0;
                flag->state = 1;
            }
            p.carried_flag = 0;
        }
    } else {
        --p.lives;
    }
}

// Pushes one player from the blast's centre; true when within the radius.
bool PushFromBlast(Player& p, int32_t x, int32_t y, int32_t radius2, int64_t* d2_out) {
    const int32_t dx = WrapSub(x, p.x), dy = WrapSub(y, p.y);
    const int64_t px = dx / kPx, py = dy / kPx;
    const int64_t d2 = px * px + py * py;
    *d2_out = d2;
    // The radius is a squared pixel distance whose sign does not matter here; a negative one
    // pushes but, through BlastStarts, never hurts. The 64-bit sums keep distant players from
    // overflowing.
    if (d2 >= std::abs(int64_t{radius2})) return false;
    // The offset points from player to centre, so its negative pushes him away. At 10 pixels to
    // the right he gets a speed of 5 pixels; at 20 the half, 10, is cut to 8.
    p.speed_x = Clamp(-(dx / 2), 8 * kPx);
    p.speed_y = Clamp(-(dy / 2), 12 * kPx);
    return true;
}

// Steps 1 and 2 of both blasts: false when the blast does nothing; *hurts
// tells whether it may hurt.
bool BlastStarts(int slot, int32_t attacker, int32_t radius2, bool* hurts, int* maker) {
    *maker = -1;
    if (const GameObject* o = ObjectFromSlot(slot)) {
        if (const Player* p = PlayerFromId(o->creator)) {
            // A blast whose maker is blinking does nothing at all, not even push.
            if (p->blink != 0) return false;
            *maker = o->creator - CREATOR_PLAYER;
        }
    }
    *hurts = IsPlayerId(attacker) && radius2 > 0 && game_mode != kCooperativeMode && game_mode != kRaceMode;
    return true;
}

} // namespace

// Returns 1 when the hit was taken, even if the bird or shield absorbed it, and 0 when it was
// refused.
int32_t HurtPlayer(int n, int32_t attacker) {
    if (n < 0 || n >= kMaxPlayers) return 0;
    Player& p = players[n];
    const GameObject* attacking = AttackingObject(attacker);
    const bool attacker_frozen = attacking && attacking->freeze != 0;

    bool decides;
    if (!NetworkGameRunning()) {
        if (p.hurt > 0 || p.stomp_phase < 40 || p.invulnerable != 0 || p.sugar_rush != 0 ||
            level_state.level_end_mode != 0 || p.blink != 0 || attacker_frozen)
            return 0;
        decides = true;
    } else {
        decides = is_server != 0;
        if (is_server && game_mode == kCaptureTheFlagMode) {
            const int k = KillerOf(attacker);
            // Team mates cannot hurt each other in capture the flag. KillerOf also traces a shot
            // back to its player, so shots are covered as well.
            if (k >= 0 && k != n && players[k].team == p.team) return 0;
        }
        if (p.hurt > 0 || p.blink != 0) return 0;
        // No energy left: he is dying, and his death was scored once. A remote
        // player's client sends its own hurt counter, which knows nothing of
        // the server's kill until the record reaches it.
        if (is_server && p.energy <= 0) return 0;
    }

    if (p.has_companion_bird) {
        p.has_companion_bird = 0;
        p.invulnerable = p.blink = kProtectTicks;
        p.hurt = kHurtTicks;
        p.idle_ticks = 0;
        return 1;
    }

    if (p.shield_ticks > 0) {
        // One hit may use up more than is left: 1000 ticks become 650, while 300 become -50 and
        // are then set to -1 as the shield goes out. A remote player's hit on the server sends a
        // record instead of taking that last step.
        p.shield_ticks -= kShieldHitCost;
        p.invulnerable = p.blink = kProtectTicks;
        p.idle_ticks = 0;
        ShedShieldShards(n);
        if (OnServer() && p.local == 0) {
            uint8_t* record = network_game_calls.reserve_action_for_client(actPLAYERHITSHIELD, p.client);
            record[1] = static_cast<uint8_t>(n & 31);
        } else if (p.shield_ticks <= 0) {
            PlaySoundAt(p.x, p.y, sound_id::COMMON_SHLDOF3, 0, 0);
            p.shield_ticks = -1;
            p.invulnerable = p.blink = kProtectTicks;
        }
        if (p.form == kFormRusk) PlaySoundAt(p.x, p.y, sound_id::RUSKSOUNDS_OOOH, 0, 0);
        else PlayVoice(p);
        return 1;
    }

    // Only attacks by players cost gems; enemies and attacker 0 go on to the energy loss below.
    if (game_mode == kTreasureHuntMode &&
        (IsPlayerId(attacker) || (attacking && (attacking->kind & KIND_CLASS_MASK) == CLASS_PLAYER_SHOT))) {
        DropTreasureGems(n, attacker);
        p.idle_ticks = 0;
        p.hurt = kHurtTicks;
        return 1;
    }

    p.idle_ticks = 0;
    if (decides) {
        int32_t loss = 1;
        if (IsPlayerId(attacker)) loss = 2;
        else if (game_mode == kBattleMode || game_mode == kCaptureTheFlagMode)
            loss = attacking && (attacking->aux7 & SHOT_POWERED) ? 2 : 1;
        else if (attacking && (attacking->kind & KIND_CLASS_MASK) == CLASS_ENEMY_SHOT) loss = attacking->strength & 0xFF;
        // Worked out wide: a strong shot must not wrap the signed byte back to life.
        const int32_t left = p.energy - loss;
        // With 5 energy and a strength of 200, left is -195, which a plain cast to a signed byte
        // would turn into 61.
        p.energy = static_cast<int8_t>(std::clamp<int32_t>(left, 0, 127));
        if (left <= 0) p.energy = 0;
    }
    if (p.energy <= 0) {
        Die(n, attacker);
        // The player's own machine puts him at a start or checkpoint next.
        if (OnServer() && p.energy <= 0) network_game_calls.server_saw_death(n);
    }

    PlayVoice(p);
    p.hurt = kHurtTicks;
    return 1;
}

void HurtPlayerWithKnockback(int n, int32_t attacker, int32_t push_x, int32_t push_y) {
    if (n < 0 || n >= kMaxPlayers) return;
    // The result is ignored, so the push and the input lock apply even when the hit itself was
    // refused.
    HurtPlayer(n, attacker);
    Player& p = players[n];
    p.speed_x = push_x;
    p.accel_x = push_x / 64;
    p.speed_y = push_y;
    p.accel_y = 0;
    p.input_lock = 35;
    p.idle_ticks = 0;
}

void BlastPlayers(int slot, int32_t x, int32_t y, int32_t attacker, int32_t radius2) {
    bool hurts;
    int maker;
    if (!BlastStarts(slot, attacker, radius2, &hurts, &maker)) return;
    for (int n = 0; n < kMaxPlayers; ++n) {
        Player& p = players[n];
        if (!p.active || (SkipsBlinkingPlayers() && p.blink != 0)) continue;
        int64_t d2;
        if (!PushFromBlast(p, x, y, radius2, &d2)) continue;
        // 2304 is 48 squared: players from 48 pixels outwards are pushed but not hurt, and the
        // attacker is never hurt by his own blast.
        if (hurts && d2 < 2304 && attacker != CREATOR_PLAYER + n) HurtPlayer(n, attacker);
        p.idle_ticks = 0;
        p.input_lock = 30;
        p.launched_by = 0;
    }
}

void BlastPlayersAndObjects(int slot, int32_t x, int32_t y, int32_t attacker, int32_t radius2) {
    bool hurts;
    int maker;
    if (!BlastStarts(slot, attacker, radius2, &hurts, &maker)) return;
    for (int n = 0; n < kMaxPlayers; ++n) {
        Player& p = players[n];
        if (!p.active || (SkipsBlinkingPlayers() && p.blink != 0)) continue;
        // Team mates must be skipped here, since HurtPlayer gets attacker 0 below and cannot tell
        // the team from that.
        if (game_mode == kCaptureTheFlagMode && maker >= 0 && n != maker && p.team == players[maker].team) continue;
        int64_t d2;
        if (!PushFromBlast(p, x, y, radius2, &d2)) continue;
        if (hurts && d2 < 2304 && attacker != CREATOR_PLAYER + n) HurtPlayer(n, 0);
        p.idle_ticks = 0;
        p.input_lock = 30;
        p.launched_by = 0;
    }
    if (!objects) return;
    const int64_t range = std::abs(int64_t{radius2});
    int tnt = 0;
    int64_t tnt_d2 = 0;
    for (int s = 1; s < object_high_water && s < object_capacity; ++s) {
        GameObject& o = objects[s];
        if (o.proc == Behaviour::None || (o.hit_mode & 0x10)) continue;
        const int32_t dx = WrapSub(x, o.x), dy = WrapSub(y, o.y);
        const int64_t px = dx / kPx, py = dy / kPx;
        const int64_t d2 = px * px + py * py;
        if (d2 >= range) continue;
        o.speed_x = Clamp(-(dx / 2), 6 * kPx);
        o.speed_y = Clamp(-(dy / 2), 6 * kPx);
        // Falls from 8 at the centre towards 0 at the edge: range 4096 and d2 1024 give 3072 * 8 /
        // 4096 = 6. A range of 0 never gets here, as the distance test skips every object first.
        const int32_t k = static_cast<int32_t>((range - d2) * 8 / range);
        if (o.type != object_type::TNT) {
            DamageObject(s, attacker, -(k + 0x4001));
        } else if (tnt == 0 || d2 < tnt_d2) {
            tnt = s;
            tnt_d2 = d2;
        }
    }
    // Only the nearest TNT goes off now; its own blast reaches the others.
    if (tnt) DamageObject(tnt, attacker, -0x4004);
}

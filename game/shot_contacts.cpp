// What a flying player shot touches in one tick: players in the multiplayer
// modes, enemies and objects with their own handling, and resting pickups.
#include <climits>
#include <cstdlib>

#include "game/contacts.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/ice_shards.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_grid.h"
#include "game/object_motion.h"
#include "game/player.h"

namespace {


bool Decides() { return !NetworkGameRunning() || is_server; }
bool ShortRange(const GameObject& shot) { return (shot.aux7 & SHOT_SHORT_RANGE) != 0; }

template <class Target>
bool Touches(const GameObject& shot, const Target& t) {
    if (ShortRange(shot)) {
        const bool ahead = shot.direction >= 0 ? t.x >= shot.x : t.x <= shot.x;
        return ahead && std::abs(int64_t{t.y} - shot.y) < 16 * kPx;
    }
    return SpritesOverlap(shot, t) > 0;
}

enum class Reaction { None, Frozen, Hurt };

void QueuePlayerResult(Reaction reaction, int shot_slot, int n) {
    const GameObject& shot = objects[shot_slot];
    const Player& p = players[n];
    const uint16_t id = object_net_ids ? object_net_ids[shot_slot] : 0;
    if (reaction == Reaction::Frozen) {
        if (shot.state == STATE_EXPLODE) {
            const uint8_t action[5] = {actPLAYERFREEZEEXPLODE, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                                       static_cast<uint8_t>(n), p.freeze};
            network_game_calls.queue_action_for_clients(action, 0);
        } else {
            const uint8_t action[3] = {actPLAYERFREEZE, static_cast<uint8_t>(n), p.freeze};
            network_game_calls.queue_action_for_clients(action, 0);
        }
    } else if (reaction == Reaction::Hurt) {
        const uint8_t flags = static_cast<uint8_t>((shot.state == STATE_EXPLODE ? 1 : 0) | (p.freeze == 0 ? 2 : 0));
        const uint8_t action[5] = {actPLAYERHIT, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                                   static_cast<uint8_t>((n & 31) | (p.energy > 0 ? (p.energy & 7) << 5 : 0)), flags};
        network_game_calls.queue_action_for_clients(action, 0);
    }
}

// The shot against the players it may hit, in player order, until one makes it explode.
void ShotAgainstPlayers(int slot) {
    GameObject& shot = objects[slot];
    const Player* shooter = PlayerFromId(shot.creator);
    const bool blink_rules = game_mode == kBattleMode || game_mode == kCaptureTheFlagMode;
    // The frames' reach as it stands, read again after a hit: it ends the
    // test of most players far from the shot before any frame is read.
    const FrameReach* reach = LoadedFrameReach();
    for (int n = 0; n < kMaxPlayers; ++n) {
        Player& p = players[n];
        if (shot.creator == CREATOR_PLAYER + n || !p.active) continue;
        if (blink_rules) {
            if (p.blink != 0) continue;
            if (shooter && shooter->blink != 0) continue;
            if (game_mode == kCaptureTheFlagMode && shooter && p.team == shooter->team) continue;
        }
        if (reach && !ShortRange(shot) && SpritesApart(*reach, shot, p)) continue;
        if (!Touches(shot, p)) continue;

        Reaction reaction = Reaction::None;
        bool step5 = true;
        if (!shooter) {
            if (shot.freeze != 0) {
                if (p.freeze != 255) {
                    p.freeze = shot.freeze;
                    reaction = Reaction::Frozen;
                }
            } else if (Decides()) {
                reaction = HurtPlayer(n, slot) ? Reaction::Hurt : Reaction::None;
            } else {
                step5 = false;
            }
        } else if (shot.freeze != 0) {
            p.freeze = shot.freeze;
            reaction = Reaction::Frozen;
        } else {
            p.speed_x = shot.speed_x > 0 ? 2 * shot.strength * kPx : -2 * shot.strength * kPx;
            p.speed_y = -(shot.strength + 2) * 4 * kPx;
            if (p.freeze) {
                p.freeze = 0;
                ShatterFrozenObject(CREATOR_PLAYER + n, 1);
            }
            if (game_mode == kRaceMode) {
                p.idle_ticks = 0;
                p.input_lock = (shot.strength + 1) * 8;
            } else if (Decides()) {
                reaction = HurtPlayer(n, slot) ? Reaction::Hurt : Reaction::None;
            } else {
                step5 = false;
            }
        }
        if (step5 && Decides() && !ShortRange(shot)) shot.state = STATE_EXPLODE;
        if (NetworkGameRunning() && is_server) QueuePlayerResult(reaction, slot, n);
        if (shot.state == STATE_EXPLODE) return;
        reach = LoadedFrameReach();
    }
}

enum class Next { Go, Stop, Changed };

// The shot against the object in slot s, as the scan over the array meets it.
Next ShotAgainstObject(int slot, int s) {
    GameObject& shot = objects[slot];
    if (s == slot) return Next::Go;
    GameObject& o = objects[s];
    if (o.proc == Behaviour::None) return Next::Go;
    const uint8_t cls = o.kind & KIND_CLASS_MASK;
    if (cls == CLASS_ENEMY || cls == CLASS_OWN_HANDLING) {
        if (!Touches(shot, o)) return Next::Go;
        if (shot.freeze == 0 || (o.hit_mode & 8)) {
            DamageObject(s, shot.creator, slot);
        } else {
            if (o.freeze != 255) o.freeze = shot.freeze;
            if (o.state != STATE_FREEZE) o.saved_state = o.state;
            o.state = STATE_FREEZE;
            shot.state = STATE_EXPLODE;
        }
        return ShortRange(shot) ? Next::Changed : Next::Stop;
    }
    if (cls == CLASS_PICKUP) {
        if (!Touches(shot, o)) return Next::Go;
        if (o.speed_x == 0 && o.speed_y == 0) {
            o.speed_x = shot.speed_x / 2;
            o.speed_y = shot.speed_y / 2;
            o.direction = shot.direction;
        }
    }
    return Next::Go;
}

// The objects the shot may touch now; false when the whole array is to be scanned.
bool ShotCandidates(int slot, ObjectCandidates* near) {
    const GameObject& shot = objects[slot];
    if (ShortRange(shot)) {
        // The band ahead, 16 px up and down, however far.
        const int64_t top = int64_t{shot.y} - (16 * kPx - 1), bottom = int64_t{shot.y} + (16 * kPx - 1);
        return shot.direction >= 0 ? FindObjectCandidates({shot.x, top, INT32_MAX, bottom}, near)
                                   : FindObjectCandidates({INT32_MIN, top, shot.x, bottom}, near);
    }
    const FrameReach* reach = LoadedFrameReach();
    if (!reach) return false;
    int32_t left, top, width, height;
    if (!SpriteBox(shot, &left, &top, &width, &height) || !reach->any_box) {
        near->count = 0; // a shot without a mask touches nothing
        return true;
    }
    // A target's box meets the shot's when its whole-pixel position lies in
    // this range; its 16.16 position is then within a pixel of it.
    const int64_t x0 = int64_t{left} - reach->right + 1, x1 = int64_t{left} + width - reach->left - 1;
    const int64_t y0 = int64_t{top} - reach->bottom + 1, y1 = int64_t{top} + height - reach->top - 1;
    const int64_t fraction = kPx - 1;
    return FindObjectCandidates({x0 * kPx - fraction, y0 * kPx - fraction, x1 * kPx + fraction, y1 * kPx + fraction},
                                near);
}

void ShotAgainstObjects(int slot) {
    ObjectCandidates near;
    int from = 1;
    while (ShotCandidates(slot, &near)) {
        int i = 0;
        for (; i < near.count; ++i) {
            const int s = near.slots[i];
            if (s < from) continue;
            if (s >= object_high_water || s >= object_capacity) return;
            const Next next = ShotAgainstObject(slot, s);
            if (next == Next::Stop) return;
            if (next == Next::Changed) {
                // The damage may have spawned, moved or ended objects and moved the shot.
                from = s + 1;
                break;
            }
        }
        if (i == near.count) return;
    }
    for (int s = from; s < object_high_water && s < object_capacity; ++s)
        if (ShotAgainstObject(slot, s) == Next::Stop) return;
}

} // namespace

void CheckShotContacts(int slot) {
    if (!objects || slot < 1 || slot >= object_capacity) return;
    if (game_mode > kCooperativeMode) ShotAgainstPlayers(slot);
    ShotAgainstObjects(slot);
}

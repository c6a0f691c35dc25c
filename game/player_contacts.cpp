// Players against players (pushing apart, stacking, hurting in the fighting
// modes), the network prediction of remote players, and players smashing
// destructible scenery.
#include <algorithm>
#include <cstdlib>

#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/player.h"
#include "game/player_movement.h"
#include "game/tile_events.h"
#include "game/tile_solidity.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

constexpr uint8_t kActPlayerStomp = 15;
constexpr uint8_t kActObjectStomp = 18;

bool FightingMode() {
    return game_mode == kBattleMode || game_mode == kTreasureHuntMode || game_mode == kCaptureTheFlagMode;
}
int64_t Abs(int64_t v) { return v < 0 ? -v : v; }

void QueueAction(const uint8_t* action) {
    if (!NetworkGameRunning()) return;
    if (is_server) network_game_calls.queue_action_for_clients(action, 0);
    else network_game_calls.queue_action_for_server(action);
}

// Clears only links that hold a player id. Smaller values stay, among them the throw countdown
// that player_controls.cpp keeps in rider.
void ReleaseLinks(Player& p) {
    if (p.rider >= CREATOR_PLAYER) p.rider = 0;
    if (p.platform >= CREATOR_PLAYER) {
        p.platform = 0;
        p.platform_kind = 0;
    }
}

// CollidePlayers asks only whether the result is nonzero. Sugar rush is tested first, so it hides
// a special move.
int32_t PlayerAttack(const Player& p) {
    if (p.sugar_rush != 0) return 1;
    if ((p.form == kFormRusk && p.special_move > 10) || (p.form == kFormPell && p.special_move > 16)) return -1;
    return 0;
}

} // namespace

// Corrects the position the player is about to take, through nx and ny, and never writes the
// stored x and y. Others are handled in slot order, so a correction made for one already counts in
// the distance to the next.
void CollidePlayers(int player, int32_t* nx, int32_t* ny) {
    if (player < 0 || player >= kMaxPlayers) return;
    Player& p = players[player];
    // A blinking or launched player touches nobody; this lets a thrown rider leave the thrower.
    if (p.blink != 0 || p.launched_by != 0) {
        ReleaseLinks(p);
        return;
    }
    for (int other = 0; other < kMaxPlayers; ++other) {
        if (other == player || !players[other].active) continue;
        Player& q = players[other];
        const int64_t dx = int64_t{q.x} - *nx, dy = int64_t{q.y} - *ny;
        const bool partner = q.blink == 0 && q.energy > 0 && !(game_mode == kCaptureTheFlagMode && q.team == p.team);
        if (!(partner && Abs(dx) < 16 * kPx && Abs(dy) < 24 * kPx)) {
            // The links break at 28 px vertically though contact ends at 24, so a pair 26 px apart
            // keeps its stack in this test.
            if (!(Abs(dx) < 16 * kPx && Abs(dy) < 28 * kPx)) ReleaseLinks(p);
            continue;
        }
        bool attacked = false;
        if (FightingMode() && PlayerAttack(p) != 0) {
            HurtPlayer(other, CREATOR_PLAYER + player);
            attacked = true;
        }
        if (dy <= 0 && Abs(dy) >= Abs(dx)) {
            // q above p: p stays under q's feet; q rides on p.
            if (dy != 0) *ny = WrapAdd(q.y, 24 * kPx);
            if (q.platform != CREATOR_PLAYER + other && q.speed_y == 0) {
                q.platform = CREATOR_PLAYER + other;
                q.platform_kind = 3;
                if (game_mode == kCooperativeMode) p.rider = CREATOR_PLAYER + other;
            }
        } else if (Abs(dy) < Abs(dx)) {
            if (dx < 0) *nx = WrapAdd(q.x, 16 * kPx);
            else if (dx > 0) *nx = WrapSub(q.x, 16 * kPx);
            // Taken before either speed is overwritten. With p at 3 and q at -2 px per tick, s is
            // 5: both rise at 5, the left one leaves at -5 and the right one at 5.
            const int32_t s = static_cast<int32_t>(Abs(p.speed_x) + Abs(q.speed_x));
            p.speed_y = q.speed_y = -s;
            Player& left = dx > 0 ? p : q;
            Player& right = dx > 0 ? q : p;
            left.speed_x = -s;
            right.speed_x = s;
            p.idle_ticks = q.idle_ticks = 0;
        } else {
            // p above q: p stands on q's head.
            *ny = p.y;
            if (p.platform != CREATOR_PLAYER + player) {
                p.platform = CREATOR_PLAYER + player;
                p.platform_kind = 3;
            }
            // In cooperative mode a q at rest vertically becomes the carrier: ApplyPlayerInput
            // then ignores its directions, and its jump throws p.
            if (game_mode == kCooperativeMode && q.speed_y == 0) q.rider = CREATOR_PLAYER + player;
            p.platform_speed_x = p.platform_speed_y = 0;
            p.idle_ticks = q.idle_ticks = 0;
            // A stomp faster than 6 px per tick hurts in the fighting modes and rebounds by 8 px
            // plus half the fall: 10 down becomes 13 up. Phase 50 then ends the stomp, so the next
            // contact does not hit again.
            if (p.stomp_phase < 50) {
                if (p.speed_y <= 6 * kPx) {
                    p.speed_y = 0;
                } else if (FightingMode()) {
                    HurtPlayer(other, CREATOR_PLAYER + player);
                    attacked = true;
                    p.speed_y = -8 * kPx - p.speed_y / 2;
                    p.accel_y = 0;
                }
                p.stomp_phase = 50;
            } else {
                p.speed_y = 0;
            }
            p.anim_locked = q.anim_locked = 0;
        }
        if (attacked && NetworkGameRunning()) {
            // The target takes the low five bits and its energy after the hit the upper three,
            // room for 0 to 7: player 3 with energy 4 gives 3 + 128 = 131.
            const uint8_t action[3] = {kActPlayerStomp,
                                       static_cast<uint8_t>((other & 31) + (q.energy > 0 ? q.energy * 32 : 0)),
                                       static_cast<uint8_t>(player)};
            QueueAction(action);
        }
    }
}

// Moves a remote player by its last known speed and input between updates, then redoes the wall,
// floor and spring tests at the new place.
void PredictRemotePlayer(int player) {
    if (player < 0 || player >= kMaxPlayers) return;
    Player& p = players[player];
    // After more than a second without an update, or with no energy, guessing stops and the player
    // is put at the last received position.
    if (int64_t{p.net_update_tick} + kGameTicksPerSecond < game_ticks || p.energy < 1) {
        p.x = p.net_x;
        p.y = p.net_y;
        p.net_predict = 0;
        p.speed_x = p.speed_y = 0;
        return;
    }
    if (p.in_air && p.speed_y != 0) p.speed_y = WrapAdd(p.speed_y, p.speed_y < 0 ? 0x6000 : 0x2000);
    const int32_t vy = p.speed_y == 0 ? 0 : std::clamp(p.speed_y, -8 * kPx, 12 * kPx);
    int32_t nx = WrapAdd(p.x, std::clamp(p.speed_x, -8 * kPx, 8 * kPx)), ny = WrapAdd(p.y, vy);
    // The received correction is added in slices, one per tick, until net_predict runs out.
    if (p.net_predict > 0) {
        --p.net_predict;
        nx = WrapAdd(nx, p.net_correct_x);
        ny = WrapAdd(ny, p.net_correct_y);
    }
    auto body_solid = [](int32_t x, int32_t y) {
        const int32_t left = WrapSub(x, 12 * kPx) / kPx, base = WrapSub(y, 4 * kPx) / kPx;
        for (int i = 1; i <= 23; ++i)
            if (HorizontalRunSolidFiltered(left, 24, base + i)) return true;
        return false;
    };
    const int32_t mx = WrapSub(nx, p.x), my = WrapSub(ny, p.y);
    // A move above about a quarter pixel that would end in solid ground is walked in eighths,
    // keeping the last free one. For 8 px right with the fifth eighth blocked, the player advances
    // 4 px.
    if ((Abs(mx) / 8 > 2048 || Abs(my) / 8 > 2048) && body_solid(nx, ny)) {
        const int32_t sx = mx / 8, sy = my / 8;
        int32_t cx = p.x, cy = p.y;
        for (int s = 0; s < 8; ++s) {
            if (body_solid(WrapAdd(cx, sx), WrapAdd(cy, sy))) break;
            cx = WrapAdd(cx, sx);
            cy = WrapAdd(cy, sy);
        }
        nx = cx;
        ny = cy;
    }
    p.x = nx;
    p.y = ny;
    p.accel_x = 0;
    const int horizontal = static_cast<int8_t>(p.input[0] << 4) >> 4;
    if (horizontal > 0) p.speed_x = WrapAdd(p.speed_x, 0x2000);
    else if (horizontal < 0) p.speed_x = WrapSub(p.speed_x, 0x2000);
    else p.speed_x = static_cast<int32_t>(int64_t{p.speed_x} * 31 / 32);

    const int32_t X = p.x / kPx, Y = p.y / kPx, L = X - 12;
    auto side_free = [&](int32_t column) {
        const int32_t run = FreeVerticalRun(column, Y - 4, 20);
        return run == 0 || run > 20;
    };
    p.free_left = side_free(X - 13) ? 1 : 0;
    p.free_right = side_free(X + 13) ? 1 : 0;
    if ((p.speed_x > 0 && !p.free_right) || (p.speed_x < 0 && !p.free_left)) p.speed_x = p.accel_x = 0;
    const bool ceiling = HorizontalRunSolid(L, 24, Y - 12) != 0;
    // Copied at once because the floor probe below reports through the same variable.
    const uint32_t ce = last_touched_event;
    p.free_above = (!ceiling || ce == tile_event::VINE || ce == tile_event::HOOK ||
                    (ce == tile_event::ONE_WAY_FLOOR && p.speed_y < 0))
                       ? 1
                       : 0;
    const bool floor = HorizontalRunSolid(L, 24, Y + 21) != 0;
    const uint32_t fe = last_touched_event;
    // Vines and hooks hold only a hanging player, so with hang at 0 they count as air.
    p.in_air = (!floor || ((fe == tile_event::VINE || fe == tile_event::HOOK) && p.hang == 0)) ? 1 : 0;
    if ((p.speed_y < 0 && !p.free_above) || (p.speed_y > 0 && !p.in_air)) {
        // A correction still pushing the way that is blocked is dropped, or it would press the
        // player into the surface on later ticks.
        if ((p.net_correct_y < 0) == (p.speed_y < 0) && p.net_correct_y != 0) p.net_correct_y = 0;
        p.speed_y = 0;
    }

    if (!objects) return;
    const int32_t reach = std::max<int32_t>(16, static_cast<int32_t>(Abs(p.speed_x) >> 16) + 6);
    for (int s = 0; s < object_high_water; ++s) {
        GameObject& o = objects[s];
        if (o.proc != Behaviour::SpringBehaviour || o.freeze != 0 || o.aux3 < o.aux2) continue;
        if (Abs(int64_t{o.y} - p.y) >= 32 * kPx || Abs(int64_t{o.x} - p.x) >= int64_t{reach} * kPx) continue;
        if (SpritesOverlap(o, p) < 8) continue;
        o.state = STATE_LAUNCH;
        o.special = CREATOR_PLAYER + player;
    }
}

void BreakScenery(int player, int32_t nx, int32_t ny) {
    if (player < 0 || player >= kMaxPlayers || !objects) return;
    Player& p = players[player];
    // SpritesOverlap is given the player itself, so the player is placed at the target for the
    // tests and put back at the end. An early return from the loop would leave it displaced.
    const int32_t saved_x = p.x, saved_y = p.y;
    p.x = nx;
    p.y = ny;
    // Later lines win: sugar rush replaces every other attack. For attack scenery, 1 breaks from
    // above, -1 (Rusk) at about the same height and -2 (Pell) from below.
    int32_t attack = 0;
    if (p.stomp_phase < 50 && p.speed_y > 6 * kPx) attack = 1;
    if (p.form == kFormRusk && p.special_move > 10) attack = -1;
    if (p.form == kFormPell && p.special_move > 16) attack = -2;
    if (p.sugar_rush != 0) attack = 1;
    const int32_t speed_block_anim = static_cast<int32_t>(anim_set_first[anim_set::DESTSCEN]) + 1;
    for (int s = 0; s < object_high_water && s < object_capacity; ++s) {
        GameObject& o = objects[s];
        if (o.proc != Behaviour::DestructSceneryBehaviour || o.state == STATE_DONE) continue;
        if (SpritesOverlap(o, p) < 1) continue;
        bool breaks = false;
        if (o.type == object_type::ATTACK_SCENERY) {
            const int64_t dx = Abs(int64_t{nx} - o.x) >> 16;
            const int64_t dy = (int64_t{ny} - o.y) / kPx;
            breaks = (attack == -1 && Abs(dy) < 20) || (attack == -2 && dx < 28 && dy > 0) ||
                     (attack == 1 && dy < 0 && dx < 25);
        } else if (o.anim == speed_block_anim) {
            breaks = Abs(p.speed_x) > 8 * kPx || (Abs(p.speed_y) > 8 * kPx && Abs(int64_t{o.x} - nx) < 16 * kPx) ||
                     attack != 0;
        }
        if (!breaks) continue;
        AwardObjectPoints(s, CREATOR_PLAYER + player);
        // Running the behaviour at once lets the object act on the kill state within this call;
        // the loop goes on, so one move can break several.
        o.energy = -1;
        o.state = STATE_KILL;
        RunBehaviour(o.proc, s);
        if (NetworkGameRunning()) {
            const uint16_t id = object_net_ids ? object_net_ids[s] : 0;
            const uint8_t action[3] = {kActObjectStomp, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
            QueueAction(action);
        }
    }
    p.x = saved_x;
    p.y = saved_y;
}

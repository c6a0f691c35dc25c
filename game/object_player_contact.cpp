// Each tick every live object that is not a shot is tested against the
// players of this machine; what happened goes to the other machines.
#include <cstdlib>

#include "game/contacts.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_grid.h"
#include "game/object_motion.h"
#include "game/player.h"

namespace {

int32_t ContactMode(const GameObject& o, const Player& p) {
    if (o.energy < 0) return 0;
    if (p.sugar_rush != 0) return 1;
    if ((p.form == kFormRusk && p.special_move >= 11) || (p.form == kFormPell && p.special_move >= 17)) return -1;
    if (o.freeze != 0 && std::abs(int64_t{p.speed_x}) > 12 * kPx) return -101;
    if (p.stomp_phase < 50 && p.speed_y > 6 * kPx) return 1;
    return 0;
}

// The action of a result, built into action; its size, 0 for none.
int BuildAction(int32_t result, int slot, int n, int32_t mode, uint8_t* action) {
    const uint16_t id = object_net_ids ? object_net_ids[slot] : 0;
    const Player& p = players[n];
    action[1] = static_cast<uint8_t>(id);
    action[2] = static_cast<uint8_t>(id >> 8);
    switch (result) {
    case kTouchFrozenHit: action[0] = actOBJECTUNFREEZE; return 3;
    case kTouchFrozenKill: action[0] = actOBJECTUNFREEZEKILL; return 3;
    case kTouchKill: action[0] = actOBJECTKILL; return 3;
    case kTouchHit: {
        action[0] = actOBJECTCOLLISION;
        const uint8_t flag = mode == 1 ? 0x20 : mode == -1 ? 0x40 : mode == -101 ? 0x60 : 0;
        action[3] = static_cast<uint8_t>((n & 31) | flag);
        return 4;
    }
    case kTouchFrogSpell: action[0] = actOBJECTEXPLODE; return 3;
    case kTouchHurtByEnemy:
    case kTouchHurtByShot:
        action[0] = actPLAYERHIT;
        action[3] = static_cast<uint8_t>((n & 31) + (p.energy > 0 ? p.energy * 32 : 0));
        action[4] = result == kTouchHurtByShot ? 1 : 0;
        return 5;
    case kTouchPickup:
        action[0] = actOBJECTPICKUP;
        action[3] = static_cast<uint8_t>(n);
        return 4;
    case kTouchGem:
        action[0] = actOBJECTPICKUPGEM;
        action[3] = static_cast<uint8_t>(n);
        action[4] = static_cast<uint8_t>(p.pickup_counts[1]);
        return 5;
    default: return 0;
    }
}

// Within an object pass, the players active and on this machine at its start,
// in record order: a full array would otherwise read all 32 records for every
// object. Count -1 outside a pass.
int8_t pass_players[kMaxPlayers];
int32_t pass_player_count = -1;

// The pixel test and the touch of TryPlayer, for a player the reach leaves near.
[[gnu::noinline]] void TouchPlayer(int slot, int n, const FrameReach** reach) {
    const Player& p = players[n];
    const GameObject& o = objects[slot];
    if (SpritesOverlap(o, p) < 8) return;
    const int32_t mode = ContactMode(o, p);
    const int32_t result = PlayerTouchesObject(slot, n, mode);
    // What the touch did may have loaded frames.
    *reach = LoadedFrameReach();
    if (result == 0 || !NetworkGameRunning()) return;
    uint8_t action[8] = {};
    if (BuildAction(result, slot, n, mode, action) == 0) return;
    if (is_server) network_game_calls.queue_action_for_clients(action, 0);
    else network_game_calls.queue_action_for_server(action);
}

// False when the object is gone and no other player need be tried. *reach is
// the frames' reach as it stands (null outside the pass), read again after a touch.
[[gnu::always_inline]] inline bool TryPlayer(int slot, int n, const FrameReach** reach) {
    const Player& p = players[n];
    if (!p.active || !p.local) return true;
    if (game_mode == kTreasureHuntMode && p.blink != 0) return true;
    const GameObject& o = objects[slot];
    if (o.proc == Behaviour::None) return false;
    // Most objects of a full array are far from every local player.
    if (*reach && SpritesApart(**reach, o, p)) return true;
    TouchPlayer(slot, n, reach);
    return true;
}

} // namespace

void NoteLocalPlayersForPass() {
    pass_player_count = 0;
    for (int n = 0; n < kMaxPlayers; ++n)
        if (players[n].active && players[n].local) pass_players[pass_player_count++] = static_cast<int8_t>(n);
}

void ForgetLocalPlayersForPass() { pass_player_count = -1; }

void CheckObjectPlayerContact(int slot) {
    if (!objects || slot < 1 || slot >= object_capacity) return;
    const FrameReach* reach = LoadedFrameReach();
    if (pass_player_count >= 0) {
        // The others were not active here when the pass started, so they are not now.
        for (int32_t i = 0; i < pass_player_count; ++i)
            if (!TryPlayer(slot, pass_players[i], &reach)) return;
        return;
    }
    for (int n = 0; n < kMaxPlayers; ++n)
        if (!TryPlayer(slot, n, &reach)) return;
}

// The rules only the server decides, once per game tick: the round ends of
// battle and treasure hunt, the gems of a treasure hunter who left, the
// flags' state in capture the flag, and the remote players moved on between
// their updates.
#include <algorithm>

#include "game/event_map.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/player.h"
#include "game/player_movement.h"
#include "game/tile_events.h"
#include "net/action_effects.h"
#include "net/frame_work.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "resources/resources.h"

int32_t treasure_update_cursor = 0;
int32_t flag_update_stamp = 0;

namespace {

// Ticks left until a remote player the server saw die gets his energy back
// without his jump to a start; 0 when none is awaited.
int32_t respawn_fallback[kMaxPlayers];

bool RemotePlayer(const Player& p) {
    return p.active == kPlayerJoined && p.client >= 1 && p.client < NET_CLIENT_RECORDS;
}

constexpr int32_t kNoFinish = 0xFFFF;
constexpr int32_t kMaxDepartedGems = 31;
constexpr int32_t kRespawnProtection = -210;
// A respawn's blinking, as his own machine gives it.
constexpr int32_t kRespawnBlink = -350;
// How long after the server saw a remote player die it gives him his energy
// back when it has not taken his state's jump to a start: his client plays
// the death first (18 frames of 7 ticks, 126 ticks) from when the kill record
// reaches it, which a loss can hold up; restored while that still plays, a
// hit would revive him where he lies. The same 4 s as a state from the start
// is awaited for his actions.
constexpr int32_t kRespawnFallbackTicks = 280;
constexpr int8_t kFlagEnergy = 3, kEnergy = 5;
constexpr uint8_t kCarriedMark = 0x20;

void QueueForAll(const uint8_t* action) { QueueActionForClients(action, 0); }

// The round is over for everyone still in the game; true when anyone's flag was clear.
bool EndRoundForAll() {
    bool any = false;
    for (Player& p : players) {
        if (p.active == kPlayerFree || p.finished_ticks != 0) continue;
        p.finished_ticks = 1;
        any = true;
    }
    return any;
}

// The round's result goes out as the server has it: the winner's score on
// the stream, every player's standing in the action channels.
void EndRoundWithScore(int32_t winner) {
    ServerSendScore(winner);
    SendFullStandings();
}

void EndLevel() {
    level_state.level_end_counter = 1;
    level_state.level_end_mode = 1;
    SetCurrentLevelFile(level_info.next_level, sizeof level_info.next_level);
}

// One thrown gem's position to every client, walking the object slots a gem per call.
void UpdateOneGemPosition() {
    const int32_t m = object_high_water;
    if (m <= 0 || !objects || !object_net_ids) return;
    int32_t slot = treasure_update_cursor < 0 ? 0 : treasure_update_cursor % m;
    for (int32_t visited = 0; visited < m; ++visited, slot = slot + 1 == m ? 0 : slot + 1) {
        const GameObject& o = objects[slot];
        if (o.proc != Behaviour::EjectedPickupBehaviour) continue;
        const uint16_t id = object_net_ids[slot];
        const uint16_t x = static_cast<uint16_t>(o.x >> 16), y = static_cast<uint16_t>(o.y >> 16);
        const uint8_t action[7] = {actDIAMONDUPDATE,        static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                                   static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(y),
                                   static_cast<uint8_t>(y >> 8)};
        QueueForAll(action);
        treasure_update_cursor = slot + 1;
        return;
    }
}

// The gems of a player who left lie where he was, at most 31 per call; the
// clients throw the same ones from the action.
void DropDepartedGems(int32_t n) {
    Player& p = players[n];
    const int32_t count = std::min(p.pickup_counts[1], kMaxDepartedGems);
    const uint32_t seed = RandomDraw() & 0x7FF;
    const int32_t first_id = p.net_id & 0x3FF;
    const int32_t dx = static_cast<int32_t>(RandomDraw() & 7) - 3;
    const int32_t dy = static_cast<int32_t>(RandomDraw() & 7) - 3;
    const uint16_t x = static_cast<uint16_t>(p.x >> 16), y = static_cast<uint16_t>(p.y >> 16);
    const uint32_t word = static_cast<uint32_t>(n & 31) | seed << 5 | static_cast<uint32_t>(first_id) << 16 |
                          static_cast<uint32_t>(count & 31) << 26;
    const uint8_t action[10] = {actPLAYERADDTREASUREDIAMONDS,
                                static_cast<uint8_t>(word),
                                static_cast<uint8_t>(word >> 8),
                                static_cast<uint8_t>(word >> 16),
                                static_cast<uint8_t>(word >> 24),
                                static_cast<uint8_t>(x),
                                static_cast<uint8_t>(x >> 8),
                                static_cast<uint8_t>(y),
                                static_cast<uint8_t>(y >> 8),
                                static_cast<uint8_t>((dx & 15) | (dy & 15) << 4)};
    QueueForAll(action);
    // The clients' drop of the action, run here with the same values so both
    // sides draw the same random numbers.
    DropTreasureGemsFromAction(n, seed, static_cast<uint32_t>(first_id), count, x, y, dx, dy);
}

void TreasureHuntTick() {
    if (game_ticks & 1) return;
    UpdateOneGemPosition();
    for (int32_t n = 0; n < kMaxPlayers; ++n) {
        Player& p = players[n];
        if (p.active == kPlayerFree) {
            if (p.pickup_counts[1] > 0) DropDepartedGems(n);
            continue;
        }
        if (level_state.level_end_counter != 0) continue;
        if (p.pickup_counts[1] < level_state.score_limit) {
            p.finish_tick = kNoFinish;
            continue;
        }
        const uint32_t event = GetEventType(p.x >> 21, p.y >> 21);
        if (event != tile_event::LEVEL_EXIT && event != tile_event::SECOND_EXIT) continue;
        p.finish_tick = 0;
        if (EndRoundForAll()) EndRoundWithScore(n);
        EndLevel();
        return;
    }
}

void BattleTick() {
    if (level_state.level_end_counter != 0) return;
    for (int32_t n = 0; n < kMaxPlayers; ++n) {
        const Player& p = players[n];
        if (p.active == kPlayerFree || p.mode_score < level_state.score_limit) continue;
        if (EndRoundForAll()) EndRoundWithScore(n);
        // The round ends even when every flag was already set, or it never would.
        EndLevel();
        return;
    }
}

// 20h + the carrier while the team's flag is carried, else 0.
uint8_t FlagByte(int32_t team) {
    const GameObject* flag = ObjectFromSlot(flag_slot[team]);
    if (!flag || flag->state != STATE_STILL) return 0;
    return static_cast<uint8_t>(kCarriedMark + (flag_holder[team] & 31));
}

void CaptureTheFlagTick() {
    const int32_t stamp = static_cast<int32_t>(f_ms_since_start() >> 9);
    if (stamp == flag_update_stamp) return;
    flag_update_stamp = stamp;
    const uint8_t action[5] = {actCAPTURETHEFLAG, FlagByte(0), FlagByte(1), static_cast<uint8_t>(team_score[0]),
                               static_cast<uint8_t>(team_score[1])};
    QueueForAll(action);
}

void GiveEnergyBack(Player& p) {
    p.hurt = p.invulnerable = kRespawnProtection;
    if (p.energy <= 0) p.energy = game_mode == kCaptureTheFlagMode ? kFlagEnergy : kEnergy;
}

// The end of a remote player's death the server saw: his state from a start
// (his client has respawned him, and blinks him as long), or the fallback's
// time. A player who finished the round stays down, as on his own machine.
void EndRemoteDeath(int32_t n) {
    Player& p = players[n];
    const bool jumped = TookRespawnJump(n);
    if (respawn_fallback[n] == 0) return;
    if (p.energy > 0) {
        respawn_fallback[n] = 0;
        return;
    }
    const bool round_over = p.finished_ticks != 0 && (game_mode == kBattleMode || game_mode == kTreasureHuntMode ||
                                                      game_mode == kCaptureTheFlagMode);
    if (jumped) {
        respawn_fallback[n] = 0;
        GiveEnergyBack(p);
        p.blink = kRespawnBlink;
    } else if (--respawn_fallback[n] == 0 && !round_over) {
        GiveEnergyBack(p);
    }
}

// A remote player whose client was silent this tick goes on by prediction,
// with his counters running as a local player's would.
void MoveRemotePlayers() {
    for (int32_t n = 0; n < kMaxPlayers; ++n) {
        Player& p = players[n];
        if (!RemotePlayer(p)) continue;
        if (game_ticks > static_cast<int32_t>(net_clients[p.client].player_state_tick)) {
            PredictRemotePlayer(n);
            if (p.invulnerable > 0) --p.invulnerable;
            else if (p.invulnerable < 0) ++p.invulnerable;
            if (p.respawn_wait > 0 && --p.respawn_wait == 0) GiveEnergyBack(p);
            UpdateShieldSound(n);
        }
        EndRemoteDeath(n);
        // The protection after a join or respawn runs out here too: no client
        // sends it, and while it lasts nobody can hurt the player or be hurt by him.
        if (p.blink > 0) --p.blink;
        else if (p.blink < 0) ++p.blink;
        RecordPositionHistory(n);
    }
}

} // namespace

void ServerSawDeath(int32_t player) {
    NoteServerSawDeath(player, f_ms_since_start());
    if (player < 0 || player >= kMaxPlayers || !RemotePlayer(players[player])) return;
    // Only a jump after this death ends it.
    TookRespawnJump(player);
    if (respawn_fallback[player] == 0) respawn_fallback[player] = kRespawnFallbackTicks;
}

void ServerGameModeTick() {
    switch (game_mode) {
    case kTreasureHuntMode: TreasureHuntTick(); break;
    case kBattleMode: BattleTick(); break;
    case kCaptureTheFlagMode: CaptureTheFlagTick(); break;
    default: break;
    }
    MoveRemotePlayers();
    SendStandings(f_ms_since_start());
}

// The event of the tile under the player's centre: poles, level exits, the
// coin-priced secret exit and the coin warp, launchers, level texts, water
// and light levels, the left barrier, the frog, splashes, boss music and
// trigger switches.
#include <cstdio>
#include <cstring>

#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_services.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/player.h"
#include "game/player_movement.h"
#include "game/sound_channels.h"
#include "game/tile_events.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "platform/wrap32.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

// Kinds passed to FindMessageSlot. The slot it returns can still hold another kind, so the code
// below compares kind before treating a message as already shown.
constexpr int32_t kMessageCoins = 4;
constexpr int32_t kMessageLevelText = 6;
constexpr uint32_t kWarpScratchSize = 0x4000;

int32_t Anim(int set, int offset) { return static_cast<int32_t>(anim_set_first[set]) + offset; }
// Pixel 15 of the tile's 32, in 16.16: tile 3 gives pixel 3 * 32 + 15 = 111.
int32_t TileCentre(int tile) { return tile * 0x200000 + 15 * kPx; }

void NextLevelName() { SetCurrentLevelFile(level_info.next_level, sizeof level_info.next_level); }

// The treasure-hunt rule of the exits: false while the gems fall short.
bool TreasureHuntAllowsExit(Player& p) {
    if (game_mode != kTreasureHuntMode) return true;
    if (p.pickup_counts[1] < level_state.score_limit) return false;
    // Zero means not stamped yet, so only the first qualifying touch sets the finish time; later
    // ticks on the exit leave it alone.
    if (p.finish_tick == 0) p.finish_tick = game_ticks;
    if (p.finished_ticks == 0) p.finished_ticks = 1;
    return true;
}

// The treasure-hunt test comes first because it also stamps the finish, which must happen in a
// network game too, although the next test then returns without ending the level.
void LevelExit(int player, int column, int row, bool second) {
    if (!TreasureHuntAllowsExit(players[player])) return;
    // level_end_mode doubles as a latch: once an exit has been taken, standing on it can't restart
    // level_end_counter or change the next level.
    if (NetworkGameRunning() || level_state.level_end_mode != 0 || return_snapshot_active >= 2) return;
    // With a snapshot active, either exit leads back to the return level. Otherwise a first exit
    // with its parameter bit set saves a snapshot and leaves the level file alone here, and the
    // rest go to the next level.
    if (return_snapshot_active == 1) {
        pending_save_load = 512;
        SetCurrentLevelFile(return_level_name, sizeof return_level_name);
    } else if (!second && GetEventParam(column, row, 0, 1)) {
        game_service_calls.save_return_snapshot();
    } else {
        NextLevelName();
    }
    level_state.level_end_mode = second ? 2 : 1;
    level_state.level_end_counter = 1;
}

// Reads signed x and y speeds from parameter bits 0 to 6 and 7 to 13. The remaining writes replace
// whatever movement the player had, so a pole, stomp or special move doesn't carry into the
// launch.
void Launch(Player& p, int column, int row, int tile, int32_t ticks) {
    p.speed_x = GetEventParam(column, row, 0, -7) * kPx;
    p.speed_y = GetEventParam(column, row, 7, -7) * kPx;
    p.accel_x = p.accel_y = 0;
    // Each axis is centred when the other one has speed: a vertical launch lines up x, a
    // horizontal one y, a diagonal one both.
    if (p.speed_y != 0) p.x = TileCentre(column);
    if (p.speed_x != 0) p.y = TileCentre(row);
    if (p.speed_y < 0) {
        p.launched_by = 1;
        p.launched_at = game_ticks;
    }
    p.stomp_phase = 50;
    p.special_move = 0;
    p.launch_tile = tile;
    // Overwrites the event memory with a value of 0 to 7 from the tile. Launcher returns true
    // after this so that HandleCentreEvent doesn't replace it with the event number.
    p.last_centre_event = GetEventParam(column, row, 14, 3);
    p.input_lock = 17;
    p.launch_ticks = ticks;
}

// Returns false while the launcher keeps the player waiting.
bool Launcher(Player& p, int column, int row, int tile) {
    // launch_tile holds the state between calls: tile means already launched from here, -tile
    // means waiting here. Without a delay, or on a tile that has already launched the player, the
    // launch is immediate and gets 35 ticks instead of 17.
    const int32_t delay = GetEventParam(column, row, 17, 3);
    if (delay == 0 || p.launch_tile == tile) {
        Launch(p, column, row, tile, 35);
        return true;
    }
    p.speed_x = p.speed_y = 0;
    // Halves the remaining distance to the centre on each call, so a player 8 pixels off is drawn
    // to 4, then 2, while the speeds stay zero.
    p.x = WrapAdd(p.x, WrapSub(TileCentre(column), p.x) / 2);
    p.y = WrapAdd(p.y, WrapSub(TileCentre(row), p.y) / 2);
    p.special_move = 0;
    p.stomp_phase = 50;
    // The wait is loaded only on the first call for this tile; reloading it on each call would
    // keep the launch from ever coming due. A delay of 3 waits one and a half seconds' worth of
    // ticks.
    if (p.launch_tile != -tile) {
        p.launch_tile = -tile;
        p.launch_ticks = delay * kGameTicksPerSecond / 2; // delay in half seconds
    }
    if (p.launch_ticks > 0) return false;
    Launch(p, column, row, tile, 17);
    return true;
}

void CoinWarp(int player, int column, int row) {
    Player& p = players[player];
    // A warp already in progress, or parameter bit 17, turns the tile off before any coins are
    // counted.
    if (p.warp_phase > 0 || GetEventParam(column, row, 17, 1)) return;
    const int32_t price = GetEventParam(column, row, 8, 8);
    if (p.pickup_counts[0] < price) {
        if (price != 0) {
            MessageSlot* m = FindMessageSlot(player, kMessageCoins);
            // Played only while the coin message isn't up yet, so a player standing on the tile
            // doesn't hear it every tick. The text gives the shortfall: price 10 with 7 coins
            // reads "x3".
            if (m->kind != kMessageCoins) PlaySoundAt(p.x, p.y, movement_sound::kCommonNocoin, 0, 0);
            m->kind = kMessageCoins;
            m->param = -1;
            m->age = 0;
            std::snprintf(m->text, sizeof m->text, "x%u", static_cast<unsigned>(price - p.pickup_counts[0]));
        }
        return;
    }
    if (price != 0) {
        p.pickup_counts[0] -= price;
        MessageSlot* m = FindMessageSlot(player, kMessageCoins);
        m->kind = kMessageCoins;
        m->age = 0;
        m->param = 0;
        ++level_state.coin_warps_used;
    }
    const int32_t id = GetEventParam(column, row, 0, 8);
    // Stored one higher so that warp id 0 still gives a nonzero request.
    p.warp_request = id + 1;
    // The target list lives in the pool's free space; nothing is consumed.
    auto* targets = static_cast<EventTilePosition*>(memPoolReserve(0, kWarpScratchSize));
    static_assert(kMaxFoundEventTiles * sizeof(EventTilePosition) <= kWarpScratchSize);
    if (!targets) f_log_msg_and_fatal("No Warp Target found!");
    const int count = FindEventTiles(tile_event::WARP_TARGET, static_cast<uint32_t>(id), targets);
    if (count <= 0) f_log_msg_and_fatal("No Warp Target found!");
    int pick = 0;
    // Several targets are used in turn: with three, successive warps pick 0, 1, 2, 0. The unsigned
    // remainder keeps the index in range even for a negative warp_choice; a single target leaves
    // the counter untouched.
    if (count > 1) {
        pick = static_cast<int>(static_cast<uint32_t>(p.warp_choice) % static_cast<uint32_t>(count));
        ++p.warp_choice;
    }
    p.warp_target_x = targets[pick].x;
    p.warp_target_y = targets[pick].y;
    p.warp_phase = 0;
    p.carrier = 0;
    // In a race, a warp with bit 16 set scores a point. Unlike the treasure hunt, finish_tick is
    // overwritten each time and so holds the latest one.
    if (GetEventParam(column, row, 16, 1) && game_mode == kRaceMode) {
        ++p.mode_score;
        p.finish_tick = game_ticks;
    }
}

void BossMusic(Player& p, int column, int row) {
    // The boss flag makes this run once per player until it is cleared; otherwise the music would
    // reload on every tick spent on the tile.
    if (p.boss != 0) return;
    char name[] = "BOSS1.W7B";
    // Index 4 is the digit, giving BOSS2.W7B. If the file is missing or sound is off, the current
    // music stays but the boss flag is still set.
    if (GetEventParam(column, row, 0, 1)) name[4] = '2';
    if (sound_enabled && fileExists(name)) {
        StopMusic();
        UnloadMusic();
        if (LoadMusic(name)) StartMusic();
    }
    p.boss = 1;
    // Has to follow the load above: RestartMusic plays whatever music is loaded, which by now is
    // the boss track when its file was found.
    if (p.sugar_rush != 0) {
        p.sugar_rush = 0;
        RestartMusic();
    }
}

} // namespace

// A level's next-level or return name goes into current_level_file only as a
// bare file name: the level's bytes must not steer a path. The copy is
// bounded and always ends in a NUL.
void SetCurrentLevelFile(const char* name, size_t size) {
    // Zero-filled, and the loop stops one byte short, so a terminator remains even when name fills
    // its field without one.
    char copy[sizeof level_state.current_level_file] = {};
    size_t n = 0;
    while (n < size && n + 1 < sizeof copy && name[n]) {
        copy[n] = name[n];
        ++n;
    }
    // Checked after truncation, on exactly the text that would be stored. A refused name leaves
    // the level file empty instead of keeping the previous one.
    if (std::strpbrk(copy, "/\\:") || std::strcmp(copy, "..") == 0 || std::strcmp(copy, ".") == 0) {
        f_log_msg("Level name \"%s\" is not a plain file name; ignored", copy);
        copy[0] = 0;
    }
    std::memcpy(level_state.current_level_file, copy, sizeof copy);
}

// Turns the player's centre into a tile, acts on its event, then remembers the event. It can meet
// the same tile on many successive calls, so cases that must act once keep their own latch:
// pole_tile, last_centre_event, a message slot or the state they set.
void HandleCentreEvent(int player) {
    if (player < 0 || player >= kMaxPlayers) return;
    Player& p = players[player];
    // 16 fraction bits plus 5 for the 32-pixel tile: x = 0x700000 is pixel 112, column 3. Negative
    // positions stay negative and fail the range test.
    const int column = p.x >> 21, row = p.y >> 21;
    // The last column and row never fire.
    if (column < 0 || column >= level_state.level_max_tile_x || row < 0 || row >= level_state.level_max_tile_y) return;
    const uint32_t e = GetEventType(column, row);
    // A unique number per tile: with level_max_tile_x 99, row 2 and column 5 give 205.
    const int tile = row * (level_state.level_max_tile_x + 1) + column;
    bool keep_last_event = false;
    switch (e) {
    case tile_event::HORIZONTAL_POLE:
        // The same pole catches the player again only after hpole_ticks has run down to -6, so
        // swinging off doesn't grab it at once. A different pole catches immediately.
        if (p.carrier == 0 && (tile != p.pole_tile || p.hpole_ticks <= -6)) {
            // Adds 8 in the direction of travel and caps at 20: 5 becomes 13, 15 becomes 20. A
            // player with no speed is sent left.
            int32_t speed = p.speed_x <= 0 ? WrapSub(p.speed_x, 8 * kPx) : WrapAdd(p.speed_x, 8 * kPx);
            speed = speed < -20 * kPx ? -20 * kPx : speed > 20 * kPx ? 20 * kPx : speed;
            p.pole_exit_speed = p.accel_x = speed;
            p.x = TileCentre(column);
            p.y = TileCentre(row);
            p.launched_by = 0;
            p.hpole_ticks = 70;
            p.vpole_ticks = 0;
            p.stomp_phase = 50;
            p.pole_tile = tile;
            p.special_move = 0;
        }
        break;
    case tile_event::VERTICAL_POLE:
        if (p.carrier == 0 && (tile != p.pole_tile || p.vpole_ticks < -5)) {
            p.x = TileCentre(column);
            p.y = TileCentre(row);
            // Adds 16 with no cap, and a player with no vertical speed is sent up, since y grows
            // downward.
            p.pole_exit_speed = p.speed_y <= 0 ? WrapSub(p.speed_y, 16 * kPx) : WrapAdd(p.speed_y, 16 * kPx);
            p.vpole_ticks = 70;
            p.hpole_ticks = 0;
            p.stomp_phase = 50;
            p.pole_tile = tile;
            p.special_move = 0;
        }
        break;
    case tile_event::AIRBOARD_STOP:
        if (p.carrier == -1) {
            // Slot 0 means no object was spawned. The dropped piece keeps the player's horizontal
            // speed.
            const int slot = SpawnObject(p.x, p.y, object_type::FLYING_DEBRIS, 0);
            if (slot) {
                objects[slot].anim = static_cast<uint16_t>(Anim(anim_set::PICKUPS, 36));
                objects[slot].proc = Behaviour::FallingPieceBehaviour;
                objects[slot].speed_x = p.speed_x;
            }
        }
        p.carrier = 0;
        if (p.form == kFormBird) SetPlayerMorph(player, p.character);
        break;
    case tile_event::LEVEL_EXIT:
    case tile_event::SECOND_EXIT:
        LevelExit(player, column, row, e == tile_event::SECOND_EXIT);
        break;
    case tile_event::MORPH_BACK:
        if (p.form != p.character) {
            p.form = p.character;
            p.morph_fx = -35;
        }
        break;
    case tile_event::ROCK_TRIGGER:
        if (object_high_water > 1 && objects) {
            const int32_t id = GetEventParam(column, row, 0, 8);
            for (int s = 0; s < object_high_water; ++s) {
                GameObject& o = objects[s];
                // Only rocks still at rest with this id change, so repeated calls don't disturb
                // one already rolling.
                if (o.proc == Behaviour::RollingRockBehaviour && o.state == STATE_REST && o.aux4 == id) o.state = STATE_ACTIVATED;
            }
        }
        break;
    case tile_event::LIGHT_LEVEL:
        // pole_tile serves here as the last tile handled, so the target is set once per visit. The
        // percentage is scaled to 64ths and rounded down: 50 gives 32, 99 gives 63.
        if (tile != p.pole_tile) {
            p.pole_tile = tile;
            p.light_target = GetEventParam(column, row, 0, 8) * 64 / 100;
        }
        break;
    case tile_event::LEFT_BARRIER:
        // The comparison keeps camera_min_x at the camera position of the first touch; without it
        // the limit would follow the camera each tick.
        if (p.min_x != column * 0x200000) {
            p.min_x = column * 0x200000;
            p.camera_min_x = p.camera_x;
        }
        break;
    case tile_event::LIGHT_RESET:
        p.light_target = p.light_start;
        break;
    case tile_event::SECRET_EXIT:
        if (level_state.level_end_mode == 0 && return_snapshot_active == 1)
            f_log_msg_and_exit("Secret level cannot warp to another secret level");
        if (return_snapshot_active == 0) {
            // The coins are only compared with the price, not deducted. The coin message below is
            // set whether or not they suffice.
            if (p.pickup_counts[0] >= GetEventParam(column, row, 0, 10) && level_state.level_end_mode == 0) {
                game_service_calls.save_return_snapshot();
                level_state.level_end_mode = 2;
                level_state.level_end_counter = 1;
            }
            MessageSlot* m = FindMessageSlot(player, kMessageCoins);
            m->kind = kMessageCoins;
            m->age = 1;
            m->param = 0;
        }
        break;
    case tile_event::ECHO:
        level_state.level_echo = GetEventParam(column, row, 0, 8);
        break;
    case tile_event::BOSS_MUSIC:
        BossMusic(p, column, row);
        break;
    case tile_event::LAUNCHER:
        // A launch leaves its own value in last_centre_event.
        keep_last_event = Launcher(p, column, row, tile);
        break;
    case tile_event::LEVEL_TEXT: {
        const int32_t m = GetEventParam(column, row, 0, 8);
        MessageSlot* slot = FindMessageSlot(player, kMessageLevelText);
        // The same text already showing is left alone, so its age isn't restarted while the player
        // stays on the tile.
        if (slot->kind == kMessageLevelText && slot->param == m) break;
        // Only the level's 16 texts exist; a larger number shows nothing.
        if (m >= kLevelTextCount) {
            f_log_msg("Level text %d does not exist", m);
            break;
        }
        slot->kind = kMessageLevelText;
        slot->age = -420;
        slot->param = m;
        // Bit 8 makes the text a one-time event by erasing it from the map, after its parameters
        // have been read.
        if (GetEventParam(column, row, 8, 1)) SetEventWord(column, row, 0);
        break;
    }
    case tile_event::WATER_LEVEL: {
        const int32_t v = GetEventParam(column, row, 0, 8);
        // A nonzero parameter is a tile row, so 10 puts the water at pixel 320; zero means this
        // tile's own centre. Bit 8 also moves the current level there at once.
        level_state.water_target = v != 0 ? v * 0x200000 : TileCentre(row);
        if (GetEventParam(column, row, 8, 1)) level_state.water_level = level_state.water_target;
        break;
    }
    case tile_event::FROG:
        if (p.form != kFormFrog) {
            PlaySoundAt(p.x, p.y, movement_sound::kFrogPell2Frog, 0, 0);
            p.morph_ticks = 140;
            p.form = kFormFrog;
            p.carrier = 0;
        }
        break;
    case tile_event::COIN_WARP:
        CoinWarp(player, column, row);
        break;
    case tile_event::SPLASH:
        // Fires on entry only: the last line of this function records SPLASH, which blocks repeats
        // until another event, or an empty tile, is recorded.
        if (p.last_centre_event != tile_event::SPLASH) {
            const int32_t y = WrapAdd(row * 0x200000, GetEventParam(column, row, 0, -8) * kPx);
            SpawnEffect(p.x, y, Anim(anim_set::COMMON, 3));
            PlaySoundAt(p.x, y, movement_sound::kCommonWater, 0, 0);
        }
        break;
    case tile_event::TRIGGER_SWITCH: {
        const int32_t n = GetEventParam(column, row, 0, 5);
        const uint32_t remembered = static_cast<uint32_t>(p.pole_tile);
        // pole_tile packs the tile in its low 16 bits and the trigger number above them: tile 205
        // with trigger 3 is 0x300CD. Both must differ, so crossing neighbouring tiles of one
        // trigger switches it once.
        if (static_cast<int>(remembered & 0xFFFF) != (tile & 0xFFFF) && static_cast<int32_t>(remembered >> 16) != n) {
            // Bit 6 selects toggling; otherwise the trigger takes the value of bit 5.
            if (GetEventParam(column, row, 6, 1)) trigger_states[n] = trigger_states[n] ? 0 : 1;
            else trigger_states[n] = static_cast<uint8_t>(GetEventParam(column, row, 5, 1));
            p.pole_tile = static_cast<int32_t>((static_cast<uint32_t>(tile) & 0xFFFF) + (static_cast<uint32_t>(n) << 16));
        }
        break;
    }
    default:
        break;
    }
    // Runs for tiles without a handled event too, which is what re-arms the splash. The early
    // returns above leave the old value in place.
    if (!keep_last_event) p.last_centre_event = static_cast<int32_t>(e);
}

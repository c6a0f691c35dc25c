// The player's resets (new game, level start, round start, respawn), the
// morph between forms and the death-and-respawn sequence the hero and frog
// state routines run while the player has no energy left.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/player.h"
#include "game/sound_channels.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {


// The death animation's offset in the form's set and its frame delay.
constexpr int32_t kHeroDeathAnim = 5;
constexpr int32_t kFrogDeathAnim = 1;
constexpr int32_t kRespawnWait = 350;
// The eight "you died" texts of the language file.
constexpr uint32_t kFirstDeathText = 119;
constexpr int32_t kRespawnHoldMessage = 7;

bool CaptureTheFlag() { return game_mode == kCaptureTheFlagMode; }

// PELL2_TRACE_RESPAWNS logs each respawn, for finding out why a server did not expect one.
bool TraceRespawns() {
    static const bool on = std::getenv("PELL2_TRACE_RESPAWNS") != nullptr;
    return on;
}

void LightsFromLevel(Player& p) {
    p.light_on = level_state.level_light_on;
    p.light_level = level_state.level_light_level;
    p.light_target = level_state.level_light_target;
    p.light_start = level_state.level_light_start;
}

// Full energy, no idling, and the chosen hero's form.
void SetUpForm(int player) {
    Player& p = players[player];
    p.energy = CaptureTheFlag() ? 3 : 5;
    p.idle_ticks = 0;
    SetPlayerMorph(player, p.character);
}

// The level start of PreparePlayerForLevel; a round start zeroes the equipment first.
void PrepareForStart(int player, bool round) {
    Player& p = players[player];
    SetUpForm(player);
    p.hpole_ticks = p.vpole_ticks = -35;
    p.invulnerable = p.blink = -210;
    p.camera_pan = p.camera_pan_x = p.camera_pan_y = 0;
    p.has_companion_bird = 0;
    p.hurt = 0;
    p.platform = p.platform_kind = 0;
    p.sugar_rush = 0;
    if (round) {
        std::memset(p.ammo, 0, sizeof p.ammo);
        std::memset(p.powered, 0, sizeof p.powered);
        std::memset(p.ammo_saved, 0, sizeof p.ammo_saved);
        std::memset(p.powered_saved, 0, sizeof p.powered_saved);
        p.shield = p.shield_ticks = 0;
    } else {
        std::memcpy(p.ammo_saved, p.ammo, sizeof p.ammo);
        std::memcpy(p.powered_saved, p.powered, sizeof p.powered);
    }
    p.idle_ticks = p.idle_prop_ticks = p.idle_prop_offset = 0;
    p.ammo[0] = 100;
    std::memset(p.pickup_counts, 0, sizeof p.pickup_counts);
    std::memset(p.pickup_counts_saved, 0, sizeof p.pickup_counts_saved);
    p.gems_life_level = 0;
    p.camera_snap = 1;
    if (!round) level_state.level_end_mode = level_state.level_end_counter = 0;
    p.min_x = 0;
    LightsFromLevel(p);
    p.platform_speed_x = p.platform_speed_y = 0;
    p.boss = p.boss_bar = 0;
    p.mode_score = 0;
    p.finish_tick = 0;
    std::memset(p.round_stats, 0, sizeof p.round_stats);
    p.finished_ticks = 0;
}

bool ValidPlayer(int player) { return player >= 0 && player < kMaxPlayers; }

// Puts the music back to the start of the level's tune, loading it afresh
// when another tune is loaded.
void RestartLevelMusic() {
    if (!sound_enabled) return;
    // The level's name field need not end in a NUL.
    char music[sizeof level_info.music + 1];
    std::snprintf(music, sizeof music, "%.*s", static_cast<int>(sizeof level_info.music), level_info.music);
    sound_layer_calls.stop_music();
    if (std::strncmp(current_music_name, music, kMusicNameLength) == 0) {
        sound_layer_calls.rewind_music();
    } else {
        sound_layer_calls.unload_music();
        sound_layer_calls.load_music(music);
    }
    sound_layer_calls.start_music();
    sound_layer_calls.fade_sound_volumes(1);
}

// The death message in slot 0: one of the eight texts, picked at random.
void PostDeathMessage(int player) {
    Player& p = players[player];
    ClearPlayerMessages(player);
    MessageSlot& slot = p.messages[0];
    slot.kind = kRespawnHoldMessage;
    const char* text = language_strings[kFirstDeathText + (RandomDraw() & 7)];
    std::snprintf(slot.text, sizeof slot.text, "%s", text ? text : "");
}

} // namespace

void SetPlayerMorph(int player, int32_t form) {
    if (!ValidPlayer(player)) return;
    Player& p = players[player];
    p.idle_ticks = 0;
    switch (form) {
    case kFormBird:
        if (p.form != kFormBird) p.idle_anim = 11;
        p.form = kFormBird;
        break;
    case kFormFrog:
        p.carrier = 0;
        p.idle_anim = 2;
        p.form = kFormFrog;
        break;
    case kFormPell:
        p.carrier = 0;
        p.idle_anim = 33;
        p.form = kFormPell;
        break;
    case kFormRusk:
        p.carrier = 0;
        p.idle_anim = 34;
        p.form = kFormRusk;
        break;
    default:
        p.form = p.character;
        break;
    }
}

void ResetPlayer(int player) {
    if (!ValidPlayer(player)) return;
    Player& p = players[player];
    char name[sizeof p.name];
    std::memcpy(name, p.name, sizeof name);
    const int32_t character = p.character, team = p.team;
    uint8_t fur[sizeof p.fur_colours];
    std::memcpy(fur, p.fur_colours, sizeof fur);

    std::memset(&p, 0, sizeof p);
    std::memcpy(p.name, name, sizeof name);
    p.character = character;
    p.team = team;
    // Single player always shows the hero's own colours.
    if (game_mode != kSinglePlayerMode) std::memcpy(p.fur_colours, fur, sizeof fur);

    p.lives = 3;
    p.local = player + 1;
    p.fire_interval = 35;
    SetUpForm(player);
    p.jump_speed = -0xA0000;
    p.ammo[0] = 100;
    p.active = 2;
    p.direction = 1;
    p.camera_snap = 1;
    p.fire_ticks = 1000;
    p.stomp_phase = 0x10000;
    LightsFromLevel(p);
    p.hpole_ticks = p.vpole_ticks = -35;
    if (CaptureTheFlag() && !NetworkGameRunning()) p.team = player & 1;
}

void PreparePlayerForLevel(int player) {
    if (!ValidPlayer(player)) return;
    PrepareForStart(player, false);
}

void PreparePlayerForRound(int player) {
    if (!ValidPlayer(player)) return;
    players[player].lives = 3;
    PrepareForStart(player, true);
}

void RestorePlayerForRespawn(int player) {
    if (!ValidPlayer(player)) return;
    Player& p = players[player];
    p.fire_interval = 35;
    SetUpForm(player);
    p.invulnerable = p.blink = -350;
    p.hpole_ticks = p.vpole_ticks = -35;
    p.camera_pan = p.camera_pan_x = p.camera_pan_y = 0;
    p.has_companion_bird = 0;
    p.hurt = 0;
    p.platform = p.platform_kind = 0;
    p.rider = 0;
    p.sugar_rush = 0;
    p.gems_life_level = 0;
    std::memcpy(p.ammo, p.ammo_saved, sizeof p.ammo);
    std::memcpy(p.powered, p.powered_saved, sizeof p.powered);
    p.ammo[0] = 100;
    p.weapon = 0;
    for (int w = 9; w > 0; --w) {
        if (p.ammo[w] != 0) {
            p.weapon = w;
            break;
        }
    }
    // In a network game the pickups stay gone from the level, and the server
    // and the other machines keep the counts they raised (the server ends a
    // treasure hunt by its count): putting the saved counts back here alone
    // would part this machine's counts from theirs for the rest of the round.
    if (!NetworkGameRunning()) std::memcpy(p.pickup_counts, p.pickup_counts_saved, sizeof p.pickup_counts);
    p.camera_snap = 1;
    p.platform_speed_x = p.platform_speed_y = 0;
    p.boss = p.boss_bar = 0;
    p.min_x = 0;
    LightsFromLevel(p);
    p.finished_ticks = 0;
}

void RunDeathAndRespawn(int player) {
    if (!ValidPlayer(player)) return;
    Player& p = players[player];
    if (p.energy > 0) return;
    const bool frog = p.form == kFormFrog;

    p.speed_x = p.accel_x = p.accel_y = 0;
    if (p.speed_y < 0) p.speed_y = 0;

    const uint32_t death_anim =
        anim_set_first[std::clamp(p.form, 0, static_cast<int32_t>(kAnimSetCount) - 1)] +
        static_cast<uint32_t>(frog ? kFrogDeathAnim : kHeroDeathAnim);
    if (p.anim != static_cast<uint16_t>(death_anim)) {
        p.anim = static_cast<uint16_t>(death_anim);
        p.anim_locked = 1;
        p.frame_index = 0;
        p.anim_ticks = 0;
        p.anim_delay = frog ? 7 : 6;
        if (TraceRespawns())
            f_log_msg("trace: player %d (local %d) dies at %d,%d, %u ms", player, p.local, p.x >> 16, p.y >> 16,
                      f_ms_since_start());
        if (p.finished_ticks == 0) {
            if (p.respawn_wait == 0) p.respawn_wait = kRespawnWait;
            PostDeathMessage(player);
        }
    }

    if (p.anim_locked) {
        // The music fades while the animation plays.
        if (sound_enabled && local_player_count == 1) {
            music_volume = std::max(music_volume - 4, 0);
            sound_layer_calls.apply_sound_volumes();
        }
        return;
    }

    // The player's own volume comes back, not the one the animation began
    // with: a volume changed on the pause menu's sound page or in the
    // properties dialog during the fade is the one the player chose.
    music_volume = saved_music_volume;
    if (sound_enabled && local_player_count == 1) sound_layer_calls.apply_sound_volumes();
    p.anim_delay = 256;
    p.anim_locked = 0;

    if (game_player_count > 1 && level_state.level_end_mode != 0) {
        if (level_exit_code == 0) level_exit_code = 0x8006;
        return;
    }
    if (p.lives < 0) {
        if (game_mode == kSinglePlayerMode) {
            p.respawn_wait = 0;
            if (level_exit_code == 0) level_exit_code = 0x8005;
        }
        return;
    }
    if (p.finished_ticks != 0 &&
        (game_mode == kBattleMode || game_mode == kTreasureHuntMode || game_mode == kCaptureTheFlagMode))
        return;

    p.respawn_wait = 0;
    ResetPlayerMessages(player);
    if (local_player_count == 1) RestartLevelMusic();
    if (game_mode == kSinglePlayerMode) DeactivateAllObjects();
    RestorePlayerForRespawn(player);
    const int32_t from_x = p.x, from_y = p.y;
    if ((game_mode == kBattleMode || game_mode == kCaptureTheFlagMode) && !frog) {
        PlaceAtRandomStart(player);
    } else {
        p.x = p.restart_x;
        p.y = p.restart_y;
    }
    if (TraceRespawns())
        f_log_msg("trace: player %d (local %d) respawned from %d,%d at %d,%d (%s), %u ms", player, p.local,
                  from_x >> 16, from_y >> 16, p.x >> 16, p.y >> 16, frog ? "frog" : "hero", f_ms_since_start());
    p.camera_snap = 1;
    ActivateEventsAroundPlayer(player);
}

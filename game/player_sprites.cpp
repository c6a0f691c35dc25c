// Queuing a player's sprite and the effects that go with it: the body through
// the player's colour remap, the frozen look, blinking, name tags, the
// capture-the-flag pointer, the trail, the shields, the muzzle flash, the
// sparkles after a morph and the bird that leaves Rusk's idle.
#include <cmath>
#include <cstdio>

#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/views.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

// Queues everything drawn for one player in a frame. f_ingame_upd_char_anim sends players
// controlled on this machine to DrawLocalPlayer and the others to DrawRemotePlayer, and both share
// the helpers for body, name tag, trail and shield. The flag pointer, morph sparkles and bird come
// on the local path alone, and a frozen player skips nearly all of this. DrawLocalPlayer also
// stores muzzle_flash in the player record, and DrawRemotePlayer takes that field as its cue to
// draw the flash.
constexpr int32_t kPlayersLayer = 3, kFrontLayer = 4;

// When the capture-the-flag pointer shows: one timer for every player.
int32_t flag_pointer_timer = 0;

// A blinking player is shown for 64 ms and hidden for 64 ms: at 130 ms the masked clock is 2 and
// it shows, at 200 ms it is 72 and it does not.
bool Visible(const Player& p) { return p.blink == 0 || (f_ms_since_start() & 127) < 64; }

bool HasFur(const Player& p) {
    for (uint8_t c : p.fur_colours)
        if (c) return true;
    return false;
}

// The height comes in separately from p.y so that a caller can bob the body without moving the
// player.
void SubmitBody(int player, int32_t y) {
    const Player& p = players[player];
    if (HasFur(p)) SubmitSprite(p.x, y, kPlayersLayer, p.direction, kSpriteRemapped, player, p.frame);
    else SubmitSprite(p.x, y, kPlayersLayer, p.direction, kSpritePlain, 0, p.frame);
}

void SubmitNameTag(int player) {
    const Player& p = players[player];
    if (!NetworkGameRunning() || !show_name_tags) return;
    char name[sizeof p.name + 1];
    CopyName(name, p.name, sizeof p.name);
    const char* colour = game_mode == kCaptureTheFlagMode ? (p.team == 0 ? "|||" : "||") : "";
    char tag[64];
    // The literal is split because a hex escape swallows every hex digit after it, so the 1 would
    // become part of the character code.
    snprintf(tag, sizeof tag, "\xA7" "1%s%s", colour, name);
    // A negative x asks for the text centred on the player.
    QueueWorldText(-p.x, WrapSub(p.y, 40 * kPx), tag, static_cast<int32_t>(anim_set_first[anim_set::FONT]) + 1);
}

void SubmitShield(int player) {
    const Player& p = players[player];
    // These commands carry the player number instead of a position. Kinds 1 and 3 are queued on
    // both layers, and kind 4, the laser, draws nothing here.
    switch (p.shield) {
    case 1:
        SubmitSpriteCommand(0, 0, kFrontLayer, kSpritePlayerRing, 0, player);
        SubmitSpriteCommand(0, 0, kPlayersLayer, kSpritePlayerRing, 0, player);
        break;
    case 2: SubmitSpriteCommand(0, 0, kPlayersLayer, kSpritePlayerLens, 0, player); break;
    case 3:
        SubmitSpriteCommand(0, 0, kFrontLayer, kSpritePlayerRipple, 0, player);
        SubmitSpriteCommand(0, 0, kPlayersLayer, kSpritePlayerRipple, 0, player);
        break;
    default: break;
    }
}

void SubmitTrail(int player) {
    if (players[player].invulnerable > 0) SubmitSpriteCommand(0, 0, kPlayersLayer, kSpritePlayerTrail, 0, player);
}

void DrawRemotePlayer(int player) {
    Player& p = players[player];
    if (p.hidden) return;
    if (p.freeze) {
        SubmitSprite(p.x, p.y, kPlayersLayer, p.direction, kSpriteFrozen, 0, p.frame);
        return;
    }
    // When remote_player_fresh is false the body is drawn on odd frames only, so it flickers. The
    // tag, flash, trail and shield ignore both this and the blink.
    const bool shown = Visible(p) && (remote_player_fresh(p) || (frames_drawn & 1) != 0);
    SubmitNameTag(player);
    if (shown) SubmitBody(player, p.y);
    if (p.muzzle_flash) DrawMuzzleFlash(player);
    SubmitTrail(player);
    SubmitShield(player);
}

void SubmitFlagPointer(int player) {
    const Player& p = players[player];
    if (p.team != 0 && p.team != 1) return;
    const int own = p.team, other = 1 - p.team;
    // While flag_holder[other] is nonzero the pointer leads to the own team's flag slot, otherwise
    // to the other team's.
    const int target_team = flag_holder[other] != 0 ? own : other;
    const int32_t slot = flag_slot[target_team];
    if (!objects || slot < 1 || slot >= object_high_water || objects[slot].proc == Behaviour::None) return;
    // Shown for 64 ticks, hidden for the next 210.
    int32_t since = WrapSub(game_ticks, flag_pointer_timer);
    // With the timer at 1000, tick 1065 gives 65 and moves the timer to 1275, which hides the
    // pointer until then. A normal pause never goes below -210, so less than -280 means game_ticks
    // and the timer have parted, and the cycle restarts at once.
    if (since < -280) flag_pointer_timer = game_ticks, since = 0;
    else if (since > 64) flag_pointer_timer = WrapAdd(game_ticks, 210), since = -210;
    if (since < 0) return;
    const GameObject& flag = objects[slot];
    const double dx = WrapSub(flag.x, p.x), dy = WrapSub(flag.y, p.y);
    // The sine table's steps: 1024 to the turn, step 0 pointing right.
    const double turn = std::atan2(dy, dx) / (2 * M_PI);
    // The mask folds negative angles into 0..1023: a flag straight above is a quarter turn back,
    // so -256 becomes 768.
    const int32_t angle = static_cast<int32_t>(std::lround(turn * 1024)) & 1023;
    const int32_t px = WrapAdd(p.x, 32 * sine_table[(angle + 256) & 1023]);
    const int32_t py = WrapAdd(p.y, 32 * sine_table[angle]);
    // Ticks 0 to 64 cover half a turn of the sine, so the level starts at 31, is lowest at tick 32
    // and climbs back.
    const int32_t pulse = sine_table[(since * 8) & 1023];
    const int32_t level = 31 - (pulse * 31 >> 16);
    const int32_t frame = SetAnimFrame(anim_set::FLAG, 0, target_team);
    SubmitObjectStateSprite(0, px, py, kFrontLayer, angle >> 2, 64, frame, level);
}

void SubmitMorphSparkle(const Player& p) {
    if (!(p.morph_fx < 0 || p.morph_fx > 2065) || p.form == kFormFrog) return;
    static constexpr int32_t kSparkles[4] = {6, 7, 71, 82};
    // The 21 random bits span just under 32 pixels, so taking off 16 scatters the sparkle to both
    // sides of the player.
    const int32_t dx = static_cast<int32_t>(RandomDraw() & 0x1FFFFF) - 16 * kPx;
    const int32_t dy = static_cast<int32_t>(RandomDraw() & 0x1FFFFF) - 16 * kPx;
    // The mask stays inside the table for negative values too: -1 picks entry 3.
    const int32_t anim = LoadedSetAnim(anim_set::AMMO, kSparkles[p.morph_fx & 3]);
    if (anim) SpawnEffect(WrapAdd(p.x, dx), WrapAdd(p.y, dy), anim);
}

void SubmitDepartingBird(const Player& p) {
    if (p.idle_prop_ticks <= 0 || p.idle_ticks >= 140) return;
    const int32_t frame = SetAnimFrame(anim_set::RUSK2, 2, (p.idle_ticks & 63) / 8);
    // The bird moves right as idle_prop_ticks falls, 16 pixels for every 21 ticks: at 77 the
    // second term is 48 pixels.
    const int32_t x = WrapAdd(WrapAdd(p.x, WrapMul((45 - p.idle_prop_offset) * 4, kPx)),
                              static_cast<int32_t>(int64_t{140 - p.idle_prop_ticks} * 16 * kPx / 21));
    const int32_t y = WrapSub(WrapAdd(p.y, WrapMul(16 - p.idle_prop_offset, kPx)),
                              WrapMul(100, sine_table[(p.idle_prop_ticks + 116) & 1023]));
    SubmitSprite(x, y, kPlayersLayer, 1, kSpritePlain, 0, frame);
}

void DrawLocalPlayer(int player) {
    Player& p = players[player];
    if (p.freeze) {
        SubmitSprite(p.x, p.y, kPlayersLayer, p.direction, kSpriteFrozen, 0, p.frame);
        SubmitDepartingBird(p);
        return;
    }
    // On the airboard only the body bobs, once in about 85 ticks (1024 / 12); the other effects
    // keep using p.y.
    int32_t y = p.y;
    if (p.carrier == -1)
        y = WrapAdd(WrapSub(y, 8 * kPx), WrapMul(8, sine_table[WrapMul(game_ticks, 12) & 1023]));
    SubmitNameTag(player);
    if (game_mode == kCaptureTheFlagMode) SubmitFlagPointer(player);
    if (Visible(p)) SubmitBody(player, y);
    SubmitTrail(player);
    // The shield stays visible after its ticks pass zero, until they reach -128.
    if (p.shield_ticks > -128) SubmitShield(player);
    if ((p.form == kFormPell || p.form == kFormRusk) && p.fire_ticks >= 0 && p.fire_ticks <= 3 && p.weapon != 6 &&
        p.fire_pose == 0) {
        DrawMuzzleFlash(player);
        p.muzzle_flash = 1;
    } else {
        p.muzzle_flash = 0;
    }
    SubmitMorphSparkle(p);
    SubmitDepartingBird(p);
}

} // namespace

void f_ingame_upd_char_anim(int player) {
    // The mask keeps the index in 0..31. The local field holds the player number plus one, so
    // player 0 counts as local too.
    player &= 31;
    if (players[player].local) DrawLocalPlayer(player);
    else DrawRemotePlayer(player);
}

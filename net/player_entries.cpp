// The player entry of the state datagrams: what one machine tells the others
// of a player it is the authority for, and how the receiver takes it over.
// The receiver does not jump a moving player: it moves an eighth of the way at
// once and leaves seven more eighths to the prediction of the following ticks.
// A player reported standing at the same place twice is put there.
#include <algorithm>
#include <cstdlib>

#include "game/anim_frames.h"
#include "game/game_state.h"
#include "net/frame_work.h"
#include "net/net_wire.h"
#include "platform/wrap32.h"
#include "resources/resources.h"

namespace {

constexpr int32_t kSmoothingSteps = 7;
constexpr int32_t kShieldHold = 70;
constexpr int32_t kAwayProtection = -70;
// The landing rule of the player update: a launch older than this ends once the player falls.
constexpr int32_t kLaunchTicks = 35;
constexpr int32_t kFallingSpeed = 0x8000;

// speed >> 14 toward zero, held in a signed byte.
int8_t QuarterPixels(int32_t speed) { return static_cast<int8_t>(std::clamp(speed / 0x4000, -128, 127)); }

// Whole pixels (toward zero), low 15 bits.
uint16_t WholePixels(int32_t v) { return static_cast<uint16_t>((v / kPx) & 0x7FFF); }

// The current animation within the player's set; the caller decides what a
// value outside 0..127 becomes. INT32_MIN when the set is not loaded.
int32_t RelativeAnim(const Player& p) {
    if (p.form < 0 || p.form >= static_cast<int32_t>(kAnimSetCount)) return INT32_MIN;
    return static_cast<int32_t>(p.anim) - static_cast<int32_t>(anim_set_first[p.form]);
}

// Everything but the animation byte, which the two writers fill differently.
void WriteEntry(const Player& p, uint8_t out[PLAYER_ENTRY_SIZE]) {
    uint32_t word = static_cast<uint32_t>(p.input[0] | p.input[1] << 8) & ~0x4000u;
    if (p.hurt > 0) word |= 0x4000;
    PutU16(out, word);
    PutU16(out + 2, WholePixels(p.x) | (p.direction > 0 ? 0x8000 : 0));
    PutU16(out + 4, WholePixels(p.y) | (p.launched_by != 0 ? 0x8000 : 0));
    out[6] = p.freeze != 0 ? 0x80 : 0;
    out[7] = static_cast<uint8_t>((p.frame_index & 0x3F) | (p.shield & 3) << 6);
    out[8] = static_cast<uint8_t>(QuarterPixels(p.speed_x));
    out[9] = static_cast<uint8_t>(QuarterPixels(p.speed_y));
}

// Target inside the level, one eighth of the way now, the rest by prediction.
void SmoothTowards(int32_t* position, int32_t* target, int32_t* step, uint32_t pixels, int32_t level_max) {
    *target = std::clamp(static_cast<int32_t>(pixels << 16), 0, std::max(level_max, 0));
    *step = WrapSub(*target, *position) / 8;
    *position = WrapAdd(*position, *step);
}

void ApplyAnimation(Player& p, uint8_t relative, uint8_t frame_index) {
    if (p.form >= 0 && p.form < static_cast<int32_t>(kAnimSetCount) && anim_set_first[p.form] != 0) {
        const uint32_t anim = anim_set_first[p.form] + relative;
        if (anim < anims_in_use && anim < kAnimRecordSlots && anim != p.anim) {
            p.anim = static_cast<uint16_t>(anim);
            p.anim_ticks = 0;
        }
    }
    if (p.anim < anims_in_use && p.anim < kAnimRecordSlots && frame_index < anim_records[p.anim].frame_count) {
        p.frame_index = static_cast<int8_t>(frame_index);
        p.frame = AnimFrameAt(p.anim, frame_index);
    }
}

// The steps both sides share.
void ApplyEntry(Player& p, const uint8_t* e) {
    p.net_update_tick = game_ticks;
    p.input[0] = e[0];
    p.input[1] = e[1];
    p.speed_x = static_cast<int8_t>(e[8]) * 0x4000;
    p.speed_y = static_cast<int8_t>(e[9]) * 0x4000;
    const uint16_t x = GetU16(e + 2), y = GetU16(e + 4);
    const int32_t last_x = p.net_x, last_y = p.net_y;
    SmoothTowards(&p.x, &p.net_x, &p.net_correct_x, x & 0x7FFF, level_state.level_max_x);
    SmoothTowards(&p.y, &p.net_y, &p.net_correct_y, y & 0x7FFF, level_state.level_max_y);
    p.net_predict = kSmoothingSteps;
    // A player standing where the last entry had him stands there: the
    // prediction stops at solid ground, so a copy that fell behind a wall or
    // floor he passed would close only an eighth of the gap an update (a far
    // player's updates come twice a second), and show him seconds away from
    // where he stands. Followed copies are there already; a stuck one goes there.
    if (p.speed_x == 0 && p.speed_y == 0 && p.net_x == last_x && p.net_y == last_y) {
        p.x = p.net_x;
        p.y = p.net_y;
        p.net_correct_x = p.net_correct_y = 0;
        p.net_predict = 0;
    }
    ApplyAnimation(p, e[6] & 0x7F, e[7] & 0x3F);
    p.freeze = e[6] >> 7;
    p.direction = static_cast<int8_t>(x & 0x8000 ? 1 : -1);
    p.launched_by = y >> 15;
    p.hurt = e[1] >> 6 & 1;
    p.shield = e[7] >> 6;
}

} // namespace

void WriteClientPlayerEntry(int32_t player, uint8_t out[PLAYER_ENTRY_SIZE]) {
    const Player& p = players[player & 31];
    WriteEntry(p, out);
    const int32_t relative = RelativeAnim(p);
    out[6] |= relative >= 0 && relative <= 127 ? static_cast<uint8_t>(relative) : CLIENT_ANIM_OUT_OF_RANGE;
}

void WriteGameStateEntry(int32_t player, bool fresh, uint8_t out[GAME_STATE_ENTRY_SIZE]) {
    const Player& p = players[player & 31];
    out[0] = static_cast<uint8_t>((player & 31) | (p.energy > 0 ? (p.energy & 7) << 5 : 0));
    uint8_t* e = out + 1;
    WriteEntry(p, e);
    const int32_t relative = RelativeAnim(p);
    e[6] |= relative < 0 ? 0 : static_cast<uint8_t>(relative & 0x7F);
    e[1] = static_cast<uint8_t>((e[1] & ~0x81) | (fresh ? 0x01 : 0) | (p.invulnerable != 0 ? 0x80 : 0));
}

void ApplyServerPlayerEntry(int32_t player, const uint8_t entry[PLAYER_ENTRY_SIZE]) {
    if (player < 0 || player >= kMaxPlayers) return;
    Player& p = players[player];
    ApplyEntry(p, entry);
    p.shield_ticks = p.shield != 0 ? kShieldHold : 0;
    if (int64_t{p.launched_at} + kLaunchTicks < game_ticks && p.speed_y > kFallingSpeed) p.launched_by = 0;
}

void ApplyClientPlayerEntry(int32_t player, uint8_t energy, const uint8_t entry[PLAYER_ENTRY_SIZE]) {
    if (player < 0 || player >= kMaxPlayers) return;
    Player& p = players[player];
    ApplyEntry(p, entry);
    p.energy = static_cast<int8_t>(energy & 7);
    p.hidden = 0;
    p.invulnerable = entry[1] >> 7;
}

void ApplyAwaySign() {
    for (Player& p : players) {
        if (p.client != 0) continue;
        p.hidden = 1;
        p.freeze = 0;
        p.net_predict = 0;
        p.net_correct_x = p.net_correct_y = 0;
        p.speed_x = p.speed_y = 0;
        p.invulnerable = kAwayProtection;
    }
}

void RecordPositionHistory(int32_t player) {
    const Player& p = players[player & 31];
    const int32_t high_y = static_cast<int32_t>(static_cast<uint32_t>(p.y) & 0xFFFF0000u);
    position_history[player & 31][game_ticks & 63] = static_cast<uint32_t>(WrapAdd(high_y, p.x >> 16));
}

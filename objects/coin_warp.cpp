// The coin warp, a warp with a price sign that a player uses after paying,
// and the snow generator that makes it snow in every local view.
#include <cstdio>

#include "game/anim_frames.h"
#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/object_array.h"
#include "game/player.h"
#include "game/player_movement.h"
#include "game/sound_channels.h"
#include "game/tile_events.h"
#include "game/tile_solidity.h"
#include "objects/devices.h"
#include "objects/objects.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

int32_t snow_last_tick = -1;

namespace {

constexpr uint8_t kWaiting = 12;
constexpr int32_t kMessageCoins = 4;

int32_t Param(const GameObject& o, int offset, int width) {
    return GetEventParam(o.origin_x >> 21, o.origin_y >> 21, offset, width);
}

// The sign of the four prices that have one; other prices keep the template's.
int SignSet(int32_t price) {
    switch (price) {
    case 10: return anim_set::WARP10;
    case 20: return anim_set::WARP20;
    case 50: return anim_set::WARP50;
    case 100: return anim_set::WARP100;
    default: return -1;
    }
}

void Warp(const GameObject& o, int n) {
    Player& p = players[n];
    const int32_t price = Param(o, 8, 8);
    if (p.pickup_counts[0] < price) {
        if (price == 0) return;
        MessageSlot* m = FindMessageSlot(n, kMessageCoins);
        // The refusal sounds once, not on every tick the player stands there:
        // the message starts afresh each tick, so it stays up meanwhile.
        if (m->kind != kMessageCoins) PlaySoundAt(p.x, p.y, movement_sound::kCommonNocoin, 0, 0);
        m->kind = kMessageCoins;
        m->age = 0;
        m->param = -1;
        snprintf(m->text, sizeof m->text, "x%u", static_cast<unsigned>(WrapSub(price, p.pickup_counts[0])));
        return;
    }
    if (price != 0) {
        p.pickup_counts[0] -= price;
        MessageSlot* m = FindMessageSlot(n, kMessageCoins);
        m->kind = kMessageCoins;
        m->age = 0;
        m->param = 0;
        ++level_state.coin_warps_used;
    }
    const int32_t id = Param(o, 0, 8);
    p.warp_request = id + 1;
    static EventTilePosition targets[kMaxFoundEventTiles];
    const int count = FindEventTiles(tile_event::WARP_TARGET, static_cast<uint32_t>(id), targets);
    // A level that names a warp without a target cannot go on.
    if (count <= 0) {
        f_log_msg_and_fatal("No Warp Target found!");
        return;
    }
    const EventTilePosition& t = targets[static_cast<uint32_t>(p.warp_choice) % static_cast<uint32_t>(count)];
    p.warp_target_x = t.x;
    p.warp_target_y = t.y;
    p.warp_choice = WrapAdd(p.warp_choice, 1);
    p.warp_phase = 0;
    p.carrier = 0;
    if (Param(o, 16, 1) && game_mode == kRaceMode) {
        ++p.mode_score;
        p.finish_tick = game_ticks;
    }
}

} // namespace

void CoinWarpBehaviour(int slot) {
    GameObject& o = objects[slot];
    if (o.state == STATE_DEACTIVATE) {
        DeactivateObject(slot);
        return;
    }
    if (o.state == STATE_START) {
        // Without bit 17 the tile is a plain warp the player's tile events handle.
        if (!Param(o, 17, 1)) {
            RemoveObject(slot);
            return;
        }
        o.aux1 = Param(o, 8, 8);
        const int set = SignSet(o.aux1);
        if (set >= 0) o.anim = static_cast<uint16_t>(anim_set_first[set]);
        o.frame_index = 0;
        o.frame = FirstFrameOfAnim(o.anim);
        o.y = WrapSub(o.y, 16 * kPx);
        PlaceObjectOnFloor(slot);
        GameObject& placed = objects[slot];
        placed.state = kWaiting;
        placed.x = WrapSub(placed.x, 16 * kPx);
        return;
    }

    o.counter = WrapAdd(o.counter, 1);
    if (o.counter > 7) {
        o.counter = 0;
        ++o.frame_index;
        if (o.frame_index >= AnimFrameCount(o.anim)) o.frame_index = 0;
        SetObjectFrame(o);
    }
    SubmitSprite(o.x, o.y, 3, o.direction, 0, 0, o.frame);

    for (int n = 0; n < kMaxPlayers; ++n) {
        const Player& p = players[n];
        if (!p.active || p.warp_phase >= 1) continue;
        const int64_t dx = WrapSub(p.x, o.x) / kPx, dy = WrapSub(p.y, o.y) / kPx;
        if (dx * dx + dy * dy < 1024) Warp(o, n);
    }
}

void SnowGeneratorBehaviour(int slot) {
    // The last run when all objects go is no second generator.
    if (deactivating_all) return;
    GameObject& o = objects[slot];
    if (game_ticks == snow_last_tick) {
        f_log_msg("Double SNOW event in level??");
        RemoveObject(slot);
        return;
    }
    snow_last_tick = game_ticks;
    o.frame = 0;
    o.state = STATE_STILL;
    for (int n = 0; n < game_player_count && n < kMaxPlayers; ++n) {
        const Player& p = players[n];
        if (!p.local) continue;
        const uint32_t r1 = RandomDraw(), r2 = RandomDraw();
        // Anywhere from 32 px left of the view to 32 px right of it (led by the
        // player's speed), from 32 px above its top to 32 px above its bottom.
        const int32_t x = WrapAdd(WrapSub(WrapAdd(p.camera_x, p.speed_x), 32 * kPx),
                                  WrapMul(WrapMul(static_cast<int32_t>(r1 & 0x7FFF), render_target.wSrc + 64), 2));
        const int32_t y = WrapAdd(WrapSub(p.camera_y, 32 * kPx),
                                  WrapMul(WrapMul(static_cast<int32_t>(r2 & 0x7FFF), render_target.hSrc), 2));
        SpawnSnowflakeParticle(x, y);
    }
}

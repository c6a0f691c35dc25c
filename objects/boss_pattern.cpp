/*
 * Runs the shared life of a boss around its own fight: it holds the boss back until a player has
 * reached the area, keeps the bars of the active players pointing at its slot, and ends the level
 * once it is beaten. The object's state and counter carry the progress from call to call, while
 * level_state tells whether the level end has already begun. The defeat steps expect one call per
 * tick, with the counter at 0 on the first, since that value posts the text.
 */
#include "objects/boss_pattern.h"

#include <cstring>

#include "game/event_map.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/player.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "resources/resources.h"

namespace {

// The wait of the defeat sequence, in counter values.
constexpr int32_t kTextOnlyUntil = 280;  // fire presses do not count before this
constexpr int32_t kShortcutUntil = 454;  // a fire press jumps to kShortcutTo
constexpr int32_t kShortcutTo = 455;
constexpr int32_t kWaitEnd = 490;        // the level end starts past this
// A press counts while the player fired within the last second.
constexpr int32_t kRecentFireTicks = 71;

bool AnyActivePlayerFiredRecently() {
    for (const Player& p : players)
        if (p.active && p.fire_ticks < kRecentFireTicks) return true;
    return false;
}

} // namespace

int CountPlayersInPlay() {
    int n = 0;
    for (int i = 0; i < kMaxPlayers; ++i)
        if (players[i].active && players[i].boss) ++n;
    return n;
}

bool BossStart(int slot) {
    if (CountPlayersInPlay() == 0) return false;
    objects[slot].state = STATE_BOSS_WAIT;
    return true;
}

void UpdateBossBar(int slot) {
    const bool beaten = objects[slot].state == STATE_DONE;
    for (Player& p : players) {
        if (!p.active) continue;
        if (beaten) {
            // Only a positive value is a shown slot, so -1 is written once and a bar that is
            // already leaving is not restarted.
            if (p.boss_bar > 0) p.boss_bar = -1;
        } else {
            p.boss_bar = slot;
        }
    }
}

void PostBossLevelText(int32_t text) {
    for (int n = 0; n < kMaxPlayers; ++n) {
        if (!players[n].active) continue;
        MessageSlot* m = FindMessageSlot(n, kBossLevelTextMessage);
        m->kind = kBossLevelTextMessage;
        m->age = kBossLevelTextAge;
        m->param = text;
    }
}

void CopyNextLevelName() {
    char copy[sizeof level_state.current_level_file] = {};
    // The copy stops one byte short, so the zeroed buffer always keeps its final NUL, and the
    // source is bounded too in case it has none.
    for (size_t n = 0; n + 1 < sizeof copy && n < sizeof level_info.next_level && level_info.next_level[n]; ++n)
        copy[n] = level_info.next_level[n];
    if (std::strpbrk(copy, "/\\:") || std::strcmp(copy, "..") == 0 || std::strcmp(copy, ".") == 0) {
        f_log_msg("Level name \"%s\" is not a plain file name; ignored", copy);
        copy[0] = 0;
    }
    // The whole buffer is copied, so nothing of a longer previous name remains.
    std::memcpy(level_state.current_level_file, copy, sizeof copy);
}

void BossDefeatWait(int slot, int32_t end_mode) {
    GameObject& o = objects[slot];
    // A press at counter 300 jumps to 455, and the level end starts 36 calls later instead of 191.
    if (o.counter > kTextOnlyUntil && o.counter <= kShortcutUntil && AnyActivePlayerFiredRecently())
        o.counter = kShortcutTo;
    // A nonzero mode means the level end has already begun, so its mode, counter and level name
    // are left alone.
    if (o.counter > kWaitEnd && level_state.level_end_mode == 0) {
        CopyNextLevelName();
        level_state.level_end_mode = end_mode;
        level_state.level_end_counter = 1;
    }
    o.counter = WrapAdd(o.counter, 1);
}

void BossDefeatSequence(int slot, int text_offset, int32_t end_mode) {
    GameObject& o = objects[slot];
    if (o.counter == 0) {
        PostBossLevelText(GetEventParam(o.origin_x >> 21, o.origin_y >> 21, text_offset, 4));
        o.counter = 1;
        return;
    }
    BossDefeatWait(slot, end_mode);
}

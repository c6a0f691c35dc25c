/*
 * Box tests on 16.16 positions that read the shared game state and change nothing.
 */
#include "game/game_state.h"
#include "game/object_range.h"
#include "platform/wrap32.h"

namespace {

// Comparing against both ends avoids negating d, which would overflow at INT32_MIN.
bool Within(int32_t d, int32_t range) { return d >= -range && d <= range; }

} // namespace

int IsNearLocalPlayer(int32_t x, int32_t y) {
    for (const Player& p : players) {
        if (!p.local || !p.active) continue;
        if (Within(WrapSub(x, p.x), 960 * kPx) && Within(WrapSub(y, p.y), 800 * kPx)) return 1;
    }
    return 0;
}

int IsInsideLevelMargin(int32_t x, int32_t y) {
    // The low edges count as inside, the high edges do not.
    return x >= -320 * kPx && x < WrapAdd(level_state.level_max_x, 320 * kPx) && y >= -200 * kPx &&
           y < WrapAdd(level_state.level_max_y, 200 * kPx);
}

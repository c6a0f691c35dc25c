#include "game/game.h"

namespace {

constexpr int32_t kPx = 0x10000;

// 32-bit wrapping difference, as the machine's registers gave it.
int32_t Diff(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

bool Within(int32_t d, int32_t range) { return d >= -range && d <= range; }

} // namespace

int IsNearLocalPlayer(int32_t x, int32_t y) {
    for (const Player& p : players) {
        if (!p.local || !p.active) continue;
        if (Within(Diff(x, p.x), 960 * kPx) && Within(Diff(y, p.y), 800 * kPx)) return 1;
    }
    return 0;
}

int IsInsideLevelMargin(int32_t x, int32_t y) {
    return x >= -320 * kPx && x < Add(level_state.level_max_x, 320 * kPx) && y >= -200 * kPx &&
           y < Add(level_state.level_max_y, 200 * kPx);
}

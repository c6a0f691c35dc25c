// Small steps the late bosses share: headings, frame steps, level texts,
// camera pans and the start of the level end.
#include <cmath>

#include "game/game_state.h"
#include "game/player.h"
#include "objects/boss_pattern.h"
#include "objects/late_bosses.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "resources/resources.h"

namespace late_bosses {

namespace {
constexpr int32_t kLevelTextMessage = 6;
constexpr int32_t kRecentFireTicks = 71;
} // namespace

int32_t HeadingOf(int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0) return 0;
    constexpr double kPi = 3.14159265358979323846;
    // atan2 spans half a turn each way, which becomes -512 to 512, and the mask folds negatives
    // into 0 to 1023. Straight up, (0, -1), gives -256 and so 768.
    const double a = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 512.0 / kPi;
    return static_cast<int32_t>(std::lround(a)) & 1023;
}

bool StepEvery(GameObject& o, int32_t n) {
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter < n) return false;
    o.counter = 0;
    // The frame index isn't wrapped here; callers that loop an animation must do that themselves.
    ++o.frame_index;
    return true;
}

void ShowLevelText(int32_t text, int32_t duration) {
    for (int n = 0; n < kMaxPlayers; ++n) {
        if (!players[n].active) continue;
        MessageSlot* m = FindMessageSlot(n, kLevelTextMessage);
        m->kind = kLevelTextMessage;
        // The duration is stored as it comes, so callers pass a negative number: -280 shows the
        // text for 280 ticks.
        m->age = duration;
        m->param = text;
    }
}

void PanCamerasTo(int32_t x, int32_t y) {
    for (Player& p : players) {
        if (!p.active) continue;
        p.camera_pan = 1;
        p.camera_pan_x = x;
        p.camera_pan_y = y;
    }
}

bool AnyPlayerFiredLately() {
    for (const Player& p : players)
        if (p.active && p.fire_ticks < kRecentFireTicks) return true;
    return false;
}

void StartLevelEnd(int32_t mode) {
    // A non-zero mode is also the mark that an end is under way. A later call therefore changes
    // neither the next level's name, the mode nor the running counter, but passing mode 0 would
    // leave the door open for another call.
    if (level_state.level_end_mode != 0) return;
    CopyNextLevelName();
    level_state.level_end_mode = mode;
    level_state.level_end_counter = 1;
}

} // namespace late_bosses

// Dividing the screen among the local players, and priming the light cells
// of each view with its player's ambient level.
#include <cstring>

#include "game/game.h"
#include "render/render.h"

int32_t viewport_width = 0;
int32_t viewport_height = 0;
int32_t view_inset = 0;
int32_t local_player_count = 1;
uint8_t light_grid_store[kLightGridRows * kLightGridPitch];

namespace {

// The record shown as local player k; the k-th record when none claims it.
Player& LocalPlayer(int32_t k) {
    for (Player& p : players)
        if (p.local == k) return p;
    return players[k - 1];
}

void PlaceView(int32_t k, int32_t x, int32_t y) {
    Player& p = LocalPlayer(k);
    // The drawing origin starts where the view is laid out.
    p.viewport[0] = p.viewport[2] = x;
    p.viewport[1] = p.viewport[3] = y;
}

} // namespace

void LayoutViewports() {
    const int32_t n = local_player_count, W = render_target.wSrc, H = render_target.hSrc;
    view_inset = 0;
    if (n <= 1) {
        viewport_width = W;
        viewport_height = H;
        PlaceView(1, 0, 0);
    } else if (n == 2 && !level_state.split_vertical) {
        viewport_width = W;
        viewport_height = H / 2;
        PlaceView(1, 0, 0);
        PlaceView(2, 0, H / 2);
    } else if (n == 2) {
        viewport_width = W / 2;
        viewport_height = H;
        PlaceView(1, 0, 0);
        PlaceView(2, W / 2, 0);
    } else {
        // With three players the fourth quarter is left to the split dividers.
        viewport_width = W / 2;
        viewport_height = H / 2;
        PlaceView(1, 0, 0);
        PlaceView(2, W / 2, 0);
        PlaceView(3, 0, H / 2);
        if (n >= 4) PlaceView(4, W / 2, H / 2);
    }

    // The second half starts at row 32, not 35: its first three rows overwrite
    // the end of the first player's half, as the game has always done.
    if (n == 2) {
        memset(light_grid_store, uint8_t(players[0].light_level), 35 * kLightGridPitch);
        memset(light_grid_store + 4096, uint8_t(players[1].light_level), 35 * kLightGridPitch);
    } else {
        memset(light_grid_store, uint8_t(players[0].light_level), kLightGridRows * kLightGridPitch);
    }
}

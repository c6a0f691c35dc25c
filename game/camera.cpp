// The players' cameras: the look-ahead of a running player, the shake after
// heavy landings, looking up and down, the glide of the level end, the glide
// of a scripted scene to a point and back, the level's bounds and the
// smoothing over two ticks.
#include "game/camera.h"
#include "game/game_state.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"

int32_t more_ticks_left = 0;

namespace {

constexpr int32_t kHalfPixel = 0x8000;

// The view the camera serves, less the border the view-size keys take off.
int32_t CameraViewWidth() { return viewport_width - view_inset; }
int32_t CameraViewHeight() { return viewport_height - view_inset / 2; }

// The top of the allowed range wins over 0 only where it is positive: a level
// smaller than the view keeps its camera at 0, never negative.
int32_t Clamp(int32_t v, int32_t top) {
    if (v > top) v = top;
    if (v < 0) v = 0;
    return v;
}

int32_t MaxCameraX() { return WrapSub(level_state.level_max_x, WrapMul(CameraViewWidth(), kPx)); }
int32_t MaxCameraY() { return WrapSub(level_state.level_max_y, WrapMul(CameraViewHeight(), kPx)); }

// The corner of the view centred on a level point.
int32_t CornerX(int32_t px) { return WrapSub(px, WrapMul(CameraViewWidth(), kHalfPixel)); }
int32_t CornerY(int32_t py) { return WrapSub(py, WrapMul(CameraViewHeight(), kHalfPixel)); }

void ClampCamera(Player& p) {
    p.camera_x = Clamp(p.camera_x, MaxCameraX());
    p.camera_y = Clamp(p.camera_y, MaxCameraY());
}

void LevelEndCamera(Player& p) {
    const int32_t cx = CornerX(p.x), cy = CornerY(p.y);
    if (level_state.level_end_counter > 63) {
        p.camera_x = cx;
        p.camera_y = cy;
    } else {
        p.camera_x = WrapAdd(p.camera_x, WrapSub(cx, p.camera_x) / 4);
        p.camera_y = WrapAdd(p.camera_y, WrapSub(cy, p.camera_y) / 4);
    }
    ClampCamera(p);
}

void PanCamera(Player& p) {
    const int32_t pan = p.camera_pan;
    if (pan == 1) {
        // The point becomes the per-tick step of a glide over 32 ticks.
        p.camera_pan = 2;
        p.camera_pan_x = WrapSub(CornerX(p.camera_pan_x), p.camera_x) / 32;
        p.camera_pan_y = WrapSub(CornerY(p.camera_pan_y), p.camera_y) / 32;
    } else if (pan >= 2) {
        p.camera_pan = WrapAdd(pan, 1);
        if (p.camera_pan <= 32) {
            p.camera_x = WrapAdd(p.camera_x, p.camera_pan_x);
            p.camera_y = WrapAdd(p.camera_y, p.camera_pan_y);
        }
    } else if (pan <= -100) {
        p.camera_pan = -31;
        p.camera_pan_x = WrapSub(CornerX(p.x), p.camera_x) / 32;
        p.camera_pan_y = WrapSub(CornerY(p.y), p.camera_y) / 32;
    } else {
        p.camera_pan = pan + 1;
        p.camera_x = WrapAdd(p.camera_x, p.camera_pan_x);
        p.camera_y = WrapAdd(p.camera_y, p.camera_pan_y);
    }
    ClampCamera(p);
}

void StepLookAhead(Player& p) {
    const int32_t sx = p.speed_x;
    int32_t target = 0, step = kPx;
    if (sx > kHalfPixel && p.input_horizontal > 0) {
        target = WrapMul(8, sx);
        step = p.camera_lead_x >= 0 ? kPx : 2 * kPx;
    } else if (sx < -kHalfPixel && p.input_horizontal < 0) {
        target = WrapMul(8, sx);
        step = p.camera_lead_x <= 0 ? kPx : 2 * kPx;
    } else if (sx > kHalfPixel || sx < -kHalfPixel) {
        const bool facing_motion = p.direction == 0 || (p.direction > 0) == (sx > 0);
        step = facing_motion ? 2 * kPx : 4 * kPx;
    }
    int32_t& lead = p.camera_lead_x;
    if (lead < target) lead = WrapSub(target, lead) > step ? WrapAdd(lead, step) : target;
    else if (lead > target) lead = WrapSub(lead, target) > step ? WrapSub(lead, step) : target;
}

void StepShake(Player& p) {
    bool changed = false;
    if (p.camera_shake > 0) {
        --p.camera_shake;
        changed = true;
    } else if (p.camera_shake < 0 && p.look_offset == 0) {
        ++p.camera_shake;
        changed = true;
    }
    if (changed) {
        const uint32_t r1 = RandomDraw(), r2 = RandomDraw();
        p.camera_shake_x = static_cast<int32_t>(r1 & 0x7FFF) * 4;
        p.camera_shake_y = WrapMul(WrapMul(p.camera_shake, static_cast<int32_t>(r2 & 0x7FFF)), 4);
    }
    if (p.camera_shake == 0) p.camera_shake_x = p.camera_shake_y = 0;
}

void NormalCamera(Player& p) {
    StepLookAhead(p);
    StepShake(p);
    const int32_t max_x = MaxCameraX();
    p.camera_x = WrapAdd(WrapAdd(CornerX(p.x), p.camera_shake_x), p.camera_lead_x);
    if (p.min_x == 0) {
        p.camera_x = Clamp(p.camera_x, max_x);
    } else {
        // The left limit catches up with min_x a pixel per tick.
        if (p.camera_min_x > max_x) p.camera_min_x = max_x;
        if (p.camera_min_x < WrapSub(p.min_x, kPx)) p.camera_min_x = WrapAdd(p.camera_min_x, kPx);
        else p.camera_min_x = p.min_x;
        if (p.camera_x < p.camera_min_x) p.camera_x = p.camera_min_x;
        if (p.camera_x > max_x) p.camera_x = max_x;
    }
    const int32_t look = WrapMul(WrapSub(p.look_offset, CameraViewHeight() / 2), kPx);
    p.camera_y = Clamp(WrapAdd(WrapAdd(p.y, p.camera_shake_y), look), MaxCameraY());
    if (p.camera_snap == 0) {
        p.camera_x = WrapAdd(p.camera_x / 2, p.camera_prev_x / 2);
        p.camera_y = WrapAdd(p.camera_y / 2, p.camera_prev_y / 2);
    } else {
        --p.camera_snap;
    }
    p.camera_prev_x = p.camera_x;
    p.camera_prev_y = p.camera_y;
}

} // namespace

void f_ingame_upd_camera(int player) {
    Player& p = players[player & (kMaxPlayers - 1)];
    if (level_state.level_end_mode) LevelEndCamera(p);
    else if (p.camera_pan) PanCamera(p);
    else NormalCamera(p);
}

int32_t* PlayerCameraX(int player) { return &players[player & (kMaxPlayers - 1)].camera_x; }
int32_t* PlayerCameraY(int player) { return &players[player & (kMaxPlayers - 1)].camera_y; }

// The camera step the loop calls: with the smoothed camera on (config bit 0),
// player 0's camera glides once per drawn frame.
void ext_ingame_upd_camera_w(int player) {
    if (!(config & kConfigSmoothCamera) || player != 0) {
        f_ingame_upd_camera(player);
        return;
    }
    // Later ticks of the batch follow; smooth once per drawn frame.
    if (more_ticks_left) return;

    int32_t* x = PlayerCameraX(0);
    int32_t* y = PlayerCameraY(0);
    const int32_t kept_x = *x;
    const int32_t kept_y = *y;
    f_ingame_upd_camera(0);
    *x = SmoothCameraAxis(kept_x, *x, &camera_smoothing[0]);
    *y = SmoothCameraAxis(kept_y, *y, &camera_smoothing[1]);
}

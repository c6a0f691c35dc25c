// The local players' views: the screen divided among them (with the light
// cells of each view primed with its player's ambient level), and the
// sprites queued on the renderer's sprite list (render/sprite_list.h), placed
// in each view by its player's camera on the last tick of a batch.
#include "game/local_views.h"

#include <cstring>

#include "game/anim_frames.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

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

// A player shown on this machine: its record index names the view.
bool IsLocalView(const Player& p) { return p.local != 0 && p.active != 0; }

const uint8_t* FrameImage(int32_t frame) {
    if (frame < 1 || frame >= static_cast<int32_t>(kFrameSlots)) return nullptr;
    return frame_table[frame].image;
}

// The area a view can show: the display, or a split view's part of it once
// the views are laid out (the inset only ever makes a view smaller).
struct ViewArea {
    int32_t width, height;
};
ViewArea AreaOfViews() {
    ViewArea a{render_target.wSrc, render_target.hSrc};
    if (viewport_width > 0 && viewport_width < a.width) a.width = viewport_width;
    if (viewport_height > 0 && viewport_height < a.height) a.height = viewport_height;
    return a;
}

// Screen position of a frame's hot spot in the view whose camera is (cx, cy),
// and whether any of it can fall inside the view.
[[gnu::always_inline]] inline bool PlaceInView(const AnimFrame& f, int32_t x, int32_t y, const Player& view,
                                                const ViewArea& area, bool mirrored, int32_t* xs, int32_t* ys) {
    const int32_t px = x / 65536 - view.camera_x / 65536;
    *ys = y / 65536 + f.hot_y - view.camera_y / 65536;
    const int32_t w = f.width, h = f.height;
    if (mirrored) {
        *xs = px - f.hot_x;
        return *xs - w < area.width && *ys < area.height && *xs >= 1 && *ys + h >= 0;
    }
    *xs = px + f.hot_x;
    return *xs < area.width && *ys < area.height && *xs + w >= 0 && *ys + h >= 0;
}

// Within an object pass, the views shown here when it started, in record
// order: each object's sprite would otherwise read all 32 player records to
// find the one or few local ones. Count -1 outside a pass.
int8_t pass_views[kMaxPlayers];
int32_t pass_view_count = -1;

// Calls each(v) for every local view in record order until it returns false.
// Within a pass only the views noted at its start are looked at: no object
// makes another player local and active, and one that stopped being so is
// passed over as before.
template <class Each>
[[gnu::always_inline]] inline void ForEachLocalView(Each each) {
    if (pass_view_count >= 0) {
        for (int32_t i = 0; i < pass_view_count; ++i)
            if (IsLocalView(players[pass_views[i]]) && !each(pass_views[i])) return;
        return;
    }
    for (int v = 0; v < kMaxPlayers; ++v)
        if (IsLocalView(players[v]) && !each(v)) return;
}

} // namespace

void NoteSpriteViewsForPass() {
    pass_view_count = 0;
    for (int v = 0; v < kMaxPlayers; ++v)
        if (IsLocalView(players[v])) pass_views[pass_view_count++] = static_cast<int8_t>(v);
}

void ForgetSpriteViewsForPass() { pass_view_count = -1; }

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

void SubmitObjectSprite(int slot) {
    // A full list takes nothing more: no view need be looked at.
    if (more_ticks_left || sprite_count >= kSpriteListSize || !objects || slot < 1 || slot >= object_capacity) return;
    const GameObject& o = objects[slot];
    const uint8_t* image = FrameImage(o.frame);
    if (!image) return;
    const AnimFrame& f = frame_table[o.frame];
    const bool mirrored = o.direction < 0;
    const uint32_t pickups = anim_set_first[anim_set::PICKUPS];
    // An unloaded set leaves its first index 0, which must not make other
    // animations 22, 34 and 35 shine like gems.
    const bool gem = pickups != 0 && (o.anim == pickups + 22 || o.anim == pickups + 34 || o.anim == pickups + 35);
    const ViewArea area = AreaOfViews();
    ForEachLocalView([&](int v) __attribute__((always_inline)) {
        const Player& p = players[v];
        int32_t xs, ys;
        if (!PlaceInView(f, o.x, o.y, p, area, mirrored, &xs, &ys)) return true;
        SpriteListEntry* e = TakeSpriteListEntry();
        if (!e) return false;
        layer_has_sprites[kMainLayer] = 1;
        e->x = xs;
        e->y = ys;
        e->frame = static_cast<uint16_t>(o.frame);
        e->direction = static_cast<uint8_t>(o.direction);
        e->view = static_cast<uint8_t>(v);
        e->layer = static_cast<uint8_t>((e->layer & ~7) | kMainLayer);
        uint8_t command;
        if (o.freeze) {
            command = kSpriteFrozen;
        } else if (o.hit_flash) {
            command = kSpriteSolidColour;
            e->parameter = 15;
        } else if (gem) {
            command = kSpriteBrightnessRamp;
            e->parameter = static_cast<uint8_t>((o.aux1 & 0xFF) - 1);
        } else {
            command = (SpriteImageHeader(image) & kSpriteTranslucentFlag) ? kSpriteTranslucent : kSpritePlain;
        }
        e->command = static_cast<uint8_t>((e->command & ~31) | command);
        return true;
    });
}

void SubmitSprite(int32_t x, int32_t y, int32_t layer, int32_t direction, int32_t command, int32_t parameter,
                  int32_t frame) {
    if (more_ticks_left || sprite_count >= kSpriteListSize) return;
    const uint8_t* image = FrameImage(frame);
    if (!image) return;
    const AnimFrame& f = frame_table[frame];
    layer &= 7;
    const ViewArea area = AreaOfViews();
    // The image's header is read only for a sprite some view shows: most of a
    // full array's sprites are far from every view.
    bool header_read = false;
    ForEachLocalView([&](int v) __attribute__((always_inline)) {
        const Player& p = players[v];
        int32_t xs, ys;
        if (!PlaceInView(f, x, y, p, area, direction < 0, &xs, &ys)) return true;
        SpriteListEntry* e = TakeSpriteListEntry();
        if (!e) return false;
        if (!header_read) {
            header_read = true;
            if (command == kSpritePlain && (SpriteImageHeader(image) & kSpriteTranslucentFlag))
                command = kSpriteTranslucent;
        }
        layer_has_sprites[layer] = 1;
        e->x = xs;
        e->y = ys;
        e->frame = static_cast<uint16_t>(frame);
        e->parameter = static_cast<uint8_t>(parameter);
        e->direction = static_cast<uint8_t>(direction);
        e->command = static_cast<uint8_t>((e->command & ~31) | (command & 31));
        e->layer = static_cast<uint8_t>((e->layer & ~7) | layer);
        e->view = static_cast<uint8_t>(v);
        return true;
    });
}

void SubmitObjectStateSprite(int slot, int32_t x, int32_t y, int32_t layer, int32_t angle, int32_t scale,
                             int32_t frame, int32_t level) {
    if (more_ticks_left || !FrameImage(frame)) return;
    layer &= 7;
    const GameObject* o = (slot != 0 && objects && slot > 0 && slot < object_capacity) ? &objects[slot] : nullptr;
    ForEachLocalView([&](int v) __attribute__((always_inline)) {
        const Player& p = players[v];
        SpriteListEntry* e = TakeSpriteListEntry();
        if (!e) return false;
        layer_has_sprites[layer] = 1;
        // Whole pixels kept in 16.16 form: the rotation steps in 16.16.
        e->x = static_cast<int32_t>(static_cast<uint32_t>(x - p.camera_x) & 0xFFFF0000u);
        e->y = static_cast<int32_t>(static_cast<uint32_t>(y - p.camera_y) & 0xFFFF0000u);
        e->frame = static_cast<uint16_t>(frame);
        e->parameter = static_cast<uint8_t>(scale);
        e->direction = static_cast<uint8_t>(angle);
        uint8_t command = kSpriteRotated;
        uint8_t special = 0;
        uint8_t layer_byte = static_cast<uint8_t>(level * 8 + layer);
        if (o) {
            if (o->anim_set == anim_set::GEMRING) {
                command = kSpriteRotatedRamp;
            } else if (o->freeze) {
                special = 1;
                layer_byte = static_cast<uint8_t>(layer + 8);
            } else if (o->hit_flash) {
                special = 1;
                layer_byte = static_cast<uint8_t>(layer);
            }
        }
        e->command = static_cast<uint8_t>((e->command & ~31) | command);
        e->special = static_cast<uint8_t>((e->special & ~1) | special);
        e->layer = layer_byte;
        e->view = static_cast<uint8_t>(v);
        return true;
    });
}

void SubmitSpriteCommand(int32_t x, int32_t y, int32_t layer, int32_t command, int32_t frame, int32_t parameter) {
    if (more_ticks_left) return;
    layer &= 7;
    layer_has_sprites[layer] = 1;
    ForEachLocalView([&](int v) __attribute__((always_inline)) {
        const Player& p = players[v];
        SpriteListEntry* e = TakeSpriteListEntry();
        if (!e) return false;
        e->x = x / 65536 - p.camera_x / 65536;
        e->y = y / 65536 - p.camera_y / 65536;
        e->frame = static_cast<uint16_t>(frame);
        e->parameter = static_cast<uint8_t>(parameter);
        e->direction = 0;
        e->command = static_cast<uint8_t>((e->command & ~31) | (command & 31));
        e->layer = static_cast<uint8_t>((e->layer & ~7) | layer);
        e->view = static_cast<uint8_t>(v);
        return true;
    });
}

void SubmitScaledSprite(int32_t x, int32_t y, int32_t layer, int32_t parameter, int32_t frame) {
    SubmitSpriteCommand(x, y, layer, kSpriteScaledPicture, frame, parameter);
}

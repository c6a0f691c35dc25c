// Drawing the sprite list after each tile layer of a view, and the two
// immediate drawing calls of the HUD and the view screens.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/display/display.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "render/blurred_frames.h"
#include "render/render_types.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "render/sprite_blitters.h"
#include "render/sprite_list.h"
#include "render/sprite_list_draw.h"
#include "resources/resources.h"

// Turns the queued sprite entries into drawing, one layer of one view at a time and in queue
// order. GatherSpriteLayers may first sort a view's entry numbers by layer. DrawSpriteListLayer
// then walks those lists, or scans the whole list if none are in use for that view, and passes
// each entry to a switch on its command. That switch ends in a blitter slot, a blurred frame or a
// hook, and an unset hook draws nothing. DrawFrameNow and FillScreen bypass the list and draw
// straight into render_target.
SpriteCommandHooks sprite_command_hooks = {};
// Runs parallel to sprite_list: a nonzero flag at an entry's index makes the layer drawing skip
// it, but only while sprite_covered_in_use is set.
uint8_t sprite_covered[kSpriteListSize];
bool sprite_covered_in_use = false;
int32_t sprite_covered_count = 0;

namespace {

const uint8_t* FrameImage(int32_t frame) {
    // Frame 0 counts as no frame, and the upper bound keeps a bad number from indexing past
    // frame_table.
    if (frame < 1 || frame >= static_cast<int32_t>(kFrameSlots)) return nullptr;
    return frame_table[frame].image;
}

// The slot of a mode, its mirrored member when the entry faces left.
void Blit(int32_t slot, bool mirrored, const uint8_t* image, int32_t x, int32_t y, int32_t param) {
    // Slot must be one of the normal members 0 to 9; plain, 7, becomes 17 when mirrored.
    sprite_blitters[mirrored ? slot + kBlitMirrored : slot](image, x, y, param);
}

// The index i is passed along with the entry because the rotated-sprite hook takes the list index
// alone.
void DrawEntry(int32_t i, const SpriteListEntry& e, int32_t layer, int32_t view) {
    const int32_t n = e.command & 31;
    const bool mirrored = (e.direction & 0x80) != 0;
    const int32_t p = e.parameter;
    const SpriteCommandHooks& hooks = sprite_command_hooks;
    // Commands that name a frame draw nothing for a frame without an image.
    auto image_blit = [&](int32_t slot, bool mirror, int32_t param) {
        if (const uint8_t* image = FrameImage(e.frame)) Blit(slot, mirror, image, e.x, e.y, param);
    };
    switch (n) {
    case kSpritePlain: image_blit(kBlitPlain, mirrored, 0); break;
    case kSpriteTranslucent: image_blit(kBlitTranslucent, mirrored, 0); break;
    case kSpriteTinted: image_blit(kBlitTinted, mirrored, p); break;
    case kSpriteRotated:
    case kSpriteRotatedRamp:
        if (hooks.draw_rotated_sprite) hooks.draw_rotated_sprite(i);
        break;
    case kSpriteBrightnessRamp: image_blit(kBlitBrightnessRamp, mirrored, p); break;
    case kSpritePlayerLens:
        if (hooks.draw_player_lens) hooks.draw_player_lens(view, p);
        break;
    case kSpritePlayerTrail:
        if (hooks.draw_player_trail) hooks.draw_player_trail(view, p);
        break;
    case kSpritePlayerRing:
        if (hooks.draw_player_ring) hooks.draw_player_ring(view, p, layer);
        break;
    case kSpritePlayerRipple:
        if (hooks.draw_player_ripple) hooks.draw_player_ripple(view, p, layer);
        break;
    case kSpriteObjectRoutine:
        if (hooks.object_routine) hooks.object_routine(e.x, e.y, p, view);
        break;
    case kSpriteSolidColour: image_blit(kBlitSolidColour, mirrored, p); break;
    case kSpriteScaledPicture:
        if (hooks.draw_scaled_picture) {
            uint8_t* scratch = static_cast<uint8_t*>(memPoolReserve(0, 0x4000));
            // The parameter in 32nds becomes a negated scale in 256ths: full size, 32, is passed
            // as -256. Without the scratch memory nothing is drawn.
            if (scratch) hooks.draw_scaled_picture(e.x, e.y, e.frame, scratch, -(p * 8));
        }
        break;
    case kSpriteBentColumn:
        if (hooks.draw_bent_column) hooks.draw_bent_column(e.x, e.y, e.frame);
        break;
    case kSpriteNothing: break;
    case kSpriteAdditive:
        if (bits_per_pixel == 16) {
            // The blitter takes the channel's bit mask in the current pixel format, not the
            // channel number held in the entry.
            const uint32_t mask = p == 0 ? pixel_format.red_mask : p == 1 ? pixel_format.green_mask : pixel_format.blue_mask;
            image_blit(kBlitAdditive, mirrored, static_cast<int32_t>(mask));
        }
        break;
    case kSpriteFrozen:
        // DrawBlurredFrame takes the frame number; the image is looked up only to skip frames that
        // have none.
        if (FrameImage(e.frame)) DrawBlurredFrame(e.x, e.y, e.frame, mirrored ? 1 : 0);
        break;
    case kSpriteRemapped: image_blit(kBlitRemapped, mirrored, p); break;
    case kSpriteColourOffset: image_blit(kBlitColourOffset, false, p); break;
    default: break; // 19..31 draw nothing
    }
}

} // namespace

SpriteLayerLists sprite_layer_lists;

// Indices are appended in ascending order, so each layer keeps its queuing order. The layer
// drawing does not check a gathered entry's layer or view again, so gather anew or release the
// lists before the sprite list is refilled.
void GatherSpriteLayers(int32_t view) {
    SpriteLayerLists& lists = sprite_layer_lists;
    for (int16_t& n : lists.count) n = 0;
    const int32_t count = std::clamp(sprite_count, 0, kSpriteListSize);
    for (int32_t i = 0; i < count; ++i) {
        const SpriteListEntry& e = sprite_list[i];
        if (e.view != view) continue;
        const int L = e.layer & 7;
        lists.entry[L][lists.count[L]++] = static_cast<int16_t>(i);
    }
    // Entries queued after this point have indices from here up; the layer drawing scans them
    // separately.
    lists.gathered = count;
    lists.view = view;
    lists.in_use = true;
}

void ReleaseSpriteLayers() { sprite_layer_lists.in_use = false; }

void DrawSpriteListLayer(int32_t layer, int32_t view) {
    layer &= 7;
    if (layer_has_sprites[layer] != 0 && sprite_count != 0) {
        if (sprite_count > kSpriteListSize) sprite_count = kSpriteListSize;
        int32_t i = 0;
        const SpriteLayerLists& lists = sprite_layer_lists;
        if (lists.in_use && lists.view == view) {
            for (int32_t k = 0; k < lists.count[layer]; ++k) {
                const int32_t n = lists.entry[layer][k];
                // Indices ascend, so once one lies past the current count the rest do too.
                if (n >= sprite_count) break;
                if (sprite_covered_in_use && sprite_covered[n]) continue;
                DrawEntry(n, sprite_list[n], layer, view);
            }
            // Resume behind the gathered part, so that late entries are still drawn and none is
            // drawn twice. Without matching lists i stays 0 and the loop below scans everything.
            i = lists.gathered;
        }
        // The count is read anew each step: a hooked command may queue more.
        for (; i < sprite_count && i < kSpriteListSize; ++i) {
            const SpriteListEntry& e = sprite_list[i];
            if ((e.layer & 7) != layer || e.view != view) continue;
            if (sprite_covered_in_use && sprite_covered[i]) continue;
            DrawEntry(i, e, layer, view);
        }
    }
    // Stands outside the test above, so particles are drawn even when the main layer has no
    // sprites.
    if (layer == kMainLayer && sprite_command_hooks.draw_particles) sprite_command_hooks.draw_particles(view);
}

// Gives an image only for commands that DrawEntry draws as a single unscaled blit at x, y; hooked
// and blurred commands give null. Keep the cases in step with DrawEntry.
const uint8_t* SpriteEntryImage(const SpriteListEntry& e) {
    switch (e.command & 31) {
    case kSpritePlain:
    case kSpriteTranslucent:
    case kSpriteTinted:
    case kSpriteBrightnessRamp:
    case kSpriteSolidColour:
    case kSpriteAdditive:
    case kSpriteRemapped:
    case kSpriteColourOffset: return FrameImage(e.frame);
    default: return nullptr;
    }
}

// The box is half-open: x1 and y1 lie one past the last column and row. On false the outputs are
// left untouched.
bool SpriteEntryBox(const SpriteListEntry& e, const uint8_t* image, int32_t* x0, int32_t* y0, int32_t* x1,
                    int32_t* y1) {
    const uint32_t header = SpriteImageHeader(image);
    // The header holds the width in its low 15 bits and the height in its upper 16.
    const int64_t w = header & 0x7FFF, h = header >> 16;
    // A mirrored blit puts image column k at x - k; the colour offset is never mirrored.
    const bool mirrored = (e.direction & 0x80) != 0 && (e.command & 31) != kSpriteColourOffset;
    // With x 100 and width 10, a mirrored image covers columns 91 to 100, giving x0 91 and x1 101.
    // The 64-bit sums cannot overflow before the range check.
    const int64_t left = mirrored ? int64_t{e.x} - w + 1 : int64_t{e.x};
    const int64_t top = e.y;
    if (left < INT32_MIN || left + w > INT32_MAX || top + h > INT32_MAX) return false;
    *x0 = static_cast<int32_t>(left);
    *x1 = static_cast<int32_t>(left + w);
    *y0 = static_cast<int32_t>(top);
    *y1 = static_cast<int32_t>(top + h);
    return true;
}

// Here any negative direction means mirrored, unlike the list's bit 7. The position is that of the
// hot spot: with x 100 and hot_x -8, the image starts at column 92, or mirrored has its rightmost
// column at 108.
void DrawFrameNow(int32_t x, int32_t y, int32_t direction, int32_t mode, int32_t frame) {
    const uint8_t* image = FrameImage(frame);
    if (!image) return;
    const AnimFrame& f = frame_table[frame];
    const int32_t w = f.width, h = f.height;
    const int32_t ys = y + f.hot_y;
    const bool mirrored = direction < 0;
    int32_t xs;
    if (mirrored) {
        xs = x - f.hot_x;
        if (!(xs - w < render_target.wSrc && ys < render_target.hSrc && xs >= 1 && ys + h >= 0)) return;
    } else {
        xs = x + f.hot_x;
        // A coarse test that may pass an image just touching the edge from outside; the blitters
        // do the exact clipping.
        if (!(xs < render_target.wSrc && ys < render_target.hSrc && xs + w >= 0 && ys + h >= 0)) return;
    }
    // Modes 2 to 5 select ramps 0 to 3. Negative modes select a player by adding 256, so -256 is
    // player 0 and -225 is player 31.
    if (mode == 0) Blit(kBlitPlain, mirrored, image, xs, ys, 0);
    else if (mode == 1) Blit(kBlitTranslucent, mirrored, image, xs, ys, 0);
    else if (mode >= 2) Blit(kBlitBrightnessRamp, mirrored, image, xs, ys, mode - 2);
    else Blit(kBlitRemapped, mirrored, image, xs, ys, mode + 256);
}

// Every byte gets the low byte of colour, with no palette lookup: in a 16-bit frame 0x12 gives
// pixels of 0x1212.
void FillScreen(int32_t colour) {
    const uint8_t b = static_cast<uint8_t>(colour & 0xFF);
    const RenderTarget& t = render_target;
    if (!t.pixels || t.wSrc <= 0 || t.hSrc <= 0) return;
    const size_t row_bytes = static_cast<size_t>(t.wSrc) * (bits_per_pixel / 8);
    // Rows without a gap are one run.
    if (static_cast<size_t>(t.pitch) == row_bytes) {
        memset(t.pixels, b, row_bytes * t.hSrc);
        return;
    }
    uint8_t* row = t.pixels;
    // Only the visible part of each row is written; the bytes between row_bytes and pitch stay as
    // they were.
    for (int32_t r = 0; r < t.hSrc; ++r, row += t.pitch) memset(row, b, row_bytes);
}

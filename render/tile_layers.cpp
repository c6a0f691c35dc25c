// The renderer's model of the eight tile layers: the level's settings, the
// parallax scroll position of every layer for a view, the 16-bit tile copies
// and the textured background's texture.
#include <cstring>

#include "platform/platform.h"
#include "render/animated_tiles.h"
#include "render/colour_tables16.h"
#include "render/occlusion.h"
#include "render/palette.h"
#include "render/render_types.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "render/tile_layers.h"
#include "render/view_effects.h"
#include "resources/resources.h"

uint8_t layer_wrap_x[kLayerCount];
uint8_t layer_wrap_y[kLayerCount];
uint8_t layer_anchor_bottom[kLayerCount];
uint8_t layer_textured[kLayerCount];
uint8_t layer_light_dots[kLayerCount];
uint8_t layer_has_tiles[kLayerCount];
uint32_t layer_width[kLayerCount];
uint32_t layer_groups_per_row[kLayerCount];
uint32_t layer_height[kLayerCount];
int32_t layer_x_speed[kLayerCount];
int32_t layer_y_speed[kLayerCount];
int32_t layer_x[kLayerCount];
int32_t layer_y[kLayerCount];
uint32_t layer_grid[kLayerCount][kGridRows][kGridSections];

uint16_t* tile16_copies[2048];

namespace {

// The parallax is worked out against a 320 x 200 reference screen.
constexpr int32_t kReferenceWidth = 320;
constexpr int32_t kReferenceHeight = 200;

// Phase and weight of each layer's wobble; layers 2 and 3 stay still.
constexpr int32_t kWobblePhase[7] = {-512, -256, 0, 0, 0, 256, 512};
constexpr int32_t kWobbleWeight[7] = {4, 3, 0, 0, 2, 2, 1};

// 32-bit sums and products that wrap, as the game's 16.16 positions always have.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// One axis of a layer's position: automatic scrolling, or the camera scaled
// by the layer's speed so the view's centre matches the reference screen's.
int32_t LayerAxis(uint32_t ticks, int32_t automatic, int32_t speed, int32_t camera, int32_t view_minus_reference) {
    if (automatic != 0) return static_cast<int32_t>(ticks * static_cast<uint32_t>(automatic));
    int32_t centred = Wrap(int64_t{camera} + int64_t{view_minus_reference} * 32768);
    return static_cast<int32_t>((int64_t{speed} * centred) >> 16);
}

// Every block MakeTile16 made since the last discard. A block may sit in two
// entries of tile16_copies, so this list, not the table, says what to free.
uint16_t** tile16_blocks = nullptr;
uint32_t tile16_block_count = 0;
// Past this many copies (only chains of animated tiles showing animated tiles
// make more than one per tile) the copies start over.
constexpr uint32_t kMaxTile16Blocks = 4096;

const uint8_t kNoImage[kTileImageSize] = {};

} // namespace

void SetupLayersFromLevel() {
    memset(layer_grid, 0, sizeof layer_grid);
    ForgetOcclusion();
    for (int i = 0; i < kLayerCount; ++i) {
        layer_x_speed[i] = level_info.layer_x_speed[i];
        layer_y_speed[i] = level_info.layer_y_speed[i];
        layer_has_tiles[i] = level_info.layer_has_tiles[i];
        layer_x[i] = 0;
        layer_y[i] = 0;
        layer_width[i] = level_info.layer_width[i];
        layer_groups_per_row[i] = (layer_width[i] + 3) / 4;
        layer_height[i] = level_info.layer_height[i];
        uint32_t flags = level_info.layer_flags[i];
        layer_wrap_x[i] = (flags & kLayerWrapX) != 0;
        layer_wrap_y[i] = (flags & kLayerWrapY) != 0;
        layer_anchor_bottom[i] = (flags & kLayerAnchorBottom) != 0;
        layer_textured[i] = (flags & kLayerTextured) != 0;
        layer_light_dots[i] = (flags & kLayerLightDots) != 0;
    }
}

void ComputeLayerPositions(int player, int32_t camera_x, int32_t camera_y, const ViewRect& view) {
    uint32_t t = f_get_timer_ticks();
    int32_t w = view.right - view.left;
    int32_t h = view.bottom - view.top;
    for (int i = 0; i < 7; ++i) {
        int32_t x = LayerAxis(t, level_info.layer_auto_x_speed[i], layer_x_speed[i], camera_x, w - kReferenceWidth);
        x = Wrap(int64_t{x} + int64_t{kReferenceWidth - w} * 32768);
        int32_t y = LayerAxis(t, level_info.layer_auto_y_speed[i], layer_y_speed[i], camera_y, h - kReferenceHeight);
        // An anchored layer keeps the reference screen's bottom row at the view's bottom.
        int32_t y_shift = layer_anchor_bottom[i] && !layer_wrap_y[i] ? 65536 : 32768;
        y = Wrap(int64_t{y} + int64_t{kReferenceHeight - h} * y_shift);
        layer_x[i] = x;
        layer_y[i] = y;
    }

    if (player < 0 || player >= 32) return;
    const PlayerViewEffects& fx = player_view_effects[player];
    int32_t v = fx.wobble_time;
    if (v == 0) return;
    // The swing grows over the first 128 ticks and dies away over the last.
    int32_t a = Wrap(int64_t{fx.wobble_end} - v);
    if (v < a) a = v;
    if (a > 128) a = 128;
    int32_t base = Wrap(int64_t{v} * 8);
    for (int i = 0; i < 7; ++i) {
        int32_t angle = Wrap(int64_t{base} + kWobblePhase[i]);
        int32_t m = kWobbleWeight[i];
        layer_x[i] = Wrap(int64_t{layer_x[i]} + (int64_t{sine_table[angle & 1023]} * m * a) / 4);
        layer_y[i] = Wrap(int64_t{layer_y[i]} + (int64_t{sine_table[(angle + 256) & 1023]} * m * a) / 6);
        if (layer_anchor_bottom[i] && !layer_wrap_y[i]) {
            int32_t bottom = Wrap(int64_t{layer_height[i]} * 2097152);
            int32_t view_span = Wrap(int64_t{h} * 65536);
            if (Wrap(int64_t{layer_y[i]} + view_span) > bottom) layer_y[i] = Wrap(int64_t{bottom} - view_span);
        }
    }
}

void MakeTile16(uint32_t value) {
    if (value >= kTileValues) return;
    if (tile16_block_count >= kMaxTile16Blocks) DiscardTile16Copies();
    if (!tile16_blocks)
        tile16_blocks = static_cast<uint16_t**>(f_malloc(kMaxTile16Blocks * sizeof(uint16_t*)));
    const uint8_t* src = tile_images[value] ? tile_images[value] : kNoImage;
    auto* block = static_cast<uint16_t*>(f_malloc(kTileImageSize * 2));
    tile16_blocks[tile16_block_count++] = block;
    tile16_copies[value] = block;
    uint32_t number = value & 0x3FF;
    if (number >= first_animated_tile && number - first_animated_tile < animated_tile_count)
        tile16_copies[(value & kMirroredTile) ^ animated_tile_frame[number - first_animated_tile]] = block;
    // Black entries other than 0 never become the 16-bit value 0, which marks a hole.
    for (uint32_t k = 0; k < kTileImageSize / 2; ++k) {
        uint32_t pair = palette16_opaque_word[src[2 * k]] | palette16_opaque_high[src[2 * k + 1]];
        block[2 * k] = static_cast<uint16_t>(pair);
        block[2 * k + 1] = static_cast<uint16_t>(pair >> 16);
    }
}

void DiscardTile16Copies() {
    // A new tileset: its tiles' records may sit where the last one's did.
    ForgetOcclusion();
    memset(tile16_copies, 0, sizeof tile16_copies);
    for (uint32_t i = 0; i < tile16_block_count; ++i) f_free(tile16_blocks[i]);
    tile16_block_count = 0;
}

void BuildBackgroundTexture() {
    bool any = false;
    for (int i = 0; i < kLayerCount; ++i) {
        if (!layer_textured[i] || !layer_rows[i]) continue;
        any = true;
        for (uint32_t row = 0; row < 8; ++row) {
            for (uint32_t column = 0; column < 8; ++column) {
                // Places beyond the layer or the dictionary show the empty tile.
                uint32_t value = 0;
                if (row < layer_height[i] && column / 4 < layer_groups_per_row[i]) {
                    uint64_t slot = uint64_t{layer_rows[i][row][column / 4]} * 4 + column % 4;
                    if (slot < tile_groups_size / 2) value = tile_groups[slot];
                }
                const uint8_t* image = value < kTileValues && tile_images[value] ? tile_images[value] : kNoImage;
                for (int y = 0; y < 32; ++y)
                    memcpy(&background_texture[(row * 32 + y) * 256 + column * 32], image + y * 32, 32);
            }
        }
    }
    if (!any) return;
    for (uint8_t& p : background_texture) p &= 0x7F;
}

// Drawing the sprite list, and the frames drawn at once.
#pragma once
#include <cstdint>

#include "render/sprite_list.h"

// The commands drawn by other topics, each pointed at its routine; a null
// entry draws nothing, and tests record through them.
struct SpriteCommandHooks {
    void (*draw_rotated_sprite)(int32_t entry);                             // 3, 4: DrawRotatedSprite
    void (*draw_player_lens)(int32_t view, int32_t player);                 // 6: DrawPlayerLens
    void (*draw_player_trail)(int32_t view, int32_t player);                // 7: DrawPlayerTrail
    void (*draw_player_ring)(int32_t view, int32_t player, int32_t layer);  // 8: DrawPlayerRing
    void (*draw_player_ripple)(int32_t view, int32_t player, int32_t layer);// 9: DrawPlayerRipple
    // 10: the behaviours' empty routine f_nullsub_2, so null draws the same.
    void (*object_routine)(int32_t x, int32_t y, int32_t parameter, int32_t view);
    void (*draw_scaled_picture)(int32_t x, int32_t y, int32_t frame, uint8_t* scratch, int32_t scale); // 12
    void (*draw_bent_column)(int32_t x, int32_t y, int32_t slot);           // 13: DrawBentColumn
    void (*draw_particles)(int32_t view);                                   // after layer 3: DrawParticles
};
extern SpriteCommandHooks sprite_command_hooks;

// The entries queued for layer and view, in queue order; after layer 3 the
// particles. Entries marked in sprite_covered are passed over while
// sprite_covered_in_use is set.
void DrawSpriteListLayer(int32_t layer, int32_t view);
// The entries of one view by layer, in queue order, gathered when the tile
// drawer starts the view so each layer's walk reads only its own; the
// entries queued after (a hooked command may queue more) are walked as
// before. In use from GatherSpriteLayers to ReleaseSpriteLayers.
struct SpriteLayerLists {
    int16_t entry[8][kSpriteListSize];
    int16_t count[8];
    int32_t gathered; // the entries looked at: those queued later are walked
    int32_t view;
    bool in_use;
};
extern SpriteLayerLists sprite_layer_lists;
void GatherSpriteLayers(int32_t view);
void ReleaseSpriteLayers();
// Set by the tile drawer for the view it draws: entries whose every pixel the
// solid pixels of nearer layers cover, so drawing them changes nothing.
extern uint8_t sprite_covered[kSpriteListSize];
extern bool sprite_covered_in_use;
// How many entries the last view drawn marked.
extern int32_t sprite_covered_count;
// The image an entry blits; null for commands drawn any other way (hooks,
// blurred glows) and entries without one.
const uint8_t* SpriteEntryImage(const SpriteListEntry& e);
// The pixels that blit of image may touch: columns x0 .. x1 - 1 and rows
// y0 .. y1 - 1 of the render target; false where they do not fit in 32 bits.
bool SpriteEntryBox(const SpriteListEntry& e, const uint8_t* image, int32_t* x0, int32_t* y0, int32_t* x1,
                    int32_t* y1);
// One frame at once, its hot spot at pixel (x, y). Direction < 0 mirrors;
// mode 0 plain, 1 translucent, 2.. brightness ramp mode - 2, < 0 remap table mode + 256.
void DrawFrameNow(int32_t x, int32_t y, int32_t direction, int32_t mode, int32_t frame);
// The whole render target to the low byte of colour (both bytes of a 16-bit pixel).
void FillScreen(int32_t colour);

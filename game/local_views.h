// The local players' views: the screen divided among them, and the sprites
// queued on the renderer's sprite list (render/sprite_list.h), one entry per
// local player's view.
#pragma once
#include <cstdint>

// Views for local_player_count players on the open screen (halves split as
// level_state.split_vertical says, quarters for three or four), each
// player's view origins, and the light cells filled with the ambient levels.
void LayoutViewports();

// Every submitter does nothing while more_ticks_left is set, queues one entry
// per local view (player records in order) and drops what no longer fits.
// Positions are 16.16 world positions; layer 0..7.

// The object's current frame on layer 3, the command chosen from its state;
// only where a view sees it.
void SubmitObjectSprite(int slot);
// Direction < 0 mirrors; only where a view sees it. Command 0 with a
// translucent image becomes 1.
void SubmitSprite(int32_t x, int32_t y, int32_t layer, int32_t direction, int32_t command, int32_t parameter,
                  int32_t frame);
// Rotated and scaled (command 3, or 4 for the gem ring); slot 0 for no object.
void SubmitObjectStateSprite(int slot, int32_t x, int32_t y, int32_t layer, int32_t angle, int32_t scale,
                             int32_t frame, int32_t level);
// Command 12 for every view, no visibility test.
void SubmitScaledSprite(int32_t x, int32_t y, int32_t layer, int32_t parameter, int32_t frame);
// Any command for every view, no hot spot and no visibility test.
void SubmitSpriteCommand(int32_t x, int32_t y, int32_t layer, int32_t command, int32_t frame, int32_t parameter);

// Setting up a loaded level's objects for play.
#pragma once
#include <cstdint>

// Non-empty event words the last set-up found (removed ones included).
extern int32_t event_tile_count;
// The event types that do not work over the network; set-up removes them from
// network games other than cooperative ones.
extern const uint8_t net_excluded_types[64];
// Prepares a loaded level for play: the object array, gravity and bounds, the
// event map filtered for the game, the animation sets the level needs, the
// plain bitmaps of the frames drawn turned, and the type table rebuilt.
void SetupLevelObjects();
// Decodes every frame of animation set + offset into a plain bitmap of
// 128-byte rows (a zero row below) that becomes the frame's image; nothing
// when the set is not loaded.
void UnpackAnimFrames(int set, int offset);

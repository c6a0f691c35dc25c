// What the object grid tells the caches kept beside it for the object pass
// (game/frame_reach.cpp, game/lowest_slot.cpp).
#pragma once

// True while the object pass runs with the grid built.
bool ObjectGridLive();
// True while, besides, the grid files every live object of the array in use.
bool ObjectGridUsable();
// The slot being updated; 0 between updates.
int ObjectGridCurrentSlot();

// Checked lookups of the loaded frames and animations.
#pragma once
#include <cstdint>

struct AnimFrame;
// The frame record of a loaded frame; an empty record (no size, image or
// mask) for any other number.
const AnimFrame& FrameRecord(int32_t frame);
// Frame number index of an animation; 0 when either is not loaded.
int32_t AnimFrameAt(uint32_t anim, uint32_t index);
int32_t FirstFrameOfAnim(uint32_t anim);
// The frame count of a loaded animation; 0 for any other number.
int32_t AnimFrameCount(uint32_t anim);

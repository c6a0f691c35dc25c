// Frame and animation lookups for the object code. Templates of sets that are
// not loaded, and words from save games, can name any number: every lookup is
// checked against what the loaded sets hold.
#include "game/anim_frames.h"
#include "resources/resources.h"

namespace {
const AnimFrame kNoFrame{};
} // namespace

const AnimFrame& FrameRecord(int32_t frame) {
    if (frame < 1 || static_cast<uint32_t>(frame) >= frames_in_use || static_cast<uint32_t>(frame) >= kFrameSlots)
        return kNoFrame;
    return frame_table[frame];
}

int32_t AnimFrameAt(uint32_t anim, uint32_t index) {
    if (anim >= anims_in_use || anim >= kAnimRecordSlots) return 0;
    const AnimRecord& r = anim_records[anim];
    if (!r.frames || index >= r.frame_count) return 0;
    return r.frames[index];
}

int32_t FirstFrameOfAnim(uint32_t anim) { return AnimFrameAt(anim, 0); }

int32_t AnimFrameCount(uint32_t anim) {
    if (anim >= anims_in_use || anim >= kAnimRecordSlots) return 0;
    const AnimRecord& r = anim_records[anim];
    return r.frames ? r.frame_count : 0;
}

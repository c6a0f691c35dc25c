// Small pieces the single-player screens share: language texts, the menu
// font, the menu's light records and raw pictures drawn through frame 0.
#pragma once
#include <cstdint>

#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace menu_parts {

inline const char* Text(int index) {
    if (index < 0 || index >= static_cast<int>(kLanguageTextCount) || !language_strings[index]) return "";
    return language_strings[index];
}

// The menu font, its second font on small screens.
inline int32_t MenuFont(bool small) {
    const uint32_t first = anim_set_first[anim_set::MENUFONT];
    return first ? static_cast<int32_t>(first) + (small ? 1 : 0) : 0;
}

// x for DrawText that centres a text on screen column x.
inline int32_t CentredAt(int32_t x) { return kTextCentred + (x - render_target.wSrc / 2); }

// A menu light record: a particle of the pool at a pixel position.
inline void SetMenuLight(int n, int32_t x, int32_t y, uint8_t kind, uint8_t size) {
    Particle& p = particles[n];
    p.x = static_cast<int32_t>(static_cast<uint32_t>(x) << 16);
    p.y = static_cast<int32_t>(static_cast<uint32_t>(y) << 16);
    p.type = kind;
    p.size = size;
}

// Puts a raw 8-bit picture into frame 0 for the next DrawScaledPicture.
inline void PutRawPicture(const uint8_t* pixels, uint32_t width, uint32_t height) {
    AnimFrame& f = frame_table[0];
    f = AnimFrame{};
    f.width = static_cast<uint16_t>(width);
    f.height = static_cast<uint16_t>(height);
    f.image = const_cast<uint8_t*>(pixels);
}

// The global frame number of frame `frame` of animation `anim` (absolute), 0 when missing.
inline int32_t AnimFrameNumber(uint32_t anim, int32_t frame) {
    if (anim == 0 || anim >= kAnimRecordSlots) return 0;
    const AnimRecord& a = anim_records[anim];
    if (!a.frames || frame < 0 || frame >= a.frame_count) return 0;
    const uint16_t n = a.frames[frame];
    return n < kFrameSlots ? n : 0;
}

} // namespace menu_parts

// The 16-bit colours of sprite images, kept from frame to frame for the blitters.
#pragma once
#include <cstdint>

// The colour table[byte] of every byte of image, codes included, so a run's
// colours lie at the same offset from the result as its bytes from image; null
// when the image is not kept (ill-formed, very large, or found changed twice).
// Each call checks the kept copy against the image's bytes and the table's
// 256 colours against those the kept colours were made with.
const uint16_t* SpriteImageColours16(const uint8_t* image, const uint16_t* table);
// Whether palette16_half holds (palette16 >> 1) & half_mask for every colour,
// so a colour's half may be made from the kept colour.
bool SpriteColourHalvesFollow();
// Forgets every kept image.
void FreeSpriteImageColours();
// Off: SpriteImageColours16 keeps nothing and returns null (tests compare both ways).
void KeepSpriteImageColours(bool on);

// The sprite list: what each view shows, queued during the last tick of a batch.
#pragma once
#include <cstddef>
#include <cstdint>

// How a queued entry is drawn; numbers 19 to 31 draw nothing.
enum SpriteCommand : uint8_t {
    kSpritePlain = 0,
    kSpriteTranslucent = 1,
    kSpriteTinted = 2,              // parameter: palette index of the tint
    kSpriteRotated = 3,             // x, y 16.16; parameter: scale (64 full size); direction: angle
    kSpriteRotatedRamp = 4,         // as 3, through a colour ramp
    kSpriteBrightnessRamp = 5,      // parameter: ramp 0..3 (gem shine)
    kSpritePlayerLens = 6,          // parameter: player
    kSpritePlayerTrail = 7,         // parameter: player
    kSpritePlayerRing = 8,          // parameter: player
    kSpritePlayerRipple = 9,        // parameter: player
    kSpriteObjectRoutine = 10,      // f_nullsub_2
    kSpriteSolidColour = 11,        // parameter: palette index (hit flash 15)
    kSpriteScaledPicture = 12,      // parameter: scale in 32nds
    kSpriteBentColumn = 13,         // frame field: the vine object's slot
    kSpriteNothing = 14,
    kSpriteAdditive = 15,           // 16-bit frames only; parameter 0 red, 1 green, else blue
    kSpriteFrozen = 16,             // blurred glow of the shape
    kSpriteRemapped = 17,           // parameter: player 0..31
    kSpriteColourOffset = 18,       // parameter: signed offset; never mirrored
};
constexpr int32_t kSpriteCommandCount = 19;

struct SpriteListEntry {
    int32_t x;          // column in the view (for commands 3 and 4, 16.16 with no fraction)
    int32_t y;
    uint16_t frame;     // AnimFrame number
    uint8_t parameter;
    uint8_t direction;  // bit 7: mirrored, x is then the rightmost column; commands 3, 4: angle
    uint8_t command;    // bits 0-4: SpriteCommand
    uint8_t special;    // bit 0, commands 3 and 4: flash or frozen
    uint8_t layer;      // bits 0-2: layer; bits 3-7, commands 3 and 4: blend level
    uint8_t view;       // player record whose view shows it
};
static_assert(sizeof(SpriteListEntry) == 16);
static_assert(offsetof(SpriteListEntry, x) == 0);
static_assert(offsetof(SpriteListEntry, y) == 4);
static_assert(offsetof(SpriteListEntry, frame) == 8);
static_assert(offsetof(SpriteListEntry, parameter) == 10);
static_assert(offsetof(SpriteListEntry, direction) == 11);
static_assert(offsetof(SpriteListEntry, command) == 12);
static_assert(offsetof(SpriteListEntry, special) == 13);
static_assert(offsetof(SpriteListEntry, layer) == 14);
static_assert(offsetof(SpriteListEntry, view) == 15);

constexpr int32_t kSpriteListSize = 512;
// One list for every local view, filled in queuing order during the last
// tick of a batch and drawn layer by layer after it.
extern SpriteListEntry sprite_list[kSpriteListSize];
extern int32_t sprite_count;
// Per layer: something was queued for it since the last clear.
extern int32_t layer_has_sprites[8];

// Empties the list for the next batch's last tick.
void ClearSpriteList();
// The next free entry, or null once the list is full. The submitters of
// game/local_views.h fill it, one entry per local view.
SpriteListEntry* TakeSpriteListEntry();

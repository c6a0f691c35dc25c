// Part builders of the demo animation library: every frame is drawn by code
// into a small 8-bit canvas and packed with the library writer's sprite-image
// and mask encoders.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo/demo_canvas.h"
#include "tools/demo/demo_palette.h"
#include "tools/writer.h"

namespace demo_anims {

using demo::Canvas;
using demo::Mix32;

// Where a frame sits relative to the object or player that shows it.
struct Anchor {
    enum Kind { kCentre, kFeet, kTopLeft, kTopCentre } kind = kCentre;
    int feet = 0;   // kFeet: the bottom row lies this many pixels below the position
    int gun_x = 0;  // the point where shots leave, relative to the position
    int gun_y = 0;
};
// A library frame from a canvas: image, mask, hot spot and reference points.
AnimFrameSource MakeFrame(const Canvas& c, const Anchor& anchor, bool mask = true);
// A frame whose image is stored as one full-width copy run per row (every
// pixel, transparent ones too), as the bent-column drawing reads it.
AnimFrameSource MakeOpaqueFrame(const Canvas& c, const Anchor& anchor);

// A palette ramp picked from a seed, among the ones that read well as colours.
uint8_t RampFor(uint32_t seed);

// --- The parts of the library --------------------------------------------------------------

// Fonts: the set FONT (45) and MENUFONT (61).
AnimSetSource BuildFontSet();
AnimSetSource BuildMenuFontSet();
// How far the wave text of the game's small in-level font (FONT + 1), which
// the signs are shown in, moves on for one of the game's bytes, spacing included.
int SmallFontAdvance(uint8_t code);
// Text drawn with the demo's bitmap glyphs into a canvas (for logos, signs).
// scale >= 1; ramp: body colours; returns the canvas sized to the text.
Canvas TextPicture(const std::string& text, int scale, uint8_t ramp, uint8_t outline);

// Characters and creatures.
AnimSetSource BuildHeroSet(int set);      // PELL, RUSK
// The program's icon: the first hero on a round backdrop, 64 x 64 (index 0 transparent).
Canvas HeroIconPicture();
AnimSetSource BuildHeroExtraSet();        // RUSK2
AnimSetSource BuildFrogSet();             // FROG
AnimSetSource BuildBirdSet(int set);      // BIRD, CHUCK
AnimSetSource BuildFacesSet();            // FACES
AnimSetSource BuildMenuSet();             // MENU
AnimSetSource BuildContinueSet();         // CONTINUE
AnimSetSource BuildCreatureSet(int set);  // enemies, bosses and side characters
// Things: pickups, shots, platforms and scenery.
AnimSetSource BuildAmmoSet();
AnimSetSource BuildPickupsSet();
AnimSetSource BuildThingSet(int set);     // every other set with pictures

// Sound samples of one set, in sound id order, as "AS  " forms.
std::vector<Bytes> BuildSetSamples(int set);

// The whole library, as WriteDemoAnimations writes it.
bool BuildDemoAnimationLibrary(Bytes* out, std::string* error);

} // namespace demo_anims

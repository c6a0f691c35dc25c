// Drawing kit and part builders of the demo animation library: every frame is
// drawn here by code into a small 8-bit canvas and packed with the library
// writer's sprite-image and mask encoders.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo/demo_palette.h"
#include "tools/writer.h"

namespace demo_anims {

// An 8-bit picture; index 0 is transparent.
class Canvas {
public:
    Canvas(int width, int height, uint8_t fill = 0);
    int Width() const { return w_; }
    int Height() const { return h_; }
    uint8_t At(int x, int y) const;
    void Set(int x, int y, uint8_t c);
    const std::vector<uint8_t>& Pixels() const { return px_; }
    std::vector<uint8_t>& Pixels() { return px_; }

    void Rect(int x0, int y0, int x1, int y1, uint8_t c); // inclusive corners
    void Ellipse(int cx, int cy, int rx, int ry, uint8_t c);
    // A ball lit from the upper left: shades 1 (highlight) to 6 of the ramp.
    void Ball(int cx, int cy, int rx, int ry, uint8_t ramp);
    void Line(int x0, int y0, int x1, int y1, uint8_t c, int thickness = 1);
    void Polygon(const std::vector<int>& xy, uint8_t c); // x0, y0, x1, y1, ...
    // Rows shaded down one ramp from shade `top` to shade `bottom`, only over
    // pixels already drawn in colour `where` (or over every drawn pixel, 0).
    void ShadeRows(uint8_t ramp, int top, int bottom, uint8_t where);
    // Every transparent pixel next to a drawn one (4 neighbours) takes c.
    void Outline(uint8_t c);
    // Copies another canvas onto this one at (x, y), skipping transparent pixels.
    void Blit(const Canvas& src, int x, int y);
    // The picture turned by the angle (radians, about its centre), nearest pixel.
    Canvas Rotated(double angle) const;
    Canvas MirroredX() const;
    // Every pixel drawn as a factor x factor block.
    Canvas Scaled(int factor) const;

private:
    int w_, h_;
    std::vector<uint8_t> px_;
};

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

// Small deterministic hash for picking variations.
uint32_t Mix32(uint32_t a, uint32_t b = 0);
// A palette ramp picked from a seed, among the ones that read well as colours.
uint8_t RampFor(uint32_t seed);

// --- The parts of the library --------------------------------------------------------------

// Fonts: the set FONT (45) and MENUFONT (61).
AnimSetSource BuildFontSet();
AnimSetSource BuildMenuFontSet();
// Text drawn with the demo's bitmap glyphs into a canvas (for logos, signs).
// scale >= 1; ramp: body colours; returns the canvas sized to the text.
Canvas TextPicture(const std::string& text, int scale, uint8_t ramp, uint8_t outline);

// Characters and creatures.
AnimSetSource BuildHeroSet(int set);      // PELL, RUSK
AnimSetSource BuildHeroExtraSet();        // RUSK2
AnimSetSource BuildFrogSet();             // FROG
AnimSetSource BuildBirdSet(int set);      // BIRD, CHUCK
AnimSetSource BuildFacesSet();            // FACES
AnimSetSource BuildMenuSet();             // MENU
AnimSetSource BuildContinueSet();         // CONTINUE
AnimSetSource BuildCreatureSet(int set);  // enemies, bosses and side characters
bool IsCreatureSet(int set);
// Things: pickups, shots, platforms and scenery.
AnimSetSource BuildAmmoSet();
AnimSetSource BuildPickupsSet();
AnimSetSource BuildThingSet(int set);     // every other set with pictures

// Sound samples of one set, in sound id order, as "AS  " forms.
std::vector<Bytes> BuildSetSamples(int set);

// The whole library, as WriteDemoAnimations writes it.
bool BuildDemoAnimationLibrary(Bytes* out, std::string* error);

} // namespace demo_anims

// The plan of every set of the demo animation library: how each set is drawn,
// how many animations it holds and how many frames each of them has, and what
// the game's code indexes in it. The drawing code builds the sets from these
// tables, the library is checked against them before it is written, and the
// tests read them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "resources/resources.h"
#include "tools/writer.h"

namespace demo_anims {

// How a set's pictures are drawn (tools/demo/anims_*.cpp).
enum class SetArt : uint8_t {
    kSoundsOnly, // no pictures: the set carries samples only
    kFont,
    kMenuFont,
    kMenu,
    kContinue,
    kFaces,
    kHero,      // the two heroes share their animations' lengths
    kHeroExtra, // the second hero's idle scene
    kFrog,
    kBird,
    kAmmo,
    kPickups,
    kCreature, // drawn from a body plan (size, body, ramp below)
    kThing,    // platforms, scenery, signs and the other things
};

// The body plans of the creatures.
enum class Body : uint8_t { kBlob, kWalker, kHumanoid, kFlyer, kInsect, kButterfly, kFish, kTurtle, kRobot, kShip,
                            kCaterpillar, kSpark };

struct SetPlan {
    int set;
    SetArt art;
    int animations; // how many animations the set holds
    int frames;     // per animation, unless kFrameCounts names another count
    // Creatures only: the picture's height (widths follow the body), the body
    // plan and the colour ramp.
    int size = 0;
    Body body = Body::kBlob;
    uint8_t ramp = 0;
};
// One row per set, in set order: kSetPlans[n].set == n.
extern const SetPlan kSetPlans[kAnimSetCount];

// Animations whose frame count differs from their set's usual one.
struct FrameCount {
    int set, anim, frames;
};
extern const FrameCount kFrameCounts[];
extern const size_t kFrameCountRows;

// The frame count of animation anim of set (0 for an animation the set does
// not hold).
int FramesOf(int set, int anim);

// Where shots and thrown things leave a creature's frames (point B), relative
// to the position of a creature facing right, where its usual spot (in front,
// a little above the middle) does not serve.
struct GunSpot {
    int set, anim, x, y;
};
extern const GunSpot kGunSpots[];
extern const size_t kGunSpotRows;
// The gun spot of a creature's animation, or false for the usual one.
bool GunSpotOf(int set, int anim, int* x, int* y);

// What the game's code asks of a set: animation `anim` exists and holds at
// least `frames` frames (the code reaches frame frames - 1 or plays that many).
struct SetNeed {
    int set, anim, frames;
    const char* use;
};
extern const SetNeed kSetNeeds[];
extern const size_t kSetNeedRows;

// Checks built sets (by set number) against the plans and the needs: false
// with a message naming the first set, animation and use that misses.
bool CheckSetsAgainstPlans(const AnimSetSource (&sets)[kAnimSetCount], std::string* error);

} // namespace demo_anims

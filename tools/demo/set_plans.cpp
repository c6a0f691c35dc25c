// The demo library's set plans, the frame counts that differ from a set's
// usual one, and what the game's code indexes in each set.
#include "tools/demo/set_plans.h"

#include "game/object_type_table.h"
#include "resources/anim_sets.h"
#include "tools/demo/demo_palette.h"

namespace demo_anims {

using namespace anim_set;
using A = SetArt;
using B = Body;

// clang-format off
const SetPlan kSetPlans[kAnimSetCount] = {
    {AMMO, A::kAmmo, 83, 8},
    {BAT, A::kCreature, 4, 12, 28, B::kFlyer, kRampPurple},
    {BEEBOY, A::kCreature, 1, 12, 20, B::kInsect, kRampYellow},
    {BEES, A::kCreature, 1, 12, 16, B::kInsect, kRampYellow},
    {BIGBOX, A::kThing, 1, 1},
    {BIGROCK, A::kThing, 1, 1},
    {BIGTREE, A::kThing, 1, 1},
    {GORTBOSS, A::kCreature, 5, 12, 72, B::kBlob, kRampBrick},
    {BIRD, A::kBird, 19, 8},
    {BIRD3D, A::kThing, 1, 4},
    {BOLLPLAT, A::kThing, 2, 4},
    {BONUS, A::kThing, 2, 8},
    {BOSS, A::kThing, 1, 2},
    {BRIDGE, A::kThing, 7, 4},
    {BROM, A::kCreature, 9, 12, 64, B::kBlob, kRampGreen},
    {BUMBEE, A::kCreature, 1, 12, 24, B::kInsect, kRampOrange},
    {BUTTERFLY, A::kCreature, 1, 12, 20, B::kButterfly, kRampPink},
    {CARROTPOLE, A::kThing, 1, 1},
    {CAT, A::kCreature, 4, 12, 32, B::kWalker, kRampOrange},
    {CAT2, A::kCreature, 4, 12, 40, B::kWalker, kRampStone},
    {CATERPIL, A::kCreature, 7, 12, 56, B::kCaterpillar, kRampTeal},
    {CHUCK, A::kBird, 19, 8},
    {COMMON, A::kThing, 4, 8},
    {CONTINUE, A::kContinue, 6, 8},
    {DEMON, A::kCreature, 4, 12, 32, B::kWalker, kRampRed},
    {DESTSCEN, A::kThing, 5, 4},
    {MOROV, A::kCreature, 7, 12, 48, B::kHumanoid, kRampNavy},
    {DEVILMOROV, A::kCreature, 21, 12, 80, B::kHumanoid, kRampBrick},
    {DIAMPOLE, A::kThing, 1, 1},
    {DOG, A::kCreature, 2, 12, 32, B::kWalker, kRampBrown},
    {DOOR, A::kThing, 1, 4},
    {DRAGFLY, A::kCreature, 1, 12, 28, B::kInsect, kRampTeal},
    {DRAGON, A::kCreature, 3, 12, 40, B::kWalker, kRampGreen},
    {ENDING, A::kSoundsOnly, 0, 0},
    {ENDTUNEPELL, A::kSoundsOnly, 0, 0},
    {ENDTUNERUSK, A::kSoundsOnly, 0, 0},
    {VORNLOGO, A::kSoundsOnly, 0, 0},
    {UNA, A::kCreature, 4, 12, 40, B::kHumanoid, kRampPink},
    {FACES, A::kFaces, 5, 8},
    {FAN, A::kSoundsOnly, 0, 0},
    {FATCHK, A::kCreature, 2, 12, 40, B::kBlob, kRampSkin},
    {FENCER, A::kCreature, 2, 12, 40, B::kHumanoid, kRampPurple},
    {FISH, A::kCreature, 2, 12, 28, B::kFish, kRampBlue},
    {FLAG, A::kThing, 9, 8},
    {FLARE, A::kThing, 1, 8},
    {FONT, A::kFont, 4, 224},
    {FROG, A::kFrog, 12, 4},
    {FRUITPLAT, A::kThing, 2, 4},
    {GEMRING, A::kThing, 1, 8},
    {GLOVE, A::kSoundsOnly, 0, 0},
    {GRASSPLAT, A::kThing, 2, 4},
    {HATTER, A::kCreature, 5, 12, 36, B::kHumanoid, kRampGreen},
    {HELMO, A::kCreature, 2, 12, 32, B::kBlob, kRampStone},
    {INTRO, A::kSoundsOnly, 0, 0},
    {PELL, A::kHero, 93, 4},
    {PELL3D, A::kThing, 1, 4},
    {PELLSOUNDS, A::kSoundsOnly, 0, 0},
    {JUNGLEPOLE, A::kThing, 1, 1},
    {LABRAT, A::kCreature, 3, 12, 28, B::kWalker, kRampCave},
    {LIZARD, A::kCreature, 5, 12, 36, B::kWalker, kRampLeaf},
    {MENU, A::kMenu, 11, 4},
    {MENUFONT, A::kMenuFont, 4, 224},
    {MENUSOUNDS, A::kSoundsOnly, 0, 0},
    {MONKEY, A::kCreature, 7, 12, 40, B::kHumanoid, kRampBrown},
    {MOTH, A::kCreature, 4, 12, 24, B::kInsect, kRampSand},
    {ZARVO, A::kSoundsOnly, 0, 0},
    {K5, A::kSoundsOnly, 0, 0},
    {PICKUPS, A::kPickups, 95, 8},
    {PINBALL, A::kThing, 6, 4},
    {PINKPLAT, A::kThing, 2, 4},
    {PSYCHPOLE, A::kThing, 1, 1},
    {QUEEN, A::kCreature, 8, 12, 64, B::kHumanoid, kRampPurple},
    {RAPIER, A::kCreature, 5, 12, 36, B::kHumanoid, kRampNavy},
    {RAVEN, A::kCreature, 2, 12, 32, B::kFlyer, kRampCave},
    {ROBOT, A::kCreature, 18, 12, 64, B::kRobot, kRampStone},
    {ROCK, A::kThing, 1, 1},
    {ROCKTURT, A::kCreature, 4, 12, 64, B::kTurtle, kRampBrick},
    {RUSH, A::kSoundsOnly, 0, 0},
    {SCIENCE, A::kSoundsOnly, 0, 0},
    {SKELETON, A::kCreature, 3, 12, 36, B::kHumanoid, kRampSand},
    {SMALTREE, A::kThing, 1, 1},
    {SNOW, A::kThing, 1, 8},
    {SONCSHIP, A::kCreature, 8, 12, 64, B::kShip, kRampBlue},
    {SONICPLAT, A::kThing, 2, 4},
    {SPARK, A::kCreature, 1, 12, 24, B::kSpark, kRampBlue},
    {RUSK, A::kHero, 93, 4},
    {RUSK2, A::kHeroExtra, 4, 4},
    {RUSK3D, A::kThing, 1, 4},
    {RUSKSOUNDS, A::kSoundsOnly, 0, 0},
    {SPIKEBOLL, A::kThing, 2, 4},
    {SPIKEBOLL3D, A::kThing, 2, 4},
    {SPIKEPLAT, A::kThing, 2, 4},
    {SPRING, A::kThing, 9, 4},
    {STEAM, A::kThing, 1, 8},
    {STONED, A::kSoundsOnly, 0, 0},
    {SUCKER, A::kCreature, 7, 12, 36, B::kBlob, kRampPink},
    {TUBETURT, A::kCreature, 1, 12, 32, B::kTurtle, kRampTeal},
    {GRELBOSS, A::kCreature, 6, 12, 72, B::kBlob, kRampTeal},
    {GRELTURT, A::kCreature, 1, 12, 32, B::kTurtle, kRampPurple},
    {TURTLE, A::kCreature, 8, 12, 32, B::kTurtle, kRampGreen},
    {TWILL, A::kCreature, 7, 12, 64, B::kHumanoid, kRampYellow},
    {UTERUS, A::kCreature, 8, 12, 80, B::kBlob, kRampPink},
    {VINE, A::kThing, 2, 4},
    {WARP10, A::kThing, 1, 8},
    {WARP100, A::kThing, 1, 8},
    {WARP20, A::kThing, 1, 8},
    {WARP50, A::kThing, 1, 8},
    {WIND, A::kSoundsOnly, 0, 0},
    {WITCH, A::kCreature, 4, 12, 40, B::kHumanoid, kRampGreen},
};

// Each row gives a set, an animation in it and its frame count, overriding the count the set's
// plan gives for the whole set. FramesOf takes the first row that matches, so a second row for the
// same pair would have no effect. A row whose animation number is not below the plan's animation
// count is never reached either. Rows for RUSK would also go unread, because its counts are looked
// up under PELL; RUSK2 has a different art kind and keeps rows of its own.
const FrameCount kFrameCounts[] = {
    // Creatures whose behaviours count past the usual twelve frames.
    {GORTBOSS, 0, 16}, {DEVILMOROV, 6, 24}, {DEVILMOROV, 16, 16}, {GRELBOSS, 0, 16}, {LIZARD, 0, 13}, {HATTER, 2, 20},
    {SUCKER, 6, 16},
    // Things: chain links and single signs, the flag's pointer, base marks
    // and sparkle, the bubbles, the plain vine column.
    {BOLLPLAT, 1, 1}, {FRUITPLAT, 1, 1}, {GRASSPLAT, 1, 1}, {PINKPLAT, 1, 1}, {SONICPLAT, 1, 1},
    {SPIKEPLAT, 1, 1}, {SPIKEBOLL, 1, 1}, {SPIKEBOLL3D, 1, 1}, {BONUS, 1, 1}, {VINE, 1, 1},
    {FLAG, 0, 2}, {FLAG, 1, 2}, {FLAG, 2, 4}, {COMMON, 1, 4}, {COMMON, 2, 4},
    // The fonts: the demo sign and the title logos.
    {FONT, 3, 2}, {MENUFONT, 2, 1}, {MENUFONT, 3, 1},
    // The menus: portraits, swatches, difficulty pictures, lock, language
    // mark, game modes, name plates and the character screen's portraits.
    {MENU, 0, 2}, {MENU, 1, 9}, {MENU, 4, 1}, {MENU, 5, 3}, {MENU, 6, 6}, {MENU, 9, 10}, {MENU, 10, 10},
    // The second hero's idle scene: catching, eating, the visitor, the flyer.
    {RUSK2, 1, 27}, {RUSK2, 2, 8},
    // The frog.
    {FROG, 2, 8}, {FROG, 11, 8}, {FROG, 3, 6}, {FROG, 10, 6}, {FROG, 5, 3},
    // The heroes (both take these): idle scenes and the death run longer
    // because the game plays sounds on their later frames.
    {PELL, 2, 7},  {PELL, 5, 18}, {PELL, 6, 2},  {PELL, 11, 8}, {PELL, 12, 11}, {PELL, 19, 8}, {PELL, 31, 6},
    {PELL, 34, 37}, {PELL, 35, 12}, {PELL, 36, 6}, {PELL, 37, 8}, {PELL, 47, 2}, {PELL, 63, 8},
    {PELL, 67, 6}, {PELL, 68, 8}, {PELL, 70, 8}, {PELL, 71, 8}, {PELL, 75, 6}, {PELL, 92, 6},
};
// Derived from the array itself, so adding or removing a row needs no second edit.
const size_t kFrameCountRows = sizeof kFrameCounts / sizeof kFrameCounts[0];

// What the game's code indexes: the highest animation of every set it
// draws, and the frames its behaviours reach, fire or play sounds on.
const SetNeed kSetNeeds[] = {
    {AMMO, 82, 1, "the highest shot, effect and icon"},
    {AMMO, 55, 8, "the dragon's and the flame gun's flame lasts its animation"},
    {BAT, 3, 1, "taking off"},
    {BEEBOY, 0, 1, "bee"}, {BEES, 0, 1, "swarm"}, {BIGBOX, 0, 1, "box"}, {BIGROCK, 0, 1, "rock"},
    {BIGTREE, 0, 1, "tree"},
    {GORTBOSS, 4, 1, "standing"},
    {GORTBOSS, 0, 15, "the fireball leaves at frame 14"},
    {BIRD, 18, 1, "perched"}, {CHUCK, 18, 1, "perched"}, {BIRD, 0, 8, "swoop"},
    {BIRD3D, 0, 1, "3D bird"},
    {BOLLPLAT, 1, 1, "chain link"}, {FRUITPLAT, 1, 1, "chain link"}, {GRASSPLAT, 1, 1, "chain link"},
    {PINKPLAT, 1, 1, "chain link"}, {SONICPLAT, 1, 1, "chain link"}, {SPIKEPLAT, 1, 1, "chain link"},
    {SPIKEBOLL, 1, 1, "chain link"}, {SPIKEBOLL3D, 1, 1, "chain link"},
    {BONUS, 1, 1, "the sign at rest"},
    {BOSS, 0, 2, "the energy bar and its fill"},
    {BRIDGE, 6, 1, "the seventh kind of plank"},
    {BROM, 8, 1, "braking"}, {BROM, 3, 5, "falling and landing frames"},
    {BUMBEE, 0, 1, "bumble bee"}, {BUTTERFLY, 0, 1, "butterfly"},
    {CARROTPOLE, 0, 1, "pole"}, {DIAMPOLE, 0, 1, "pole"}, {JUNGLEPOLE, 0, 1, "pole"},
    {PSYCHPOLE, 0, 1, "pole"}, {SMALTREE, 0, 1, "pole"},
    {CAT, 3, 1, "lying down"}, {CAT2, 3, 1, "settling"},
    {CATERPIL, 6, 1, "smoke ring"},
    {COMMON, 3, 1, "the splash"}, {COMMON, 1, 3, "flame bubbles pick one of three frames"},
    {CONTINUE, 5, 1, "the second hero says no"},
    {DEMON, 3, 1, "skid"}, {DEMON, 0, 6, "the bell rings at frame 5"},
    {DESTSCEN, 4, 1, "the frozen look"},
    {MOROV, 6, 1, "leaving"},
    {DEVILMOROV, 20, 1, "starting to walk"},
    {DEVILMOROV, 6, 23, "transforming plays a sound at frame 22"},
    {DEVILMOROV, 16, 15, "a ledge drops him at frame 14"},
    {DEVILMOROV, 0, 10, "the fire breath leaves at frame 9"},
    {DEVILMOROV, 14, 7, "another bolt from frame 6"},
    {DOG, 1, 1, "running"}, {DOOR, 0, 1, "door"}, {DRAGFLY, 0, 1, "dragonfly"},
    {DRAGON, 2, 1, "turning"},
    {DRAGON, 0, 10, "five flames leave up to tick 39 of the attack"},
    {UNA, 3, 1, "letting go"}, {UNA, 2, 12, "the kiss sound at frame 11"},
    {FACES, 4, 1, "the second hero's face"},
    {FATCHK, 1, 1, "walking"}, {FATCHK, 0, 7, "the swipe hurts on frames 5 and 6"},
    {FENCER, 1, 11, "the sword sound at frame 10"},
    {FISH, 1, 1, "swimming"},
    {FLAG, 8, 1, "the second team's icon"},
    {FLARE, 0, 1, "flare"},
    {FONT, 3, 2, "the demo sign"}, {FONT, 0, 95, "every printable glyph"},
    {FONT, 1, 95, "every printable glyph"}, {FONT, 2, 95, "every printable glyph"},
    {MENUFONT, 3, 1, "the narrow logo"}, {MENUFONT, 0, 95, "every printable glyph"},
    {MENUFONT, 1, 95, "every printable glyph"},
    {FROG, 11, 1, "the frog's last animation"},
    {GEMRING, 0, 8, "gem frames 0 to 7"},
    {HATTER, 4, 1, "hat"}, {HATTER, 2, 20, "the spit's sound at frame 19"},
    {HELMO, 1, 1, "walking"},
    {PELL, 92, 1, "the hero's last animation"}, {RUSK, 92, 1, "the hero's last animation"},
    {PELL, 6, 2, "crouching holds frame 1"}, {RUSK, 6, 2, "crouching holds frame 1"},
    {PELL, 63, 8, "the forward jump holds frame 7"}, {RUSK, 63, 8, "the forward jump holds frame 7"},
    {PELL, 43, 2, "the balance sound at frame 1"}, {RUSK, 43, 2, "the balance sound at frame 1"},
    {PELL, 34, 37, "idle scene sounds up to frame 36"}, {PELL, 35, 12, "an idle sound at frame 11"},
    {RUSK, 34, 4, "an idle sound at frame 3"}, {RUSK, 36, 6, "the burp at frame 5"},
    {BIRD, 9, 7, "the wing sound at frame 6"}, {CHUCK, 9, 7, "the wing sound at frame 6"},
    {FROG, 5, 3, "the jump holds frames 0 to 2"},
    {RUSK2, 3, 1, "the flyer"}, {RUSK2, 0, 4, "holding the bird"}, {RUSK2, 2, 8, "the visitor"},
    {PELL3D, 0, 1, "3D hero"}, {RUSK3D, 0, 1, "3D hero"},
    {LABRAT, 2, 1, "walking"}, {LABRAT, 1, 5, "the eye sound after frame 4"},
    {LIZARD, 4, 1, "walking"}, {LIZARD, 0, 13, "the bomb leaves at frame 12"},
    {MENU, 10, 10, "the character screen's portraits"},
    {MONKEY, 6, 1, "walking"}, {MONKEY, 5, 8, "the banana leaves after frame 7"},
    {MOTH, 3, 1, "the fourth colouring"},
    {PICKUPS, 94, 1, "wood debris"}, {PICKUPS, 47, 1, "ice shards"},
    {PINBALL, 5, 1, "the right-hand paddle"},
    {QUEEN, 7, 1, "stepping back"}, {QUEEN, 6, 7, "the brick lands at frame 6"},
    {RAPIER, 4, 1, "rapier"}, {RAVEN, 1, 1, "raven"},
    {ROBOT, 17, 1, "landed"}, {ROBOT, 1, 6, "opening sounds at frames 1 and 5"},
    {ROBOT, 2, 4, "firing at frame 3"}, {ROBOT, 5, 6, "closing sounds at frames 1 and 5"},
    {ROCK, 0, 1, "rolling rock"},
    {ROCKTURT, 3, 1, "the rock turtle's turn"},
    {SKELETON, 2, 1, "bones"},
    {SNOW, 0, 8, "eight flakes"},
    {SONCSHIP, 7, 1, "the target"},
    {SPARK, 0, 1, "spark"},
    {SPRING, 8, 1, "the strongest sideways spring"},
    {STEAM, 0, 1, "steam"},
    {SUCKER, 6, 14, "the lurch on frames 6 to 13"},
    {TUBETURT, 0, 1, "tube turtle"}, {GRELTURT, 0, 1, "grel turtle"},
    {GRELBOSS, 5, 1, "the catch"}, {GRELBOSS, 0, 16, "the weapon leaves at frame 15"},
    {TURTLE, 7, 1, "walking"}, {TURTLE, 0, 7, "the bite at frame 6"},
    {TWILL, 6, 1, "twill"},
    {UTERUS, 7, 1, "the walker"}, {UTERUS, 5, 8, "opening over eight frames"},
    {VINE, 1, 1, "the vine's column"},
    {WARP10, 0, 1, "price sign"}, {WARP20, 0, 1, "price sign"}, {WARP50, 0, 1, "price sign"},
    {WARP100, 0, 1, "price sign"},
    {WITCH, 3, 1, "the spell"}, {WITCH, 0, 10, "the spell leaves at frame 9"},
};
// clang-format on
const size_t kSetNeedRows = sizeof kSetNeeds / sizeof kSetNeeds[0];

// Each row holds a set, an animation and the x and y that GunSpotOf hands back for that exact
// pair. An animation without a row has no spot here, and the caller learns that from the return
// value, not from a default position.
const GunSpot kGunSpots[] = {
    {LIZARD, 0, 4, 14}, // the bombs drop from under the flying lizard
};
const size_t kGunSpotRows = sizeof kGunSpots / sizeof kGunSpots[0];

// Looks the pair up in kGunSpots and reports whether it has a row. On a hit both outputs are
// written: LIZARD with animation 0 gives x 4 and y 14. On a miss, such as LIZARD with animation 1,
// neither is touched, so a caller must test the result or set its own values first. Both pointers
// have to be valid whenever the pair can match.
bool GunSpotOf(int set, int anim, int* x, int* y) {
    for (const GunSpot& g : kGunSpots)
        if (g.set == set && g.anim == anim) {
            *x = g.x;
            *y = g.y;
            // The first matching row ends the search, so a later duplicate would be ignored.
            return true;
        }
    return false;
}

// Gives the planned frame count of one animation, trying an exact row in kFrameCounts before the
// set's usual number. GORTBOSS animation 0 has a row and gives 16, while its animation 1 has none
// and gives the plan's 12. Zero means that the set or the animation does not exist in the plans.
int FramesOf(int set, int anim) {
    // This has to come before the table is indexed, since set may be any int.
    if (set < 0 || set >= int(kAnimSetCount)) return 0;
    // The set number is used directly as the row index, so the answer is only right while
    // kSetPlans stands in set order. CheckSetsAgainstPlans tests that order row by row.
    const SetPlan& plan = kSetPlans[set];
    // Sets planned with sounds only have 0 animations, so any animation number asked of them ends
    // here with 0. It also keeps an override row from giving frames to an animation the plan does
    // not have.
    if (anim < 0 || anim >= plan.animations) return 0;
    // Both hero sets, PELL and RUSK, are looked up under PELL, so one group of rows serves the two
    // and they cannot drift apart. RUSK animation 34, for instance, finds the PELL row and gives
    // 37. The range test above still used the asked set's own plan.
    const int key = plan.art == SetArt::kHero ? int(PELL) : set;
    for (const FrameCount& f : kFrameCounts)
        if (f.set == key && f.anim == anim) return f.frames;
    // No row matched, so the set's usual count holds; for a hero animation that is 4, taken from
    // the plan of the set asked for.
    return plan.frames;
}

// Checks the built sets in three passes: against the plans, against the animations that object
// templates refer to, and against what the game's code needs. It stops at the first mismatch, so a
// single run reports one problem even if there are several. The error text is written only on
// failure and keeps its old content on success. The array parameter is a reference of fixed size,
// so a caller cannot pass a shorter one.
bool CheckSetsAgainstPlans(const AnimSetSource (&sets)[kAnimSetCount], std::string* error) {
    // Writes the message and returns false, which lets each check leave the function with a single
    // return. The set number indexes the name table, so it must be in range before this is called.
    // The number after the plus sign is the animation, as in "+3" for the fourth one.
    auto fail = [&](int set, int anim, const std::string& what) {
        *error = std::string("demo set ") + anim_set_names[set] + " +" + std::to_string(anim) + ": " + what;
        return false;
    };
    for (int set = 0; set < int(kAnimSetCount); ++set) {
        // Tested first because the lines below, and FramesOf, find a plan by its position. A row
        // inserted, dropped or swapped would otherwise compare a set with another set's numbers.
        if (kSetPlans[set].set != set) return fail(set, 0, "the set table is out of set order");
        const std::vector<AnimSource>& anims = sets[set].animations;
        // The count must match exactly, so a surplus animation fails as well as a missing one. The
        // number passed as the animation is the count held: CAT with 3 animations instead of 4 is
        // reported as "+3", which is the first one missing. With too many, it is just that count
        // and not the one at fault.
        if (int(anims.size()) != kSetPlans[set].animations)
            return fail(set, int(anims.size()),
                        "holds " + std::to_string(anims.size()) + " animations, its plan " +
                            std::to_string(kSetPlans[set].animations));
        // Frame counts must be equal too, not merely sufficient. The size test above guarantees
        // that each index here lies within the plan, so a 0 from FramesOf cannot come from its
        // range checks.
        for (int a = 0; a < int(anims.size()); ++a)
            if (int(anims[a].frames.size()) != FramesOf(set, a))
                return fail(set, a,
                            "holds " + std::to_string(anims[a].frames.size()) + " frames, its plan " +
                                std::to_string(FramesOf(set, a)));
    }
    // Every animation an object type's template starts with, dies with or
    // keeps in reserve.
    for (int type = 0; type < 256; ++type) {
        // This pass reads the references from the object type table rather than from the plans, so
        // it catches a type pointing at an animation that the plans never provided for.
        const ObjectTypeAnims refs = ObjectTypeAnimRefs(type);
        for (const ObjectTypeAnim& r : {refs.anim, refs.kill_anim, refs.special}) {
            // A reference with a set number outside the table is passed over, not reported. The
            // test also keeps the index into sets on the next line within bounds.
            if (r.set < 0 || r.set >= int(kAnimSetCount)) continue;
            // The offset counts from the start of its set: BAT holds 4 animations, so 3 passes and
            // 4 fails. A reference into a set with sounds only fails at any offset. Frames are not
            // looked at here.
            if (r.offset >= sets[r.set].animations.size())
                return fail(r.set, r.offset, "missing (the template of type " + std::to_string(type) + ")");
        }
    }
    // The first pass only proves that the sets agree with their plans. This one catches a plan
    // that was itself cut too short, because the needs are written down separately. It reads each
    // set under its own number, without the hero sharing that FramesOf does, which is why RUSK has
    // rows of its own in kSetNeeds.
    for (const SetNeed& n : kSetNeeds) {
        const std::vector<AnimSource>& anims = sets[n.set].animations;
        // The need names an index, so AMMO's 82 asks for at least 83 animations. This must come
        // before the frame test, which indexes the same list.
        if (n.anim >= int(anims.size())) return fail(n.set, n.anim, std::string("missing (") + n.use + ")");
        // Here the number is a minimum count, one more than the highest frame reached. GORTBOSS
        // fires at frame 14 and so needs 15 frames; its animation has 16 and passes.
        if (int(anims[n.anim].frames.size()) < n.frames)
            return fail(n.set, n.anim,
                        "has " + std::to_string(anims[n.anim].frames.size()) + " frames, " +
                            std::to_string(n.frames) + " needed (" + n.use + ")");
    }
    return true;
}

} // namespace demo_anims

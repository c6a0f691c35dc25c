// The animation sets by number, as every tier from the animation library up
// names them (SET + offset is anim_set_first[SET] + offset). The order is the
// library's. The player's forms are sets too: a form is the set its sprites
// come from.
#pragma once
#include <cstdint>

namespace anim_set {

enum Number : int {
    AMMO, BAT, BEEBOY, BEES, BIGBOX, BIGROCK, BIGTREE, GORTBOSS, BIRD, BIRD3D,
    BOLLPLAT, BONUS, BOSS, BRIDGE, BROM, BUMBEE, BUTTERFLY, CARROTPOLE, CAT, CAT2,
    CATERPIL, CHUCK, COMMON, CONTINUE, DEMON, DESTSCEN, MOROV, DEVILMOROV, DIAMPOLE, DOG,
    DOOR, DRAGFLY, DRAGON, ENDING, ENDTUNEPELL, ENDTUNERUSK, VORNLOGO, UNA, FACES, FAN,
    FATCHK, FENCER, FISH, FLAG, FLARE, FONT, FROG, FRUITPLAT, GEMRING, GLOVE,
    GRASSPLAT, HATTER, HELMO, INTRO, PELL, PELL3D, PELLSOUNDS, JUNGLEPOLE, LABRAT, LIZARD,
    MENU, MENUFONT, MENUSOUNDS, MONKEY, MOTH, ZARVO, K5, PICKUPS, PINBALL, PINKPLAT,
    PSYCHPOLE, QUEEN, RAPIER, RAVEN, ROBOT, ROCK, ROCKTURT, RUSH, SCIENCE, SKELETON,
    SMALTREE, SNOW, SONCSHIP, SONICPLAT, SPARK, RUSK, RUSK2, RUSK3D, RUSKSOUNDS, SPIKEBOLL,
    SPIKEBOLL3D, SPIKEPLAT, SPRING, STEAM, STONED, SUCKER, TUBETURT, GRELBOSS, GRELTURT, TURTLE,
    TWILL, UTERUS, VINE, WARP10, WARP100, WARP20, WARP50, WIND, WITCH,
    COUNT
};

} // namespace anim_set

// The forms a player takes (Player::form, SetPlayerMorph).
constexpr int32_t kFormBird = anim_set::BIRD;
constexpr int32_t kFormFrog = anim_set::FROG;
constexpr int32_t kFormPell = anim_set::PELL;
constexpr int32_t kFormRusk = anim_set::RUSK;

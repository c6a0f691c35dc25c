// The object type table's build steps and the animations its templates name.
#pragma once
#include <cstdint>

// InitShotTypes and InitObjectTypes (platform/platform.h) build the table at
// start-up and again at level set-up; InitObjectTypes ends with this one.
void InitObjectTypesExtra();

// An animation a template names: anim_set_first[set] + offset when the table
// is built; set -1 = none.
struct ObjectTypeAnim {
    int16_t set = -1;
    uint8_t offset = 0;
};
struct ObjectTypeAnims {
    ObjectTypeAnim anim, kill_anim, special;
};
// The animations the template of a type names (for tools that show them as SET+offset).
ObjectTypeAnims ObjectTypeAnimRefs(int type);

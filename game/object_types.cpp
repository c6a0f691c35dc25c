// The object type table: one template per object type, written from the row
// table below. Spawning copies a template whole, so the rows fix every new
// object's behaviour, class, energy, points, animations and starting words.
#include <array>
#include <cstring>

#include "game/game_state.h"
#include "game/object_type_table.h"
#include "game/object_types.h"
#include "platform/platform.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

// Turns a constant row table into the object templates that spawning copies. The three build steps
// share one path: BuildTypes walks the rows, BuilderOf picks the types that belong to the calling
// step, and WriteTemplate clears the entry in ObjectTypeTable and fills it from its row. Animation
// numbers come from anim_set_first and one energy value from level_state.difficulty, both read at
// build time, so a template holds what they were at its last build. ObjectTypeAnimRefs reads the
// rows directly and needs no build. The check below matters because the set names serve as indexes
// into anim_set_first.
static_assert(anim_set::COUNT == kAnimSetCount);

namespace {

using namespace anim_set;
using B = Behaviour;

// The template fields a row may name besides the fixed columns.
enum Field : uint8_t {
    // Has to stay the first enumerator, value 0: a row names fewer than ten fields in most cases,
    // and the unused slots of its array are zero-filled, which makes them NONE and lets
    // WriteTemplate pass over them.
    NONE,
    SPEED_X,
    SPEED_Y,
    ACCEL_X,
    ACCEL_Y,
    COUNTER,
    // Written to the template as a byte, so a row value has to lie in 0..255; type 60 already uses
    // 255.
    FREEZE,
    LIGHT_TYPE,
    HIT_MODE,
    LIGHT_INTENSITY,
    DIRECTION,
    STRENGTH,
    // A plain number for the template's special word. SPECIAL_ANIM writes the same word, so a row
    // should name one of the two; with both, the later one in the row would win.
    SPECIAL,
    SPECIAL_ANIM, // the value is an animation, AnimCode(set, offset)
    AUX1,
    AUX3,
    AUX4,
    AUX7,
    // Also narrowed to a byte when written. Type 58 uses the largest value that fits, 255.
    SHOT_LIFETIME,
    ENERGY_PER_DIFFICULTY, // energy = the row's energy + value x difficulty
};

// Packs an animation into one int32_t so that it fits a FieldValue. The offset must stay within
// 0..255, or it would run into the set bits. Set 3 with offset 21 gives 3 * 256 + 21 = 789; the
// readers get the parts back with 789 >> 8 = 3 and 789 & 0xFF = 21.
constexpr int32_t AnimCode(int set, int offset) { return set << 8 | offset; }

// One optional assignment in a row. The value is kept as a full int32_t whatever the target is;
// WriteTemplate narrows it for the byte-sized fields.
struct FieldValue {
    Field field;
    int32_t value;
};

// A view of one of the offset arrays below, which it does not own. A null list marks a row for a
// single type, and the code tests the list pointer, not the count, to tell the two kinds of row
// apart.
struct RangeOffsets {
    const uint8_t* list = nullptr;
    size_t count = 0;
};
// Takes the array by reference so that its length is deduced and never typed by hand; the
// compile-time check on the rows then compares that length with the range. The array needs static
// storage, as the namespace-scope constants below have, because the row keeps a pointer to it.
template <size_t N>
constexpr RangeOffsets Offsets(const uint8_t (&list)[N]) {
    return {list, N};
}

// One line of the table, covering a single type (first == last) or a run of neighbouring types
// that differ only in their anim offset. The columns up to anim_set are written for each type of
// the row; whatever a row leaves out of fields keeps the value a fresh GameObject has.
struct Row {
    // Bytes, so type numbers end at 255. Both ends are inclusive: 74, 76 covers three types.
    uint8_t first, last; // the types the row writes
    Behaviour proc;
    uint8_t kind;
    // Signed byte, so 127 is the highest energy a row can give. ENERGY_PER_DIFFICULTY adds to this
    // column instead of replacing it.
    int8_t energy;
    uint16_t points;
    ObjectTypeAnim anim; // for a range: the set, with one offset per type below
    // Shared by all types of a range; the offsets list changes anim alone.
    ObjectTypeAnim kill_anim;
    // Copied to the template as a plain number and not derived from anim. Type 68 shows why it is
    // a column of its own: it names no animation at all but still carries set number 8.
    uint16_t anim_set;
    // Ten slots is the limit, and type 10 fills all of them. An eleventh field in a row does not
    // compile until this size is raised.
    std::array<FieldValue, 10> fields;
    RangeOffsets offsets; // a range's anim offsets in type order
};

// Short form for the rows, also used to unpack an AnimCode. The casts drop high bits without a
// warning, so an offset above 255 would wrap: 256 would become 0.
constexpr ObjectTypeAnim A(int set, int offset) { return {static_cast<int16_t>(set), static_cast<uint8_t>(offset)}; }
// Uses the defaults of ObjectTypeAnim, so its set is -1; AnimValue turns that into 0 and the tools
// see it as no animation.
constexpr ObjectTypeAnim kNone{};

// Read by position from the row's first type: 74 takes offset 31, 75 takes 10 and 76 takes 51.
// Reordering a list like this one gives the types each other's pictures without any compile error,
// since only the length is checked.
constexpr uint8_t kMonitors74[] = {31, 10, 51};
// Type 89 takes offset 87 and type 90 takes 42.
constexpr uint8_t kPickups89[] = {87, 42};
// Type 137 takes offset 4 and type 138 takes 5, both in the PINBALL set.
constexpr uint8_t kPaddles137[] = {4, 5};
// Type 139 takes offset 1 and type 140 takes 3, in the same set as the paddles.
constexpr uint8_t kBumpers139[] = {1, 3};
// For types 143 to 147. Type 142 just before them has a row of its own because it also sets
// SHOT_LIFETIME and is built by a different step.
constexpr uint8_t kPickups143[] = {16, 71, 74, 79, 81};
// For types 154 to 182, so 182 - 154 + 1 = 29 entries. To find the entry of a type, subtract 154:
// type 168 is index 14, the last one on the first line, with offset 25; type 182 is index 28, with
// offset 15.
constexpr uint8_t kPickups154[] = {48, 50, 89, 92, 73, 38, 49, 26, 23, 20, 75, 53, 76, 12, 25,
                                   24, 18, 13, 19, 43, 11, 77, 32, 17, 80, 88, 91, 39, 15};

// type(s), behaviour, kind, energy, points, anim, kill_anim, anim_set, other fields.
constexpr Row kRows[] = {
    // Player shots and the other types made by code.
    {1, 1, B::ShotBehaviour, 0x01, 0, 0, A(AMMO, 17), A(AMMO, 80), 0,
     {{{SPEED_X, 0x60000}, {ACCEL_X, 0x2000}, {LIGHT_TYPE, LIGHT_GLOW}, {STRENGTH, 1}, {SPECIAL_ANIM, AnimCode(AMMO, 21)},
       {AUX4, 1}, {SHOT_LIFETIME, 35}}}, {}},
    {2, 2, B::BouncingShotBehaviour, 0x01, 0, 0, A(AMMO, 23), A(AMMO, 4), 0,
     {{{SPEED_X, 0x50000}, {SPEED_Y, 0x10000}, {ACCEL_X, 0x4000}, {ACCEL_Y, 0x1770}, {LIGHT_TYPE, LIGHT_GLOW}, {STRENGTH, 1},
       {SPECIAL_ANIM, AnimCode(AMMO, 23)}, {AUX4, 2}, {SHOT_LIFETIME, 105}}}, {}},
    {3, 3, B::ShotBehaviour, 0x01, 0, 0, A(AMMO, 27), A(AMMO, 82), 0,
     {{{SPEED_X, 0x60000}, {ACCEL_X, 0x2000}, {FREEZE, 200}, {LIGHT_TYPE, LIGHT_GLOW}, {STRENGTH, 2},
       {SPECIAL_ANIM, AnimCode(AMMO, 31)}, {AUX4, 3}, {SHOT_LIFETIME, 35}}}, {}},
    {4, 4, B::SeekerShotBehaviour, 0x01, 0, 0, A(AMMO, 37), A(AMMO, 5), 0,
     {{{SPEED_X, 0x20000}, {ACCEL_X, 0x4000}, {ACCEL_Y, 0x100}, {LIGHT_TYPE, LIGHT_GLOW}, {STRENGTH, 2},
       {SPECIAL_ANIM, AnimCode(AMMO, 38)}, {AUX4, 4}, {SHOT_LIFETIME, 140}}}, {}},
    {5, 5, B::MissileShotBehaviour, 0x01, 0, 0, A(AMMO, 45), A(AMMO, 3), 0,
     {{{SPEED_X, 0x10000}, {ACCEL_X, 0x3000}, {LIGHT_TYPE, LIGHT_GLOW}, {STRENGTH, 2}, {SPECIAL_ANIM, AnimCode(AMMO, 53)},
       {AUX4, 5}, {SHOT_LIFETIME, 40}}}, {}},
    {6, 6, B::FlameShotBehaviour, 0x01, 0, 0, A(AMMO, 55), kNone, 0,
     {{{SPEED_X, 0x40000}, {ACCEL_X, 0x2000}, {STRENGTH, 1}, {SPECIAL_ANIM, AnimCode(AMMO, 55)}, {AUX4, 6},
       {AUX7, SHOT_FIRE}, {SHOT_LIFETIME, 35}}}, {}},
    {7, 7, B::ShotBehaviour, 0x01, 0, 0, A(AMMO, 60), A(AMMO, 80), 0,
     {{{SPEED_X, 0x20000}, {ACCEL_X, 0x2000}, {LIGHT_TYPE, LIGHT_GLOW}, {STRENGTH, 2}, {SPECIAL_ANIM, AnimCode(AMMO, 64)},
       {AUX4, 8}, {SHOT_LIFETIME, 35}}}, {}},
    {8, 8, B::RingShotBehaviour, 0x01, 0, 0, A(AMMO, 81), kNone, 0,
     {{{SPEED_X, 0x40000}, {LIGHT_TYPE, LIGHT_GLOW}, {STRENGTH, 1}, {SPECIAL_ANIM, AnimCode(AMMO, 81)}, {AUX7, SHOT_FIRE},
       {SHOT_LIFETIME, 35}}}, {}},
    {9, 9, B::ShotBehaviour, 0x01, 0, 0, A(AMMO, 20), A(AMMO, 80), 0,
     {{{SPEED_X, 0x70000}, {ACCEL_X, 0x3000}, {LIGHT_TYPE, LIGHT_SMALL_GLOW}, {STRENGTH, 2}, {SPECIAL_ANIM, AnimCode(AMMO, 22)},
       {AUX4, 1}, {AUX7, SHOT_POWERED}, {SHOT_LIFETIME, 30}}}, {}},
    {10, 10, B::PoweredBouncingShotBehaviour, 0x01, 0, 0, A(AMMO, 26), A(AMMO, 4), 0,
     {{{SPEED_X, 0x50000}, {SPEED_Y, 0x10000}, {ACCEL_X, 0x4000}, {ACCEL_Y, 0x1770}, {LIGHT_TYPE, LIGHT_GLOW}, {STRENGTH, 2},
       {SPECIAL_ANIM, AnimCode(AMMO, 26)}, {AUX4, 2}, {AUX7, SHOT_POWERED}, {SHOT_LIFETIME, 105}}}, {}},
    {11, 11, B::WaveShotBehaviour, 0x01, 0, 0, A(AMMO, 30), A(AMMO, 82), 0,
     {{{SPEED_X, 0x70000}, {ACCEL_X, 0x3000}, {FREEZE, 254}, {LIGHT_TYPE, LIGHT_GLOW}, {STRENGTH, 2},
       {SPECIAL_ANIM, AnimCode(AMMO, 32)}, {AUX4, 3}, {AUX7, SHOT_POWERED}, {SHOT_LIFETIME, 30}}}, {}},
    {12, 12, B::SeekerShotBehaviour, 0x01, 0, 0, A(AMMO, 42), A(AMMO, 5), 0,
     {{{SPEED_X, 0x18000}, {ACCEL_X, 0x4000}, {ACCEL_Y, 0x100}, {LIGHT_TYPE, LIGHT_GLOW}, {STRENGTH, 3},
       {SPECIAL_ANIM, AnimCode(AMMO, 43)}, {AUX4, 4}, {AUX7, SHOT_POWERED}, {SHOT_LIFETIME, 140}}}, {}},
    {13, 13, B::MissileShotBehaviour, 0x01, 0, 0, A(AMMO, 50), A(AMMO, 3), 0,
     {{{SPEED_X, 0x18000}, {ACCEL_X, 0x3000}, {LIGHT_TYPE, LIGHT_GLOW}, {STRENGTH, 2}, {SPECIAL_ANIM, AnimCode(AMMO, 51)},
       {AUX4, 5}, {AUX7, SHOT_POWERED}, {SHOT_LIFETIME, 35}}}, {}},
    {14, 14, B::FlameShotBehaviour, 0x01, 0, 0, A(AMMO, 58), kNone, 0,
     {{{SPEED_X, 0x40000}, {ACCEL_X, 0x2000}, {STRENGTH, 1}, {SPECIAL_ANIM, AnimCode(AMMO, 58)}, {AUX4, 6},
       {AUX7, SHOT_FIRE | SHOT_POWERED}, {SHOT_LIFETIME, 35}}}, {}},
    {15, 15, B::ShotBehaviour, 0x01, 0, 0, A(AMMO, 63), A(AMMO, 80), 0,
     {{{SPEED_X, 0x40000}, {ACCEL_X, 0x4000}, {LIGHT_TYPE, LIGHT_SMALL_GLOW}, {STRENGTH, 3}, {SPECIAL_ANIM, AnimCode(AMMO, 65)},
       {AUX4, 8}, {AUX7, SHOT_POWERED}, {SHOT_LIFETIME, 35}}}, {}},
    {16, 16, B::RingShotBehaviour, 0x01, 0, 0, A(AMMO, 81), kNone, 0,
     {{{SPEED_X, 0x40000}, {LIGHT_TYPE, LIGHT_GLOW}, {STRENGTH, 1}, {SPECIAL_ANIM, AnimCode(AMMO, 81)}, {AUX7, SHOT_FIRE},
       {SHOT_LIFETIME, 35}}}, {}},
    {17, 17, B::ShotBehaviour, 0x01, 0, 0, A(AMMO, 14), kNone, 0,
     {{{SPEED_X, 0x20000}, {ACCEL_X, 0x2000}, {LIGHT_TYPE, LIGHT_GLOW}, {STRENGTH, 3}, {AUX4, 6}, {AUX7, SHOT_FIRE},
       {SHOT_LIFETIME, 46}}}, {}},
    {18, 18, B::DriftingShotBehaviour, 0x01, 0, 0, A(AMMO, 8), kNone, 0,
     {{{SPEED_X, 0x20000}, {ACCEL_X, 0x2000}, {LIGHT_TYPE, LIGHT_SMALL_GLOW}, {STRENGTH, 1}, {AUX4, 1}, {AUX7, SHOT_POWERED},
       {SHOT_LIFETIME, 46}}}, {}},
    {19, 19, B::ShotBehaviour, 0x01, 0, 0, A(AMMO, 11), kNone, 0,
     {{{SPEED_X, 0x20000}, {ACCEL_X, 0x2000}, {LIGHT_TYPE, LIGHT_SMALL_GLOW}, {STRENGTH, 3}, {AUX4, 1}, {AUX7, SHOT_POWERED},
       {SHOT_LIFETIME, 46}}}, {}},
    {21, 21, B::SmokeRingBehaviour, 0x08, 0, 0, A(CATERPIL, 6), kNone, 20,
     {{{SPEED_X, 0x10000}, {SPEED_Y, -0x8000}, {ACCEL_Y, -0x100}, {HIT_MODE, 1}}}, {}},
    {22, 22, B::ShardBehaviour, 0x03, 0, 0, kNone, kNone, 0, {}, {}},
    {23, 23, B::OneShotEffectBehaviour, 0x03, 0, 0, kNone, kNone, 0, {{{LIGHT_TYPE, LIGHT_SMALL_GLOW}}}, {}},
    {24, 24, B::FlyingDebrisBehaviour, 0x03, 0, 0, kNone, kNone, 0, {}, {}},
    {25, 25, B::TimedGemBehaviour, 0x05, 0, 100, A(PICKUPS, 35), A(PICKUPS, 86), 0,
     {{{COUNTER, 560}, {HIT_MODE, 1}, {DIRECTION, 1}, {AUX1, 1}}}, {}},
    {26, 26, B::ShortRangeHitBehaviour, 0x01, 0, 0, kNone, kNone, 0,
     {{{SPEED_X, 0x100000}, {ACCEL_X, 0x40000}, {LIGHT_TYPE, LIGHT_BEAM}, {LIGHT_INTENSITY, 127}, {STRENGTH, 8}, {AUX4, 8},
       {AUX7, SHOT_FIRE | SHOT_SHORT_RANGE | SHOT_POWERED}}}, {}},
    {27, 27, B::UterusOrbitBehaviour, 0x38, 3, 0, A(UTERUS, 6), A(AMMO, 7), 101, {}, {}},
    {28, 28, B::CompanionBirdBehaviour, 0x08, 127, 0, kNone, A(BIRD, 5), 8,
     {{{LIGHT_TYPE, LIGHT_GLOW}, {HIT_MODE, 25}, {DIRECTION, 1}, {AUX1, -1}}}, {}},
    {29, 29, B::BubbleBehaviour, 0x08, 1, 0, A(COMMON, 1), kNone, 0, {{{HIT_MODE, 9}}}, {}},

    // Weapon pickups.
    {33, 33, B::PickupBehaviour, 0x05, 0, 100, A(AMMO, 29), A(PICKUPS, 86), 0, {{{DIRECTION, 1}, {AUX4, 2}}}, {}},
    {34, 34, B::PickupBehaviour, 0x05, 0, 100, A(AMMO, 25), A(PICKUPS, 86), 0, {{{DIRECTION, 1}, {AUX4, 1}}}, {}},
    {35, 35, B::PickupBehaviour, 0x05, 0, 100, A(AMMO, 34), A(PICKUPS, 86), 0, {{{DIRECTION, 1}, {AUX4, 3}}}, {}},
    {36, 36, B::PickupBehaviour, 0x05, 0, 100, A(AMMO, 49), A(PICKUPS, 86), 0, {{{DIRECTION, 1}, {AUX4, 4}}}, {}},
    {37, 37, B::PickupBehaviour, 0x05, 0, 100, A(AMMO, 57), A(PICKUPS, 86), 0, {{{AUX4, 5}}}, {}},
    {38, 38, B::PickupBehaviour, 0x05, 0, 100, A(AMMO, 59), A(PICKUPS, 86), 0, {{{DIRECTION, 1}, {AUX4, 6}}}, {}},
    {39, 39, B::PickupBehaviour, 0x05, 0, 100, A(AMMO, 62), A(PICKUPS, 86), 0, {{{DIRECTION, 1}, {AUX4, 7}}}, {}},
    {40, 40, B::PickupBehaviour, 0x05, 0, 100, A(AMMO, 68), A(PICKUPS, 86), 0, {{{DIRECTION, 1}, {AUX4, 8}}}, {}},
    {41, 41, B::TurtleShellBehaviour, 0x28, 2, 100, A(TURTLE, 4), kNone, 99, {{{HIT_MODE, 3}}}, {}},
    {42, 42, B::VineBehaviour, 0x08, 0, 0, A(VINE, 0), kNone, 102, {{{HIT_MODE, 1}, {DIRECTION, 1}}}, {}},
    {43, 43, B::BombBehaviour, 0x08, 0, 0, A(AMMO, 1), A(AMMO, 81), 0,
     {{{LIGHT_TYPE, LIGHT_GLOW}, {DIRECTION, 1}, {SHOT_LIFETIME, 105}}}, {}},
    {44, 44, B::PickupBehaviour, 0x05, 0, 500, A(PICKUPS, 84), A(PICKUPS, 86), 0, {{{DIRECTION, 1}}}, {}},
    {45, 45, B::PickupBehaviour, 0x05, 0, 1000, A(PICKUPS, 37), A(PICKUPS, 86), 0, {{{DIRECTION, 1}}}, {}},

    // Crates, ammunition crates and other containers.
    {46, 46, B::CrateBehaviour, 0x28, 2, 100, A(PICKUPS, 5), kNone, 0, {{{DIRECTION, 1}, {SPECIAL, 1}}}, {}},
    {47, 47, B::CrateBehaviour, 0x28, 2, 100, A(PICKUPS, 5), kNone, 0, {{{DIRECTION, 1}, {SPECIAL, 2}}}, {}},
    {48, 48, B::CrateBehaviour, 0x28, 2, 100, A(PICKUPS, 5), kNone, 0, {{{DIRECTION, 1}, {SPECIAL, 3}}}, {}},
    {49, 49, B::CrateBehaviour, 0x28, 0, 100, A(PICKUPS, 3), kNone, 0,
     {{{HIT_MODE, 3}, {DIRECTION, 1}, {SPECIAL, -1}}}, {}},
    {50, 50, B::CrateBehaviour, 0x28, 0, 100, A(PICKUPS, 3), kNone, 0,
     {{{HIT_MODE, 3}, {DIRECTION, 1}, {SPECIAL, 2}}}, {}},
    {51, 51, B::CrateBehaviour, 0x28, 0, 100, A(PICKUPS, 3), kNone, 0,
     {{{HIT_MODE, 3}, {DIRECTION, 1}, {SPECIAL, 3}}}, {}},
    {52, 52, B::CrateBehaviour, 0x28, 5, 100, A(PICKUPS, 5), kNone, 0, {{{DIRECTION, 1}, {SPECIAL, 5}}}, {}},
    {53, 53, B::AmmoCrateBehaviour, 0x08, 1, 300, A(PICKUPS, 55), A(AMMO, 71), 0,
     {{{DIRECTION, 1}, {AUX3, 33}, {AUX4, 2}}}, {}},
    {54, 54, B::AmmoCrateBehaviour, 0x08, 1, 300, A(PICKUPS, 54), A(AMMO, 71), 0,
     {{{DIRECTION, 1}, {AUX3, 34}, {AUX4, 1}}}, {}},
    {55, 55, B::AmmoCrateBehaviour, 0x08, 1, 300, A(PICKUPS, 56), A(AMMO, 71), 0,
     {{{DIRECTION, 1}, {AUX3, 35}, {AUX4, 3}}}, {}},
    {56, 56, B::AmmoCrateBehaviour, 0x08, 1, 300, A(PICKUPS, 57), A(AMMO, 71), 0,
     {{{DIRECTION, 1}, {AUX3, 36}, {AUX4, 4}}}, {}},
    {57, 57, B::AmmoCrateBehaviour, 0x08, 1, 300, A(PICKUPS, 58), A(AMMO, 71), 0,
     {{{DIRECTION, 1}, {AUX3, 37}, {AUX4, 5}}}, {}},
    {58, 58, B::TntBehaviour, 0x08, 1, 0, A(AMMO, 59), A(AMMO, 77), 0,
     {{{LIGHT_TYPE, LIGHT_SMALL_GLOW}, {AUX4, 7}, {SHOT_LIFETIME, 255}}}, {}},
    {59, 59, B::PickupGeneratorBehaviour, 0x08, 30, 0, kNone, kNone, 0, {{{HIT_MODE, 3}}}, {}},
    {60, 60, B::SpringBehaviour, 0x08, 0, 0, A(SPRING, 5), kNone, 0,
     {{{SPEED_Y, -0x180000}, {FREEZE, 255}, {HIT_MODE, 19}}}, {}},
    {61, 61, B::PickupBehaviour, 0x05, 0, 200, A(PICKUPS, 29), A(PICKUPS, 86), 0, {{{DIRECTION, 1}}}, {}},
    {62, 62, B::CrateBehaviour, 0x28, 5, 100, A(PICKUPS, 5), kNone, 0, {{{DIRECTION, 1}, {SPECIAL, 4}}}, {}},
    {63, 63, B::PickupBehaviour, 0x05, 0, 100, A(PICKUPS, 35), A(PICKUPS, 86), 0,
     {{{HIT_MODE, 1}, {DIRECTION, 1}, {AUX1, 1}}}, {}},
    {64, 64, B::PickupBehaviour, 0x05, 0, 500, A(PICKUPS, 35), A(PICKUPS, 86), 0,
     {{{HIT_MODE, 1}, {DIRECTION, 1}, {AUX1, 2}}}, {}},
    {65, 65, B::PickupBehaviour, 0x05, 0, 1000, A(PICKUPS, 35), A(PICKUPS, 86), 0,
     {{{HIT_MODE, 1}, {DIRECTION, 1}, {AUX1, 3}}}, {}},
    {66, 66, B::PickupBehaviour, 0x05, 0, 100, A(PICKUPS, 35), A(PICKUPS, 86), 0,
     {{{HIT_MODE, 1}, {DIRECTION, 1}, {AUX1, 4}}}, {}},
    {67, 67, B::GemCrateBehaviour, 0x08, 2, 0, A(PICKUPS, 34), A(PICKUPS, 86), 0,
     {{{HIT_MODE, 8}, {DIRECTION, 1}, {AUX1, 1}}}, {}},
    {68, 68, B::BirdCageBehaviour, 0x28, 127, 300, kNone, kNone, 8,
     {{{LIGHT_TYPE, LIGHT_GLOW}, {DIRECTION, 1}, {AUX1, -1}}}, {}},
    {69, 69, B::CrateBehaviour, 0x28, 0, 100, A(PICKUPS, 3), kNone, 0,
     {{{HIT_MODE, 3}, {DIRECTION, 1}, {SPECIAL, 1}}}, {}},
    {70, 70, B::CrateBehaviour, 0x28, 2, 100, A(PICKUPS, 5), kNone, 0, {{{DIRECTION, 1}, {SPECIAL, -1}}}, {}},
    {71, 71, B::MonitorBehaviour, 0x28, 1, 0, A(PICKUPS, 70), A(AMMO, 71), 0, {{{DIRECTION, 1}}}, {}},
    {72, 72, B::PickupBehaviour, 0x05, 0, 200, A(PICKUPS, 21), A(PICKUPS, 86), 0, {{{DIRECTION, 1}}}, {}},
    {73, 73, B::PickupBehaviour, 0x05, 0, 500, A(PICKUPS, 82), A(PICKUPS, 86), 0, {{{DIRECTION, 1}}}, {}},
    {74, 76, B::MonitorBehaviour, 0x28, 1, 1000, A(PICKUPS, 0), A(AMMO, 71), 0, {{{DIRECTION, 1}}}, Offsets(kMonitors74)},
    {79, 79, B::PickupBehaviour, 0x25, 0, 0, A(PICKUPS, 33), A(PICKUPS, 86), 0, {{{DIRECTION, 1}}}, {}},
    {80, 80, B::PickupBehaviour, 0x25, 0, 2000, A(PICKUPS, 0), A(PICKUPS, 86), 0, {{{LIGHT_TYPE, LIGHT_SPARKLE}}}, {}},
    {81, 81, B::Event81Behaviour, 0x08, 1, 0, A(PICKUPS, 28), kNone, 0, {{{HIT_MODE, 8}}}, {}},
    {83, 83, B::CheckpointBehaviour, 0x08, 0, 0, A(PICKUPS, 14), kNone, 0, {{{HIT_MODE, 8}, {DIRECTION, 1}}}, {}},
    {84, 84, B::BonusSignBehaviour, 0x28, 0, 0, A(BONUS, 1), kNone, 11, {{{HIT_MODE, 8}, {DIRECTION, 1}}}, {}},
    {85, 85, B::SpringBehaviour, 0x08, 0, 0, A(SPRING, 7), kNone, 0, {{{SPEED_Y, -0x100000}, {HIT_MODE, 17}}}, {}},
    {86, 86, B::SpringBehaviour, 0x08, 0, 0, A(SPRING, 5), kNone, 0, {{{SPEED_Y, -0x180000}, {HIT_MODE, 17}}}, {}},
    {87, 87, B::SpringBehaviour, 0x08, 0, 0, A(SPRING, 0), kNone, 0, {{{SPEED_Y, -0x200000}, {HIT_MODE, 17}}}, {}},
    {88, 88, B::PickupBehaviour, 0x25, 0, 500, A(PICKUPS, 72), A(PICKUPS, 86), 0, {{{DIRECTION, 1}}}, {}},
    {89, 90, B::PickupBehaviour, 0x25, 0, 0, A(PICKUPS, 0), A(PICKUPS, 86), 0, {{{DIRECTION, 1}}}, Offsets(kPickups89)},
    {91, 91, B::SpringBehaviour, 0x08, 0, 0, A(SPRING, 8), kNone, 0, {{{SPEED_X, 0x100000}, {HIT_MODE, 21}}}, {}},
    {92, 92, B::SpringBehaviour, 0x08, 0, 0, A(SPRING, 6), kNone, 0, {{{SPEED_X, 0x180000}, {HIT_MODE, 21}}}, {}},
    {93, 93, B::SpringBehaviour, 0x08, 0, 0, A(SPRING, 1), kNone, 0, {{{SPEED_X, 0x200000}, {HIT_MODE, 21}}}, {}},
    {94, 94, B::MonitorBehaviour, 0x28, 1, 0, A(PICKUPS, 68), A(AMMO, 71), 0, {{{DIRECTION, 1}}}, {}},
    {95, 95, B::CrateBehaviour, 0x28, 0, 250, A(PICKUPS, 52), kNone, 0,
     {{{HIT_MODE, 3}, {DIRECTION, 1}, {SPECIAL, 6}}}, {}},
    {96, 96, B::PickupBehaviour, 0x05, 0, 300, A(PICKUPS, 40), A(PICKUPS, 86), 0, {{{DIRECTION, 1}}}, {}},
    {97, 97, B::PickupBehaviour, 0x05, 0, 100, A(PICKUPS, 22), A(PICKUPS, 86), 0,
     {{{HIT_MODE, 1}, {DIRECTION, 1}, {AUX1, 1}}}, {}},
    {98, 98, B::PickupBehaviour, 0x05, 0, 500, A(PICKUPS, 22), A(PICKUPS, 86), 0,
     {{{HIT_MODE, 1}, {DIRECTION, 1}, {AUX1, 2}}}, {}},
    {99, 99, B::PickupBehaviour, 0x05, 0, 1000, A(PICKUPS, 22), A(PICKUPS, 86), 0,
     {{{HIT_MODE, 1}, {DIRECTION, 1}, {AUX1, 3}}}, {}},

    // Enemies.
    {100, 100, B::WalkingEnemyBehaviour, 0x30, 4, 500, A(GRELTURT, 0), A(AMMO, 81), 98, {{{SPEED_X, 0x10000}}}, {}},
    {101, 101, B::GrelBossBehaviour, 0x38, 100, 5000, A(GRELBOSS, 5), A(AMMO, 80), 97,
     {{{SPEED_X, 0x18000}, {HIT_MODE, 3}}}, {}},
    {102, 102, B::labrat, 0x30, 1, 200, A(LABRAT, 2), A(AMMO, 80), 58, {{{SPEED_X, 0x10000}}}, {}},
    {103, 103, B::DragonBehaviour, 0x30, 1, 200, A(DRAGON, 1), A(AMMO, 80), 32, {}, {}},
    {104, 104, B::WalkingEnemyBehaviour, 0x30, 1, 100, A(LIZARD, 4), A(AMMO, 80), 59, {{{SPEED_X, 0x10000}}}, {}},
    {105, 105, B::BumbleBeeBehaviour, 0x30, 1, 200, A(BUMBEE, 0), A(AMMO, 80), 15, {}, {}},
    {106, 106, B::RapierBehaviour, 0x30, 2, 300, A(RAPIER, 2), A(AMMO, 80), 72, {}, {}},
    {107, 107, B::SparkBehaviour, 0x30, 1, 100, A(SPARK, 0), A(AMMO, 80), 84, {}, {}},
    {108, 108, B::BatBehaviour, 0x30, 1, 100, A(BAT, 1), A(AMMO, 80), 1, {}, {}},
    {109, 109, B::SuckerBehaviour, 0x30, 4, 100, A(SUCKER, 6), A(AMMO, 80), 95, {{{SPEED_X, 0x10000}}}, {}},
    {110, 110, B::CaterpillarBehaviour, 0x08, 127, 0, A(CATERPIL, 3), kNone, 20, {}, {}},
    {111, 111, B::CatBehaviour, 0x08, 0, 0, A(CAT, 2), A(AMMO, 81), 18, {{{HIT_MODE, 1}}}, {}},
    {112, 112, B::Cat2Behaviour, 0x08, 0, 0, A(CAT2, 2), A(AMMO, 81), 19, {{{HIT_MODE, 1}}}, {}},
    {113, 113, B::HatterBehaviour, 0x30, 3, 200, A(HATTER, 4), A(AMMO, 81), 51, {{{SPEED_X, 0x10000}}}, {}},
    {114, 114, B::GortBossBehaviour, 0x38, 120, 3000, A(GORTBOSS, 4), A(AMMO, 80), 7, {{{HIT_MODE, 3}}}, {}},
    {115, 115, B::SkeletonBehaviour, 0x38, 3, 200, A(SKELETON, 2), A(AMMO, 81), 79, {{{SPEED_X, 0x10000}}}, {}},
    {116, 116, B::DogBehaviour, 0x38, 3, 200, A(DOG, 1), A(AMMO, 81), 29, {{{SPEED_X, 0x10000}}}, {}},
    {117, 117, B::TurtleBehaviour, 0x38, 1, 100, A(TURTLE, 7), A(AMMO, 81), 99, {{{SPEED_X, 0x10000}}}, {}},
    {118, 118, B::HelmoBehaviour, 0x30, 1, 100, A(HELMO, 1), A(AMMO, 80), 52, {{{SPEED_X, 0x10000}}}, {}},
    {120, 120, B::DemonBehaviour, 0x30, 2, 100, A(DEMON, 2), A(AMMO, 81), 24, {{{SPEED_X, 0x10000}}}, {}},
    {123, 123, B::DragonflyBehaviour, 0x30, 1, 200, A(DRAGFLY, 0), A(AMMO, 80), 31, {}, {}},
    {124, 124, B::MonkeyBehaviour, 0x30, 3, 200, A(MONKEY, 6), A(AMMO, 80), 63, {}, {}},
    {125, 125, B::FatChkBehaviour, 0x30, 3, 200, A(FATCHK, 1), A(AMMO, 80), 40, {{{SPEED_X, 0x10000}}}, {}},
    {126, 126, B::FencerBehaviour, 0x38, 3, 400, A(FENCER, 1), A(AMMO, 80), 41, {}, {}},
    {127, 127, B::FishBehaviour, 0x30, 1, 100, A(FISH, 1), A(AMMO, 80), 42, {}, {}},
    {128, 128, B::MothBehaviour, 0x08, 0, 0, A(MOTH, 3), kNone, 64, {{{HIT_MODE, 1}}}, {}},
    {129, 129, B::SteamJetBehaviour, 0x28, 0, 0, A(STEAM, 0), kNone, 93, {{{HIT_MODE, 1}}}, {}},
    {130, 130, B::RollingRockBehaviour, 0x68, 0, 0, A(ROCK, 0), kNone, 75, {}, {}},

    // Weapon power-up monitors, pinball parts, food and lights.
    {131, 131, B::MonitorBehaviour, 0x08, 1, 1000, A(PICKUPS, 60), A(AMMO, 71), 0, {{{DIRECTION, 1}}}, {}},
    {132, 132, B::MonitorBehaviour, 0x08, 1, 1000, A(PICKUPS, 61), A(AMMO, 71), 0,
     {{{DIRECTION, 1}, {AUX4, 1}}}, {}},
    {133, 133, B::MonitorBehaviour, 0x08, 1, 1000, A(PICKUPS, 62), A(AMMO, 71), 0,
     {{{DIRECTION, 1}, {AUX4, 2}}}, {}},
    {134, 134, B::MonitorBehaviour, 0x08, 1, 1000, A(PICKUPS, 63), A(AMMO, 71), 0,
     {{{DIRECTION, 1}, {AUX4, 3}}}, {}},
    {135, 135, B::MonitorBehaviour, 0x08, 1, 1000, A(PICKUPS, 64), A(AMMO, 71), 0,
     {{{DIRECTION, 1}, {AUX4, 4}}}, {}},
    {136, 136, B::MonitorBehaviour, 0x08, 1, 1000, A(PICKUPS, 65), A(AMMO, 71), 0,
     {{{DIRECTION, 1}, {AUX4, 5}}}, {}},
    {137, 138, B::PinballPaddleBehaviour, 0x0B, 0, 0, A(PINBALL, 0), kNone, 68, {{{HIT_MODE, 1}}}, Offsets(kPaddles137)},
    {139, 140, B::PinballBumperBehaviour, 0x08, 0, 500, A(PINBALL, 0), kNone, 68, {{{HIT_MODE, 1}}}, Offsets(kBumpers139)},
    {141, 141, B::PickupBehaviour, 0x05, 0, 50, A(PICKUPS, 1), A(PICKUPS, 86), 0, {{{DIRECTION, 1}}}, {}},
    {142, 142, B::PickupBehaviour, 0x05, 0, 50, A(PICKUPS, 2), A(PICKUPS, 86), 0,
     {{{DIRECTION, 1}, {SHOT_LIFETIME, 35}}}, {}},
    {143, 147, B::PickupBehaviour, 0x05, 0, 50, A(PICKUPS, 0), A(PICKUPS, 86), 0, {{{DIRECTION, 1}}}, Offsets(kPickups143)},
    {148, 148, B::StaticLightBehaviour, 0x08, 0, 0, kNone, kNone, 0,
     {{{LIGHT_TYPE, LIGHT_LAMP}, {HIT_MODE, 1}, {LIGHT_INTENSITY, 20}}}, {}},
    {149, 149, B::PulsingLightBehaviour, 0x08, 0, 0, kNone, kNone, 0, {{{LIGHT_TYPE, LIGHT_LAMP}, {HIT_MODE, 1}}}, {}},
    {150, 150, B::FireSoundBehaviour, 0x08, 0, 0, kNone, kNone, 0, {{{LIGHT_TYPE, LIGHT_FIRE}, {HIT_MODE, 1}}}, {}},
    {151, 151, B::QueenBehaviour, 0x38, 100, 2000, A(QUEEN, 3), kNone, 71, {{{HIT_MODE, 11}}}, {}},
    {152, 152, B::FloatSuckerBehaviour, 0x38, 4, 200, A(SUCKER, 4), A(AMMO, 80), 95, {{{SPEED_X, 0x10000}}}, {}},
    {153, 153, B::BridgeBehaviour, 0x48, 0, 0, kNone, kNone, 13, {{{HIT_MODE, 9}}}, {}},
    {154, 182, B::PickupBehaviour, 0x05, 0, 50, A(PICKUPS, 0), A(PICKUPS, 86), 0, {{{DIRECTION, 1}}}, Offsets(kPickups154)},

    // More enemies, scenery, generators and the bosses.
    {183, 183, B::FloatLizardBehaviour, 0x38, 4, 200, A(LIZARD, 2), A(AMMO, 80), 59, {{{SPEED_X, 0x10000}}}, {}},
    {184, 184, B::MonkeyBehaviour, 0x30, 3, 300, A(MONKEY, 2), A(AMMO, 80), 63, {{{AUX4, 1}}}, {}},
    {185, 185, B::DestructSceneryBehaviour, 0x28, 0, 50, A(DESTSCEN, 0), kNone, 25, {{{HIT_MODE, 3}}}, {}},
    {186, 186, B::DestructSceneryBehaviour, 0x28, 0, 200, A(DESTSCEN, 0), kNone, 25, {{{HIT_MODE, 3}}}, {}},
    {187, 187, B::DestructSceneryBehaviour, 0x28, 0, 0, A(DESTSCEN, 0), kNone, 25, {{{HIT_MODE, 3}}}, {}},
    {188, 188, B::DestructSceneryBehaviour, 0x28, 0, 50, A(DESTSCEN, 0), kNone, 25, {{{HIT_MODE, 3}}}, {}},
    {189, 189, B::GemStashBehaviour, 0x28, 0, 0, A(DESTSCEN, 0), kNone, 25, {{{HIT_MODE, 1}}}, {}},
    {190, 190, B::RavenBehaviour, 0x30, 2, 300, A(RAVEN, 1), A(AMMO, 80), 73, {}, {}},
    {191, 191, B::TubeTurtleBehaviour, 0x38, 2, 200, A(TUBETURT, 0), A(AMMO, 80), 96, {{{SPEED_X, 0x20000}}}, {}},
    {192, 192, B::GemRingBehaviour, 0x28, 0, 1000, A(GEMRING, 0), kNone, 48, {{{HIT_MODE, 1}}}, {}},
    {193, 193, B::FallingPoleBehaviour, 0x68, 0, 0, A(SMALTREE, 0), kNone, 80, {}, {}},
    {194, 194, B::AmbientSoundBehaviour, 0x08, 0, 0, kNone, kNone, 0, {}, {}},
    {195, 195, B::UterusBehaviour, 0x38, 100, 3000, A(UTERUS, 2), kNone, 101, {{{HIT_MODE, 3}}}, {}},
    {196, 196, B::UterusWalkerBehaviour, 0x30, 3, 300, A(UTERUS, 7), A(AMMO, 81), 101, {{{SPEED_X, 0x10000}}}, {}},
    {197, 197, B::WitchBehaviour, 0x30, 30, 1000, A(WITCH, 2), A(WITCH, 1), 108, {}, {}},
    {198, 198, B::RockTurtleBehaviour, 0x38, 100, 2000, A(ROCKTURT, 1), A(AMMO, 80), 76, {{{HIT_MODE, 3}}}, {}},
    {199, 199, B::BromBehaviour, 0x38, 60, 4000, A(BROM, 0), A(AMMO, 80), 14,
     {{{HIT_MODE, 3}, {ENERGY_PER_DIFFICULTY, 32}}}, {}},
    {200, 200, B::DevilMorovBehaviour, 0x38, 100, 10000, A(DEVILMOROV, 8), A(AMMO, 80), 27,
     {{{HIT_MODE, 11}, {AUX1, 200}}}, {}},
    {201, 201, B::MorovBehaviour, 0x38, 50, 4000, A(MOROV, 1), kNone, 26, {{{HIT_MODE, 3}}}, {}},
    {202, 202, B::RobotBehaviour, 0x38, 100, 2000, A(ROBOT, 3), kNone, 74, {{{SPEED_X, 0x10000}}}, {}},
    {203, 203, B::FallingPoleBehaviour, 0x68, 0, 0, A(CARROTPOLE, 0), kNone, 17, {}, {}},
    {204, 204, B::FallingPoleBehaviour, 0x68, 0, 0, A(PSYCHPOLE, 0), kNone, 70, {}, {}},
    {205, 205, B::FallingPoleBehaviour, 0x68, 0, 0, A(DIAMPOLE, 0), kNone, 28, {}, {}},
    {209, 209, B::PlatformBehaviour, 0x08, 30, 0, A(FRUITPLAT, 0), A(FRUITPLAT, 1), 47, {{{HIT_MODE, 3}}}, {}},
    {210, 210, B::PlatformBehaviour, 0x08, 30, 0, A(BOLLPLAT, 0), A(BOLLPLAT, 1), 10, {{{HIT_MODE, 3}}}, {}},
    {211, 211, B::PlatformBehaviour, 0x08, 30, 0, A(GRASSPLAT, 0), A(GRASSPLAT, 1), 50, {{{HIT_MODE, 3}}}, {}},
    {212, 212, B::PlatformBehaviour, 0x08, 30, 0, A(PINKPLAT, 0), A(PINKPLAT, 1), 69, {{{HIT_MODE, 3}}}, {}},
    {213, 213, B::PlatformBehaviour, 0x08, 30, 0, A(SONICPLAT, 0), A(SONICPLAT, 1), 83, {{{HIT_MODE, 3}}}, {}},
    {214, 214, B::PlatformBehaviour, 0x08, 10, 0, A(SPIKEPLAT, 0), A(SPIKEPLAT, 1), 91, {{{HIT_MODE, 3}}}, {}},
    {215, 215, B::PlatformBehaviour, 0x08, 8, 0, A(SPIKEBOLL, 0), A(SPIKEBOLL, 1), 89, {{{HIT_MODE, 3}}}, {}},
    {216, 216, B::ObjectGeneratorBehaviour, 0x08, 30, 0, kNone, kNone, 0, {{{HIT_MODE, 3}}}, {}},
    {217, 217, B::UnaBehaviour, 0x08, 30, 0, A(UNA, 1), kNone, 37, {{{HIT_MODE, 9}}}, {}},
    {218, 218, B::BubblerBehaviour, 0x08, 1, 0, A(COMMON, 1), kNone, 0, {{{HIT_MODE, 9}}}, {}},
    {219, 219, B::MonitorBehaviour, 0x08, 1, 1000, kNone, A(AMMO, 71), 0, {{{DIRECTION, 1}, {AUX4, 6}}}, {}},
    {220, 220, B::MonitorBehaviour, 0x08, 1, 1000, A(PICKUPS, 66), A(AMMO, 71), 0,
     {{{DIRECTION, 1}, {AUX4, 7}}}, {}},
    {221, 221, B::MonitorBehaviour, 0x08, 1, 1000, A(PICKUPS, 67), A(AMMO, 71), 0,
     {{{DIRECTION, 1}, {AUX4, 8}}}, {}},
    {223, 223, B::SpikeBall3DBehaviour, 0x08, 8, 0, A(SPIKEBOLL3D, 0), A(SPIKEBOLL3D, 1), 90, {{{HIT_MODE, 3}}}, {}},
    // An event of this type may stand in a level but never spawns anything.
    {224, 224, B::None, 0, 0, 0, kNone, kNone, 0, {}, {}},
    // A bee that stands still and is never drawn.
    {225, 225, B::f_nullsub_2, 0x30, 1, 100, A(BEES, 0), A(AMMO, 80), 3, {}, {}},
    {226, 226, B::CopterBehaviour, 0x28, 4, 0, A(LIZARD, 3), A(AMMO, 80), 59, {{{HIT_MODE, 25}}}, {}},
    {228, 228, B::PickupBehaviour, 0x05, 0, 0, A(PICKUPS, 87), A(PICKUPS, 86), 0, {{{DIRECTION, 1}}}, {}},
    {229, 229, B::FallingPoleBehaviour, 0x68, 0, 0, A(JUNGLEPOLE, 0), kNone, 57, {}, {}},
    {230, 230, B::CoinWarpBehaviour, 0x08, 0, 0, kNone, kNone, 0, {{{HIT_MODE, 25}, {DIRECTION, 1}}}, {}},
    {231, 231, B::PushableBlockBehaviour, 0x08, 32, 0, A(BIGROCK, 0), A(AMMO, 81), 5,
     {{{HIT_MODE, 19}, {DIRECTION, 1}}}, {}},
    {232, 232, B::PushableBlockBehaviour, 0x08, 32, 0, A(BIGBOX, 0), A(AMMO, 81), 4,
     {{{HIT_MODE, 19}, {DIRECTION, 1}}}, {}},
    {234, 234, B::TriggerScenery, 0x08, 0, 0, kNone, kNone, 0, {{{HIT_MODE, 3}}}, {}},
    {235, 235, B::SonicShipBehaviour, 0x38, 80, 3000, A(SONCSHIP, 3), kNone, 82, {{{HIT_MODE, 3}}}, {}},
    {236, 236, B::ButterflyBehaviour, 0x30, 1, 10, A(BUTTERFLY, 0), kNone, 16, {}, {}},
    {237, 237, B::BeeSwarmBehaviour, 0x30, 1, 200, A(BEEBOY, 0), A(AMMO, 80), 2, {}, {}},
    {238, 238, B::SnowGeneratorBehaviour, 0x08, 1, 0, kNone, kNone, 81, {}, {}},
    {241, 241, B::TwillBehaviour, 0x30, 100, 2000, A(TWILL, 6), A(AMMO, 80), 100, {}, {}},
    {243, 243, B::FloatingPickupBehaviour, 0x25, 0, 0, A(PICKUPS, 36), A(PICKUPS, 86), 0,
     {{{SPEED_X, 0x1}, {DIRECTION, 1}}}, {}},
    {244, 244, B::FlagBaseBehaviour, 0x08, 127, 2000, A(FLAG, 7), A(FLAG, 7), 43, {{{HIT_MODE, 9}}}, {}},
};

// Runs at compile time over the whole table and returns false at the first row that breaks a rule.
// WriteTemplate and ObjectTypeAnimRefs index the offset lists without a bounds check because this
// has passed, and RowOf can stop at its first match because no type can appear in two rows.
constexpr bool RowsAscendAndRangesHaveOffsets() {
    // The lowest type the next row may start at. Starting at 1 means type 0 can have no row. It is
    // an int, so a row ending at 255 would move it to 256 and not wrap to 0.
    int next = 1;
    for (const Row& r : kRows) {
        // Rejects an overlap, a row out of order and a range written backwards. Gaps are allowed:
        // after the row 74 to 76 next is 77, and the following row may still start at 79, which
        // leaves 77 and 78 without a template of their own.
        if (r.first < next || r.last < r.first) return false;
        // The two sides must agree: a range without a list would give its types one and the same
        // offset, and a single type with a list would have the offset in its anim column ignored.
        if ((r.first != r.last) != (r.offsets.list != nullptr)) return false;
        // The difference is taken in int and then cast, so the comparison is between two size_t
        // values. For types 143 to 147 it asks for 147 - 143 + 1 = 5 offsets.
        if (r.offsets.list && r.offsets.count != size_t(r.last - r.first + 1)) return false;
        // Set from last, not first, so that a range blocks all the types it covers.
        next = r.last + 1;
    }
    return true;
}
// A table that breaks a rule stops the build of the program, so no check is needed when it runs.
static_assert(RowsAscendAndRangesHaveOffsets(), "rows ascend by type and a range lists one offset per type");

// Which of the three builders writes a type; each type is written by one only.
enum class Builder { Shots, Objects, Extra };

// Types 1 to 19 and a few that stand elsewhere in the table. Types 43, 58 and 142 look like part
// of the crate and pickup blocks, but each sets SHOT_LIFETIME and is built here. Types 21, 25 and
// 27 to 29 stand among the shots in the table yet belong to Objects.
constexpr bool IsShotBuilderType(int t) {
    return (t >= 1 && t <= 19) || (t >= 22 && t <= 24) || t == 26 || t == 43 || t == 58 || t == 142;
}

// The holes in these ranges matter: 218 to 221, 226, 229, 234 and 243 have rows and are left to
// Objects. A number listed both here and in IsShotBuilderType would go to Shots, as BuilderOf asks
// that one first.
constexpr bool IsExtraBuilderType(int t) {
    return t == 101 || (t >= 196 && t <= 202) || (t >= 209 && t <= 217) || (t >= 223 && t <= 225) || t == 228 ||
           (t >= 230 && t <= 232) || (t >= 235 && t <= 238) || t == 241 || t == 244;
}

// Gives exactly one answer for any number, which is what keeps the three steps from writing the
// same entry. Objects is the fallback, so a new row lands in that step unless its type is added to
// one of the two lists above. A type without a row also answers Objects, but BuildTypes asks only
// about types that have one.
constexpr Builder BuilderOf(int t) {
    return IsShotBuilderType(t) ? Builder::Shots : IsExtraBuilderType(t) ? Builder::Extra : Builder::Objects;
}

// SET + offset as it stands while the table is built: offsets of a set that
// is not loaded are relative to 0 until the level set-up builds again.
uint16_t AnimValue(ObjectTypeAnim a) {
    // A negative set would index before the start of anim_set_first. The result 0 is also what
    // offset 0 gives in a set whose first animation is 0, so a reader of the template cannot tell
    // the two apart by the number alone.
    if (a.set < 0) return 0;
    // With a set whose first animation is 100, offset 17 gives 117. The sum is cut to 16 bits, the
    // width of the return type.
    return static_cast<uint16_t>(anim_set_first[a.set] + a.offset);
}

// Rebuilds one entry from scratch. The type must lie within the row's first and last, since it is
// used as an index into the offsets list. Only the table entry is changed; the row stays constant,
// so calling it again with the same globals gives the same template.
void WriteTemplate(const Row& r, int type) {
    GameObject& o = ObjectTypeTable[type];
    // Clears what an earlier build left. Without this, fields the row does not name would keep
    // whatever the entry held before instead of their defaults.
    o = GameObject{};
    o.proc = r.proc;
    o.kind = r.kind;
    // The starting value; the ENERGY_PER_DIFFICULTY case further down may overwrite it, so this
    // has to come before the loop over the fields.
    o.energy = r.energy;
    o.points = r.points;
    // Works on a copy because the row is constant and shared by all types of a range.
    ObjectTypeAnim anim = r.anim;
    // For a range the offset in the anim column is just a placeholder. Type 75 in the row 74 to 76
    // reads index 75 - 74 = 1 and gets offset 10 in place of the 0 written in the row.
    if (r.offsets.list) anim.offset = r.offsets.list[type - r.first];
    o.anim = AnimValue(anim);
    o.kill_anim = AnimValue(r.kill_anim);
    o.anim_set = r.anim_set;
    // Visits all ten slots in row order, so if a row named a field twice, the later value would
    // stand.
    for (const FieldValue& f : r.fields) {
        const int32_t v = f.value;
        // There is no default case: a new Field needs its own case here, or rows that use it would
        // compile and have no effect.
        switch (f.field) {
        // Leaves the switch, not the loop, so an empty slot in the middle of a row would not hide
        // the fields after it.
        case NONE: break;
        case SPEED_X: o.speed_x = v; break;
        case SPEED_Y: o.speed_y = v; break;
        case ACCEL_X: o.accel_x = v; break;
        case ACCEL_Y: o.accel_y = v; break;
        case COUNTER: o.counter = v; break;
        case FREEZE: o.freeze = static_cast<uint8_t>(v); break;
        case LIGHT_TYPE: o.light_type = static_cast<uint8_t>(v); break;
        case HIT_MODE: o.hit_mode = static_cast<uint8_t>(v); break;
        case LIGHT_INTENSITY: o.light_intensity = static_cast<uint8_t>(v); break;
        // Keeps the sign, unlike the byte fields around it. Rows that do not name a direction
        // leave the default of GameObject.
        case DIRECTION: o.direction = static_cast<int8_t>(v); break;
        case STRENGTH: o.strength = v; break;
        case SPECIAL: o.special = v; break;
        // Unpacks what AnimCode packed and resolves it like the two animation columns, so it
        // depends on the loaded sets as well. Type 1 names AMMO with offset 21: if that set
        // started at 200, special would become 221.
        case SPECIAL_ANIM: o.special = AnimValue(A(v >> 8, v & 0xFF)); break;
        // Takes negative values too; types 28 and 68 store -1 here.
        case AUX1: o.aux1 = v; break;
        case AUX3: o.aux3 = v; break;
        case AUX4: o.aux4 = v; break;
        case AUX7: o.aux7 = v; break;
        case SHOT_LIFETIME: o.shot_lifetime = static_cast<uint8_t>(v); break;
        case ENERGY_PER_DIFFICULTY:
            // Adds to the row's energy and not to the template's, so the step is counted once
            // however often the table is built. Type 199 has 60 with a step of 32: difficulty 0
            // gives 60, difficulty 1 gives 92 and difficulty 2 gives 124. The result is stored as
            // a signed byte, so base and step have to be chosen to stay within 127.
            o.energy = static_cast<int8_t>(r.energy + v * level_state.difficulty);
            break;
        }
    }
}

// Goes through the table once and asks BuilderOf for each single type, not for each row, so a
// range could even be split between two steps. Entries of types without a row, such as 20 or 30 to
// 32, are not touched by any step. The counter is an int, so a row ending at 255 would still end
// the loop.
void BuildTypes(Builder builder) {
    for (const Row& r : kRows)
        for (int t = r.first; t <= r.last; ++t)
            if (BuilderOf(t) == builder) WriteTemplate(r, t);
}

// A linear search that is enough for tools. The pointer leads into the constant table, so it stays
// valid for the whole run and must not be freed.
const Row* RowOf(int type) {
    for (const Row& r : kRows)
        if (type >= r.first && type <= r.last) return &r;
    // Reached for 0, for the gaps between rows and for numbers outside the table, negative ones
    // included.
    return nullptr;
}

} // namespace

// Writes the shot group alone. InitObjectTypes does not call it, so a full rebuild needs both
// calls; their order does not matter, because the groups share no type and neither reads the
// other's templates.
void InitShotTypes() { BuildTypes(Builder::Shots); }

// Covers two of the three groups. It reads anim_set_first as it stands, so the level set-up has to
// fill in the first animation of its sets before calling this again.
void InitObjectTypes() {
    BuildTypes(Builder::Objects);
    // The Extra group holds the bosses and platforms, among others, and without this call their
    // entries would keep the values of an earlier build.
    InitObjectTypesExtra();
}

// Writes the only group whose result depends on level_state.difficulty, through type 199, so the
// difficulty has to be set before this runs. It can be called alone and leaves the other two
// groups as they are.
void InitObjectTypesExtra() { BuildTypes(Builder::Extra); }

// Answers from the rows and not from ObjectTypeTable, since the table holds only the summed
// numbers, from which set and offset cannot be read back. That makes it usable before any build
// and independent of the loaded sets.
ObjectTypeAnims ObjectTypeAnimRefs(int type) {
    ObjectTypeAnims refs{};
    const Row* r = RowOf(type);
    // An unknown type is not an error: the caller gets three references with set -1, the same as
    // for a type that names no animation.
    if (!r) return refs;
    refs.anim = r->anim;
    // Has to pick the offset the same way as WriteTemplate, or tools would show a different
    // picture than the game uses. For type 90 it returns PICKUPS with offset 42.
    if (r->offsets.list) refs.anim.offset = r->offsets.list[type - r->first];
    refs.kill_anim = r->kill_anim;
    // Only SPECIAL_ANIM counts as an animation. A plain SPECIAL, such as the 1 of crate type 46,
    // is a number with another use, so special stays at set -1 there; for type 1 it becomes AMMO
    // with offset 21.
    for (const FieldValue& f : r->fields)
        if (f.field == SPECIAL_ANIM) refs.special = A(f.value >> 8, f.value & 0xFF);
    return refs;
}

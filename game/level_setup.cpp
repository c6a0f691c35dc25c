// Level object set-up: readies a loaded level for play. The event map is
// filtered for the game being played, every animation set the level's objects
// need is loaded, a few animations become plain bitmaps for the code that
// draws them turned, and the type table is rebuilt over this level's sets.
#include <algorithm>
#include <cstring>

#include "game/anim_frames.h"
#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/level_setup.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "game/tile_events.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

int32_t event_tile_count = 0;

const uint8_t net_excluded_types[64] = {
    42,  68,  81,  84,  94,  96,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 111, 112, 113, 114, 115, 116,
    117, 118, 120, 123, 124, 125, 126, 127, 130, 151, 152, 183, 184, 190, 191, 195, 196, 197, 198, 199, 200, 201,
    202, 209, 210, 211, 212, 213, 214, 215, 217, 222, 224, 225, 227, 228, 235, 236, 237, 241, 243, 247,
};

namespace {

using namespace anim_set;

constexpr int kLevelPool = 0;
// The widest frame a 128-byte row holds.
constexpr uint32_t kUnpackPitch = 128;

constexpr int kAlwaysLoaded[] = {FONT,       PELL,       RUSK, RUSK2,    MENUSOUNDS, RUSKSOUNDS, PELLSOUNDS,
                                 AMMO,       COMMON,     BIRD, PICKUPS,  SPRING,     FACES,      RUSH};
constexpr int kBossSets[] = {QUEEN, ROCKTURT, GORTBOSS, BROM, TWILL, UTERUS, DEVILMOROV, SONCSHIP, GRELBOSS, ROBOT};

struct AnimRef {
    int set, offset;
};
// Animations drawn turned or deformed, which need their frames as plain bitmaps.
constexpr AnimRef kUnpacked[] = {
    {ROCK, 0},       {GEMRING, 0},   {SMALTREE, 0},   {UTERUS, 2},     {UTERUS, 5},      {UTERUS, 3},
    {UTERUS, 0},     {UTERUS, 6},    {CARROTPOLE, 0}, {PSYCHPOLE, 0},  {DIAMPOLE, 0},    {JUNGLEPOLE, 0},
    {SPIKEBOLL3D, 0}, {SPIKEBOLL3D, 1}, {SONCSHIP, 0}, {GORTBOSS, 3},  {FLAG, 0},
};

bool SetLoaded(int set) { return set >= 0 && set < static_cast<int>(kAnimSetCount) && anim_set_first[set] != 0; }

void Load(int set) {
    if (set >= 0 && set < static_cast<int>(kAnimSetCount)) EnsureAnimationSet(set, kLevelPool);
}

bool NetExcluded(uint32_t type) {
    return std::find(std::begin(net_excluded_types), std::end(net_excluded_types), type) !=
           std::end(net_excluded_types);
}

// The animations of a set end where the next loaded set's begin.
uint32_t SetAnimEnd(int set) {
    const uint32_t first = anim_set_first[set];
    uint32_t end = anims_in_use;
    for (uint32_t s = 0; s < kAnimSetCount; ++s)
        if (anim_set_first[s] > first && anim_set_first[s] < end) end = anim_set_first[s];
    return end;
}

// The frames already made plain bitmaps: the image each now shows and its
// mask, which unpacking leaves in place. A second set-up over the same sets
// leaves them alone instead of decoding a bitmap as a packed image.
struct Unpacked {
    const uint8_t* image;
    const uint8_t* mask;
};
Unpacked unpacked[kFrameSlots];

// Loads what an event of type t at (column, row) needs, each set once.
void LoadForEvent(uint32_t t, int column, int row) {
    if (t < 32) return;
    switch (t) {
    case object_type::BIRD_CAGE:
        if (GetEventParam(column, row, 0, 1)) {
            Load(CHUCK);
            return;
        }
        break;
    case object_type::AMBIENT_SOUND: {
        const int32_t sound = GetEventParam(column, row, 0, 8);
        Load(sound == 0 ? WIND : sound == 1 ? COMMON : sound == 2 ? SCIENCE : sound);
        return;
    }
    case object_type::OBJECT_GENERATOR:
        Load(ObjectTypeTable[GetEventParam(column, row, 0, 8)].anim_set);
        return;
    case tile_event::FROG:
        Load(FROG);
        return;
    case object_type::COIN_WARP:
        switch (GetEventParam(column, row, 8, 8)) {
        case 10: Load(WARP10); break;
        case 20: Load(WARP20); break;
        case 50: Load(WARP50); break;
        case 100: Load(WARP100); break;
        default: break;
        }
        return;
    default: break;
    }
    Load(ObjectTypeTable[t].anim_set);
}

// Step 4 of the set-up: counts, filters and loads for every event of the map.
void FilterEvents() {
    const bool network_rules = MultiplayerConnection != 0 && game_mode != kCooperativeMode;
    int flag_bases = 0;
    const int32_t difficulty = level_state.difficulty;
    for (int row = 0; row <= level_state.level_max_tile_y; ++row) {
        for (int column = 0; column <= level_state.level_max_tile_x; ++column) {
            uint32_t& word = event_map.rows[row][column];
            uint32_t t = word & EVENT_TYPE_MASK;
            if (t == 0) continue;
            ++event_tile_count;
            if (network_rules) {
                // A generator is judged by the type it makes.
                if (t == object_type::OBJECT_GENERATOR) t = static_cast<uint32_t>(GetEventParam(column, row, 0, 8));
                if (NetExcluded(t)) {
                    f_log_msg("Object %i illegal in multiplayer game", static_cast<int>(t));
                    word = 0;
                    t = 0;
                } else if (game_mode == kCaptureTheFlagMode && t == object_type::FLAG_BASE && ++flag_bases == 3) {
                    f_log_msg_and_exit("More then two flags in CAPTURE the FLAG level!");
                    return;
                }
            } else {
                const uint32_t difficulty_class = word & EVENT_DIFFICULTY_MASK;
                if ((difficulty_class == 0x100 && difficulty > 0) ||
                    (difficulty_class == 0x200 && (difficulty == 0 || difficulty == 1)) ||
                    (difficulty_class == 0x300 && game_player_count == 1)) {
                    word = 0;
                    t = 0;
                }
            }
            LoadForEvent(t, column, row);
        }
    }
}

} // namespace

void UnpackAnimFrames(int set, int offset) {
    if (!SetLoaded(set) || offset < 0) return;
    const uint32_t anim = anim_set_first[set] + static_cast<uint32_t>(offset);
    // An offset past the set's own animations names nothing of it.
    if (anim >= SetAnimEnd(set)) return;
    const AnimRecord& record = anim_records[anim];
    for (uint32_t i = 0; record.frames && i < record.frame_count; ++i) {
        const int32_t number = record.frames[i];
        if (number < 1 || static_cast<uint32_t>(number) >= frames_in_use) continue;
        AnimFrame& f = frame_table[number];
        if (!f.image || (unpacked[number].image == f.image && unpacked[number].mask == f.mask)) continue;
        const uint32_t header = SpriteImageHeader(f.image);
        const uint32_t width = header & 0x7FFF, height = header >> 16;
        if (f.width > kUnpackPitch || width > kUnpackPitch) {
            f_log_msg("UnpackAnimFrames: frame %d of set %d is %u px wide, more than %u; it stays packed", number, set,
                      std::max<uint32_t>(f.width, width), kUnpackPitch);
            continue;
        }
        // Room for the frame's rows and a zero row below, and for every row the image holds.
        const uint32_t rows = std::max<uint32_t>(f.height, height) + 1;
        auto* bitmap = static_cast<uint8_t*>(memPoolAlloc(kLevelPool, rows * kUnpackPitch));
        memset(bitmap, 0, rows * kUnpackPitch);
        UnpackRleImagePitch128(f.image, bitmap);
        // The packed image stays where it is; the pool frees both with the level.
        f.image = bitmap;
        unpacked[number] = {bitmap, f.mask};
    }
}

void SetupLevelObjects() {
    // 1-2. The object array, gravity and the level's bounds (the event map has the main layer's size).
    AllocateObjectArray();
    const int32_t width = event_map.rows ? event_map.width : 0, height = event_map.rows ? event_map.height : 0;
    level_state.gravity = 0x2000;
    level_state.level_max_tile_x = width - 1;
    level_state.level_max_tile_y = height - 1;
    level_state.level_max_px_x = width * 32 - 1;
    level_state.level_max_px_y = height * 32 - 1;
    level_state.level_max_x = static_cast<int32_t>(static_cast<uint32_t>(width) * 0x200000u - 0x10000u);
    level_state.level_max_y = static_cast<int32_t>(static_cast<uint32_t>(height) * 0x200000u - 0x10000u);

    // 3. The sets every level uses.
    for (int set : kAlwaysLoaded) Load(set);
    if (game_mode == kCaptureTheFlagMode) Load(FLAG);

    // 4. The events, and the sets they need.
    event_tile_count = 0;
    if (event_map.rows) FilterEvents();

    // 5-6.
    f_msg_cb_handler1();
    if (std::any_of(std::begin(kBossSets), std::end(kBossSets), SetLoaded)) Load(BOSS);
    if (SetLoaded(WITCH)) Load(FROG);

    // 7-8.
    for (const AnimRef& a : kUnpacked) UnpackAnimFrames(a.set, a.offset);
    memPoolTrim(kLevelPool);

    // 9-10. Animation numbers now belong to this level's sets.
    InitShotTypes();
    InitObjectTypes();
    for (int t = 0; t < 256; ++t) {
        ObjectTypeTable[t].type = static_cast<uint8_t>(t);
        ObjectTypeTable[t].frame = FirstFrameOfAnim(ObjectTypeTable[t].anim);
    }
}

// Level files are outside input (servers send them). Input: a flags byte, then
// either the file itself (bit 1 clear) or, with bit 1 set, the 262-byte header
// followed by the four streams unpacked, each as a u32 length and its bytes;
// the target packs them, so mutations reach the contents behind zlib. The
// settings stream leaves out the level texts and the 4096 unread bytes, which
// the target fills with zeros. Bit 0 sets the size and CRC fields right; bit 2
// keeps the header's own inflated sizes instead of the real ones.
// The parse runs alone first: every table of the level record is walked, and
// what the parse promises is checked (pool memory is one block, so the
// sanitizer alone would not see a read past a table). A record that passed is
// then installed, what the game reads of it walked, and the level set up for
// play as a level start does it (bits 3-7 of the flags byte pick the game mode, a network
// game and the difficulty; bits 0 and 2 also pick two players on the machine
// and the second hero), its player placed, its events activated as the player
// walks, and one object pass run.
#include <stdlib.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/level_format_fuzz.h"
#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/level_install.h"
#include "game/level_setup.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "game/tile_solidity.h"
#include "host/host.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/view_effects.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tools/writer.h"

namespace {

using namespace level_fuzz;

std::string library_path;

// A small animation library: the sets a level start always loads are empty;
// AMMO and PICKUPS hold the animations the templates name, ROCK a frame to
// unpack and one too wide for it.
void WriteLibrary() {
    AnimLibrarySource source;
    auto frame = [](uint16_t w, uint16_t h) {
        std::vector<uint8_t> pixels(size_t(w) * h, 9);
        AnimFrameSource f;
        f.width = w;
        f.height = h;
        f.hot_x = static_cast<int16_t>(-w / 2);
        f.hot_y = static_cast<int16_t>(-h);
        f.image = EncodeSpriteImage(pixels.data(), w, h, 0, false);
        f.mask = BuildFrameMask(pixels.data(), w, h, 0);
        return f;
    };
    for (int set : {anim_set::AMMO, anim_set::PICKUPS})
        for (int a = 0; a < 93; ++a) {
            AnimSource anim;
            anim.frames.push_back(frame(8, 8));
            source.sets[set].animations.push_back(anim);
        }
    AnimSource rock;
    rock.frames.push_back(frame(40, 30));
    rock.frames.push_back(frame(140, 4));
    source.sets[anim_set::ROCK].animations.push_back(rock);
    Bytes file;
    std::string error;
    if (!BuildAnimationLibrary(source, &file, &error)) abort();
    library_path = InFolder(kAnimLibraryName);
    FILE* f = fopen(library_path.c_str(), "wb");
    if (!f) abort();
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);
    anim_library_name = library_path.c_str();
    AcceptAnimationLibrary(file.data(), file.size());
}

bool Setup() {
    SetupScratch("pell2_fuzz_level");
    WriteLibrary();
    sound_enabled = 0;
    InitShotTypes();
    InitObjectTypes();
    return true;
}

constexpr size_t kTextsAt = offsetof(LevelInfo, texts);
constexpr size_t kLayersAt = offsetof(LevelInfo, layer_flags);
constexpr size_t kUnreadAt = offsetof(LevelInfo, unread_8813);
constexpr size_t kMirroredAt = offsetof(LevelInfo, mirrored_use);

bool PackedFile(const uint8_t* data, size_t size, bool keep_sizes, std::vector<uint8_t>* file) {
    if (size < kHeader) return false;
    file->assign(data, data + kHeader);
    const uint8_t* p = data + kHeader;
    const uint8_t* end = data + size;
    for (int s = 0; s < 4; ++s) {
        std::vector<uint8_t> raw;
        if (!TakeStream(p, end, &raw)) return false;
        if (s == 0) {
            // Put the left-out ranges back as zeros.
            std::vector<uint8_t> full;
            size_t first = raw.size() < kTextsAt ? raw.size() : kTextsAt;
            full.assign(raw.begin(), raw.begin() + first);
            if (raw.size() > kTextsAt) {
                full.resize(kLayersAt, 0);
                size_t middle = raw.size() - kTextsAt < kUnreadAt - kLayersAt ? raw.size() - kTextsAt
                                                                              : kUnreadAt - kLayersAt;
                full.insert(full.end(), raw.begin() + kTextsAt, raw.begin() + kTextsAt + middle);
                if (raw.size() > kTextsAt + middle) {
                    full.resize(kMirroredAt, 0);
                    full.insert(full.end(), raw.begin() + kTextsAt + middle, raw.end());
                }
            }
            raw.swap(full);
        }
        AppendPackedStream(file, s, raw, keep_sizes);
    }
    return true;
}

// Everything the drawers, the collision code and the scenery will read of a
// parsed level; returns a sum of it.
uint32_t WalkRecord(const LevelRecord& r) {
    uint32_t sum = 0;
    uint32_t group_count = r.tile_groups_size / 8;
    for (int i = 0; i < kLayerCount; ++i) {
        REQUIRE(r.layer_rows[i]);
        const uint32_t groups_per_row = (r.info.layer_width[i] + 3) / 4;
        for (uint32_t row = 0; row < r.info.layer_height[i]; ++row)
            for (uint32_t g = 0; g < groups_per_row; ++g) {
                uint16_t group = r.layer_rows[i][row][g];
                if (group == 0) continue;
                REQUIRE(group < group_count);
                for (int k = 0; k < 4; ++k) {
                    uint16_t v = r.tile_groups[group * 4 + k];
                    REQUIRE(v < kTileValues);
                    sum += r.info.tile_types[v & 0x3FF];
                }
            }
    }
    REQUIRE(r.event_width == r.info.layer_width[3] && r.event_height == r.info.layer_height[3]);
    REQUIRE(r.event_map_size == r.event_width * r.event_height * 4);
    for (uint32_t y = 0; y < r.event_height; ++y)
        for (uint32_t x = 0; x < r.event_width; ++x) sum += r.event_rows[y][x];
    REQUIRE(uint32_t{r.info.first_animated_tile} + r.info.animated_count <= 1024);
    return sum;
}

// What the game reads of the installed level beside the record's tables: the
// animated tiles' steps, the layer positions and the textured background.
void WalkInstalled(const LevelRecord& r, uint32_t sum) {
    REQUIRE(event_map.rows == r.event_rows && tile_groups == r.tile_groups);
    for (int i = 0; i < kLayerCount; ++i)
        REQUIRE(layer_rows[i] == r.layer_rows[i] && layer_groups_per_row[i] == (layer_width[i] + 3) / 4);
    REQUIRE(first_animated_tile + animated_tile_count <= 1024);
    for (uint32_t k = 0; k < animated_tile_count; ++k) {
        const AnimatedTileSteps& s = animated_tile_steps[k];
        REQUIRE(s.steps && s.count >= 1 && s.count <= kMaxAnimatedSteps);
        for (uint32_t i = 0; i < s.count; ++i) REQUIRE(s.steps[i] < kTileValues);
        uint32_t tile = first_animated_tile + k;
        sum += GetAnimatedTileFrame(tile, GetAnimatedTileLastIndex(tile) + 3);
    }
    fake_ms += 777;
    StepAnimatedTiles();
    ViewRect view{0, 0, 640, 480};
    player_view_effects[0].wobble_time = static_cast<int32_t>(sum & 0xFFF);
    player_view_effects[0].wobble_end = 4000;
    ComputeLayerPositions(0, static_cast<int32_t>(sum * 2654435761u), static_cast<int32_t>(sum), view);
    BuildBackgroundTexture();
}

// The level start: set-up, placement, activation as the player walks across
// the level, and one object pass.
void PlayLevel(uint8_t flags) {
    game_mode = (flags >> 3) % 6;
    MultiplayerConnection = (flags >> 6) & 1;
    level_state.difficulty = flags >> 7 ? 2 : 0;
    game_player_count = 1 + (flags & 1);
    memset(players, 0, sizeof players);
    Player& p = players[0];
    p.active = p.local = 1;
    p.form = (flags & 4) ? anim_set::RUSK : anim_set::PELL;
    SeedRandom(flags);
    SetupLevelObjects();
    REQUIRE(level_state.level_max_tile_x == event_map.width - 1);
    REQUIRE(level_state.level_max_tile_y == event_map.height - 1);
    if (MultiplayerConnection || game_mode > kCooperativeMode) PlaceAtRandomStart(0);
    else PlaceAtCharacterStart(0);
    ActivateEventsAroundPlayer(0);
    for (int step = 0; step < 6; ++step) {
        p.x = static_cast<int32_t>(static_cast<uint32_t>(step) * 0x3700000u + static_cast<uint32_t>(p.y));
        p.y = static_cast<int32_t>(static_cast<uint32_t>(p.y) + 0x1100000u * step);
        ActivateEventsAsPlayerMoves(0);
    }
    UpdateAllObjects();
    REQUIRE(object_high_water <= object_capacity);
    for (int s = 1; s < object_high_water; ++s) {
        const GameObject& o = objects[s];
        if (o.proc == Behaviour::None) continue;
        REQUIRE(ObjectTypeTable[o.type].proc != Behaviour::None);
        IsSolidAt(o.x, o.y);
        HorizontalRunSolidFiltered(o.x >> 16, 40, o.y >> 16);
        FreeVerticalRun(o.x >> 16, o.y >> 16, 64);
    }
    std::vector<EventTilePosition> found(kMaxFoundEventTiles);
    REQUIRE(FindEventTiles(29, 0, found.data()) <= kMaxFoundEventTiles);
}

} // namespace

// Made before the first input, so that the time limit of an input covers its
// own work only, also on a busy machine.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t flags = data[0];
    std::vector<uint8_t> file;
    if (flags & 2) {
        if (!PackedFile(data + 1, size - 1, flags & 4, &file)) return 0;
    } else {
        file.assign(data + 1, data + size);
    }
    WriteContainer(file, flags & 1, "fuzz.w7l");

    static uint32_t free_when_fresh = 0;
    if (!memPoolExists() || memTotalFree() != free_when_fresh) {
        if (memPoolExists()) DestroyMemoryPool();
        CreateMemoryPoolSized(9u << 20);
        free_when_fresh = memTotalFree();
    }
    fatal_in_progress = 0;
    try {
        ResetGameResources();
        std::string path = InFolder("fuzz.w7l");
        static LevelRecord record;
        int code = kReadFileNotFound;
        if (FileObject* file = f_fobj_create(path.c_str())) {
            code = ParseLevelFile(file, f_fobj_get_size(file), &record);
            f_fobj_destroy(file);
        }
        if (getenv("PELL2_FUZZ_VERBOSE")) fprintf(stderr, "ParseLevelFile: %d\n", code);
        if (code == kReadOk) {
            const uint32_t sum = WalkRecord(record);
            InstallLevel(record);
            WalkInstalled(record, sum);
            PlayLevel(flags);
        }
        char name[kLevelNameBufferSize];
        snprintf(name, sizeof name, "%s", path.c_str());
        ReadLevelTitle(name);
        LevelFileCrc(path.c_str());
    } catch (const FuzzFatal&) {
    }
    memPoolFree(0);
    return 0;
}

// The demo world: its tileset and its levels, written into the set's folder.
#include <cstring>
#include <iterator>
#include <set>

#include "game/game_state.h"
#include "game/object_types.h"
#include "platform/platform.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/net_test_level.h"
#include "tools/demo/world.h"

namespace demo_world {

// Fails unless each type from FIRST_SPAWNING_EVENT up that has a behaviour occurs in at least one
// level. The expected types come from running the game's own initialisers, so a behaviour added
// there widens this check by itself; on failure error lists the type numbers that were not placed.
bool EveryObjectTypePlaced(const std::vector<const LevelDescription*>& levels, std::string* error) {
    std::set<uint32_t> placed;
    // Only the low byte of an event word counts as the type: 0x1234 places type 0x34.
    for (const LevelDescription* level : levels)
        for (uint32_t word : level->events) placed.insert(word & 0xFF);
    // The templates as the game builds them from an empty table (a type
    // without a row keeps what was there); the game's own table is left as it was.
    static GameObject saved[std::size(ObjectTypeTable)];
    memcpy(saved, ObjectTypeTable, sizeof saved);
    for (GameObject& o : ObjectTypeTable) o = GameObject{};
    InitShotTypes();
    InitObjectTypes();
    std::string missing;
    for (uint32_t type = object_type::FIRST_SPAWNING_EVENT; type < std::size(ObjectTypeTable); ++type)
        if (ObjectTypeTable[type].proc != Behaviour::None && !placed.count(type))
            missing += (missing.empty() ? "" : ", ") + std::to_string(type);
    // Has to stay ahead of both returns, or a failed check would leave the bare templates in the
    // game's table.
    memcpy(ObjectTypeTable, saved, sizeof saved);
    if (missing.empty()) return true;
    *error = "no demo level places the object types " + missing;
    return false;
}

} // namespace demo_world

// The tileset is built first because the level builders take the DemoTiles it fills in. The checks
// on the levels run before the first level file is written, but the tileset file is already on
// disk by then.
bool WriteDemoWorld(const std::string& folder, std::string* error) {
    using namespace demo_world;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    TilesetDescription tileset;
    DemoTiles tiles;
    Bytes file;
    if (!BuildDemoTileset(&tileset, &tiles, error) || !BuildTilesetFile(tileset, &file, error) ||
        !WriteFileBytes(prefix + kDemoTilesetFile, file, error))
        return false;
    std::vector<LevelDescription> levels = {BuildDemoLevel1(tiles), BuildDemoLevel2(tiles)};
    std::string clashes;
    for (LevelDescription& level : BuildDemoObjectLevels(tiles, &clashes)) levels.push_back(std::move(level));
    if (!clashes.empty()) {
        *error = "demo levels with two events on one tile: " + clashes;
        return false;
    }
    // The write loop pairs levels[i] with kDemoLevelFiles[i], so a differing count would index
    // past the end or leave a level without a file.
    if (levels.size() != static_cast<size_t>(kDemoLevelCount)) {
        *error = "the demo world builds " + std::to_string(levels.size()) + " levels for " +
                 std::to_string(kDemoLevelCount) + " names";
        return false;
    }
    // These point into levels, which must not grow while they are in use.
    std::vector<const LevelDescription*> all;
    for (const LevelDescription& level : levels) all.push_back(&level);
    if (!EveryObjectTypePlaced(all, error)) return false;
    for (int i = 0; i < kDemoLevelCount; ++i)
        if (!BuildLevelFile(levels[i], &file, error) || !WriteFileBytes(prefix + kDemoLevelFiles[i], file, error)) {
            *error = std::string(kDemoLevelFiles[i]) + ": " + *error;
            return false;
        }
    return WriteNetTestLevel(prefix, levels, error);
}

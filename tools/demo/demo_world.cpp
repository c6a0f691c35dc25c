// The demo world: its tileset and its two levels, written into the set's folder.
#include "tools/demo/demo_data.h"
#include "tools/demo/world.h"

bool WriteDemoWorld(const std::string& folder, std::string* error) {
    using namespace demo_world;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    TilesetDescription tileset;
    DemoTiles tiles;
    Bytes file;
    if (!BuildDemoTileset(&tileset, &tiles, error) || !BuildTilesetFile(tileset, &file, error) ||
        !WriteFileBytes(prefix + kDemoTilesetFile, file, error))
        return false;
    const LevelDescription levels[2] = {BuildDemoLevel1(tiles), BuildDemoLevel2(tiles)};
    for (int i = 0; i < 2; ++i)
        if (!BuildLevelFile(levels[i], &file, error) || !WriteFileBytes(prefix + kDemoLevelFiles[i], file, error))
            return false;
    return true;
}

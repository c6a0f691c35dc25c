/*
 * Builds the data library, three tunes and the films in memory and writes them into the folder.
 * The first step that fails returns false, and files written before it stay there.
 */
#include <filesystem>

#include "tools/demo/demo_data.h"
#include "tools/demo/media_parts.h"

bool WriteDemoMedia(const std::string& folder, std::string* error) {
    const std::filesystem::path dir(folder);
    std::vector<LibraryResource> resources;
    std::vector<LibraryAlias> aliases;
    demo_media::BuildLibraryResources(&resources, &aliases);
    Bytes library;
    if (!BuildDataLibrary(resources, aliases, &library, error)) return false;
    if (!WriteFileBytes((dir / "Data.w7d").string(), library, error)) return false;

    // One buffer serves the three tunes in turn, so each is written out before the next is built.
    Bytes tune;
    if (!demo_media::BuildDemoTune(&tune, error)) return false;
    if (!WriteFileBytes((dir / kDemoMusicFile).string(), tune, error)) return false;
    if (!demo_media::BuildMenuTune(&tune, error)) return false;
    if (!WriteFileBytes((dir / kDemoMenuMusicFile).string(), tune, error)) return false;
    if (!demo_media::BuildOrderTune(&tune, error)) return false;
    if (!WriteFileBytes((dir / kDemoOrderMusicFile).string(), tune, error)) return false;

    // The films are all built before the first is written, so a failed build writes none.
    std::vector<demo_media::FilmFile> films;
    if (!demo_media::BuildFilms(&films, error)) return false;
    for (const demo_media::FilmFile& film : films)
        if (!WriteFileBytes((dir / film.name).string(), film.bytes, error)) return false;
    return true;
}

// The folder of each kind of file, as host/ chooses it for the layout the game runs in.
#include <string>

#include "host/host.h"
#include "platform/file_folders.h"

std::string FolderOf(FileKind kind) {
    switch (kind) {
    case kDataFiles: return HostDataFolder();
    case kSettingsFiles: return HostSettingsFileFolder();
    case kServerListFiles: return HostServerListFolder();
    case kSaveGameFiles: return HostSaveGameFolder();
    case kHighScoreFiles: return HostHighScoreFolder();
    case kMacroFiles: return HostMacroFolder();
    case kScreenshotFiles: return HostScreenshotFolder();
    case kCacheFiles: return HostCacheFolder();
    case kLogFiles: return HostLogFolder();
    }
    // Reached only by a value outside the listed kinds, which then falls back to the working
    // folder.
    return "";
}

std::string PathIn(const std::string& folder, const char* name) { return HostPathIn(folder, name); }

// Passes on the host's answer, whereas FilePathOf ignores it.
bool MakeFolderOf(FileKind kind) { return HostMakeFolders(FolderOf(kind)); }

// The path comes back whether or not the folder could be made. Without make_folder nothing on disk
// is created here, which suits callers that only read.
std::string FilePathOf(FileKind kind, const char* name, bool make_folder) {
    const std::string folder = FolderOf(kind);
    if (make_folder) HostMakeFolders(folder);
    return HostPathIn(folder, name);
}

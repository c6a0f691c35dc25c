// Where the files of each kind lie.
#pragma once
#include <cstdint>
#include <string>

// Where the files of each kind lie (host/ chooses the folders: the program's
// own folder in a build folder; installed, the data folder and the player's
// XDG folders). The folder of the data is the working folder once f_set_cwd ran.
enum FileKind : uint8_t {
    kDataFiles,       // data read-only when installed; the working folder after f_set_cwd
    kSettingsFiles,   // PELL2.CFG
    kServerListFiles, // BANLIST.LST, BANLIST.TXT, FILTER.LST
    kSaveGameFiles,   // SAVEGAME.*
    kHighScoreFiles,  // HiScores.w7h
    kMacroFiles,      // recorded macros
    kScreenshotFiles, // Pell0001.pcx ...
    kCacheFiles,      // downloads from servers
    kLogFiles,        // pell2.log
};
// The folder of a kind; "" is the working folder.
std::string FolderOf(FileKind kind);
// name inside folder; name alone for "" (the working folder).
std::string PathIn(const std::string& folder, const char* name);
// Makes the folder of a kind where missing (owner-only); true when it is there.
bool MakeFolderOf(FileKind kind);
// name in the folder of its kind (name alone for the working folder); with
// make_folder the folder is made first where missing (a failure shows when
// the file is opened).
std::string FilePathOf(FileKind kind, const char* name, bool make_folder = false);

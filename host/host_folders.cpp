// Where the game's files lie: the data it reads and the player's own files.
// Two layouts. A folder that holds the program, its data and may be written
// (a build folder) keeps everything, as the game always did; the functions
// then give "" (the working folder, which the game makes its own folder). An
// installed game reads its data from the program's folder or, relative to it,
// <prefix>/share/pell2 (so a moved prefix still works), writes nothing there,
// and keeps the player's files in the folders the XDG base-directory rules name.
#include <errno.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "host/host.h"

#ifndef PELL2_DATA_FROM_PROGRAM
#define PELL2_DATA_FROM_PROGRAM "../share/pell2"
#endif
#ifndef PELL2_DOCS_FROM_PROGRAM
#define PELL2_DOCS_FROM_PROGRAM "../share/doc/pell2"
#endif

namespace {

bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The data library marks a data folder; the game reads nothing without it.
bool HoldsData(const std::string& folder) {
    struct stat st;
    return stat((folder + "/Data.w7d").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ProgramFolder() {
    char path[PATH_MAX];
    HostGetModuleFileName(path, sizeof path);
    char* slash = strrchr(path, '/');
    if (!slash) return "";
    *slash = 0;
    return path[0] ? path : "/";
}

std::string HomeFolder() {
    const char* home = getenv("HOME");
    if (IsAbsolute(home)) return home;
    struct passwd pw;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && IsAbsolute(pw.pw_dir))
        return pw.pw_dir;
    return "";
}

// $variable/pell2, else ~/default/pell2. A relative value is ignored, as the
// base-directory rules say; "" when no home can be found either.
std::string XdgFolder(const char* variable, const char* default_below_home) {
    const char* set = getenv(variable);
    if (IsAbsolute(set)) return std::string(set) + "/pell2";
    const std::string home = HomeFolder();
    if (home.empty()) return "";
    return home + "/" + default_below_home + "/pell2";
}

std::mutex layout_mutex;
bool layout_known = false;
HostFolderLayout layout;

const HostFolderLayout& Layout() {
    std::lock_guard<std::mutex> lock(layout_mutex);
    if (!layout_known) {
        layout = HostChooseFolderLayout(ProgramFolder());
        layout_known = true;
    }
    return layout;
}

// In the build layout every file of the player lies in the working folder.
std::string PlayerFolder(const char* variable, const char* default_below_home) {
    return Layout().installed ? XdgFolder(variable, default_below_home) : "";
}

} // namespace

HostFolderLayout HostChooseFolderLayout(const std::string& program_folder) {
    HostFolderLayout chosen;
    chosen.program = program_folder;
    if (program_folder.empty()) return chosen;
    if (HoldsData(program_folder)) {
        // A copy of the build folder that may not be written is played as installed.
        if (access(program_folder.c_str(), W_OK) == 0) return chosen;
        chosen.installed = true;
        chosen.data = program_folder;
        return chosen;
    }
    const std::string beside = program_folder + "/" + PELL2_DATA_FROM_PROGRAM;
    char real[PATH_MAX];
    if (HoldsData(beside) && realpath(beside.c_str(), real)) {
        chosen.installed = true;
        chosen.data = real;
    }
    // Neither: the game looks in its own folder, as ever, and says the data is missing.
    return chosen;
}

void HostResetFolderLayout(const char* program_folder) {
    std::lock_guard<std::mutex> lock(layout_mutex);
    if (program_folder) {
        layout = HostChooseFolderLayout(program_folder);
        layout_known = true;
    } else {
        layout_known = false;
    }
}

bool HostInstalledLayout() { return Layout().installed; }

std::string HostReadmePath() {
    const HostFolderLayout& l = Layout();
    if (!l.installed) return HostPathIn(l.program, "README.md");
    char real[PATH_MAX];
    const std::string docs = l.program + "/" + PELL2_DOCS_FROM_PROGRAM;
    return HostPathIn(realpath(docs.c_str(), real) ? real : docs, "README.md");
}

std::string HostProgramFolder() { return Layout().program; }

std::string HostDataFolder() { return Layout().data; }

std::string HostSettingsFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string HostSettingsFileFolder() { return PlayerFolder("XDG_CONFIG_HOME", ".config"); }

std::string HostServerListFolder() { return PlayerFolder("XDG_CONFIG_HOME", ".config"); }

std::string HostSaveGameFolder() { return PlayerFolder("XDG_DATA_HOME", ".local/share"); }

std::string HostHighScoreFolder() { return PlayerFolder("XDG_DATA_HOME", ".local/share"); }

std::string HostMacroFolder() { return PlayerFolder("XDG_DATA_HOME", ".local/share"); }

std::string HostScreenshotFolder() { return PlayerFolder("XDG_DATA_HOME", ".local/share"); }

std::string HostCacheFolder() { return Layout().installed ? XdgFolder("XDG_CACHE_HOME", ".cache") : "cache"; }

std::string HostLogFolder() { return PlayerFolder("XDG_STATE_HOME", ".local/state"); }

std::string HostPathIn(const std::string& folder, const char* name) {
    if (folder.empty()) return name ? name : "";
    return folder + "/" + (name ? name : "");
}

bool HostMakeFolders(const std::string& folder) {
    if (folder.empty()) return true;
    // Missing parents too, owner-only as the base-directory rules ask: these
    // folders hold the player's settings and games.
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') continue;
        const std::string part = folder.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return IsFolder(folder);
}

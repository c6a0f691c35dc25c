// w7tool folders: where the game, run from the folder of this program, reads
// its data and keeps each kind of the player's files.
#include <cstdio>
#include <string>

#include "host/host.h"
#include "platform/platform.h"
#include "tools/writer.h"

int FoldersCommand(const Args& args, FILE* out, FILE* err) {
    if (!args.empty()) {
        fprintf(err, "usage: w7tool folders\n");
        return 2;
    }
    const bool installed = HostInstalledLayout();
    const std::string program = HostProgramFolder();
    // In a build folder the game works in its own folder, and starts its log
    // in the folder it is started in.
    auto shown = [&](FileKind kind) {
        const std::string folder = FolderOf(kind);
        if (!folder.empty() && folder[0] == '/') return folder;
        if (kind == kLogFiles) return std::string("the folder the game is started in");
        return folder.empty() ? program : program + "/" + folder;
    };
    fprintf(out, "layout: %s\n", installed ? "installed" : "build folder");
    fprintf(out, "program: %s\n", program.c_str());
    static const struct {
        FileKind kind;
        const char* what;
    } kKinds[] = {
        {kDataFiles, "data"},
        {kSettingsFiles, "settings file PELL2.CFG"},
        {kServerListFiles, "server lists BANLIST.LST, BANLIST.TXT, FILTER.LST"},
        {kSaveGameFiles, "save games SAVEGAME.000 to .004"},
        {kHighScoreFiles, "high scores HiScores.w7h"},
        {kMacroFiles, "recorded macros *.W7M"},
        {kScreenshotFiles, "screenshots Pell0001.pcx, .tga"},
        {kCacheFiles, "downloaded levels"},
        {kLogFiles, "log pell2.log"},
    };
    for (const auto& k : kKinds) fprintf(out, "%s: %s\n", k.what, shown(k.kind).c_str());
    const std::string store = HostSettingsFolder();
    fprintf(out, "settings store user.reg, machine.reg: %s\n", store.empty() ? "(no home folder)" : store.c_str());
    return 0;
}

// The command line is outside input: cutting the platform switches out of any
// line, reading the values of the application-error window's line, and the
// game's own options after them must stay inside their buffers; a level name
// never runs past the level state's field.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "frontend/frontend.h"
#include "fuzz/scratch_folder.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "host/host.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tools/writer.h"

namespace {

// A folder of its own with the standard palette and a shortcut file, which
// the parser reads on every line; the lock is kept there too.
void PrepareFolder() {
    const std::filesystem::path dir = fuzz_scratch::MakeFolder("pell2_fuzz_command_line");
    std::filesystem::current_path(dir);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    Bytes library;
    std::string error;
    if (!BuildDataLibrary({{"Std.Palette", Bytes(1024, 0)}}, {}, &library, &error) ||
        !WriteFileBytes(kDataLibraryName, library, &error) ||
        !WriteFileBytes("S.W7I", Bytes{'1', '.', '2', '.', '3', '.', '4', ':', '5'}, &error) ||
        !WriteFileBytes("L.W7L", Bytes(4, 0), &error))
        abort();
    CreateMemoryPool();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool prepared = (PrepareFolder(), true);
    (void)prepared;
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.c_str(); // the game sees a zero-terminated line
    HostCrashInfo info;
    if (ParseCrashArguments(line.c_str(), &info)) {
        CrashDialogTexts texts;
        if (!BuildCrashDialogTexts(info, &texts)) abort(); // a line it takes always shows
    }
    ResetPlatformSwitches();
    CutPlatformSwitches(line.c_str());
    if (command_line) f_find_cmdl_arg(command_line, "-x", true);
    // An empty line leaves the game's values as they were.
    is_server = 0;
    level_exit_code = 0;
    game_player_count = 1;
    local_player_count = 1;
    ParseCommandLine();
    if (!memchr(level_state.current_level_file, 0, sizeof level_state.current_level_file)) abort();
    if (local_player_count < 1 || local_player_count > 4 || game_player_count < 1 || game_player_count > 4) abort();
    ReleaseSingleInstanceLock();
    FreeCommandLine();
    return 0;
}

// frontend_probe: what the game makes of a command line and of its settings,
// in plain lines, without a window. It works in the current folder, which
// needs Data.w7d (the standard palette) for "cmdline".
//   frontend_probe cmdline <args...>   the game options the line sets, with the
//                                      log lines the parser wrote ("log <line>")
//   frontend_probe settings            the settings PELL2.CFG and the settings
//                                      store give (XDG_CONFIG_HOME)
// The platform switches (-windowed, -nosound, ...) are cut from the line first,
// as at start-up. Exit codes: 0 done, 1 another copy of the game runs (the
// parser ends there), 2 usage, 3 a fatal error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/frontend.h"
#include "frontend/settings.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/player_input.h"
#include "net/net.h"
#include "net/net_records.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

void PrintLogLine(const char* line) { printf("log %s\n", line); }

[[noreturn]] void ReportFatal(const char* message) {
    printf("fatal %s\n", message);
    fflush(stdout);
    exit(3);
}

void PrintCommandLineResult() {
    printf("mode %d\n", game_mode);
    printf("difficulty %d\n", level_state.difficulty);
    printf("players %d\n", game_player_count);
    printf("local players %d\n", local_player_count);
    printf("max players %d\n", max_players);
    printf("score limit %d\n", level_state.score_limit);
    printf("max cache sections %u\n", max_cache_sections);
    printf("triple buffering %u\n", triple_buffering);
    printf("level \"%s\"\n", level_state.current_level_file);
    printf("direct level %d\n", direct_level);
    printf("cheat mode %d\n", cheat_mode);
    printf("recording %d\n", recording_macro);
    printf("server %d client %d\n", is_server, is_client);
    printf("exit code %d\n", level_exit_code);
    if (server_address.family == kNetFamilyIp)
        printf("server address %s\n", netAddressToText(&server_address, true));
    else
        printf("server address none\n");
}

void PrintSettings() {
    for (int i = 0; i < kInputRecords; ++i)
        printf("player %d device %d keyboard set %d joystick %d\n", i + 1, input_records[i].device,
               input_records[i].keyboard_set, input_records[i].joystick);
    for (int set = 0; set < kBindingSets; ++set) {
        printf("bindings %d:", set + 1);
        for (int32_t code : control_bindings.codes[set]) printf(" %d", code);
        printf("\n");
    }
    printf("sound fx volume %d\n", sfx_volume);
    printf("music volume %d\n", music_volume);
    printf("chosen music volume %d\n", saved_music_volume);
    printf("use directsound %d\n", use_directsound);
    printf("mixing options %u\n", mixing_options);
    printf("mixing rate %u\n", mixing_rate);
    printf("MMX Support %u\n", mmx_support_option);
    printf("Hardware Acceleration %u\n", hardware_acceleration_setting);
    printf("Textured Background %u\n", textured_background_option);
    printf("Ambient Lighting %u\n", ambient_lighting_option);
    printf("Low Detail %u\n", low_detail_option);
}

} // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 2 || (strcmp(argv[1], "cmdline") != 0 && strcmp(argv[1], "settings") != 0)) {
        fprintf(stderr, "usage: frontend_probe cmdline <args...> | frontend_probe settings\n");
        return 2;
    }
    SetFatalHook(ReportFatal);
    SetSpyLineSink(PrintLogLine);
    CreateMemoryPool();
    if (strcmp(argv[1], "settings") == 0) {
        LoadSettings();
        PrintSettings();
    } else {
        std::string line;
        for (int i = 2; i < argc; ++i) {
            if (i > 2) line += ' ';
            line += argv[i];
        }
        CutPlatformSwitches(line.c_str());
        ParseCommandLine();
        PrintCommandLineResult();
        FreeCommandLine();
        ReleaseSingleInstanceLock();
    }
    SetSpyLineSink(nullptr);
    DestroyMemoryPool();
    return 0;
}

// The game options of the command line that the showcase honours: macro
// recording, the display limits, then the single-instance lock. Mode,
// difficulty, network and level options come with the menus.
#include <cstring>
#include <strings.h>

#include "frontend/frontend.h"
#include "game/game.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

// Cuts the first occurrence of option (any letter case) from the line; the
// text after it moves over it.
bool CutOption(char* line, const char* option) {
    const size_t length = strlen(option);
    for (char* p = line; *p; ++p) {
        if (strncasecmp(p, option, length) != 0) continue;
        memmove(p, p + length, strlen(p + length) + 1);
        return true;
    }
    return false;
}

} // namespace

void ParseCommandLine() {
    if (command_line && *command_line) {
        recording_macro = 0;
        if (CutOption(command_line, "-RECORD")) {
            f_log_msg("Macro Recording ON");
            recording_macro = 1;
        }
        if (CutOption(command_line, "-NOTRIPLE")) triple_buffering = 0;
        // In this order, so that of several the last here wins (and the
        // longer names go before the shorter ones they begin with).
        static const struct {
            const char* option;
            uint32_t sections;
        } kCacheLimits[] = {{"-MAXCACHE128", 128}, {"-MAXCACHE32", 32}, {"-MAXCACHE8", 8}, {"-MAXCACHE2", 2}};
        for (const auto& limit : kCacheLimits)
            if (CutOption(command_line, limit.option)) max_cache_sections = limit.sections;
    }
    EnsureSingleInstance();
}

// PELL2.CFG is outside input (the user may edit it or copy in another
// version's): any bytes load without a fault and leave only values the game knows.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "frontend/settings.h"
#include "fuzz/scratch_folder.h"
#include "game/player_input.h"
#include "platform/platform.h"

namespace {

void PrepareFolder() {
    const std::string dir = fuzz_scratch::MakeFolder("pell2_fuzz_settings_file");
    if (chdir(dir.c_str()) != 0) abort();
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    joysticks_enabled = 0;
}

bool Known(int32_t code) { return (code >= 0 && code <= 1023) || (code >= 1025 && code <= 1028) || code >= 2049; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool prepared = (PrepareFolder(), true);
    (void)prepared;
    if (size > 4096) return 0;
    fuzz_scratch::WriteWholeFile("PELL2.CFG", data, size);
    LoadSettings();
    for (const InputRecord& r : input_records)
        if (r.device < 0 || r.device > 5) abort();
    for (const auto& set : control_bindings.codes)
        for (int32_t code : set)
            if (!Known(code)) abort();
    if (sfx_volume < 0 || sfx_volume > 128 || music_volume < 0 || music_volume > 128) abort();
    if (saved_music_volume != music_volume) abort();
    if (mixing_rate != 11025 && mixing_rate != 22050 && mixing_rate != 44100) abort();
    return 0;
}

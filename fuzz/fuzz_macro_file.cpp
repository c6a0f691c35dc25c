// Macro files are outside input (players pass them around for the attract
// sequence): any bytes must load or be refused without a fault, a loaded
// macro must keep its counts and names in bounds and play back, and what
// SaveMacro writes of it must load again to the same words.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/level_format_fuzz.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/input_macros.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

using namespace level_fuzz;

bool Setup() {
    SetupScratch("pell2_macro");
    REQUIRE(chdir(folder.c_str()) == 0);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = Setup();
    (void)ready;
    fuzz_scratch::WriteWholeFile("FUZZ.W7M", data, size);
    memset(players, 0, sizeof players);
    strcpy(macro_file_name, "FUZZ.W7M");
    fatal_in_progress = 0;
    try {
        if (!LoadMacro()) {
            REQUIRE(game_player_count == 0);
            return 0;
        }
        REQUIRE(game_player_count >= 1 && game_player_count <= kMaxPlayers);
        REQUIRE(local_player_count == game_player_count);
        REQUIRE(game_mode >= kSinglePlayerMode && game_mode <= kCaptureTheFlagMode);
        REQUIRE(macro_word_count <= kMacroWords);
        const size_t level_length = strnlen(level_state.current_level_file, sizeof level_state.current_level_file);
        REQUIRE(level_length > 0 && level_length < sizeof level_state.current_level_file);
        REQUIRE(!strpbrk(level_state.current_level_file, "/\\:"));
        for (int k = 0; k < kMaxPlayers; ++k) REQUIRE((players[k].local != 0) == (k < game_player_count));

        // Played back as the attract sequence plays it, one tick past the end.
        const uint32_t n = static_cast<uint32_t>(game_player_count);
        const uint32_t ticks = macro_word_count / n + 1;
        std::vector<uint16_t> words(macro_buffer, macro_buffer + macro_word_count);
        for (uint32_t t = 0; t <= ticks; ++t)
            for (uint32_t p = 0; p < n; ++p) PlayInputWord(static_cast<int>(p), p + n * t);

        // Saved again and loaded: the whole ticks read back the same.
        game_ticks = static_cast<int32_t>(macro_word_count / n);
        strcpy(macro_file_name, "AGAIN.W7M");
        SaveMacro();
        const uint32_t saved = n * static_cast<uint32_t>(game_ticks);
        REQUIRE(macro_word_count == saved);
        REQUIRE(LoadMacro());
        REQUIRE(macro_word_count == saved);
        // An empty macro has no words to compare, and words.data() may then be null.
        REQUIRE(saved == 0 || memcmp(macro_buffer, words.data(), 2 * static_cast<size_t>(saved)) == 0);
        game_ticks = 0;
    } catch (const FuzzFatal&) {
        abort(); // loading a macro never ends the program
    }
    return 0;
}

// A save game is outside input (copied in, damaged, another version's): the
// full load checks the whole file and the loaded level's sizes before it
// changes anything. A refused file leaves the game as it was and ends the
// game with code 3; a taken one leaves only values the game can use.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frontend/save_games.h"
#include "frontend/screens.h"
#include "fuzz/scratch_folder.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"

namespace {

constexpr int32_t kWidth = 8, kHeight = 6;
GameObject object_store[OBJECT_SLOTS_OTHER_MODES];
uint32_t event_words[kHeight][kWidth];
uint32_t* event_rows[kHeight];
uint16_t group_store[64];

bool PrepareFolder() { return chdir(fuzz_scratch::MakeFolder("pell2_fuzz_save_game_load").c_str()) == 0; }

// The loaded level the full load fits into: 8 x 6 event words, 128 bytes of
// tile groups, the object array of the other modes.
void SetUpLevel() {
    memset(object_store, 0, sizeof object_store);
    objects = object_store;
    object_capacity = OBJECT_SLOTS_OTHER_MODES;
    object_high_water = 1;
    for (int y = 0; y < kHeight; ++y) event_rows[y] = event_words[y];
    event_map = {event_rows, kWidth, kHeight};
    tile_groups = group_store;
    tile_groups_size = sizeof group_store;
    memset(players, 0, sizeof players);
    level_state = LevelState{};
    game_player_count = 1;
    game_mode = kSinglePlayerMode;
}

bool Ends(const char* text, size_t size) { return memchr(text, 0, size) != nullptr; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool prepared = PrepareFolder();
    if (!prepared) abort();
    if (size > (1u << 20)) return 0;
    fuzz_scratch::WriteWholeFile("SAVEGAME.000", data, size);
    SetUpLevel();
    static LevelState state_before;
    static Player players_before[kMaxPlayers];
    state_before = level_state;
    memcpy(players_before, players, sizeof players);

    // The header part: all or nothing.
    if (f_savegame_load(0) != 0) {
        if (memcmp(&level_state, &state_before, sizeof level_state) || memcmp(players, players_before, sizeof players))
            abort();
    } else {
        if (game_player_count < 1 || game_player_count > 4) abort();
        if (game_mode < kSinglePlayerMode || game_mode > kCaptureTheFlagMode) abort();
        if (!Ends(level_state.current_level_file, 32) || !Ends(level_state.centre_message, 32) ||
            !Ends(return_level_name, 32))
            abort();
    }

    SetUpLevel();
    memcpy(players_before, players, sizeof players);
    level_exit_code = 0;
    pending_save_load = 256;
    if (!FinishPendingSaveLoad()) {
        if (level_exit_code != 3 || object_high_water != 1 || memcmp(players, players_before, sizeof players)) abort();
        for (const GameObject& g : object_store)
            if (g.proc != Behaviour::None) abort();
    } else {
        if (object_high_water < 1 || object_high_water > object_capacity) abort();
        for (int32_t i = 0; i < object_capacity; ++i) {
            const uint32_t code = static_cast<uint32_t>(object_store[i].proc);
            if (code != 0 && (i >= object_high_water || !FindBehaviour(code))) abort();
        }
    }
    if (pending_save_load != 0) abort();
    return 0;
}

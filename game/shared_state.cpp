/*
 * Defines the single copy of the players, level, event and score globals that game code shares.
 */
#include "game/game_constants.h"
#include "game/game_state.h"

int32_t game_mode = kSinglePlayerMode;

Player players[kMaxPlayers];
// No level has water until one is loaded.
LevelState level_state = [] {
    LevelState s{};
    // Left at zero, any sound at a positive y would count as under water, as the test is y >
    // water_level.
    s.water_level = s.water_target = NO_WATER;
    return s;
}();
uint32_t position_history[kMaxPlayers][64];
uint8_t trigger_states[32];
int32_t deactivating_all = 0;
int32_t show_name_tags = 1;
char typed_text[32];
int32_t team_score[2];
int32_t flag_holder[2];
int32_t flag_slot[2];
int32_t team_scores_seen = 0;

// Leaves flag_holder and flag_slot untouched.
void ClearTeamScores() {
    team_score[0] = team_score[1] = 0;
    team_scores_seen = 0;
}
GameObject ObjectTypeTable[256];
EventMapStorage event_map;

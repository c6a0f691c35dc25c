// Episodes, custom levels and the single-player set-up screens until they
// exist: the first demo level, nothing to choose.
#include <cstring>

#include "frontend/screens.h"
#include "game/game.h"
#include "platform/platform.h"

namespace {
void FirstDemoLevel() {
    episode_index = 0;
    std::strcpy(level_state.current_level_file, "Demo1.w7l");
    level_exit_code = 0;
}
} // namespace

void LoadEpisodeList() {}
void SelectEpisode() { FirstDemoLevel(); }
void ShowEpisodeIntro() { level_exit_code = 0; }
void FinishEpisode() { level_exit_code = 7; }
void SelectCustomLevel() { level_exit_code = 1; }
void SelectCharacter(int32_t) { level_exit_code = 0; }
void SelectDifficulty() { level_exit_code = 0; }
